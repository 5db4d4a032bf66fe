/*
 * Reaches the desktop's clipboard by running small external programs. find_clipboard_programs
 * picks the first pair, one to copy and one to paste, whose session variable is set and whose
 * programs are both on the path. clipboard_copy and clipboard_paste then hand that choice to
 * run_program, which spawns the program, feeds or collects its pipes and waits for it, all under
 * one deadline. Paste also turns CR LF line ends into LF.
 */
#include "host/posix/system_clipboard.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kavro {

namespace {

// One allowance for the whole run: moving the bytes and waiting for the exit share it.
constexpr int PROGRAM_LIMIT_MS = 2000;

// With "/usr/bin:/bin" it tries /usr/bin/xclip and then /bin/xclip, and returns the first regular
// file that may be executed. An empty entry means the current directory, as in a shell; "" means
// not found.
std::string on_path(const std::string& program, const std::string& path)
{
    size_t start = 0;
    for (;;) {
        size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (dir.empty())
            dir = ".";
        std::string candidate = dir + "/" + program;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            return "";
        start = end + 1;
    }
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Runs argv with input (when given) on its standard input and, when output
// is given, its standard output collected there; standard error is dropped.
// True when it ended with status 0 within the limit.
bool run_program(const std::vector<std::string>& args, const std::string* input, std::string* output)
{
    if (args.empty())
        return false;
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        close_fd(in[0]);
        close_fd(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, pipe_only;
    sigemptyset(&none);
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    // The program starts with nothing blocked and with SIGPIPE at its default action, whatever the
    // editor has set for itself.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipe_only);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Unlike posix_spawnp this does no path search, so args[0] must already be a path, as on_path
    // returns it.
    int spawned = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close_fd(in[0]);
    close_fd(out[1]);
    if (spawned != 0) {
        close_fd(in[1]);
        close_fd(out[0]);
        return false;
    }

    // poll promises room for some bytes, not for the whole text, so a blocking write of a long
    // text could hang past the deadline.
    for (int fd : {in[1], out[0]})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A program that stops reading must not end the editor with SIGPIPE.
    sigset_t saved;
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PROGRAM_LIMIT_MS);
    auto left = [&deadline] {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Held at 0 because poll takes a negative timeout as waiting without end. Less than a full
        // millisecond left also counts as 0.
        return static_cast<int>(std::max<long>(ms.count(), 0));
    };
    size_t written = 0;
    const std::string empty;
    const std::string& text = input ? *input : empty;
    // With nothing to send, closing the pipe at once gives the program the end of its input.
    if (text.empty())
        close_fd(in[1]);
    // Closed ends are -1 and are left out of the poll, so without output the loop ends as soon as
    // the input is done.
    if (!output)
        close_fd(out[0]);
    bool in_time = true;
    while ((in[1] >= 0 || out[0] >= 0) && in_time) {
        pollfd fds[2];
        int n = 0;
        if (in[1] >= 0)
            fds[n++] = {in[1], POLLOUT, 0};
        if (out[0] >= 0)
            fds[n++] = {out[0], POLLIN, 0};
        int r = ::poll(fds, static_cast<nfds_t>(n), left());
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            in_time = false;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == in[1]) {
                ssize_t w = ::write(in[1], text.data() + written, text.size() - written);
                if (w > 0)
                    written += static_cast<size_t>(w);
                // The pipe is closed when all is written, which tells the program that the text is
                // complete, or when the reader has gone. A reader that goes early is no failure in
                // itself; the exit status decides.
                if ((w < 0 && errno != EINTR && errno != EAGAIN) || written == text.size())
                    close_fd(in[1]);
            } else {
                char buf[4096];
                ssize_t got = ::read(out[0], buf, sizeof buf);
                if (got > 0)
                    output->append(buf, static_cast<size_t>(got));
                else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                    close_fd(out[0]);
            }
        }
    }
    // After a timeout these may still be open; closing them before the wait lets a program that
    // hangs on its pipes come to an end.
    close_fd(in[1]);
    close_fd(out[0]);
    struct timespec zero {};
    // Pending SIGPIPEs are taken before the old mask returns, or they would be delivered to the
    // editor then.
    while (::sigtimedwait(&pipe_only, nullptr, &zero) > 0) {
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);

    int status = 0;
    for (;;) {
        // Polled every 10 ms rather than waited for, so that a program that closed its pipes but
        // does not exit is still killed at the deadline.
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR)
            return false;
        if (left() == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        ::poll(nullptr, 0, 10);
    }
    // A program that ended by itself still fails here when the transfer ran out of time, since the
    // text may be incomplete.
    return in_time && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::optional<ClipboardPrograms> find_clipboard_programs(
    const std::function<std::optional<std::string>(const std::string&)>& getenv)
{
    // A variable that is set but empty counts as no session.
    auto set = [&getenv](const char* name) {
        std::optional<std::string> v = getenv(name);
        return v && !v->empty();
    };
    std::optional<std::string> path = getenv("PATH");
    std::string dirs = path ? *path : "/usr/bin:/bin";
    struct Choice {
        const char* session; // the variable that tells the desktop is there
        const char* copy;
        std::vector<std::string> copy_args;
        const char* paste;
        std::vector<std::string> paste_args;
    } choices[] = {
        {"WAYLAND_DISPLAY", "wl-copy", {}, "wl-paste", {"--no-newline"}},
        {"DISPLAY", "xclip", {"-selection", "clipboard", "-in"}, "xclip", {"-selection", "clipboard", "-out"}},
        {"DISPLAY", "xsel", {"--clipboard", "--input"}, "xsel", {"--clipboard", "--output"}},
    };
    // The order is the preference: with both variables set, wl-copy and wl-paste win if both are
    // installed, else xclip and then xsel are tried. A pair with one half missing is passed over.
    for (const Choice& c : choices) {
        if (!set(c.session))
            continue;
        std::string copy = on_path(c.copy, dirs), paste = on_path(c.paste, dirs);
        if (copy.empty() || paste.empty())
            continue;
        ClipboardPrograms p;
        p.copy.push_back(copy);
        p.copy.insert(p.copy.end(), c.copy_args.begin(), c.copy_args.end());
        p.paste.push_back(paste);
        p.paste.insert(p.paste.end(), c.paste_args.begin(), c.paste_args.end());
        return p;
    }
    return std::nullopt;
}

bool clipboard_copy(const ClipboardPrograms& p, const std::string& text) { return run_program(p.copy, &text, nullptr); }

bool clipboard_paste(const ClipboardPrograms& p, std::string& text)
{
    // Collected apart, so that a failed paste leaves the caller's text as it was.
    std::string got;
    if (!run_program(p.paste, nullptr, &got))
        return false;
    text.clear();
    // Drops a CR only when an LF follows: "a\r\nb\rc" becomes "a\nb\rc".
    for (size_t i = 0; i < got.size(); ++i)
        if (!(got[i] == '\r' && i + 1 < got.size() && got[i + 1] == '\n'))
            text += got[i];
    return true;
}

} // namespace kavro
