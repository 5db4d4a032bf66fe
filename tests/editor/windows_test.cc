// Text windows: the layout commands on records built directly.
#include "editor/windows.h"

#include "editor/editor.h"
#include "editor/movement.h"
#include "window_records.h"

namespace kavro::testing {
namespace {

// The rows a window covers on the screen, written as [top+rows]. A window's height is one more
// than rows, the extra row being its mode line, so the next window starts at top_row + rows + 1:
// on a 23 row screen [0+10] is followed by [11+11], and 10+1+11+1 makes 23.
struct Slot {
    int top_row, rows;
    bool operator==(const Slot&) const = default;
};
// Lets the test library print a failed layout as "[0+10]" instead of raw bytes. It stands in the
// same namespace as Slot so that argument lookup finds it.
std::ostream& operator<<(std::ostream& os, const Slot& s) { return os << "[" << s.top_row << "+" << s.rows << "]"; }

// No screen exists until a test calls load(), so each test picks its own size and text. The base
// class frees the records in TearDown().
class Windows : public WindowRecordsTest {
protected:
    // Reads the layout from the screen's window list, top to bottom, and checks its consistency on
    // the way, so each comparison of slots() also tests that the records fit together.
    std::vector<Slot> slots()
    {
        std::vector<Slot> v;
        for (TextWindow* w = screen->first_window; w; w = w->next)
            v.push_back({w->top_row, w->rows});
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(window_layout_ok(*screen));
        return v;
    }
    // Counts from 1 in list order: nth(1) takes no step, nth(3) takes two. k must not exceed the
    // number of windows, as the walk does not test for the end of the list.
    TextWindow* nth(int k)
    {
        TextWindow* w = screen->first_window;
        while (--k > 0)
            w = w->next;
        return w;
    }
    // Goes through the editor's own switch, since the current window is recorded both in the
    // screen and in the store and the two have to agree.
    void select(int k) { make_window_current(ed, nth(k)); }
};

TEST_F(Windows, SplitSharesRowsAndPointDecidesWhichHalfStays)
{
    // f and n are the numeric argument of the command. current is the place, from 1, that the old
    // window has after the split, and top_line is the line both halves are expected to start with.
    struct Case {
        int screen_rows, point_line;
        bool f;
        int n;
        std::vector<Slot> want;
        int current, top_line;
    } cases[] = {
        {22, 1, false, 1, {{0, 10}, {11, 10}}, 1, 1},  // 21 rows: 10 and 10
        {23, 1, false, 1, {{0, 10}, {11, 11}}, 1, 1},  // 22 rows: 10 and 11
        {22, 16, false, 1, {{0, 10}, {11, 10}}, 2, 12}, // point on row 15: the lower half, text stays put
        {22, 11, false, 1, {{0, 10}, {11, 10}}, 1, 2}, // point just below the upper half: one line scrolled
        {22, 16, true, 1, {{0, 10}, {11, 10}}, 1, 1},  // ^U 1 keeps the upper half
        {22, 1, true, 2, {{0, 10}, {11, 10}}, 2, 12},  // any other argument takes the lower
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen_rows << " rows, point on line " << c.point_line);
        load(numbered_lines(40), c.screen_rows);
        put_point(c.point_line, 2);
        // Kept to show that the window record in use stays the current one, even where it becomes
        // the lower half and the new record is linked in above it.
        TextWindow* old = win();
        EXPECT_EQ(split_current_window(ed, c.f, c.n), Status::True);
        EXPECT_EQ(slots(), c.want);
        EXPECT_EQ(win(), old);
        EXPECT_EQ(nth(c.current), old);
        // 3 - current names the other one of two windows: 1 gives 2 and 2 gives 1.
        TextWindow* other = nth(3 - c.current);
        EXPECT_EQ(other->top_line, line(c.top_line));
        EXPECT_EQ(old->top_line, line(c.top_line));
        EXPECT_EQ(other->dot_line, old->dot_line);
        EXPECT_EQ(other->dot_offset, 2);
        EXPECT_EQ(buf->window_count, 2);
        // Compared for equality, not tested bit by bit: the new window asks for a full repaint and
        // a mode line and for nothing else.
        EXPECT_EQ(other->flags, WIN_HARD | WIN_MODE);
        // Each case loads a new screen and buffer, so the old ones have to go first. TearDown()
        // leaves null pointers and a fresh store, so the library's own call after the test finds
        // nothing to free twice.
        TearDown();
    }
}

TEST_F(Windows, SplitRefusesSmallWindowsAndReportsMemory)
{
    // A 3 row screen gives a window of 2 text rows. Two windows with a text row and a mode line
    // each would need 4.
    load({"a"}, 3);
    EXPECT_EQ(split_current_window(ed, false, 1), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "Cannot split a 2 line window");
    // Without mode lines a window of rows 0 still has one row to show, so the same 3 rows can be
    // shared as [0+0] and [1+1].
    ed.vars.modeflag = false;
    EXPECT_EQ(split_current_window(ed, false, 1), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 0}, {1, 1}}));

    delete_other_windows(ed, false, 1);
    // Mode lines are still off, so the size that was just split passes again and the refusal can
    // come from the failed allocation alone.
    ed.store.fail_alloc = [](size_t) { return true; };
    EXPECT_EQ(split_current_window(ed, false, 1), Status::False);
    ed.store.fail_alloc = nullptr;
    EXPECT_TRUE(term.error_boxes.empty()); // no question that ends the editor
    EXPECT_EQ(ed.vars.lastmesg, "[OUT OF MEMORY]");
    // A split that runs out of memory must leave the old window at its full size.
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 2}}));
}

// The freed space is the window's rows plus its mode line. Deleting [11+5] gives the window above
// 10+5+1 = 16 rows; deleting that one as the top window gives the one below 16+5+1 = 22.
TEST_F(Windows, DeleteGivesTheRowsToANeighbour)
{
    load(numbered_lines(40), 23);
    // A screen keeps at least one window, so the sole one is refused.
    EXPECT_EQ(delete_window(ed, false, 1), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "Can not delete this window");

    split_current_window(ed, false, 1); // [0+10] [11+11]
    select(2);
    split_current_window(ed, false, 1); // [11+5] [17+5]
    ASSERT_EQ(slots(), (std::vector<Slot>{{0, 10}, {11, 5}, {17, 5}}));
    EXPECT_EQ(buf->window_count, 3);

    select(2);
    EXPECT_EQ(delete_window(ed, false, 1), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 16}, {17, 5}}));
    EXPECT_EQ(win(), nth(1)) << "the window above takes a middle window's rows";

    EXPECT_EQ(delete_window(ed, false, 1), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 22}}));
    EXPECT_EQ(win(), screen->first_window) << "the window below the top one moves up to row 0";
    // The deleted window was the head of the list, so the store's list pointer has to move on to
    // the survivor or it would point at freed memory.
    EXPECT_EQ(ed.store.window_list, win());
    EXPECT_EQ(buf->window_count, 1);
}

TEST_F(Windows, DeleteOtherWindowsKeepsTheTextOnItsRows)
{
    load(numbered_lines(40), 23);
    split_current_window(ed, false, 1);
    select(2);
    split_current_window(ed, false, 1);
    select(3);
    ASSERT_EQ(win()->top_row, 17);
    EXPECT_EQ(win()->top_line, line(1));
    win()->top_line = line(30);
    EXPECT_EQ(delete_other_windows(ed, false, 1), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 22}}));
    EXPECT_EQ(win()->top_line, line(13));
    EXPECT_EQ(buf->window_count, 1);
}

TEST_F(Windows, GrowAndShrinkToTheirLimits)
{
    load(numbered_lines(40), 23);
    EXPECT_EQ(grow_window(ed, true, 1), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "Only one window");

    split_current_window(ed, false, 1); // [0+10] [11+11], the upper one current
    // The neighbour has 11 rows and must keep one, so 10 is the most that can be taken.
    EXPECT_EQ(grow_window(ed, true, 11), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "Impossible change");
    EXPECT_EQ(grow_window(ed, true, 10), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 20}, {21, 1}}));
    // Its top row went from 11 to 21, so its top line goes forward by the same 10, from 1 to 11.
    EXPECT_EQ(nth(2)->top_line, line(11)) << "the window below keeps its text on its rows";

    EXPECT_EQ(shrink_window(ed, true, 20), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "Impossible change");
    EXPECT_EQ(grow_window(ed, true, -19), Status::True) << "a negative grow shrinks";
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 1}, {2, 20}}));
    EXPECT_EQ(nth(2)->top_line, line(1));

    // The bottom window grows upward at the expense of the one above.
    select(2);
    // The window above is down to its last row, so there is nothing to take.
    EXPECT_EQ(grow_window(ed, true, 1), Status::False);
    // resize_window takes the wanted size, not a difference: 19 instead of 20 hands one row to the
    // window above, and the top line goes from 1 to 2.
    EXPECT_EQ(resize_window(ed, true, 19), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 2}, {3, 19}}));
    EXPECT_EQ(nth(2)->top_line, line(2));
    // Away from the start of the buffer the upward move shows in full: one row higher means one
    // line back, from 5 to 4.
    nth(2)->top_line = line(5);
    EXPECT_EQ(shrink_window(ed, true, -1), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 1}, {2, 20}}));
    EXPECT_EQ(nth(2)->top_line, line(4));

    // Without mode lines a window may keep a row less.
    ed.vars.modeflag = false;
    // TearDown() resets the store but not ed.vars, so modeflag stays off for the windows loaded
    // next.
    TearDown();
    load(numbered_lines(40), 23);
    split_current_window(ed, false, 1);
    // The same 11 that was refused with mode lines on: the lower window may now go down to rows 0.
    EXPECT_EQ(grow_window(ed, true, 11), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 21}, {22, 0}}));
    EXPECT_EQ(resize_window(ed, true, 4), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 4}, {5, 17}}));
    // Without an argument the value 9 is ignored: the command succeeds and the window keeps its 4
    // rows.
    EXPECT_EQ(resize_window(ed, false, 9), Status::True);
    EXPECT_EQ(win()->rows, 4);
}

// With an argument the commands select by number. For next-window, positive numbers count from the
// top and negative ones from the bottom, so -1 of three windows is the third. previous-window
// counts the other way round. Without an argument both step by one and wrap.
TEST_F(Windows, NextAndPreviousWindowWithArguments)
{
    load(numbered_lines(40), 23);
    split_current_window(ed, false, 1);
    split_current_window(ed, false, 1);
    ASSERT_EQ(screen_window_count(ed), 3);
    // INT32_MIN is among the refused values because its negation does not fit in an int, so a
    // range check that first turns the sign would overflow.
    struct Case {
        int n;
        int want; // 0: "Window number out of range"
    } cases[] = {{1, 1}, {3, 3}, {-1, 3}, {-3, 1}, {0, 0}, {4, 0}, {-4, 0}, {INT32_MIN, 0}};
    for (const Case& c : cases) {
        // No case selects window 2, so starting there tells a move from a refusal, which must
        // leave the window as it was.
        select(2);
        ed.vars.lastmesg.clear();
        Status s = next_window(ed, true, c.n);
        EXPECT_EQ(s, to_status(c.want != 0)) << c.n;
        EXPECT_EQ(window_number(ed), c.want ? c.want : 2) << c.n;
        EXPECT_EQ(ed.vars.lastmesg, c.want ? "" : "Window number out of range") << c.n;
    }
    select(3);
    next_window(ed, false, 1);
    EXPECT_EQ(window_number(ed), 1) << "round from the last to the first";
    previous_window(ed, false, 1);
    EXPECT_EQ(window_number(ed), 3);
    previous_window(ed, true, 1);
    EXPECT_EQ(window_number(ed), 3) << "^U 1 previous-window: the bottom one";
    previous_window(ed, true, -1);
    EXPECT_EQ(window_number(ed), 1);
}

TEST_F(Windows, OtherWindowsBufferBecomesCurrent)
{
    load(numbered_lines(3), 23);
    Buffer* other = new_buffer("other", {"x"});
    split_current_window(ed, false, 1);
    // The second window gives up its use of the first buffer before its pointer is replaced, so
    // that buffer's window count stays right. The new buffer's count is then set by hand.
    release_window_buffer(ed, nth(2));
    nth(2)->buffer = other;
    other->window_count = 1;
    next_window(ed, false, 1);
    // The current buffer has to follow the window, or commands would edit text other than that
    // shown at the cursor.
    EXPECT_EQ(ed.current_buffer(), other);
    EXPECT_EQ(screen->current_window, nth(2));
    next_window(ed, false, 1);
    EXPECT_EQ(ed.current_buffer(), buf);
}

TEST_F(Windows, SaveAndRestoreWindow)
{
    load(numbered_lines(3), 23);
    split_current_window(ed, false, 1);
    select(2);
    save_window(ed, false, 1);
    select(1);
    EXPECT_EQ(restore_window(ed, false, 1), Status::True);
    EXPECT_EQ(window_number(ed), 2);
    // Restoring made the saved window current, so this deletes the very window that was saved. The
    // next restore has to notice that it is gone rather than use the old pointer.
    delete_window(ed, false, 1);
    EXPECT_EQ(restore_window(ed, false, 1), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "[No such window exists]");
}

TEST_F(Windows, MoveWindowKeepsPointInView)
{
    load(numbered_lines(100), 23); // 22 rows
    put_point(3, 1);
    EXPECT_EQ(move_window_down(ed, true, 5), Status::True);
    EXPECT_EQ(win()->top_line, line(6));
    EXPECT_EQ(point(), (std::pair<int, int>(17, 0))) << "point out of view goes to the middle row";
    EXPECT_EQ(move_window_up(ed, true, 2), Status::True);
    EXPECT_EQ(win()->top_line, line(4));
    EXPECT_EQ(point(), (std::pair<int, int>(17, 0)));
    move_window_up(ed, true, 10);
    EXPECT_EQ(win()->top_line, line(1));
    // Past the end the move stops at the header, which stands for the position after the last
    // line; point goes there too.
    move_window_down(ed, true, 200);
    EXPECT_EQ(win()->top_line, buf->header);
    EXPECT_EQ(win()->dot_line, buf->header);
    EXPECT_TRUE(win()->flags & WIN_HARD);
}

TEST_F(Windows, RowOfPointAndWindowNumbers)
{
    load(numbered_lines(30), 23);
    win()->top_line = line(5);
    put_point(9, 0);
    EXPECT_EQ(window_row_of_point(ed), 5);
    put_point(31, 0);
    EXPECT_EQ(window_row_of_point(ed), 27);
    put_point(3, 0);
    EXPECT_EQ(window_row_of_point(ed), -1);
    split_current_window(ed, true, 2);
    EXPECT_EQ(window_number(ed), 2);
    EXPECT_EQ(screen_window_count(ed), 2);
}

TEST_F(Windows, ListingTakesTheWindowBelow)
{
    load(numbered_lines(30), 23);
    ed.vars.popflag = false;
    Buffer* list = new_buffer("[Buffers]", {"ACTN", "----"});
    put_point(4, 2);
    // The listing gets a window of its own by a split, while the window in use stays current. The
    // new window first counts for the old buffer and then for the listing, so both counts must end
    // at 1.
    ASSERT_EQ(show_buffer_in_window(ed, list), Status::True);
    ASSERT_EQ(screen_window_count(ed), 2);
    TextWindow* lw = nth(2);
    EXPECT_EQ(win(), nth(1));
    EXPECT_EQ(lw->buffer, list);
    EXPECT_EQ(lw->dot_line, list->first_line());
    EXPECT_EQ(lw->top_line, list->first_line());
    EXPECT_EQ(lw->mark_lines[0], nullptr);
    EXPECT_TRUE(list->modes & MODE_VIEW);
    EXPECT_EQ(buf->window_count, 1);
    EXPECT_EQ(list->window_count, 1);

    // Shown again: the window goes back to the start of the listing.
    lw->dot_line = list->last_line();
    // Marks left from the earlier showing would point into the old listing's lines, so showing it
    // again must clear them as well as point.
    lw->mark_lines[3] = list->last_line();
    ASSERT_EQ(show_buffer_in_window(ed, list), Status::True);
    EXPECT_EQ(lw->dot_line, list->first_line());
    EXPECT_EQ(lw->mark_lines[3], nullptr);

    // The last window to leave a buffer leaves its point in the buffer.
    lw->dot_line = list->last_line();
    lw->dot_offset = 3;
    // delete_window acts on the current window, so the listing's window is selected first. Its
    // buffer then has no window left, and point survives only because it is copied into the
    // buffer.
    select(2);
    delete_window(ed, false, 1);
    EXPECT_EQ(list->window_count, 0);
    EXPECT_EQ(list->dot_line, list->last_line());
    EXPECT_EQ(list->dot_offset, 3);
    EXPECT_EQ(ed.current_buffer(), buf);
}

// Windows are cut from the bottom. At 24 rows the window starting at row 25 is gone and the one at
// row 15 keeps 24 - 15 - 1 = 8 rows. At 16 rows that one would have 0, so it goes too and the
// first takes 15.
TEST_F(Windows, ChangeScreenSizeCutsAndGrowsWindows)
{
    load(numbered_lines(40), 31); // windows down to row 30
    split_current_window(ed, false, 1); // [0+14] [15+15]
    select(2);
    split_current_window(ed, false, 1); // [15+7] [23+7]
    select(2);
    grow_window(ed, true, 2); // [15+9] [25+5]
    select(3);
    ASSERT_EQ(slots(), (std::vector<Slot>{{0, 14}, {15, 9}, {25, 5}}));

    // The size must be given as an argument; 1 is too small and 101 is above the terminal's
    // maximum of 100 set by load().
    EXPECT_EQ(change_screen_size(ed, false, 24), Status::False);
    EXPECT_EQ(change_screen_size(ed, true, 1), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "%Screen size out of range");
    EXPECT_EQ(change_screen_size(ed, true, 101), Status::False);
    EXPECT_EQ(slots().size(), 3u);

    // Without memory for the new images nothing changes.
    ed.store.fail_alloc = [](size_t) { return true; };
    EXPECT_EQ(change_screen_size(ed, true, 24), Status::False);
    ed.store.fail_alloc = nullptr;
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 14}, {15, 9}, {25, 5}}));
    EXPECT_EQ(screen->rows, 31);

    // Cleared first, so that the check after the resize proves the command itself asked for the
    // repaint.
    ed.display.full_redraw = false;
    EXPECT_EQ(change_screen_size(ed, true, 24), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 14}, {15, 8}}));
    EXPECT_EQ(screen->rows, 24);
    EXPECT_EQ(win(), nth(1)) << "the current window went, so the first one is current";
    EXPECT_EQ(buf->window_count, 2);
    EXPECT_TRUE(ed.display.full_redraw);

    // A window that would keep only its mode line goes as well.
    EXPECT_EQ(change_screen_size(ed, true, 16), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 15}}));

    EXPECT_EQ(change_screen_size(ed, true, 40), Status::True);
    EXPECT_EQ(slots(), (std::vector<Slot>{{0, 39}}));
    EXPECT_EQ(change_screen_size(ed, true, 40), Status::True);
}

// The margin is a tenth of the width and the scroll size is what two margins leave: 80 gives 8 and
// 80 - 2*8 = 64. Without an argument the width becomes the terminal's maximum, 200.
TEST_F(Windows, ChangeScreenWidthSetsMarginAndScroll)
{
    load({"a"}, 23);
    EXPECT_EQ(change_screen_width(ed, true, 80), Status::True);
    EXPECT_EQ(screen->cols, 80);
    EXPECT_EQ(ed.term.margin, 8);
    EXPECT_EQ(ed.term.scroll_size, 64);
    EXPECT_TRUE(win()->flags & WIN_MOVE);
    EXPECT_EQ(change_screen_width(ed, true, 9), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "%Screen width out of range");
    EXPECT_EQ(change_screen_width(ed, true, 201), Status::False);
    EXPECT_EQ(change_screen_width(ed, false, 1), Status::True);
    EXPECT_EQ(screen->cols, 200);

    // Starting from 5 shows that the commands do set the origins: the wanted 7 ends up as 0 for
    // both.
    ed.term.row_origin = ed.term.col_origin = 5;
    change_screen_row(ed, true, 7);
    change_screen_column(ed, true, 7);
    EXPECT_EQ(ed.term.row_origin, 0);
    EXPECT_EQ(ed.term.col_origin, 0);
}

// The current window stays as it is while the other one pages. A page is its height less two
// lines, so 11 rows move the top line from 1 to 10; with an argument it moves by that many lines,
// from 10 back to 6.
TEST_F(Windows, ScrollNextPagesTheOtherWindow)
{
    load(numbered_lines(100), 23);
    split_current_window(ed, false, 1); // [0+10] [11+11]
    EXPECT_EQ(scroll_next_down(ed, false, 1), Status::True);
    EXPECT_EQ(win(), nth(1));
    EXPECT_EQ(win()->top_line, line(1));
    EXPECT_EQ(nth(2)->top_line, line(10)) << "11 rows less the overlap of 2";
    EXPECT_EQ(scroll_next_up(ed, true, 4), Status::True);
    EXPECT_EQ(nth(2)->top_line, line(6));
    EXPECT_EQ(win(), nth(1));
}

TEST_F(Windows, RedrawRequests)
{
    load({"a"}, 23);
    redraw_display(ed, true, -3);
    EXPECT_EQ(win()->force_row, -3);
    EXPECT_TRUE(win()->flags & WIN_FORCE);
    // With an argument this sets the row to 0, replacing the -3 left by redraw_display. Without
    // one, as below, it asks for the whole display.
    clear_and_redraw(ed, true, 4);
    EXPECT_EQ(win()->force_row, 0);
    ed.display.full_redraw = false;
    clear_and_redraw(ed, false, 1);
    EXPECT_TRUE(ed.display.full_redraw);
}

} // namespace
} // namespace kavro::testing
