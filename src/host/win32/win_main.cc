// The kavrowin executable: the editor as a Windows MDI application.
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "editor/editor.h"
#include "host/win32/win_host.h"
#include "host/win32/win_keys.h"

namespace {

// The arguments of the command line in UTF-16, after the program's name,
// as UTF-8: a name outside the ANSI code page arrives whole.
std::string command_line_arguments()
{
    const wchar_t* p = GetCommandLineW();
    if (!p)
        return "";
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        if (*p)
            ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return kavro::to_utf8(p);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    kavro::WinHost host;
    if (!host.init(instance, show))
        return -1;
    std::vector<std::string> args = kavro::split_command_line(command_line_arguments());
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int status;
    {
        kavro::Editor ed(host, host);
        host.attach(ed);
        // The journal of unsaved changes, unless KAVRO.INI says Journal=0.
        ed.journal.enabled = host.profile_int("Journal", 1) != 0;
        status = kavro::editor_main(ed, static_cast<int>(args.size()), argv.data());
        host.shut_down();
    }
    return status;
}
