/*
 * Builds the editor by wiring its parts together, and takes it apart again. The constructor points
 * the terminal and the upcalls at the display, file and macro code, then hands undo one observer
 * list that holds the syntax states and the journal. The destructor closes the journal and the
 * language client while the buffers still exist, then frees the screens before the buffers.
 */
#include "editor/editor.h"

#include "app/command_loop.h"
#include "app/menu_bar.h"
#include "display/display.h"
#include "display/screens.h"
#include "files/file_commands.h"
#include "files/journal.h"
#include "lsp/client.h"
#include "macro/exec.h"
#include "macro/syntax_commands.h"
#include "text/line_blocks.h"

namespace kavro {

Editor::Editor(Terminal& terminal, HostServices& host_services) : host(host_services)
{
    term.ops = &terminal;
    term.get_char = [&terminal] { return terminal.get_char(); };
    init_case_tables(store);
    up.update_display = update_display;
    up.mark_all_mode_lines = mark_all_mode_lines;
    up.show_buffer_paged = show_buffer_paged;
    up.resize_screen_images = resize_screen_images;
    up.draw_menu_bar = draw_menu_bar;
    up.read_into_buffer = read_into_buffer;
    up.execute_macro_buffer = execute_macro_buffer;
    up.read_macro_argument = read_macro_argument;
    up.find_procedure = find_procedure;
    up.choose_syntax_by_text = choose_syntax_by_text;
    journal.editor = this;
    observers.add(&syntax); // the line states of the syntaxes
    observers.add(&journal);
    undo.observer = &observers;
}

void editor_release_for_exit(Editor& ed)
{
    journal_close(ed);
    lsp_shutdown(ed);
}

// Frees everything the editor owns: screens with their windows and images,
// and buffers with their lines and undo histories.
Editor::~Editor()
{
    journal_close(*this);
    lsp_shutdown(*this);
    // Cleared before the teardown below, so that undo has no observer to call while lines and
    // histories go.
    undo.observer = nullptr;
    lsp_free(*this);
    while (Screen* s = store.screen_list) {
        // The head moves on first, because s->next cannot be read once s is freed.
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
