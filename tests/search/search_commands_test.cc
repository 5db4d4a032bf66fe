// The search commands through the command loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/text_fixture.h"
#include "editor/bindings.h"
#include "files/file_commands.h"
#include "support/temp_dir.h"
#include "text/line_edit.h"
#include "macro/exec.h"
#include "search/search.h"

namespace kavro::testing {
namespace {

class SearchCommands : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // hunt-forward has no key of its own.
        ASSERT_EQ(add_binding(ed, text_to_key("A-S"), hunt_forward), Status::True);
    }
};

// (The message line shows no trailing blanks.)
struct Scenario {
    const char* before;
    const char* keys;
    const char* after;
    const char* message;
};

TEST_F(SearchCommands, Scenarios)
{
    const Scenario cases[] = {
        {"|xabcx", "^S abc ESC", "xabc|x", ""},
        {"xabcx|", "^R abc ESC", "x|abcx", ""},
        {"|xaBC", "^S Abc ESC", "xaBC|", ""},
        {"|ab\ncd", "^S b RET c ESC", "ab\nc|d", ""}, // Return in the pattern is a line end
        {"|ab ab", "^U 2 ^S ab ESC", "ab ab|", ""},
        // the count resumes one character past a match, so 'abab' holds one
        {"|abab", "^U 2 ^S ab ESC", "ab|ab", "Not found"},
        {"|xyz", "^S q ESC", "|xyz", "Not found"},
        {"|ab", "^R a ESC", "|ab", "Not found"},      // nothing before point
        {"|ab cd ab", "^U - 1 ^R ab ESC", "ab| cd ab", ""}, // negative turns round
        {"ab|", "^S ab ESC A-R", "|ab", ""},
        {"|ab ab", "^S ab ESC A-S", "ab ab|", ""},
        {"|ab", "A-S", "|ab", "No pattern set"},
        {"a\nb\n|", "^R b RET ESC", "a\n|b\n", ""}, // the last line's line end is text too
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        ed.search = SearchState{};
        set_text(c.before);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
        EXPECT_EQ(message(), c.message);
    }
}

// A literal is looked for line by line by its rarest byte: matches at the
// start and the end of lines, after point on point's line, of either case,
// with bytes that are not letters, and none that would run over a line end.
TEST_F(SearchCommands, LiteralsAreFoundWhereverTheyLie)
{
    const struct {
        uint32_t modes;
        const char* before;
        const char* keys;
        const char* after;
    } cases[] = {
        {0, "|zq\nab", "^S zq ESC", "zq|\nab"},
        {0, "|ab\nxxzq", "^S zq ESC", "ab\nxxzq|"},
        {0, "zq|zq zq", "^S zq ESC", "zqzq| zq"},
        {0, "|ZQ", "^S zq ESC", "ZQ|"},
        {0, "|the THE tHe", "^U 3 ^S The ESC", "the THE tHe|"},
        {MODE_EXACT, "|the THE tHe", "^S tHe ESC", "the THE tHe|"},
        {MODE_EXACT, "|THE", "^S the ESC", "|THE"},
        {0, "|a.b a-b", "^S -b ESC", "a.b a-b|"},
        {0, "|x \xe9t\xe9 y", "^S \xe9t ESC", "x \xe9t|\xe9 y"},
        {0, "|ne\nedle needle", "^S needle ESC", "ne\nedle needle|"},
        {0, "|aab", "^S ab ESC", "aab|"},
        {0, "|abc\nab", "^S abc ESC ^S abc ESC", "abc|\nab"},
        // longer lines are looked through eight bytes at a time
        {0, "|aaaaaaaaaaaaaaaaaaaaaaaaaZqaaaa", "^S zQ ESC", "aaaaaaaaaaaaaaaaaaaaaaaaaZq|aaaa"},
        {0, "|zazazazazazazazazazazazazq", "^S zq ESC", "zazazazazazazazazazazazazq|"},
        {0, "|abcdefghijklmnopqrstuvwxyz\nabcdefghijklmnopqrstuvwxyzZ", "^S yzz ESC",
         "abcdefghijklmnopqrstuvwxyz\nabcdefghijklmnopqrstuvwxyzZ|"},
        {0, "|abcdefghijklmnopqrstuvwxyz", "^S yzz ESC", "|abcdefghijklmnopqrstuvwxyz"},
        {0, "|zqzqzqzqzqzqzqzqzqzQX zq", "^S zqx ESC", "zqzqzqzqzqzqzqzqzqzQX| zq"},
        {MODE_EXACT, "|zqzqzqzqzqzqzqZQXzqzqzqx", "^S zqx ESC", "zqzqzqzqzqzqzqZQXzqzqzqx|"},
        {0, "|----------------a_b-----a-b--", "^S a-b ESC", "----------------a_b-----a-b|--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        ed.search = SearchState{};
        set_text(c.before);
        set_modes(c.modes);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
    }
    // In UTF-8 text a plain literal is found among characters above 127, and
    // a literal holding one is compared a character at a time.
    ed.store.utf8 = true;
    const struct {
        const char* before;
        const char* keys;
        const char* after;
    } utf8_cases[] = {
        {"|caf\xc3\xa9 the needle\xc3\xa9x", "^S NEEDLE ESC", "caf\xc3\xa9 the needle|\xc3\xa9x"},
        {"|\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9zq", "^S zq ESC",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9zq|"},
        {"|x caf\xc3\x89 y", "^S caf\xc3\xa9 ESC", "x caf\xc3\x89| y"},
    };
    for (const auto& c : utf8_cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        ed.search = SearchState{};
        set_text(c.before);
        set_modes(0);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
    }
}

// Lines read from a file lie back to back in memory and are looked through
// a run at a time: every place is found, in order, whether it begins a line,
// ends one, or lies in a line changed since (no longer beside the others),
// and nothing is found across a line end or in the bytes between texts.
TEST_F(SearchCommands, LiteralsAreFoundInLinesReadFromAFile)
{
    std::string text;
    for (int i = 0; i < 9000; ++i) { // more than one run of lines
        std::string line = "line " + std::to_string(i) + " of words";
        if (i % 97 == 0)
            line = "zq" + line;
        if (i % 101 == 0)
            line += " zQ";
        if (i % 89 == 0)
            line = "z"; // with the next line "q..." no match across the line end
        if (i % 89 == 1)
            line = "q" + line;
        text += line + "\n";
    }
    std::filesystem::path dir = make_temp_dir("kavro_search_");
    std::string name = (dir / "words.txt").string();
    std::ofstream(name, std::ios::binary) << text;
    ASSERT_EQ(read_into_buffer(ed, name, false), Status::True);
    Buffer* b = ed.current_buffer();
    TextWindow* w = ed.current_window();
    // Some lines are changed, which moves them away from their neighbours.
    int n = 0;
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next, ++n)
        if (n % 1500 == 250) {
            w->dot_line = lp;
            w->dot_offset = 0;
            ASSERT_EQ(insert_string(ed, "zq"), Status::True);
            lp = w->dot_line;
        }
    std::vector<std::pair<int, int>> expected; // line and offset after each match
    n = 0;
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next, ++n) {
        std::string line = lp->str();
        for (size_t at = 0; (at = line.find_first_of("zZ", at)) != std::string::npos; ++at)
            if (at + 1 < line.size() && (line[at + 1] == 'q' || line[at + 1] == 'Q'))
                expected.emplace_back(n, static_cast<int>(at + 2));
    }
    ASSERT_GT(expected.size(), 60u);
    w->dot_line = b->first_line();
    w->dot_offset = 0;
    std::vector<std::pair<int, int>> found;
    for (size_t i = 0; i <= expected.size(); ++i) {
        ed.search = SearchState{};
        run("^S zq ESC");
        if (message() == "Not found")
            break;
        int line = 0;
        for (Line* lp = b->first_line(); lp != w->dot_line; lp = lp->next)
            ++line;
        found.emplace_back(line, w->dot_offset);
    }
    EXPECT_EQ(found, expected);
    std::filesystem::remove_all(dir);
}

TEST_F(SearchCommands, ExactModeKeepsCase)
{
    set_text("|aBC");
    set_modes(MODE_EXACT);
    run("^S Abc ESC");
    EXPECT_EQ(picture(), "|aBC");
    EXPECT_EQ(message(), "Not found");
}

TEST_F(SearchCommands, EmptyReplyKeepsThePattern)
{
    set_text("|ab ab ab");
    run("^S ab ESC ^S ESC");
    EXPECT_EQ(picture(), "ab ab| ab");
}

TEST_F(SearchCommands, MatchIsRememberedWithMarks)
{
    set_text("|x hello y");
    run("^S hello ESC");
    EXPECT_EQ(ed.search.match, "hello");
    EXPECT_EQ(ed.search.group_texts[0], "hello");
    const TextWindow* w = ed.current_window();
    EXPECT_EQ(w->mark_offsets[10], 2);
    EXPECT_EQ(w->mark_offsets[11], 7);
    run("^R hello ESC"); // reverse: mark 10 where the reverse match began
    EXPECT_EQ(w->mark_offsets[10], 7);
    EXPECT_EQ(w->mark_offsets[11], 2);
    EXPECT_EQ(picture(), "x |hello y");
}

TEST_F(SearchCommands, SearchPointOneStepsFromMatchToMatch)
{
    ed.vars.searchpnt = 1;
    set_text("|ab ab ab");
    run("^S ab ESC");
    EXPECT_EQ(picture(), "|ab ab ab");
    set_text("|ab ab ab");
    run("^S ab ESC A-S A-S");
    EXPECT_EQ(picture(), "ab ab |ab");
}

TEST_F(SearchCommands, MagicModeCompilesAndReportsErrors)
{
    set_text("|x aab");
    set_modes(MODE_MAGIC);
    run("^S a+b ESC");
    EXPECT_EQ(picture(), "x aab|");
    set_text("|x aab");
    run("^S [ab ESC");
    EXPECT_EQ(message(), "%Character class not ended");
    run("A-S"); // nothing stays compiled: the hunt compiles and reports again
    EXPECT_EQ(message(), "%Character class not ended");
    EXPECT_EQ(picture(), "|x aab");
}

// A pattern stored behind the search's back (the start-up option, $search)
// is searched with tables built for it, and not with a stale compiled form.
TEST_F(SearchCommands, PatternChangedDirectlyIsSearchedAfresh)
{
    set_text("|ab cd ab");
    set_modes(MODE_MAGIC);
    run("^S a. ESC");
    EXPECT_EQ(picture(), "ab| cd ab");
    ed.search.pattern = "c.";
    run("A-S");
    EXPECT_EQ(picture(), "ab cd| ab");
}

TEST_F(SearchCommands, MacroLinesAnswerThePromptsAndSetThePattern)
{
    set_text("|ab ab");
    EXPECT_EQ(run_command_line(ed, "replace-string ab \"x y\""), Status::True);
    EXPECT_EQ(text(), "x y x y");
    EXPECT_EQ(run_command_line(ed, "set $search y"), Status::True);
    set_text("|x y x y");
    run("A-S A-S");
    EXPECT_EQ(picture(), "x y x y|");
}

class SearchStartup : public EditorTest {};

// The start-up option stores the pattern and hunts for it in the first file.
TEST_F(SearchStartup, OptionFindsThePatternInTheFirstFile)
{
    std::string path = (std::filesystem::temp_directory_path() /
                        ("kavro-search-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt"))
                           .string();
    std::ofstream(path, std::ios::binary) << "one two\nthree two\n";
    start({"-stwo", path});
    std::filesystem::remove(path);
    EXPECT_EQ(ed.current_window()->dot_line, ed.current_buffer()->first_line());
    EXPECT_EQ(ed.current_window()->dot_offset, 7);
    EXPECT_EQ(ed.search.match, "two");
}

} // namespace
} // namespace kavro::testing
