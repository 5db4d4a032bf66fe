// replace-string and query-replace-string through the command loop.
#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/text_fixture.h"
#include "display/display.h"
#include "search/replace.h"

namespace kavro::testing {
namespace {

class Replace : public TextTest {
protected:
    // What replacing leaves, the text (as a picture), the message and the
    // last match: by query-replace-string answering y to every match, or
    // by replace-string; with a count when count > 0.
    std::vector<std::string> replaced(bool each_in_turn, const std::string& before, uint32_t modes,
                                      const std::string& keys, int count)
    {
        ed.search = SearchState{};
        set_text(before);
        set_modes(modes);
        if (each_in_turn) {
            term.keys(keys);
            term.on_exhausted = [] { return 'y'; };
            query_replace_string(ed, count > 0, count);
            term.on_exhausted = nullptr;
        } else {
            run((count > 0 ? "^U " + std::to_string(count) + " M-R " : std::string("M-R ")) + keys);
        }
        return {picture(), message(), ed.search.match};
    }
    // Where the match marks stand, as line and offset.
    std::string match_marks()
    {
        TextWindow* w = ed.current_window();
        std::string at;
        for (int m : {10, 11})
            at += std::to_string(line_number(ed.current_buffer(), w->mark_lines[m])) + ":" +
                  std::to_string(w->mark_offsets[m]) + " ";
        return at;
    }
    // One undo gives back the text before the picture `before`.
    void expect_undone(const std::string& before)
    {
        run("^Z");
        set_modes(0);
        std::string text = before;
        text.erase(text.find('|'), 1);
        EXPECT_EQ(this->text(), text);
    }
};

struct Scenario {
    uint32_t modes;
    const char* before;
    const char* keys;
    const char* after;
    const char* message; // as the message line shows it
};

TEST_F(Replace, Scenarios)
{
    const Scenario cases[] = {
        // replace-string: the inserted text is not searched again
        {0, "|aaa", "M-R a ESC bb ESC", "bbbbbb|", "3 substitutions"},
        {0, "|aaaa", "^U 2 M-R a ESC b ESC", "bb|aa", "2 substitutions"},
        {0, "|aaaa", "^U 0 M-R a ESC b ESC", "|aaaa", "0 substitutions"},
        {0, "|aaaa", "^U - 1 M-R", "|aaaa", ""},
        {0, "a |a a", "M-R a ESC ESC", "a  |", "2 substitutions"}, // an empty replacement deletes
        {0, "|a b", "M-R SPC ESC RET ESC", "a\n|b", "1 substitutions"},  // a line end in the replacement splits
        {0, "|xAx", "M-R a ESC b ESC", "xb|x", "1 substitutions"},
        // a pattern ending in a line end stops after an occurrence on the last line
        {0, "|a;\nb;\nc;", "M-R ; RET ESC , ESC", "a,b,c,|", "3 substitutions"},
        // MAGIC replacements
        {MODE_MAGIC, "|x aab", "M-R \\(a*\\)b ESC [\\1] ESC", "x [aa]|", "1 substitutions"},
        {MODE_MAGIC, "|ab ab", "M-R b ESC && ESC", "abb abb|", "2 substitutions"},
        {MODE_MAGIC, "|aab aac ac", "M-R \\(a?\\)\\(a?\\)c ESC [\\2\\1] ESC", "aab [aa] [a]|", "2 substitutions"},
        {MODE_MAGIC, "|aB Ab\nb", "M-R b ESC <&> ESC", "a<B> A<b>\n<b>|", "3 substitutions"},
        {MODE_MAGIC, "|a\nb", "M-R ^ ESC > SPC ESC", "> |a\nb", "Empty string replaced, stopping."},
        // any pattern that can take in the last line end stops there
        {MODE_MAGIC, "|ab", "M-R [^b] ESC x ESC", "xbx|", "2 substitutions"},
        {MODE_MAGIC, "|a\nc", "M-R [^b] ESC x ESC", "xxxx|", "4 substitutions"},
        {MODE_MAGIC, "|a\nc", "M-R a[^b]* ESC x ESC", "x|", "1 substitutions"},
        {MODE_MAGIC, "|a\nc", "M-^R [^b] ESC x ESC y n !", "x\nxx|", "3 substitutions"},
        {MODE_MAGIC, "|a.b", "M-R . ESC - ESC", "---|", "3 substitutions"},
        {MODE_MAGIC, "|\n\nab", "M-R RET * ESC - ESC", "--|ab", "Empty string replaced, stopping."},
        {MODE_VIEW, "|ab", "M-R", "|ab", "[Key illegal in VIEW mode]"},
        // query answers
        {0, "|a a a", "M-^R a ESC b ESC n !", "a b b|", "2 substitutions"},
        {0, "|a a a", "M-^R a ESC b ESC y SPC l", "b b b|", "3 substitutions"},
        {0, "|a a a", "M-^R a ESC b ESC y ^G", "b |a a", "Aborted!"},
        {0, "x\na |a a", "M-^R a ESC b ESC y .", "x\n|a b a", "Aborted!"},
        {0, "|a a", "M-^R a ESC b ESC y n", "b a|", "1 substitutions"},
        {0, "|a a", "M-^R a ESC b ESC y u n n", "a a|", "0 substitutions"},
        {0, "|a a", "M-^R a ESC b ESC y u y y", "b b|", "2 substitutions"},
        {0, "|a a", "M-^R a ESC b ESC ? x y n", "b a|", "1 substitutions"},
        // taken back, an occurrence is asked about again, also before one on the last line
        {0, "|xa\nya", "M-^R a RET ESC b ESC y u n n", "xa\nya|", "0 substitutions"},
        // taking back a substitution that split the starting line, then going back
        {0, "|abcb", "M-^R b ESC RET X ESC y u .", "|abcb", "Aborted!"},
        {0, "|ab\nbb", "M-^R b ESC RET X ESC y y u .", "|a\nX\nbb", "Aborted!"},
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        ed.search = SearchState{};
        set_text(c.before);
        set_modes(c.modes);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
        EXPECT_EQ(message(), c.message);
    }
}

// A MAGIC replace-all rebuilds each line once for all its matches: the
// text comes out as replacing them one by one, answering y to each, does.
TEST_F(Replace, MagicReplaceAllByLinesAsOneByOne)
{
    const char* text = "|ab1 cab22 b333\nbb a\n\nx44y caab";
    struct Case {
        const char* pattern;
        const char* replacement;
    } cases[] = {
        {"[0-9]+", "#"},      {"a\\(b*\\)", "<\\1>"}, {"[^b]", "x"},   {"b$", "E"},
        {"[a-z]*[0-9]", "&&"}, {"c?a", ""},                {"\\<b", "B"}, {"a.", "\\0-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " -> " + c.replacement);
        ed.search = SearchState{};
        set_text(text);
        set_modes(MODE_MAGIC);
        run(std::string("M-R ") + c.pattern + " ESC " + (*c.replacement ? c.replacement : "") + " ESC");
        std::string all = picture(), said = message();
        int n = std::atoi(said.c_str());
        ed.search = SearchState{};
        set_text(text);
        set_modes(MODE_MAGIC);
        std::string keys = std::string("M-^R ") + c.pattern + " ESC " + (*c.replacement ? c.replacement : "") + " ESC";
        for (int i = 0; i < n; ++i)
            keys += " y";
        run(keys);
        EXPECT_EQ(picture(), all);
        EXPECT_EQ(message(), said);
    }
}

// Matches that take line ends are replaced a run at a time: the text,
// point, the message and the last match come out as answering y to each
// does, a count stops at its match, and one undo gives the text back.
TEST_F(Replace, ReplaceAllOverLineEndsAsOneByOne)
{
    const char* text = "|ab1\ncab22\n\nb333 a\nbb a bb b\n\n\nx44y caab\nend";
    const struct {
        uint32_t modes;
        const char* pattern;
        const char* replacement;
        int count; // 0: no count
    } cases[] = {
        {0, "RET", "SPC", 0},
        {0, "RET", "", 0},
        {0, "RET", "SPC", 3},
        {0, "RET RET", "RET", 0},        // a line end in the replacement too
        {0, "a RET", "<A>", 0},          // matches on lines far apart
        {0, "RET b", "-B", 0},           // of either case, not found by lines
        {MODE_MAGIC, "[^b]", "x", 0},
        {MODE_MAGIC, "[^b]", "x", 7},
        {MODE_MAGIC, "[^b]", "x", 12},
        {MODE_MAGIC, "\\([0-9]*\\) RET", "[\\1]", 0},
        {MODE_MAGIC, "a* RET", "&&", 0},
        {MODE_MAGIC, "[0-9a] RET *", "# RET", 0},
        // patterns that look behind a match: the run stops where the end of
        // a match looks other than the end of its replacement
        {MODE_MAGIC, "^ RET", "", 0},
        {MODE_MAGIC, "^ RET", "x", 0},
        {MODE_MAGIC, "\\> RET", "SPC", 0},
        {MODE_MAGIC, "\\> RET", "RET RET", 0},
        {MODE_MAGIC, "\\> RET", "", 0},
        {MODE_MAGIC, "\\<b", "B", 0},
        {MODE_MAGIC, "\\<b", "", 0},
        {MODE_MAGIC, "\\<b", "-", 0},
        {MODE_MAGIC, "b\\>", "", 0},
        {MODE_MAGIC, "\\<[a-z]+ RET", "<&>", 0},
        {MODE_MAGIC, "^[a-z]", "#", 0},
        {MODE_MAGIC, "^[a-z]", "", 0},
        {MODE_MAGIC, "\\> RET \\<", "_", 0},
        {MODE_MAGIC, "\\> RET", "SPC", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " -> " + c.replacement + " count " + std::to_string(c.count));
        const std::string keys = std::string(c.pattern) + " ESC " + c.replacement + " ESC";
        std::vector<std::string> each_in_turn = replaced(true, text, c.modes, keys, c.count);
        each_in_turn.push_back(match_marks());
        std::vector<std::string> all = replaced(false, text, c.modes, keys, c.count);
        all.push_back(match_marks());
        EXPECT_EQ(all, each_in_turn);
        expect_undone(text);
    }
}

TEST_F(Replace, QueryShowsTheOccurrenceAndReplacement)
{
    set_text("|x\tab");
    set_modes(MODE_MAGIC);
    std::string question;
    term.on_exhausted = [&] {
        question = message();
        return 7;
    };
    update_display(ed, 1); // the first full redraw, which would clear the message line
    term.keys("\\(.\\)ab ESC <&> ESC");
    EXPECT_EQ(query_replace_string(ed, false, 1), Status::False);
    EXPECT_EQ(question, "Replace '^Iab' with '<^Iab>'?");
    EXPECT_EQ(message(), "Aborted!");
}

TEST_F(Replace, UndoTakesBackOneAnsweredOccurrenceAtATime)
{
    set_text("|a a");
    run("M-^R a ESC b ESC y y");
    EXPECT_EQ(text(), "b b");
    run("^Z");
    EXPECT_EQ(text(), "b a");
}

TEST_F(Replace, SecondTakeBackRingsTheBell)
{
    set_text("|a a");
    int bells = term.bells;
    run("M-^R a ESC b ESC y u u n n");
    EXPECT_EQ(term.bells, bells + 1);
    EXPECT_EQ(text(), "a a");
}

TEST_F(Replace, ReplaceAllIsUndoneAsOneCommand)
{
    set_text("|a a a\nb a");
    run("M-R a ESC xy ESC");
    EXPECT_EQ(text(), "xy xy xy\nb xy");
    run("^Z");
    EXPECT_EQ(text(), "a a a\nb a");
}

// Undo after a replace-all gives back every line, whether an occurrence
// kept its length, grew or shrank, and whether the line held one or many.
TEST_F(Replace, UndoAfterReplaceAllGivesBackEveryLine)
{
    const char* const before = "the cat\nthere the other\nno match\nTHE end the";
    const struct {
        const char* keys;
        const char* after;
    } cases[] = {
        {"M-R the ESC THE ESC", "THE cat\nTHEre THE oTHEr\nno match\nTHE end THE"},
        {"M-R the ESC a ESC", "a cat\nare a oar\nno match\na end a"},
        {"M-R the ESC those ESC", "those cat\nthosere those othoser\nno match\nthose end those"},
    };
    for (const auto& c : cases) {
        set_text(std::string("|") + before);
        run(c.keys);
        EXPECT_EQ(text(), c.after) << c.keys;
        run("^Z");
        EXPECT_EQ(text(), before) << c.keys;
    }
}

// Replacing all occurrences line by line leaves what answering yes to each
// in turn leaves: the text, point, the message and the last match; a count
// stops at its occurrence, also in the middle of a line; and one undo gives
// the text back.
TEST_F(Replace, ReplaceAllIsEveryOccurrenceInTurn)
{
    const struct {
        uint32_t modes;
        bool utf8;
        const char* before;
        const char* pattern;
        const char* replacement;
        int count; // 0: no count
    } cases[] = {
        {0, false, "|the cat\nthere the other\n\nno match\nTHE end the", "the", "THE", 0},
        {0, false, "|the cat\nthere the other\n\nno match\nTHE end the", "the", "a", 0},
        {0, false, "|the cat\nthere the other\n\nno match\nTHE end the", "the", "those", 0},
        {MODE_EXACT, false, "|the cat\nthere the other\n\nno match\nTHE end the", "the", "those", 0},
        {MODE_EXACT, false, "|tHe THE\nthe", "THE", "x", 0},
        {0, false, "x th|e the\nthe the\nthe", "the", "12345", 0},        // from inside an occurrence
        {0, false, "|aaaa\naaaa\naa", "aa", "b", 0},                        // occurrences side by side
        {0, false, "|ab ab ab\nab ab\nab", "ab", "xyz", 4},                 // a count stops on the second line
        {0, false, "|ab ab ab\nab ab\nab", "ab", "xyz", 3},                 // ... at the end of the first
        {0, false, "|abcdefghijklmnop abcdefghijklmnop\nzz abcdefghijklmnop", "mnop", "M", 0},
        {0, false, "|a line that ends in one\nand another one", "one", "1", 0}, // at the line ends
        {0, true, "|caf\xc3\xa9 the\nTHE \xc3\xa9t\xc3\xa9 the", "the", "th\xc3\xa9", 0},
        {0, true, "|\xc3\xa9t\xc3\xa9 \xc3\x89T\xc3\x89\n\xc3\x89t\xc3\xa9", "\xc3\xa9t", "x", 0}, // compared whole
        {0, true, "|\xc3\xa9 \xc3\x89 \xc3\xa9\n\xc3\x89\xc3\xa9", "\xc3\xa9", "x", 0}, // of either case, in turn
        {MODE_MAGIC, false, "|aB Ab\nb bb", "b", "<&>", 0},                 // a MAGIC replacement of a plain pattern
        {MODE_MAGIC, false, "|aB Ab\nb bb", "b", "\\&", 0},
        // occurrences many lines apart, and many lines after the last
        {0, false, "|x ab\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\nab ab\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10", "ab", "c", 0},
        {0, false, "|x ab\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\nab ab\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10", "ab", "c", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.pattern + " -> " + c.replacement);
        ed.store.utf8 = c.utf8;
        const std::string keys = std::string(c.pattern) + " ESC " + c.replacement + " ESC";
        const std::vector<std::string> each_in_turn = replaced(true, c.before, c.modes, keys, c.count);
        EXPECT_EQ(replaced(false, c.before, c.modes, keys, c.count), each_in_turn);
        expect_undone(c.before);
    }
}

// Many occurrences on one long line are not shifted along the line one by one.
TEST_F(Replace, LongLineWithManyOccurrences)
{
    std::string line;
    for (int i = 0; i < 200000; ++i)
        line += "ab";
    set_text("|" + line + "\nab");
    run("M-R a ESC xy ESC");
    EXPECT_EQ(message(), "200001 substitutions");
    Buffer* b = ed.current_buffer();
    EXPECT_EQ(b->first_line()->used, 600000);
    EXPECT_EQ(b->first_line()->str().substr(0, 6), "xybxyb");
    EXPECT_EQ(b->last_line()->str(), "xyb");
}

} // namespace
} // namespace kavro::testing
