/*
 * Reads a settings text into a flat list of section, key and value entries and answers lookups by
 * scanning that list from the front. Loading hands the whole file to the parser. The string and
 * number getters go through the same find, so they agree on case and on which duplicate wins.
 * Entries keep file order, and a section that appears twice simply adds to the list.
 */
#include "host/posix/ini.h"

#include <fstream>
#include <sstream>

namespace kavro {

namespace {

std::string_view trim(std::string_view s)
{
    // The carriage return counts as blank, so lines ended by CRLF parse like the others.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

IniFile IniFile::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

IniFile IniFile::parse(std::string_view text)
{
    IniFile ini;
    std::string section;
    bool in_section = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = trim(text.substr(at, end - at));
        // On a last line without a line feed this goes one past the size, which ends the loop.
        at = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name: "[Main" gives Main.
            section = std::string(trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
            in_section = true;
            continue;
        }
        size_t eq = line.find('=');
        // Settings before the first section header are dropped, as are lines without '='.
        if (!in_section || eq == std::string_view::npos)
            continue;
        std::string_view value = trim(line.substr(eq + 1));
        // The size check keeps a lone quote from serving as both ends. Trimming came first, so
        // blanks inside the quotes survive.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        ini.entries_.push_back({section, std::string(trim(line.substr(0, eq))), std::string(value)});
    }
    return ini;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const
{
    for (const Entry& e : entries_)
        if (same_name(e.section, section) && same_name(e.key, key))
            return e.value;
    return std::nullopt;
}

std::string IniFile::get_string(std::string_view section, std::string_view key, std::string_view def) const
{
    std::optional<std::string> v = find(section, key);
    return v ? *v : std::string(def);
}

long IniFile::get_int(std::string_view section, std::string_view key, long def) const
{
    std::optional<std::string> v = find(section, key);
    if (!v)
        return def;
    size_t i = 0;
    bool negative = false;
    if (i < v->size() && ((*v)[i] == '-' || (*v)[i] == '+'))
        negative = (*v)[i++] == '-';
    long n = 0;
    // Further digits are skipped once n reaches 100000000, so n stays at or below 999999999 and
    // fits even a 32-bit long: 1234567890 reads as 123456789.
    for (; i < v->size() && (*v)[i] >= '0' && (*v)[i] <= '9'; ++i)
        if (n < 100000000)
            n = n * 10 + ((*v)[i] - '0');
    return negative ? -n : n;
}

std::string config_dir(const char* xdg_config_home, const char* home)
{
    // A relative XDG_CONFIG_HOME is passed over and home is tried instead.
    if (xdg_config_home && *xdg_config_home == '/')
        return std::string(xdg_config_home) + "/kavro/";
    if (home && *home)
        return std::string(home) + "/.config/kavro/";
    return {};
}

std::string settings_file_path(const char* xdg_config_home, const char* home)
{
    std::string dir = config_dir(xdg_config_home, home);
    return dir.empty() ? dir : dir + "KAVRO.INI";
}

} // namespace kavro
