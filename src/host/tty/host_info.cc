/*
 * Gathers facts about the system as plain strings and lists, mostly from the C library and the
 * environment. The palette functions work together: initial_palette gives the starting colours,
 * apply_palette_text overwrites the first entries and returns their number, and palette_sequence
 * turns that many into terminal output.
 */
#include "host/tty/host_info.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/utsname.h>

#include "host/posix/ini.h"
#include "host/posix/program_path.h"
#include "text/chars.h"

namespace kavro {

std::string time_string_of(std::time_t t)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    // A year outside 0 to 9999 would not fit the four-digit field and would break the fixed length
    // of 24 characters.
    if (!::localtime_r(&t, &tm) || tm.tm_year + 1900 > 9999 || tm.tm_year + 1900 < 0)
        return "ERROR";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %04d", days[tm.tm_wday % 7], months[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return buf;
}

std::string local_time_string() { return time_string_of(std::time(nullptr)); }

std::string system_name()
{
    struct utsname u;
    std::string name = ::uname(&u) == 0 ? u.sysname : "POSIX";
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return name;
}

bool locale_is_utf8()
{
    return locale_names_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

std::vector<std::string> default_search_dirs()
{
    std::vector<std::string> installed;
    return default_search_dirs(installed);
}

std::vector<std::string> default_search_dirs(std::vector<std::string>& installed)
{
    // The user's own folder first, then the data folders that go with the
    // program wherever it was installed, then the system's.
    std::vector<std::string> dirs;
    std::string user = config_dir(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!user.empty())
        dirs.push_back(user);
    // Looked up only while the list is empty. The system folder is always added, so a list kept by
    // the caller is never empty again and later calls skip the lookup, while the user's folder is
    // read from the environment each time.
    if (installed.empty()) {
        installed = data_dirs_of(executable_path());
        installed.push_back("/usr/share/kavro/");
    }
    // A folder already listed keeps its earlier, higher place.
    for (const std::string& dir : installed)
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
            dirs.push_back(dir);
    return dirs;
}

Palette initial_palette()
{
    return {{{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128},
             {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255},
             {0, 255, 255}, {255, 255, 255}}};
}

int apply_palette_text(Palette& p, const std::string& text)
{
    auto level = [&text](size_t i) {
        if (i >= text.size())
            return 0;
        char c = text[i];
        return c >= '0' && c <= '7' ? (c - '0') * 32 : 255;
    };
    // The text "0407" sets entry 0 to {0, 128, 0} and entry 1 to {224, 0, 0}, its last two
    // characters being missing, and returns 2. Later entries keep their colours, and text beyond
    // 48 characters is ignored.
    int n = 0;
    for (size_t i = 0; i < text.size() && n < 16; i += 3, ++n)
        p[static_cast<size_t>(n)] = {level(i), level(i + 1), level(i + 2)};
    return n;
}

std::string palette_sequence(const Palette& p, int n)
{
    std::string out;
    for (int i = 0; i < n && i < 16; ++i) {
        char buf[48];
        const Rgb& c = p[static_cast<size_t>(i)];
        // Entry 1 of the initial palette, {128, 0, 0}, is written as 4;1;rgb:80/00/00 between the
        // opening and closing escapes. Two hex digits are enough only for levels from 0 to 255.
        std::snprintf(buf, sizeof buf, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", i, c.red, c.green, c.blue);
        out += buf;
    }
    return out;
}

} // namespace kavro
