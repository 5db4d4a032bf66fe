/*
 * Checks the translation between key codes, which are characters with modifier bits or'ed in, and
 * their spelled form. The first test runs one table in both directions, so each entry holds
 * exactly the spelling key_to_text gives. The second feeds text_to_key looser spellings and
 * expects the normal code.
 */
#include <gtest/gtest.h>

#include "editor/bindings.h"
#include "editor/editor.h"

namespace kavro {
namespace {

TEST(KeyText, RoundTripsBothWays)
{
    // "^X" alone is a control key, but with more text after it a prefix; in "^X^" the last caret
    // is then a plain character.
    struct Case {
        KeyCode key;
        const char* text;
    } cases[] = {
        {KEY_CTLX | KEY_CTRL | 'F', "^X^F"},
        {KEY_META | KEY_CTRL | 'H', "M-^H"},
        {KEY_ALT | KEY_CTRL | KEY_SPEC | '4', "A-^F4"},
        {KEY_SHIFT | KEY_MOUSE | 'b', "S-MSb"},
        {KEY_CTRL | KEY_SPEC | '<', "^Home"},
        {KEY_CTRL | '?', "^?"},
        {KEY_CTRL | ' ', "^@"},
        {KEY_SPEC | '0', "F10"},
        {KEY_SPEC | 'F', "Right"},
        {KEY_SPEC | 'L', "FNL"},
        {KEY_SPEC | KEY_CTRL | 'c', "FN^c"},
        {KEY_MOUSE | KEY_CTRL | 'm', "MS^m"},
        {KEY_CTLX | ' ', "^X "},
        {KEY_META | ' ', "M- "},
        {KEY_CTLX | '^', "^X^"},
        {KEY_CTRL | 'X', "^X"},
        {KEY_META | KEY_SPEC | 'D', "M-Del"},
        {'a', "a"},
        {KEY_CTRL | '\\', "^\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_to_text(c.key), c.text) << c.text;
        EXPECT_EQ(text_to_key(c.text), c.key) << c.text;
    }
}

TEST(KeyText, TextToKeyNormalises)
{
    EXPECT_EQ(text_to_key("M-m"), KEY_META | 'M');
    EXPECT_EQ(text_to_key("^Xb"), KEY_CTLX | 'B');
    EXPECT_EQ(text_to_key("M-\xe9"), KEY_META | 0xC9); // Latin-1 is raised too
    EXPECT_EQ(text_to_key("S-MSb"), KEY_SHIFT | KEY_MOUSE | 'b'); // mouse letters keep their case
    // 0x06 plus 0x40 is 'F', so the control bit replaces the raw code.
    EXPECT_EQ(text_to_key("\x06"), KEY_CTRL | 'F');                // a raw control character
    EXPECT_EQ(text_to_key("M-\x08"), KEY_META | KEY_CTRL | 'H');
    EXPECT_EQ(text_to_key(""), KEY_CTRL | '@');
}

} // namespace
} // namespace kavro
