#pragma once
// The translation of keys and mouse events into the input byte shapes of
// get_char, free of any window-system type so that it can be checked alone.
#include <string>
#include <vector>

namespace kavro {

constexpr int KEY_QUEUE_SIZE = 64;

// The character of a special key's KEY_SPEC code, 0 when the key is not one.
int special_key_char(int virtual_key);

// The bytes of one key: the single character when there is no modifier byte
// and the character is not 0, else 0, the modifier byte, the character.
std::string key_bytes_for(int modifiers, int c);
// The five bytes of a mouse event at a cell (-1 becomes 255).
std::string mouse_bytes_for(int modifiers, int col, int row, int c);

// The command line cut into the editor's arguments: the first is always
// "Kavrowrite", at most 10 in all; a word in double quotes keeps its blanks.
std::vector<std::string> split_command_line(const std::string& line);

// The 24-character local time: "Tue Dec 22 12:50:30 2026".
std::string format_time_string(int weekday, int month, int day, int hour, int minute, int second, int year);

// Sets palette entries (red, green, blue bytes) from text in groups of three
// characters: '0' to '7' give the digit times 32, any other character 255,
// missing ones 0. Returns the number of entries set, at most 16.
int palette_from_text(unsigned (&rgb)[16][3], const std::string& text);

// The text that names key k in a menu item; ctlx and meta are the texts of
// the keys bound to the two prefix commands ("" when unbound). "" when the
// key has no text.
std::string key_menu_text(int k, const std::string& ctlx, const std::string& meta);

// Searches the lower-cased setting for the caret shape words: 0 horizontal,
// 1 vertical, 2 full cell (also when none is there).
int caret_shape_of(const std::string& setting);

} // namespace kavro
