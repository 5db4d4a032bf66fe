// The settings file reader and the start-up file search. Input, in parts
// separated by zero bytes: the settings text, a section and a key to look
// up, HOME, PATH, XDG_CONFIG_HOME, the start-up file's name, then pairs of
// a file's path and contents for the files that exist (in memory).
//
// A value found is what get_string gives, names match without regard to
// case, and a file the search finds exists and lies where the search may
// look; the file found is then run as a start-up file (restricted, capped).
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/bindings.h"
#include "host/posix/ini.h"
#include "macro/startup_files.h"
#include "support/fuzz_editor.h"

namespace {

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto parts = kavro::fuzz::split_input(std::string_view(reinterpret_cast<const char*>(data), size),
                                          std::string_view("\0", 1), 16);
    parts.resize(std::max<size_t>(parts.size(), 7));
    const std::string_view section = parts[1], key = parts[2];

    kavro::IniFile ini = kavro::IniFile::parse(parts[0]);
    std::optional<std::string> found = ini.find(section, key);
    if (found != ini.find(upper(section), upper(key)))
        std::abort(); // names match without regard to case
    if (ini.get_string(section, key, "\x01") != found.value_or("\x01"))
        std::abort(); // get_string disagrees with find
    long n = ini.get_int(section, key, -12345);
    if (!found && n != -12345)
        std::abort(); // a missing key gives the default
    std::string home(parts[3]), xdg(parts[5]);
    kavro::settings_file_path(xdg.empty() ? nullptr : xdg.c_str(), home.empty() ? nullptr : home.c_str());

    std::map<std::string, std::string> files;
    for (size_t i = 7; i + 1 < parts.size(); i += 2)
        files[std::string(parts[i])] = std::string(parts[i + 1]);
    kavro::fuzz::FuzzEditor fe({}, files);
    kavro::Editor& ed = fe.ed;
    fe.term.environment = {{"HOME", home}, {"PATH", std::string(parts[4])}};
    fe.term.search_dirs = {"/usr/share/kavro/", "/etc/kavro/"};
    const std::string name(parts[6]);
    for (bool trusted : {false, true}) {
        std::string path = kavro::find_file_on_path(ed, name, true, trusted);
        if (path.empty())
            continue;
        if (!fe.files.files.count(path))
            std::abort(); // found a file that does not exist
        if ((name.find('/') != std::string::npos && path != name) || path.size() < name.size() ||
            path.compare(path.size() - name.size(), name.size(), name) != 0)
            std::abort(); // found a file of another name
        if (trusted && path[0] != '/')
            std::abort(); // a trusted search found a file named from the current folder
    }
    kavro::run_startup_file(ed, name);
    fe.run_keys();
    return 0;
}
