#pragma once
// TextCore: the state the text layer works on, and the few things it asks of
// the layers above it. The Editor is a TextCore, so every text routine takes
// the editor itself; the text layer never sees the rest of it.
#include <cstdint>
#include <string>

#include "text/column.h"
#include "text/keycode.h"
#include "text/kill_ring.h"
#include "text/line_blocks.h"
#include "text/records.h"
#include "text/status.h"
#include "text/text_store.h"
#include "text/undo.h"
#include "text/vars.h"

namespace kavro {

// The command loop's state that every command shares: the command flags
// passed from one command to the next, and the loop's pending keys.
struct CommandLoop {
    uint32_t this_command_flags = 0;
    uint32_t last_command_flags = 0;
    bool exit_requested = false;
    int exit_status = 0;
    KeyCode pending_prefix = 0;
    bool pending_f = false;
    int pending_n = 1;
    KeyCode repeat_key = KEY_CTRL | 'U';
    KeyCode abort_key = KEY_CTRL | 'G';
    KeyCode quote_key = KEY_CTRL | 'Q';
    bool restricted = false;
    bool startup_failed = false; // a start-up file stopped on a failure
    int busy_level = 1;
    // A key stored by the paged display, returned before the terminal is read again.
    bool key_pushed = false;
    KeyCode pushed_key = 0;
    // Input bytes read ahead and handed back (the rest of a sequence that
    // turned out not to be UTF-8); read before anything else, never recorded again.
    std::string unread;
    // Set when a macro error asked for the message history to be shown.
    bool macro_error_pending = false;
    // When not 0, numeric arguments of keys and macro lines are cut to
    // -limit .. limit, for a host that must answer every input quickly.
    int argument_limit = 0;
    // Passes of the command loop in a row that memory running out ended
    // before their key ran; after a few, the display is left for later.
    int failed_passes = 0;
};

struct TextCore {
    TextStore store;
    CommandLoop loop;
    KillRing kill;
    UndoState undo;
    Vars vars;
    // The blocks that lines read from files are packed into.
    LineBlocks line_blocks;
    ColumnCache columns;

    Buffer* current_buffer() const { return store.current_buffer; }
    TextWindow* current_window() const { return store.current_window; }
    Screen* current_screen() const { return store.screen_list; }

    // What the text layer asks of the layers above it.
    // A long job is under way (on 1) or has ended (on 0): the host shows it.
    virtual void text_busy_tick(int on) = 0;
    // A fault the user must see at once, such as memory running out.
    virtual void text_error(const std::string& message) = 0;
    // A message without arguments ("%%" in it shows one "%").
    virtual void text_message(const char* format) = 0;
    // The bell and the VIEW mode refusal; returns FALSE.
    virtual Status text_refuse_view_mode() = 0;

protected:
    TextCore() = default;
    ~TextCore() = default;
    TextCore(const TextCore&) = delete;
    TextCore& operator=(const TextCore&) = delete;
};

} // namespace kavro
