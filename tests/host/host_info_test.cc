/*
 * Pins the terminal host's small text helpers to exact results: the time string, the system name,
 * the palette text with its escape sequence, and the choice among the locale variables. The
 * helpers that take arguments get fixed values, so these checks do not depend on the machine's own
 * locale or clock. The time test sets the zone first, because its expected texts hold only in UTC.
 */
#include "host/tty/host_info.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "text/chars.h"

namespace kavro {
namespace {

TEST(HostInfo, TimeStringHasTheFixedForm)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(time_string_of(1797940800), "Tue Dec 22 12:00:00 2026");
    // 21 days before the 22nd is the 1st: a one-digit day is padded with a space, which keeps the
    // length at 24.
    EXPECT_EQ(time_string_of(1797940800 - 21 * 86400), "Tue Dec  1 12:00:00 2026");
    EXPECT_EQ(local_time_string().size(), 24u);
    EXPECT_FALSE(system_name().empty());
    EXPECT_EQ(system_name().find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

TEST(HostInfo, PaletteTextSetsEntriesFromTheStart)
{
    Palette p = initial_palette();
    // Three digits make one entry, red, green, blue, and 7 gives 224: nine digits set three
    // entries.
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

namespace kavro {
namespace {

TEST(HostInfo, TheLocaleNamesUtf8ByLcAllThenLcCtypeThenLang)
{
    // A null pointer stands for a variable that is not set.
    struct {
        const char *lc_all, *lc_ctype, *lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "en_US.utf8", true},
        {nullptr, nullptr, "de_DE.UTF-8@euro", true},
        {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, nullptr, false},
        {"C", nullptr, "C.UTF-8", false},          // LC_ALL wins
        {"", "POSIX", "C.UTF-8", false},           // an empty one is not set
        {nullptr, "en_GB.UTF-8", "C", true},
    };
    for (auto& c : cases)
        EXPECT_EQ(locale_names_utf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
}

} // namespace
} // namespace kavro
