// Window and movement scenarios, compared as whole screens (a '|' stands
// before the cursor; the last row is the message line).
#include "editor/movement.h"
#include "editor/windows.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

// Gives each test a small started editor, 30 columns wide, and plays keys against expected
// screens. Of the 12 rows one is the message line and one the mode line, which leaves ten rows of
// text for a single window. In the expected screens the mode line drawn with '=' belongs to the
// current window, those drawn with '-' to the others.
class WindowScenario : public EditorTest {
protected:
    explicit WindowScenario(int rows = 12) : EditorTest(30, rows) {}
    void SetUp() override { init(); }
    // Numbered lines in "main", point on the first, shown.
    void fill(int lines)
    {
        std::string s;
        for (int i = 1; i <= lines; ++i) {
            // The '\r' goes between lines and not after the last one, so the buffer holds exactly
            // the lines asked for and no empty one at the end.
            if (i > 1)
                s += '\r';
            s += "line ";
            s += std::to_string(i);
        }
        load(s);
    }
    void load(const std::string& text)
    {
        // insert_string starts a new line at each '\r' and leaves the point behind the text, so
        // the point has to be moved back to the start.
        insert_string(ed, text);
        beginning_of_file(ed, false, 1);
        // Types nothing, but brings the screen up to date before the first step.
        run("");
    }
    std::string screen() const { return term.screen_text_with_cursor(); }
    // One step of a scenario: the keys typed, then the whole screen they
    // leave (not compared when null).
    struct Step {
        const char* keys;
        const char* screen;
    };
    // Each step goes on from the state the one before it left, so their order matters. A mismatch
    // does not stop the run: the trace names the keys, but later steps may then fail just as a
    // result of the first.
    void play(std::initializer_list<Step> steps)
    {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string("keys \"") + step.keys + "\"");
            run(step.keys);
            // Steps without a screen only bring the editor into position for the next one.
            if (step.screen) {
                EXPECT_EQ(screen(), step.screen);
            }
        }
    }
};

// A window of 11 rows.
class OddWindowScenario : public WindowScenario {
protected:
    OddWindowScenario() : WindowScenario(13) {}
};

TEST_F(WindowScenario, SplitEvenWindowKeepsTheHalfWithPoint)
{
    fill(30);
    play({
        {"^X2", "|line 1\n"
                "line 2\n"
                "line 3\n"
                "line 4\n"
                "=*== () == main ==============\n"
                "line 1\n"
                "line 2\n"
                "line 3\n"
                "line 4\n"
                "line 5\n"
                "-*-- () -- main --------------\n"},
        {"^X1 ^U 7 ^N", nullptr},
        {"^X2", "line 6\n"
                "line 7\n"
                "line 8\n"
                "line 9\n"
                "-*-- () -- main --------------\n"
                "line 6\n"
                "line 7\n"
                "|line 8\n"
                "line 9\n"
                "line 10\n"
                "=*== () == main ==============\n"},
    });
}

TEST_F(OddWindowScenario, SplitOddWindowWithPointJustBelowTheUpperHalf)
{
    fill(30);
    play({
        {"^U 5 ^N", nullptr},
        {"^X2", "line 2\n"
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
                "-*-- () -- main --------------\n"},
    });
}

TEST_F(WindowScenario, DeleteTopAndMiddleWindows)
{
    fill(30);
    play({
        {"^X2 ^XO ^X2", "line 1\n"
                        "line 2\n"
                        "line 3\n"
                        "line 4\n"
                        "-*-- () -- main --------------\n"
                        "|line 1\n"
                        "line 2\n"
                        "=*== () == main ==============\n"
                        "line 1\n"
                        "line 2\n"
                        "-*-- () -- main --------------\n"},
        {"^U 2 ^XO ^X0", "|line 1\n"
                         "line 2\n"
                         "line 3\n"
                         "line 4\n"
                         "line 5\n"
                         "line 6\n"
                         "line 7\n"
                         "=*== () == main ==============\n"
                         "line 1\n"
                         "line 2\n"
                         "-*-- () -- main --------------\n"},
        {"^XO ^U 5 ^X^N ^XP", nullptr},
        {"^X0", "line 6\n"
                "|line 7\n"
                "line 8\n"
                "line 9\n"
                "line 10\n"
                "line 11\n"
                "line 12\n"
                "line 13\n"
                "line 14\n"
                "line 15\n"
                "=*== () == main ==============\n"},
    });
}

// A window must keep at least one text row. The split gives four rows above and five below, so
// growing by 5 would leave the lower window none and is refused with no change, while 4 gives
// eight and one. In the same way shrinking by 8 is refused and 7 gives one and eight. A refused
// change is not cut down to the largest possible one.
TEST_F(WindowScenario, GrowAndShrinkToTheLimits)
{
    fill(30);
    play({
        {"^X2 ^U 5 ^XZ", "|line 1\n"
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
                         "Impossible change"},
        {"^U 4 ^XZ", "|line 1\n"
                     "line 2\n"
                     "line 3\n"
                     "line 4\n"
                     "line 5\n"
                     "line 6\n"
                     "line 7\n"
                     "line 8\n"
                     "=*== () == main ==============\n"
                     "line 1\n"
                     "-*-- () -- main --------------\n"},
        {"^U 8 ^X^Z", "|line 1\n"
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
                      "Impossible change"},
        {"^U 7 ^X^Z", "|line 1\n"
                      "=*== () == main ==============\n"
                      "line 1\n"
                      "line 2\n"
                      "line 3\n"
                      "line 4\n"
                      "line 5\n"
                      "line 6\n"
                      "line 7\n"
                      "line 8\n"
                      "-*-- () -- main --------------\n"},
    });
}

// A positive argument of ^XO counts windows from the top, a negative one from the bottom: with
// three windows -1 is the last and -3 the first.
TEST_F(WindowScenario, NextWindowCountsFromBothEnds)
{
    // Used for both refused numbers: the layout and the current window stay as they were, and only
    // the message is new.
    const char* out_of_range = "line 1\n"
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
                               "Window number out of range";
    fill(30);
    play({
        {"^X2 ^X2 ^U -1 ^XO", "line 1\n"
                              "-*-- () -- main --------------\n"
                              "line 1\n"
                              "line 2\n"
                              "-*-- () -- main --------------\n"
                              "|line 1\n"
                              "line 2\n"
                              "line 3\n"
                              "line 4\n"
                              "line 5\n"
                              "=*== () == main ==============\n"},
        // 0 and numbers beyond the windows stay in the third window.
        {"^U 0 ^XO", out_of_range},
        {"^U 4 ^XO", out_of_range},
        {"^U -3 ^XO", "|line 1\n"
                      "=*== () == main ==============\n"
                      "line 1\n"
                      "line 2\n"
                      "-*-- () -- main --------------\n"
                      "line 1\n"
                      "line 2\n"
                      "line 3\n"
                      "line 4\n"
                      "line 5\n"
                      "-*-- () -- main --------------\n"},
    });
}

// Follows three windows of four, two and two text rows, with the point in the last, through a
// smaller and then a larger screen. The size passed in counts text and mode lines but not the
// message line.
TEST_F(WindowScenario, ChangeScreenSizeCutsWindows)
{
    fill(30);
    play({
        {"^X2 ^XO ^X2 ^XO", "line 1\n"
                            "line 2\n"
                            "line 3\n"
                            "line 4\n"
                            "-*-- () -- main --------------\n"
                            "line 1\n"
                            "line 2\n"
                            "-*-- () -- main --------------\n"
                            "|line 1\n"
                            "line 2\n"
                            "=*== () == main ==============\n"},
    });
    // Seven rows end inside the second window, which keeps one text row and its mode line. The
    // third window would start below the cut, so it is dropped, and since it was current the point
    // moves to the first window.
    EXPECT_EQ(change_screen_size(ed, true, 7), Status::True);
    play({
        {"", "|line 1\n"
             "line 2\n"
             "line 3\n"
             "line 4\n"
             "=*== () == main ==============\n"
             "line 1\n"
             "-*-- () -- main --------------\n"
             "\n"
             "\n"
             "\n"
             "\n"},
    });
    // The rows gained go to the last remaining window, which grows from one text row to five; the
    // dropped window does not come back.
    EXPECT_EQ(change_screen_size(ed, true, 11), Status::True);
    play({
        {"", "|line 1\n"
             "line 2\n"
             "line 3\n"
             "line 4\n"
             "=*== () == main ==============\n"
             "line 1\n"
             "line 2\n"
             "line 3\n"
             "line 4\n"
             "line 5\n"
             "-*-- () -- main --------------\n"},
    });
}

TEST_F(WindowScenario, NextPageKeepsOverlapLines)
{
    fill(30);
    play({
        {"^V", "|line 9\n"
               "line 10\n"
               "line 11\n"
               "line 12\n"
               "line 13\n"
               "line 14\n"
               "line 15\n"
               "line 16\n"
               "line 17\n"
               "line 18\n"
               "=*== () == main ==============\n"},
    });
    ed.vars.overlap = 0;
    play({
        {"^V", "|line 19\n"
               "line 20\n"
               "line 21\n"
               "line 22\n"
               "line 23\n"
               "line 24\n"
               "line 25\n"
               "line 26\n"
               "line 27\n"
               "line 28\n"
               "=*== () == main ==============\n"},
        {"M-V ^U 3 ^V", "|line 12\n"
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
                        "Arg: 3"},
    });
}

// While paralead has its default value, an indented line starts a new paragraph even without a
// blank line before it, so the first M-N stops at the end of the first line and the second one
// after "goes on.".
TEST_F(WindowScenario, ParagraphMovesFollowParalead)
{
    load("The first one.\r  The second\rgoes on.\r\rThe third.");
    play({
        {"M-N", "The first one.|\n"
                "  The second\n"
                "goes on.\n"
                "\n"
                "The third.\n"
                "\n"
                "\n"
                "\n"
                "\n"
                "\n"
                "=*== () == main ==============\n"},
        {"M-N", "The first one.\n"
                "  The second\n"
                "goes on.|\n"
                "\n"
                "The third.\n"
                "\n"
                "\n"
                "\n"
                "\n"
                "\n"
                "=*== () == main ==============\n"},
    });
    // With no lead characters left only the blank line separates paragraphs. The first three lines
    // now count as one, and M-P goes back over the indented line to the top.
    ed.vars.paralead = "";
    play({
        {"M-P", "|The first one.\n"
                "  The second\n"
                "goes on.\n"
                "\n"
                "The third.\n"
                "\n"
                "\n"
                "\n"
                "\n"
                "\n"
                "=*== () == main ==============\n"},
    });
}

// A number beyond the last line puts the point on the empty line after the text, and an argument
// is used as the line number without a prompt.
TEST_F(WindowScenario, GotoLineBeyondTheEnd)
{
    fill(5);
    play({
        {"M-G 99 RET", "line 1\n"
                       "line 2\n"
                       "line 3\n"
                       "line 4\n"
                       "line 5\n"
                       "|\n"
                       "\n"
                       "\n"
                       "\n"
                       "\n"
                       "=*== () == main ==============\n"},
        {"^U 3 M-G", "line 1\n"
                     "line 2\n"
                     "|line 3\n"
                     "line 4\n"
                     "line 5\n"
                     "\n"
                     "\n"
                     "\n"
                     "\n"
                     "\n"
                     "=*== () == main ==============\n"},
    });
    run("M-G ^G");
    EXPECT_EQ(message(), "[Aborted]");
    run("M-G x RET");
    EXPECT_EQ(text(), "line 1\nline 2\nline 3\nline 4\nline 5");
    EXPECT_EQ(ed.current_window()->dot_line, ed.current_buffer()->first_line()->next->next);
}

TEST_F(WindowScenario, MarkSetWithSeventeenIsMarkOne)
{
    fill(5);
    play({
        {"^N ^F ^F ^U 17 M-.", "line 1\n"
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
                               "[Mark 1 set]"},
        {"^N ^N ^U 1 ^X^X", "line 1\n"
                            "li|ne 2\n"
                            "line 3\n"
                            "line 4\n"
                            "line 5\n"
                            "\n"
                            "\n"
                            "\n"
                            "\n"
                            "\n"
                            "=*== () == main ==============\n"},
        {"^U 17 ^X^X", "line 1\n"
                       "line 2\n"
                       "line 3\n"
                       "li|ne 4\n"
                       "line 5\n"
                       "\n"
                       "\n"
                       "\n"
                       "\n"
                       "\n"
                       "=*== () == main ==============\n"},
        {"^X^X", "line 1\n"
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
                 "No mark 0 in this window"},
    });
}

// Without popflag the listing opens in a window below and the point stays in the text. The size
// shown for main is 21, because each of the three lines counts six characters and a line end. Rows
// wider than the 30 columns end in '$'.
TEST_F(WindowScenario, ListingTakesTheWindowBelowOrPopsUp)
{
    fill(3);
    ed.vars.popflag = false;
    play({
        {"^X^B", "|line 1\n"
                 "line 2\n"
                 "line 3\n"
                 "\n"
                 "=*== () == main ==============\n"
                 "ACTN   Modes        Size Buff$\n"
                 "---- ----------- ------- ----$\n"
                 "     ...........         Glob$\n"
                 "@*   ...........      21 main\n"
                 "\n"
                 "---- (VIEW) -- [Buffers] -----\n"},
    });
    // Moves to the listing and makes it the only window, so the split is gone before the listing
    // is asked for again.
    run("^XO ^X1");
    // The listing now fills the whole screen, and the ^N that follows moves the point within it.
    ed.vars.popflag = true;
    play({
        {"^X^B", "|ACTN   Modes        Size Buff$\n"
                 "---- ----------- ------- ----$\n"
                 "     ...........         Glob$\n"
                 "@*   ...........      21 main\n"
                 "\n"
                 "\n"
                 "\n"
                 "\n"
                 "\n"
                 "\n"
                 "==== (VIEW) == [Buffers] =====\n"},
        {"^N", "ACTN   Modes        Size Buff$\n"
               "|---- ----------- ------- ----$\n"
               "     ...........         Glob$\n"
               "@*   ...........      21 main\n"
               "\n"
               "\n"
               "\n"
               "\n"
               "\n"
               "\n"
               "==== (VIEW) == [Buffers] =====\n"},
    });
}

TEST_F(WindowScenario, ChangeScreenWidthNarrowsTheScreen)
{
    fill(3);
    run("^E");
    EXPECT_EQ(change_screen_width(ed, true, 12), Status::True);
    play({
        {"", "line 1|\n"
             "line 2\n"
             "line 3\n"
             "\n"
             "\n"
             "\n"
             "\n"
             "\n"
             "\n"
             "\n"
             "=*== () == $\n"},
    });
}

// Moving up or down aims at the column where the run of moves began, here 6. The line "ab" is too
// short for it, but passing through does not lower the goal. On the third line column 6 lies
// inside the tab, which covers columns 0 to 7, so the point stops before the tab. Going up twice
// again returns to column 6, which would be lost if each move started from the column actually
// reached.
TEST_F(WindowScenario, LineMovesKeepTheGoalColumn)
{
    load("abcdefgh\rab\r\tabcdefgh");
    play({
        {"^U 6 ^F ^N ^N", "abcdefgh\n"
                          "ab\n"
                          "|        abcdefgh\n"
                          "\n"
                          "\n"
                          "\n"
                          "\n"
                          "\n"
                          "\n"
                          "\n"
                          "=*== () == main ==============\n"},
        {"M-< ^U 6 ^F ^N ^N ^P ^P", "abcdef|gh\n"
                                    "ab\n"
                                    "        abcdefgh\n"
                                    "\n"
                                    "\n"
                                    "\n"
                                    "\n"
                                    "\n"
                                    "\n"
                                    "\n"
                                    "=*== () == main ==============\n"},
    });
}

} // namespace
} // namespace kavro::testing
