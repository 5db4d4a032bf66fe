// The buffer operations that involve the rest of the editor (hooks, files,
// questions, bindings), and the buffer commands: selecting, cycling,
// showing, deleting, renaming, listing and unmarking buffers.
#include <string>

#include "editor/editor.h"
#include "editor/prompt.h"
#include "editor/windows.h"
#include "text/encoding.h"
#include "text/line_edit.h"

namespace kavro {

Status empty_list_buffer(Editor& ed, const std::string& name, Buffer*& list)
{
    list = find_buffer(ed, name, true, BUF_HIDDEN);
    if (!list)
        return Status::False;
    list->flags &= static_cast<uint8_t>(~BUF_CHANGED); // so that clearing asks nothing
    Status s = clear_buffer(ed, list);
    if (s != Status::True)
        return s;
    list->file_name.clear();
    return Status::True;
}

Status clear_buffer(Editor& ed, Buffer* b)
{
    if (!(b->flags & BUF_HIDDEN) && (b->flags & BUF_CHANGED)) {
        int answer = ed.host.ask_yes_no(ed, "Discard changes");
        if (answer != 1)
            return Status::False;
    }
    b->flags &= static_cast<uint8_t>(~BUF_CHANGED);
    while (b->header->next != b->header)
        line_free(ed, b->header->next);
    // The lines hidden by narrowing go too: a cleared buffer is wide.
    free_buffer_lines(ed, b);
    b->flags &= static_cast<uint8_t>(~BUF_NARROWED);
    b->dot_line = b->header;
    reset_position(*b);
    undo_clear(ed, b);
    undo_note_cleared(ed, b);
    return Status::True;
}

// Copies point, marks and first column from the windows of other screens
// that show the buffer, the last screen in the list winning.
static void take_position_from_other_window(Editor& ed, Buffer* b)
{
    TextWindow* cur = ed.store.current_window;
    for (Screen* s = ed.store.screen_list; s; s = s->next)
        for (TextWindow* w = s->first_window; w; w = w->next)
            if (w != cur && w->buffer == b) {
                static_cast<Position&>(*cur) = static_cast<const Position&>(*w);
                break;
            }
}

Status switch_to_buffer(Editor& ed, Buffer* b)
{
    TextStore& ts = ed.store;
    run_hook(ed, HOOK_EXB);
    // The hook may have moved to another window: the switch happens in the
    // one that is current now.
    TextWindow* w = ts.current_window;

    if (Buffer* old = ts.current_buffer) {
        if (old->window_count > 0 && --old->window_count == 0 && w)
            static_cast<Position&>(*old) = static_cast<const Position&>(*w);
    }

    b->last_use = ++ts.buffer_use_counter;
    ts.current_buffer = b;
    take_encoding(ts, b);
    // The window shows b (at b's saved point) before the file is read, so
    // that the read and its hooks work on a window that is in b.
    if (w) {
        w->buffer = b;
        w->top_line = b->header;
        w->flags |= WIN_FORCE | WIN_HARD | WIN_MODE;
        static_cast<Position&>(*w) = static_cast<const Position&>(*b);
    }
    if (!b->active) {
        // The status of the read is not examined; a lock is asked for
        // unless b is in VIEW mode.
        read_buffer_file(ed, b, !(b->modes & MODE_VIEW));
        w = ts.current_window; // the read hook may have closed the window it began in
        b->dot_line = b->first_line();
        b->dot_offset = 0;
        b->active = 1;
        b->modes |= ts.global_modes;
    }

    if (w) {
        if (b->window_count++ == 0)
            static_cast<Position&>(*w) = static_cast<const Position&>(*b);
        else
            take_position_from_other_window(ed, b);
    }
    run_hook(ed, HOOK_BUF);
    return Status::True;
}

Status delete_buffer_record(Editor& ed, Buffer* b)
{
    if (b->window_count != 0) {
        message_write(ed, "Buffer is being displayed");
        return Status::False;
    }
    if (b->exec_count != 0) {
        message_write(ed, "%%Can not kill an executing buffer");
        return Status::False;
    }
    b->param_names.clear();
    unbind_buffer(ed, b);
    undo_clear(ed, b);
    Status s = clear_buffer(ed, b);
    if (s != Status::True)
        return s;
    line_release(ed, b->header);
    unlink_buffer(ed, b);
    forget_buffer_syntax(ed.syntax, b);
    if (ed.store.current_buffer == b)
        ed.store.current_buffer = nullptr;
    forget_encoding(ed.store, b);
    editor_delete(b);
    return Status::True;
}

Status read_buffer_file(Editor& ed, Buffer* b, bool lock) { return ed.up.read_into_buffer(ed, b->file_name, lock); }


namespace {

std::string default_buffer_name(Editor& ed)
{
    Buffer* b = next_visible_buffer(ed);
    return b ? b->buffer_name : "main";
}

Buffer* ask_buffer(Editor& ed, const char* prompt, bool create, bool hide)
{
    Buffer* b = prompt_buffer(ed, prompt, default_buffer_name(ed), create);
    if (b && hide)
        b->flags |= BUF_HIDDEN;
    return b;
}

// A number right-justified in its field; one too wide for it is shown in
// thousands ("12345k") so that the following columns keep their places.
std::string fit_number(long value, int width)
{
    std::string s = format_right(width, value);
    const char* units = "kMG";
    for (int u = 0; static_cast<int>(s.size()) > width && units[u]; ++u) {
        value /= 1000;
        s = format_right(width - 1, value) + units[u];
    }
    return s;
}

std::string mode_letters_of(uint32_t modes)
{
    std::string s;
    for (int i = 0; i < NUM_MODES; ++i)
        s += (modes & (1u << i)) ? mode_letters[i] : '.';
    return s;
}

// Blanks up to the column, counted as the listing shows (a UTF-8 name by its width).
void pad_to(const Editor& ed, std::string& s, size_t column)
{
    size_t width = static_cast<size_t>(text_width(ed, s));
    if (width < column)
        s.append(column - width, ' ');
}

} // namespace

std::string buffer_list_line(Editor& ed, const Buffer* b)
{
    std::string s;
    s += b->active == 1 ? '@' : ' ';
    s += (b->flags & BUF_CHANGED) ? '*' : ' ';
    s += (b->flags & BUF_TRUNCATED) ? '#' : ' ';
    s += (b->flags & BUF_NARROWED) ? '<' : ' ';
    s += ' ';
    s += mode_letters_of(b->modes);
    s += ' ';
    s += fit_number(buffer_size(b), 7);
    s += ' ';
    s += b->buffer_name;
    s += ' ';
    if (!b->file_name.empty()) {
        pad_to(ed, s, 41);
        s += b->file_name;
    }
    if (ed.vars.dispundo) {
        pad_to(ed, s, 50);
        s += fit_number(b->last_use, 5);
        s += fit_number(b->undo_count, 7);
    }
    return s;
}

Status fill_buffer_list(Editor& ed, bool all)
{
    Buffer* list = nullptr;
    Status s = empty_list_buffer(ed, "[Buffers]", list);
    if (s != Status::True)
        return s;
    std::string lines[] = {
        "ACTN   Modes        Size Buffer          File",
        "---- ----------- ------- --------------- ----",
        "     " + mode_letters_of(ed.store.global_modes) + "         Global Modes",
    };
    for (const std::string& line : lines)
        if (append_line(ed, list, line) != Status::True)
            return Status::False;
    for (Buffer* b = ed.store.buffer_list; b; b = b->next) {
        if ((b->flags & BUF_HIDDEN) && !all)
            continue;
        if (append_line(ed, list, buffer_list_line(ed, b)) != Status::True)
            return Status::False;
    }
    return Status::True;
}

Status select_buffer(Editor& ed, bool f, int)
{
    Buffer* b = ask_buffer(ed, "Use buffer", true, f);
    if (!b)
        return Status::Abort;
    return switch_to_buffer(ed, b);
}

Status next_buffer(Editor& ed, bool, int n)
{
    if (n < 1)
        return Status::False;
    for (int i = 0; i < n; ++i) {
        Buffer* b = next_visible_buffer(ed);
        if (!b)
            return Status::False;
        Status s = switch_to_buffer(ed, b);
        if (s != Status::True)
            return s;
    }
    return Status::True;
}

bool ends_with_paged_rule(const Buffer* b)
{
    const Line* last = b->last_line();
    return last != b->header && last->used == PAGED_RULE_LENGTH &&
           std::string_view(last->text(), PAGED_RULE_LENGTH).find_first_not_of('-') == std::string_view::npos;
}

Status pop_buffer(Editor& ed, bool f, int)
{
    Buffer* b = ask_buffer(ed, "Pop buffer", true, f);
    if (!b)
        return Status::Abort;
    // The buffer ends with the rule its pages end with, once. A buffer of a
    // file is only shown: the rule must never be saved into the file.
    if (b->file_name.empty() && !ends_with_paged_rule(b)) {
        Status s = append_line(ed, b, std::string(PAGED_RULE_LENGTH, '-'));
        if (s != Status::True)
            return s;
    }
    ed.up.show_buffer_paged(ed, b);
    return Status::True;
}

Status delete_buffer(Editor& ed, bool, int)
{
    Buffer* b = ask_buffer(ed, "Kill buffer", false, false);
    if (!b)
        return Status::Abort;
    return delete_buffer_record(ed, b);
}

Status name_buffer(Editor& ed, bool, int)
{
    Buffer* cur = ed.current_buffer();
    std::string name;
    for (;;) {
        name.clear();
        if (prompt_reply(ed, "Change buffer name to: ", name, MAX_BUFFER_NAME) != Status::True || name.empty())
            return Status::False;
        Buffer* other = find_buffer(ed, name, false, 0);
        if (!other || other == cur)
            break;
    }
    rename_buffer(ed, cur, name);
    ed.up.mark_all_mode_lines(ed);
    clear_message_line(ed);
    return Status::True;
}

Status list_buffers(Editor& ed, bool f, int)
{
    Status s = fill_buffer_list(ed, f);
    if (s != Status::True)
        return s;
    return show_buffer_in_window(ed, find_buffer(ed, "[Buffers]", false, 0));
}

Status unmark_buffer(Editor& ed, bool, int)
{
    ed.current_buffer()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
    ed.up.mark_all_mode_lines(ed);
    return Status::True;
}

} // namespace kavro
