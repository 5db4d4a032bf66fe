// The kavrowin executable: the editor as a Windows MDI application.
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "editor/editor.h"
#include "host/win32/win_host.h"
#include "host/win32/win_keys.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show)
{
    kavro::WinHost host;
    if (!host.init(instance, show))
        return -1;
    std::vector<std::string> args = kavro::split_command_line(command_line ? command_line : "");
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
