/*
 * Keeps the text windows of a screen stacked from top to bottom in a linked list and carries out
 * the commands that split, delete, resize, switch and scroll them. Each window owns its text rows
 * plus one row below them, and together they must fill the screen exactly. Commands that change
 * the layout or the current window finish through done(), which asserts that rule. The current
 * window is recorded in the store and in the screen, so switching goes through
 * make_window_current. Most commands only adjust row numbers and line pointers and set flags such
 * as WIN_HARD for the display to act on.
 */
#include "editor/windows.h"

#include <cassert>

#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/movement.h"
#include "editor/wrap_rows.h"
#include "text/encoding.h"
#include "text/undo.h"

namespace kavro {

// Layout.

bool window_layout_ok(const Screen& s)
{
    if (!s.first_window)
        return false;
    // Holds the row where the next window must start. On a 24-row screen, two windows of 11 rows
    // start at 0 and 12, and the walk ends at 24, which must equal s.rows.
    int row = 0;
    for (const TextWindow* w = s.first_window; w; w = w->next) {
        // Zero text rows are allowed, because without mode lines a window may consist of its extra
        // row alone.
        if (w->top_row != row || w->rows < 0 || !w->buffer)
            return false;
        row = w->top_row + w->rows + 1;
    }
    return row == s.rows;
}

static bool in_window_list(const Screen* s, const TextWindow* w)
{
    for (const TextWindow* p = s->first_window; p; p = p->next)
        if (p == w)
            return true;
    return false;
}

// The parameter is marked maybe_unused because a build with NDEBUG drops the assertions, and with
// them every use of ed.
void check_window_layout([[maybe_unused]] Editor& ed)
{
    assert(ed.current_screen() && window_layout_ok(*ed.current_screen()));
    // The store keeps its own copy of the list head and of the current buffer; both must agree
    // with the screen and the current window.
    assert(ed.store.window_list == ed.current_screen()->first_window);
    assert(in_window_list(ed.current_screen(), ed.current_window()));
    assert(ed.current_buffer() == ed.current_window()->buffer);
}

// Every window command ends here, so a broken layout shows at once.
static Status done(Editor& ed, Status s)
{
    check_window_layout(ed);
    return s;
}

// The list head must be changed through here: for the current screen the store's window_list has
// to follow, or check_window_layout fails.
static void set_first_window(Editor& ed, Screen* s, TextWindow* w)
{
    s->first_window = w;
    if (s == ed.current_screen())
        ed.store.window_list = w;
}

// Gives null both for the first window and for one that is not in the list, so callers treat null
// as "no window above".
static TextWindow* window_before(const Screen* s, const TextWindow* w)
{
    TextWindow* p = s->first_window;
    if (p == w)
        return nullptr;
    while (p && p->next != w)
        p = p->next;
    return p;
}

static TextWindow* last_window(const Screen* s)
{
    TextWindow* w = s->first_window;
    while (w && w->next)
        w = w->next;
    return w;
}

// Ends the window's hold on its buffer. When the last window showing it lets go, the window's
// position is copied into the buffer, so that it outlives the window. Calling it again does
// nothing, since the buffer pointer is then null.
void release_window_buffer(Editor&, TextWindow* w)
{
    Buffer* b = w->buffer;
    if (!b)
        return;
    if (b->window_count > 0 && --b->window_count == 0)
        static_cast<Position&>(*b) = static_cast<const Position&>(*w);
    w->buffer = nullptr;
}

// Frees the window but does not unlink it; callers repair the list and choose a new current window
// themselves. The saved and last-scrolled pointers are cleared first so that neither is left
// pointing at freed memory.
void free_text_window(Editor& ed, TextWindow* w)
{
    release_window_buffer(ed, w);
    if (ed.windows.saved_window == w)
        ed.windows.saved_window = nullptr;
    if (ed.display.last_scroll_window == w)
        ed.display.last_scroll_window = nullptr;
    editor_delete(w);
}

// Window, buffer and encoding change together here. Setting only one of them would let commands
// edit one buffer while the display shows another. The window must already have a buffer and
// belong to the current screen.
void make_window_current(Editor& ed, TextWindow* w)
{
    ed.store.current_window = w;
    ed.current_screen()->current_window = w;
    ed.store.current_buffer = w->buffer;
    take_encoding(ed.store, w->buffer);
    ed.up.mark_all_mode_lines(ed);
}

// Lines from the window's top line down to point, or limit + 1 when point
// is not among the first limit + 1 of them.
static int lines_to_point(const TextWindow* w, int limit)
{
    const Line* lp = w->top_line;
    for (int d = 0; d <= limit; ++d) {
        // Tested before the header check, so point on the header, just past the last line, still
        // counts as found.
        if (lp == w->dot_line)
            return d;
        if (lp == w->buffer->header)
            break;
        lp = lp->next;
    }
    return limit + 1;
}

// Queries.

int window_row_of_point(Editor& ed)
{
    // Point may stand above the top line until the next update reframes;
    // walking both ways at once costs only the distance either way.
    if (TextWindow* cw = ed.current_window(); soft_wrapping(ed, *cw)) { // the shown row
        // A negative result means point is not among the rows asked for; the count by whole lines
        // below then answers instead.
        int r = wrap_row_of(ed, *cw, cw->dot_line, cw->dot_offset, cw->rows + 1);
        if (r >= 0)
            return 1 + r;
    }
    const TextWindow* w = ed.current_window();
    const Buffer* b = w->buffer;
    const Line* down = w->top_line;
    const Line* up = w->top_line;
    // The result counts from 1 at the top line. Point two lines below it gives 3, one line above
    // it gives 0, and two lines above gives -1. If both ends of the buffer are reached without
    // meeting point, the answer is 1.
    for (int d = 0;; ++d) {
        if (down == w->dot_line)
            return 1 + d;
        if (up == w->dot_line)
            return 1 - d;
        bool down_done = down == b->header;
        bool up_done = up->prev == b->header;
        if (down_done && up_done)
            return 1;
        if (!down_done)
            down = down->next;
        if (!up_done)
            up = up->prev;
    }
}

int window_number(Editor& ed)
{
    int k = 1;
    for (const TextWindow* w = ed.current_screen()->first_window; w && w != ed.current_window(); w = w->next)
        ++k;
    return k;
}

int screen_window_count(Editor& ed)
{
    int k = 0;
    for (const TextWindow* w = ed.current_screen()->first_window; w; w = w->next)
        ++k;
    return k;
}

// Splitting and deleting.

Status split_current_window(Editor& ed, bool f, int n)
{
    TextWindow* cw = ed.current_window();
    // One row goes to the new border. With mode lines each half needs a text row, hence 3; without
    // them the upper half may have 0 rows, so 2 is enough.
    if (cw->rows < (ed.vars.modeflag ? 3 : 2)) {
        message_write(ed, "Cannot split a %d line window", cw->rows);
        return Status::False;
    }
    // Allocated before anything is changed, so running out of memory leaves the layout as it was.
    TextWindow* nw = editor_new<TextWindow>(ed);
    if (!nw)
        return refuse_for_memory(ed);
    Screen* s = ed.current_screen();
    Buffer* b = cw->buffer;
    static_cast<Position&>(*nw) = static_cast<const Position&>(*cw);
    nw->buffer = b;
    ++b->window_count;
    nw->flags = 0;
    nw->force_row = 0;
    nw->fore_color = ed.store.global_fore_color;
    nw->back_color = ed.store.global_back_color;

    // The halves and the border add up to the old height: 22 rows become 10 above and 11 below,
    // plus 1.
    int upper = (cw->rows - 1) / 2;
    int lower = cw->rows - upper - 1;
    int d = lines_to_point(cw, cw->rows);
    Line* top = cw->top_line;
    // Without an argument the current window keeps the half where point is shown; argument 1
    // forces the upper half and any other argument the lower.
    if ((!f && d <= upper) || (f && n == 1)) {
        // The current window keeps the upper part.
        cw->rows = upper;
        nw->next = cw->next;
        cw->next = nw;
        nw->top_row = cw->top_row + upper + 1;
        nw->rows = lower;
        // Point stood exactly on the row that becomes the border, so the text moves up one line to
        // keep it visible in the upper half.
        if (d == upper)
            top = lines_down(b, top, 1);
    } else {
        // The current window takes the lower part.
        TextWindow* before = window_before(s, cw);
        nw->next = cw;
        if (before)
            before->next = nw;
        else
            set_first_window(ed, s, nw);
        nw->top_row = cw->top_row;
        nw->rows = upper;
        cw->top_row += upper + 1;
        cw->rows = lower;
        // The lower half starts upper + 1 rows further down, so skipping as many lines leaves its
        // text where it was on the screen. The new window above gets the same top line.
        top = lines_down(b, top, upper + 1);
    }
    cw->top_line = nw->top_line = top;
    cw->flags |= WIN_HARD | WIN_MODE;
    nw->flags |= WIN_HARD | WIN_MODE;
    return done(ed, Status::True);
}

Status delete_window(Editor& ed, bool, int)
{
    Screen* s = ed.current_screen();
    TextWindow* cw = ed.current_window();
    if (!s->first_window->next) {
        message_write(ed, "Can not delete this window");
        return Status::False;
    }
    TextWindow* chosen = nullptr;
    // The top window's rows go to the window below it, whose top row becomes 0; any other window's
    // rows go to the one directly above.
    if (cw->top_row == 0) {
        for (TextWindow* w = s->first_window; w && !chosen; w = w->next)
            if (w->top_row == cw->rows + 1)
                chosen = w;
        if (chosen)
            chosen->top_row = 0;
    } else {
        for (TextWindow* w = s->first_window; w && !chosen; w = w->next)
            if (w->top_row + w->rows == cw->top_row - 1)
                chosen = w;
    }
    if (!chosen)
        return done(ed, Status::False);
    // The extra 1 is the border row that disappears: 10 rows taking over a window of 11 become 22.
    chosen->rows += cw->rows + 1;
    if (TextWindow* before = window_before(s, cw))
        before->next = cw->next;
    else
        set_first_window(ed, s, cw->next);
    // Must come after the unlinking above and before the switch, which replaces the current-window
    // pointers that still name the freed window.
    free_text_window(ed, cw);
    make_window_current(ed, chosen);
    chosen->flags |= WIN_HARD;
    return done(ed, Status::True);
}

Status delete_other_windows(Editor& ed, bool, int)
{
    Screen* s = ed.current_screen();
    TextWindow* cw = ed.current_window();
    for (TextWindow* w = s->first_window; w;) {
        // Read before the window is freed, as its link is gone afterwards.
        TextWindow* next = w->next;
        if (w != cw)
            free_text_window(ed, w);
        w = next;
    }
    cw->next = nullptr;
    set_first_window(ed, s, cw);
    // The text stays on the screen rows where it was.
    cw->top_line = lines_up(cw->buffer, cw->top_line, cw->top_row);
    cw->top_row = 0;
    cw->rows = s->rows - 1;
    cw->flags |= WIN_HARD | WIN_MODE;
    return done(ed, Status::True);
}

// Resizing.

namespace {

// Moves the border between the current window and its neighbour (the one
// below, or above for the last window) so the current window gains d rows
// (loses them for d < 0); the window giving rows must keep one text row.
Status move_window_border(Editor& ed, int d)
{
    Screen* s = ed.current_screen();
    TextWindow* cw = ed.current_window();
    if (!s->first_window->next) {
        message_write(ed, "Only one window");
        return Status::False;
    }
    bool below = cw->next != nullptr;
    TextWindow* nb = below ? cw->next : window_before(s, cw);
    const TextWindow* giver = d > 0 ? nb : cw;
    long n = d < 0 ? -static_cast<long>(d) : d;
    // With mode lines a giver of 5 rows can give at most 4; without them it can give all 5 and
    // remain with 0 text rows.
    if (giver->rows + (ed.vars.modeflag ? 0 : 1) <= n) {
        message_write(ed, "Impossible change");
        return Status::False;
    }
    if (below) {
        // The neighbour's top line moves by as many lines as its top row, so the text that stays
        // visible does not shift on the screen.
        nb->top_line = d > 0 ? lines_down(nb->buffer, nb->top_line, n) : lines_up(nb->buffer, nb->top_line, n);
        nb->top_row += d;
    } else {
        // For the last window it is its own top edge that moves: gaining rows shows earlier lines
        // above, losing them hides lines from the top.
        cw->top_line = d > 0 ? lines_up(cw->buffer, cw->top_line, n) : lines_down(cw->buffer, cw->top_line, n);
        cw->top_row -= d;
    }
    cw->rows += d;
    nb->rows -= d;
    cw->flags |= WIN_HARD | WIN_MODE;
    nb->flags |= WIN_HARD | WIN_MODE;
    return done(ed, Status::True);
}

} // namespace

Status grow_window(Editor& ed, bool f, int n)
{
    if (n < 0)
        return shrink_window(ed, f, negate_count(n));
    return move_window_border(ed, n);
}

Status shrink_window(Editor& ed, bool f, int n)
{
    if (n < 0)
        return grow_window(ed, f, negate_count(n));
    return move_window_border(ed, -n);
}

Status resize_window(Editor& ed, bool f, int n)
{
    TextWindow* cw = ed.current_window();
    if (!f || n == cw->rows)
        return Status::True;
    long d = static_cast<long>(n) - cw->rows;
    // Keeps the difference within int and leaves room to negate it, since a negative one goes on
    // to shrink_window. Asking for 5 rows in a window of 8 gives -3.
    if (d < INT32_MIN + 1)
        d = INT32_MIN + 1;
    return grow_window(ed, true, static_cast<int>(d));
}

// Switching.

Status next_window(Editor& ed, bool f, int n)
{
    Screen* s = ed.current_screen();
    TextWindow* w;
    if (!f) {
        w = ed.current_window()->next;
        if (!w)
            w = s->first_window;
    } else {
        int count = screen_window_count(ed);
        // A negative number counts from the bottom: with 3 windows, -1 gives 3 and -3 gives 1.
        // Zero stays 0 and is refused below.
        int k = n < 0 ? count + n + 1 : n;
        if (k < 1 || k > count) {
            message_write(ed, "Window number out of range");
            return Status::False;
        }
        w = s->first_window;
        while (--k > 0)
            w = w->next;
    }
    make_window_current(ed, w);
    return done(ed, Status::True);
}

Status previous_window(Editor& ed, bool f, int n)
{
    // With an argument this numbers windows from the bottom, so 1 selects the last window, rather
    // than stepping back n times.
    if (f)
        return next_window(ed, true, negate_count(n));
    Screen* s = ed.current_screen();
    TextWindow* w = window_before(s, ed.current_window());
    if (!w)
        w = last_window(s);
    make_window_current(ed, w);
    return done(ed, Status::True);
}

Status save_window(Editor& ed, bool, int)
{
    ed.windows.saved_window = ed.current_window();
    return Status::True;
}

Status restore_window(Editor& ed, bool, int)
{
    TextWindow* w = ed.windows.saved_window;
    // The saved window may belong to another screen; only one in the current screen's list can be
    // made current.
    if (w && in_window_list(ed.current_screen(), w)) {
        make_window_current(ed, w);
        return done(ed, Status::True);
    }
    message_write(ed, "[No such window exists]");
    return Status::False;
}

// Scrolling.

namespace {

// A soft-wrapped window scrolls by shown rows (n > 0: the text moves down);
// point stays unless it leaves the window, then goes to its middle row.
Status scroll_rows(Editor& ed, TextWindow& w, int n)
{
    Row top = wrap_top(ed, w);
    if (n > 0)
        wrap_rows_back(ed, w, top, n);
    // Runs only for a negative n, counting up to 0, and stops early when there is no further row
    // to step to.
    for (; n < 0 && wrap_next_row(ed, w, top); ++n) {
    }
    wrap_set_top(ed, w, top);
    w.flags |= WIN_HARD;
    if (wrap_row_of(ed, w, w.dot_line, w.dot_offset, w.rows) >= 0)
        return Status::True;
    Row mid = wrap_row_at(ed, w, w.rows / 2);
    w.dot_line = mid.line;
    w.dot_offset = mid.start;
    return Status::True;
}

} // namespace

Status move_window_up(Editor& ed, bool, int n)
{
    TextWindow* w = ed.current_window();
    Buffer* b = w->buffer;
    if (soft_wrapping(ed, *w))
        return done(ed, scroll_rows(ed, *w, n));
    if (n > 0)
        w->top_line = lines_up(b, w->top_line, n);
    else if (n < 0)
        w->top_line = lines_down(b, w->top_line, negate_count(n));
    w->flags |= WIN_HARD;
    const Line* lp = w->top_line;
    // Point stays put if its line is still among the window's lines. Otherwise it goes to the
    // start of the line rows / 2 below the top: the fifth line below it in a window of 10.
    for (int i = 0; i < w->rows; ++i) {
        if (lp == w->dot_line)
            return done(ed, Status::True);
        if (lp == b->header)
            break;
        lp = lp->next;
    }
    w->dot_line = lines_down(b, w->top_line, w->rows / 2);
    w->dot_offset = 0;
    return done(ed, Status::True);
}

Status move_window_down(Editor& ed, bool f, int n) { return move_window_up(ed, f, negate_count(n)); }

// The paging command works on the current window, so the next one is made current for the moment.
// Both switches wrap around; with a single window it scrolls that window itself.
Status scroll_next_up(Editor& ed, bool f, int n)
{
    next_window(ed, false, 1);
    previous_page(ed, f, n);
    return previous_window(ed, false, 1);
}

Status scroll_next_down(Editor& ed, bool f, int n)
{
    next_window(ed, false, 1);
    next_page(ed, f, n);
    return previous_window(ed, false, 1);
}

Status redraw_display(Editor& ed, bool f, int n)
{
    TextWindow* w = ed.current_window();
    // Only records the wanted row; no line pointers move until the display handles WIN_FORCE.
    w->force_row = f ? n : 0;
    w->flags |= WIN_FORCE;
    return Status::True;
}

Status clear_and_redraw(Editor& ed, bool f, int)
{
    if (f) {
        TextWindow* w = ed.current_window();
        w->force_row = 0;
        w->flags |= WIN_FORCE;
    } else {
        ed.display.full_redraw = true;
    }
    return Status::True;
}

// Listings.

void show_from_first_line(Editor& ed, Buffer* b)
{
    for (TextWindow* w = ed.current_screen() ? ed.current_screen()->first_window : nullptr; w; w = w->next) {
        if (w->buffer != b)
            continue;
        w->top_line = w->dot_line = b->first_line();
        w->dot_offset = 0;
        // A window that has just been given this buffer still holds lines of its former one in its
        // top line, point and marks, so all of them are reset together.
        w->mark_lines.fill(nullptr);
        w->mark_offsets.fill(0);
        w->flags |= WIN_HARD | WIN_MODE;
    }
}

Status show_buffer_in_window(Editor& ed, Buffer* b)
{
    Screen* s = ed.current_screen();
    bool shown = false;
    for (TextWindow* w = s->first_window; w && !shown; w = w->next)
        shown = w->buffer == b;
    if (!shown) {
        if (ed.vars.popflag) {
            ed.up.show_buffer_paged(ed, b);
            return Status::True;
        }
        // A lone window is split first, which guarantees a window other than the current one for
        // the listing.
        if (!s->first_window->next && !ok(split_current_window(ed, false, 1)))
            return Status::False;
        TextWindow* w = s->first_window;
        if (w == ed.current_window())
            w = w->next;
        // Must run while the window still names its old buffer, so that buffer's count drops and
        // its position is kept.
        release_window_buffer(ed, w);
        w->buffer = b;
        ++b->window_count;
    }
    show_from_first_line(ed, b);
    b->modes |= MODE_VIEW;
    ed.up.mark_all_mode_lines(ed);
    return done(ed, Status::True);
}

// Screen size.

Status change_screen_size(Editor& ed, bool f, int n)
{
    if (!f)
        return Status::False;
    Screen* s = ed.current_screen();
    // Two rows are the least that hold one text row and the row below it.
    if (n < 2 || n > ed.term.max_rows) {
        message_write(ed, "%%Screen size out of range");
        return Status::False;
    }
    if (n == s->rows)
        return Status::True;
    // The images come first: when they cannot be had, nothing has changed.
    int old_rows = s->rows;
    if (!ed.up.resize_screen_images(ed, *s, n, s->cols))
        return Status::False;
    s->rows = n;
    if (n > old_rows) {
        TextWindow* w = last_window(s);
        w->rows = n - w->top_row - 1;
        w->flags |= WIN_HARD | WIN_MODE;
    } else {
        // A window left without a text row (while mode lines are shown) goes,
        // with every window below it; the last one left reaches the new end.
        int min_rows = ed.vars.modeflag ? 1 : 0;
        bool current_gone = false;
        for (TextWindow* w = s->first_window; w; w = w->next) {
            // With mode lines, take windows starting at rows 0 and 12. Shrinking to 14 rows keeps
            // the second with 1 text row; shrinking to 13 removes it, since 12 + 1 > 12, and the
            // first grows to 12 rows.
            if (w->next && w->next->top_row + min_rows > n - 1) {
                for (TextWindow* gone = w->next; gone;) {
                    TextWindow* next = gone->next;
                    // Noted before the window is freed; the switch itself waits until the list and
                    // the heights are final.
                    current_gone |= gone == ed.current_window();
                    free_text_window(ed, gone);
                    gone = next;
                }
                w->next = nullptr;
            }
            if (!w->next || w->top_row + w->rows >= n - 1) {
                w->rows = n - w->top_row - 1;
                w->flags |= WIN_HARD | WIN_MODE;
            }
        }
        if (current_gone)
            make_window_current(ed, s->first_window);
    }
    ed.display.full_redraw = true;
    return done(ed, Status::True);
}

Status change_screen_width(Editor& ed, bool f, int n)
{
    int width = f ? n : ed.term.max_cols;
    if (width < 10 || width > ed.term.max_cols) {
        message_write(ed, "%%Screen width out of range");
        return Status::False;
    }
    Screen* s = ed.current_screen();
    if (!ed.up.resize_screen_images(ed, *s, s->rows, width))
        return Status::False;
    // A width of 80 gives a margin of 8 and a scroll size of 64, leaving one margin on either
    // side.
    ed.term.margin = width / 10;
    ed.term.scroll_size = width - 2 * ed.term.margin;
    for (TextWindow* w = s->first_window; w; w = w->next)
        w->flags |= WIN_HARD | WIN_MODE | WIN_MOVE;
    ed.display.full_redraw = true;
    return done(ed, Status::True);
}

Status change_screen_row(Editor& ed, bool, int)
{
    ed.term.row_origin = 0;
    return Status::True;
}

Status change_screen_column(Editor& ed, bool, int)
{
    ed.term.col_origin = 0;
    return Status::True;
}

} // namespace kavro
