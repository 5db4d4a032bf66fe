#include "commands/tab_commands.h"

#include "commands/command_helpers.h"
#include "commands/region.h"
#include "editor/movement.h"
#include "text/column.h"
#include "text/line_edit.h"

namespace kavro {

// One line down (dir 1) or up (dir -1) at the goal column; false at the
// end of the buffer or on its first line.
static bool step_line(Editor& ed, int dir)
{
    TextWindow* w = ed.current_window();
    Line* to = dir > 0 ? lines_down(w->buffer, w->dot_line, 1) : lines_up(w->buffer, w->dot_line, 1);
    if (to == w->dot_line)
        return false;
    w->dot_line = to;
    w->dot_offset = offset_for_goal(ed, to);
    w->flags |= WIN_MOVE;
    return true;
}

// Replaces the tab at point by blanks up to the next stop after column col;
// point stays before them.
static Status expand_tab(Editor& ed, int col)
{
    Status s = delete_chars(ed, 1, false);
    if (s != Status::True)
        return s;
    int32_t tab = ed.vars.hardtab;
    return insert_space(ed, true, tab - col % tab);
}

static Status detab_line(Editor& ed)
{
    TextWindow* w = ed.current_window();
    int col = 0; // the column of point as the line is drawn
    for (w->dot_offset = 0; w->dot_offset < w->dot_line->used;) {
        if (w->dot_line->at(w->dot_offset) == '\t') {
            Status s = expand_tab(ed, col);
            if (s != Status::True)
                return s;
        }
        col = column_step(ed, w->dot_line, w->dot_offset, col);
    }
    return Status::True;
}

// Runs of two or more blanks that reach a tab stop become one tab; c is the
// column as the tabs lay the line out, s where the open run began.
static Status entab_line(Editor& ed)
{
    TextWindow* w = ed.current_window();
    int32_t tab = ed.vars.hardtab;
    int c = 0, s = -1;
    for (int32_t i = 0; i < w->dot_line->used;) {
        if (s >= 0 && c >= s - s % tab + tab) {
            int len = c - s;
            if (len >= 2) {
                w->dot_offset = i - len;
                if (delete_chars(ed, len, false) != Status::True || insert_chars(ed, 1, '\t') != Status::True)
                    return Status::False;
                i = w->dot_offset;
            }
            s = -1;
        }
        int ch = w->dot_line->at(i);
        if (ch == '\t') {
            w->dot_offset = i;
            Status st = expand_tab(ed, c);
            if (st != Status::True)
                return st;
            if (s < 0)
                s = c;
        } else if (ch == ' ') {
            if (s < 0)
                s = c;
        } else {
            s = -1;
        }
        c = column_step(ed, w->dot_line, i, c); // the blanks a tab became are stepped one by one
    }
    return Status::True;
}

// Trailing blanks go, but never the text before point on the line. The
// deletion goes through the primitive, so undo, other windows and marks
// stay consistent; nothing reaches the kill ring.
static Status trim_line(Editor& ed)
{
    TextWindow* w = ed.current_window();
    const Line* lp = w->dot_line;
    int32_t keep = w->dot_offset;
    int32_t end = lp->used;
    while (end > keep && (lp->at(end - 1) == ' ' || lp->at(end - 1) == '\t'))
        --end;
    if (end == lp->used)
        return Status::True;
    w->dot_offset = end;
    Status s = delete_chars(ed, lp->used - end, false);
    w->dot_offset = keep;
    return s;
}

enum class TabWork { Detab, Entab, Trim };

static Status convert_lines(Editor& ed, bool f, int n, TabWork work)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    if (work != TabWork::Trim && ed.vars.hardtab <= 0)
        return Status::False;
    long count = f ? n : region_line_count(ed);
    int dir = count > 0 ? 1 : -1;
    if (work == TabWork::Trim && !(ed.loop.last_command_flags & CF_LINE))
        ed.vars.target = column_of_point(ed);
    TextWindow* w = ed.current_window();
    Status s = Status::True;
    for (; count != 0; count -= dir) {
        switch (work) {
        case TabWork::Detab: s = detab_line(ed); break;
        case TabWork::Entab: s = entab_line(ed); break;
        case TabWork::Trim: s = trim_line(ed); break;
        }
        if (s != Status::True)
            break;
        if (work != TabWork::Trim)
            w->dot_offset = 0;
        bool moved = step_line(ed, dir);
        if (work != TabWork::Trim)
            w->dot_offset = 0;
        if (!moved)
            break;
    }
    ed.loop.this_command_flags &= ~CF_LINE;
    mark_buffer_changed(ed, WIN_EDIT);
    return s;
}

Status detab_region(Editor& ed, bool f, int n) { return convert_lines(ed, f, n, TabWork::Detab); }
Status entab_region(Editor& ed, bool f, int n) { return convert_lines(ed, f, n, TabWork::Entab); }
Status trim_region(Editor& ed, bool f, int n) { return convert_lines(ed, f, n, TabWork::Trim); }

} // namespace kavro
