#pragma once
// Start-up, the command loop, the keyboard macro and the exit commands.
#include <array>
#include <cstdint>
#include <string>

#include "core/keycode.h"
#include "core/status.h"

namespace kavro {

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
};

constexpr int KBD_MAX = 4096;
enum KbdMode { KBD_STOP = 0, KBD_PLAY = 1, KBD_RECORD = 2 };

struct KeyboardMacro {
    int mode = KBD_STOP;
    std::array<uint16_t, KBD_MAX> keys{};
    int next = 0;
    int end = 0;
    int repeat = 0;
};

// The whole editor run (start-up.h has its parts); returns the exit status.
int editor_main(Editor& ed, int argc, const char* const* argv);
// Reads and executes commands until an exit is requested; returns exit_status.
int command_loop(Editor& ed);
Status execute_key(Editor& ed, KeyCode key, bool f, int n);
void request_exit(Editor& ed, int status);
int get_key_raw(Editor& ed);
KeyCode get_key(Editor& ed);
KeyCode get_command_key(Editor& ed);
// Hands a key that was read one too many back to the command loop, as its
// next key.
void push_back_key(Editor& ed, KeyCode k);
Status refuse_view_mode(Editor& ed);
Status refuse_restricted(Editor& ed);

// Commands.
Status meta_prefix(Editor& ed, bool f, int n);
Status ctlx_prefix(Editor& ed, bool f, int n);
Status universal_argument(Editor& ed, bool f, int n);
Status abort_command(Editor& ed, bool f, int n);
Status begin_macro(Editor& ed, bool f, int n);
Status end_macro(Editor& ed, bool f, int n);
Status execute_macro(Editor& ed, bool f, int n);
Status exit_kavro(Editor& ed, bool f, int n);
Status quick_exit(Editor& ed, bool f, int n);
Status nop(Editor& ed, bool f, int n);

} // namespace kavro
