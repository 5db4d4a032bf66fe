/*
 * Turns point and mark 0 of the current window into a start position and a length, whichever of
 * the two comes first. The other functions here and the region commands walk the line list from
 * that start, counting one for each line end. A Region holds a bare line pointer, so it has to be
 * used before the lines it covers are changed.
 */
#include "commands/region.h"

#include <algorithm>
#include <cstdlib>

#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"

namespace kavro {

Status get_region(Editor& ed, Region& r)
{
    TextWindow* w = ed.current_window();
    const Line* header = ed.current_buffer()->header;
    Line* mark = w->mark_lines[0];
    int32_t mark_offset = w->mark_offsets[0];
    if (!mark) {
        message_write(ed, "No mark set in this window");
        return Status::False;
    }
    if (mark == w->dot_line) {
        r.start_line = mark;
        r.start_offset = std::min(w->dot_offset, mark_offset);
        r.size = std::abs(static_cast<long>(w->dot_offset) - mark_offset);
        return Status::True;
    }
    // Search both ways at once, so a near mark is found quickly.
    Line* fwd = w->dot_line;
    // Holds the characters from point through its line's end. With point at 2 in a line of 4 this
    // is 3; a mark at offset 1 of the next line makes the size 4.
    long fwd_size = static_cast<long>(fwd->used) - w->dot_offset + 1;
    Line* back = w->dot_line;
    long back_size = w->dot_offset;
    while (fwd != header || back->prev != header) {
        if (fwd != header) {
            fwd = fwd->next;
            if (fwd == mark) {
                r.start_line = w->dot_line;
                r.start_offset = w->dot_offset;
                r.size = fwd_size + mark_offset;
                return Status::True;
            }
            fwd_size += fwd->used + 1;
        }
        if (back->prev != header) {
            back = back->prev;
            // Adds the whole earlier line, and the part before the mark comes off on a match:
            // point at 2, a previous line of 5 and the mark at 3 give 2 + 6 - 3 = 5.
            back_size += back->used + 1;
            if (back == mark) {
                r.start_line = mark;
                r.start_offset = mark_offset;
                r.size = back_size - mark_offset;
                return Status::True;
            }
        }
    }
    message_write(ed, "Bug: lost mark");
    return Status::False;
}

Status get_editable_region(Editor& ed, Region& r)
{
    if (ed.current_buffer()->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    return get_region(ed, r);
}

long region_line_count(Editor& ed)
{
    Region r;
    if (get_region(ed, r) != Status::True)
        return 0;
    const Line* header = ed.current_buffer()->header;
    // Measured from the start of the first line. From offset 1 of a 3-character line to the start
    // of the next, 3 + 1 = 4 is used up by one line, so the line where the region ends at offset 0
    // is not counted.
    long size = r.size + r.start_offset;
    long lines = 0;
    for (const Line* lp = r.start_line; size > 0 && lp != header; lp = lp->next) {
        ++lines;
        size -= lp->used + 1;
    }
    goto_region_start(ed, r);
    return lines;
}

void goto_region_start(Editor& ed, const Region& r)
{
    TextWindow* w = ed.current_window();
    w->dot_line = r.start_line;
    w->dot_offset = r.start_offset;
    w->flags |= WIN_MOVE;
}

std::string region_to_string(const Region& r)
{
    std::string out;
    out.reserve(static_cast<size_t>(r.size));
    const Line* lp = r.start_line;
    int32_t o = r.start_offset;
    for (long left = r.size; left > 0;) {
        // A line end takes one from the count, just like a character.
        if (o >= lp->used) {
            out += '\r';
            lp = lp->next;
            o = 0;
            --left;
            continue;
        }
        long k = std::min<long>(left, lp->used - o);
        out.append(lp->text() + o, static_cast<size_t>(k));
        o += static_cast<int32_t>(k);
        left -= k;
    }
    return out;
}

std::string region_value(Editor& ed)
{
    Region r;
    if (get_region(ed, r) != Status::True)
        return "ERROR";
    r.size = std::min<long>(r.size, 127);
    return region_to_string(r);
}

} // namespace kavro
