/*
 * Deletes a temporary file when a signal is about to end the program by its default action.
 * guard_temporary_file stores the path and installs one handler for the guarded signals; that
 * handler passes a signal on to the action it replaced, and release_temporary_file puts those
 * actions back. Separately, a counted hold blocks the same signals.
 */
#include "host/posix/temp_guard.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace kavro {

namespace {

const int guarded_signals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int GUARDED = sizeof guarded_signals / sizeof guarded_signals[0];

// A signal handler reaches only process-wide state.
struct TempGuard {
    char path[4096] = {};
    volatile sig_atomic_t armed = 0;
    bool installed = false;
    struct sigaction previous[GUARDED];
};
TempGuard guard;

void on_signal(int sig)
{
    for (int i = 0; i < GUARDED; ++i) {
        if (guarded_signals[i] != sig)
            continue;
        const struct sigaction& old = guard.previous[i];
        if (old.sa_handler == SIG_IGN)
            return;
        if (old.sa_handler == SIG_DFL) {
            // The signal is blocked while its handler runs, so the one raised here waits and ends
            // the program once the handler returns.
            remove_guarded_temporary_now();
            ::signal(sig, SIG_DFL);
            ::raise(sig);
            return;
        }
        if (old.sa_flags & SA_SIGINFO)
            old.sa_sigaction(sig, nullptr, nullptr);
        else
            old.sa_handler(sig);
    }
}

} // namespace

void guard_temporary_file(const char* path)
{
    // Disarmed first, so that a signal during the copy finds no half-written path to unlink.
    guard.armed = 0;
    size_t n = std::strlen(path);
    if (n >= sizeof guard.path)
        return;
    std::memcpy(guard.path, path, n + 1);
    // Installed once only: a second guard before a release would save on_signal as the previous
    // action, and it would then call itself.
    if (!guard.installed) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        for (int sig : guarded_signals)
            sigaddset(&sa.sa_mask, sig);
        sa.sa_flags = SA_RESTART;
        for (int i = 0; i < GUARDED; ++i)
            ::sigaction(guarded_signals[i], &sa, &guard.previous[i]);
        guard.installed = true;
    }
    guard.armed = 1;
}

void release_temporary_file()
{
    guard.armed = 0;
    if (!guard.installed)
        return;
    for (int i = 0; i < GUARDED; ++i)
        ::sigaction(guarded_signals[i], &guard.previous[i], nullptr);
    guard.installed = false;
}

bool remove_guarded_temporary_now()
{
    if (!guard.armed)
        return false;
    guard.armed = 0;
    ::unlink(guard.path);
    return true;
}

namespace {

int holds = 0;

sigset_t end_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : guarded_signals)
        sigaddset(&set, sig);
    return set;
}

} // namespace

void hold_end_signals()
{
    if (holds++ == 0) {
        sigset_t set = end_signal_set();
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
    }
}

void release_end_signals()
{
    // Two nested holds count 2, 1, 0, and only the last release unblocks; a release without a hold
    // does nothing.
    if (holds > 0 && --holds == 0) {
        sigset_t set = end_signal_set();
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    }
}

bool end_signals_held() { return holds > 0; }

} // namespace kavro
