// The host services the editor calls directly: message boxes, the time,
// the palette, the message history, the environment and readable files.
#include <algorithm>
#include <vector>

#include "host/win32/win_dialog_template.h"
#include "host/win32/win_host.h"

#include "editor/message_line.h"

namespace kavro {

// Answers the editor's requests to the system with modal boxes and direct Windows calls,
// converting between the editor's UTF-8 strings and UTF-16 on the way. The message history has two
// halves that share history_: file_message_line adds the line on show, and message_history files
// the current line, empties the list and shows it in a dialog. set_palette changes palette_ and
// has the screen windows repaint themselves from it.
int WinHost::ask_yes_no(Editor&, const std::string& question)
{
    std::string text = question + " ?";
    // No is the default button, so a stray Enter does not confirm.
    return MessageBoxW(frame_, to_wide(text).c_str(), to_wide(SECTION).c_str(), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES ? 1 : 0;
}

void WinHost::error_box(Editor&, const std::string& message)
{
    // Leading percent signs are dropped: "%%Out of memory" is shown as "Out of memory", a tab and
    // the question. A message of nothing but percent signs leaves just the tab and the question.
    size_t from = message.find_first_not_of('%');
    std::string text = from == std::string::npos ? std::string() : message.substr(from);
    text = (text + "\tAbort " + SECTION + " ?").substr(0, 127);
    // Yes ends the process on the spot, without shut_down or the host's destructor; No returns to
    // the caller.
    if (MessageBoxW(frame_, to_wide(text).c_str(), nullptr, MB_YESNO | MB_DEFBUTTON2 | MB_ICONERROR) == IDYES)
        ExitProcess(static_cast<UINT>(-1));
}

std::string WinHost::time_string()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return format_time_string(t.wDayOfWeek, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
}

void WinHost::set_palette(const std::string& text)
{
    // Starts from the colours in use, and just the first n entries are copied back, so the colours
    // from n on keep their values.
    unsigned rgb[16][3];
    for (int i = 0; i < 16; ++i) {
        rgb[i][0] = GetRValue(palette_[static_cast<size_t>(i)]);
        rgb[i][1] = GetGValue(palette_[static_cast<size_t>(i)]);
        rgb[i][2] = GetBValue(palette_[static_cast<size_t>(i)]);
    }
    int n = palette_from_text(rgb, text);
    for (int i = 0; i < n; ++i)
        palette_[static_cast<size_t>(i)] = RGB(rgb[i][0], rgb[i][1], rgb[i][2]);
    // FALSE leaves the background unerased, as the repaint covers the old picture.
    for (HWND child = GetWindow(mdi_client_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        InvalidateRect(child, nullptr, FALSE);
}

void WinHost::file_message_line()
{
    // Trailing blanks are cut, and a blank line is not filed at all.
    size_t end = message_text_.find_last_not_of(' ');
    if (end == std::string::npos || message_filed_)
        return; // the line on show is filed once
    message_filed_ = true;
    // The characters of UTF-8 text are kept whole.
    std::string line;
    // A wide character in cells 4 and 5 adds its whole text at cell 4, while cell 5 holds
    // GLYPH_RIGHT and adds nothing. A cell of 0 is a plain byte of message_text_.
    for (size_t c = 0; c <= end; ++c) {
        uint32_t g = message_cells_[c];
        if (g == GLYPH_RIGHT)
            continue;
        if (g != 0)
            line += message_glyphs_[c];
        else
            line += message_text_[c];
    }
    history_.push_back(line);
    // An eighth line pushes out the oldest.
    while (history_.size() > HISTORY_LINES)
        history_.pop_front();
}

namespace {

constexpr int HISTORY_LIST = 110;

INT_PTR CALLBACK history_dialog_proc(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        HWND list = GetDlgItem(d, HISTORY_LIST);
        HDC dc = GetDC(list);
        // Text is measured in the font selected into the DC, so the list's own font must be there
        // for the widths to match what it draws.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
        LONG widest = 0;
        // lp points to the vector in message_history, which outlives the modal dialog.
        for (const std::string& text : *reinterpret_cast<const std::vector<std::string>*>(lp)) {
            std::wstring line = to_wide(text);
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            SIZE size{};
            GetTextExtentPoint32W(dc, line.data(), static_cast<int>(line.size()), &size);
            widest = std::max(widest, size.cx);
        }
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        // A list box does not work out its own width: without this extent the horizontal bar would
        // have nothing to scroll.
        SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            EndDialog(d, LOWORD(wp));
        return TRUE;
    default: break;
    }
    return FALSE;
}

} // namespace

void WinHost::message_history(Editor& ed)
{
    // Comes first, so that the line on show is part of the list before it is cleared from the
    // screen.
    file_message_line();
    clear_message_line_always(ed);
    std::vector<std::string> lines(history_.begin(), history_.end());
    // The dialog works from the copy. The next call shows just what was filed after this one.
    history_.clear();
    std::string title = std::string(SECTION) + " - Message history";
    // The lines are as wide as the message line: the dialog shows 80
    // columns of them, and scrolls sideways for the rest.
    DialogTemplate t(title, 340, 112);
    t.item(LBS_NOINTEGRALHEIGHT | LBS_NOSEL | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 6, 6, 328, 80,
           HISTORY_LIST, CTL_LISTBOX, "");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 145, 92, 50, 14, IDOK, CTL_BUTTON, "OK");
    // A negative result means the dialog could not be made; the lines then go into a plain message
    // box.
    if (DialogBoxIndirectParamW(instance_, t.get(), frame_, history_dialog_proc, reinterpret_cast<LPARAM>(&lines)) < 0) {
        std::wstring text;
        for (const std::string& line : lines)
            text += to_wide(line) + L"\n";
        MessageBoxW(frame_, text.c_str(), to_wide(title).c_str(), MB_OK);
    }
}

std::optional<std::string> WinHost::getenv(const std::string& name)
{
    std::wstring key = to_wide(name);
    wchar_t small[512];
    DWORD n = GetEnvironmentVariableW(key.c_str(), small, 512);
    // Zero stands for a missing variable as well as an empty one, and the last error tells them
    // apart.
    if (n == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    if (n < 512)
        return to_utf8(std::wstring_view(small, n));
    // When the buffer is too small, n counts the closing null: a value of 600 characters returns
    // 601. The second call returns 600, and the resize drops the null.
    std::wstring big(n, L'\0');
    n = GetEnvironmentVariableW(key.c_str(), big.data(), n);
    big.resize(n);
    return to_utf8(big);
}

std::vector<std::string> WinHost::fixed_search_dirs()
{
    std::vector<std::string> dirs;
    std::string folder = program_folder();
    if (!folder.empty())
        dirs.push_back(folder);
    // The empty entry comes last and is added even when the program's folder is unknown, so the
    // list is never empty.
    dirs.push_back("");
    return dirs;
}

bool WinHost::file_readable(const std::string& name)
{
    std::wstring path = to_wide(name);
    DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // Attributes do not show whether access is granted, so the file is really opened. The share
    // flags let a file that another program is writing still count as readable, if that program
    // shares it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

} // namespace kavro
