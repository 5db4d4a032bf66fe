#pragma once
// Start-up, the command loop and the keyboard macro.
#include "editor/keys.h"
#include "text/keycode.h"
#include "text/status.h"

namespace kavro {

// The whole editor run (start-up.h has its parts); returns the exit status.
int editor_main(Editor& ed, int argc, const char* const* argv);
// Closes what the editor holds open, for a host that ends the program next
// and leaves the editor's memory to the system instead of destroying it.
void editor_release_for_exit(Editor& ed);
// Reads and executes commands until an exit is requested; returns exit_status.
int command_loop(Editor& ed);
Status execute_key(Editor& ed, KeyCode key, bool f, int n);

// Commands.
Status begin_macro(Editor& ed, bool f, int n);
Status end_macro(Editor& ed, bool f, int n);
Status execute_macro(Editor& ed, bool f, int n);
Status nop(Editor& ed, bool f, int n);

} // namespace kavro
