// The display update: reframing, rebuilding the rows that the window flags
// ask for, sideways scrolling and writing the changed spans.
#include <algorithm>
#include <cstdint>

#include "display/display.h"
#include "display/wrap_display.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/wrap_rows.h"
#include "text/chars.h"
#include "text/column.h"
#include "text/encoding.h"

namespace kavro {

namespace {

// Never past the screen's last row, even while a layout is being changed.
int window_height(const Editor& ed, const TextWindow& w)
{
    int h = w.rows + (ed.vars.modeflag ? 0 : 1);
    int room = ed.term.rows - w.top_row;
    return h < room ? h : (room > 0 ? room : 0);
}

// The window's rows counted from its top line down to lp; -1 when lp is not shown.
int row_of_line(const Editor& ed, const TextWindow& w, const Line* lp)
{
    const Line* header = w.buffer->header;
    const Line* l = w.top_line;
    int h = window_height(ed, w);
    for (int r = 0; r < h; ++r) {
        if (l == lp)
            return r;
        if (l == header)
            break;
        l = l->next;
    }
    return -1;
}

void display_fault(Editor& ed, const char* text)
{
    message_force(ed, text);
    get_key(ed);
}

// Chooses a new top line when point has left the window (or a new frame was asked for).
void reframe(Editor& ed, TextWindow& w)
{
    int h = window_height(ed, w);
    if (soft_wrapping(ed, w)) {
        wrap_reframe(ed, w, h);
        return;
    }
    Line* header = w.buffer->header;
    if (!(w.flags & WIN_FORCE) && h > 0 && row_of_line(ed, w, w.dot_line) >= 0)
        return;
    int row = -1;
    if (ed.vars.sscroll && !(w.flags & WIN_FORCE)) {
        Line* old_top = w.top_line;
        Line* down = old_top;
        Line* up = old_top;
        while (row < 0) {
            if (down == header && up == header)
                break;
            if (down != header) {
                down = down->next;
                if (down == w.dot_line) {
                    row = h - 1;
                    break;
                }
            }
            if (up != header) {
                up = up->prev;
                // Reaching the header going up is the top of the buffer, not its end.
                if (up != header && up == w.dot_line) {
                    row = 0;
                    break;
                }
            }
            if (down == old_top || up == old_top) {
                display_fault(ed, "[Display fault: point is not in its buffer]");
                break;
            }
        }
    }
    if (row < 0)
        row = frame_row(w, h);
    if (row < 0) {
        display_fault(ed, "[Display fault: negative window row]");
        row = 0;
    }
    Line* lp = w.dot_line;
    for (int i = 0; i < row && lp->prev != header; ++i)
        lp = lp->prev;
    w.top_line = lp;
    w.flags = static_cast<uint8_t>((w.flags & ~WIN_FORCE) | WIN_HARD);
}

} // namespace

int frame_row(const TextWindow& w, int h)
{
    int f = w.force_row;
    if (f > 0)
        return f - 1 < h - 1 ? f - 1 : h - 1;
    if (f < 0)
        return h + f > 0 ? h + f : 0;
    return h / 2;
}

void reframe_window(Editor& ed, TextWindow& w)
{
    if (!w.buffer || !w.dot_line)
        return;
    if (!w.top_line)
        w.top_line = w.dot_line;
    reframe(ed, w);
}

namespace {

void rebuild_all_rows(Editor& ed, TextWindow& w)
{
    if (soft_wrapping(ed, w)) {
        wrap_rebuild_rows(ed, w, window_height(ed, w));
        return;
    }
    const Line* header = w.buffer->header;
    const Line* lp = w.top_line;
    int h = window_height(ed, w);
    for (int r = 0; r < h; ++r) {
        build_window_row(ed, w, w.top_row + r, lp, 0, false);
        if (lp != header)
            lp = lp->next;
    }
}

void rebuild_point_row(Editor& ed, TextWindow& w)
{
    if (soft_wrapping(ed, w)) { // an edit may change the rows of every line below
        rebuild_all_rows(ed, w);
        return;
    }
    int r = row_of_line(ed, w, w.dot_line);
    if (r >= 0)
        build_window_row(ed, w, w.top_row + r, w.dot_line, 0, true);
}

// The column of point's offset; the column cache keeps it from one update
// to the next while the line does not change before point.
int32_t point_column(Editor& ed, const TextWindow& w) { return display_column(ed, w.dot_line, w.dot_offset); }

// The offset a row of lp is drawn from when col is its first column, and
// that offset's column. On point's line the walk goes back from point while
// no tab (whose width depends on what precedes it) is in the way, nor in
// UTF-8 text a character above 127 (or one its marks follow).
int32_t first_shown_offset(Editor& ed, const TextWindow& w, const Line* lp, int32_t col, int32_t& start_col)
{
    if (lp == w.dot_line && w.dot_offset <= lp->used) {
        const bool utf8 = ed.store.utf8;
        int32_t c = point_column(ed, w);
        int32_t i = w.dot_offset;
        bool tab_free = true;
        while (c > col && i > 0) {
            int ch = lp->at(i - 1);
            if (ch == '\t' || (utf8 && (ch >= 0x80 || (i < lp->used && lp->at(i) >= 0x80)))) {
                tab_free = false;
                break;
            }
            c -= display_width(ed, ch, 0);
            --i;
        }
        if (tab_free && c <= col) {
            start_col = c;
            return i;
        }
    }
    return offset_at_column(ed, lp, col, start_col);
}

void place_point_in_text(Editor& ed, TextWindow& w, int32_t gutter);

// Where point shows, and the sideways scroll that keeps it on the screen.
void place_point(Editor& ed, TextWindow& w)
{
    if (soft_wrapping(ed, w)) {
        wrap_place_point(ed, w);
        return;
    }
    int32_t g = gutter_width(ed, w);
    place_point_in_text(ed, w, g);
    ed.display.point_col += g;
}

// The same in the columns right of the gutter.
void place_point_in_text(Editor& ed, TextWindow& w, int32_t gutter)
{
    DisplayState& d = ed.display;
    int cols = ed.term.cols - gutter;
    // A jump wider than the text columns (the terminal shrank after $hjump
    // was set, or a gutter takes some) would put point past the other side.
    int hjump = std::clamp(ed.vars.hjump, 1, std::max(1, cols - 1));
    int r = row_of_line(ed, w, w.dot_line);
    d.point_row = w.top_row + (r < 0 ? 0 : r);
    d.point_col = point_column(ed, w) - w.first_column;
    if (d.point_col < 0) {
        // Back by whole jumps until point shows, or to the first column.
        int64_t jumps = (-static_cast<int64_t>(d.point_col) + hjump - 1) / hjump;
        int first = static_cast<int>(std::max<int64_t>(0, w.first_column - jumps * hjump));
        d.point_col += w.first_column - first;
        w.first_column = first;
        w.flags |= WIN_HARD | WIN_MODE;
    }
    if (ed.vars.hscroll) {
        d.line_shift = 0;
        if (d.point_col >= cols - 1) {
            int steps = (d.point_col - (cols - 1)) / hjump + 1;
            d.point_col -= steps * hjump;
            w.first_column += steps * hjump;
            w.flags |= WIN_HARD | WIN_MODE;
        }
        return;
    }
    if (d.point_col < cols - 1) {
        d.line_shift = 0;
        return;
    }
    int scroll = ed.term.scroll_size > 0 ? ed.term.scroll_size : 1;
    d.line_shift = d.point_col - ((d.point_col - cols) % scroll) - ed.term.margin + 1;
    if (r < 0)
        return;
    build_window_row(ed, w, d.point_row, w.dot_line, d.line_shift, true);
    VideoLine* v = virtual_row(ed, d.point_row);
    v->flags |= VL_CHANGED | VL_EXTENDED;
    set_cell(v, ed.term.cols, gutter, '$');
}

// Rows shifted for a point line that point has left are shown unshifted again.
void restore_shifted_rows(Editor& ed, Screen& s)
{
    DisplayState& d = ed.display;
    for (TextWindow* w = s.first_window; w; w = w->next) {
        if (!w->buffer || !w->top_line || soft_wrapping(ed, *w))
            continue;
        EncodingOf encoding(ed.store, w->buffer);
        int h = window_height(ed, *w);
        const Line* header = w->buffer->header;
        const Line* lp = w->top_line;
        for (int r = 0; r < h; ++r) {
            int row = w->top_row + r;
            VideoLine* v = virtual_row(ed, row);
            if ((v->flags & VL_EXTENDED) &&
                !(w == ed.store.current_window && &s == ed.store.screen_list && row == d.point_row &&
                  d.line_shift > 0)) {
                build_window_row(ed, *w, row, lp, 0, true);
                v->flags = (v->flags & ~VL_EXTENDED) | VL_CHANGED;
            }
            if (lp != header)
                lp = lp->next;
        }
    }
}

void refresh_screen(Editor& ed, Screen& s, bool front)
{
    DisplayState& d = ed.display;
    select_screen_for_display(ed, s);
    if (front) {
        if (ed.store.window_list)
            s.first_window = ed.store.window_list;
        else
            ed.store.window_list = s.first_window;
    }
    TextWindow* cw = s.current_window;
    int32_t first_column = cw ? cw->first_column : 0;
    int scroll_request = 0;
    for (TextWindow* w = s.first_window; w; w = w->next) {
        // A move within a line may take point off the rows of a wrapped window.
        if ((!w->flags && !soft_wrapping(ed, *w)) || !w->buffer || !w->dot_line)
            continue;
        EncodingOf encoding(ed.store, w->buffer); // each window in the encoding of its buffer
        reframe_window(ed, *w);
        if (gutter_prepare(ed, *w))
            w->flags |= WIN_HARD;
        uint8_t f = w->flags;
        if ((f & ~WIN_MODE) == WIN_EDIT) {
            d.syntax_changed_below = false;
            rebuild_point_row(ed, *w);
            if (d.syntax_changed_below)
                rebuild_all_rows(ed, *w); // the edit changed how the lines below start
        } else if (f & ~WIN_MOVE)
            rebuild_all_rows(ed, *w);
        if (f & WIN_MODE)
            build_mode_line(ed, *w);
        if (w == cw) {
            if (w != d.last_scroll_window) {
                scroll_request = 8;
                d.last_scroll_window = w;
            } else {
                scroll_request = f & WIN_HARD;
            }
        }
        w->flags = 0;
        w->force_row = 0;
    }
    TextWindow* w = ed.store.current_window;
    if (front && w && w->buffer && w->dot_line && w->top_line) {
        EncodingOf encoding(ed.store, w->buffer);
        place_point(ed, *w);
        if (w->flags & WIN_HARD) {
            rebuild_all_rows(ed, *w);
            if (d.line_shift > 0)
                place_point(ed, *w);
        }
        if (w->flags & WIN_MODE)
            build_mode_line(ed, *w);
        w->flags = 0;
        apply_region_highlight(ed, *w);
    }
    restore_shifted_rows(ed, s);
    if (d.full_redraw) {
        if (ed.vars.gflags & GFLAG_NO_CLEAR)
            d.full_redraw = false;
        else
            clear_screen_images(ed);
    }
    // The row of point goes last: writing it mostly leaves the cursor where
    // it is to stand, so that no move back to it follows (a key at the end
    // of a line scrolled sideways changes the mode line too).
    const int point_row = front ? d.point_row : -1;
    for (int r = 0; r < ed.term.rows; ++r)
        if (r != point_row && (virtual_row(ed, r)->flags & VL_CHANGED))
            write_row(ed, r);
    if (point_row >= 0 && point_row < ed.term.rows && (virtual_row(ed, point_row)->flags & VL_CHANGED))
        write_row(ed, point_row);
    if (cw && cw->first_column != first_column)
        scroll_request += 2;
    if (scroll_request)
        ed.host.update_scroll_bars(ed, s, scroll_request);
}

} // namespace

int window_height_of(const Editor& ed, const TextWindow& w) { return window_height(ed, w); }

void build_window_row(Editor& ed, TextWindow& w, int row, const Line* lp, int32_t shift, bool keep_highlight)
{
    DisplayState& d = ed.display;
    VideoLine* v = virtual_row(ed, row);
    v->flags |= VL_CHANGED;
    if (!keep_highlight) {
        v->hl_start = 999;
        v->hl_end = 0;
    }
    int32_t offset = w.first_column + shift;
    const int32_t gutter = gutter_width(ed, w);
    d.vt_offset = offset - gutter; // so that vt_col + vt_offset is the text's column
    d.vt_left = gutter;
    if (lp && lp != w.buffer->header) {
        // What lies left of the window is passed over by its columns.
        int32_t start_col = 0;
        int32_t from = offset > 0 ? first_shown_offset(ed, w, lp, offset, start_col) : 0;
        vt_move(ed, row, start_col - offset + gutter);
        int cols = ed.term.cols;
        size_t coloured = 0;
        const uint8_t* roles = line_roles(ed, w, lp, coloured);
        if (const std::vector<LspMark>* marks = lsp_marks(ed.lsp, w.buffer))
            roles = mark_diagnostics(ed, *marks, w.buffer, lp, roles, coloured);
        auto role_at = [&](size_t i) { return i < coloured ? roles[i] : uint8_t{0}; };
        if (!ed.store.utf8) {
            for (int32_t i = from; i < lp->used; ++i) {
                d.vt_role = role_at(static_cast<size_t>(i));
                vt_put(ed, lp->at(i));
                if (d.vt_col > cols)
                    break; // the rest of the line is lost past the '$'
            }
        } else {
            std::string_view text = line_view(lp);
            for (size_t i = static_cast<size_t>(from); i < text.size() && d.vt_col <= cols;) {
                d.vt_role = role_at(i);
                // An ASCII character before another (or the line's end) is
                // a character of its own: no call to find where it ends.
                if (static_cast<unsigned char>(text[i]) < 0x80 &&
                    (i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80)) {
                    vt_put(ed, static_cast<unsigned char>(text[i]));
                    ++i;
                    continue;
                }
                size_t next = char_next(text, i, true);
                if (next == i + 1 && static_cast<unsigned char>(text[i]) < 0x80)
                    vt_put(ed, static_cast<unsigned char>(text[i]));
                else
                    vt_put_cluster(ed, text.substr(i, next - i));
                i = next;
            }
        }
    } else {
        vt_move(ed, row, gutter - offset);
    }
    finish_window_row(ed, w, v);
    draw_gutter(ed, w, row, lp);
}

void finish_window_row(Editor& ed, const TextWindow& w, VideoLine* v)
{
    DisplayState& d = ed.display;
    d.vt_role = 0;
    v->want_fore_color = w.fore_color;
    v->want_back_color = w.back_color;
    vt_erase_eol(ed);
    d.vt_offset = 0;
    d.vt_left = 0;
}

void update_display(Editor& ed, int force)
{
    DisplayState& d = ed.display;
    if (!force) {
        if (ed.kbd.mode != KBD_PLAY)
            d.update_pending = true;
        return;
    }
    d.update_pending = false;
    d.syntax_budget = SYNTAX_DRAW_BUDGET;
    Screen* front = ed.store.screen_list;
    if (!front || front->virtual_image.empty())
        return;
    front->current_window = ed.store.current_window ? ed.store.current_window : front->current_window;
    for (Screen* s = front->next; s; s = s->next)
        if (!s->virtual_image.empty())
            refresh_screen(ed, *s, false);
    bool full = d.full_redraw;
    refresh_screen(ed, *front, true);
    d.full_redraw = false;
    if (ed.menus.bar && ed.up.draw_menu_bar && (full || !ed.menus.bar_drawn))
        ed.up.draw_menu_bar(ed);
    // Echo on the message line between updates is written in the global colours.
    ed.term.ops->set_fore(ed.store.global_fore_color);
    ed.term.ops->set_back(ed.store.global_back_color);
    move_cursor(ed, d.point_row, d.point_col - d.line_shift);
    ed.term.ops->flush();
}

Status update_screen(Editor& ed, bool, int)
{
    update_display(ed, 1);
    return Status::True;
}

} // namespace kavro
