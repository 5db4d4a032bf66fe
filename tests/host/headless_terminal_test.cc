/*
 * Checks that key_bytes turns each shape of key code into exact bytes: plain, control,
 * ESC-prefixed, and the three-byte form that starts with zero.
 */
#include "host/headless/headless_terminal.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

TEST(KeyBytes, EncodesTheInputShapes)
{
    struct Case {
        KeyCode key;
        // An explicit length keeps the zero bytes, at which a plain literal would end.
        std::string bytes;
    } cases[] = {
        {'a', "a"},
        {KEY_CTRL | 'A', "\x01"},
        {KEY_CTRL | ' ', std::string("\0\x01 ", 3)},
        {KEY_CTRL | '?', "\x7f"},
        {KEY_META | 'X', "\x1bX"},
        {KEY_CTLX | KEY_CTRL | 'F', "\x18\x06"},
        {KEY_SPEC | 'P', std::string("\0\x08P", 3)},
        {KEY_CTRL | KEY_SPEC | '<', std::string("\0\x09<", 3)},
        {KEY_ALT | 'B', std::string("\0\x40" "B", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_bytes(c.key), c.bytes) << c.key;
}

} // namespace
} // namespace kavro
