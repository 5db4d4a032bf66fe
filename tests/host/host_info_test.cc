#include "host/tty/host_info.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kavro {
namespace {

TEST(HostInfo, TimeStringHasTheFixedForm)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(time_string_of(1797940800), "Tue Dec 22 12:00:00 2026");
    EXPECT_EQ(time_string_of(1797940800 - 21 * 86400), "Tue Dec  1 12:00:00 2026");
    EXPECT_EQ(local_time_string().size(), 24u);
    EXPECT_FALSE(system_name().empty());
    EXPECT_EQ(system_name().find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

TEST(HostInfo, PaletteTextSetsEntriesFromTheStart)
{
    Palette p = initial_palette();
    EXPECT_EQ(apply_palette_text(p, "700070007"), 3);
    EXPECT_EQ(p[0], (Rgb{224, 0, 0}));
    EXPECT_EQ(p[1], (Rgb{0, 224, 0}));
    EXPECT_EQ(p[2], (Rgb{0, 0, 224}));
    EXPECT_EQ(p[3], initial_palette()[3]); // beyond the text: kept
    EXPECT_EQ(apply_palette_text(p, "x7"), 1);
    EXPECT_EQ(p[0], (Rgb{255, 224, 0})); // other characters 255, missing ones 0
    EXPECT_EQ(palette_sequence(p, 2), "\x1b]4;0;rgb:ff/e0/00\x1b\\\x1b]4;1;rgb:00/e0/00\x1b\\");
}

} // namespace
} // namespace kavro
