/*
 * Keeps a table of child programs, each on three pipes, and moves their bytes without blocking on
 * a read or write. start fills a slot and returns its index as the id; send queues input and
 * writes what fits; pump polls, writes input still queued and gathers output into buffers that
 * receive hands over and empties. Output therefore moves only while pump is called. A program
 * counts as running until it has exited, its output pipes have ended and the buffers are empty;
 * stop ends it and frees the slot.
 */
#include "host/posix/server_processes.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kavro {

namespace {

// At most this much of one program's output is taken per pump, so that a
// huge reply arriving leaves the editor free to read keys between pieces.
constexpr size_t PUMP_READ_LIMIT = 1 << 20;

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Close-on-exec keeps programs started later from inheriting these ends; a stray copy of the input
// end would stop this program from seeing the end of its input.
void set_nonblocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The status as a shell shows it: a program killed by SIGKILL gives 128 + 9 = 137.
int exit_code(int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 0; }

// Reads what is there without waiting; false at the end or on an error.
bool read_ready(int fd, std::string& into, size_t limit)
{
    char buf[65536];
    size_t taken = 0;
    // The limit is checked before each read, so one call can take up to 65535 bytes beyond it.
    // Stopping at the limit returns true, and the rest waits in the pipe for the next pump.
    while (taken < limit) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<size_t>(n));
            taken += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// Writes what the pipe takes; false when the reader has gone. A reader
// that has gone must not end the editor with SIGPIPE.
bool write_ready(int fd, std::string& pending)
{
    sigset_t pipe_only, saved;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
    bool alive = true;
    size_t done = 0;
    while (done < pending.size()) {
        ssize_t n = ::write(fd, pending.data() + done, pending.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EPIPE) {
            // The failed write left a SIGPIPE pending on this thread. It is taken here, without
            // waiting, because restoring the old mask would otherwise deliver it.
            timespec zero{0, 0};
            ::sigtimedwait(&pipe_only, nullptr, &zero);
            alive = false;
        }
        break;
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    // What a full pipe did not take stays in order at the front for the next call.
    pending.erase(0, done);
    return alive;
}

} // namespace

PosixServerProcesses::~PosixServerProcesses()
{
    for (size_t i = 0; i < children_.size(); ++i)
        stop(static_cast<int>(i));
}

PosixServerProcesses::Child* PosixServerProcesses::find(int id)
{
    // A negative or too large id, or one whose child was stopped, finds nothing, so callers may
    // pass stale ids.
    if (id < 0 || static_cast<size_t>(id) >= children_.size() || children_[static_cast<size_t>(id)].pid < 0)
        return nullptr;
    return &children_[static_cast<size_t>(id)];
}

int PosixServerProcesses::start(const std::vector<std::string>& args, const std::string& dir, std::string& error)
{
    if (args.empty()) {
        error = "no program named";
        return -1;
    }
    int in[2], out[2], err[2];
    if (::pipe(in) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (::pipe(out) != 0) {
        error = std::strerror(errno);
        ::close(in[0]), ::close(in[1]);
        return -1;
    }
    if (::pipe(err) != 0) {
        error = std::strerror(errno);
        ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child closes all six originals once the copies are in place. If it kept the write end of
    // its own input, it would not see the end when the editor closes its side.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Signals the editor ignores would stay ignored across exec, so these go back to their default
    // action.
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGHUP, SIGTERM})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Its own process group: the terminal's interrupt key is not for it.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        error = std::strerror(spawned);
        ::close(in[1]), ::close(out[0]), ::close(err[0]);
        return -1;
    }
    Child c;
    c.pid = pid;
    c.in = in[1];
    c.out = out[0];
    c.err = err[0];
    for (int fd : {c.in, c.out, c.err})
        set_nonblocking(fd);
    // Freed slots are used again first, so after stop the same id may name a different program.
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].pid < 0) {
            children_[i] = std::move(c);
            return static_cast<int>(i);
        }
    children_.push_back(std::move(c));
    return static_cast<int>(children_.size() - 1);
}

bool PosixServerProcesses::send(int id, std::string_view bytes)
{
    Child* c = find(id);
    if (!c || c->in < 0)
        return false;
    // The new bytes go behind those still waiting, which keeps their order. True means the pipe is
    // still open, not that everything was written; pump sends the rest.
    c->to_send.append(bytes);
    if (!write_ready(c->in, c->to_send))
        close_fd(c->in);
    return c->in >= 0;
}

void PosixServerProcesses::receive(int id, std::string& output, std::string& errors)
{
    Child* c = find(id);
    if (!c)
        return;
    output += c->output;
    errors += c->errors;
    c->output.clear();
    c->errors.clear();
}

void PosixServerProcesses::reap(Child& c)
{
    if (c.ended)
        return;
    int st = 0;
    // The status can be collected only once, so it is stored, and ended keeps waitpid from being
    // called again for this pid.
    if (::waitpid(c.pid, &st, WNOHANG) == c.pid) {
        c.ended = true;
        c.status = exit_code(st);
    }
}

bool PosixServerProcesses::running(int id, int* status)
{
    Child* c = find(id);
    if (!c)
        return false;
    reap(*c);
    // Exit alone is not the end: output may still lie in the pipes or the buffers, and the caller
    // must go on with pump and receive to get it. status is set only when all of it is gone.
    if (c->ended && c->out < 0 && c->err < 0 && c->output.empty() && c->errors.empty()) {
        if (status)
            *status = c->status;
        return false;
    }
    return true;
}

void PosixServerProcesses::stop(int id)
{
    Child* c = find(id);
    if (!c)
        return;
    close_fd(c->in);
    close_fd(c->out);
    close_fd(c->err);
    // Collecting comes before the kill because the pid of a collected child may already belong to
    // another process; only one not yet collected gets SIGKILL.
    reap(*c);
    if (!c->ended) {
        ::kill(c->pid, SIGKILL);
        int st;
        while (::waitpid(c->pid, &st, 0) < 0 && errno == EINTR) {
        }
    }
    *c = Child{};
}

bool PosixServerProcesses::move_bytes(Child& c, short in_ready, short out_ready, short err_ready)
{
    bool arrived = false;
    if (c.in >= 0 && !c.to_send.empty() && (in_ready & (POLLOUT | POLLERR | POLLHUP)))
        if (!write_ready(c.in, c.to_send))
            close_fd(c.in);
    if (c.out >= 0 && (out_ready & (POLLIN | POLLHUP | POLLERR))) {
        size_t before = c.output.size();
        if (!read_ready(c.out, c.output, PUMP_READ_LIMIT))
            close_fd(c.out);
        // The end of output counts as an arrival even without new bytes, so that pump's caller
        // looks at the program again.
        arrived = arrived || c.output.size() != before || c.out < 0;
    }
    if (c.err >= 0 && (err_ready & (POLLIN | POLLHUP | POLLERR))) {
        size_t before = c.errors.size();
        if (!read_ready(c.err, c.errors, PUMP_READ_LIMIT))
            close_fd(c.err);
        arrived = arrived || c.errors.size() != before;
    }
    return arrived;
}

void PosixServerProcesses::add_poll_fds(std::vector<pollfd>& fds) const
{
    for (const Child& c : children_) {
        if (c.pid < 0)
            continue;
        if (c.out >= 0)
            fds.push_back({c.out, POLLIN, 0});
        if (c.err >= 0)
            fds.push_back({c.err, POLLIN, 0});
        // Asked only when bytes are waiting: a pipe with room is always ready for writing, and
        // poll would return at once each time.
        if (c.in >= 0 && !c.to_send.empty())
            fds.push_back({c.in, POLLOUT, 0});
    }
}

bool PosixServerProcesses::any() const
{
    for (const Child& c : children_)
        if (c.pid >= 0)
            return true;
    return false;
}

bool PosixServerProcesses::pump(int wait_ms)
{
    std::vector<pollfd> fds;
    add_poll_fds(fds);
    if (fds.empty())
        return false;
    int r = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), wait_ms);
    if (r <= 0)
        return false;
    bool arrived = false;
    for (Child& c : children_) {
        if (c.pid < 0)
            continue;
        short in_ready = 0, out_ready = 0, err_ready = 0;
        // The poll entries carry no child id, so they are matched by descriptor. A closed one is
        // -1 here and matches no entry.
        for (const pollfd& p : fds) {
            if (p.fd == c.in)
                in_ready = p.revents;
            else if (p.fd == c.out)
                out_ready = p.revents;
            else if (p.fd == c.err)
                err_ready = p.revents;
        }
        // move_bytes stands before the || so that it still runs for this child when an earlier one
        // already had output.
        arrived = move_bytes(c, in_ready, out_ready, err_ready) || arrived;
    }
    return arrived;
}

} // namespace kavro
