// Starts kavrowin and types keys into it as the keyboard would: waits until
// its screen window is there, posts keyboard messages to it, then waits for
// the editor to end and exits with its exit status.
//   kavro_send_keys EDITOR "ARGUMENTS" KEY...
// Each KEY is "=TEXT" (characters), "^X" (a control character), "#N" (the
// key with virtual-key code N, pressed and released) or "!N" (the menu item
// with id N chosen), "~N" (button N of the editor's dialog clicked, once the
// dialog is open) or "?" (the frame's title written to standard output). Exit status 100 when
// the editor could not be started or never showed its window.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Search {
    DWORD process;
    HWND frame;
};

BOOL CALLBACK find_frame(HWND w, LPARAM lp)
{
    auto* s = reinterpret_cast<Search*>(lp);
    char name[32] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == s->process && GetClassNameA(w, name, sizeof name) && std::string(name) == "Kavrowrite:frame") {
        s->frame = w;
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
        s->frame = w;
        return FALSE;
    }
    return TRUE;
}

// The active screen window of the editor's frame; null while there is none.
HWND find_screen_window(DWORD process)
{
    Search s{process, nullptr};
    EnumWindows(find_frame, reinterpret_cast<LPARAM>(&s));
    if (!s.frame)
        return nullptr;
    HWND client = FindWindowExA(s.frame, nullptr, "MDICLIENT", nullptr);
    return client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

void post_key(HWND w, int vk)
{
    UINT scan = MapVirtualKeyA(static_cast<UINT>(vk), 0);
    LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    PostMessageA(w, WM_KEYDOWN, static_cast<WPARAM>(vk), down);
    PostMessageA(w, WM_KEYUP, static_cast<WPARAM>(vk), down | (1L << 30) | (1L << 31));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: kavro_send_keys EDITOR ARGUMENTS KEY...\n", stderr);
        return 100;
    }
    std::string command = std::string("\"") + argv[1] + "\" " + argv[2];
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "kavro_send_keys: cannot start %s\n", argv[1]);
        return 100;
    }
    // A failure guard only: the window normally appears within a second.
    HWND w = nullptr;
    for (int tries = 0; tries < 1200 && !w; ++tries) {
        if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0)
            break;
        w = find_screen_window(pi.dwProcessId);
    }
    if (!w) {
        std::fputs("kavro_send_keys: the editor showed no screen window\n", stderr);
        TerminateProcess(pi.hProcess, 100);
        return 100;
    }
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() >= 1 && a[0] == '=') {
            for (size_t k = 1; k < a.size(); ++k)
                PostMessageA(w, WM_CHAR, static_cast<unsigned char>(a[k]), 1);
        } else if (a.size() == 2 && a[0] == '^') {
            PostMessageA(w, WM_CHAR, static_cast<unsigned char>(a[1] & 0x1f), 1);
        } else if (a.size() >= 2 && a[0] == '#') {
            post_key(w, std::atoi(a.c_str() + 1));
        } else if (a.size() >= 2 && a[0] == '~') {
            Search d{pi.dwProcessId, nullptr};
            for (int tries = 0; tries < 1200 && !d.frame; ++tries) {
                EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&d));
                if (!d.frame)
                    Sleep(50);
            }
            HWND button = d.frame ? GetDlgItem(d.frame, std::atoi(a.c_str() + 1)) : nullptr;
            if (!button) {
                std::fprintf(stderr, "kavro_send_keys: no dialog button %s\n", a.c_str() + 1);
                TerminateProcess(pi.hProcess, 100);
                return 100;
            }
            SendMessageA(button, BM_CLICK, 0, 0);
        } else if (a == "?") {
            char title[128] = {};
            GetWindowTextA(GetParent(GetParent(w)), title, sizeof title);
            std::printf("%s\n", title);
            std::fflush(stdout);
        } else if (a.size() >= 2 && a[0] == '!') {
            HWND frame = GetParent(GetParent(w));
            PostMessageA(frame, WM_COMMAND, static_cast<WPARAM>(std::atoi(a.c_str() + 1)), 0);
        } else {
            std::fprintf(stderr, "kavro_send_keys: bad key %s\n", a.c_str());
        }
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 100;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}
