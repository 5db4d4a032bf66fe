#include "commands/exit_commands.h"

#include "editor/editor.h"
#include "files/file_lock.h"
#include "files/journal.h"

namespace kavro {

static bool modified_buffers_exist(Editor& ed)
{
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        if (!(b->flags & BUF_HIDDEN) && (b->flags & BUF_CHANGED))
            return true;
    return false;
}

// The exit status an argument gives: 0 to 254 as they are; anything else
// 254, so that a script never mistakes it for success or for the severe
// error's 255.
static int exit_status_for(int n) { return n >= 0 && n <= 254 ? n : 254; }

Status exit_kavro(Editor& ed, bool f, int n)
{
    if (!f && modified_buffers_exist(ed)) {
        if (ed.host.ask_yes_no(ed, "Modified buffers exist. Leave anyway") != 1) {
            clear_message_line(ed);
            return Status::False;
        }
    }
    // Leaving as asked, the unsaved changes given up: their journals go. An
    // exit with an argument (a macro's, or the terminal going away) keeps them.
    if (!f)
        journal_leave(ed);
    if (release_all_locks(ed) != Status::True) {
        ed.term.ops->put_char('\n');
        ed.term.ops->put_char('\r');
        ed.term.ops->close();
        ed.term.ops->key_close();
        request_exit(ed, 1);
    } else {
        request_exit(ed, f ? exit_status_for(n) : 0);
    }
    clear_message_line(ed);
    return Status::True;
}

Status quick_exit(Editor& ed, bool f, int n)
{
    Buffer* original = ed.store.current_buffer;
    CommandFunction save = find_command("save-file");
    for (Buffer* b = ed.store.buffer_list; b; b = b->next) {
        if (!(b->flags & BUF_CHANGED) || (b->flags & BUF_HIDDEN))
            continue;
        // The save command takes no buffer argument, so each buffer is made current for its turn;
        // the original comes back on success and on failure.
        ed.store.current_buffer = b;
        message_write(ed, "[Saving %s]", b->file_name.c_str());
        message_write(ed, "\n");
        // Without a save-file command the first changed buffer counts as a failed save and the
        // exit is given up.
        Status s = save ? save(ed, f, n) : Status::False;
        if (s != Status::True) {
            ed.store.current_buffer = original;
            return s;
        }
    }
    ed.store.current_buffer = original;
    exit_kavro(ed, f, n);
    return Status::True;
}

Status suspend_kavro(Editor& ed, bool, int)
{
    journal_flush(ed, true); // a stopped editor may never be continued
    if (ed.host.suspend(ed))
        return Status::True;
    message_write(ed, "[Can not suspend here]");
    return Status::False;
}

} // namespace kavro
