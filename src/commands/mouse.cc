/*
 * Turns mouse events into editor actions: placing point, marking, copying, killing and yanking
 * regions, scrolling, and resizing or closing windows and screens. The press and release commands
 * make the event's cell relative to the front screen, find the window at its row, and compare it
 * with the cell, action and click count that earlier events left in ed.mouse. Code that needs the
 * previous cell reads it before store_cell replaces it, because a release is judged by where its
 * press was. The wheel works apart from that state.
 */
#include "commands/mouse.h"

#include <algorithm>

#include "commands/exit_commands.h"
#include "commands/region.h"
#include "display/display.h"
#include "display/screens.h"
#include "editor/editor.h"
#include "editor/movement.h"
#include "editor/wrap_rows.h"
#include "text/column.h"
#include "text/encoding.h"

namespace kavro {

namespace {

struct Cell {
    int row;
    int col;
};

bool inside(const Screen* s, int row, int col)
{
    // The bounds differ on purpose: row rows is the message line and belongs to the screen, while
    // column cols lies outside. With origin 0, 23 rows and 80 columns, rows 0 to 23 and columns 0
    // to 79 are inside.
    return row >= s->row_origin && row <= s->row_origin + s->rows && col >= s->col_origin &&
           col < s->col_origin + s->cols;
}

// A cell outside the front screen belongs to the first other screen that
// holds it; that screen comes to the front and no earlier cell counts.
void screen_at_cell(Editor& ed)
{
    Screen* front = ed.current_screen();
    int row = ed.vars.ypos, col = ed.vars.xpos;
    if (inside(front, row, col))
        return;
    for (Screen* s = front->next; s; s = s->next)
        if (inside(s, row, col)) {
            switch_to_screen(ed, s, false);
            // Row -1 lies in no window, so the next press restarts its click count and marks all
            // mode lines.
            ed.mouse.last_row = ed.mouse.last_col = -1;
            return;
        }
}

// The event's cell made relative to the front screen; $ypos and $xpos keep it.
Cell relative_cell(Editor& ed)
{
    const Screen* s = ed.current_screen();
    // Subtracted in place, so this may run only once per event, and after screen_at_cell, which
    // needs the absolute cell. With a row origin of 5, a $ypos of 12 becomes 7.
    ed.vars.ypos -= s->row_origin;
    ed.vars.xpos -= s->col_origin;
    return {ed.vars.ypos, ed.vars.xpos};
}

bool is_last_cell(const MouseState& m, Cell c) { return c.row == m.last_row && c.col == m.last_col; }

void store_cell(MouseState& m, Cell c)
{
    m.last_row = c.row;
    m.last_col = c.col;
}

void make_current(Editor& ed, TextWindow* w)
{
    ed.store.current_window = w;
    ed.store.current_buffer = w->buffer;
    take_encoding(ed.store, w->buffer);
}

// Point goes to the character shown at the cell, when the row shows a line.
// shifted is the window whose point line the last update shifted sideways.
void place_point(Editor& ed, TextWindow* w, Cell c, const TextWindow* shifted)
{
    Line* lp = line_at_row(ed, w, c.row);
    if (!lp)
        return;
    int col = c.col;
    // On a line shown shifted by 30, screen column 10 stands for column 40.
    if (w == shifted && lp == w->dot_line && ed.display.line_shift > 0)
        col += ed.display.line_shift;
    w->dot_line = lp;
    w->dot_offset = offset_at_cell(ed, w, lp, c.row, col);
    w->flags |= WIN_MOVE;
}

// A press: its window becomes current and point goes to the cell.
Status press_at(Editor& ed, Cell c, const TextWindow* noted)
{
    // Taken before make_current, since the sideways shift belongs to the window that was current
    // at the last update.
    TextWindow* before = ed.current_window();
    TextWindow* w = window_at_row(ed, c.row);
    if (!w)
        return Status::False;
    make_current(ed, w);
    if (w != noted)
        mark_all_mode_lines(ed);
    place_point(ed, w, c, before);
    return Status::True;
}

void scroll_sideways(TextWindow* w, int by)
{
    // Dragging left gives a positive amount. From first column 2, a drag 6 cells to the right
    // stops at 0 instead of -4.
    w->first_column = std::max(0, w->first_column + by);
}

int highlight_pair(const Editor& ed)
{
    // The highlight uses marks n and n + 1, so n may be at most NMARKS - 2; any other $hilight
    // value turns it off.
    int n = ed.vars.hilight;
    return n >= 0 && n <= NMARKS - 2 ? n : -1;
}

} // namespace

Status mouse_wheel(Editor& ed, int row, int col, int lines)
{
    const Screen* s = ed.current_screen();
    if (!s || col < s->col_origin || col >= s->col_origin + s->cols)
        return Status::False;
    // A row above the front screen becomes negative here, and window_at_row refuses it.
    TextWindow* w = window_at_row(ed, row - s->row_origin);
    if (!w)
        return Status::False;
    TextWindow* was = ed.current_window();
    // The window under the wheel is current only for the scroll; the former one returns whatever
    // the status.
    make_current(ed, w);
    Status status = move_window_down(ed, true, lines);
    make_current(ed, was);
    return status;
}

TextWindow* window_at_row(Editor& ed, int r)
{
    if (r < 0)
        return nullptr;
    int end = 0;
    for (TextWindow* w = ed.store.window_list; w; w = w->next) {
        // The extra row is the mode line. Windows of 10 and 8 rows hold rows 0 to 10 and 11 to 19;
        // row 20 is in neither.
        end += w->rows + 1;
        if (r < end)
            return w;
    }
    return nullptr;
}

Line* line_at_row(Editor& ed, TextWindow* w, int r)
{
    int d = r - w->top_row;
    if (d < 0 || d >= window_height_of(ed, *w) || !w->top_line)
        return nullptr;
    if (soft_wrapping(ed, *w))
        return wrap_row_at(ed, *w, d).line;
    Line* header = w->buffer->header;
    Line* lp = w->top_line;
    // Stops at the header, so a row below the end of the text gives the end of the buffer, not
    // null.
    for (; d > 0 && lp != header; --d)
        lp = lp->next;
    return lp;
}

int32_t offset_at_column(Editor& ed, TextWindow* w, const Line* lp, int c)
{
    int target = c - (ed.vars.linenums ? w->gutter : 0) + w->first_column; // the gutter is no text
    int col = 0;
    for (int32_t i = 0; i < lp->used;) {
        int32_t at = i;
        col = column_step(ed, lp, i, col); // a UTF-8 character whole
        // col is now the column just after the character at at. With tab stops every 8, target 5
        // in "a<tab>b" passes 1, then meets 8 and gives offset 1, the tab. A target in the gutter
        // gives 0, one past the end gives used.
        if (target < col)
            return at;
    }
    return lp->used;
}

int32_t offset_at_cell(Editor& ed, TextWindow* w, const Line* lp, int r, int c)
{
    if (!soft_wrapping(ed, *w))
        return offset_at_column(ed, w, lp, c);
    Row row = wrap_row_at(ed, *w, r - w->top_row);
    int text_col = c - (ed.vars.linenums ? w->gutter : 0);
    return wrap_offset_at(ed, *w, lp, row.start, text_col > 0 ? text_col : 0);
}

bool is_mode_line_row(Editor& ed, const TextWindow* w, int r)
{
    return w && ed.vars.modeflag && r == w->top_row + w->rows;
}

Status mouse_move_down(Editor& ed, bool, int)
{
    MouseState& m = ed.mouse;
    screen_at_cell(ed);
    Cell c = relative_cell(ed);
    // mouse_move_up leaves last_action alone, so a second press on the same cell counts as click 2
    // despite the release between.
    if (m.last_action != MOUSE_MOVE_DOWN || !is_last_cell(m, c))
        m.clicks = 0;
    ++m.clicks;
    TextWindow* noted = window_at_row(ed, m.last_row);
    store_cell(m, c);
    m.last_action = MOUSE_MOVE_DOWN;
    return press_at(ed, c, noted);
}

Status mouse_move_up(Editor& ed, bool, int)
{
    MouseState& m = ed.mouse;
    Cell c = relative_cell(ed);
    if (is_last_cell(m, c))
        return Status::False; // a click without movement does nothing more
    TextWindow* old = window_at_row(ed, m.last_row);
    if (!old)
        return Status::False;
    bool from_mode_line = is_mode_line_row(ed, old, m.last_row);
    TextWindow* now = window_at_row(ed, c.row);
    if (!now)
        return Status::False;
    // Pressed at row 10 and released at row 7, d is 3.
    int d = m.last_row - c.row; // positive when the mouse moved up
    int sideways = m.last_col - c.col;
    store_cell(m, c);
    bool scroll_sideways_too = sideways != 0 && (ed.vars.diagflag || d == 0);

    if (from_mode_line) {
        if (scroll_sideways_too) {
            scroll_sideways(old, sideways);
            old->flags |= WIN_HARD | WIN_MODE;
        }
        if (d == 0)
            return Status::True;
        // The last window's mode line has no window below it to trade rows with.
        if (!old->next)
            return Status::False;
        if (d > 0) {
            // An upward drag must end inside the same window, a downward one inside the next, so
            // the mode line never crosses a whole window.
            if (now != old)
                return Status::False;
            make_current(ed, old);
            return shrink_window(ed, true, d);
        }
        if (now != old->next)
            return Status::False;
        make_current(ed, old);
        return grow_window(ed, true, -d);
    }

    if (is_mode_line_row(ed, now, c.row) || now != old)
        return Status::False;
    if (scroll_sideways_too) {
        scroll_sideways(now, sideways);
        now->flags |= WIN_MODE;
    }
    return move_window_down(ed, true, d);
}

Status mouse_region_down(Editor& ed, bool, int)
{
    MouseState& m = ed.mouse;
    screen_at_cell(ed);
    Cell c = relative_cell(ed);
    // Releases count too. Without movement, press is 1 (set mark), release 2 (yank), press 3
    // (kill), release 4 (count cleared). After a drag the release starts again at 1 and copies, so
    // a press there is 2 and kills.
    if ((m.last_action != MOUSE_REGION_DOWN && m.last_action != MOUSE_REGION_UP) || !is_last_cell(m, c))
        m.clicks = 0;
    ++m.clicks;
    TextWindow* noted = window_at_row(ed, m.last_row);
    store_cell(m, c);
    m.last_action = MOUSE_REGION_DOWN;
    Status st = press_at(ed, c, noted);
    if (st != Status::True)
        return st;
    TextWindow* w = ed.current_window();
    if (m.clicks == 1) {
        int n = highlight_pair(ed);
        if (n >= 0) {
            w->mark_lines[n] = w->dot_line;
            w->mark_offsets[n] = w->dot_offset;
            // No end mark yet; mouse_move sets it once the mouse moves.
            w->mark_lines[n + 1] = nullptr;
            w->mark_offsets[n + 1] = 0;
        }
        return set_mark(ed, false, 0);
    }
    // Pressed again where the last region click was: kill the region, as a
    // kill of its own rather than a continuation of the last one.
    ed.loop.last_command_flags &= ~CF_KILL;
    return kill_region(ed, false, 0);
}

Status mouse_move(Editor& ed, bool, int)
{
    MouseState& m = ed.mouse;
    int n = highlight_pair(ed);
    if (n < 0 || m.last_action != MOUSE_REGION_DOWN)
        return Status::True;
    Cell c = relative_cell(ed);
    TextWindow* w = window_at_row(ed, m.last_row);
    // A press on a mode line or the message line starts no highlight.
    if (!w || is_mode_line_row(ed, w, m.last_row) || m.last_row == ed.current_screen()->rows)
        return Status::False;
    if (window_at_row(ed, c.row) != w)
        return Status::False;
    if (Line* lp = line_at_row(ed, w, c.row)) {
        // The highlight follows the mouse; the cell of the press stays the last cell.
        int col = c.col;
        if (w == ed.current_window() && lp == w->dot_line && ed.display.line_shift > 0)
            col += ed.display.line_shift;
        w->mark_lines[n + 1] = lp;
        w->mark_offsets[n + 1] = offset_at_cell(ed, w, lp, c.row, col);
    }
    return Status::True;
}

Status mouse_region_up(Editor& ed, bool, int)
{
    MouseState& m = ed.mouse;
    Cell c = relative_cell(ed);
    if ((m.last_action != MOUSE_REGION_DOWN && m.last_action != MOUSE_REGION_UP) || !is_last_cell(m, c))
        m.clicks = 0;
    ++m.clicks;
    int pressed_row = m.last_row;
    TextWindow* old = window_at_row(ed, pressed_row);
    bool from_mode_line = is_mode_line_row(ed, old, pressed_row);
    store_cell(m, c);
    m.last_action = MOUSE_REGION_UP;

    if (from_mode_line)
        return delete_window(ed, true, 0); // the press made that window current

    Screen* front = ed.current_screen();
    int message_row = front->rows;
    if (pressed_row != message_row) {
        TextWindow* before = ed.current_window();
        TextWindow* w = window_at_row(ed, c.row);
        if (!w)
            return Status::False;
        make_current(ed, w);
        // From the third click on, the release follows a kill, and point stays where that left it.
        if (m.clicks < 3)
            place_point(ed, w, c, before);
        // A release in another window only selects it and places point; nothing is copied or
        // yanked.
        if (w != old) {
            mark_all_mode_lines(ed);
            return Status::True;
        }
        if (m.clicks == 1)
            return copy_region(ed, false, 0); // released at another cell: copy what was dragged over
        if (m.clicks == 2)
            return yank(ed, false, 1); // released where pressed
        m.clicks = 0;
        return Status::True;
    }
    if (c.row == message_row) {
        // Pressed and released on the message line: close the front screen.
        if (!front->next)
            return exit_kavro(ed, false, 0);
        // Another screen must be in front before this one is unlinked and freed.
        switch_to_screen(ed, front->next, false);
        unlink_screen(ed, front);
        free_screen(ed, front);
    }
    return Status::True;
}

Status mouse_resize_screen(Editor& ed, bool, int)
{
    screen_at_cell(ed);
    Cell c = relative_cell(ed);
    // Cells count from 0, so a release at column 79, row 23 asks for 80 by 24.
    change_screen_width(ed, true, c.col + 1);
    change_screen_size(ed, true, c.row + 1);
    return Status::True;
}

} // namespace kavro
