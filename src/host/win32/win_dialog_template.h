#pragma once
// Dialog templates built in memory: the program carries no resources, so
// each dialog lays out its controls here, in dialog units.
#include <string>
#include <vector>

#include "host/win32/win_host.h"

namespace kavro {

// The predefined control classes of a template item.
enum : WORD { CTL_BUTTON = 0x0080, CTL_EDIT = 0x0081, CTL_STATIC = 0x0082, CTL_LISTBOX = 0x0083, CTL_COMBOBOX = 0x0085 };

class DialogTemplate {
public:
    DialogTemplate(const std::string& title, short cx, short cy)
    {
        constexpr DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_CENTER;
        word(LOWORD(style));
        word(HIWORD(style));
        word(0);
        word(0); // extended style
        word(0); // the number of items, counted as they are added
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
    // One control; WS_CHILD and WS_VISIBLE are added.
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
        ++items_;
        bytes_[8] = static_cast<char>(items_ & 0xff);
        bytes_[9] = static_cast<char>(items_ >> 8);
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
        for (wchar_t c : to_wide(s))
            word(static_cast<WORD>(c));
        word(0);
    }
    std::vector<char> bytes_;
    int items_ = 0;
};

} // namespace kavro
