// The commands of the text layer's parts (undo, the kill ring, inserting a
// space before point) and replacing the current line, which moves with
// the line commands.
#include "editor/text_commands.h"

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/movement.h"
#include "text/chars.h"
#include "text/line_edit.h"

namespace kavro {

Status insert_space(Editor& ed, bool f, int n)
{
    Status s = insert_chars(ed, n, ' ');
    if (!ok(s))
        return s;
    return backward_character(ed, f, n);
}

namespace {

// Replacements are undone a byte at a time, which in UTF-8 text can leave
// point inside a character (an undone case change or transpose): it goes
// back to where the undone command began, which the boundary entry left at
// the head holds, or else to the start of its character.
void keep_point_on_character(Editor& ed, Buffer* b, const UndoEntry& head)
{
    TextWindow* w = ed.store.current_window;
    if (!ed.store.utf8 || w->dot_line == b->header)
        return;
    std::string_view text = line_view(w->dot_line);
    size_t at = static_cast<size_t>(w->dot_offset);
    if (on_char_boundary(text, at, true))
        return;
    Line* lp = head.kind == UNDO_CMND && b->undo_count > 0 ? line_at_number(b, head.line) : nullptr;
    if (lp && lp != b->header && head.offset >= 0 && head.offset <= lp->used &&
        on_char_boundary(line_view(lp), static_cast<size_t>(head.offset), true)) {
        w->dot_line = lp;
        w->dot_offset = head.offset;
    } else {
        w->dot_offset = static_cast<int32_t>(char_prev(text, at, true));
    }
    w->flags |= WIN_MOVE;
}

// Plays n groups of the undo history back (of the redo history when
// redoing), each up to the boundary that begins the one before it.
Status play_groups(Editor& ed, bool f, int n, bool redoing)
{
    if (!ed.vars.undoflag)
        return Status::False;
    if (!f)
        n = 1;
    if (n < 1)
        return Status::False;
    Buffer* b = ed.store.current_buffer;
    auto newest = [&](UndoEntry& e) { return redoing ? redo_newest(b, e) : undo_newest(b, e); };
    UndoEntry head;
    while (n > 0 && (redoing ? b->redo_count : b->undo_count) > 0) {
        undo_tell_history(ed, redoing ? HISTORY_REDO : HISTORY_UNDO); // the journal keeps the history
        Status s = Status::True;
        if (redoing) {
            do {
                s = redo_one(ed);
            } while (ok(s) && newest(head) && head.kind != UNDO_CMND);
        } else {
            // A group goes back whole or not at all (see undo_group).
            s = undo_group(ed);
            if (ok(s))
                newest(head); // the boundary the group ended at
        }
        undo_tell_history(ed, HISTORY_END);
        if (!ok(s))
            return s;
        --n;
        if (redoing) {
            keep_point_on_character(ed, b, UndoEntry{}); // redone a byte at a time, too
        } else {
            keep_point_on_character(ed, b, head);
            undo_end_group(ed);
        }
    }
    return Status::True;
}

} // namespace

Status undo(Editor& ed, bool f, int n) { return play_groups(ed, f, n, false); }

Status redo(Editor& ed, bool f, int n) { return play_groups(ed, f, n, true); }

Status delete_undos(Editor& ed, bool, int)
{
    undo_clear(ed, ed.store.current_buffer);
    return Status::True;
}

Status list_undos(Editor& ed, bool, int)
{
    std::vector<std::string> lines = undo_list_lines(ed.store.current_window->buffer, ed.store.utf8);
    Buffer* list = nullptr;
    if (Status s = empty_list_buffer(ed, "[Undos]", list); !ok(s))
        return s;
    for (const std::string& line : lines)
        if (!ok(append_line(ed, list, line)))
            return Status::False;
    return show_buffer_in_window(ed, list);
}

bool carry_here(Editor& ed, std::string& text, bool& utf8, char32_t& lacking)
{
    if (utf8 == ed.store.utf8)
        return true;
    std::string carried;
    if (!all_ascii(text)) {
        if (!recode_text(text, utf8, ed.host.eight_bit_code(), carried, lacking))
            return false;
        text = std::move(carried);
    }
    utf8 = ed.store.utf8;
    return true;
}

Status no_form_here(Editor& ed, char32_t lacking)
{
    message_write(ed, "[No 8-bit form for U+%x]", static_cast<int>(lacking));
    return Status::False;
}

Status kill_text_here(Editor& ed, std::string& text)
{
    text = kill_text(ed);
    bool utf8 = kill_text_utf8(ed);
    char32_t lacking = 0;
    if (!carry_here(ed, text, utf8, lacking)) {
        text.clear();
        return no_form_here(ed, lacking);
    }
    return Status::True;
}

namespace {

// Inserts the text n times at point, as yank does.
Status yank_text(Editor& ed, int n, const std::string& text)
{
    TextWindow* w = ed.store.current_window;
    Line* before = w->dot_line->prev;
    int32_t offset = w->dot_offset;
    for (int i = 0; i < n; ++i) {
        insert_text(ed, text);
        ed.kill.yank_length = static_cast<int>(text.size());
    }
    if (ed.vars.yankflag) {
        // Point goes back to the start of the yanked text.
        w->dot_line = before->next;
        w->dot_offset = offset;
        w->flags |= WIN_MOVE;
    }
    ed.loop.this_command_flags |= CF_YANK;
    return Status::True;
}

} // namespace

Status yank(Editor& ed, bool, int n)
{
    Buffer* b = ed.store.current_buffer;
    if (b->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    if (n < 0)
        return Status::False;
    if (!ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)].first_chunk) {
        ed.kill.yank_length = 0;
        return Status::True;
    }
    std::string text;
    if (!ok(kill_text_here(ed, text)))
        return Status::False;
    return yank_text(ed, n, text);
}

Status yank_pop(Editor& ed, bool f, int n)
{
    bool after_yank = (ed.loop.last_command_flags & CF_YANK) != 0;
    if (after_yank && !f) {
        f = true;
        n = 1;
    }
    cycle_ring(ed, f, n);
    if (ed.store.current_buffer->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    std::string text;
    if (!ok(kill_text_here(ed, text))) {
        // A kill this buffer cannot hold leaves the text yanked before in
        // place, and the next yank-pop still takes that text's place.
        if (after_yank)
            ed.loop.this_command_flags |= CF_YANK;
        return Status::False;
    }
    if (after_yank) {
        // With $yankflag point stands before the yanked text, else after it.
        long len = ed.kill.yank_length;
        delete_chars(ed, ed.vars.yankflag ? len : -len, false);
    }
    if (!ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)].first_chunk)
        return yank(ed, false, 1);
    return yank_text(ed, 1, text);
}

Status cycle_ring(Editor& ed, bool f, int n)
{
    if (!f || n == 0)
        return Status::True;
    // Older kills lie backward; a negative count steps toward newer ones.
    int step = n > 0 ? KILL_SLOTS - 1 : 1;
    long times = n > 0 ? long{n} : -long{n};
    int filled = 0;
    for (const KillSlot& s : ed.kill.slots)
        filled += s.first_chunk != nullptr;
    if (filled == 0)
        return Status::True; // every step comes back to where it started
    // After the first step the walk repeats every `filled` steps.
    if (times > 1)
        times = 1 + (times - 1) % filled;
    for (long i = 0; i < times; ++i) {
        int start = ed.kill.kill_index;
        do
            ed.kill.kill_index = (ed.kill.kill_index + step) % KILL_SLOTS;
        while (!ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)].first_chunk && ed.kill.kill_index != start);
    }
    return Status::True;
}

Status delete_kill_ring(Editor& ed, bool, int)
{
    for (int i = 0; i < KILL_SLOTS; ++i)
        kill_next_slot(ed);
    message_write(ed, "[Kill ring cleared]");
    return Status::True;
}

Status replace_current_line(Editor& ed, std::string_view text)
{
    Buffer* b = ed.store.current_buffer;
    TextWindow* cw = ed.store.current_window;
    if (b->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    cw->dot_offset = 0;
    // kill-to-end-of-line with argument 1: the line and its line end.
    kill_start(ed);
    undo_record(ed, UNDO_CPOS, 0, 0);
    Line* lp = cw->dot_line;
    if (lp == b->header)
        return Status::False;
    Status s = delete_chars(ed, long{lp->used} + 1, true);
    if (!ok(s))
        return s;
    // The last line went with its line end: the text becomes the new last
    // line, without the line end that would add an empty line below it.
    bool was_last = cw->dot_line == b->header;
    s = insert_string(ed, text);
    if (!ok(s))
        return s;
    if (was_last) {
        cw->dot_line = b->last_line();
        cw->dot_offset = 0;
        cw->flags |= WIN_MOVE;
        return Status::True;
    }
    s = insert_newline(ed);
    if (!ok(s))
        return s;
    Status up = previous_line(ed, true, 1);
    return ok(up) ? s : up;
}

} // namespace kavro
