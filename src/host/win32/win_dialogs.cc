// The file dialog behind the questions for a file name asked from the
// keyboard; it starts in the directory of the current buffer's file.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "display/display.h"
#include "host/win32/win_dialog_template.h"
#include "host/win32/win_host.h"


namespace kavro {

// Current Windows shows no help files of the old format: help-engine shows
// the file read-only in a window, as on every other host.
int WinHost::open_help_viewer(Editor&, const std::string&, const std::string&) { return -1; }

namespace {

constexpr int FILE_EDIT = 210, FILE_DIR_TEXT = 215, FILE_LIST = 220, FILE_DIR_LIST = 225;

// The host pointer comes with WM_INITDIALOG and is kept in the dialog's user slot. Messages that
// arrive before it, such as WM_SETFONT, find the slot empty and get the default handling.
INT_PTR CALLBACK file_dialog_proc(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrW(d, DWLP_USER, lp);
    auto* h = reinterpret_cast<WinHost*>(GetWindowLongPtrW(d, DWLP_USER));
    return h ? h->file_dialog_message(d, msg, wp, lp) : FALSE;
}

std::string dialog_text(HWND d, int id)
{
    wchar_t buf[257] = {};
    GetDlgItemTextW(d, id, buf, 257);
    return to_utf8(buf);
}

void set_dialog_text(HWND d, int id, const std::string& text) { SetDlgItemTextW(d, id, to_wide(text).c_str()); }

bool set_current_directory(const std::string& dir) { return SetCurrentDirectoryW(to_wide(dir).c_str()) != 0; }

} // namespace

// Makes the directory of the current buffer's file the current directory of the process, the drive
// first and then the path. For "C:\src\a.c" it sets "C:" and then "\src"; for "C:\a.c" the lone
// slash is kept, as it names the root. Gives 0 when that worked or there is no file name, 1 when
// the name has no directory part and -1 when a change failed.
int WinHost::set_buffer_directory()
{
    std::string file = ed_ && ed_->current_buffer() ? ed_->current_buffer()->file_name : std::string();
    if (file.empty())
        return 0;
    if (file.size() >= 2 && file[1] == ':') {
        if (!set_current_directory(file.substr(0, 2)))
            return -1;
        file = file.substr(2);
    }
    size_t slash = file.rfind('\\');
    if (slash == std::string::npos)
        slash = file.rfind('/');
    if (slash == std::string::npos)
        return 1;
    std::string dir = slash == 0 ? file.substr(0, 1) : file.substr(0, slash);
    if (!set_current_directory(dir))
        return -1;
    refresh_current_dir();
    return 0;
}

// The call gives the length without the terminator when the path fits, the size needed when it
// does not, and 0 on failure. In the last two cases the directory known before is kept.
void WinHost::refresh_current_dir()
{
    wchar_t buf[256] = {};
    DWORD n = GetCurrentDirectoryW(256, buf);
    if (n > 0 && n < 256)
        current_dir_ = to_utf8(std::wstring_view(buf, n));
}

// Gives 1 with the full path in name, 0 when the user cancelled and -1 when there is no frame
// window or the dialog could not be shown. The dialog leaves only the bare file name in run; the
// directory part is in current_dir_, which the dialog's methods keep in step with the process's
// current directory.
int WinHost::ask_file_name(Editor&, const std::string& prompt, std::string& name)
{
    if (!frame_)
        return -1;
    set_buffer_directory();
    if (current_dir_.empty())
        refresh_current_dir();
    FileDialogRun run{prompt, std::string(), false};
    // The run lives on this stack frame, so the pointer is valid only while the modal dialog is up
    // and is cleared right after it.
    file_run_ = &run;
    DialogTemplate t("FILE", 198, 152);
    // A static label cannot take the focus, so its & letter moves on to the control after it; each
    // label with such a letter must stay directly before its control.
    t.item(SS_LEFT, 6, 6, 40, 10, -1, CTL_STATIC, "File&name:");
    t.item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 48, 5, 144, 12, FILE_EDIT, CTL_EDIT, "");
    t.item(SS_LEFT, 6, 22, 40, 10, -1, CTL_STATIC, "Directory:");
    t.item(SS_LEFT | SS_NOPREFIX, 48, 22, 144, 10, FILE_DIR_TEXT, CTL_STATIC, "");
    t.item(SS_LEFT, 6, 36, 80, 10, -1, CTL_STATIC, "&Files");
    t.item(LBS_STANDARD | LBS_NOINTEGRALHEIGHT | WS_TABSTOP, 6, 47, 90, 80, FILE_LIST, CTL_LISTBOX, "");
    t.item(SS_LEFT, 102, 36, 80, 10, -1, CTL_STATIC, "&Directories");
    t.item(LBS_STANDARD | LBS_NOINTEGRALHEIGHT | WS_TABSTOP, 102, 47, 90, 80, FILE_DIR_LIST, CTL_LISTBOX, "");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 132, 50, 14, IDOK, CTL_BUTTON, "OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 108, 132, 50, 14, IDCANCEL, CTL_BUTTON, "Cancel");
    INT_PTR r = DialogBoxIndirectParamW(instance_, t.get(), frame_, file_dialog_proc, reinterpret_cast<LPARAM>(this));
    file_run_ = nullptr;
    if (r < 0)
        return -1;
    if (r != IDOK)
        return 0;
    // Only a root directory ends in a backslash already: "C:\" gives "C:\a.c" and "C:\src" gives
    // "C:\src\a.c". The name must be complete before set_buffer_directory runs below, as that can
    // change current_dir_.
    name = current_dir_;
    if (name.empty() || name.back() != '\\')
        name += '\\';
    name += run.name;
    set_buffer_directory();
    return 1;
}

// The list step: the directories and drives of spec, then its files; the
// pattern part becomes the file pattern.
bool WinHost::file_dialog_list(HWND d, const std::string& spec)
{
    if (spec.size() > 255)
        return false;
    // DlgDirListW writes into the string it is given, so it gets a copy; the zeroed array ends the
    // text, which copy does not do. The call also changes the current directory to the one in
    // spec, hence the refresh after it.
    wchar_t buf[MAX_PATH + 1] = {};
    to_wide(spec).copy(buf, MAX_PATH);
    if (!DlgDirListW(d, buf, FILE_DIR_LIST, FILE_DIR_TEXT, DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE))
        return false;
    refresh_current_dir();
    // "C:\src\*.c" has its last separator at 6 and leaves "*.c". A spec that ends in a separator
    // leaves nothing and falls back to all files. The second listing needs only this pattern, as
    // the directory is current by now.
    size_t sep = spec.find_last_of("\\:");
    file_pattern_ = sep == std::string::npos ? spec : spec.substr(sep + 1);
    if (file_pattern_.empty())
        file_pattern_ = "*.*";
    wchar_t files[MAX_PATH + 1] = {};
    to_wide(file_pattern_).copy(files, MAX_PATH);
    DlgDirListW(d, files, FILE_LIST, 0, DDL_READWRITE | DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE);
    // Setting the text sends EN_CHANGE before the call returns. The flag keeps file_dialog_message
    // from taking that for typing and running file_dialog_check on it; the other places that set
    // the edit box do the same.
    file_run_->checking = true;
    set_dialog_text(d, FILE_EDIT, file_pattern_);
    file_run_->checking = false;
    // The whole pattern is selected, so the first key typed replaces it.
    SendDlgItemMessageW(d, FILE_EDIT, EM_SETSEL, 0, -1);
    return true;
}

// Accepting the edit box: a pattern or a directory lists anew; a file name
// whose directory exists ends the dialog with it. True when it ended.
bool WinHost::file_dialog_accept(HWND d)
{
    std::string text = dialog_text(d, FILE_EDIT);
    if (text.empty())
        return false;
    if (text.find_first_of("*?") != std::string::npos) {
        file_dialog_list(d, text);
        return false;
    }
    // A directory or bare drive is listed with the pattern in use: "src\" and "*.c" become
    // "src\*.c".
    if (text.back() == '\\' || text.back() == ':') {
        if (text.size() + file_pattern_.size() <= 255)
            file_dialog_list(d, text + file_pattern_);
        return false;
    }
    size_t sep = text.find_last_of("\\:");
    if (sep != std::string::npos) {
        // The trailing backslash goes, except where it names a root: "src\" becomes "src", while
        // "C:\" and "\" stay as they are.
        std::string dir = text.substr(0, sep + 1);
        if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':')
            dir.pop_back();
        if (!set_current_directory(dir))
            return false; // no such directory: the dialog stays open
    }
    // ask_file_name joins this directory to the name, so it must be read again after the change:
    // "src\a.c" leaves "a.c" as the name and src within current_dir_.
    refresh_current_dir();
    file_run_->name = sep == std::string::npos ? text : text.substr(sep + 1);
    EndDialog(d, IDOK);
    return true;
}

// The typing check: trailing blanks go; the file list follows the text; a
// blank after a prefix of exactly one file chooses that file.
bool WinHost::file_dialog_check(HWND d)
{
    HWND edit = GetDlgItem(d, FILE_EDIT);
    std::string text = dialog_text(d, FILE_EDIT);
    // For "ab" and two blanks the last other character is at 1, so 2 of the 4 characters are kept;
    // text of blanks alone becomes empty.
    size_t kept = text.find_last_not_of(' ');
    kept = kept == std::string::npos ? 0 : kept + 1;
    bool blank_removed = kept < text.size();
    if (blank_removed) {
        // Setting the text loses the caret position, so it is read first and put back, no further
        // than the new end: a caret at 3 behind "ab" and one blank returns to 2.
        DWORD from = 0, to = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        text.resize(kept);
        file_run_->checking = true;
        SetWindowTextW(edit, to_wide(text).c_str());
        file_run_->checking = false;
        DWORD at = std::min<DWORD>(to, static_cast<DWORD>(to_wide(text).size()));
        SendMessageW(edit, EM_SETSEL, at, at);
    }
    // The file list holds bare names of the current directory, so text with a directory or drive
    // part is not looked up in it.
    if (text.find_first_of("\\:[") != std::string::npos)
        return false;
    std::wstring wide_text = to_wide(text);
    // Searching from -1 starts at the top, and LB_FINDSTRING matches beginnings without regard to
    // case. With no match, the -1 given to LB_SETCURSEL clears the selection.
    LRESULT first = SendDlgItemMessageW(d, FILE_LIST, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(wide_text.c_str()));
    SendDlgItemMessageW(d, FILE_LIST, LB_SETCURSEL, first == LB_ERR ? static_cast<WPARAM>(-1) : first, 0);
    if (first == LB_ERR)
        return false;
    // The match is scrolled to the top only while the focus is elsewhere, so the list does not
    // jump under a user working in it.
    if (GetFocus() != GetDlgItem(d, FILE_LIST))
        SendDlgItemMessageW(d, FILE_LIST, LB_SETTOPINDEX, static_cast<WPARAM>(first), 0);
    if (!blank_removed)
        return false;
    // The search starts after the first match and wraps round, so it comes back to the same index
    // only when there is no other. Matches at 3 and 5 give 5, a single one at 3 gives 3.
    LRESULT next = SendDlgItemMessageW(d, FILE_LIST, LB_FINDSTRING, static_cast<WPARAM>(first),
                                       reinterpret_cast<LPARAM>(wide_text.c_str()));
    if (next != first)
        return false; // more than one file starts with the text
    wchar_t full[MAX_PATH + 1] = {};
    // LB_GETTEXT takes no buffer size, so the length is checked before the copy.
    if (SendDlgItemMessageW(d, FILE_LIST, LB_GETTEXTLEN, static_cast<WPARAM>(first), 0) > MAX_PATH)
        return false;
    SendDlgItemMessageW(d, FILE_LIST, LB_GETTEXT, static_cast<WPARAM>(first), reinterpret_cast<LPARAM>(full));
    file_run_->checking = true;
    SetWindowTextW(edit, full);
    file_run_->checking = false;
    return file_dialog_accept(d);
}

// Keys typed ahead of the dialog, still waiting for the editor, are the
// dialog's: printable ones are collected, backspace takes one back, RETURN
// accepts the text, ESC cancels, special keys and mouse events are skipped.
// True when they ended the dialog.
bool WinHost::file_dialog_typed_ahead(HWND d)
{
    // Keys still in the window system's queue reach the key queue first.
    MSG m;
    // TranslateMessage posts the character message back to this thread's queue, where it falls in
    // the same key range and is picked up by a later turn of the loop.
    while (PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    std::string collected;
    auto take = [&] {
        int c = keys_.front();
        keys_.pop_front();
        return c;
    };
    while (!keys_.empty()) {
        int c = take();
        // A zero opens a longer sequence: the modifiers follow, then one more value for a special
        // key or three for a mouse event, so 3 or 5 entries go in all. Each step checks for an
        // empty queue, as the sequence may be cut short.
        if (c == 0) {
            int mods = keys_.empty() ? 0 : take();
            for (int skip = (mods & (KEY_MOUSE >> 8)) ? 3 : 1; skip > 0 && !keys_.empty(); --skip)
                take();
        } else if (c >= 32 && c <= 126) {
            collected += static_cast<char>(c);
        } else if (c == '\b') {
            if (!collected.empty())
                collected.pop_back();
        } else if (c == '\r') {
            file_run_->checking = true;
            set_dialog_text(d, FILE_EDIT, collected);
            file_run_->checking = false;
            // When the dialog ends here or at ESC, the keys not yet taken stay in the queue for
            // the editor. When it stays open, after a pattern for example, collecting starts
            // afresh and the next keys apply to the new listing.
            if (file_dialog_accept(d))
                return true;
            collected.clear();
        } else if (c == 27) {
            EndDialog(d, IDCANCEL);
            return true;
        }
    }
    if (collected.empty())
        return false;
    // The text goes in as a whole and is checked once, with the caret at its end, as if it had
    // just been typed. A collected blank at the end can therefore still choose a file.
    file_run_->checking = true;
    set_dialog_text(d, FILE_EDIT, collected);
    file_run_->checking = false;
    SendDlgItemMessageW(d, FILE_EDIT, EM_SETSEL, collected.size(), collected.size());
    return file_dialog_check(d);
}

INT_PTR WinHost::file_dialog_message(HWND d, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        std::string title = file_run_->prompt;
        // The prompt is worded for the message line; "Find file: " becomes "Find file" in the
        // title.
        while (!title.empty() && (title.back() == ' ' || title.back() == ':'))
            title.pop_back();
        SetWindowTextW(d, to_wide(std::string(SECTION) + " - " + title).c_str());
        // The same limit that file_dialog_list puts on a spec; it also fits the buffer of
        // dialog_text.
        SendDlgItemMessageW(d, FILE_EDIT, EM_LIMITTEXT, 255, 0);
        std::string dir = current_dir_;
        if (!dir.empty() && dir.back() != '\\')
            dir += '\\';
        // If the known directory cannot be listed, the pattern alone lists whichever directory is
        // current.
        if (!file_dialog_list(d, dir + file_pattern_))
            file_dialog_list(d, file_pattern_);
        SetFocus(GetDlgItem(d, FILE_EDIT));
        // Comes last because it searches the filled file list and may accept at once. Ending a
        // dialog during WM_INITDIALOG is allowed; it then closes without being shown.
        file_dialog_typed_ahead(d);
        return FALSE; // the focus is set
    }
    case WM_COMMAND: {
        int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case IDOK: file_dialog_accept(d); return TRUE;
        case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
        case FILE_EDIT:
            if (code == EN_CHANGE && !file_run_->checking)
                file_dialog_check(d);
            return TRUE;
        case FILE_LIST:
        case FILE_DIR_LIST:
            // The first click of a double click has already sent LBN_SELCHANGE and put the choice
            // in the edit box, so accepting the box takes the entry clicked.
            if (code == LBN_DBLCLK) {
                file_dialog_accept(d);
            } else if (code == LBN_SELCHANGE) {
                wchar_t buf[MAX_PATH + 1] = {};
                // The call removes the brackets of a directory entry and ends it with a backslash,
                // so "[src]" with the pattern "*.c" becomes "src\*.c", which file_dialog_accept
                // lists. A file name loses one period at its end.
                DlgDirSelectExW(d, buf, MAX_PATH + 1, id);
                std::string text = to_utf8(buf);
                if (id == FILE_DIR_LIST)
                    text += file_pattern_;
                else if (!text.empty() && text.back() == '.')
                    text.pop_back();
                file_run_->checking = true;
                set_dialog_text(d, FILE_EDIT, text);
                file_run_->checking = false;
            }
            return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

} // namespace kavro

namespace kavro {

namespace {

// Ties a check box, by its control id, to one bit of a mode mask.
struct ModeBox {
    int id;
    const char* text;
    uint32_t mode;
};

// The order here is the order on screen, two boxes to a row. The ids of the overwrite and replace
// boxes are also written out in mode_dialog_proc and must agree with it.
constexpr ModeBox MODE_BOXES[] = {
    {290, "&Auto-save", MODE_ASAVE}, {285, "&View only", MODE_VIEW},       {282, "&C indentation", MODE_CMODE},
    {281, "Word &wrap", MODE_WRAP},  {286, "&Overwrite", MODE_OVER},       {287, "&Replace", MODE_REP},
    {288, "&Magic searches", MODE_MAGIC}, {289, "Encr&ypt", MODE_CRYPT}, {284, "&Exact case searches", MODE_EXACT},
};

// Carries the mask into the dialog and back. It is written only on OK, so after a cancel it still
// holds the old modes.
struct ModeDialog {
    std::string title;
    uint32_t modes;
};

INT_PTR CALLBACK mode_dialog_proc(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* m = reinterpret_cast<ModeDialog*>(GetWindowLongPtrW(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        // The slot was still empty when m was read above, so m is set again here; later messages
        // find the pointer in the slot.
        SetWindowLongPtrW(d, DWLP_USER, lp);
        m = reinterpret_cast<ModeDialog*>(lp);
        SetWindowTextW(d, to_wide(m->title).c_str());
        for (const ModeBox& b : MODE_BOXES)
            CheckDlgButton(d, b.id, (m->modes & b.mode) ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case 286: // overwrite and replace exclude each other
            // An automatic check box has changed its state before the command arrives, so this
            // reads the new one. CheckDlgButton sends no command, so the two cases do not set each
            // other off.
            if (IsDlgButtonChecked(d, 286))
                CheckDlgButton(d, 287, BST_UNCHECKED);
            return TRUE;
        case 287:
            if (IsDlgButtonChecked(d, 287))
                CheckDlgButton(d, 286, BST_UNCHECKED);
            return TRUE;
        case IDOK:
            m->modes = 0;
            for (const ModeBox& b : MODE_BOXES)
                if (IsDlgButtonChecked(d, b.id))
                    m->modes |= b.mode;
            EndDialog(d, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

} // namespace

namespace {

constexpr int ABOUT_NAME = 200, ABOUT_MORE = 205, ABOUT_LINE = 206, ABOUT_ICON = 201;

INT_PTR CALLBACK about_dialog_proc(HWND d, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SetDlgItemTextW(d, ABOUT_NAME, TITLE);
        SendDlgItemMessageA(d, ABOUT_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION))), 0);
        // Only the left half shows until "&More >>".
        RECT full, line;
        GetWindowRect(d, &full);
        // The full size is packed into the user slot, width in the low word and height in the high
        // one, before the window is narrowed; the More button reads it back from there.
        SetWindowLongPtrW(d, DWLP_USER, MAKELONG(full.right - full.left, full.bottom - full.top));
        GetWindowRect(GetDlgItem(d, ABOUT_LINE), &line);
        // Both rectangles are in screen coordinates. With the dialog at 100, the dividing line at
        // 400 and a frame of 3, the width becomes 303.
        MoveWindow(d, full.left, full.top, line.left - full.left + GetSystemMetrics(SM_CXDLGFRAME),
                   full.bottom - full.top, FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case ABOUT_MORE: {
            EnableWindow(GetDlgItem(d, ABOUT_MORE), FALSE);
            // The disabled button would otherwise keep the focus and leave the keyboard without
            // effect.
            SetFocus(GetDlgItem(d, IDOK));
            LONG_PTR size = GetWindowLongPtrW(d, DWLP_USER);
            RECT r;
            GetWindowRect(d, &r);
            MoveWindow(d, r.left, r.top, LOWORD(size), HIWORD(size), TRUE);
            return TRUE;
        }
        case IDOK:
        case IDCANCEL: EndDialog(d, IDOK); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

} // namespace

// The dividing line at 142 splits the layout: the controls of the short form end at 136, and those
// from 152 on appear only once the window is widened. New controls must keep to one side.
void WinHost::about_dialog()
{
    DialogTemplate t("About Kavrowrite", 284, 184);
    t.item(SS_ICON, 12, 12, 20, 20, ABOUT_ICON, CTL_STATIC, "");
    t.item(SS_LEFT, 40, 14, 96, 10, ABOUT_NAME, CTL_STATIC, "");
    t.item(SS_LEFT, 40, 26, 96, 10, -1, CTL_STATIC, "for Microsoft Windows");
    t.item(SS_LEFT, 12, 50, 124, 40, -1, CTL_STATIC,
           "A programmable text editor: every action is a named command that a key, a menu item or a macro can run.");
    t.item(SS_LEFT, 12, 96, 124, 30, -1, CTL_STATIC, "Written by the Kavrowrite developers.");
    t.item(SS_ETCHEDVERT, 142, 8, 2, 168, ABOUT_LINE, CTL_STATIC, "");
    t.item(SS_LEFT, 152, 14, 124, 40, -1, CTL_STATIC,
           "The start-up file kavro.rc sets up the keys and the menus; the settings are kept in KAVRO.INI.");
    t.item(SS_LEFT, 152, 60, 124, 40, -1, CTL_STATIC,
           "Help: the Help menu, or F1 where the start-up file binds it.");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 12, 160, 56, 14, IDOK, CTL_BUTTON, "OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 80, 160, 56, 14, ABOUT_MORE, CTL_BUTTON, "&More >>");
    DialogBoxIndirectParamW(instance_, t.get(), frame_, about_dialog_proc, 0);
}

// True only when OK was pressed and the modes were stored. The global modes can be set without a
// current buffer; a buffer's own modes cannot.
bool WinHost::modes_dialog(bool global)
{
    if (!ed_ || !frame_)
        return false;
    Editor& ed = *ed_;
    Buffer* b = ed.current_buffer();
    if (!global && !b)
        return false;
    ModeDialog m{global ? std::string("Global modes") : "Modes for buffer: " + b->buffer_name,
                 global ? ed.store.global_modes : b->modes};
    constexpr int n = sizeof MODE_BOXES / sizeof MODE_BOXES[0];
    // The nine boxes need (9 + 1) / 2 = 5 rows of 12 units, so the height is 100 and the buttons
    // start at 76, below the last box, which ends at 66.
    DialogTemplate t(m.title, 184, 40 + 12 * ((n + 1) / 2));
    // Even indexes go in the left column and odd ones in the right: index 3 lands at 96, 20.
    for (int i = 0; i < n; ++i)
        t.item(BS_AUTOCHECKBOX | WS_TABSTOP, static_cast<short>(8 + 88 * (i % 2)), static_cast<short>(8 + 12 * (i / 2)),
               86, 10, MODE_BOXES[i].id, CTL_BUTTON, MODE_BOXES[i].text);
    short y = static_cast<short>(16 + 12 * ((n + 1) / 2));
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 38, y, 44, 14, IDOK, CTL_BUTTON, "OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 102, y, 44, 14, IDCANCEL, CTL_BUTTON, "Cancel");
    // The dialog is modal, so m outlives it and its address can be passed along.
    if (DialogBoxIndirectParamW(instance_, t.get(), frame_, mode_dialog_proc, reinterpret_cast<LPARAM>(&m)) != IDOK)
        return false;
    if (global)
        ed.store.global_modes = m.modes;
    else
        b->modes = m.modes; // the boxless modes (SPELL, ABBREV) are cleared as well
    return true;
}

} // namespace kavro
