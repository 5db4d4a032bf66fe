#pragma once
// The Editor: all state of one editor, as one struct per subsystem. There
// are no mutable globals, so two editors in one process do not interfere.
#include "commands/tags.h"
#include "core/bindings.h"
#include "core/command_loop.h"
#include "core/kill_ring.h"
#include "core/message_line.h"
#include "core/text_store.h"
#include "core/undo.h"
#include "core/vars.h"
#include "core/windows.h"
#include "display/display.h"
#include "display/mouse.h"
#include "display/terminal.h"
#include "files/file_state.h"
#include "files/journal.h"
#include "macro/macro_state.h"
#include "search/search_state.h"

namespace kavro {

struct Editor {
    Editor(Terminal& terminal, HostServices& host);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    TermDriver term;
    HostServices& host;

    TextStore store;
    CommandLoop loop;
    KeyboardMacro kbd;
    Bindings bindings;
    KillRing kill;
    UndoState undo;
    WindowState windows;
    Vars vars;
    MessageLine msg;
    DisplayState display;
    MouseState mouse;
    MacroState macro;
    SearchState search;
    FileState files;
    JournalState journal;
    TagsState tags;

    Buffer* current_buffer() const { return store.current_buffer; }
    TextWindow* current_window() const { return store.current_window; }
    Screen* current_screen() const { return store.screen_list; }
};

} // namespace kavro
