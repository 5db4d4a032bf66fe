// Mouse commands as the terminal reports them: clicks, drags over text and
// mode lines, and right-button region clicks, compared as whole terminals
// (a '|' stands before the cursor; the last row is the message line).
#include "commands/mouse.h"
#include "display/screens.h"
#include "editor/movement.h"
#include "editor/windows.h"
#include "support/fixture.h"
#include "text/kill_ring.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

// 30 columns; one window of 10 text rows, its mode line on row 10 and the
// message line on row 11.
class MouseScenario : public EditorTest {
protected:
    MouseScenario() : EditorTest(30, 12) {}
    void SetUp() override
    {
        init();
        std::string s;
        for (int i = 1; i <= 30; ++i)
            s += (i > 1 ? "\rline " : "line ") + std::to_string(i);
        insert_string(ed, s);
        beginning_of_file(ed, false, 1);
        run("");
    }
    // Left press and release (a, b), right press and release (e, f),
    // movement with a button held (m) and the corner key (1).
    void mouse(char what, int col, int row) { term.mouse(static_cast<unsigned char>(what), col, row); }
    void left_drag(int col, int row, int to_col, int to_row)
    {
        mouse('a', col, row);
        mouse('b', to_col, to_row);
        run("");
    }
    void left_click(int col, int row) { left_drag(col, row, col, row); }
    void right_click(int col, int row)
    {
        mouse('e', col, row);
        mouse('f', col, row);
        run("");
    }
    std::string screen() const { return term.screen_text_with_cursor(); }
    // The highlighted cells, row by row ("row: text").
    std::string lit() const
    {
        std::string out;
        for (int r = 0; r < term.height(); ++r) {
            std::string row;
            for (int c = 0; c < term.width(); ++c)
                if (term.cell(r, c).reverse)
                    row += term.cell(r, c).ch;
            if (!row.empty())
                out += std::to_string(r) + ": " + row + "\n";
        }
        return out;
    }
    TextWindow* window() const { return ed.current_window(); }
    std::string point() const
    {
        return window()->dot_line->str() + " @" + std::to_string(window()->dot_offset);
    }
};

TEST_F(MouseScenario, LeftClicksPlacePointAndChooseTheWindow)
{
    run("^X2");
    left_click(3, 7); // the lower window's third row
    EXPECT_EQ(screen(), "line 1\n"
                        "line 2\n"
                        "line 3\n"
                        "line 4\n"
                        "-*-- () -- main --------------\n"
                        "line 1\n"
                        "line 2\n"
                        "lin|e 3\n"
                        "line 4\n"
                        "line 5\n"
                        "=*== () == main ==============\n");
    left_click(20, 1); // beyond the end of a line of the upper window
    EXPECT_EQ(window(), ed.store.window_list);
    EXPECT_EQ(point(), "line 2 @6");
    left_click(3, 10); // a mode line: its window only becomes current
    EXPECT_EQ(window(), ed.store.window_list->next);
    EXPECT_EQ(point(), "line 3 @3");
    left_click(3, 11); // the message line holds no window
    EXPECT_EQ(window(), ed.store.window_list->next);
}

TEST_F(MouseScenario, AClickFindsTheCharacterCoveringTheColumn)
{
    end_of_line(ed, false, 1);
    insert_string(ed, "\tb\x01" "c");
    Line* lp = ed.current_buffer()->first_line();
    // "line 1" then a tab to column 8, 'b', ^A over two columns, 'c'.
    struct Case {
        int col;
        int offset;
    } cases[] = {{5, 5}, {6, 6}, {7, 6}, {8, 7}, {9, 8}, {10, 8}, {11, 9}, {12, 10}, {29, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(offset_at_column(ed, window(), lp, c.col), c.offset) << "column " << c.col;
    window()->first_column = 4;
    EXPECT_EQ(offset_at_column(ed, window(), lp, 4), 7);
}

TEST_F(MouseScenario, InUtf8TextAClickFindsTheWholeCharacter)
{
    ed.store.utf8 = true;
    end_of_line(ed, false, 1);
    insert_string(ed, "\xe6\x97\xa5\xc3\xa9x"); // "line 1", a wide character, é, x
    Line* lp = ed.current_buffer()->first_line();
    struct Case {
        int col;
        int offset;
    } cases[] = {{6, 6}, {7, 6}, {8, 9}, {9, 11}, {10, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(offset_at_column(ed, window(), lp, c.col), c.offset) << "column " << c.col;
}

TEST_F(MouseScenario, DraggingAModeLineResizesTheWindows)
{
    run("^X2");
    left_drag(5, 4, 5, 2);
    EXPECT_EQ(screen(), "|line 1\n"
                        "line 2\n"
                        "=*== () == main ==============\n"
                        "line 1\n"
                        "line 2\n"
                        "line 3\n"
                        "line 4\n"
                        "line 5\n"
                        "line 6\n"
                        "line 7\n"
                        "-*-- () -- main --------------\n");
    left_drag(5, 2, 5, 4);
    EXPECT_EQ(ed.store.window_list->rows, 4);
    EXPECT_EQ(ed.store.window_list->next->rows, 5);
    // The last window has no window below to give or take rows.
    left_drag(5, 10, 5, 8);
    EXPECT_EQ(ed.store.window_list->next->rows, 5);
}

TEST_F(MouseScenario, DraggingTextScrollsSidewaysOnlyWhenAllowed)
{
    struct Case {
        bool diagflag;
        int first_column;
    } cases[] = {{false, 0}, {true, 3}};
    for (const Case& c : cases) {
        window()->first_column = 0;
        run("M-<");
        ed.vars.diagflag = c.diagflag;
        left_drag(8, 5, 5, 3); // up two rows and left three columns
        EXPECT_EQ(window()->top_line->str(), "line 3") << c.diagflag;
        EXPECT_EQ(window()->first_column, c.first_column) << c.diagflag;
    }
    left_drag(5, 3, 9, 3); // straight right: back to the first column
    EXPECT_EQ(window()->first_column, 0);
    EXPECT_EQ(window()->top_line->str(), "line 3");
}

TEST_F(MouseScenario, RightDragHighlightsAndCopiesWithoutChangingText)
{
    mouse('e', 0, 1);
    mouse('m', 3, 2);
    mouse('m', 2, 3);
    run("");
    EXPECT_EQ(lit(), "1: line 2\n"
                     "2: line 3\n"
                     "3: li\n"
                     "10: =*== () == main ==============\n");
    mouse('f', 2, 3);
    run("");
    EXPECT_EQ(kill_text(ed), "line 2\rline 3\rli");
    EXPECT_EQ(text().substr(0, 20), "line 1\nline 2\nline 3");
    EXPECT_EQ(point(), "line 4 @2");
}

TEST_F(MouseScenario, RightClicksKillAndYank)
{
    mouse('e', 0, 0);
    mouse('f', 4, 0); // dragged over "line": copied
    mouse('e', 4, 0); // pressed again where it ended: killed
    mouse('f', 4, 0);
    run("");
    EXPECT_EQ(kill_text(ed), "line");
    EXPECT_EQ(ed.current_buffer()->first_line()->str(), " 1");

    right_click(0, 1); // a click in place marks the cell and yanks there
    Line* second = ed.current_buffer()->first_line()->next;
    EXPECT_EQ(second->str(), "lineline 2");
    EXPECT_EQ(window()->mark_lines[0], second);
    EXPECT_EQ(window()->mark_offsets[0], 0);
    EXPECT_EQ(window()->mark_lines[10], second);
    EXPECT_EQ(window()->mark_lines[11], nullptr);
    EXPECT_EQ(kill_text(ed), "line");
}

TEST_F(MouseScenario, RightClicksOnModeAndMessageLinesCloseWindowsAndScreens)
{
    run("^X2");
    right_click(5, 4);
    EXPECT_EQ(ed.store.window_list->next, nullptr);
    EXPECT_EQ(window()->rows, 10);

    run("M-x find-screen RET two RET");
    right_click(5, 11);
    EXPECT_EQ(ed.current_screen()->name, "MAIN");
    EXPECT_EQ(ed.current_screen()->next, nullptr);
    EXPECT_EQ(ed.current_buffer()->window_count, 1);
    EXPECT_FALSE(exited());
    term.answer(true); // leave with the buffer changed
    right_click(5, 11);
    EXPECT_TRUE(exited());
}

TEST_F(MouseScenario, AClickOutsideTheFrontScreenGoesToTheScreenThatHoldsIt)
{
    run("M-x find-screen RET small RET");
    change_screen_size(ed, true, 5); // rows 0 to 5 of the terminal
    run("");
    left_click(2, 8);
    EXPECT_EQ(ed.current_screen()->name, "MAIN");
    EXPECT_EQ(point(), "line 9 @2");
    left_click(2, 3);
    EXPECT_EQ(ed.current_screen()->name, "MAIN");
}

TEST_F(MouseScenario, TheCornerKeyResizesTheScreenToTheCell)
{
    mouse('1', 19, 7);
    run("");
    EXPECT_EQ(ed.current_screen()->cols, 20);
    EXPECT_EQ(ed.current_screen()->rows, 8);
    EXPECT_EQ(window()->rows, 7);
}

} // namespace
} // namespace kavro::testing
