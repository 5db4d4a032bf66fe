#include "commands/fences.h"

#include "commands/char_commands.h"
#include "commands/command_helpers.h"
#include "display/display.h"
#include "text/column.h"
#include "text/line_edit.h"

namespace kavro {

static int opening_fence(int c) { return c == ')' ? '(' : c == ']' ? '[' : c == '}' ? '{' : 0; }

// Steps from p in the direction, counting fences like self up and their
// partners down, until the partner of the fence at p is reached (true, p on
// it), the end of the text is, or p comes to the limit line.
static bool find_partner(const Buffer* b, TextPos& p, int self, int partner, bool forward, const Line* limit)
{
    int count = 1;
    while (p.line != limit) {
        if (!(forward ? step_forward(b, p) : step_back(b, p)))
            break;
        int c = char_at(p.line, p.offset);
        if (c == self)
            ++count;
        else if (c == partner)
            --count;
        if (count <= 0)
            break;
    }
    return count == 0;
}

Status goto_matching_fence(Editor& ed, bool, int)
{
    TextWindow* w = ed.current_window();
    const Buffer* b = ed.current_buffer();
    int start = char_at(w->dot_line, w->dot_offset);
    int match;
    bool forward;
    switch (start) {
    case '(': match = ')'; forward = true; break;
    case '[': match = ']'; forward = true; break;
    case '{': match = '}'; forward = true; break;
    case ')': case ']': case '}': match = opening_fence(start); forward = false; break;
    default:
        ring_bell(ed);
        return Status::False;
    }
    TextPos p{w->dot_line, w->dot_offset};
    if (!find_partner(b, p, start, match, forward, nullptr)) {
        ring_bell(ed);
        return Status::False;
    }
    w->dot_line = p.line;
    w->dot_offset = p.offset;
    w->flags |= WIN_MOVE;
    return Status::True;
}

Status insert_closing_fence(Editor& ed, int n, int c)
{
    if (!only_blanks_before_point(ed))
        return insert_chars(ed, n, c);
    int open = opening_fence(c);
    if (open == 0)
        return Status::False;
    TextWindow* w = ed.current_window();
    const Buffer* b = ed.current_buffer();
    // Walk back from the character before point to the matching opening fence;
    // the fence may be the very first character of the buffer.
    TextPos p{w->dot_line, w->dot_offset};
    int count = 1;
    if (step_back(b, p)) {
        for (;;) {
            int ch = char_at(p.line, p.offset);
            if (ch == c)
                ++count;
            else if (ch == open)
                --count;
            bool moved = step_back(b, p);
            if (count <= 0 || !moved)
                break;
        }
    }
    if (count != 0)
        return insert_chars(ed, n, c);
    // The indentation of the line holding the character before the fence.
    int target = 0;
    {
        const Line* lp = p.line;
        int32_t i = 0;
        while (i < lp->used && (lp->at(i) == ' ' || lp->at(i) == '\t'))
            ++i;
        target = column_at(ed, lp, i);
    }
    int32_t tab = ed.vars.hardtab;
    for (int col = column_of_point(ed); col != target; col = column_of_point(ed)) {
        Status s;
        if (col > target) {
            if (w->dot_offset == 0)
                break;
            s = delete_previous_character(ed, false, 1);
        } else if (tab > 0 && target - col >= tab) {
            s = insert_chars(ed, 1, '\t');
        } else {
            s = insert_chars(ed, target - col, ' ');
        }
        if (s != Status::True)
            return s;
    }
    return insert_chars(ed, n, c);
}

Status insert_hash(Editor& ed)
{
    if (only_blanks_before_point(ed)) {
        TextWindow* w = ed.current_window();
        while (w->dot_offset > 0 && column_of_point(ed) >= 1) {
            Status s = delete_previous_character(ed, false, 1);
            if (s != Status::True)
                return s;
        }
    }
    return insert_chars(ed, 1, '#');
}

Status flash_matching_fence(Editor& ed, int c)
{
    update_display(ed, 0);
    int open = c == ')' ? '(' : c == '}' ? '{' : '[';
    TextWindow* w = ed.current_window();
    const Buffer* b = ed.current_buffer();
    const Line* limit = w->top_line ? w->top_line->prev : b->header;
    TextPos p{w->dot_line, w->dot_offset};
    // First back over the fence just typed.
    if (step_back(b, p) && find_partner(b, p, c, open, false, limit)) {
        TextPos saved{w->dot_line, w->dot_offset};
        w->dot_line = p.line;
        w->dot_offset = p.offset;
        w->flags |= WIN_MOVE;
        update_display(ed, 0);
        ed.term.ops->sleep(ed.term.pause_ms);
        w->dot_line = saved.line;
        w->dot_offset = saved.offset;
        w->flags |= WIN_MOVE;
    }
    return Status::True;
}

} // namespace kavro
