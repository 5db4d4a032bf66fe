// External programs, temporary files and the clipboard on Windows.
#include <algorithm>

#include "host/win32/win_host.h"

namespace kavro {

namespace {

// A file handle the program inherits, or null when no file is named.
HANDLE inheritable_file(const std::string& name, bool for_output)
{
    if (name.empty())
        return nullptr;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileA(name.c_str(), for_output ? GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, for_output ? CREATE_ALWAYS : OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : h;
}

} // namespace

int WinHost::launch_program(Editor&, const ProgramLaunch& p)
{
    std::string line;
    if (p.use_shell) {
        line = p.shell.empty() ? default_shell() : p.shell;
        if (!p.command.empty()) {
            std::string option = p.shell_option;
            if (!option.empty())
                line += " " + option;
            line += " " + p.command;
        }
    } else {
        line = p.command;
    }
    if (line.empty())
        return LAUNCH_FAILED;
    // The files are handed over as handles rather than as redirections in
    // the line, so that no name is read as shell syntax.
    HANDLE in = inheritable_file(p.input_file, false);
    HANDLE out = inheritable_file(p.output_file, true);
    HANDLE err = inheritable_file(p.error_file, true);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        for (HANDLE h : {in, out, err})
            if (h && h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        return LAUNCH_FAILED;
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (in || out || err) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in ? in : GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out ? out : GetStdHandle(STD_OUTPUT_HANDLE);
        si.hStdError = err ? err : out ? out : GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION pi{};
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    BOOL ok = CreateProcessA(nullptr, buf.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             p.directory.empty() ? nullptr : p.directory.c_str(), &si, &pi);
    for (HANDLE h : {in, out, err})
        if (h)
            CloseHandle(h);
    if (!ok)
        return LAUNCH_FAILED;
    CloseHandle(pi.hThread);
    int result = LAUNCH_DONE;
    if (p.wait) {
        // The windows stay alive while the program runs.
        for (;;) {
            DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_ALLINPUT);
            if (r == WAIT_OBJECT_0) {
                DWORD code = 0;
                if (p.exit_status && GetExitCodeProcess(pi.hProcess, &code))
                    *p.exit_status = static_cast<int>(code);
                break;
            }
            if (r != WAIT_OBJECT_0 + 1) {
                result = LAUNCH_NO_WAIT;
                break;
            }
            run_message_loop(WAIT_NONE);
            if (quit_) {
                result = LAUNCH_REFUSED;
                break;
            }
        }
    }
    CloseHandle(pi.hProcess);
    return result;
}

bool WinHost::make_temp_file(std::string& name)
{
    char dir[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof dir, dir);
    if (n == 0 || n > MAX_PATH)
        return false;
    char file[MAX_PATH + 1];
    if (!GetTempFileNameA(dir, "kav", 0, file)) // creates the empty file
        return false;
    name = file;
    return true;
}

bool WinHost::clipboard_put(Editor&, const std::string& text)
{
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16 + 1);
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        if (c != '\0') // the clipboard text ends at the first NUL
            crlf += c;
    }
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, crlf.size() + 1);
    if (!mem)
        return false;
    char* p = static_cast<char*>(GlobalLock(mem));
    std::copy(crlf.begin(), crlf.end(), p);
    p[crlf.size()] = '\0';
    GlobalUnlock(mem);
    if (!OpenClipboard(frame_)) {
        GlobalFree(mem);
        return false;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_TEXT, mem) != nullptr;
    CloseClipboard();
    if (!ok)
        GlobalFree(mem);
    return ok;
}

bool WinHost::clipboard_get(Editor&, std::string& text)
{
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(frame_))
        return false;
    bool ok = false;
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
            size_t limit = GlobalSize(mem);
            text.clear();
            for (size_t i = 0; i < limit && p[i]; ++i)
                if (!(p[i] == '\r' && i + 1 < limit && p[i + 1] == '\n'))
                    text += p[i];
            GlobalUnlock(mem);
            ok = true;
        }
    }
    CloseClipboard();
    return ok;
}

} // namespace kavro
