// The commands on the region: kill and copy, case, indentation, narrowing.
#include "commands/region.h"

#include <algorithm>
#include <string>

#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "text/chars.h"
#include "text/kill_ring.h"
#include "text/line_edit.h"
#include "text/undo.h"

namespace kavro {

namespace {

// In UTF-8 text whole characters change case; a letter whose other case
// is longer or shorter in bytes moves the rest of its line, and point with
// it when it lies after the letter.
Status change_region_case_utf8(Editor& ed, const Region& r, bool to_upper_case)
{
    TextWindow* w = ed.current_window();
    Buffer* b = ed.current_buffer();
    // By number: a line may move to a larger record as it grows.
    const int32_t keep_number = line_number(b, w->dot_line);
    int32_t keep_offset = w->dot_offset;
    w->dot_line = r.start_line;
    w->dot_offset = r.start_offset;
    Status s = Status::True;
    // left counts bytes of the text as it was, plus one for each line end, so letters that change
    // length do not shift where the region ends.
    for (long left = r.size; left > 0 && ok(s);) {
        Line* lp = w->dot_line;
        if (w->dot_offset >= lp->used) {
            w->dot_line = lp->next;
            w->dot_offset = 0;
            --left;
            continue;
        }
        std::string_view text = line_view(lp);
        size_t at = static_cast<size_t>(w->dot_offset);
        size_t end = std::min(char_next(text, at, true), at + static_cast<size_t>(left));
        std::string_view ch = text.substr(at, end - at);
        std::string changed = char_to_case(ed.store, ch, true, to_upper_case);
        left -= static_cast<long>(ch.size());
        if (changed != ch) {
            // Decided before the replacement, since afterwards lp may name a record the line has
            // left. With point kept at offset 10 and a letter at offset 4 going from 2 bytes to 3,
            // keep_offset becomes 11.
            bool keep_here = line_number(b, lp) == keep_number && keep_offset > w->dot_offset;
            s = replace_char_at_point(ed, static_cast<int32_t>(ch.size()), changed);
            if (keep_here)
                keep_offset += static_cast<int32_t>(changed.size()) - static_cast<int32_t>(ch.size());
        }
        w->dot_offset += static_cast<int32_t>(changed.size());
    }
    // This also runs after a failed replacement; the number still fits because a change of case
    // adds and removes no lines.
    w->dot_line = line_at_number(b, keep_number);
    w->dot_offset = std::min(std::max(keep_offset, int32_t{0}), int32_t{w->dot_line->used});
    return s;
}

// Walks the region with point itself, where the edits take place, and then puts it back.
// Single-byte text keeps its length, so the saved line pointer stays good there.
Status change_region_case(Editor& ed, bool to_upper_case)
{
    Region r;
    Status s = get_editable_region(ed, r);
    if (!ok(s))
        return s;
    mark_buffer_changed(ed, WIN_HARD);
    TextWindow* w = ed.current_window();
    const TextStore& ts = ed.store;
    if (ts.utf8)
        return change_region_case_utf8(ed, r, to_upper_case);
    Line* keep_line = w->dot_line;
    int32_t keep_offset = w->dot_offset;
    w->dot_line = r.start_line;
    w->dot_offset = r.start_offset;
    for (long left = r.size; left > 0; --left) {
        Line* lp = w->dot_line;
        if (w->dot_offset >= lp->used) {
            w->dot_line = lp->next;
            w->dot_offset = 0;
            continue;
        }
        int c = lp->at(w->dot_offset);
        // flip_case turns a letter either way, so letters that already have the wanted case must
        // be left out.
        if (to_upper_case ? is_lower(ts, c) : is_upper(ts, c)) {
            char flipped = static_cast<char>(flip_case(ts, c));
            replace_in_place(ed, std::string_view(&flipped, 1));
        }
        ++w->dot_offset;
    }
    w->dot_line = keep_line;
    w->dot_offset = keep_offset;
    return Status::True;
}

enum class Indent { In, Out };

// Works from the region's start, where region_line_count puts point, and leaves point at the start
// of the line after the last one handled. The argument is the number of tabs per line; 0 changes
// no text and a negative one is refused.
Status indent_lines(Editor& ed, bool f, int n, Indent how)
{
    if (ed.current_buffer()->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    int tabs = f ? n : 1;
    if (tabs < 0)
        return Status::False;
    long lines = region_line_count(ed);
    TextWindow* w = ed.current_window();
    Buffer* b = ed.current_buffer();
    Status s = Status::True;
    for (; lines > 0 && w->dot_line != b->header && ok(s); --lines) {
        Line* lp = w->dot_line;
        w->dot_offset = 0;
        if (how == Indent::In) {
            bool directive = (b->modes & MODE_CMODE) && lp->used > 0 && lp->at(0) == '#';
            if (!directive && tabs > 0)
                s = insert_chars(ed, tabs, '\t');
        } else {
            // With tabs 3, a line that starts with two tabs loses both and counts as done.
            for (int i = 0; i < tabs && ok(s) && w->dot_line->used > 0 && w->dot_line->at(0) == '\t'; ++i) {
                w->dot_offset = 0;
                s = delete_chars(ed, 1, false);
            }
        }
        // Read from the window and not from lp, because an inserted tab may have moved the line to
        // a larger record.
        w->dot_line = w->dot_line->next;
        w->dot_offset = 0;
    }
    w->dot_offset = 0;
    w->flags |= WIN_MOVE;
    ed.loop.this_command_flags &= ~CF_LINE;
    mark_buffer_changed(ed, WIN_EDIT);
    return s;
}

// Undo entries name lines by number; once the lines above a narrowed
// region come back, entries made while narrowed move down by their count.
// False when memory ran out and the histories went instead.
bool shift_undo_lines(Buffer* b, int32_t by) { return undo_shift_lines(b, by); }

} // namespace

Status kill_region(Editor& ed, bool, int)
{
    Region r;
    Status s = get_editable_region(ed, r);
    if (!ok(s))
        return s;
    kill_start(ed);
    // Recorded while point is still where the command found it.
    undo_record(ed, UNDO_CPOS, 0, 0);
    goto_region_start(ed, r);
    return delete_chars(ed, r.size, true);
}

// Walks the region with a line and offset of its own, so point stays put. If an append fails, the
// copy stops there without the closing message.
Status copy_region(Editor& ed, bool, int)
{
    Region r;
    Status s = get_region(ed, r);
    if (!ok(s))
        return s;
    kill_start(ed);
    const Line* lp = r.start_line;
    int32_t o = r.start_offset;
    for (long left = r.size; left > 0; --left) {
        int c;
        if (o >= lp->used) {
            c = '\r';
            lp = lp->next;
            o = 0;
        } else {
            c = lp->at(o++);
        }
        s = kill_append(ed, c);
        if (!ok(s))
            return s;
    }
    message_write(ed, "[region copied]");
    return Status::True;
}

Status case_region_lower(Editor& ed, bool, int) { return change_region_case(ed, false); }
Status case_region_upper(Editor& ed, bool, int) { return change_region_case(ed, true); }
Status indent_region(Editor& ed, bool f, int n) { return indent_lines(ed, f, n, Indent::In); }
Status undent_region(Editor& ed, bool f, int n) { return indent_lines(ed, f, n, Indent::Out); }

Status narrow_to_region(Editor& ed, bool, int)
{
    TextWindow* cw = ed.current_window();
    Buffer* b = cw->buffer;
    // A second narrowing would overwrite narrow_top and narrow_bottom, which hold the chains of
    // hidden lines.
    if (b->flags & BUF_NARROWED) {
        message_write(ed, "%%This buffer is already narrowed");
        return Status::False;
    }
    Region r;
    Status s = get_region(ed, r);
    if (!ok(s))
        return s;
    Line* header = b->header;
    Line* top = r.start_line;
    cw->dot_line = top;
    cw->dot_offset = 0;
    cw->flags |= WIN_MOVE;
    // Measured from the start of the top line, which is shown whole. With 10 characters in that
    // line and a region from offset 4, size 6 gives 10 and is refused, while size 7 takes in the
    // line end and passes.
    long size = r.size + r.start_offset;
    if (size <= top->used) {
        message_write(ed, "%%Must narrow at least 1 full line");
        return Status::False;
    }
    // The line that holds the far end of the region: it and all after it are hidden.
    Line* bottom = top;
    // A line is shown when its line end lies inside the region. For lines of 3 and 5 characters,
    // 10 becomes 6 and then 0, so bottom is the third line; 9 leaves 5 at the second line, which
    // is then hidden. The check above ensures one step, so bottom is not top.
    for (long left = size; bottom != header && left > bottom->used; bottom = bottom->next)
        left -= bottom->used + 1;

    // Line numbers recorded before now would point into the wrong lines.
    undo_clear(ed, b);
    undo_note_renumbered(ed, b);
    const int32_t shown = line_number(b, bottom) - line_number(b, top);
    // The lines above become a chain that ends in null, where widen_from_region stops. Their last
    // line is reached through top->prev, so it is cut off before top->prev changes.
    if (top != b->first_line()) {
        b->narrow_top = b->first_line();
        top->prev->next = nullptr;
        header->next = top;
        top->prev = header;
    }
    if (bottom != header) {
        b->narrow_bottom = bottom;
        header->prev->next = nullptr;
        header->prev = bottom->prev;
        bottom->prev->next = header;
    }
    b->line_count = shown;
    line_number_forget(b);
    // Point, top line and marks of these windows may lie in hidden lines, so they go to the first
    // line shown; widening does not bring their old places back.
    for_each_window_of(ed.store, b, [&](TextWindow& w) {
        w.top_line = w.dot_line = top;
        w.dot_offset = 0;
        for (int i = 0; i < NMARKS; ++i) {
            w.mark_lines[i] = top;
            w.mark_offsets[i] = 0;
        }
        w.flags |= WIN_HARD | WIN_MODE;
    });
    b->flags |= BUF_NARROWED;
    message_write(ed, "[Buffer is narrowed]");
    return Status::True;
}

// Links the hidden chains back around the lines the narrowed buffer now holds, so edits made
// meanwhile stay. A chain is null when the narrowing reached that end of the buffer.
Status widen_from_region(Editor& ed, bool, int)
{
    TextWindow* cw = ed.current_window();
    Buffer* b = cw->buffer;
    if (!(b->flags & BUF_NARROWED)) {
        message_write(ed, "%%This buffer is not narrowed");
        return Status::False;
    }
    Line* header = b->header;
    bool history_kept = true;
    if (Line* chain = b->narrow_top) {
        int32_t hidden = 0;
        Line* last = header;
        for (Line* lp = chain; lp; lp = lp->next) {
            lp->prev = last;
            last = lp;
            ++hidden;
        }
        // Taken before header->next is set to the chain. If this is header itself, its prev
        // becomes the chain's last line, and the lower chain is attached there.
        Line* first = header->next;
        last->next = first;
        first->prev = last;
        header->next = chain;
        chain->prev = header;
        b->narrow_top = nullptr;
        b->line_count += hidden;
        history_kept = shift_undo_lines(b, hidden);
    }
    if (Line* chain = b->narrow_bottom) {
        // Point at the end of the narrowed text keeps its place, now the start of the first line
        // hidden below, instead of landing at the end of the whole buffer. The marks follow the
        // same rule.
        if (cw->dot_line == header) {
            cw->dot_line = chain;
            cw->dot_offset = 0;
        }
        for (int i = 0; i < NMARKS; ++i)
            if (cw->mark_lines[i] == header) {
                cw->mark_lines[i] = chain;
                cw->mark_offsets[i] = 0;
            }
        Line* last = header->prev;
        for (Line* lp = chain; lp; lp = lp->next) {
            lp->prev = last;
            last->next = lp;
            last = lp;
            ++b->line_count;
        }
        last->next = header;
        header->prev = last;
        b->narrow_bottom = nullptr;
    }
    line_number_forget(b);
    for_each_window_of(ed.store, b, [](TextWindow& w) { w.flags |= WIN_HARD | WIN_MODE; });
    b->flags &= static_cast<uint8_t>(~BUF_NARROWED);
    undo_note_renumbered(ed, b);
    // The text is whole again even when the histories are lost, so the command still succeeds.
    message_write(ed, history_kept ? "[Buffer is widened]" : "[Buffer is widened; OUT OF MEMORY, undo history given up]");
    return Status::True;
}

} // namespace kavro
