// Window and movement scenarios, compared as whole screens (a '|' stands
// before the cursor; the last row is the message line).
#include "editor/movement.h"
#include "editor/windows.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class WindowScenario : public EditorTest {
protected:
    explicit WindowScenario(int rows = 12) : EditorTest(30, rows) {}
    void SetUp() override { init(); }
    // Numbered lines in "main", point on the first, shown.
    void fill(int lines)
    {
        std::string s;
        for (int i = 1; i <= lines; ++i) {
            if (i > 1)
                s += '\r';
            s += "line ";
            s += std::to_string(i);
        }
        load(s);
    }
    void load(const std::string& text)
    {
        insert_string(ed, text);
        beginning_of_file(ed, false, 1);
        run("");
    }
    std::string screen() const { return term.screen_text_with_cursor(); }
};

// A window of 11 rows.
class OddWindowScenario : public WindowScenario {
protected:
    OddWindowScenario() : WindowScenario(13) {}
};

#define EXPECT_SCREEN(expected) EXPECT_EQ(screen(), expected)

TEST_F(WindowScenario, SplitEvenWindowKeepsTheHalfWithPoint)
{
    fill(30);
    run("^X2");
    EXPECT_SCREEN("|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "=*== () == main ==============\n"
                  "line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "-*-- () -- main --------------\n");
    run("^X1 ^U 7 ^N");
    run("^X2");
    EXPECT_SCREEN("line 6\n"
                  "line 7\n"
                  "line 8\n"
                  "line 9\n"
                  "-*-- () -- main --------------\n"
                  "line 6\n"
                  "line 7\n"
                  "|line 8\n"
                  "line 9\n"
                  "line 10\n"
                  "=*== () == main ==============\n");
}

TEST_F(OddWindowScenario, SplitOddWindowWithPointJustBelowTheUpperHalf)
{
    fill(30);
    run("^U 5 ^N");
    run("^X2");
    EXPECT_SCREEN("line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "|line 6\n"
                  "=*== () == main ==============\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "line 6\n"
                  "-*-- () -- main --------------\n");
}

TEST_F(WindowScenario, DeleteTopAndMiddleWindows)
{
    fill(30);
    run("^X2 ^XO ^X2");
    EXPECT_SCREEN("line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "-*-- () -- main --------------\n"
                  "|line 1\n"
                  "line 2\n"
                  "=*== () == main ==============\n"
                  "line 1\n"
                  "line 2\n"
                  "-*-- () -- main --------------\n");
    run("^U 2 ^XO ^X0");
    EXPECT_SCREEN("|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "line 6\n"
                  "line 7\n"
                  "=*== () == main ==============\n"
                  "line 1\n"
                  "line 2\n"
                  "-*-- () -- main --------------\n");
    run("^XO ^U 5 ^X^N ^XP");
    run("^X0");
    EXPECT_SCREEN("line 6\n"
                  "|line 7\n"
                  "line 8\n"
                  "line 9\n"
                  "line 10\n"
                  "line 11\n"
                  "line 12\n"
                  "line 13\n"
                  "line 14\n"
                  "line 15\n"
                  "=*== () == main ==============\n");
}

TEST_F(WindowScenario, GrowAndShrinkToTheLimits)
{
    fill(30);
    run("^X2 ^U 5 ^XZ");
    EXPECT_SCREEN("|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "=*== () == main ==============\n"
                  "line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "-*-- () -- main --------------\n"
                  "Impossible change");
    run("^U 4 ^XZ");
    EXPECT_SCREEN("|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "line 6\n"
                  "line 7\n"
                  "line 8\n"
                  "=*== () == main ==============\n"
                  "line 1\n"
                  "-*-- () -- main --------------\n");
    run("^U 8 ^X^Z");
    EXPECT_SCREEN("|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "line 6\n"
                  "line 7\n"
                  "line 8\n"
                  "=*== () == main ==============\n"
                  "line 1\n"
                  "-*-- () -- main --------------\n"
                  "Impossible change");
    run("^U 7 ^X^Z");
    EXPECT_SCREEN("|line 1\n"
                  "=*== () == main ==============\n"
                  "line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "line 6\n"
                  "line 7\n"
                  "line 8\n"
                  "-*-- () -- main --------------\n");
}

TEST_F(WindowScenario, NextWindowCountsFromBothEnds)
{
    fill(30);
    run("^X2 ^X2 ^U -1 ^XO");
    EXPECT_SCREEN("line 1\n"
                  "-*-- () -- main --------------\n"
                  "line 1\n"
                  "line 2\n"
                  "-*-- () -- main --------------\n"
                  "|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "=*== () == main ==============\n");
    run("^U 0 ^XO");
    EXPECT_SCREEN("line 1\n"
                  "-*-- () -- main --------------\n"
                  "line 1\n"
                  "line 2\n"
                  "-*-- () -- main --------------\n"
                  "|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "=*== () == main ==============\n"
                  "Window number out of range");
    run("^U 4 ^XO");
    EXPECT_SCREEN("line 1\n"
                  "-*-- () -- main --------------\n"
                  "line 1\n"
                  "line 2\n"
                  "-*-- () -- main --------------\n"
                  "|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "=*== () == main ==============\n"
                  "Window number out of range");
    run("^U -3 ^XO");
    EXPECT_SCREEN("|line 1\n"
                  "=*== () == main ==============\n"
                  "line 1\n"
                  "line 2\n"
                  "-*-- () -- main --------------\n"
                  "line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "-*-- () -- main --------------\n");
}

TEST_F(WindowScenario, ChangeScreenSizeCutsWindows)
{
    fill(30);
    run("^X2 ^XO ^X2 ^XO");
    EXPECT_SCREEN("line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "-*-- () -- main --------------\n"
                  "line 1\n"
                  "line 2\n"
                  "-*-- () -- main --------------\n"
                  "|line 1\n"
                  "line 2\n"
                  "=*== () == main ==============\n");
    EXPECT_EQ(change_screen_size(ed, true, 7), Status::True);
    run("");
    EXPECT_SCREEN("|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "=*== () == main ==============\n"
                  "line 1\n"
                  "-*-- () -- main --------------\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n");
    EXPECT_EQ(change_screen_size(ed, true, 11), Status::True);
    run("");
    EXPECT_SCREEN("|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "=*== () == main ==============\n"
                  "line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "-*-- () -- main --------------\n");
}

TEST_F(WindowScenario, NextPageKeepsOverlapLines)
{
    fill(30);
    run("^V");
    EXPECT_SCREEN("|line 9\n"
                  "line 10\n"
                  "line 11\n"
                  "line 12\n"
                  "line 13\n"
                  "line 14\n"
                  "line 15\n"
                  "line 16\n"
                  "line 17\n"
                  "line 18\n"
                  "=*== () == main ==============\n");
    ed.vars.overlap = 0;
    run("^V");
    EXPECT_SCREEN("|line 19\n"
                  "line 20\n"
                  "line 21\n"
                  "line 22\n"
                  "line 23\n"
                  "line 24\n"
                  "line 25\n"
                  "line 26\n"
                  "line 27\n"
                  "line 28\n"
                  "=*== () == main ==============\n");
    run("M-V ^U 3 ^V");
    EXPECT_SCREEN("|line 12\n"
                  "line 13\n"
                  "line 14\n"
                  "line 15\n"
                  "line 16\n"
                  "line 17\n"
                  "line 18\n"
                  "line 19\n"
                  "line 20\n"
                  "line 21\n"
                  "=*== () == main ==============\n"
                  "Arg: 3");
}

TEST_F(WindowScenario, ParagraphMovesFollowParalead)
{
    load("The first one.\r  The second\rgoes on.\r\rThe third.");
    run("M-N");
    EXPECT_SCREEN("The first one.|\n"
                  "  The second\n"
                  "goes on.\n"
                  "\n"
                  "The third.\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n");
    run("M-N");
    EXPECT_SCREEN("The first one.\n"
                  "  The second\n"
                  "goes on.|\n"
                  "\n"
                  "The third.\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n");
    ed.vars.paralead = "";
    run("M-P");
    EXPECT_SCREEN("|The first one.\n"
                  "  The second\n"
                  "goes on.\n"
                  "\n"
                  "The third.\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n");
}

TEST_F(WindowScenario, GotoLineBeyondTheEnd)
{
    fill(5);
    run("M-G 99 RET");
    EXPECT_SCREEN("line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "|\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n");
    run("^U 3 M-G");
    EXPECT_SCREEN("line 1\n"
                  "line 2\n"
                  "|line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n");
    run("M-G ^G");
    EXPECT_EQ(message(), "[Aborted]");
    run("M-G x RET");
    EXPECT_EQ(text(), "line 1\nline 2\nline 3\nline 4\nline 5");
    EXPECT_EQ(ed.current_window()->dot_line, ed.current_buffer()->first_line()->next->next);
}

TEST_F(WindowScenario, MarkSetWithSeventeenIsMarkOne)
{
    fill(5);
    run("^N ^F ^F ^U 17 M-.");
    EXPECT_SCREEN("line 1\n"
                  "li|ne 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n"
                  "[Mark 1 set]");
    run("^N ^N ^U 1 ^X^X");
    EXPECT_SCREEN("line 1\n"
                  "li|ne 2\n"
                  "line 3\n"
                  "line 4\n"
                  "line 5\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n");
    run("^U 17 ^X^X");
    EXPECT_SCREEN("line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "li|ne 4\n"
                  "line 5\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n");
    run("^X^X");
    EXPECT_SCREEN("line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "li|ne 4\n"
                  "line 5\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n"
                  "No mark 0 in this window");
}

TEST_F(WindowScenario, ListingTakesTheWindowBelowOrPopsUp)
{
    fill(3);
    ed.vars.popflag = false;
    run("^X^B");
    EXPECT_SCREEN("|line 1\n"
                  "line 2\n"
                  "line 3\n"
                  "\n"
                  "=*== () == main ==============\n"
                  "ACTN   Modes        Size Buff$\n"
                  "---- ----------- ------- ----$\n"
                  "     ...........         Glob$\n"
                  "@*   ...........      21 main\n"
                  "\n"
                  "---- (VIEW) -- [Buffers] -----\n");
    run("^XO ^X1");
    ed.vars.popflag = true;
    run("^X^B");
    EXPECT_SCREEN("|ACTN   Modes        Size Buff$\n"
                  "---- ----------- ------- ----$\n"
                  "     ...........         Glob$\n"
                  "@*   ...........      21 main\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "==== (VIEW) == [Buffers] =====\n");
    run("^N");
    EXPECT_SCREEN("ACTN   Modes        Size Buff$\n"
                  "|---- ----------- ------- ----$\n"
                  "     ...........         Glob$\n"
                  "@*   ...........      21 main\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "==== (VIEW) == [Buffers] =====\n");
}

TEST_F(WindowScenario, ChangeScreenWidthNarrowsTheScreen)
{
    fill(3);
    run("^E");
    EXPECT_EQ(change_screen_width(ed, true, 12), Status::True);
    run("");
    EXPECT_SCREEN("line 1|\n"
                  "line 2\n"
                  "line 3\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == $\n");
}

TEST_F(WindowScenario, LineMovesKeepTheGoalColumn)
{
    load("abcdefgh\rab\r\tabcdefgh");
    run("^U 6 ^F ^N ^N");
    EXPECT_SCREEN("abcdefgh\n"
                  "ab\n"
                  "|        abcdefgh\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n");
    run("M-< ^U 6 ^F ^N ^N ^P ^P");
    EXPECT_SCREEN("abcdef|gh\n"
                  "ab\n"
                  "        abcdefgh\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "\n"
                  "=*== () == main ==============\n");
}

} // namespace
} // namespace kavro::testing
