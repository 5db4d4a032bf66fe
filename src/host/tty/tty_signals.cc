/*
 * Keeps in one process-wide record what is needed to put the terminal back, so that a handler can
 * do it without any object at hand. Resize, resume and a first request to end only raise a flag
 * and write a byte to a pipe; the host polls the read end, drains it and collects the flags, each
 * cleared as it is taken. The raw flag guards the restoring: it works once, until the flag is set
 * again when the editor's modes return.
 */
#include "host/tty/tty_signals.h"

#include "host/posix/temp_guard.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kavro {

namespace {

// A signal handler can reach nothing but process-wide state: the one
// terminal of the process, how to restore it, and the flags it raises.
struct TtySignalState {
    int in_fd = -1; // the terminal whose modes are restored
    int out_fd = -1;
    termios saved{};
    char leave[128] = {};
    size_t leave_len = 0;
    volatile sig_atomic_t raw = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t resumed = 0;
    volatile sig_atomic_t exit_signal = 0; // asked to end, not yet acted on
    volatile sig_atomic_t exit_asked = 0;  // asked to end before
    int pipe_read = -1;
    int pipe_write = -1;
};
TtySignalState tty_state;

const int exit_signals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
const int end_signals[] = {SIGTERM, SIGHUP, SIGINT};

void wake()
{
    // The handler may interrupt code that has yet to look at errno after a failed call.
    int saved_errno = errno;
    char c = 1;
    // When the pipe is full this write fails without blocking, and nothing is lost: the bytes in
    // it already make the read end readable.
    if (tty_state.pipe_write >= 0)
        (void)!::write(tty_state.pipe_write, &c, 1);
    errno = saved_errno;
}

// The signal is blocked while its own handler runs, so the raise takes effect on return, with the
// default action in place.
void on_exit_signal(int sig)
{
    remove_guarded_temporary_now();
    restore_tty_now();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void on_end_signal(int sig)
{
    // exit_asked stays set after the host has taken exit_signal, so SIGINT followed later by
    // SIGTERM also ends the program at once.
    if (tty_state.exit_asked) {
        on_exit_signal(sig);
        return;
    }
    tty_state.exit_asked = 1;
    tty_state.exit_signal = sig;
    wake();
}

void on_stop_signal(int)
{
    int saved_errno = errno;
    restore_tty_now();
    ::raise(SIGSTOP);
    errno = saved_errno;
}

void on_resize_signal(int)
{
    tty_state.resized = 1;
    wake();
}

void on_resume_signal(int)
{
    tty_state.resumed = 1;
    wake();
}

void handle(int sig, void (*fn)(int), int flags)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    ::sigaction(sig, &sa, nullptr);
}

} // namespace

void set_tty_leave_sequence(std::string_view leave_sequence)
{
    tty_state.leave_len = std::min(leave_sequence.size(), sizeof tty_state.leave);
    std::memcpy(tty_state.leave, leave_sequence.data(), tty_state.leave_len);
}

bool install_tty_signals(int in_fd, int out_fd, const termios& saved, std::string_view leave_sequence)
{
    int p[2];
    if (::pipe(p) != 0)
        return false;
    for (int end : p) {
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    tty_state.pipe_read = p[0];
    tty_state.pipe_write = p[1];
    tty_state.in_fd = in_fd;
    tty_state.out_fd = out_fd;
    tty_state.saved = saved;
    set_tty_leave_sequence(leave_sequence);
    // Set before the handlers go in, so that the first signal to arrive finds a complete record to
    // restore from.
    tty_state.raw = 1;
    for (int sig : exit_signals)
        handle(sig, on_exit_signal, 0);
    for (int sig : end_signals)
        handle(sig, on_end_signal, SA_RESTART);
    handle(SIGTSTP, on_stop_signal, SA_RESTART);
    handle(SIGWINCH, on_resize_signal, SA_RESTART);
    handle(SIGCONT, on_resume_signal, SA_RESTART);
    handle(SIGPIPE, SIG_IGN, 0);
    return true;
}

void restore_tty_now()
{
    if (!tty_state.raw)
        return;
    // Cleared before the writes: a handler that interrupts them returns at once instead of sending
    // the sequence twice.
    tty_state.raw = 0;
    const char* p = tty_state.leave;
    size_t left = tty_state.leave_len;
    while (left > 0) {
        ssize_t n = ::write(tty_state.out_fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::tcsetattr(tty_state.in_fd, TCSADRAIN, &tty_state.saved);
}

void mark_tty_raw() { tty_state.raw = 1; }

void remove_tty_signals()
{
    for (int sig : exit_signals)
        handle(sig, SIG_DFL, 0);
    for (int sig : end_signals)
        handle(sig, SIG_DFL, 0);
    handle(SIGTSTP, SIG_DFL, 0);
    handle(SIGWINCH, SIG_DFL, 0);
    handle(SIGCONT, SIG_DFL, 0);
    // Closed only after the handlers are gone, so that none writes to a closed descriptor.
    for (int* end : {&tty_state.pipe_read, &tty_state.pipe_write})
        if (*end >= 0) {
            ::close(*end);
            *end = -1;
        }
}

int tty_signal_fd() { return tty_state.pipe_read; }

void drain_tty_signal_fd()
{
    char buf[64];
    while (tty_state.pipe_read >= 0 && ::read(tty_state.pipe_read, buf, sizeof buf) > 0) {
    }
}

bool take_resize_signal()
{
    if (!tty_state.resized)
        return false;
    // Cleared before the caller acts, so a resize that comes meanwhile raises the flag again.
    tty_state.resized = 0;
    return true;
}

int take_exit_signal()
{
    int sig = tty_state.exit_signal;
    tty_state.exit_signal = 0;
    return sig;
}

bool take_resume_signal()
{
    if (!tty_state.resumed)
        return false;
    tty_state.resumed = 0;
    return true;
}

} // namespace kavro
