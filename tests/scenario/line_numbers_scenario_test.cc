// The gutter of line numbers ($linenums), compared as whole screens (a '|'
// stands before the cursor; the last row is the message line).
#include "editor/movement.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class LineNumberScenario : public EditorTest {
protected:
    LineNumberScenario() : EditorTest(20, 7) {}
    void SetUp() override { init(); }
    void fill(int lines, const std::string& word = "line ")
    {
        std::string s;
        for (int i = 1; i <= lines; ++i) {
            if (i > 1)
                s += '\r';
            s += word + std::to_string(i);
        }
        insert_string(ed, s);
        beginning_of_file(ed, false, 1);
        run("M-x set RET $linenums RET TRUE RET");
    }
    std::string screen() const { return term.screen_text_with_cursor(); }
};

TEST_F(LineNumberScenario, GutterNumbersEveryRowAndWidensWithTheNumbers)
{
    fill(120);
    EXPECT_EQ(screen(), " 1 |line 1\n"
                        " 2 line 2\n"
                        " 3 line 3\n"
                        " 4 line 4\n"
                        " 5 line 5\n"
                        "=*== () == main ====\n");
    run("^U 98 ^N ^L");
    EXPECT_EQ(screen(), " 97 line 97\n"
                        " 98 line 98\n"
                        " 99 |line 99\n"
                        "100 line 100\n"
                        "101 line 101\n"
                        "=*== () == main ====\n");
    run("M-> RET");
    EXPECT_EQ(screen(), "120 line 120\n"
                        "121\n"
                        "    |\n" // the end of the buffer has no number
                        "\n"
                        "\n"
                        "=*== () == main ====\n");
    run("M-x set RET $linenums RET FALSE RET M-<");
    EXPECT_EQ(screen(), "|line 1\n"
                        "line 2\n"
                        "line 3\n"
                        "line 4\n"
                        "line 5\n"
                        "=*== () == main ====\n");
}

// Each window numbers the lines it shows; typing in one renumbers the other
// when a line end comes or goes above its top.
TEST_F(LineNumberScenario, EveryWindowHasItsOwnGutter)
{
    fill(12);
    run("^X2 ^U 6 ^N ^L ^XO");
    EXPECT_EQ(screen(), " 6 line 6\n"
                        " 7 line 7\n"
                        "-*-- () -- main ----\n"
                        " 1 |line 1\n"
                        " 2 line 2\n"
                        "=*== () == main ====\n");
    run("RET");
    EXPECT_EQ(screen(), " 7 line 6\n"
                        " 8 line 7\n"
                        "-*-- () -- main ----\n"
                        " 1\n"
                        " 2 |line 1\n"
                        "=*== () == main ====\n");
    run("^H ^U 3 ^K");
    EXPECT_EQ(screen(), " 3 line 6\n"
                        " 4 line 7\n"
                        "-*-- () -- main ----\n"
                        " 1 |line 4\n"
                        " 2 line 5\n"
                        "=*== () == main ====\n"
                        "Arg: 3");
    run("^Z ^Z ^Z");
    EXPECT_EQ(screen(), " 6 line 6\n"
                        " 7 line 7\n"
                        "-*-- () -- main ----\n"
                        " 1 |line 1\n"
                        " 2 line 2\n"
                        "=*== () == main ====\n");
}

// Columns are the text's own: $curcol, the sideways scroll and the '$' of a
// long line do not count the gutter.
TEST_F(LineNumberScenario, ColumnsAndLongLinesIgnoreTheGutter)
{
    fill(3, "abcdefghijklmnopqrstuvwxyz");
    run("^E");
    EXPECT_EQ(screen(), " 1 mnopqrstuvwxyz1|\n"
                        " 2 mnopqrstuvwxyz2\n"
                        " 3 mnopqrstuvwxyz3\n"
                        "\n"
                        "\n"
                        "=*== [<12]() == mai$\n");
    run("M-x set RET $curcol RET 3 RET");
    EXPECT_EQ(screen(), " 1 |defghijklmnopqrs$\n"
                        " 2 defghijklmnopqrs$\n"
                        " 3 defghijklmnopqrs$\n"
                        "\n"
                        "\n"
                        "=*== [<3]() == main$\n");
    run("M-x set RET $hscroll RET FALSE RET ^E");
    EXPECT_EQ(screen(), " 1 $uvwxyz1|\n" // only point's line shifts, '$' right of the gutter
                        " 2 defghijklmnopqrs$\n"
                        " 3 defghijklmnopqrs$\n"
                        "\n"
                        "\n"
                        "=*== [<3]() == main$\n");
    run("M-x set RET $curcol RET 20 RET");
    EXPECT_EQ(ed.current_window()->dot_offset, 20);
}

// A click and a drag land on the text under the pointer, not the gutter's
// columns, and the highlight covers only text.
TEST_F(LineNumberScenario, MouseAndHighlightSkipTheGutter)
{
    fill(3);
    term.mouse(static_cast<unsigned char>('a'), 5, 1);
    term.mouse(static_cast<unsigned char>('b'), 5, 1);
    run("");
    EXPECT_EQ(ed.current_window()->dot_offset, 2);
    term.mouse(static_cast<unsigned char>('e'), 5, 0); // a right drag marks and highlights
    term.mouse(static_cast<unsigned char>('m'), 6, 2);
    run("");
    std::string lit;
    for (int r = 0; r < 3; ++r) {
        lit += std::to_string(r) + ":";
        for (int c = 0; c < term.width(); ++c)
            if (term.cell(r, c).reverse)
                lit += term.cell(r, c).ch;
        lit += "\n";
    }
    EXPECT_EQ(lit, "0:ne 1\n1:line 2\n2:lin\n");
}

} // namespace
} // namespace kavro::testing
