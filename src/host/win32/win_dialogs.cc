// The file dialog behind the questions for a file name asked from the
// keyboard; it starts in the directory of the current buffer's file.
#include <string>

#include "core/editor.h"
#include "host/win32/win_host.h"

#include <commdlg.h>

namespace kavro {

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
