/*
 * Starts programs with all three standard streams on pipes and keeps each as a Child in a slot
 * whose index is its id. Input goes from send into a queue that the child's writer thread empties
 * into the pipe. Output travels the other way without a thread: pump moves it from the pipes into
 * the child's strings, and receive hands those over. The caller therefore has to keep calling
 * pump, both to get output and to let running notice the end. The child's lock guards just what
 * the writer shares; the slots and the collected output have no lock and belong to the calling
 * thread.
 */
#include "host/win32/win_server_processes.h"
#include "host/win32/win_text.h"

namespace kavro {

namespace {

// A size suggested to the system for each pipe's buffer.
constexpr DWORD PIPE_SIZE = 1 << 20;
// Bounds one read_ready call, so a program that prints without pause cannot hold pump on one pipe.
// The check comes before each read, so a call may overshoot by less than one 64 KB buffer.
constexpr size_t READ_LIMIT = 1 << 20;

// A command line as the C runtime of the program splits it again.
std::string quoted(const std::string& arg)
{
    // An empty argument must still be quoted, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    // Backslashes are held back until the next character shows whether they need doubling, which
    // they do only before a quote. One backslash and a quote come out as three backslashes and a
    // quote.
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes stand before the closing quote, so they are doubled too; otherwise the
    // last one would escape it.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

// Reads the thread's last error, so it must run before any other system call can replace it. The
// text is empty if the system has no message.
std::string last_error_text()
{
    wchar_t buf[256] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, buf, 256,
                   nullptr);
    std::string s = to_utf8(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.'))
        s.pop_back();
    return s;
}

// Takes what a pipe holds without waiting; false once it is closed.
bool read_ready(HANDLE h, std::string& into)
{
    size_t taken = 0;
    while (taken < READ_LIMIT) {
        DWORD avail = 0;
        // The peek fails once the program's end is closed and the pipe is drained, so bytes
        // written just before the exit are still taken.
        if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr))
            return false;
        if (avail == 0)
            return true;
        char buf[65536];
        DWORD n = 0;
        // Asking for no more than avail is what keeps ReadFile from blocking.
        if (!ReadFile(h, buf, avail < sizeof buf ? avail : sizeof buf, &n, nullptr) || n == 0)
            return false;
        into.append(buf, n);
        taken += n;
    }
    return true;
}

} // namespace

struct WinServerProcesses::Child {
    PROCESS_INFORMATION pi{};
    HANDLE in = nullptr, out = nullptr, err = nullptr;
    std::string output, errors;
    // What the writer thread sends, under `lock`; `wake` tells it there is more.
    CRITICAL_SECTION lock;
    // An auto-reset event: a signal set before the writer waits is kept, but several signals may
    // merge into one.
    HANDLE wake = nullptr;
    HANDLE writer = nullptr;
    std::string queue;
    // closing asks the writer to end; broken is the writer's report that the pipe no longer takes
    // data.
    bool closing = false, broken = false;
};

namespace {

DWORD WINAPI writer_main(void* arg)
{
    auto* c = static_cast<WinServerProcesses::Child*>(arg);
    for (;;) {
        WaitForSingleObject(c->wake, INFINITE);
        // Because signals merge, one wake-up drains the queue until it is found empty.
        for (;;) {
            EnterCriticalSection(&c->lock);
            std::string piece;
            // Taking the whole queue by swap lets the slow write run outside the lock, so send
            // never waits for the program.
            piece.swap(c->queue);
            bool closing = c->closing;
            LeaveCriticalSection(&c->lock);
            if (piece.empty()) {
                if (closing)
                    return 0;
                break;
            }
            size_t done = 0;
            // A write may take only part of the piece; the rest is offered again.
            while (done < piece.size()) {
                DWORD n = 0;
                if (!WriteFile(c->in, piece.data() + done, static_cast<DWORD>(piece.size() - done), &n, nullptr)) {
                    EnterCriticalSection(&c->lock);
                    // The thread ends here, so later sends must see broken and refuse text that
                    // nobody would write.
                    c->broken = true;
                    c->queue.clear();
                    LeaveCriticalSection(&c->lock);
                    return 0;
                }
                done += n;
            }
        }
    }
}

void close_handle(HANDLE& h)
{
    if (h)
        CloseHandle(h);
    h = nullptr;
}

} // namespace

WinServerProcesses::~WinServerProcesses()
{
    for (size_t i = 0; i < children_.size(); ++i)
        stop(static_cast<int>(i));
}

WinServerProcesses::Child* WinServerProcesses::find(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= children_.size())
        return nullptr;
    return children_[static_cast<size_t>(id)];
}

int WinServerProcesses::start(const std::vector<std::string>& argv, const std::string& dir, std::string& error)
{
    if (argv.empty()) {
        error = "no program named";
        return -1;
    }
    // All six ends are created inheritable; the editor's three are withdrawn below, before the
    // program starts.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_r = nullptr, in_w = nullptr, out_r = nullptr, out_w = nullptr, err_r = nullptr, err_w = nullptr;
    if (!CreatePipe(&in_r, &in_w, &inherit, PIPE_SIZE) || !CreatePipe(&out_r, &out_w, &inherit, PIPE_SIZE) ||
        !CreatePipe(&err_r, &err_w, &inherit, PIPE_SIZE)) {
        error = last_error_text();
        // Pipes that were not reached are still null and are skipped.
        for (HANDLE h : {in_r, in_w, out_r, out_w, err_r, err_w})
            if (h)
                CloseHandle(h);
        return -1;
    }
    // The editor's ends stay out of the program.
    SetHandleInformation(in_w, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_r, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_r, HANDLE_FLAG_INHERIT, 0);
    std::string line;
    for (const std::string& a : argv)
        line += (line.empty() ? "" : " ") + quoted(a);
    std::wstring wide_line = to_wide(line);
    // CreateProcessW may write into its command line, so it gets a writable, terminated copy.
    std::vector<wchar_t> buf(wide_line.begin(), wide_line.end());
    buf.push_back(L'\0');
    std::wstring wide_dir = to_wide(dir);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_r;
    si.hStdOutput = out_w;
    si.hStdError = err_w;
    auto* c = new Child;
    BOOL ok = CreateProcessW(nullptr, buf.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             wide_dir.empty() ? nullptr : wide_dir.c_str(), &si, &c->pi);
    // Fetched before the CloseHandle calls, which could change the last error.
    if (!ok)
        error = last_error_text();
    // The editor must drop its copies of the program's ends. While it held a write end, the output
    // pipes would never report closed and running would stay true.
    CloseHandle(in_r);
    CloseHandle(out_w);
    CloseHandle(err_w);
    if (!ok) {
        CloseHandle(in_w);
        CloseHandle(out_r);
        CloseHandle(err_r);
        delete c;
        return -1;
    }
    CloseHandle(c->pi.hThread);
    c->pi.hThread = nullptr;
    c->in = in_w;
    c->out = out_r;
    c->err = err_r;
    InitializeCriticalSection(&c->lock);
    c->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Started last, since the thread uses in, lock and wake at once.
    c->writer = CreateThread(nullptr, 0, writer_main, c, 0, nullptr);
    // The first free slot is reused, so an id is valid only until its stop: with slots 0 and 2
    // taken, the next program gets 1.
    for (size_t i = 0; i < children_.size(); ++i)
        if (!children_[i]) {
            children_[i] = c;
            return static_cast<int>(i);
        }
    children_.push_back(c);
    return static_cast<int>(children_.size() - 1);
}

// True means queued, not delivered; a failed write shows up as false on a later call.
bool WinServerProcesses::send(int id, std::string_view bytes)
{
    Child* c = find(id);
    if (!c || !c->writer)
        return false;
    EnterCriticalSection(&c->lock);
    bool broken = c->broken;
    if (!broken)
        c->queue.append(bytes);
    LeaveCriticalSection(&c->lock);
    SetEvent(c->wake);
    return !broken;
}

void WinServerProcesses::receive(int id, std::string& output, std::string& errors)
{
    Child* c = find(id);
    if (!c)
        return;
    output += c->output;
    errors += c->errors;
    c->output.clear();
    c->errors.clear();
}

// Reports the end only after both pipes are closed and receive has emptied the strings, so no last
// output is lost. An unknown id gives false and leaves status alone.
bool WinServerProcesses::running(int id, int* status)
{
    Child* c = find(id);
    if (!c)
        return false;
    if (c->out || c->err || !c->output.empty() || !c->errors.empty())
        return true;
    // The wait decides, because the exit code alone cannot tell a running program from one that
    // returned 259.
    if (WaitForSingleObject(c->pi.hProcess, 0) != WAIT_OBJECT_0)
        return true;
    DWORD code = 0;
    GetExitCodeProcess(c->pi.hProcess, &code);
    if (status)
        *status = static_cast<int>(code);
    return false;
}

void WinServerProcesses::stop(int id)
{
    Child* c = find(id);
    if (!c)
        return;
    if (c->writer) {
        EnterCriticalSection(&c->lock);
        c->closing = true;
        // Text not yet taken by the writer is dropped.
        c->queue.clear();
        LeaveCriticalSection(&c->lock);
        SetEvent(c->wake);
    }
    if (c->pi.hProcess && WaitForSingleObject(c->pi.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(c->pi.hProcess, 1);
    // The writer may sit in a write to the program that just ended: that
    // write now fails, and the thread ends.
    if (c->writer) {
        WaitForSingleObject(c->writer, 2000);
        close_handle(c->writer);
    }
    close_handle(c->in);
    close_handle(c->out);
    close_handle(c->err);
    close_handle(c->pi.hProcess);
    close_handle(c->wake);
    DeleteCriticalSection(&c->lock);
    delete c;
    // The slot is emptied rather than erased, which would shift the ids of the programs after it.
    children_[static_cast<size_t>(id)] = nullptr;
}

// Makes one pass if wait_ms is 0 or less; otherwise repeats until some child has new bytes or the
// time is up. A pipe that merely closes does not count as arrival.
bool WinServerProcesses::pump(int wait_ms)
{
    bool arrived = false;
    DWORD end = GetTickCount() + static_cast<DWORD>(wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        for (Child* c : children_) {
            if (!c)
                continue;
            size_t before = c->output.size() + c->errors.size();
            if (c->out && !read_ready(c->out, c->output))
                close_handle(c->out);
            if (c->err && !read_ready(c->err, c->errors))
                close_handle(c->err);
            arrived = arrived || c->output.size() + c->errors.size() != before;
        }
        // The signed difference survives the wrap of the tick count: with end at 0x10 and the
        // clock at 0xFFFFFFF8 it is -24, so the wait goes on.
        if (arrived || wait_ms <= 0 || static_cast<LONG>(GetTickCount() - end) >= 0)
            return arrived;
        Sleep(5);
    }
}

// A program that has ended still counts until stop frees its slot.
bool WinServerProcesses::any() const
{
    for (Child* c : children_)
        if (c)
            return true;
    return false;
}

} // namespace kavro
