/*
 * Starts external programs for the editor and makes the names and files they need. launch collects
 * earlier children that have ended, cuts the command into words, opens the redirections and then
 * forks. The child reports a failed start through a close-on-exec pipe, so the parent knows
 * whether the program began before it decides to wait. Children that are not waited for, or whose
 * wait was given up, go into loose_ for a later launch to collect.
 */
#include "host/posix/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavro {

namespace {

constexpr int POLL_MS = 200;

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The child's side: only async-signal-safe calls until exec.
[[noreturn]] void run_child(char* const* argv, const char* dir, int in, int out, int err, int report)
{
    // Ignored signals and the signal mask survive exec, so without this reset the program would
    // inherit the editor's ignored SIGINT and SIGQUIT.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD})
        ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    bool ok = !dir || ::chdir(dir) == 0;
    // A descriptor of -1 leaves that stream as the editor has it.
    if (ok && in >= 0)
        ok = ::dup2(in, 0) >= 0;
    if (ok && out >= 0)
        ok = ::dup2(out, 1) >= 0;
    if (ok && err >= 0)
        ok = ::dup2(err, 2) >= 0;
    if (ok)
        ::execvp(argv[0], argv);
    // Reached only when a step failed, so errno belongs to the first one that did. _exit keeps the
    // forked copy from flushing the editor's stdio buffers or running its exit handlers.
    int e = errno;
    (void)!::write(report, &e, sizeof e);
    ::_exit(127);
}

// The exit status as a shell shows it.
int exit_code(int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 0; }

// Waits for the child; false when the wait was given up.
bool wait_child(pid_t pid, const ProcessOptions& o, int* exit_status)
{
    for (;;) {
        int st = 0;
        // With give_up set the child is only polled, and give_up itself supplies the pause of up
        // to 200 ms between looks. waitpid returns 0 only under WNOHANG, so an empty give_up is
        // not called below.
        pid_t r = ::waitpid(pid, &st, o.give_up ? WNOHANG : 0);
        if (r == pid && exit_status)
            *exit_status = exit_code(st);
        if (r == pid || (r < 0 && errno != EINTR))
            return true;
        if (r == 0 && o.give_up(POLL_MS))
            return false;
    }
}

} // namespace

std::string posix_default_shell(const char* shell_env)
{
    if (shell_env && *shell_env)
        return shell_env;
    return "/bin/sh";
}

std::string posix_temp_dir(const char* tmpdir_env)
{
    std::string dir = tmpdir_env && *tmpdir_env ? tmpdir_env : "/tmp";
    if (dir[0] != '/') {
        // The program may run elsewhere, so the name must not depend on the current directory.
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return "/tmp";
        dir = std::string(cwd) + "/" + dir;
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

bool posix_make_temp_file(const std::string& dir, std::string& name)
{
    std::string base = dir.empty() ? posix_temp_dir(std::getenv("TMPDIR")) : dir;
    std::string pattern = base + (base.back() == '/' ? "" : "/") + "UEXXXXXX";
    // mkstemp overwrites the X's in place, so it needs a writable, zero-terminated copy; "/tmp"
    // gives "/tmp/UEXXXXXX".
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0)
        return false;
    ::close(fd);
    name = buf.data();
    return true;
}

std::vector<std::string> command_words(const std::string& text)
{
    std::vector<std::string> words;
    std::string w;
    // Kept apart from w so that '' still yields an empty word: a "b c"d '' gives the three words
    // a, b cd and an empty one. A quote left open runs to the end of the text.
    bool in_word = false;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                w += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word)
                words.push_back(w);
            w.clear();
            in_word = false;
        } else {
            w += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(w);
    return words;
}

void ProcessRunner::collect_ended()
{
    // ECHILD means there is no such child left to collect, so its pid must go too or it would stay
    // in the list for good.
    std::erase_if(loose_, [](pid_t pid) {
        int st = 0;
        pid_t r = ::waitpid(pid, &st, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

int ProcessRunner::launch(const ProgramLaunch& p, const ProcessOptions& o)
{
    collect_ended();
    std::vector<std::string> args;
    if (p.use_shell) {
        args = command_words(p.shell);
        // The command stays one argument, for the shell to parse: "/bin/sh", " -c " and "ls | wc"
        // become /bin/sh, -c and ls | wc. An empty command starts the shell alone.
        if (!p.command.empty()) {
            for (std::string& w : command_words(p.shell_option))
                args.push_back(std::move(w));
            args.push_back(p.command);
        }
    } else {
        args = command_words(p.command);
    }
    if (args.empty())
        return LAUNCH_FAILED;
    // These point into the strings of args, which must not change before the fork. The list is
    // built here because allocating memory in the child is not async-signal-safe.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The editor's own temporary files are opened here, never named to the shell.
    int in = -1, out = -1, err = -1, report[2] = {-1, -1};
    bool ready = true;
    if (!p.input_file.empty())
        ready = (in = ::open(p.input_file.c_str(), O_RDONLY | O_CLOEXEC)) >= 0;
    else if (!o.terminal)
        ready = (in = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;
    if (ready && !p.output_file.empty()) {
        ready = (out = ::open(p.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)) >= 0;
        if (ready && o.quiet_errors && p.error_file.empty())
            ready = (err = ::open("/dev/null", O_WRONLY | O_CLOEXEC)) >= 0;
    }
    if (ready && !p.error_file.empty())
        ready = (err = ::open(p.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)) >= 0;
    if (ready && ::pipe(report) == 0) {
        ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(report[1], F_SETFD, FD_CLOEXEC);
    } else {
        ready = false;
    }
    // Descriptors not opened yet are still -1, which close_fd skips, so this serves a failure at
    // any step above.
    if (!ready) {
        close_fd(in);
        close_fd(out);
        close_fd(err);
        close_fd(report[0]);
        close_fd(report[1]);
        return LAUNCH_FAILED;
    }

    // Keys that interrupt the program must not end the editor that waits for it.
    struct sigaction ignore, old_int, old_quit;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    bool shield = o.terminal && p.wait;
    if (shield) {
        ::sigaction(SIGINT, &ignore, &old_int);
        ::sigaction(SIGQUIT, &ignore, &old_quit);
    }

    const char* dir = p.directory.empty() ? nullptr : p.directory.c_str();
    pid_t pid = ::fork();
    if (pid == 0)
        run_child(argv.data(), dir, in, out, err, report[1]);
    // The parent must also drop its write end of report: while that stays open, the read below
    // would not see the end of the pipe.
    close_fd(in);
    close_fd(out);
    close_fd(err);
    close_fd(report[1]);

    int result = LAUNCH_DONE;
    if (pid < 0) {
        result = LAUNCH_FAILED;
    } else {
        int e = 0;
        long got;
        do
            got = ::read(report[0], &e, sizeof e);
        while (got < 0 && errno == EINTR);
        // Bytes arrive only when the child could not start the program; a successful exec closes
        // the pipe and read gives 0. The failed child is exiting with 127, so it is collected at
        // once.
        if (got > 0) {
            int st;
            while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
            result = LAUNCH_FAILED;
        } else if (!p.wait) {
            loose_.push_back(pid);
        } else if (!wait_child(pid, o, p.exit_status)) {
            loose_.push_back(pid);
            result = LAUNCH_REFUSED;
        }
    }
    close_fd(report[0]);
    if (shield) {
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
    }
    return result;
}

} // namespace kavro
