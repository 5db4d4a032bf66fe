#include "core/editor.h"

#include "display/screens.h"
#include "files/line_blocks.h"

namespace kavro {

Editor::Editor(Terminal& terminal, HostServices& host_services) : host(host_services)
{
    term.ops = &terminal;
    term.get_char = [&terminal] { return terminal.get_char(); };
    init_case_tables(store);
    undo.observer = &journal;
}

// Frees everything the editor owns: screens with their windows and images,
// and buffers with their lines and undo histories.
Editor::~Editor()
{
    journal_close(*this);
    undo.observer = nullptr;
    while (Screen* s = store.screen_list) {
        store.screen_list = s->next;
        free_screen(*this, s);
    }
    store.current_window = store.window_list = nullptr;
    while (Buffer* b = store.buffer_list) {
        store.buffer_list = b->next;
        undo_clear(*this, b);
        free_buffer_lines(*this, b);
        line_release(*this, b->header);
        editor_delete(b);
    }
    store.current_buffer = nullptr;
    // The kill ring frees its own chunks.
}

} // namespace kavro
