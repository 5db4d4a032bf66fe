// The buffer commands: selecting, cycling, showing, deleting, renaming,
// listing and unmarking buffers.
#include <string>

#include "core/editor.h"
#include "core/line_edit.h"
#include "core/prompt.h"
#include "core/windows.h"

namespace kavro {

namespace {

// The answer offered at the prompt is the next visible buffer, or "main" when there is none.
std::string default_buffer_name(Editor& ed)
{
    Buffer* b = next_visible_buffer(ed);
    return b ? b->buffer_name : "main";
}

// Returns null when the prompt yields no buffer, which the callers turn into Abort. With create
// false no buffer is made for an unknown name; hide marks the chosen buffer hidden, which takes it
// out of the plain buffer list.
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
    // 12345678 in a field of 7 is 8 characters, so it is divided once and shown as " 12345k", the
    // unit taking the last place. The units end at G, so a still larger value may overrun its
    // field.
    for (int u = 0; static_cast<int>(s.size()) > width && units[u]; ++u) {
        value /= 1000;
        s = format_right(width - 1, value) + units[u];
    }
    return s;
}

// Bit i is shown by letter i, so mode_letters must keep the order of the mode bits. A dot holds
// the place of a mode that is off.
std::string mode_letters_of(uint32_t modes)
{
    std::string s;
    for (int i = 0; i < NUM_MODES; ++i)
        s += (modes & (1u << i)) ? mode_letters[i] : '.';
    return s;
}

void pad_to(std::string& s, size_t column)
{
    // Longer text is left whole, so a long name pushes the later columns right instead of being
    // cut.
    if (s.size() < column)
        s.resize(column, ' ');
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
        // Column 41 is where the "File" heading of fill_buffer_list starts; change both together.
        pad_to(s, 41);
        s += b->file_name;
    }
    if (ed.vars.dispundo) {
        pad_to(s, 50);
        s += fit_number(b->last_use, 5);
        s += fit_number(b->undo_count, 7);
    }
    return s;
}

// Rebuilds the "[Buffers]" text from its heading down. Hidden buffers are listed only with all
// set, and the first line that can't be appended ends the work with False.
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
        // Asked afresh on each round, as the switch before it has changed the current buffer. If a
        // round fails, the buffer reached so far stays current.
        Buffer* b = next_visible_buffer(ed);
        if (!b)
            return Status::False;
        Status s = switch_to_buffer(ed, b);
        if (s != Status::True)
            return s;
    }
    return Status::True;
}

Status pop_buffer(Editor& ed, bool f, int)
{
    // An argument hides the buffer here as in select_buffer, but this command shows it without
    // switching to it.
    Buffer* b = ask_buffer(ed, "Pop buffer", true, f);
    if (!b)
        return Status::Abort;
    show_buffer_paged(ed, b);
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
        // Asks again while the name belongs to another buffer, so names stay unique. The buffer's
        // own name is accepted; an empty or cancelled reply leaves it unchanged.
        if (!other || other == cur)
            break;
    }
    cur->buffer_name = name;
    mark_all_mode_lines(ed);
    clear_message_line(ed);
    return Status::True;
}

// An argument lists the hidden buffers too.
Status list_buffers(Editor& ed, bool f, int)
{
    Status s = fill_buffer_list(ed, f);
    if (s != Status::True)
        return s;
    return show_buffer_in_window(ed, find_buffer(ed, "[Buffers]", false, 0));
}

Status unmark_buffer(Editor& ed, bool, int)
{
    // Only the flag is cleared; nothing is saved. The cast is there because ~ works on an int,
    // wider than the flags.
    ed.current_buffer()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
    mark_all_mode_lines(ed);
    return Status::True;
}

} // namespace kavro
