#pragma once
// Signals of the terminal host. Handlers only set flags and wake the key
// wait through a pipe; the host then acts on them. Crash signals, and a
// second request to end, put the terminal back as it was at once and end
// with the signal.
#include <string_view>
#include <termios.h>

namespace kavro {

// Remembers how to restore the terminal and installs the handlers; false
// when the wake-up pipe cannot be made.
bool install_tty_signals(int in_fd, int out_fd, const termios& saved, std::string_view leave_sequence);
// Replaces what is written to the terminal on the way out.
void set_tty_leave_sequence(std::string_view leave_sequence);
// Restores the terminal now (safe inside a signal handler); idempotent.
void restore_tty_now();
// The terminal is in the editor's mode again, after a resume.
void mark_tty_raw();
void remove_tty_signals();

// Readable when a signal asks for attention; the caller drains it.
int tty_signal_fd();
void drain_tty_signal_fd();
bool take_resize_signal();
bool take_resume_signal();
// SIGTERM, SIGHUP or SIGINT waiting to be acted on (0: none). The host
// releases the editor's file locks first; a second such signal ends the
// program at once.
int take_exit_signal();

} // namespace kavro
