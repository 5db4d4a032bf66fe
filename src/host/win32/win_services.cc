// External programs, temporary files and the clipboard on Windows.
#include <algorithm>

#include "host/win32/win_dialog_template.h"
#include "host/win32/win_host.h"

#include "editor/message_line.h"

namespace kavro {

namespace {

// A file handle the program inherits, or null when no file is named.
HANDLE inheritable_file(const std::string& name, bool for_output)
{
    if (name.empty())
        return nullptr;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileW(to_wide(name).c_str(), for_output ? GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, for_output ? CREATE_ALWAYS : OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : h;
}

constexpr UINT_PTR WAIT_TIMER = 1;
constexpr int WAIT_ICON = 101, WAIT_TEXT = 102;

// The text of the wait dialog is measured in the dialog's font, which need
// not be the one its layout was made for: its field, the dialog and the
// button's place follow the text.
void fit_wait_text(HWND d)
{
    HWND text = GetDlgItem(d, WAIT_TEXT);
    HWND button = GetDlgItem(d, IDCANCEL);
    if (!text || !button)
        return;
    wchar_t buf[128] = {};
    int n = GetWindowTextW(text, buf, 128);
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(d, WM_GETFONT, 0, 0)));
    SIZE need{};
    GetTextExtentPoint32W(dc, buf, n, &need);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    RECT tr, dr, br, client;
    GetWindowRect(text, &tr);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&tr), 2);
    GetClientRect(d, &client);
    int width = need.cx + 4;
    int height = std::max<int>(need.cy, tr.bottom - tr.top);
    SetWindowPos(text, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    int grow = std::max<int>(0, tr.left + width + (tr.left / 4) - client.right);
    GetWindowRect(d, &dr);
    if (grow > 0)
        SetWindowPos(d, nullptr, dr.left - grow / 2, dr.top, dr.right - dr.left + grow, dr.bottom - dr.top,
                     SWP_NOZORDER);
    GetClientRect(d, &client);
    GetWindowRect(button, &br);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&br), 2);
    SetWindowPos(button, nullptr, (client.right - (br.right - br.left)) / 2, br.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The check of the wait dialog: ends it with 1 once the program has ended,
// otherwise (re)starts the 200 ms timer; without a timer the user may retry
// or give up waiting (0).
void check_program(HWND d, HANDLE process)
{
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
        KillTimer(d, WAIT_TIMER);
        EndDialog(d, 1);
        return;
    }
    while (!SetTimer(d, WAIT_TIMER, 200, nullptr))
        if (MessageBoxW(d, L"cannot monitor external program", nullptr, MB_RETRYCANCEL) != IDRETRY) {
            EndDialog(d, 0);
            return;
        }
}

INT_PTR CALLBACK wait_dialog_proc(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    auto process = reinterpret_cast<HANDLE>(GetWindowLongPtrW(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(d, DWLP_USER, lp);
        SetWindowTextW(d, to_wide(SECTION).c_str());
        fit_wait_text(d);
        SendDlgItemMessageA(d, WAIT_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION))), 0);
        check_program(d, reinterpret_cast<HANDLE>(lp));
        return TRUE;
    case WM_TIMER:
        if (wp == WAIT_TIMER)
            check_program(d, process);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) {
            // The program goes on; the editor only stops waiting for it.
            KillTimer(d, WAIT_TIMER);
            EndDialog(d, 0);
        }
        return TRUE;
    default: break;
    }
    return FALSE;
}

} // namespace

// The modal "WAITFORPRG" dialog: 1 when the program ended, 0 when the wait
// was cancelled, -1 when the dialog could not be shown.
int WinHost::wait_for_program(HANDLE process)
{
    DialogTemplate t("WAITFORPRG", 186, 56);
    t.item(SS_ICON, 10, 10, 20, 20, WAIT_ICON, CTL_STATIC, "");
    t.item(SS_LEFT | SS_NOPREFIX, 40, 14, 140, 10, WAIT_TEXT, CTL_STATIC, "Waiting for other program to terminate...");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 68, 34, 50, 14, IDCANCEL, CTL_BUTTON, "Cancel");
    INT_PTR r = DialogBoxIndirectParamW(instance_, t.get(), frame_, wait_dialog_proc, reinterpret_cast<LPARAM>(process));
    return r < 0 ? LAUNCH_NO_WAIT : static_cast<int>(r);
}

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
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (in || out || err) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in ? in : GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out ? out : GetStdHandle(STD_OUTPUT_HANDLE);
        si.hStdError = err ? err : out ? out : GetStdHandle(STD_ERROR_HANDLE);
    }
    // A shell that is waited for runs minimised; anything else is shown.
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(p.use_shell && p.wait ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    std::wstring title = L"Kavrowrite's subshell";
    if (p.use_shell)
        si.lpTitle = title.data();
    // A console program gets a console window of its own, since the editor has none.
    DWORD flags = (in || out || err) ? CREATE_NO_WINDOW : CREATE_NEW_CONSOLE;
    PROCESS_INFORMATION pi{};
    std::wstring wide_line = to_wide(line);
    std::vector<wchar_t> buf(wide_line.begin(), wide_line.end());
    buf.push_back(L'\0');
    std::wstring directory = to_wide(p.directory);
    bool was_active = frame_ && GetForegroundWindow() == frame_;
    BOOL ok = CreateProcessW(nullptr, buf.data(), nullptr, nullptr, TRUE, flags, nullptr,
                             directory.empty() ? nullptr : directory.c_str(), &si, &pi);
    for (HANDLE h : {in, out, err})
        if (h)
            CloseHandle(h);
    if (!ok)
        return LAUNCH_FAILED;
    CloseHandle(pi.hThread);
    int result = LAUNCH_DONE;
    if (p.wait) {
        result = wait_for_program(pi.hProcess);
        DWORD code = 0;
        if (result == LAUNCH_DONE && p.exit_status && GetExitCodeProcess(pi.hProcess, &code))
            *p.exit_status = static_cast<int>(code);
        CloseHandle(pi.hProcess);
        if (was_active && frame_ && !IsIconic(frame_)) {
            SetForegroundWindow(frame_);
            focus_screen_window();
        }
    } else if (was_active) {
        // The program's window takes the focus; the frame takes it back when
        // the program ends (watched by the message loop).
        if (watched_process_)
            CloseHandle(watched_process_);
        watched_process_ = pi.hProcess;
    } else {
        CloseHandle(pi.hProcess);
    }
    return result;
}

bool WinHost::make_temp_file(std::string& name)
{
    wchar_t dir[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH)
        return false;
    wchar_t file[MAX_PATH + 1];
    if (!GetTempFileNameW(dir, L"kav", 0, file)) // creates the empty file
        return false;
    name = to_utf8(file);
    return true;
}

// The clipboard holds UTF-16 text with CR LF line ends; the buffer's text
// is turned to it from its encoding and back (8-bit text through the ANSI
// code page, where a character it lacks stops the paste with a message).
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
    std::wstring wide = text_to_wide(crlf, text_utf8());
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    if (!mem)
        return false;
    auto* p = static_cast<wchar_t*>(GlobalLock(mem));
    std::copy(wide.begin(), wide.end(), p);
    p[wide.size()] = L'\0';
    GlobalUnlock(mem);
    if (!OpenClipboard(frame_)) {
        GlobalFree(mem);
        return false;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    CloseClipboard();
    if (!ok)
        GlobalFree(mem);
    return ok;
}

bool WinHost::clipboard_get(Editor& ed, std::string& text)
{
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(frame_))
        return false;
    std::wstring wide;
    bool ok = false;
    if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(mem))) {
            size_t limit = GlobalSize(mem) / sizeof(wchar_t);
            for (size_t i = 0; i < limit && p[i]; ++i)
                if (!(p[i] == L'\r' && i + 1 < limit && p[i + 1] == L'\n'))
                    wide += p[i];
            GlobalUnlock(mem);
            ok = true;
        }
    }
    CloseClipboard();
    if (!ok)
        return false;
    char32_t lacking = 0;
    if (!text_from_wide(wide, text_utf8(), text, lacking)) {
        text.clear();
        message_write(ed, "[No 8-bit form for U+%x in the clipboard]", static_cast<int>(lacking));
        return false;
    }
    return true;
}

} // namespace kavro
