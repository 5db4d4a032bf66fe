// Soft-wrapped windows: their rows are built from the window's first shown
// row down, so that a key costs the rows shown, whatever the line's length.
#include "display/wrap_display.h"

#include <string>

#include "display/display.h"
#include "editor/editor.h"
#include "editor/wrap_rows.h"
#include "text/chars.h"

namespace kavro {

namespace {

// Lines are compared by address, so the rows of one long line differ in start alone.
bool same(const Row& a, const Row& b) { return a.line == b.line && a.start == b.start; }

// The colour roles of the line a row shows, found once for its rows.
struct LineRoles {
    // The line the roles belong to, null before the first lookup; find_roles compares it to see
    // whether a new lookup is due.
    const Line* line = nullptr;
    const uint8_t* roles = nullptr;
    size_t count = 0;
    // An offset past the roles found gets role 0, so the drawing loop needs no check of its own.
    uint8_t at(size_t i) const { return i < count ? roles[i] : uint8_t{0}; }
};

void find_roles(Editor& ed, const TextWindow& w, const Line* lp, LineRoles& lr)
{
    if (lr.line == lp)
        return;
    lr.line = lp;
    lr.count = 0;
    lr.roles = line_roles(ed, w, lp, lr.count);
    // The diagnostics are laid over the roles just found, so this has to follow line_roles.
    if (const std::vector<LspMark>* marks = lsp_marks(ed.lsp, w.buffer))
        lr.roles = mark_diagnostics(ed, *marks, w.buffer, lp, lr.roles, lr.count);
}

// Row r of the window shows the row starting at row.start of its line.
void build_row(Editor& ed, TextWindow& w, int r, const Row& row, int32_t number, LineRoles& lr)
{
    DisplayState& d = ed.display;
    VideoLine* v = virtual_row(ed, r);
    v->flags = (v->flags | VL_CHANGED) & ~VL_EXTENDED;
    // Start beyond end is an empty range: the row has no highlight until wrap_highlight gives it
    // one.
    v->hl_start = 999;
    v->hl_end = 0;
    const int32_t g = gutter_width(ed, w);
    const int32_t width = wrap_width(ed, w);
    const int cols = ed.term.cols;
    d.vt_offset = -g; // tab stops count from the row's start
    d.vt_left = g;
    vt_move(ed, r, g);
    const Line* lp = row.line;
    bool continued = false;
    if (lp != w.buffer->header) {
        int32_t end = wrap_row_end(ed, w, lp, row.start);
        // Text is left after this row: with 100 bytes used and a row ending at 80, the line goes
        // on below.
        continued = end < lp->used;
        find_roles(ed, w, lp, lr);
        std::string_view text = line_view(lp);
        int32_t col = 0;
        // The loop head has no step: wrap_step moves j past the character at i, and i takes j's
        // value at the bottom.
        for (int32_t i = row.start; i < end;) {
            int ch = lp->at(i);
            int32_t j = i;
            int32_t cw = wrap_step(ed, lp, j, col, end);
            if (col + cw > width) { // a blank hanging in the kept column, or a character wider than the row
                // With width 79, col 78 and a character 2 wide, 80 exceeds 79: blanks are set
                // instead, and none beyond the screen's last column.
                for (int32_t c = col; c < cw + col && g + c < cols; ++c)
                    set_cell(v, cols, g + c, ' ');
                break;
            }
            // A cluster of several bytes takes the role of its first byte.
            d.vt_role = lr.at(static_cast<size_t>(i));
            if (ed.store.utf8 && (j - i > 1 || ch >= 0x80))
                vt_put_cluster(ed, text.substr(static_cast<size_t>(i), static_cast<size_t>(j - i)));
            else
                vt_put(ed, ch);
            col += cw;
            // The column comes from the widths wrap_step gave, so that drawing and wrapping agree
            // on where the next character stands.
            d.vt_col = g + col;
            i = j;
        }
    }
    finish_window_row(ed, w, v);
    if (g > 0) {
        std::string mark;
        if (lp != w.buffer->header && w.top_number > 0)
            mark = row.start == 0 ? std::to_string(number) : std::string(1, WRAP_MARK);
        draw_gutter_text(ed, w, r, mark, row.start == 0 ? number : 0);
    } else if (continued) {
        // Without a gutter the mark stands at the end of the row that is continued, not at the
        // start of the next one.
        set_cell(v, cols, cols - 1, WRAP_MARK);
    }
}

} // namespace

void wrap_reframe(Editor& ed, TextWindow& w, int h)
{
    Row top = wrap_top(ed, w);
    const bool forced = (w.flags & WIN_FORCE) != 0;
    if (!forced && h > 0 && wrap_row_of(ed, w, w.dot_line, w.dot_offset, h) >= 0)
        return;
    Row point{w.dot_line, wrap_row_start(ed, w, w.dot_line, w.dot_offset)};
    int row = -1;
    if (ed.vars.sscroll && !forced && h > 0) {
        // Just below the window: it moves up until point shows on its last
        // row; just above: point's row becomes its first.
        if (wrap_row_of(ed, w, w.dot_line, w.dot_offset, 2 * h) >= h) {
            // With h 20 the search covers 40 rows; an answer of 20 or more means point is less
            // than a window below, and it goes to row 19.
            row = h - 1;
        } else {
            // Steps down from point's row, at most h rows, to see whether it meets the present
            // top. If not, row stays -1 and frame_row decides.
            Row r = point;
            for (int i = 0; i < h && row < 0; ++i) {
                if (same(r, top))
                    row = 0;
                else if (!wrap_next_row(ed, w, r))
                    break;
            }
        }
    }
    if (row < 0)
        row = frame_row(w, h);
    if (row < 0)
        row = 0;
    // Here point stops being point's row: it is moved back by row rows and becomes the new top.
    wrap_rows_back(ed, w, point, row);
    wrap_set_top(ed, w, point);
    w.flags = static_cast<uint8_t>((w.flags & ~WIN_FORCE) | WIN_HARD);
}

void wrap_rebuild_rows(Editor& ed, TextWindow& w, int h)
{
    Row row = wrap_top(ed, w);
    int32_t number = w.top_number;
    // Rows of one line follow each other, so remembering a single line is enough for the whole
    // window.
    LineRoles roles;
    for (int r = 0; r < h; ++r) {
        build_row(ed, w, w.top_row + r, row, number, roles);
        const Line* before = row.line;
        wrap_next_row(ed, w, row);
        // The number counts lines, not rows, so it stays while the next row belongs to the same
        // line.
        if (row.line != before)
            ++number;
    }
}

void wrap_place_point(Editor& ed, TextWindow& w)
{
    DisplayState& d = ed.display;
    if (w.first_column != 0) {
        w.first_column = 0; // no sideways scrolling while the lines wrap
        w.flags |= WIN_HARD | WIN_MODE;
    }
    int32_t start = 0;
    int r = wrap_row_of(ed, w, w.dot_line, w.dot_offset, window_height_of(ed, w), &start);
    int32_t col = r < 0 ? 0 : wrap_column(ed, w, w.dot_line, start, w.dot_offset);
    int32_t g = gutter_width(ed, w);
    // With 80 columns, a gutter of 4 and col 78, 82 is past 79: col becomes 75 and the cursor
    // stands in column 79.
    if (g + col > ed.term.cols - 1)
        col = ed.term.cols - 1 - g;
    d.point_row = w.top_row + (r < 0 ? 0 : r);
    d.point_col = g + (col > 0 ? col : 0);
    d.line_shift = 0;
}

void wrap_highlight(Editor& ed, TextWindow& w, int h, int from_line, int32_t from_offset, int to_line, int32_t to_offset)
{
    const int32_t g = gutter_width(ed, w);
    Row row = wrap_top(ed, w);
    // Counts lines from the window's top line, as from_line and to_line do; r counts rows.
    int line = 0;
    for (int r = 0; r < h; ++r) {
        VideoLine* v = virtual_row(ed, w.top_row + r);
        v->hl_start = 999;
        v->hl_end = 0;
        v->flags |= VL_CHANGED;
        const Line* lp = row.line;
        if (line >= from_line && line <= to_line) {
            int32_t end = lp == w.buffer->header ? 0 : wrap_row_end(ed, w, lp, row.start);
            // The region is cut to this row. For a row from 80 to 160 and a region from 100 to 300
            // in one line, lo is 100 and hi 160. A region that ended before the row gives hi below
            // lo, one that begins after it gives lo above end, and neither is highlighted.
            int32_t lo = line == from_line && from_offset > row.start ? from_offset : row.start;
            int32_t hi = line == to_line && to_offset < end ? to_offset : end;
            if (lo <= hi && lo <= end && lp != w.buffer->header) {
                v->hl_start = g + wrap_column(ed, w, lp, row.start, lo);
                v->hl_end = g + wrap_column(ed, w, lp, row.start, hi);
            }
        }
        const Line* before = row.line;
        wrap_next_row(ed, w, row);
        if (row.line != before)
            ++line;
    }
}

} // namespace kavro
