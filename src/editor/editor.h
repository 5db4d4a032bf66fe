#pragma once
// The Editor: all state of one editor, as one struct per subsystem. There
// are no mutable globals, so two editors in one process do not interfere.
// The text layer's part of it is the TextCore the Editor is made of.
#include "editor/bindings.h"
#include "editor/change_fanout.h"
#include "editor/buffers.h"
#include "editor/display_state.h"
#include "editor/file_state.h"
#include "editor/journal_state.h"
#include "editor/keys.h"
#include "editor/lsp_state.h"
#include "editor/macro_state.h"
#include "editor/menu_state.h"
#include "editor/message_line.h"
#include "editor/mouse_state.h"
#include "editor/search_state.h"
#include "editor/tags_state.h"
#include "editor/terminal.h"
#include "editor/text_commands.h"
#include "editor/upcalls.h"
#include "editor/windows.h"
#include "syntax/line_states.h"
#include "text/kill_ring.h"
#include "text/text_core.h"
#include "text/text_store.h"
#include "text/undo.h"
#include "text/vars.h"

namespace kavro {

struct Editor : TextCore {
    Editor(Terminal& terminal, HostServices& host);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    TermDriver term;
    HostServices& host;

    KeyboardMacro kbd;
    Bindings bindings;
    WindowState windows;
    MessageLine msg;
    DisplayState display;
    MouseState mouse;
    MacroState macro;
    SearchState search;
    FileState files;
    JournalState journal;
    TagsState tags;
    SyntaxStore syntax;
    LspState lsp;
    MenuState menus;
    // Every subsystem that follows the text's changes.
    ChangeFanout observers;
    // The subsystems above the editor layer, as that layer reaches them.
    Upcalls up;

    void text_busy_tick(int on) override { host.busy_tick(on); }
    void text_error(const std::string& message) override { host.error_box(*this, message); }
    void text_message(const char* format) override { message_write(*this, format); }
    Status text_refuse_view_mode() override { return refuse_view_mode(*this); }
};

} // namespace kavro
