#include <gtest/gtest.h>

#include "display/display.h"
#include "editor/terminal.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class CursorTest : public EditorTest {
protected:
    void SetUp() override
    {
        start();
        update_display(ed, 1);
        term.reset_counters();
    }
};

// The host hears of a cursor move only for a new place or after a screen
// switch forced it; any row past the text rows is the message line.
TEST_F(CursorTest, MovesReachTheHostOnlyWhenTheyChangeSomething)
{
    move_cursor(ed, 3, 4);
    move_cursor(ed, 3, 4);
    EXPECT_EQ(term.counters.moves, 1);
    select_screen_for_display(ed, *ed.current_screen());
    move_cursor(ed, 3, 4);
    EXPECT_EQ(term.counters.moves, 2);

    move_cursor(ed, ed.term.rows + 7, 2);
    EXPECT_EQ(ed.term.cursor_row, ed.term.max_rows);
    EXPECT_EQ(term.cursor_row(), 23);
    EXPECT_EQ(term.cursor_col(), 2);
    move_cursor(ed, ed.term.rows, 2); // the same message-line place
    EXPECT_EQ(term.counters.moves, 3);

    ed.term.ops->put_char(0);
    EXPECT_EQ(term.counters.cells_changed, 0);
    EXPECT_EQ(term.cursor_col(), 2);
}

TEST_F(CursorTest, APendingUpdateIsDrawnBeforeTheMove)
{
    type("abc");
    ed.current_window()->dot_offset = 0;
    insert_string(ed, "xyz");
    update_display(ed, 0); // only asks
    EXPECT_EQ(term.row_text(0), "abc");
    move_cursor(ed, ed.term.rows, 0);
    EXPECT_EQ(term.row_text(0), "xyzabc");
    EXPECT_FALSE(ed.display.update_pending);
}

} // namespace
} // namespace kavro::testing
