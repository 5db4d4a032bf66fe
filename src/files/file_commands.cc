// The file commands.
#include "files/file_commands.h"

#include <algorithm>

#include "display/display.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "editor/windows.h"
#include "files/file_names.h"
#include "files/journal.h"
#include "files/plain_files.h"
#include "text/line_edit.h"
#include "text/text_store.h"

namespace kavro {

namespace {

// A file name from the user; false (and the command ends) when none was given.
bool ask_name(Editor& ed, const char* prompt, std::string& name)
{
    // An aborted prompt and an empty answer look the same to the callers: both give false, and the
    // command ends with Status::False.
    return prompt_file_name(ed, prompt, name) == Status::True && !name.empty();
}

// Another program changed (or removed) the buffer's file since it was read
// or written: only a yes writes over that version.
bool may_write_over(Editor& ed, Buffer* b)
{
    // The file is there but its text was never read: writing loses it.
    // Batch input cannot have foreseen the question: it is not asked there.
    if (b->flags & BUF_UNREAD) {
        if (ed.host.asks_unforeseen() && ed.host.ask_yes_no(ed, "The file's text was never read; write over it"))
            return true;
        message_write(ed, "[Not written: the file on disk is kept]");
        return false;
    }
    if (!changed_on_disk(ed, b) || ed.host.ask_yes_no(ed, "File changed on disk; write anyway"))
        return true;
    message_write(ed, "[Not written: the file on disk is kept]");
    return false;
}

// Only a plain file is written: a folder, a pipe with no reader or a
// device is refused with the reason.
bool plain_target(Editor& ed, const std::string& name)
{
    std::string why = unwritable_reason(ed, name);
    if (why.empty())
        return true;
    message_write(ed, "[Cannot write %s: %s]", name.c_str(), why.c_str());
    return false;
}

// A buffer read only in part (the memory or the disk failed) would cut its
// file: only a yes writes it there.
bool may_write_truncated(Editor& ed, Buffer* b)
{
    if (!(b->flags & BUF_TRUNCATED) || ed.host.ask_yes_no(ed, "Truncated file..write it out"))
        return true;
    message_write(ed, "[Aborted]");
    return false;
}

// A script learns from its exit status that a write failed, until the file
// is written after all.
Status note_write(Editor& ed, const std::string& name, Status s)
{
    std::vector<std::string>& failed = ed.files.failed_writes;
    failed.erase(std::remove(failed.begin(), failed.end(), name), failed.end());
    if (s != Status::True)
        failed.push_back(name);
    return s;
}

} // namespace

Status find_file(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string name;
    if (!ask_name(ed, "Find file", name))
        return Status::False;
    return find_file_buffer(ed, name, true);
}

Status view_file(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string name;
    if (!ask_name(ed, "View file", name))
        return Status::False;
    Status s = find_file_buffer(ed, name, false);
    if (s == Status::True) {
        // The buffer is taken from the current window because find_file_buffer has just switched
        // to it. A buffer that was already loaded gets view mode as well.
        ed.current_window()->buffer->modes |= MODE_VIEW;
        mark_all_mode_lines(ed);
    }
    return s;
}

Status read_file(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string name;
    if (!ask_name(ed, "Read file", name))
        return Status::False;
    return read_into_buffer(ed, name, true);
}

Status insert_file(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    // Tested before the prompt, so nobody types a name for a buffer that cannot take the text.
    if (ed.current_buffer()->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    std::string name;
    if (!ask_name(ed, "Insert file", name))
        return Status::False;
    TextWindow* w = ed.current_window();
    // The new lines go in between this line and the line of point, so after the insertion its next
    // line is the first inserted one. An empty file leaves the old line of point there.
    Line* before = w->dot_line->prev;
    Status s = insert_file_here(ed, name);
    if (s == Status::True && ed.vars.yankflag) {
        w->dot_line = before->next;
        w->dot_offset = 0;
    }
    return s;
}

Status write_file(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string name;
    if (!ask_name(ed, "Write file: ", name))
        return Status::False;
    Buffer* b = ed.current_buffer();
    if (!plain_target(ed, name) || (name == b->file_name && (!may_write_truncated(ed, b) || !may_write_over(ed, b))))
        return Status::False;
    Status s = note_write(ed, name, write_buffer(ed, name, "w"));
    if (s == Status::True) {
        b->file_name = name;
        b->flags &= static_cast<uint8_t>(~(BUF_CHANGED | BUF_UNREAD));
        remember_disk_state(ed, b);
        journal_saved(ed, b, name, !(b->flags & BUF_NARROWED));
        mark_all_mode_lines(ed);
    }
    return s;
}

Status append_file(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string name;
    if (!ask_name(ed, "Append file: ", name) || !plain_target(ed, name))
        return Status::False;
    Status s = note_write(ed, name, write_buffer(ed, name, "a"));
    if (s == Status::True) {
        Buffer* b = ed.current_buffer();
        b->flags &= static_cast<uint8_t>(~BUF_CHANGED);
        if (name == b->file_name)
            remember_disk_state(ed, b);
        journal_saved(ed, b, name, false);
        mark_all_mode_lines(ed);
    }
    return s;
}

Status save_file(Editor& ed, bool, int)
{
    Buffer* b = ed.current_buffer();
    if (b->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    if (!(b->flags & BUF_CHANGED))
        return Status::True;
    if (b->file_name.empty()) {
        message_write(ed, "No file name");
        return Status::False;
    }
    // Restricted, only the files named on the command line are written.
    if (ed.loop.restricted && std::find(ed.files.named_files.begin(), ed.files.named_files.end(), b->file_name) ==
                                  ed.files.named_files.end())
        return refuse_restricted(ed);
    if (!may_write_truncated(ed, b))
        return Status::False;
    if ((b->flags & BUF_NARROWED) && !ed.host.ask_yes_no(ed, "Narrowed Buffer..write it out")) {
        message_write(ed, "[Aborted]");
        return Status::False;
    }
    if (!plain_target(ed, b->file_name) || !may_write_over(ed, b))
        return Status::False;
    Status s = note_write(ed, b->file_name, write_buffer(ed, b->file_name, "w"));
    if (s == Status::True) {
        b->flags &= static_cast<uint8_t>(~(BUF_CHANGED | BUF_UNREAD));
        remember_disk_state(ed, b);
        journal_saved(ed, b, b->file_name, !(b->flags & BUF_NARROWED));
        mark_all_mode_lines(ed);
    }
    return s;
}

Status change_file_name(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string name;
    Status s = ask_file_name(ed, "Name: ", name, MAX_FILE_NAME + 1, true);
    if (s == Status::Abort)
        return s;
    if (s != Status::True && ed.macro.from_macro && ed.macro.argument_cut)
        return Status::False; // a name too long is not an empty one
    if (s != Status::True)
        name.clear();
    if (!file_name_fits(ed, name))
        return Status::False;
    Buffer* b = ed.current_buffer();
    if (name != b->file_name)
        b->flags &= static_cast<uint8_t>(~BUF_UNREAD);
    b->file_name = name;
    remember_disk_state(ed, b); // what was known of the old name says nothing of the new one
    mark_all_mode_lines(ed);
    b->modes &= ~MODE_VIEW;
    return Status::True;
}

Status show_files(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string spec;
    Status s = prompt_reply(ed, "Directory to show: ", spec, 127);
    if (s == Status::Abort)
        return s;
    if (s != Status::True)
        spec.clear();
    Buffer* list = find_buffer(ed, "File List", true, BUF_HIDDEN);
    if (!list || clear_buffer(ed, list) != Status::True) {
        message_write(ed, "Can not display file list");
        return Status::False;
    }
    message_write(ed, "[Building File List]");
    for (const std::string& entry : directory_entries(ed, spec))
        if (append_line(ed, list, entry) != Status::True)
            return Status::False;
    s = show_buffer_in_window(ed, list);
    clear_message_line(ed);
    return s == Status::True ? Status::True : s;
}

} // namespace kavro
