#pragma once
// The settings file "KAVRO.INI": sections of "name=value" lines, looked up
// as the profile functions do: names without regard to case, the first
// match wins, and a default when the key is missing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

class IniFile {
public:
    // A missing or unreadable file gives an empty settings set.
    static IniFile load(const std::string& path);
    static IniFile parse(std::string_view text);

    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::string get_string(std::string_view section, std::string_view key, std::string_view def) const;
    // The leading decimal number of the value (0 when there is none), or def when the key is missing.
    long get_int(std::string_view section, std::string_view key, long def) const;

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<Entry> entries_;
};

// The user's folder of the editor: $XDG_CONFIG_HOME/kavro/, else
// ~/.config/kavro/; "" when neither variable is set.
std::string config_dir(const char* xdg_config_home, const char* home);
// Where the settings file is looked for: KAVRO.INI in that folder.
std::string settings_file_path(const char* xdg_config_home, const char* home);

constexpr std::string_view SETTINGS_SECTION = "Kavrowrite";

} // namespace kavro
