#pragma once
// What the POSIX hosts tell the editor about the system: the clock, the
// system name, the locale's character set, the fixed search folders, and
// the colour palette.
#include <array>
#include <ctime>
#include <string>
#include <vector>

namespace kavro {

// The 24-character local date and time, "Tue Dec 22 12:00:00 2026"; "ERROR"
// when the clock cannot be read.
std::string time_string_of(std::time_t t);
std::string local_time_string();
// The system name in upper case ("LINUX").
std::string system_name();
// True when the locale's character set, as LC_ALL, LC_CTYPE and LANG name it, is UTF-8.
bool locale_is_utf8();
// The fixed folders searched for start-up, macro and help files: the user's
// folder of the editor, the data folders beside the program, /usr/share/kavro/.
std::vector<std::string> default_search_dirs();
// The same, with `installed` keeping the data folders beside the program
// from the first call on (the program does not move while it runs).
std::vector<std::string> default_search_dirs(std::vector<std::string>& installed);

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 16>;
Palette initial_palette();
// Applies $palette text: groups of three characters, red, green and blue; a
// digit 0 to 7 gives digit * 32, any other character 255, a missing one 0.
// Returns how many entries the text set.
int apply_palette_text(Palette& p, const std::string& text);
// The OSC 4 sequence that sets the first n entries.
std::string palette_sequence(const Palette& p, int n);

} // namespace kavro
