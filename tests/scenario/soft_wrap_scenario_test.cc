// Soft wrap ($softwrap), compared as whole screens (a '|' stands before the
// cursor; the last row is the message line).
#include <algorithm>

#include "display/display.h"
#include "editor/movement.h"
#include "editor/windows.h"
#include "editor/wrap_rows.h"
#include "macro/syntax_commands.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class SoftWrapScenario : public EditorTest {
protected:
    SoftWrapScenario() : EditorTest(20, 7) {}
    void SetUp() override { init(); }
    void fill(const std::string& text)
    {
        insert_string(ed, text);
        beginning_of_file(ed, false, 1);
        run("M-x set RET $softwrap RET TRUE RET");
    }
    std::string screen() const { return term.screen_text_with_cursor(); }
    int32_t line_of_point() { return line_number(ed.current_buffer(), ed.current_window()->dot_line); }
};

// Three lines: one of prose, a short one and one without blanks.
const char* const fox = "the quick brown fox jumps over the lazy dog and runs away\rshort\r"
                        "abcdefghijklmnopqrstuvwxyz0123456789";
// Its first screen, point at the start.
const char* const fox_top = "|the quick brown fox\\\n"
                            "jumps over the lazy\\\n"
                            "dog and runs away\n"
                            "short\n"
                            "abcdefghijklmnopqrs\\\n"
                            "=*== () == main ====\n";

// Rows break after a blank where the row has one, a word as long as the row
// is cut, and a continued row ends in the mark; the last column is kept for
// point at the end of a full row.
TEST_F(SoftWrapScenario, LongLinesTakeRowsAndMarkTheirContinuation)
{
    fill(fox);
    EXPECT_EQ(screen(), fox_top);
    run("^E");
    EXPECT_EQ(screen(), "the quick brown fox\\\n"
                        "jumps over the lazy\\\n"
                        "dog and runs away|\n"
                        "short\n"
                        "abcdefghijklmnopqrs\\\n"
                        "=*== () == main ====\n");
    // $cwline counts the rows shown, $curline the lines.
    run("M-x set RET $cwline RET 4 RET");
    EXPECT_EQ(line_of_point(), 2);
    run("M-x set RET $cwline RET 2 RET ^F");
    EXPECT_EQ(line_of_point(), 1);
    EXPECT_EQ(ed.current_window()->dot_offset, 21);
    run("^E");
    EXPECT_EQ(window_row_of_point(ed), 3);
    // ^N moves by lines, keeping its column; point's row shows it.
    run("^A ^U 12 ^F ^N ^N");
    EXPECT_EQ(line_of_point(), 3);
    EXPECT_EQ(screen(), "the quick brown fox\\\n"
                        "jumps over the lazy\\\n"
                        "dog and runs away\n"
                        "short\n"
                        "abcdefghijkl|mnopqrs\\\n"
                        "=*== () == main ====\n");
    run("^E");
    EXPECT_EQ(screen(), "short\n"
                        "abcdefghijklmnopqrs\\\n"
                        "tuvwxyz0123456789|\n"
                        "\n"
                        "\n"
                        "=*== () == main ====\n");
    // No sideways scroll while the lines wrap; off again, the '$' is back.
    run("M-x set RET $softwrap RET FALSE RET");
    EXPECT_EQ(screen(), "\n"
                        "stuvwxyz0123456789|\n"
                        "\n"
                        "\n"
                        "\n"
                        "=*== [<18]() == mai$\n");
}

// With line numbers the gutter marks the rows that go on a line; a row full
// to its last column keeps point there.
TEST_F(SoftWrapScenario, TheGutterMarksContinuationRows)
{
    fill(std::string(fox) + "\r" + std::string(32, 'x'));
    run("M-x set RET $linenums RET TRUE RET");
    EXPECT_EQ(screen(), " 1 |the quick brown\n"
                        " \\ fox jumps over\n"
                        " \\ the lazy dog and\n"
                        " \\ runs away\n"
                        " 2 short\n"
                        "=*== () == main ====\n");
    run("M->"); // the buffer's end: its row has no number
    EXPECT_EQ(screen(), " 4 xxxxxxxxxxxxxxxx\n"
                        " \\ xxxxxxxxxxxxxxxx\n"
                        "   |\n"
                        "\n"
                        "\n"
                        "=*== () == main ====\n");
    run("^P ^E");
    EXPECT_EQ(line_of_point(), 4);
    EXPECT_EQ(screen(), " 4 xxxxxxxxxxxxxxxx\n"
                        " \\ xxxxxxxxxxxxxxxx|\n"
                        "\n"
                        "\n"
                        "\n"
                        "=*== () == main ====\n");
}

// ^V and M-V page by the rows shown, and a scroll moves one row.
TEST_F(SoftWrapScenario, PagingAndScrollingCountRows)
{
    std::string text;
    for (int i = 1; i <= 4; ++i)
        text += (i > 1 ? "\r" : "") + std::string("word") + std::to_string(i) + " more words here that wrap";
    fill(text);
    run("M-x set RET $overlap RET 0 RET");
    const std::string first = "|word1 more words   \\\n"
                              "here that wrap\n"
                              "word2 more words   \\\n"
                              "here that wrap\n"
                              "word3 more words   \\\n"
                              "=*== () == main ====\n";
    EXPECT_EQ(screen(), first);
    run("^V");
    EXPECT_EQ(screen(), "|here that wrap\n"
                        "word4 more words   \\\n"
                        "here that wrap\n"
                        "\n"
                        "\n"
                        "=*== () == main ====\n");
    EXPECT_EQ(line_of_point(), 3);
    run("M-V");
    EXPECT_EQ(screen(), first);
    run("^U 3 ^X^N"); // point, above the window now, goes to its middle row
    EXPECT_EQ(screen(), "here that wrap\n"
                        "word3 more words   \\\n"
                        "|here that wrap\n"
                        "word4 more words   \\\n"
                        "here that wrap\n"
                        "=*== () == main ====\n");
}

// A click on a continuation row puts point on the character shown there,
// also past the row's end and with the gutter on.
TEST_F(SoftWrapScenario, AClickFollowsTheShownRows)
{
    fill(fox);
    struct Case {
        bool numbers;
        int col, row;
        int32_t offset;
    } cases[] = {
        {false, 2, 1, 22},  // "jumps" row: its 'm'
        {false, 19, 0, 19}, // past the first row's end: its hanging blank
        {false, 18, 2, 57}, // past the last row: the line's end
        {true, 5, 1, 18},   // " \ fox": the 'x'
        {true, 0, 2, 31},   // on the gutter: the row's first character
    };
    for (const Case& c : cases) {
        run(std::string("M-x set RET $linenums RET ") + (c.numbers ? "TRUE" : "FALSE") + " RET M-<");
        term.mouse(static_cast<unsigned char>('a'), c.col, c.row);
        term.mouse(static_cast<unsigned char>('b'), c.col, c.row);
        run("");
        EXPECT_EQ(ed.current_window()->dot_offset, c.offset) << c.col << "," << c.row;
        EXPECT_EQ(line_of_point(), 1);
    }
}

// A drag highlights the text of each row it crosses, and only that.
TEST_F(SoftWrapScenario, TheHighlightCoversTheShownRows)
{
    fill(fox);
    term.mouse(static_cast<unsigned char>('e'), 4, 0); // a right drag marks and highlights
    term.mouse(static_cast<unsigned char>('m'), 5, 2);
    run("");
    std::string lit;
    for (int r = 0; r < 4; ++r) {
        lit += std::to_string(r) + ":";
        for (int c = 0; c < term.width(); ++c)
            if (term.cell(r, c).reverse)
                lit += term.cell(r, c).ch;
        lit += "\n";
    }
    // The blank that hangs in the kept column is lit under the mark.
    EXPECT_EQ(lit, "0:quick brown fox\\\n1:jumps over the lazy\\\n2:dog a\n3:\n");
}

// With $sscroll a move past the last row scrolls by rows.
TEST_F(SoftWrapScenario, SmoothScrollMovesOneRowAtATime)
{
    fill(fox);
    run("M-x set RET $sscroll RET TRUE RET ^N ^N ^E");
    EXPECT_EQ(screen(), "jumps over the lazy\\\n"
                        "dog and runs away\n"
                        "short\n"
                        "abcdefghijklmnopqrs\\\n"
                        "tuvwxyz0123456789|\n"
                        "=*== () == main ====\n");
    run("M-<");
    EXPECT_EQ(screen(), fox_top);
}

// In UTF-8 a wide character that would straddle the row's edge begins the
// next row.
TEST_F(SoftWrapScenario, AWideCharacterAtTheEdgeMovesToTheNextRow)
{
    ed.store.utf8 = ed.store.default_utf8 = true;
    fill("abcdefghijklmnopq\xe4\xb8\xad\xe6\x96\x87 end\rabcdefghijklmnopqr\xe4\xb8\xad\xe6\x96\x87 end");
    EXPECT_EQ(screen(), "|abcdefghijklmnopq\xe4\xb8\xad\\\n" // it fits before the kept column
                        "\xe6\x96\x87 end\n"
                        "abcdefghijklmnopqr \\\n" // it would take the kept column
                        "\xe4\xb8\xad\xe6\x96\x87 end\n"
                        "\n"
                        "=*== () == main ====\n");
    run("^N ^U 18 ^F");
    EXPECT_EQ(screen(), "abcdefghijklmnopq\xe4\xb8\xad\\\n"
                        "\xe6\x96\x87 end\n"
                        "abcdefghijklmnopqr \\\n"
                        "|\xe4\xb8\xad\xe6\x96\x87 end\n"
                        "\n"
                        "=*== () == main ====\n"
                        "Arg: 18");
    run("^F");
    EXPECT_EQ(screen(), "abcdefghijklmnopq\xe4\xb8\xad\\\n"
                        "\xe6\x96\x87 end\n"
                        "abcdefghijklmnopqr \\\n"
                        "\xe4\xb8\xad|\xe6\x96\x87 end\n"
                        "\n"
                        "=*== () == main ====\n");
}

// The window's first row may be in the middle of a line: typing at the end
// of that line keeps it, and a deletion before it (from another window)
// finds its row again.
TEST_F(SoftWrapScenario, TheFirstRowStaysValidAcrossEdits)
{
    std::string words;
    for (int i = 0; i < 24; ++i)
        words += "word" + std::to_string(i) + " ";
    fill(words + "end");
    run("^E");
    EXPECT_EQ(screen(), "word18 word19      \\\n"
                        "word20 word21      \\\n"
                        "word22 word23 end|\n"
                        "\n"
                        "\n"
                        "=*== () == main ====\n");
    type(" more text");
    EXPECT_EQ(screen(), "word18 word19      \\\n"
                        "word20 word21      \\\n"
                        "word22 word23 end  \\\n"
                        "more text|\n"
                        "\n"
                        "=*== () == main ====\n");
    run("^X2 ^XO M-< ^U 8 ^D ^XO"); // the upper window's first row is the row of its text
    EXPECT_EQ(screen(), "word22 word23 end  \\\n"
                        "more text|\n"
                        "=*== () == main ====\n"
                        "rd1 word2 word3    \\\n"
                        "word4 word5 word6  \\\n"
                        "-*-- () -- main ----\n");
    EXPECT_EQ(text(), words.substr(8) + "end more text");
}

// Moves, edits, pages, scrolls, splits and gutter changes in a fixed
// pseudo-random order: after each key the cursor is where point's row and
// column are shown.
TEST_F(SoftWrapScenario, TheCursorFollowsPointThroughAnyKeys)
{
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += std::string(i ? "\r" : "") + fox + " " + std::string(static_cast<size_t>(i * 7), 'z') + " tail";
    std::string pieces; // a line of several pieces
    while (pieces.size() < 3 * WRAP_SEGMENT)
        pieces += "many words ";
    fill(text + "\r" + pieces + "\r" + fox);
    const char* const keys[] = {"^F", "^B", "^N", "^P", "^E", "^A", "^V", "M-V", "^X^N", "^X^P", "M-<", "M->",
                                "x", "y ", "RET", "^D", "^H", "^U 9 ^F", "^U 30 ^B", "^X2", "^X1", "^XO",
                                "M-x set RET $linenums RET TRUE RET", "M-x set RET $linenums RET FALSE RET",
                                "^U 7 ^N", "^U 7 ^P", "M-V M-V M-V"};
    uint32_t seed = 12345;
    for (int step = 0; step < 3000; ++step) {
        seed = seed * 1103515245u + 12345u;
        const char* key = keys[(seed >> 16) % std::size(keys)];
        run(key);
        TextWindow& w = *ed.current_window();
        int32_t start = 0;
        int r = wrap_row_of(ed, w, w.dot_line, w.dot_offset, window_height_of(ed, w), &start);
        ASSERT_GE(r, 0) << "step " << step << " after " << key;
        int32_t col = gutter_width(ed, w) + wrap_column(ed, w, w.dot_line, start, w.dot_offset);
        ASSERT_EQ(term.cursor_row(), w.top_row + r) << "step " << step << " after " << key;
        ASSERT_EQ(term.cursor_col(), std::min(col, term.width() - 1)) << "step " << step << " after " << key;
    }
}

// A wrapped row is drawn in its text's syntax colours, and the gutter's
// numbers and marks in theirs.
TEST_F(SoftWrapScenario, WrappedRowsKeepTheirColours)
{
    term.search_dirs = {std::string(KAVRO_SOURCE_DIR) + "/data/"};
    fill("int x; /* a comment that wraps */ int y;");
    ASSERT_EQ(use_syntax(ed, ed.current_buffer(), "c"), Status::True);
    run("M-x set RET $linenums RET TRUE RET");
    std::vector<std::string> shown = term.screen_rows(), colours = term.color_rows();
    shown.resize(3);
    colours.resize(3);
    EXPECT_EQ(shown, (std::vector<std::string>{" 1 int x; /* a", " \\ comment that", " \\ wraps */ int y;"}));
    EXPECT_EQ(colours, (std::vector<std::string>{".y.bbb....cc.c", ".y.ccccccc.cccc", ".y.ccccc.cc.bbb"}));
}

} // namespace
} // namespace kavro::testing
