// The region highlight: the text between the marks $hilight and $hilight + 1.
#include <algorithm>

#include "display/display.h"
#include "display/wrap_display.h"
#include "editor/editor.h"
#include "editor/wrap_rows.h"

namespace kavro {

namespace {

struct MarkRow {
    bool found = false;
    int row = 0;
    int32_t col = 0;
    int32_t offset = 0;
};

} // namespace

void apply_region_highlight(Editor& ed, TextWindow& w)
{
    int n = ed.vars.hilight;
    if (n < 0 || n > 14 || !w.mark_lines[n] || !w.mark_lines[n + 1])
        return;
    const Line* header = w.buffer->header;
    const Line* lines[2] = {w.mark_lines[n], w.mark_lines[n + 1]};
    int32_t offsets[2] = {w.mark_offsets[n], w.mark_offsets[n + 1]};
    MarkRow marks[2];
    auto note = [&](const Line* lp, int row) {
        for (int i = 0; i < 2; ++i)
            if (!marks[i].found && lp == lines[i]) {
                marks[i] = {true, row, display_column(ed, lp, offsets[i]), offsets[i]};
            }
    };
    int h = window_height_of(ed, w);
    // First the rows the window shows.
    const Line* shown = w.top_line;
    for (int r = 0; r < h; ++r) {
        note(shown, r);
        if (shown == header)
            break;
        shown = shown->next;
    }
    // Both marks out of sight: when they are near each other (a search's
    // match), a short walk between them tells whether the window lies
    // inside the region, so that a key typed far from the last match costs
    // no walk through the buffer.
    if (!marks[0].found && !marks[1].found) {
        constexpr int reach = 4096;
        const Line* down = lines[0];
        const Line* up = lines[0];
        bool top_below = false, top_above = false; // top line met going down, going up
        for (int i = 0; i <= reach; ++i) {
            if (down == lines[1]) {
                if (!top_below)
                    return; // both on one side of the window
                marks[0] = {true, -1, 0};
                marks[1] = {true, h, 0};
                break;
            }
            if (up == lines[1]) {
                if (!top_above)
                    return;
                marks[0] = {true, h, 0};
                marks[1] = {true, -1, 0};
                break;
            }
            if (down != header) {
                down = down->next;
                top_below = top_below || down == w.top_line;
            }
            if (up->prev != header) {
                up = up->prev;
                top_above = top_above || up == w.top_line;
            }
        }
    }
    // Otherwise two cursors from the top line, one down and one up, until
    // both marks are found.
    const Line* down = w.top_line;
    const Line* up = w.top_line;
    int down_row = 0, up_row = 0;
    bool down_stopped = down == header, up_stopped = down == header;
    while (!(marks[0].found && marks[1].found) && !(down_stopped && up_stopped)) {
        if (!down_stopped) {
            down = down->next;
            ++down_row;
            note(down, down_row);
            down_stopped = down == header;
        }
        if (!up_stopped) {
            up = up->prev;
            --up_row;
            if (up == header) {
                up_stopped = true;
            } else {
                note(up, up_row);
            }
        }
    }
    if (!marks[0].found || !marks[1].found)
        return;
    if ((marks[0].row < 0 && marks[1].row < 0) || (marks[0].row >= h && marks[1].row >= h))
        return;
    if (marks[1].row < marks[0].row || (marks[1].row == marks[0].row && marks[1].col < marks[0].col))
        std::swap(marks[0], marks[1]);
    if (soft_wrapping(ed, w)) {
        wrap_highlight(ed, w, h, marks[0].row, marks[0].offset, marks[1].row, marks[1].offset);
        w.flags |= WIN_HARD;
        return;
    }
    const Line* lp = w.top_line;
    for (int r = 0; r < h; ++r) {
        VideoLine* v = virtual_row(ed, w.top_row + r);
        if (r >= marks[0].row && r <= marks[1].row) {
            int32_t start = 0;
            int32_t end = lp == header ? 0 : display_column(ed, lp, lp->used);
            if (r == marks[0].row)
                start = marks[0].col;
            if (r == marks[1].row)
                end = marks[1].col;
            int32_t shift = w.first_column + ((v->flags & VL_EXTENDED) ? ed.display.line_shift : 0);
            int32_t gutter = gutter_width(ed, w);
            shift -= gutter;
            v->hl_start = std::max(start - shift, gutter);
            v->hl_end = std::max(end - shift, gutter);
        } else {
            v->hl_start = 999;
            v->hl_end = 0;
        }
        v->flags |= VL_CHANGED;
        if (lp != header)
            lp = lp->next;
    }
    w.flags |= WIN_HARD;
}

} // namespace kavro
