// The Unicode data built into the editor (text/chars_tables.cc) and its
// grapheme cluster rules give what libutf8proc gives, for every code point
// and along any text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <utf8proc.h>

#include "text/chars.h"
#include "text/chars_builtin.h"

namespace kavro::testing {
namespace {

namespace ud = unicode_data;

// Checks the built-in Unicode tables and break rules against libutf8proc at run time: first the
// numbering of the enumerators, then the properties of single code points, then cluster
// boundaries. The boundary tests give one code point vector to builtin_ends and library_ends,
// which share the walk in cluster_ends and differ just in the break function they pass. The
// exhaustive and random tests draw on one_of_each_class, while the tricky texts also carry cluster
// counts written by hand.
TEST(UnicodeData, NumbersItsClassesAsTheLibrary)
{
    // The next test compares category and bound as bare numbers, so these enumerators have to keep
    // the library's values.
    EXPECT_EQ(ud::CAT_CN, UTF8PROC_CATEGORY_CN);
    EXPECT_EQ(ud::CAT_LL, UTF8PROC_CATEGORY_LL);
    EXPECT_EQ(ud::CAT_MN, UTF8PROC_CATEGORY_MN);
    EXPECT_EQ(ud::CAT_ZS, UTF8PROC_CATEGORY_ZS);
    EXPECT_EQ(ud::CAT_CO, UTF8PROC_CATEGORY_CO);
    EXPECT_EQ(ud::BOUND_CONTROL, UTF8PROC_BOUNDCLASS_CONTROL);
    EXPECT_EQ(ud::BOUND_LVT, UTF8PROC_BOUNDCLASS_LVT);
    EXPECT_EQ(ud::BOUND_PREPEND, UTF8PROC_BOUNDCLASS_PREPEND);
    EXPECT_EQ(ud::BOUND_EXTENDED_PICTOGRAPHIC, UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC);
    EXPECT_EQ(ud::BOUND_EMOJI_ZWJ, UTF8PROC_BOUNDCLASS_E_ZWG);
}

TEST(UnicodeData, AgreesWithTheLibraryOnEveryCodePoint)
{
    // Negative values and values past 0x10FFFF must get an answer too. At 0x7FFFFFFF the library
    // maps case to the value itself, so both deltas have to be 0.
    std::vector<int32_t> values{-1, -0x7FFFFFFF, 0x110000, 0x7FFFFFFF};
    for (int32_t cp = 0; cp < 0x110000; ++cp)
        values.push_back(cp);
    int wrong = 0;
    for (int32_t cp : values) {
        const ud::CharData& d = ud::char_data(cp);
        // Case mappings are stored as offsets: for 'a' (0x61) to give 'A' (0x41), upper_delta must
        // be -32. The case flags are compared as zero or nonzero.
        bool same = d.category == utf8proc_category(cp) && d.bound == utf8proc_get_property(cp)->boundclass &&
                    d.width == utf8proc_charwidth(cp) && (d.lower != 0) == (utf8proc_islower(cp) != 0) &&
                    (d.upper != 0) == (utf8proc_isupper(cp) != 0) && cp + d.upper_delta == utf8proc_toupper(cp) &&
                    cp + d.lower_delta == utf8proc_tolower(cp);
        // Each mismatch is counted but just the first five are printed, so a broken table doesn't
        // flood the log.
        if (!same && ++wrong <= 5)
            ADD_FAILURE() << "code point " << std::hex << cp << " differs from libutf8proc";
    }
    EXPECT_EQ(wrong, 0);
}

// One code point of each boundary class that some code point has.
std::vector<int32_t> one_of_each_class()
{
    // Class numbers index this vector directly, so they must stay below 32. The filler is -1
    // because 0 is itself a code point.
    std::vector<int32_t> found(32, -1);
    for (int32_t cp = 0; cp < 0x110000; ++cp) {
        int c = utf8proc_get_property(cp)->boundclass;
        // The scan ascends, so the lowest code point of a class is kept.
        if (found[static_cast<size_t>(c)] < 0)
            found[static_cast<size_t>(c)] = cp;
    }
    std::vector<int32_t> out;
    for (int32_t cp : found)
        if (cp >= 0)
            out.push_back(cp);
    return out;
}

// Where each cluster of the code points ends, as the character rules walk
// them: each cluster from a fresh state, as char_next does.
template <typename Break>
std::vector<size_t> cluster_ends(const std::vector<int32_t>& cps, Break breaks)
{
    std::vector<size_t> ends;
    int32_t state = 0;
    // The break is asked for between i - 1 and i, so i is where the left cluster ends. Two flags,
    // four indicators, give {2, 4}; the final end is added after the loop.
    for (size_t i = 1; i < cps.size(); ++i)
        if (breaks(cps[i - 1], cps[i], state)) {
            ends.push_back(i);
            state = 0;
        }
    ends.push_back(cps.size());
    return ends;
}

std::vector<size_t> library_ends(const std::vector<int32_t>& cps)
{
    return cluster_ends(cps, [](int32_t a, int32_t b, int32_t& state) {
        // The state passes through a local of the library's own type and is copied back, so the
        // next pair continues from it.
        utf8proc_int32_t s = state;
        bool at_break = utf8proc_grapheme_break_stateful(a, b, &s);
        state = s;
        return at_break;
    });
}

std::vector<size_t> builtin_ends(const std::vector<int32_t>& cps)
{
    return cluster_ends(cps, [](int32_t a, int32_t b, int32_t& state) { return ud::grapheme_break_stateful(a, b, state); });
}

std::string text_of(const std::vector<int32_t>& cps)
{
    std::string s;
    for (int32_t cp : cps)
        utf8_append(s, cp);
    return s;
}

// Every sequence of up to five boundary classes: the rules see code points
// only through their classes, so this covers every text of that length.
TEST(UnicodeData, BreaksClustersAsTheLibraryForEverySequenceOfClasses)
{
    const std::vector<int32_t> reps = one_of_each_class();
    // With few representatives the loops below would pass while testing little.
    ASSERT_GE(reps.size(), 14u);
    for (int32_t a : reps)
        for (int32_t b : reps)
            ASSERT_EQ(ud::grapheme_break(a, b), utf8proc_grapheme_break(a, b)) << std::hex << a << " " << b;
    const size_t k = reps.size();
    for (size_t length = 2; length <= 5; ++length) {
        // There are k to the power of length sequences; 14 classes at length 5 already make
        // 537824.
        size_t total = 1;
        for (size_t i = 0; i < length; ++i)
            total *= k;
        std::vector<int32_t> cps(length);
        for (size_t n = 0; n < total; ++n) {
            // Reads n as a number in base k, lowest digit first: with k = 14 and length 2, n = 17
            // gives reps[3], reps[1]. Counting n up to total thus visits each sequence once.
            for (size_t i = 0, m = n; i < length; ++i, m /= k)
                cps[i] = reps[m % k];
            ASSERT_EQ(builtin_ends(cps), library_ends(cps)) << "classes of " << text_of(cps);
        }
    }
}

TEST(UnicodeData, BreaksTrickyTextAsTheLibrary)
{
    struct Case {
        const char* what;
        std::vector<int32_t> cps;
        size_t clusters; // 0: whatever the library says
    };
    const Case cases[] = {
        {"a flag", {0x1F1E9, 0x1F1EA}, 1},
        {"two flags", {0x1F1E9, 0x1F1EA, 0x1F1EB, 0x1F1F7}, 2},
        {"three indicators", {0x1F1E9, 0x1F1EA, 0x1F1EB}, 2},
        {"a flag after a letter", {'a', 0x1F1E9, 0x1F1EA}, 2},
        {"a tag flag", {0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F}, 1},
        {"a skin tone", {0x1F44D, 0x1F3FD}, 1},
        {"an emoji form", {0x2764, 0xFE0F}, 1},
        {"a keycap", {'1', 0xFE0F, 0x20E3}, 1},
        {"a family", {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 0x200D, 0x1F466}, 1},
        {"a toned profession", {0x1F469, 0x1F3FD, 0x200D, 0x1F4BB}, 1},
        {"a ZWJ between letters", {'a', 0x200D, 'b'}, 2},
        {"a ZWJ after an emoji, then a letter", {0x1F468, 0x200D, 'b'}, 2},
        {"two ZWJ", {0x1F468, 0x200D, 0x200D, 0x1F469}, 2},
        {"jamo L V T", {0x1100, 0x1161, 0x11A8}, 1},
        {"a syllable LV with T", {0xAC00, 0x11A8}, 1},
        {"a syllable LVT with V", {0xAC01, 0x1161}, 2},
        {"two syllables", {0xD55C, 0xAE00}, 2},
        {"combining marks", {'e', 0x0301, 0x0302}, 1},
        {"a lone mark", {0x0301, 'a'}, 2},
        {"a mark after a control", {0x01, 0x0301}, 2},
        {"a spacing mark", {0x0915, 0x093F}, 1},
        {"a conjunct", {0x0915, 0x094D, 0x0937}, 0},
        {"a prepended sign", {0x0600, '1', '2'}, 2},
        {"CR LF", {'\r', '\n'}, 1},
        {"CR CR LF", {'\r', '\r', '\n'}, 2},
        {"LF CR", {'\n', '\r'}, 2},
        {"CR LF mark", {'\r', '\n', 0x0301}, 2},
    };
    for (const Case& c : cases) {
        std::vector<size_t> want = library_ends(c.cps);
        EXPECT_EQ(builtin_ends(c.cps), want) << c.what;
        // Agreement alone would miss an error common to both sides, so the count is checked as
        // well. One end is recorded per cluster, which makes want.size() the number of clusters.
        if (c.clusters) {
            EXPECT_EQ(want.size(), c.clusters) << c.what;
        }
    }
}

TEST(UnicodeData, BreaksRandomTextAsTheLibrary)
{
    const std::vector<int32_t> reps = one_of_each_class();
    // These interact with their neighbours, and uniform draws from 0x110000 values would seldom
    // put them side by side.
    const int32_t often[] = {0x200D, 0xFE0F, 0x1F3FD, 0x1F1E6, 0x0301, '\r', '\n', 0x1100, 0x1161, 0x11A8, 0xAC00, 0x1F468};
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
    std::mt19937 random(2027);
    for (int n = 0; n < 50000; ++n) {
        // Lengths run from 1 to 12, beyond the five that the exhaustive test reaches.
        std::vector<int32_t> cps(1 + random() % 12);
        for (int32_t& cp : cps) {
            switch (random() % 3) {
            case 0: cp = reps[random() % reps.size()]; break;
            case 1: cp = often[random() % std::size(often)]; break;
            default:
                do {
                    // Draws again until is_code_point accepts the value.
                    cp = static_cast<int32_t>(random() % 0x110000);
                } while (!is_code_point(cp));
            }
        }
        ASSERT_EQ(builtin_ends(cps), library_ends(cps)) << "code points of " << text_of(cps);
    }
}

} // namespace
} // namespace kavro::testing
