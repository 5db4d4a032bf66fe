/*
 * Walks the window list, compares each distinct buffer's file with its remembered disk state, and
 * rereads through the window showing it, restoring the caller's window afterwards.
 */
#include "files/file_recheck.h"

#include <vector>

#include "editor/editor.h"
#include "editor/windows.h"
#include "files/file_commands.h"
#include "text/line_edit.h"

namespace kavro {

void recheck_visible_files(Editor& ed)
{
    TextWindow* was = ed.current_window();
    if (!was)
        return;
    // A buffer shown in two windows is handled once, so its question is not repeated.
    std::vector<Buffer*> checked;
    for (TextWindow* w = ed.store.window_list; w; w = w->next) {
        Buffer* b = w->buffer;
        bool seen = false;
        for (Buffer* c : checked)
            seen |= c == b;
        if (!b || seen)
            continue;
        checked.push_back(b);
        // A deleted file is skipped; rereading it would leave the buffer empty.
        if (!b->active || b->file_name.empty() || !changed_on_disk(ed, b) || !file_exists(ed, b->file_name))
            continue;
        // read_into_buffer fills the current buffer.
        make_window_current(ed, w);
        bool read = !(b->flags & BUF_CHANGED) || ed.host.ask_yes_no(ed, "File changed on disk; read it again");
        if (read) {
            // Taken as a number because rereading replaces the Line objects.
            int32_t line = line_number(b, w->dot_line);
            std::string name = b->file_name;
            b->flags &= static_cast<uint8_t>(~BUF_CHANGED); // agreed to: not asked again
            if (read_into_buffer(ed, name, false) == Status::True) {
                Line* lp = line_at_number(b, line);
                w->dot_line = lp;
                w->dot_offset = 0;
                w->flags |= WIN_MOVE;
            }
        }
        make_window_current(ed, was);
    }
}

} // namespace kavro
