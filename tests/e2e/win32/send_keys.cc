// Starts kavrowin and drives it as a user would, then waits for the editor
// to end and exits with its exit status.
//   kavro_send_keys EDITOR "ARGUMENTS" STEP...
// In ARGUMENTS, {HEX} stands for the character of that code point, so that
// a name outside the ANSI code page reaches the editor's command line.
// Steps:
//   =TEXT   characters, sent to the active screen window
//   uHEX,HEX...  the characters of those code points, sent to the active
//           screen window as UTF-16 (one beyond it as a surrogate pair)
//   iHEX,HEX...  the same as an input method's result (WM_IME_CHAR)
//   pTEXT   once idle, TEXT ({HEX} as in ARGUMENTS) put on the clipboard as
//           UTF-16 text
//   C       once idle, "clip: " and the clipboard's UTF-16 text as UTF-8
//   rN      once the editor waits for a key, "row N: " and the text of row N of the active screen
//           (from its rows on, the message line) as UTF-8
//   ^X      a control character
//   #N      the key with virtual-key code N, pressed and released
//   -TEXT   characters posted to the active screen window all at once, so
//           that they wait in the queue as keys typed ahead do ('^' and a
//           letter is a control character); the editor must be idle
//   +TEXT   characters typed through the system's input, so they reach
//           whichever window is active; each is waited for
//   @       wait until the frame is the active window again
//   wTEXT   wait until a visible window titled TEXT is there
//   xTEXT   the window titled TEXT closed
//   f       the classes of the editor's focus and active windows and of the
//           foreground window written to standard output, and "in-menu"
//           when the editor is in menu mode
//   !N      the menu item with id N chosen, once the editor is idle
//   ~N      button N of the editor's dialog clicked, once the dialog is open
//   ~N=TEXT TEXT typed into control N of the editor's dialog ({HEX} as in
//           ARGUMENTS)
//   ~       the dialog's title and its controls written to standard output
//   ~w      the dialog's width written to standard output
//   ?N      once idle, "N=S" written to standard output: S is 1 when the menu
//           item of identity N is enabled, 2 when greyed, 0 when there is none
//   %N      the same once the editor waits for a key inside a command (a prompt)
//   *       once idle, one line per screen window: its title and its
//           rectangle in the MDI client
//   ?       the frame's title written to standard output
//   .       wait until the editor is idle
//   aN      Alt with the key of virtual-key code N, through the system's
//           input (Alt pressed, the key pressed and released, Alt released)
//   vN      the mouse wheel turned N notches towards the user (negative:
//           away), with the pointer in the middle of the active screen window
//   cX,Y    a left click at pixel X,Y of the active screen window
//   hNAME   the file NAME handed to the frame with WM_COPYDATA, as a
//           dropped file; "h 1" written to standard output when taken
//   g       the colours of the active screen window's bottom pixel row and
//           of its top-left corner written to standard output, and whether
//           the bottom one is the window colour of the system
//   ~fN     whether the text of control N of the dialog fits its width
//   k       the editor ended at once with TerminateProcess (exit status 9)
//   >NAME=TEXT  TEXT and CR LF written to the file NAME, once the editor is idle
//   <NAME   once the editor is idle, "NAME: " and the first line of the
//           file NAME written to standard output
//   A       the frame told that the editor became the active program again
//           (WM_ACTIVATEAPP), once the editor is idle
//   &NAME   the named event NAME set, once a program has made it
// The editor's frame has the property "Kavrowrite:waiting" while it waits
// for a key with nothing queued: an odd value when it is idle (waiting for a
// command key), an even one inside a command; the value is new at every
// wait, so a pick is known to be taken. Every wait is bounded by
// one guard for the whole run (KAVRO_GUARD_SECONDS, default 50): when it
// runs out, the reason is written to standard error, the editor is ended
// and the exit status is 101. Exit status 100 when the editor could not be
// started.
//   kavro_send_keys --sleep NAME
// waits until the named event NAME is set (at most the guard) and exits 0.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char WAITING_PROPERTY[] = "Kavrowrite:waiting";

DWORD guard_ms()
{
    const char* s = std::getenv("KAVRO_GUARD_SECONDS");
    int seconds = s ? std::atoi(s) : 0;
    return static_cast<DWORD>(seconds > 0 ? seconds : 50) * 1000;
}

struct Driver {
    PROCESS_INFORMATION pi{};
    DWORD start = GetTickCount();
    DWORD guard = guard_ms();

    DWORD left() const
    {
        DWORD spent = GetTickCount() - start;
        return spent >= guard ? 0 : guard - spent;
    }
    bool ended() const { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }

    [[noreturn]] void fail(const std::string& why)
    {
        std::fprintf(stderr, "kavro_send_keys: %s (after %lu ms)\n", why.c_str(),
                     static_cast<unsigned long>(GetTickCount() - start));
        std::fflush(stderr);
        if (!ended()) {
            TerminateProcess(pi.hProcess, 101);
            WaitForSingleObject(pi.hProcess, 5000);
        }
        std::exit(101);
    }

    // Polls until ready() holds; fails with the reason when the guard runs
    // out or the editor ends first.
    template <typename F>
    void wait_until(F ready, const std::string& what)
    {
        for (;;) {
            bool was_ended = ended();
            if (ready())
                return;
            if (was_ended)
                fail("the editor ended while waiting for " + what);
            if (left() == 0)
                fail("timed out waiting for " + what);
            Sleep(10);
        }
    }
};

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK find_frame(HWND w, LPARAM lp)
{
    auto* s = reinterpret_cast<Search*>(lp);
    char name[32] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == s->process && GetClassNameA(w, name, sizeof name) && std::string(name) == "Kavrowrite:frame") {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK find_dialog(HWND w, LPARAM lp)
{
    auto* s = reinterpret_cast<Search*>(lp);
    char name[32] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == s->process && IsWindowVisible(w) && GetClassNameA(w, name, sizeof name) &&
        std::string(name) == "#32770") {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND find_frame_of(DWORD process)
{
    Search s{process, nullptr};
    EnumWindows(find_frame, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// UTF-16 from UTF-8 or ASCII text with {HEX} for code points.
std::wstring expand(const std::string& text)
{
    std::wstring out;
    auto put = [&](unsigned long cp) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        if (close != std::string::npos && close > i + 1) {
            put(std::strtoul(text.substr(i + 1, close - i - 1).c_str(), nullptr, 16));
            i = close;
        } else {
            put(static_cast<unsigned char>(text[i]));
        }
    }
    return out;
}

// The code points of "HEX,HEX..." as UTF-16.
std::wstring code_points(const std::string& list)
{
    std::string braced;
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos)
            comma = list.size();
        if (comma > at)
            braced += "{" + list.substr(at, comma - at) + "}";
        at = comma + 1;
    }
    return expand(braced);
}

void send_units(HWND w, UINT msg, const std::wstring& units)
{
    for (wchar_t u : units) {
        DWORD_PTR r;
        SendMessageTimeoutW(w, msg, static_cast<WPARAM>(u), 1, SMTO_NORMAL, 10000, &r);
    }
}

// The row text the editor sends back with WM_COPYDATA.
std::wstring row_answer;

LRESULT CALLBACK answer_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COPYDATA) {
        const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        row_answer.assign(static_cast<const wchar_t*>(cd->lpData), cd->cbData / sizeof(wchar_t));
        return TRUE;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

HWND answer_window()
{
    WNDCLASSW c{};
    c.lpfnWndProc = answer_proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"KavroSendKeysAnswer";
    RegisterClassW(&c);
    return CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
}

std::string utf8_of(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

HWND client_of(HWND frame) { return frame ? FindWindowExA(frame, nullptr, "MDICLIENT", nullptr) : nullptr; }

// The active screen window of the editor's frame; null while there is none.
HWND find_screen_window(DWORD process)
{
    HWND client = client_of(find_frame_of(process));
    return client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

HWND find_dialog_of(DWORD process)
{
    Search s{process, nullptr};
    EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

void send_key(HWND w, int vk)
{
    UINT scan = MapVirtualKeyA(static_cast<UINT>(vk), 0);
    LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    DWORD_PTR r;
    SendMessageTimeoutA(w, WM_KEYDOWN, static_cast<WPARAM>(vk), down, SMTO_NORMAL, 10000, &r);
    SendMessageTimeoutA(w, WM_KEYUP, static_cast<WPARAM>(vk), down | (1L << 30) | (1L << 31), SMTO_NORMAL, 10000, &r);
}

void send_chars(HWND w, const std::string& text)
{
    for (char c : text) {
        DWORD_PTR r;
        SendMessageTimeoutA(w, WM_CHAR, static_cast<unsigned char>(c), 1, SMTO_NORMAL, 10000, &r);
    }
}

// Characters through the system's input queue, as a keyboard types them.
void type_chars(const std::string& text)
{
    for (char c : text) {
        SHORT scan = VkKeyScanA(c);
        if (scan == -1)
            continue;
        std::vector<INPUT> in;
        auto key = [&](WORD vk, bool up) {
            INPUT i{};
            i.type = INPUT_KEYBOARD;
            i.ki.wVk = vk;
            i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            in.push_back(i);
        };
        bool shift = (scan >> 8) & 1;
        if (shift)
            key(VK_SHIFT, false);
        key(static_cast<WORD>(scan & 0xff), false);
        key(static_cast<WORD>(scan & 0xff), true);
        if (shift)
            key(VK_SHIFT, true);
        SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    }
}

int sleep_until_event(const char* name)
{
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, name);
    if (!e)
        return 1;
    DWORD r = WaitForSingleObject(e, guard_ms());
    CloseHandle(e);
    return r == WAIT_OBJECT_0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--sleep")
        return sleep_until_event(argv[2]);
    if (argc < 3) {
        std::fputs("usage: kavro_send_keys EDITOR ARGUMENTS STEP...\n", stderr);
        return 100;
    }
    Driver d;
    std::wstring command = L"\"" + expand(argv[1]) + L"\" " + expand(argv[2]);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &d.pi)) {
        std::fprintf(stderr, "kavro_send_keys: cannot start %s\n", argv[1]);
        return 100;
    }
    DWORD pid = d.pi.dwProcessId;
    HWND w = nullptr;
    d.wait_until([&] { return (w = find_screen_window(pid)) != nullptr; }, "the editor's screen window");
    HWND frame = find_frame_of(pid);
    UINT probe = RegisterWindowMessageA("Kavrowrite:MenuProbe");
    UINT row_probe = RegisterWindowMessageA("Kavrowrite:RowProbe");
    HWND answers = answer_window();
    auto waiting = [&] { return reinterpret_cast<UINT_PTR>(GetPropA(frame, WAITING_PROPERTY)); };
    auto idle = [&] { return (waiting() & 1) != 0; };
    auto in_command = [&] { return waiting() != 0 && (waiting() & 1) == 0; };
    auto screen = [&] {
        HWND s = nullptr;
        d.wait_until([&] { return (s = find_screen_window(pid)) != nullptr; }, "a screen window");
        return s;
    };
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        std::string arg = a.size() > 1 ? a.substr(1) : std::string();
        if (a[0] == '=' && a.size() > 1) {
            send_chars(screen(), arg);
        } else if ((a[0] == 'u' || a[0] == 'i') && a.size() > 1) {
            send_units(screen(), a[0] == 'u' ? WM_CHAR : WM_IME_CHAR, code_points(arg));
        } else if (a[0] == 'p' && a.size() > 1) {
            d.wait_until(idle, "the editor to be idle before filling the clipboard");
            std::wstring text = expand(arg);
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
            if (!mem || !OpenClipboard(nullptr))
                d.fail("cannot fill the clipboard");
            auto* p = static_cast<wchar_t*>(GlobalLock(mem));
            std::copy(text.begin(), text.end(), p);
            p[text.size()] = L'\0';
            GlobalUnlock(mem);
            EmptyClipboard();
            SetClipboardData(CF_UNICODETEXT, mem);
            CloseClipboard();
        } else if (a == "C") {
            d.wait_until(idle, "the editor to be idle before reading the clipboard");
            std::wstring text;
            if (OpenClipboard(nullptr)) {
                if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
                    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(mem))) {
                        text = p;
                        GlobalUnlock(mem);
                    }
                }
                CloseClipboard();
            }
            std::printf("clip: %s\n", utf8_of(text).c_str());
        } else if (a[0] == 'r' && a.size() > 1) {
            d.wait_until([&] { return waiting() != 0; }, "the editor to wait for a key before reading row " + arg);
            row_answer.clear();
            DWORD_PTR sent = 0;
            SendMessageTimeoutW(frame, row_probe, static_cast<WPARAM>(std::atoi(arg.c_str())),
                                reinterpret_cast<LPARAM>(answers), SMTO_NORMAL, 10000, &sent);
            if (!sent)
                d.fail("no answer for row " + arg);
            std::printf("row %s: %s\n", arg.c_str(), utf8_of(row_answer).c_str());
        } else if (a.size() == 2 && a[0] == '^') {
            send_chars(screen(), std::string(1, static_cast<char>(a[1] & 0x1f)));
        } else if (a[0] == '#' && a.size() > 1) {
            send_key(screen(), std::atoi(arg.c_str()));
        } else if (a[0] == '-' && a.size() > 1) {
            d.wait_until(idle, "the editor to be idle before keys typed ahead");
            HANDLE before = GetPropA(frame, WAITING_PROPERTY);
            HWND s = screen();
            for (size_t k = 0; k < arg.size(); ++k) {
                unsigned char c = static_cast<unsigned char>(arg[k]);
                if (c == '^' && k + 1 < arg.size())
                    c = static_cast<unsigned char>(arg[++k] & 0x1f);
                PostMessageA(s, WM_CHAR, c, 1);
            }
            d.wait_until([&] { return GetPropA(frame, WAITING_PROPERTY) != before; }, "the editor to take the keys");
        } else if (a == "f") {
            GUITHREADINFO gi{};
            gi.cbSize = sizeof gi;
            GetGUIThreadInfo(d.pi.dwThreadId, &gi);
            char focus[64] = {}, active[64] = {};
            GetClassNameA(gi.hwndFocus, focus, sizeof focus);
            GetClassNameA(gi.hwndActive, active, sizeof active);
            HWND fg = GetForegroundWindow();
            char fgc[64] = {};
            GetClassNameA(fg, fgc, sizeof fgc);
            std::printf("focus %s active %s foreground %s%s\n", focus, active, fgc,
                        (gi.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) ? " in-menu" : "");
        } else if (a[0] == 'w' && a.size() > 1) {
            // Waits for a visible top-level window with the title TEXT ("wTEXT").
            d.wait_until([&] {
                HWND found = FindWindowA(nullptr, arg.c_str());
                return found && IsWindowVisible(found);
            }, "a window titled " + arg);
            std::printf("window %s\n", arg.c_str());
        } else if (a[0] == 'x' && a.size() > 1) {
            // Closes the window titled TEXT ("xTEXT"), as its close box does.
            HWND found = FindWindowA(nullptr, arg.c_str());
            if (!found)
                d.fail("no window titled " + arg + " to close");
            PostMessageA(found, WM_CLOSE, 0, 0);
        } else if (a == "@") {
            // The reason names the window that is active instead.
            auto active_one = [] {
                HWND fg = GetForegroundWindow();
                char cls[64] = {}, title[128] = {};
                if (fg) {
                    GetClassNameA(fg, cls, sizeof cls);
                    GetWindowTextA(fg, title, sizeof title);
                }
                return fg ? std::string("'") + title + "' of class " + cls : std::string("none");
            };
            while (GetForegroundWindow() != frame) {
                if (d.ended())
                    d.fail("the editor ended while waiting for the frame to be active");
                if (d.left() == 0)
                    d.fail("timed out waiting for the frame to be active; the active window is " + active_one());
                Sleep(10);
            }
        } else if (a[0] == '+' && a.size() > 1) {
            for (char c : arg) {
                d.wait_until(idle, "the editor to be idle before typing");
                HANDLE before = GetPropA(frame, WAITING_PROPERTY);
                type_chars(std::string(1, c));
                d.wait_until([&] { return GetPropA(frame, WAITING_PROPERTY) != before; }, "the editor to take a typed key");
            }
        } else if (a[0] == '!' && a.size() > 1) {
            d.wait_until(idle, "the editor to be idle before menu item " + arg);
            HANDLE before = GetPropA(frame, WAITING_PROPERTY);
            PostMessageA(frame, WM_COMMAND, static_cast<WPARAM>(std::atoi(arg.c_str())), 0);
            d.wait_until([&] { return GetPropA(frame, WAITING_PROPERTY) != before; }, "the editor to take menu item " + arg);
        } else if (a == "~w") {
            HWND dialog = nullptr;
            d.wait_until([&] { return (dialog = find_dialog_of(pid)) != nullptr; }, "a dialog");
            RECT r;
            GetWindowRect(dialog, &r);
            std::printf("dialog width %ld\n", r.right - r.left);
        } else if (a == "~") {
            HWND dialog = nullptr;
            d.wait_until([&] { return (dialog = find_dialog_of(pid)) != nullptr; }, "a dialog");
            char text[256] = {};
            GetWindowTextA(dialog, text, sizeof text);
            std::printf("dialog %s\n", text);
            for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                GetWindowTextA(c, text, sizeof text);
                std::printf("  %d %s\n", GetDlgCtrlID(c), text);
                char cls[32] = {};
                GetClassNameA(c, cls, sizeof cls);
                if (lstrcmpiA(cls, "ListBox") != 0)
                    continue;
                LRESULT n = SendMessageA(c, LB_GETCOUNT, 0, 0);
                for (LRESULT k = 0; k < n; ++k) {
                    wchar_t item[512] = {};
                    if (SendMessageW(c, LB_GETTEXTLEN, static_cast<WPARAM>(k), 0) < 511)
                        SendMessageW(c, LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(item));
                    char line[1024] = {};
                    WideCharToMultiByte(CP_UTF8, 0, item, -1, line, sizeof line, nullptr, nullptr);
                    std::printf("    %s\n", line);
                }
            }
        } else if (a.size() > 2 && a[0] == '~' && a[1] == 'f') {
            HWND dialog = nullptr;
            d.wait_until([&] { return (dialog = find_dialog_of(pid)) != nullptr; }, "a dialog for step " + a);
            HWND control = GetDlgItem(dialog, std::atoi(a.c_str() + 2));
            if (!control)
                d.fail("the dialog has no control " + a.substr(2));
            // Measured in the font the dialogs ask for: the font of another
            // process cannot be selected here.
            char text[256] = {};
            int n = GetWindowTextA(control, text, sizeof text);
            HDC dc = GetDC(control);
            HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                     DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
            HGDIOBJ old = SelectObject(dc, font);
            SIZE size{};
            GetTextExtentPoint32A(dc, text, n, &size);
            SelectObject(dc, old);
            DeleteObject(font);
            ReleaseDC(control, dc);
            RECT r;
            GetClientRect(control, &r);
            std::printf("fits %s %d\n", a.c_str() + 2, size.cx <= r.right ? 1 : 0);
        } else if (a[0] == '~' && a.size() > 1) {
            HWND dialog = nullptr;
            d.wait_until([&] { return (dialog = find_dialog_of(pid)) != nullptr; }, "a dialog for step " + a);
            size_t eq = arg.find('=');
            int id = std::atoi(arg.substr(0, eq).c_str());
            HWND control = GetDlgItem(dialog, id);
            if (!control)
                d.fail("the dialog has no control " + arg.substr(0, eq));
            DWORD_PTR r;
            if (eq == std::string::npos)
                SendMessageTimeoutA(control, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &r);
            else
                send_units(control, WM_CHAR, expand(arg.substr(eq + 1)));
        } else if (a == "?") {
            char title[128] = {};
            GetWindowTextA(frame, title, sizeof title);
            std::printf("%s\n", title);
        } else if (a[0] == '?' || a[0] == '%') {
            if (a[0] == '?')
                d.wait_until(idle, "the editor to be idle before probing " + arg);
            else
                d.wait_until(in_command, "the editor to wait in a command before probing " + arg);
            DWORD_PTR state = 0;
            SendMessageTimeoutA(frame, probe, static_cast<WPARAM>(std::atoi(arg.c_str())), 0, SMTO_NORMAL, 10000, &state);
            std::printf("%s=%d\n", arg.c_str(), static_cast<int>(state));
        } else if (a == "*") {
            d.wait_until(idle, "the editor to be idle before reading the windows");
            HWND client = client_of(frame);
            LONG style = GetWindowLongA(client, GWL_STYLE);
            std::printf("client bars %d %d\n", (style & WS_VSCROLL) ? 1 : 0, (style & WS_HSCROLL) ? 1 : 0);
            for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                char title[64] = {};
                GetWindowTextA(c, title, sizeof title);
                RECT r;
                GetWindowRect(c, &r);
                MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
                std::printf("%s %ld %ld %ld %ld\n", title, r.left, r.top, r.right, r.bottom);
            }
        } else if (a == ".") {
            d.wait_until(idle, "the editor to be idle");
        } else if (a[0] == 'a' && a.size() > 1) {
            d.wait_until(idle, "the editor to be idle before an Alt key");
            HANDLE before = GetPropA(frame, WAITING_PROPERTY);
            INPUT in[4] = {};
            WORD vks[4] = {VK_MENU, static_cast<WORD>(std::atoi(arg.c_str())), 0, VK_MENU};
            vks[2] = vks[1];
            for (int k = 0; k < 4; ++k) {
                in[k].type = INPUT_KEYBOARD;
                in[k].ki.wVk = vks[k];
                in[k].ki.dwFlags = k >= 2 ? KEYEVENTF_KEYUP : 0;
                if (vks[k] >= VK_PRIOR && vks[k] <= VK_DOWN)
                    in[k].ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
            }
            SendInput(4, in, sizeof(INPUT));
            d.wait_until([&] { return GetPropA(frame, WAITING_PROPERTY) != before; }, "the editor to take an Alt key");
        } else if (a[0] == 'v' && a.size() > 1) {
            d.wait_until(idle, "the editor to be idle before the wheel");
            HWND s = screen();
            RECT r;
            GetClientRect(s, &r);
            POINT at{r.right / 2, r.bottom / 2};
            ClientToScreen(s, &at);
            int notches = std::atoi(arg.c_str());
            DWORD_PTR res;
            SendMessageTimeoutA(s, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(-notches * WHEEL_DELTA))),
                                MAKELPARAM(at.x, at.y), SMTO_NORMAL, 10000, &res);
        } else if (a[0] == 'c' && a.size() > 1) {
            d.wait_until(idle, "the editor to be idle before a click");
            HWND s = screen();
            int x = std::atoi(arg.c_str());
            size_t comma = arg.find(',');
            int y = comma == std::string::npos ? 0 : std::atoi(arg.c_str() + comma + 1);
            DWORD_PTR res;
            SendMessageTimeoutA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y), SMTO_NORMAL, 10000, &res);
            SendMessageTimeoutA(s, WM_LBUTTONUP, 0, MAKELPARAM(x, y), SMTO_NORMAL, 10000, &res);
        } else if (a[0] == 'h' && a.size() > 1) {
            d.wait_until(idle, "the editor to be idle before handing a file over");
            COPYDATASTRUCT cd{};
            cd.dwData = 0x4B44524F;
            cd.cbData = static_cast<DWORD>(arg.size() + 1);
            cd.lpData = arg.data();
            DWORD_PTR res = 0;
            SendMessageTimeoutA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd), SMTO_NORMAL, 10000, &res);
            std::printf("h %d\n", static_cast<int>(res));
        } else if (a == "g") {
            d.wait_until(idle, "the editor to be idle before reading colours");
            HWND s = screen();
            RedrawWindow(s, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            d.wait_until(idle, "the editor to be idle after a redraw");
            // Read from the display: a window of another process gives no pixels.
            RECT r;
            GetClientRect(s, &r);
            POINT low{r.right / 2, r.bottom - 1}, top{0, 0};
            ClientToScreen(s, &low);
            ClientToScreen(s, &top);
            HDC dc = GetDC(nullptr);
            COLORREF bottom = GetPixel(dc, low.x, low.y);
            COLORREF corner = GetPixel(dc, top.x, top.y);
            ReleaseDC(nullptr, dc);
            std::printf("band %06lx corner %06lx window-colour %d\n", static_cast<unsigned long>(bottom),
                        static_cast<unsigned long>(corner), bottom == GetSysColor(COLOR_WINDOW) ? 1 : 0);
        } else if (a[0] == '>' && a.find('=') != std::string::npos) {
            d.wait_until(idle, "the editor to be idle before writing a file");
            size_t eq = arg.find('=');
            FILE* f = std::fopen(arg.substr(0, eq).c_str(), "wb");
            if (!f)
                d.fail("cannot write " + arg.substr(0, eq));
            std::string text = arg.substr(eq + 1) + "\r\n";
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        } else if (a[0] == '<' && a.size() > 1) {
            d.wait_until(idle, "the editor to be idle before reading a file");
            char line[256] = {};
            if (FILE* f = std::fopen(arg.c_str(), "rb")) {
                if (!std::fgets(line, sizeof line, f))
                    line[0] = '\0';
                std::fclose(f);
            }
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            std::printf("%s: %s\n", arg.c_str(), text.c_str());
        } else if (a == "A") {
            d.wait_until(idle, "the editor to be idle before activating it");
            PostMessageA(frame, WM_ACTIVATEAPP, TRUE, 0);
        } else if (a == "k") {
            TerminateProcess(d.pi.hProcess, 9);
            WaitForSingleObject(d.pi.hProcess, d.left());
        } else if (a[0] == '&' && a.size() > 1) {
            HANDLE e = nullptr;
            d.wait_until([&] { return (e = OpenEventA(EVENT_MODIFY_STATE, FALSE, arg.c_str())) != nullptr; },
                         "the event " + arg);
            SetEvent(e);
            CloseHandle(e);
        } else {
            d.fail("bad step " + a);
        }
        std::fflush(stdout);
    }
    d.wait_until([&] { return d.ended(); }, "the editor to leave");
    DWORD code = 100;
    GetExitCodeProcess(d.pi.hProcess, &code);
    CloseHandle(d.pi.hThread);
    CloseHandle(d.pi.hProcess);
    return static_cast<int>(code);
}
