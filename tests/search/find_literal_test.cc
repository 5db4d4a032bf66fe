// The literal finder against the plain definition: the first place at or
// after from where every byte of the literal equals the text's as
// chars_equal has it, over texts of every length up to a few windows and
// every starting place, planted with the literal in mixed case.
#include <gtest/gtest.h>

#include <random>

#include "commands/text_fixture.h"
#include "search/search.h"

namespace kavro::testing {
namespace {

class FindLiteral : public TextTest {};

long first_place(const Editor& ed, const std::string& text, long from, const std::string& literal)
{
    const long m = static_cast<long>(literal.size());
    for (long s = from; s + m <= static_cast<long>(text.size()); ++s) {
        long i = 0;
        while (i < m && chars_equal(ed, static_cast<unsigned char>(text[static_cast<size_t>(s + i)]),
                                    static_cast<unsigned char>(literal[static_cast<size_t>(i)])))
            ++i;
        if (i == m)
            return s;
    }
    return -1;
}

TEST_F(FindLiteral, FirstPlaceAsCharsEqualHasIt)
{
    const char* const literals[] = {"the", "zq", "fox", "ab", "a", "x1", "a-b", "needlezq", "1x", "--",
                                    "\xe9t", "t\xe9", "\xdf\xdf", "a\xff", "eee"};
    // The bytes of the texts: the literals' own in both cases, and others.
    const std::string bytes = "theTHEzqZQfoxFOXabAB1x-XneldNELD \xe9\xc9\xdf\xff.";
    std::mt19937 rng(11);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % static_cast<unsigned>(n)); };
    for (bool utf8 : {false, true}) {
        for (uint32_t modes : {0u, MODE_EXACT}) {
            ed.store.utf8 = utf8;
            set_text("");
            set_modes(modes);
            for (const std::string literal : literals) {
                SkipTable table;
                build_skip_table(ed, table, literal);
                for (size_t length = 0; length <= 40; ++length) {
                    for (int round = 0; round < 6; ++round) {
                        std::string text;
                        for (size_t i = 0; i < length; ++i)
                            text += bytes[pick(bytes.size())];
                        // The literal itself, letters flipped at random, at one or two places.
                        for (int planted = 0; planted < round % 3 && literal.size() <= length; ++planted) {
                            size_t at = pick(length - literal.size() + 1);
                            for (size_t i = 0; i < literal.size(); ++i) {
                                char c = literal[i];
                                if (pick(2) && c >= 'a' && c <= 'z')
                                    c = static_cast<char>(c - 'a' + 'A');
                                text[at + i] = c;
                            }
                        }
                        for (long from = 0; from <= static_cast<long>(length); ++from) {
                            SCOPED_TRACE("'" + literal + "' in '" + text + "' from " + std::to_string(from) +
                                         (utf8 ? " UTF-8" : "") + (modes ? " EXACT" : ""));
                            ASSERT_EQ(find_literal(ed, text.data(), from, static_cast<long>(length), table),
                                      first_place(ed, text, from, literal));
                        }
                    }
                }
            }
        }
    }
}

// On long texts, where the literal lies in one case only and far on: the
// text is looked through in growing windows, and a match on either side of
// a window's edge is found.
TEST_F(FindLiteral, FarPlacesInLongTexts)
{
    set_text("");
    for (const std::string literal : {"a", "Q", "zq", "needle"}) {
        SkipTable table;
        build_skip_table(ed, table, literal);
        for (long length : {63L, 64L, 65L, 190L, 192L, 449L, 1000L, 5000L}) {
            for (long at : {0L, 1L, 62L, 63L, 64L, 127L, 191L, 192L, 448L, 999L, 4000L}) {
                if (at + static_cast<long>(literal.size()) > length)
                    continue;
                std::string text(static_cast<size_t>(length), '.');
                std::string planted = literal;
                if (at % 2 && planted[0] >= 'a' && planted[0] <= 'z')
                    planted[0] = static_cast<char>(planted[0] - 'a' + 'A');
                text.replace(static_cast<size_t>(at), planted.size(), planted);
                for (long from : {0L, 1L, at}) {
                    SCOPED_TRACE("'" + literal + "' at " + std::to_string(at) + " of " + std::to_string(length) +
                                 " from " + std::to_string(from));
                    EXPECT_EQ(find_literal(ed, text.data(), from, length, table), from <= at ? at : -1);
                }
            }
        }
    }
}

} // namespace
} // namespace kavro::testing
