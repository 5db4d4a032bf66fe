#pragma once
// Reading keys: the keyboard macro, keys handed back, the prefix keys, and
// the refusals every command shares.
#include <array>
#include <cstdint>

#include "text/keycode.h"
#include "text/status.h"

namespace kavro {

struct KeyBinding;

constexpr int KBD_MAX = 4096;
enum KbdMode { KBD_STOP = 0, KBD_PLAY = 1, KBD_RECORD = 2 };

struct KeyboardMacro {
    int mode = KBD_STOP;
    std::array<uint16_t, KBD_MAX> keys{};
    int next = 0;
    int end = 0;
    int repeat = 0;
};

void request_exit(Editor& ed, int status);
// The numeric argument cut to argument_limit.
int limit_argument(const Editor& ed, int n);
int get_key_raw(Editor& ed);
KeyCode get_key(Editor& ed);
KeyCode get_command_key(Editor& ed);
// A binding of meta-prefix or ctlx-prefix.
bool is_prefix(const KeyBinding* b);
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

} // namespace kavro
