// The file dialog behind the questions for a file name asked from the
// keyboard; it starts in the directory of the current buffer's file.
#include <string>
#include <vector>

#include "editor/editor.h"
#include "display/display.h"
#include "host/win32/win_host.h"

#include <commdlg.h>

namespace kavro {

int WinHost::open_help_viewer(Editor&, const std::string& file, const std::string& key)
{
    if (!frame_)
        return -1;
    BOOL shown = key.empty() ? WinHelpA(frame_, file.c_str(), HELP_CONTENTS, 0)
                             : WinHelpA(frame_, file.c_str(), HELP_KEY, reinterpret_cast<ULONG_PTR>(key.c_str()));
    return shown ? 1 : 0;
}

int WinHost::ask_file_name(Editor& ed, const std::string& prompt, std::string& name)
{
    if (!frame_)
        return -1;
    std::string title = prompt;
    while (!title.empty() && (title.back() == ' ' || title.back() == ':'))
        title.pop_back();
    title = "Kavrowrite - " + title;
    std::string dir;
    if (Buffer* b = ed.current_buffer()) {
        std::string file = b->file_name;
        size_t slash = file.find_last_of("\\/:");
        if (slash != std::string::npos)
            dir = file.substr(0, slash + (file[slash] == ':' ? 1 : 0));
    }
    char buf[MAX_PATH + 1] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = frame_;
    ofn.lpstrFilter = "All files (*.*)\0*.*\0";
    ofn.lpstrFile = buf;
    ofn.nMaxFile = sizeof buf;
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
    // Names of new files are allowed: the dialog serves writing as well.
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    BOOL ok = GetOpenFileNameA(&ofn);
    if (!ok)
        return 0;
    name = buf;
    return name.empty() ? 0 : 1;
}

} // namespace kavro

namespace kavro {

namespace {

struct ModeBox {
    int id;
    const char* text;
    uint32_t mode;
};

constexpr ModeBox MODE_BOXES[] = {
    {290, "&Auto-save", MODE_ASAVE}, {285, "&View only", MODE_VIEW},       {282, "&C indentation", MODE_CMODE},
    {281, "Word &wrap", MODE_WRAP},  {286, "&Overwrite", MODE_OVER},       {287, "&Replace", MODE_REP},
    {288, "&Magic searches", MODE_MAGIC}, {289, "Encr&ypt", MODE_CRYPT}, {284, "&Exact case searches", MODE_EXACT},
};

struct ModeDialog {
    std::string title;
    uint32_t modes;
};

// A dialog template built in memory: the program carries no resources.
class DialogTemplate {
public:
    DialogTemplate(const std::string& title, int items, short cx, short cy)
    {
        word(LOWORD(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_CENTER));
        word(HIWORD(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_CENTER));
        word(0);
        word(0); // extended style
        word(static_cast<WORD>(items));
        word(0);
        word(0);
        word(static_cast<WORD>(cx));
        word(static_cast<WORD>(cy));
        word(0); // no menu
        word(0); // the standard class
        text(title);
        word(8);
        text("MS Shell Dlg");
    }
    void item(DWORD style, short x, short y, short cx, short cy, int id, WORD cls, const std::string& title)
    {
        while (bytes_.size() % 4)
            bytes_.push_back(0);
        style |= WS_CHILD | WS_VISIBLE;
        word(LOWORD(style));
        word(HIWORD(style));
        word(0);
        word(0);
        word(static_cast<WORD>(x));
        word(static_cast<WORD>(y));
        word(static_cast<WORD>(cx));
        word(static_cast<WORD>(cy));
        word(static_cast<WORD>(id));
        word(0xFFFF);
        word(cls);
        text(title);
        word(0);
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    void word(WORD w)
    {
        bytes_.push_back(static_cast<char>(w & 0xff));
        bytes_.push_back(static_cast<char>(w >> 8));
    }
    void text(const std::string& s)
    {
        for (char c : s)
            word(static_cast<unsigned char>(c));
        word(0);
    }
    std::vector<char> bytes_;
};

INT_PTR CALLBACK mode_dialog_proc(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* m = reinterpret_cast<ModeDialog*>(GetWindowLongPtrA(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(d, DWLP_USER, lp);
        m = reinterpret_cast<ModeDialog*>(lp);
        SetWindowTextA(d, m->title.c_str());
        for (const ModeBox& b : MODE_BOXES)
            CheckDlgButton(d, b.id, (m->modes & b.mode) ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case 286: // overwrite and replace exclude each other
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
    DialogTemplate t(m.title, n + 2, 160, 40 + 12 * ((n + 1) / 2));
    for (int i = 0; i < n; ++i)
        t.item(BS_AUTOCHECKBOX | WS_TABSTOP, static_cast<short>(8 + 76 * (i % 2)), static_cast<short>(8 + 12 * (i / 2)),
               74, 10, MODE_BOXES[i].id, 0x0080, MODE_BOXES[i].text);
    short y = static_cast<short>(16 + 12 * ((n + 1) / 2));
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 30, y, 44, 14, IDOK, 0x0080, "OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 86, y, 44, 14, IDCANCEL, 0x0080, "Cancel");
    if (DialogBoxIndirectParamA(instance_, t.get(), frame_, mode_dialog_proc, reinterpret_cast<LPARAM>(&m)) != IDOK)
        return false;
    if (global)
        ed.store.global_modes = m.modes;
    else
        b->modes = m.modes; // the boxless modes (SPELL, ABBREV) are cleared as well
    return true;
}

} // namespace kavro
