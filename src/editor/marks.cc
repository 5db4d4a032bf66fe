// The 16 numbered marks of the current window.
#include <utility>

#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/movement.h"

namespace kavro {

// A mark is a line pointer with an offset into that line, and a null line means the mark is unset.
// Setting a mark that is already set overwrites it without asking.
Status set_mark(Editor& ed, bool f, int n)
{
    TextWindow* w = ed.current_window();
    int m = mark_number(f, n);
    w->mark_lines[m] = w->dot_line;
    w->mark_offsets[m] = w->dot_offset;
    message_write(ed, "[Mark %d set]", m);
    return Status::True;
}

Status remove_mark(Editor& ed, bool f, int n)
{
    TextWindow* w = ed.current_window();
    int m = mark_number(f, n);
    w->mark_lines[m] = nullptr;
    w->mark_offsets[m] = 0;
    message_write(ed, "[Mark %d removed]", m);
    return Status::True;
}

// Point goes into the mark as the mark goes into point, so the same command with the same argument
// returns to where it started. An unset mark is refused before the swap, which would otherwise
// leave point on a null line.
Status exchange_point_and_mark(Editor& ed, bool f, int n)
{
    TextWindow* w = ed.current_window();
    int m = mark_number(f, n);
    if (!w->mark_lines[m]) {
        message_write(ed, "No mark %d in this window", m);
        return Status::False;
    }
    std::swap(w->dot_line, w->mark_lines[m]);
    std::swap(w->dot_offset, w->mark_offsets[m]);
    w->flags |= WIN_MOVE;
    return Status::True;
}

// Copies the mark and leaves it set, so it can be visited again; the old point is not kept.
Status goto_mark(Editor& ed, bool f, int n)
{
    TextWindow* w = ed.current_window();
    int m = mark_number(f, n);
    if (!w->mark_lines[m]) {
        message_write(ed, "No mark %d in this window", m);
        return Status::False;
    }
    w->dot_line = w->mark_lines[m];
    w->dot_offset = w->mark_offsets[m];
    w->flags |= WIN_MOVE;
    return Status::True;
}

} // namespace kavro
