// Syntax colouring on the headless terminal: the text grid and, beside it,
// a grid of colour letters (see HeadlessTerminal::color_rows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "display/display.h"
#include "macro/eval.h"
#include "macro/exec.h"
#include "macro/syntax_commands.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

const std::string data_dir = std::string(KAVRO_SOURCE_DIR) + "/data/";

class SyntaxColour : public EditorTest {
protected:
    SyntaxColour() : EditorTest(120, 12) {}
    void SetUp() override { term.search_dirs = {data_dir}; }
    // The buffer holds the text in the named syntax, shown from its top.
    void show(const std::string& syntax, const std::string& text)
    {
        if (!ed.current_buffer())
            start();
        // The shipped start-up file numbers the lines and shows the menu bar:
        // the grids show text alone, from the top row.
        ed.vars.linenums = false;
        set_menu_bar(ed, false);
        Buffer* b = ed.current_buffer();
        b->flags &= static_cast<uint8_t>(~BUF_CHANGED);
        ASSERT_EQ(clear_buffer(ed, b), Status::True);
        std::string lines = text;
        std::replace(lines.begin(), lines.end(), '\n', '\r');
        ASSERT_EQ(insert_string(ed, lines), Status::True);
        run("M-<");
        ASSERT_EQ(use_syntax(ed, ed.current_buffer(), syntax), Status::True) << ::testing::PrintToString(term.message_history);
        update_display(ed, 1);
    }
    // The first n rows of text and of colours.
    std::vector<std::string> rows(size_t n) const
    {
        std::vector<std::string> all = term.screen_rows();
        all.resize(n);
        return all;
    }
    size_t end_row() const
    {
        std::vector<std::string> all = term.screen_rows();
        return static_cast<size_t>(std::find(all.begin(), all.end(), "end") - all.begin());
    }
    std::vector<std::string> colours(size_t n) const
    {
        std::vector<std::string> all = term.color_rows();
        all.resize(n);
        return all;
    }
};

TEST_F(SyntaxColour, CommentsStringsAndKeywordsOfC)
{
    show("c", "int x = 42; /* a \"b\"\n"
              "still */ char *s = \"/* no */\\\"\";\n"
              "// line \"q\"\n"
              "#include <stdio.h>\n"
              "#define A 1 \\\n"
              "  2\n"
              "return 'x' + '\\'';");
    EXPECT_EQ(rows(7), (std::vector<std::string>{
                           "int x = 42; /* a \"b\"",
                           "still */ char *s = \"/* no */\\\"\";",
                           "// line \"q\"",
                           "#include <stdio.h>",
                           "#define A 1 \\",
                           "  2",
                           "return 'x' + '\\'';",
                       }));
    EXPECT_EQ(colours(7), (std::vector<std::string>{
                              "bbb.....mm..cc.c.ccc",
                              "ccccc.cc.bbbb......ggg.gg.ggrrg",
                              "cc.cccc.ccc",
                              "mmmmmmmm.mmmmmmmmm",
                              "mmmmmmm.m.m.m",
                              "..m",
                              "yyyyyy.ggg...grrg",
                          }));
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

TEST_F(SyntaxColour, EveryShippedSyntaxLoadsAndColours)
{
    const char* const names[] = {"c",    "python", "sh",  "make", "cmake", "markdown", "diff", "json",
                                 "yaml", "ini",    "cmd", "rust", "go",    "js",       "html"};
    start();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        size_t messages = term.message_history.size();
        ASSERT_EQ(use_syntax(ed, ed.current_buffer(), name), Status::True)
            << ::testing::PrintToString(term.message_history);
        for (size_t i = messages; i < term.message_history.size(); ++i)
            ADD_FAILURE() << term.message_history[i];
        EXPECT_EQ(env_variable_value(ed, "syntax"), name);
    }
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// Constructs that carry state from line to line, or end where they must.
TEST_F(SyntaxColour, TrickyCasesColourAsTheLanguageReadsThem)
{
    struct Case {
        const char* syntax;
        const char* text;
        std::vector<std::string> colours;
    } cases[] = {
        {"c", "#if 0\nint x; /* \"\n#if A\n#endif\nstill\n#endif\nint y;",
         {"ccc.c", "ccc.cc.cc.c", "ccc.c", "cccccc", "ccccc", "mmmmmm", "bbb"}},
        {"c", "auto s = R\"ab(x)\" )a\" /*\nstill)ab\" + 1;\nx",
         {"yyyy.....gggggggg.ggg.gg", "ggggggggg...m", ""}},
        {"c", "auto s = R\"(one\n)\" 2;",
         {"yyyy.....gggggg", "gg.m"}},
        {"c", "char *s = \"unterminated\nint z;",
         {"bbbb......ggggggggggggg", "bbb"}},
        {"c", "s = \"a\\\nb\" 3;",
         {"....ggg", "gg.m"}},
        {"c", "/* a \"q\" // b\n*/ \"c /* d */\" e",
         {"cc.c.ccc.cc.c", "cc.gg.gg.g.ggg"}},
        {"sh", "cat <<-EOF | x\n  $HOME \"\n\tEOF\nls 'a\nb' # c",
         {"....rrrrrr", "..ggggg.g", "........rrr", "...gg", "gg.c.c"}},
        {"sh", "cat << 'END'\nEND x\nEND\necho",
         {"....rr.rrrr", "ggg.g", "rrr", "bbbb"}},
        {"python", "s = '''a\n\"b\" # c\n''' + 1 # d",
         {"....gggg", "ggg.g.g", "ggg...m.c.c"}},
        {"markdown", "# Title\n```\n# not a head\n```\ntext `code` x",
         {"y.yyyyy", "ggg", "g.ggg.g.gggg", "ggg", ".....gggggg"}},
        {"diff", "--- a\n+++ b\n@@ -1 +1 @@\n-old\n+new\n ctx -",
         {"yyy.y", "yyy.y", "rr.rr.rr.rr", "rrrr", "gggg", ""}},
        {"js", "x = `a ${b + \"}\"} c\nd` + 'e'",
         {"....gg.rr....gggr.g", "gg...ggg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        show(c.syntax, c.text);
        std::vector<std::string> got = colours(c.colours.size());
        EXPECT_EQ(got, c.colours) << ::testing::PrintToString(colours(8)) << "\n" << ::testing::PrintToString(rows(8));
    }
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// Only what is drawn is lexed; an edit lexes again from its line until the
// states come out as before, and the rows below change with it.
TEST_F(SyntaxColour, EditsRecolourOnlyWhatChanged)
{
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "int a;\n";
    show("c", text + "end");
    BufferSyntax* bs = buffer_syntax(ed.syntax, ed.current_buffer());
    ASSERT_NE(bs, nullptr);
    EXPECT_LE(bs->starts.size(), 30u); // the window's rows, not the buffer's 501 lines
    EXPECT_EQ(colours(3), (std::vector<std::string>{"bbb", "bbb", "bbb"}));

    type("/*");
    EXPECT_EQ(colours(3), (std::vector<std::string>{"ccccc.cc", "ccc.cc", "ccc.cc"}));
    EXPECT_LE(bs->starts.size(), 30u);
    run("M->");
    EXPECT_EQ(term.color_rows()[end_row()], "ccc"); // the last line is in the comment
    EXPECT_GE(bs->starts.size(), 501u);

    // Typing inside the comment lexes a line or two, not the 500 below.
    run("M-<");
    run("^F ^F ^F");
    uint64_t before = bs->lexed;
    type("x");
    EXPECT_LE(bs->lexed - before, 25u); // the window's rows at most
    EXPECT_EQ(colours(2), (std::vector<std::string>{"cccccc.cc", "ccc.cc"}));

    run("M-< ^D ^D");
    EXPECT_EQ(colours(2), (std::vector<std::string>{"", "bbb"})); // "ixnt a;" is no type
    run("M->");
    EXPECT_EQ(term.color_rows()[end_row()], "");
}

// A faulty syntax is refused where the fault is, and leaves no syntax behind.
TEST_F(SyntaxColour, AFaultySyntaxIsRefusedWithItsFileAndLine)
{
    struct Case {
        const char* lines;
        const char* message;
    } cases[] = {
        {"define-syntax bad\ndefine-syntax-state a text\ndefine-syntax-rule char \"x\" text b\nend-syntax",
         "line 3: unknown state b"},
        {"define-syntax bad\ndefine-syntax-state a text\ndefine-syntax-state b text\nend-syntax",
         "line 3: state b is never reached"},
        {"define-syntax bad\ndefine-syntax-set empty \"\"\nend-syntax", "line 2: the set empty is empty"},
        {"define-syntax bad\ndefine-syntax-state a text\ndefine-syntax-rule char \"^\" text - \nend-syntax", ""},
        {"define-syntax bad\ndefine-syntax-state a colour\nend-syntax", "line 2: no colour role called colour"},
        {"define-syntax-state a text", "line 1: no define-syntax before this"},
        {"define-syntax bad\ndefine-syntax-rule rest text -", "line 2: a rule needs a define-syntax-state before it"},
    };
    start();
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string path = std::string(::testing::TempDir()) + "kavro-bad-syntax" + std::to_string(++k) + ".cmd";
        ed.syntax.syntaxes.erase("bad");
        {
            std::ofstream out(path);
            out << c.lines << "\n";
        }
        size_t seen = term.message_history.size();
        Status s = execute_macro_file(ed, path);
        std::string all;
        for (size_t i = seen; i < term.message_history.size(); ++i)
            all += term.message_history[i] + "\n";
        if (*c.message) {
            EXPECT_EQ(s, Status::False);
            EXPECT_NE(all.find(path + " " + c.message), std::string::npos) << all;
            EXPECT_EQ(ed.syntax.syntaxes.count("bad"), 0u);
        } else {
            EXPECT_EQ(s, Status::True) << all;
            EXPECT_EQ(ed.syntax.syntaxes.count("bad"), 1u);
        }
        std::remove(path.c_str());
    }
    EXPECT_EQ(use_syntax(ed, ed.current_buffer(), "nosuch"), Status::False);
    EXPECT_EQ(message(), "%No syntax called nosuch");
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// The help file's worked example defines a syntax that works as it says.
TEST_F(SyntaxColour, TheHelpFilesWorkedExampleWorks)
{
    std::ifstream help(data_dir + "kavro.hlp");
    std::string line, example;
    bool in = false;
    while (std::getline(help, line)) {
        if (line == "    define-syntax todo")
            in = true;
        if (in)
            example += line.substr(4) + "\n";
        if (in && line == "    end-syntax")
            break;
    }
    ASSERT_FALSE(example.empty());
    std::string path = std::string(::testing::TempDir()) + "kavro-todo.cmd";
    std::ofstream(path) << example;
    start();
    ASSERT_EQ(execute_macro_file(ed, path), Status::True) << ::testing::PrintToString(term.message_history);
    std::remove(path.c_str());
    show("todo", "a TODO \"b \\\"\nc\" # d \"e\"\nf");
    EXPECT_EQ(colours(3), (std::vector<std::string>{"..RRRR.gg.rr", "gg.c.c.ccc", ""}));
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// The shipped kavro.rc chooses the syntax in its read hook: by file name,
// or, when the name does not tell, by the first line once the text is in.
TEST_F(SyntaxColour, TheStartUpFileChoosesBySuffixNameAndFirstLine)
{
    std::string dir = std::string(::testing::TempDir()) + "kavro-choose/";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        const char* text;
        const char* syntax;
    } cases[] = {
        {"a.c", "int x;", "c"},
        {"B.HPP", "int x;", "c"},
        {"Makefile", "all:", "make"},
        {"CMakeLists.txt", "project(x)", "cmake"},
        {"run", "#!/usr/bin/env python3", "python"},
        {"configure", "#! /bin/sh", "sh"},
        {"notes", "-*- mode: c++ -*-", "c"},
        {"page", "<!DOCTYPE html>", "html"},
        {"plain.txt", "text", ""},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir + c.name) << c.text << "\n";
        run(std::string("^X^F ") + dir + c.name + " RET");
        update_display(ed, 1);
        EXPECT_EQ(env_variable_value(ed, "syntax"), c.syntax);
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(env_variable_value(ed, "syncomment"), "CYAN");
    set_variable_by_name(ed, "$syncomment", "#ff8000");
    EXPECT_EQ(env_variable_value(ed, "syncomment"), "#ff8000");
    set_variable_by_name(ed, "$syncomment", "PURPLE");
    EXPECT_EQ(message(), "%A colour is one of the 16 names, a number to 255 or #rrggbb");
    EXPECT_EQ(env_variable_value(ed, "syncomment"), "#ff8000");
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// Past $synlong bytes a line shows in the window's colours, but its end
// state still counts: the comment it opens goes on below.
TEST_F(SyntaxColour, ALongLineIsColouredOnlyToTheGuardButEndsRight)
{
    start();
    set_variable_by_name(ed, "$synlong", "12");
    show("c", "int a; int b; /* open\nint c; */ int d;");
    EXPECT_EQ(colours(2), (std::vector<std::string>{"bbb....bbb", "ccc.cc.cc.bb"}));
    set_variable_by_name(ed, "$synlong", "0");
    update_display(ed, 1);
    EXPECT_EQ(colours(2), (std::vector<std::string>{"", ""}));
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// A window given colours of its own shows them over the syntax's, and the
// region highlight lies over both.
TEST_F(SyntaxColour, TheWindowsOwnColoursStayOnTop)
{
    show("c", "int a; /* b */");
    EXPECT_EQ(colours(1), (std::vector<std::string>{"bbb....cc.c.cc"}));
    ed.current_window()->fore_color = 1;
    ed.current_window()->flags |= WIN_HARD;
    ed.display.full_redraw = true;
    update_display(ed, 1);
    EXPECT_EQ(colours(1), (std::vector<std::string>{"rrr.rr.rr.r.rr"}));
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// The colours of a comment over "int a;" rows, and whether every row of the
// window (rows first to last) that shows such a line has them.
bool rows_in_comment(const std::vector<std::string>& text, const std::vector<std::string>& colours, size_t first,
                     size_t last, bool in)
{
    for (size_t r = first; r < last; ++r)
        if (text[r] == "int a;" && colours[r] != (in ? "ccc.cc" : "bbb"))
            return false;
    return true;
}

void run_idle(Editor& ed)
{
    while (syntax_idle(ed)) {
    }
    if (ed.display.update_pending)
        update_display(ed, 1);
}

// A jump far past the known states shows at once from a guess; the idle
// point then works the exact states out and draws the rows again.
TEST_F(SyntaxColour, RowsFarDownAreGuessedThenMadeExactAtTheIdlePoint)
{
    std::string text = "/* open\n";
    for (int i = 0; i < 20000; ++i) // far more than a redraw lexes
        text += "int a;\n";
    show("c", text + "end");
    BufferSyntax* bs = buffer_syntax(ed.syntax, ed.current_buffer());
    ASSERT_NE(bs, nullptr);
    run("M->");
    EXPECT_TRUE(bs->provisional);
    EXPECT_LT(bs->starts.size(), 20000u);
    // The guess starts a few hundred lines up, outside the comment.
    EXPECT_TRUE(rows_in_comment(term.screen_rows(), term.color_rows(), 0, 11, false));
    run_idle(ed);
    EXPECT_FALSE(bs->provisional);
    EXPECT_TRUE(rows_in_comment(term.screen_rows(), term.color_rows(), 0, 11, true));
    EXPECT_EQ(term.color_rows()[end_row()], "ccc");
    // All of it known now, and held in two bytes a line.
    EXPECT_EQ(bs->starts.size(), 20003u); // the start of each line and the end of the last
    EXPECT_EQ(bs->starts.bytes(), 2 * bs->starts.size());
}

// A comment opened far above the rows a window shows: they keep their old
// colours until the idle point has lexed down to them.
TEST_F(SyntaxColour, ACommentOpenedFarAboveRecoloursTheRowsAtTheIdlePoint)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "int a;\n";
    show("c", text + "end");
    run("^X2 M->");
    run_idle(ed);
    size_t end = end_row();
    ASSERT_LT(end, 5u); // the upper window shows the end
    EXPECT_TRUE(rows_in_comment(term.screen_rows(), term.color_rows(), 0, end, false));
    run("^Xo M-<");
    type("/*");
    std::vector<std::string> shown = term.screen_rows();
    size_t typed = static_cast<size_t>(std::find(shown.begin(), shown.end(), "/*int a;") - shown.begin());
    ASSERT_LT(typed, shown.size());
    EXPECT_EQ(term.color_rows()[typed], "ccccc.cc"); // the lower window's first row
    EXPECT_TRUE(rows_in_comment(term.screen_rows(), term.color_rows(), 0, end, false));
    run_idle(ed);
    EXPECT_TRUE(rows_in_comment(term.screen_rows(), term.color_rows(), 0, end, true));
    EXPECT_EQ(term.color_rows()[end], "ccc");
    // Closing it again: the same way back.
    type("*/");
    run_idle(ed);
    EXPECT_TRUE(rows_in_comment(term.screen_rows(), term.color_rows(), 0, end, false));
    EXPECT_EQ(term.color_rows()[end], "");
}

// A line longer than the guard is lexed at open only as far as it is
// coloured; its end state is worked out when a line below needs it.
TEST_F(SyntaxColour, ALongLinesEndStateIsLexedOnlyWhenALineBelowNeedsIt)
{
    std::string line = "int b;";
    while (line.size() < 200000) // more than a redraw lexes
        line += " int b;";
    show("c", "int a;\n" + line + " /* open\nint a;");
    BufferSyntax* bs = buffer_syntax(ed.syntax, ed.current_buffer());
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->starts.size(), 2u); // the long line's start, not its end
    EXPECT_TRUE(bs->provisional);
    EXPECT_EQ(colours(3)[2], "bbb");
    run_idle(ed);
    EXPECT_EQ(bs->starts.size(), 4u);
    EXPECT_EQ(colours(3)[1].substr(0, 14), "bbb....bbb....");
    EXPECT_EQ(colours(3)[2], "ccc.cc");
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// An edit in a long line lexes it again from the last point before the
// edit, not from its start; the state it ends in must be the one lexing the
// whole line gives, wherever the edit falls: at the end, at a point, inside
// a token spanning one, opening and closing a comment or a string.
TEST_F(SyntaxColour, EditsInALongLineEndItAsLexingItWholeDoes)
{
    std::string line = "int b;";
    while (line.size() < 300000)
        line += " int b; \"s t\" c;";
    show("c", "int a;\n" + line + "\nint a;");
    run_idle(ed);
    update_display(ed, 1);
    Buffer* b = ed.current_buffer();
    BufferSyntax* bs = buffer_syntax(ed.syntax, b);
    ASSERT_NE(bs, nullptr);
    TextWindow* w = ed.current_window();
    struct Edit {
        int32_t at; // from the line's end when negative
        const char* insert; // or, when empty, `del` characters deleted
        int del = 0;
    };
    const Edit edits[] = {
        {-1, " /*"}, {4096, "\""}, {8190, "\""}, {4096, "", 1}, {-1, "*/"}, {-3, "", 2}, {12285, "/*"},
        {150001, "*/"}, {-1, "x"}, {8189, "", 1}, {4095, "\"*/\""}, {-2, "\""}, {100, "/*"}, {-1, "y"},
        {100, "", 2},   {-1, "z"}, {10000, "/*"}, {-1, "w"}, {10000, "", 2},
    };
    int in_comment = 0;
    for (const Edit& e : edits) {
        Line* lp = b->first_line()->next; // a line that grows may move
        w->dot_line = lp;
        w->dot_offset = e.at < 0 ? lp->used + e.at + 1 : e.at;
        ASSERT_EQ(e.del ? delete_chars(ed, e.del, false) : insert_string(ed, e.insert), Status::True);
        update_display(ed, 1);
        lp = b->first_line()->next;
        uint16_t start = bs->starts.get(1);
        LexResult whole = lex_line(*bs->syntax, std::string_view(lp->text(), static_cast<size_t>(lp->used)),
                                   static_cast<uint16_t>((start & 0xFF) - 1), "", nullptr, 0);
        SCOPED_TRACE(std::string("after inserting ") + e.insert + " at " + std::to_string(e.at));
        ASSERT_GT(bs->starts.size(), 2u);
        EXPECT_EQ((bs->starts.get(2) & 0xFF) - 1, whole.state);
        in_comment += whole.state != 0;
        // The coloured part's roles, kept with the points, as lexing it afresh gives them.
        size_t count = 0;
        const uint8_t* roles = line_roles(ed, *w, lp, count);
        ASSERT_NE(roles, nullptr);
        std::vector<uint8_t> fresh(count);
        lex_line(*bs->syntax, std::string_view(lp->text(), static_cast<size_t>(lp->used)),
                 static_cast<uint16_t>((start & 0xFF) - 1), "", fresh.data(), count, true);
        EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), roles));
        EXPECT_EQ(bs->point_line, 2);
        EXPECT_FALSE(bs->points.empty());
    }
    EXPECT_GE(in_comment, 2); // the edits open and close comments
    EXPECT_LT(in_comment, static_cast<int>(std::size(edits)));
}

} // namespace
} // namespace kavro::testing
