// One table of strings, run through the character commands, a folded search
// and the display in both encodings: in 8-bit text every byte is a
// character; in UTF-8 text a character is a whole grapheme cluster and a
// byte outside UTF-8 is one character shown escaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/char_commands.h"
#include "commands/text_fixture.h"
#include "commands/words.h"
#include "display/display.h"
#include "editor/movement.h"
#include "macro/exec.h"
#include "text/column.h"
#include "text/undo.h"

namespace kavro::testing {
namespace {

using Cells = std::vector<std::string>;

struct Expect {
    int end_column;                // column of point after end-of-line
    std::vector<int32_t> steps;    // offsets forward-character passes, from 0 to the end
    std::string after_backspace;   // delete-previous-character at the end
    std::string after_transpose;   // transpose-characters at the end
    std::string after_upper;       // case-word-upper from the start
    bool found;                    // the folded search finds its pattern
    Cells cells;                   // row 0 of the terminal, "" for the right half of a wide character
};

struct Case {
    const char* name;
    std::string text;
    std::string pattern; // searched for with EXACT off
    Expect bits8;
    Expect utf8;
};

std::string encoding_name(const ::testing::TestParamInfo<bool>& p) { return p.param ? "Utf8" : "Bits8"; }

Cells byte_cells(const std::string& s)
{
    Cells out;
    for (char c : s)
        out.emplace_back(1, c);
    return out;
}

Cells cells(std::initializer_list<const char*> list) { return Cells(list.begin(), list.end()); }

std::vector<int32_t> each_byte(const std::string& s)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i <= s.size(); ++i)
        out.push_back(static_cast<int32_t>(i));
    return out;
}

const std::string cafe = "caf\xc3\xa9";              // precomposed é
const std::string cafe_mark = "cafe\xcc\x81";        // e and U+0301
const std::string nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"; // 日本語
const std::string thumb = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd";     // thumbs up, medium skin tone
const std::string jp = "\xf0\x9f\x87\xaf\xf0\x9f\x87\xb5";        // flag JP
const std::string fr = "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7";        // flag FR
const std::string zwj = "\xe2\x80\x8d";
const std::string family = "\xf0\x9f\x91\xa8" + zwj + "\xf0\x9f\x91\xa9" + zwj + "\xf0\x9f\x91\xa7";

std::vector<Case> cases()
{
    std::string a_thumb_b = "a" + thumb + "b";
    return {
        {"ascii", "abc", "ABC",
         {3, {0, 1, 2, 3}, "ab", "acb", "ABC", true, cells({"a", "b", "c"})},
         {3, {0, 1, 2, 3}, "ab", "acb", "ABC", true, cells({"a", "b", "c"})}},
        {"precomposed", cafe, "CAF\xc3\x89",
         {5, each_byte(cafe), "caf\xc3", "caf\xa9\xc3", "CAF\xc3\xa9", false, byte_cells(cafe)},
         {4, {0, 1, 2, 3, 5}, "caf", "ca\xc3\xa9" "f", "CAF\xc3\x89", true, cells({"c", "a", "f", "\xc3\xa9"})}},
        {"combining", cafe_mark, "CAFE\xcc\x81",
         {6, each_byte(cafe_mark), "cafe\xcc", "cafe\x81\xcc", "CAFE\xcc\x81", true, byte_cells(cafe_mark)},
         {4, {0, 1, 2, 3, 6}, "caf", "cae\xcc\x81" "f", "CAFE\xcc\x81", true,
          cells({"c", "a", "f", "e\xcc\x81"})}},
        {"cjk", nihongo, "\xe6\x9c\xac",
         {9, each_byte(nihongo), nihongo.substr(0, 8), nihongo.substr(0, 7) + "\x9e\xaa", "\xc6" + nihongo.substr(1),
          true, byte_cells(nihongo)},
         {6, {0, 3, 6, 9}, nihongo.substr(0, 6), nihongo.substr(0, 3) + nihongo.substr(6) + nihongo.substr(3, 3),
          nihongo, true, cells({"\xe6\x97\xa5", "", "\xe6\x9c\xac", "", "\xe8\xaa\x9e", ""})}},
        {"skin tone", a_thumb_b, "A" + thumb + "B",
         {10, each_byte(a_thumb_b), a_thumb_b.substr(0, 9), a_thumb_b.substr(0, 8) + "b\xbd", "A" + thumb + "b",
          true, byte_cells(a_thumb_b)},
         {4, {0, 1, 9, 10}, "a" + thumb, "ab" + thumb, "A" + thumb + "b", true, Cells{"a", thumb, "", "b"}}},
        {"flags", jp + fr, fr,
         {16, each_byte(jp + fr), (jp + fr).substr(0, 15), (jp + fr).substr(0, 14) + "\xb7\x87", jp + fr, true,
          byte_cells(jp + fr)},
         {4, {0, 8, 16}, jp, fr + jp, jp + fr, true, Cells{jp, "", fr, ""}}},
        {"zwj family", family, "\xf0\x9f\x91\xa9",
         {18, each_byte(family), family.substr(0, 17), family.substr(0, 16) + "\xa7\x91",
          family.substr(0, 4) + "\xc2" + family.substr(5), true, byte_cells(family)},
         {2, {0, 18}, "", family, family, false, Cells{family, ""}}}, // a match never starts inside a cluster
        {"lone variation selector", "\xef\xb8\x8fx", "X",
         {4, each_byte("\xef\xb8\x8fx"), "\xef\xb8\x8f", "\xef\xb8x\x8f", "\xcf\xb8\x8fx", true,
          byte_cells("\xef\xb8\x8fx")},
         {7, {0, 3, 4}, "\xef\xb8\x8f", "x\xef\xb8\x8f", "\xef\xb8\x8fX", true, cells({"\\", "u", "F", "E", "0", "F", "x"})}},
        {"lone byte", "x\xe9y", "X\xe9Y",
         {3, {0, 1, 2, 3}, "x\xe9", "xy\xe9", "X\xc9Y", true, byte_cells("x\xe9y")},
         {6, {0, 1, 2, 3}, "x\xe9", "xy\xe9", "X\xe9y", true, cells({"x", "\\", "x", "E", "9", "y"})}},
        {"cut at line end", "ab\xe6\x97", "AB\xe6\x97",
         {4, {0, 1, 2, 3, 4}, "ab\xe6", "ab\x97\xe6", "AB\xc6\x97", true, byte_cells("ab\xe6\x97")},
         {10, {0, 1, 2, 3, 4}, "ab\xe6", "ab\x97\xe6", "AB\xe6\x97", true,
          cells({"a", "b", "\\", "x", "E", "6", "\\", "x", "9", "7"})}},
        {"overlong", "\xc0\xaf", "\xc0\xaf",
         {2, {0, 1, 2}, "\xc0", "\xaf\xc0", "\xc0\xaf", true, byte_cells("\xc0\xaf")},
         {8, {0, 1, 2}, "\xc0", "\xaf\xc0", "\xc0\xaf", true, cells({"\\", "x", "C", "0", "\\", "x", "A", "F"})}},
        {"surrogate", "\xed\xa0\x80", "\xed\xa0\x80",
         {3, {0, 1, 2, 3}, "\xed\xa0", "\xed\x80\xa0", "\xcd\xa0\x80", true, byte_cells("\xed\xa0\x80")},
         {12, {0, 1, 2, 3}, "\xed\xa0", "\xed\x80\xa0", "\xed\xa0\x80", true,
          cells({"\\", "x", "E", "D", "\\", "x", "A", "0", "\\", "x", "8", "0"})}},
    };
}

class Utf8TextTest : public TextTest, public ::testing::WithParamInterface<bool> {
protected:
    void start_with(const std::string& text)
    {
        set_text(text);
        ed.current_window()->dot_offset = 0;
    }
    std::string line() { return ed.current_buffer()->first_line()->str(); }
    int32_t offset() { return ed.current_window()->dot_offset; }
    Cells row0()
    {
        update_display(ed, 1);
        Cells out;
        int last = term.width() - 1;
        while (last >= 0 && term.cell(0, last).text() == " ")
            --last;
        for (int c = 0; c <= last; ++c)
            out.push_back(term.cell(0, c).text());
        return out;
    }
};

TEST_P(Utf8TextTest, EveryStringInBothEncodings)
{
    const bool utf8 = GetParam();
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(c.name) + (utf8 ? " in UTF-8" : " in 8-bit"));
        ed.store.utf8 = utf8;
        const Expect& want = utf8 ? c.utf8 : c.bits8;

        start_with(c.text);
        end_of_line(ed, false, 1);
        EXPECT_EQ(column_of_point(ed), want.end_column);

        start_with(c.text);
        std::vector<int32_t> forward{offset()};
        while (offset() < static_cast<int32_t>(c.text.size()) && forward_character(ed, false, 1) == Status::True)
            forward.push_back(offset());
        EXPECT_EQ(forward, want.steps);
        std::vector<int32_t> backward{offset()};
        while (offset() > 0 && backward_character(ed, false, 1) == Status::True)
            backward.push_back(offset());
        EXPECT_EQ(std::vector<int32_t>(backward.rbegin(), backward.rend()), want.steps);

        start_with(c.text);
        end_of_line(ed, false, 1);
        delete_previous_character(ed, false, 1);
        EXPECT_EQ(line(), want.after_backspace);

        start_with(c.text);
        end_of_line(ed, false, 1);
        transpose_characters(ed, false, 1);
        EXPECT_EQ(line(), want.after_transpose);
        EXPECT_EQ(offset(), static_cast<int32_t>(c.text.size()));

        start_with(c.text);
        case_word_upper(ed, false, 1);
        EXPECT_EQ(line(), want.after_upper);

        start_with(c.text);
        term.keys("^S");
        term.type(c.pattern);
        run("ESC");
        EXPECT_EQ(message() != "Not found", want.found) << message();
        if (want.found) {
            size_t at = c.text.find(c.pattern);
            if (at != std::string::npos) {
                EXPECT_EQ(offset(), static_cast<int32_t>(at + c.pattern.size()));
            }
        }

        start_with(c.text);
        EXPECT_EQ(row0(), want.cells);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, Utf8TextTest, ::testing::Values(false, true),
                         encoding_name);

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// MAGIC patterns in UTF-8 text: '.', classes and their ranges take whole
// characters, and a closure takes the whole character before it.
TEST_F(TextTest, MagicPatternsTakeWholeUtf8Characters)
{
    struct MagicCase {
        const char* pattern;
        std::string text;
        std::string match; // "" when nothing is found
    } cases[] = {
        {"[\xc3\xa9\xc3\xa8]", "caf\xc3\xa9", "\xc3\xa9"},
        {"caf[^a]", "caf\xc3\xa9!", "caf\xc3\xa9"},
        {"[\xc3\xa0-\xc3\xab]+", "x\xc3\xa9\xc3\xa8y", "\xc3\xa9\xc3\xa8"},
        {"x\xc3\xa9*y", "x\xc3\xa9\xc3\xa9y", "x\xc3\xa9\xc3\xa9y"},
        {".", "\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5"},
        {"\xe6\x97\xa5.$", "\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"[\xc3\x89]", "caf\xc3\xa9", "\xc3\xa9"},   // folded: É finds é
        {"[^x]\xe9", "a\xe9", "a\xe9"},            // a byte outside UTF-8 is a character too
        {"[\xc3\xa9]", "caf\xc3\x89x", "\xc3\x89"},
        {"[a\xc3\xa9]x", "\xc3\xa8x", ""},          // è is not é: its last byte alone never matches
    };
    ed.store.utf8 = true;
    ed.current_buffer()->modes |= MODE_MAGIC;
    for (const MagicCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        set_text("|" + c.text);
        ed.search.match.clear();
        term.keys("^S");
        term.type(c.pattern);
        run("ESC");
        EXPECT_EQ(ed.search.match, c.match) << message();
    }
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// Typing in UTF-8 text: whole characters go in, in a keyboard macro too, and
// overwrite and fill count characters and their widths.
TEST_F(TextTest, TypedUtf8CharactersInMacrosOverwriteAndFill)
{
    const std::string e = "\xc3\xa9", ni = "\xe6\x97\xa5", hon = "\xe6\x9c\xac", go = "\xe8\xaa\x9e";
    struct KeyCase {
        const char* what;
        std::string before; // '|' is point
        std::vector<std::pair<bool, std::string>> input; // key texts (true) or typed bytes (false)
        std::string after;
    } cases[] = {
        {"typed", "|x", {{false, e + ni}}, e + ni + "|x"},
        {"keyboard macro", "|", {{true, "^X("}, {false, e}, {true, "^X) ^XE ^XE"}}, e + e + e + "|"},
        {"quoted", "|", {{true, "^Q"}, {false, ni}}, ni + "|"},
        {"overwrite-string", "|" + ni + hon + "c", {{true, "M-X overwrite-string RET"}, {false, "a" + e}, {true, "ESC"}},
         "a" + e + "|c"},
    };
    ed.store.utf8 = true;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        set_text(c.before);
        for (size_t i = 0; i + 1 < c.input.size(); ++i)
            c.input[i].first ? term.keys(c.input[i].second) : term.type(c.input[i].second);
        c.input.back().first ? run(c.input.back().second) : type(c.input.back().second);
        EXPECT_EQ(picture(), c.after);
    }

    // OVER mode: each typed character replaces one whole character.
    set_text("|" + ni + hon + "x");
    ed.current_buffer()->modes |= MODE_OVER;
    type("a" + e);
    EXPECT_EQ(picture(), "a" + e + "|x");
    ed.current_buffer()->modes &= ~MODE_OVER;

    // Fill measures by width: three wide words of 6 columns do not fit in 10 twice.
    set_text(ni + hon + go + " " + ni + hon + go + " " + ni + hon + go + "|");
    ed.vars.fillcol = 10;
    fill_paragraph(ed, false, 1);
    EXPECT_EQ(text(), ni + hon + go + "\n" + ni + hon + go + "\n" + ni + hon + go);

    // count-words counts characters, not bytes.
    set_text("|" + ni + hon + go + " caf" + e);
    set_mark(ed, false, 1);
    end_of_line(ed, false, 1);
    count_words(ed, false, 1);
    EXPECT_EQ(message(), "Words 2 Chars 8 Lines 1 Avg chars/word 4.00");

    // The message line shows UTF-8 text as characters: a search prompt's old
    // pattern, and query-replace's question.
    std::vector<std::string> shown;
    std::string cell8; // the prompt's ninth cell holds the wide character whole
    term.on_message = [&](const std::string& m) {
        shown.push_back(m);
        if (m.rfind("Search [", 0) == 0)
            cell8 = term.cell(term.height() - 1, 8).text() + "|" + term.cell(term.height() - 1, 9).text();
    };
    set_text("|caf" + e + " " + ni);
    term.keys("^S");
    term.type(ni);
    run("ESC");
    run("^S");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Search [" + ni + "]<META>:"), shown.end());
    EXPECT_EQ(cell8, ni + "|");
    set_text("|caf" + e + " " + ni);
    term.keys("M-^R");
    term.type("caf" + e);
    term.keys("ESC");
    term.type(ni);
    run("ESC");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Replace 'caf" + e + "' with '" + ni + "'?"), shown.end());
    term.on_message = nullptr;

    // Words: a letter beyond ASCII is part of a word, and $wchars lists characters.
    set_text("|na\xc3\xafve caf" + e);
    next_word(ed, false, 1);
    EXPECT_EQ(picture(), "na\xc3\xafve |caf" + e);
    ASSERT_TRUE(set_variable_by_name(ed, "$wchars", "ab" + e));
    set_text("|x" + e + "ab" + e + "y");
    end_of_word(ed, false, 1);
    EXPECT_EQ(picture(), "x" + e + "ab" + e + "|y"); // the word is é a b é
    ed.vars.wchars.clear();

    // buffer-position gives columns by width and the code point at point.
    set_text(ni + hon + "|" + go);
    buffer_position(ed, false, 1);
    EXPECT_EQ(message(), "Line 1/2 Col 4/6 Char 6/10 (60%) char = 0x8A9E (35486)");
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// Commands that must change, wrap, search and count whole characters: each
// runs its keys through the command loop on the same text in both
// encodings. In 8-bit text every byte is a character, so the same keys
// change bytes there; in UTF-8 text they change characters and never leave
// invalid bytes or point inside a character. "-" marks an encoding where
// the case does not apply.
struct Repro {
    const char* name;
    std::string before; // '|' is point
    std::vector<std::pair<bool, std::string>> input; // key texts (true) or typed bytes (false)
    std::string bits8;
    std::string utf8;
    std::string message = ""; // the message line afterwards, in UTF-8 text, where given
};

std::string fill_words(const std::string& word, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? " " : "") + word;
    return out;
}

std::string repeat(const std::string& s, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += s;
    return out;
}

std::vector<Repro> repros()
{
    const std::string mark = "\xcc\x81"; // U+0301
    const std::string fr = "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", de = "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa";
    const std::string rd = "\xf0\x9f\x87\xb7\xf0\x9f\x87\xa9"; // R then D: the end of one flag and the start of the next
    const std::string word = "cafe" + mark;
    return {
        {"region upper", "|\xe4\xb8\xad" "a\xe6\x96\x87" "b", {{true, "M-. ^E ^X^U"}},
         "\xc4\xb8\xad" "A\xc6\x96\x87" "B|", "\xe4\xb8\xad" "A\xe6\x96\x87" "B|"},
        {"region upper of é", "|caf\xc3\xa9", {{true, "M-. ^E ^X^U"}}, "CAF\xc3\xa9|", "CAF\xc3\x89|"},
        {"region lower", "|\xc3\x89" "COLE \xc3\x9c" "BER \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
         {{true, "M-. ^E ^X^L"}},
         "\xe3\x89" "cole \xe3\x9c" "ber \xee\xa9\xee\xbc\xee\xad\xee\xb3\xee\xb1 \xd0\x9f\xf1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xf1\x82|",
         "\xc3\xa9" "cole \xc3\xbc" "ber \xcf\x89\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82|"},
        {"region upper of a growing letter, point after it", "|stra\xc3\x9f" "e x", {{true, "M-. ^E ^X^U"}, {false, "!"}},
         "STRA\xc3\x9f" "E X!|", "STRA\xe1\xba\x9e" "E X!|"},
        {"region upper of a growing letter, the mark after it", "|stra\xc3\x9f" "e x", {{true, "^E M-. ^A ^X^U ^X^X"}},
         "STRA\xc3\x9f" "E X|", "STRA\xe1\xba\x9e" "E X|"},
        {"&upper", "|", {{true, "M-^X"}, {false, "insert-string &upper \"\xc3\xa9\xe4\xb8\xad\""}, {true, "RET"}},
         "\xc3\xa9\xc4\xb8\xad|", "\xc3\x89\xe4\xb8\xad|"},
        {"&lower", "|", {{true, "M-^X"}, {false, "insert-string &lower \"\xc3\x89" "COLE\""}, {true, "RET"}},
         "\xe3\x89" "cole|", "\xc3\xa9" "cole|"},
        {"&chr is a code point", "|", {{true, "M-^X"}, {false, "insert-string &chr 233"}, {true, "RET"}}, "\xe9|",
         "\xc3\xa9|"},
        {"$curchar refuses a surrogate", "|x", {{true, "M-^X"}, {false, "set $curchar 55296"}, {true, "RET"}},
         std::string("|\0", 2), "|x", "%Not a character: 55296"},
        {"wrap after a two-byte character", "|",
         {{true, "^XM wrap RET M-^X"}, {false, "set $fillcol 10"}, {true, "RET"}, {false, "aaaa bbbb c\xc3\xa9 "}},
         "aaaa bbbb\nc\xc3\xa9 |", "aaaa bbbb\nc\xc3\xa9 |"},
        {"undo of a case change", "|\xc3\xa9" "cole x", {{true, "M-U ^Z"}, {false, "x"}}, "x|\xc3\xa9" "cole x",
         "x|\xc3\xa9" "cole x"},
        {"undo of a transpose", "\xe6\x97\xa5\xe6\x9c\xac|", {{true, "^T ^Z"}, {false, "x"}},
         "\xe6\x97\xa5\xe6\x9cx|\xac", "\xe6\x97\xa5\xe6\x9c\xacx|"}, // 8-bit: after the first byte put back
        {"upper case of a word with ß", "|stra\xc3\x9f" "e x", {{true, "M-U"}}, "STRA\xc3|\x9f" "e x",
         "STRA\xe1\xba\x9e" "E| x"},
        {"upper case ending in ß", "|fu\xc3\x9f x", {{true, "M-U"}}, "FU\xc3|\x9f x", "FU\xe1\xba\x9e| x"},
        {"upper case of U+0250", "|\xc9\x90 tail", {{true, "M-U"}}, "\xc9|\x90 tail", "\xe2\xb1\xaf| tail"},
        {"incremental search for the first é", "|x \xc3\xa9 y \xc3\xa9", {{true, "^XS"}, {false, "\xc3\xa9"}, {true, "ESC"}},
         "x \xc3\xa9| y \xc3\xa9", "x \xc3\xa9| y \xc3\xa9"},
        {"incremental search for a single é", "|x \xc3\xa9 y", {{true, "^XS"}, {false, "\xc3\xa9"}, {true, "ESC"}},
         "x \xc3\xa9| y", "x \xc3\xa9| y"},
        {"detab after a wide character", "|\xe4\xb8\xad\t\xe6\x96\x87", {{true, "M-X detab-region RET"}},
         "\xe4\xb8\xad     \xe6\x96\x87[eob]", "\xe4\xb8\xad      \xe6\x96\x87[eob]"},
        {"entab after a wide character", "|\xe4\xb8\xad  \xe6\x96\x87     x", {{true, "M-X entab-region RET"}},
         "\xe4\xb8\xad  \xe6\x96\x87     x[eob]", "\xe4\xb8\xad  \xe6\x96\x87\t   x[eob]"},
        {"fill with accents", fill_words(word, 20) + "|", {{true, "M-X fill-paragraph RET"}},
         fill_words(word, 10) + "\n" + fill_words(word, 10) + "|", fill_words(word, 14) + "\n" + fill_words(word, 6) + "|"},
        {"search for a letter under an accent", "|" + word + " e", {{true, "^S e ESC"}, {false, "X"}},
         "cafeX|" + mark + " e", word + " eX|"},
        {"replace-all passes over a letter under an accent", "|" + word + " e " + word + " e",
         {{true, "M-R e ESC X ESC"}}, "cafX" + mark + " X cafX" + mark + " X|", word + " X " + word + " X|"},
        {"reverse search passes over a letter under an accent", "e " + word + "|", {{true, "^R e ESC"}, {false, "X"}},
         "e cafX|e" + mark, "X|e " + word},
        {"incremental search passes over a letter under an accent", "|" + word + " e", {{true, "^XS e ESC"}, {false, "X"}},
         "cafeX|" + mark + " e", word + " eX|"},
        {"$line keeps a character whole", "|" + std::string(126, 'a') + "\xc3\xa9",
         {{true, "M-^X"}, {false, "set $curcol 0"}, {true, "RET M-^X"}, {false, "insert-string $line"}, {true, "RET"}},
         std::string(126, 'a') + "\xc3|" + std::string(126, 'a') + "\xc3\xa9",
         std::string(126, 'a') + "|" + std::string(126, 'a') + "\xc3\xa9"},
        {"search across two flags", "|" + fr + de + " " + rd, {{true, "^S"}, {false, rd}, {true, "ESC"}, {false, "X"}},
         fr + "\xf0\x9f\x87\xa9X|\xf0\x9f\x87\xaa " + rd, fr + de + " " + rd + "X|"},
        {"MAGIC . takes an emoji with its skin tone", "|a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd" "b",
         {{true, "^XM magic RET ^S a.b ESC"}, {false, "X"}}, "X|a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd" "b",
         "a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd" "bX|"},
        {"MAGIC . takes a letter with its accent", "|" + word + " cafe", {{true, "^XM magic RET ^S caf. ESC"}, {false, "X"}},
         "cafeX|" + mark + " cafe", word + "X| cafe"},
        {"MAGIC replace of a class never splits a character", "|a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd" "b",
         {{true, "^XM magic RET M-R [^b] ESC x ESC"}}, "xxxxxxxxxbx|", "xxbx|"},
        {"MAGIC class takes a letter with its accent", "|e\xcc\x81" "a", {{true, "^XM magic RET M-R [a-z] ESC x ESC"}},
         "x\xcc\x81x|", "xx|"},
        {"a macro's message is cut between characters", "x|",
         {{true, "M-^X"}, {false, "set %a \"" + repeat("\xc3\xa9", 40) + "\""}, {true, "RET M-^X"},
          {false, "write-message &cat %a %a"}, {true, "RET"}}, "x|", "x|", repeat("\xc3\xa9", 63)},
        {"count-words counts characters", "|" + word + " x", {{true, "M-. ^E M-^C"}}, word + " x|", word + " x|",
         "Words 2 Chars 6 Lines 1 Avg chars/word 3.00"},
    };
}

class Utf8ReproTest : public TextTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Utf8ReproTest, CommandsChangeWholeCharacters)
{
    const bool utf8 = GetParam();
    for (const Repro& c : repros()) {
        const std::string& want = utf8 ? c.utf8 : c.bits8;
        if (want == "-")
            continue;
        SCOPED_TRACE(std::string(c.name) + (utf8 ? " in UTF-8" : " in 8-bit"));
        ed.store.utf8 = utf8;
        ed.current_buffer()->modes = 0;
        ed.vars.fillcol = 72;
        set_text(c.before);
        undo_clear(ed, ed.current_buffer());
        int bells = term.bells;
        for (size_t i = 0; i + 1 < c.input.size(); ++i)
            c.input[i].first ? term.keys(c.input[i].second) : term.type(c.input[i].second);
        c.input.back().first ? run(c.input.back().second) : type(c.input.back().second);
        EXPECT_EQ(picture(), want);
        EXPECT_EQ(term.bells, bells);
        if (utf8 && !c.message.empty()) {
            EXPECT_EQ(message(), c.message);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, Utf8ReproTest, ::testing::Values(false, true),
                         encoding_name);

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// Under the rule of a terminal that adds up code points, columns and fill
// measure an emoji sequence as that terminal draws it.
TEST_F(TextTest, EmojiWidthsRuleSetsColumns)
{
    const std::string thumb = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", heart = "\xe2\x9d\xa4\xef\xb8\x8f";
    const std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9";
    struct Case {
        std::string text;
        int clusters, code_points;
    } cases[] = {
        {"a" + thumb + "b" + heart + "c", 7, 8},
        {family, 2, 4},
        {"cafe\xcc\x81", 4, 4},
        {"\xe6\x97\xa5", 2, 2},
    };
    ed.store.utf8 = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (EmojiWidths rule : {EmojiWidths::CLUSTERS, EmojiWidths::CODE_POINTS}) {
            ed.store.emoji_widths = rule;
            set_text(c.text + "|");
            EXPECT_EQ(column_of_point(ed), rule == EmojiWidths::CLUSTERS ? c.clusters : c.code_points);
        }
    }
    // Two words with a thumb fit in 10 columns as clusters (4 + 1 + 4), not as code points (6 + 1 + 6).
    const std::string w = "ab" + thumb;
    ed.vars.fillcol = 10;
    for (EmojiWidths rule : {EmojiWidths::CLUSTERS, EmojiWidths::CODE_POINTS}) {
        ed.store.emoji_widths = rule;
        set_text(w + " " + w + " " + w + "|");
        fill_paragraph(ed, false, 1);
        EXPECT_EQ(text(), rule == EmojiWidths::CLUSTERS ? w + " " + w + "\n" + w : w + "\n" + w + "\n" + w);
    }
    ed.store.emoji_widths = EmojiWidths::CLUSTERS;
}

} // namespace
} // namespace kavro::testing
