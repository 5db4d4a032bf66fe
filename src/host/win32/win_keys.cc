/*
 * Turns Windows key codes, mouse cells and settings into the bytes and texts the editor works
 * with. The functions keep no state: each result depends on the arguments alone. A key press
 * passes through special_key_char, which gives a special key its character, and then
 * key_bytes_for, which packs character and modifiers for the key queue. key_menu_text goes the
 * other way and spells a key code for display, so its letters for special keys must stay in step
 * with special_key_char. The rest parses the command line, palette and caret settings and formats
 * the time.
 */
#include "host/win32/win_keys.h"

#include <algorithm>
#include <cstdio>

#include "text/keycode.h"

namespace kavro {

int special_key_char(int vk)
{
    // The cases are Windows virtual key codes; 0x25 to 0x28 are the left, up, right and down
    // arrows. A result of 0 means the key is not special, and translate_key then leaves it to
    // arrive as a character.
    switch (vk) {
    case 0x21: return 'Z'; // Page Up
    case 0x22: return 'V'; // Page Down
    case 0x23: return '>'; // End
    case 0x24: return '<'; // Home
    case 0x25: return 'B';
    case 0x26: return 'P';
    case 0x27: return 'F';
    case 0x28: return 'N';
    case 0x2D: return 'C'; // Insert
    case 0x2E: return 'D'; // Delete
    case 0x79: return '0'; // F10
    case 0x7A: return '-';
    case 0x7B: return '=';
    default: break;
    }
    // F1 to F9 become '1' to '9': 0x74 gives '5'.
    if (vk >= 0x70 && vk <= 0x78)
        return '1' + (vk - 0x70);
    return 0;
}

std::string key_bytes_for(int modifiers, int c)
{
    // A leading zero byte marks a longer sequence, so character 0 cannot go out as a single byte
    // and takes the three-byte form even without modifiers.
    if (modifiers == 0 && c != 0)
        return std::string(1, static_cast<char>(c));
    return std::string{'\0', static_cast<char>(modifiers), static_cast<char>(c)};
}

std::string mouse_bytes_for(int modifiers, int col, int row, int c)
{
    // 255 is kept for a position outside the cells, so real cells stop at 254: -1 gives 255 and
    // 300 gives 254.
    auto cell = [](int v) { return static_cast<char>(v < 0 ? 255 : std::min(v, 254)); };
    return std::string{'\0', static_cast<char>(modifiers), cell(col), cell(row), static_cast<char>(c)};
}

std::vector<std::string> split_command_line(const std::string& line)
{
    // The program name fills the first place, which leaves room for nine arguments; further ones
    // are dropped.
    std::vector<std::string> args{"Kavrowrite"};
    size_t i = 0;
    while (args.size() < 10) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == '"') {
            // Blanks inside quotes are kept, and a missing closing quote takes the rest of the
            // line. The next argument may follow the closing quote directly: "a b"c gives a b and
            // then c.
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                args.push_back(line.substr(i + 1));
                break;
            }
            args.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // A quote inside an unquoted word is an ordinary character, and only a blank ends the
            // word.
            size_t end = line.find(' ', i);
            if (end == std::string::npos)
                end = line.size();
            args.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return args;
}

std::string format_time_string(int weekday, int month, int day, int hour, int minute, int second, int year)
{
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Weekday counts from 0 for Sunday and month from 1. Values outside these ranges would index
    // past the tables.
    if (weekday < 0 || weekday > 6 || month < 1 || month > 12 || year < 0 || year > 9999)
        return "ERROR";
    char buf[40];
    // The remainders hold each number to two digits. Day 5 is padded with a blank and minute 3
    // with a zero, so valid times always give 24 characters.
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %04d", days[weekday], months[month - 1], day % 100,
                  hour % 100, minute % 100, second % 100, year);
    return buf;
}

int palette_from_text(unsigned (&rgb)[16][3], const std::string& text)
{
    // Three characters make one colour, and a partial group counts: 7 characters give (7 + 2) / 3
    // = 3 entries, the last with only its red given.
    int entries = static_cast<int>(std::min<size_t>((text.size() + 2) / 3, 16));
    for (int e = 0; e < entries; ++e)
        for (int k = 0; k < 3; ++k) {
            size_t at = static_cast<size_t>(e * 3 + k);
            unsigned v = 0;
            // A digit is scaled by 32, so '3' gives 96 and '7' gives 224; any other character
            // gives full intensity, 255. Components past the end of the text stay 0.
            if (at < text.size())
                v = text[at] >= '0' && text[at] <= '7' ? static_cast<unsigned>(text[at] - '0') * 32 : 255;
            rgb[e][k] = v;
        }
    return entries;
}

std::string key_menu_text(int k, const std::string& ctlx, const std::string& meta)
{
    if (k == 0)
        return ""; // no key
    std::string t;
    if (k & (KEY_CTLX | KEY_META)) {
        // KEY_CTLX wins if both flags are set. Without a text for the prefix key the whole key
        // gets no text.
        const std::string& prefix = (k & KEY_CTLX) ? ctlx : meta;
        if (prefix.empty())
            return "";
        t = prefix + "   ";
    }
    if (k & KEY_ALT)
        t += "Alt+";
    if (k & KEY_SHIFT)
        t += "Shift+";
    int c = k & 0xff;
    if (k & KEY_CTRL) {
        // Ctrl with H, I, M or [ produces the same character as the key named here, so that name
        // replaces the Ctrl form. With KEY_SPEC the letter stands for a special key and must not
        // be read this way.
        if (!(k & KEY_SPEC)) {
            switch (c) {
            case 'H': return t + "BkSp";
            case 'I': return t + "Tab";
            case 'M': return t + "Enter";
            case '[': return t + "Esc";
            default: break;
            }
        }
        t += "Ctrl+";
    }
    if (k & KEY_SPEC) {
        switch (c) {
        case '0': return t + "F10";
        case '<': return t + "Home";
        case '>': return t + "End";
        case 'B': return t + "LeftArrow";
        case 'F': return t + "RightArrow";
        case 'P': return t + "UpArrow";
        case 'N': return t + "DownArrow";
        case 'Z': return t + "PageUp";
        case 'V': return t + "PageDown";
        case 'C': return t + "Ins";
        case 'D': return t + "Del";
        default: break;
        }
        if (c >= '1' && c <= '9')
            return t + "F" + static_cast<char>(c);
        return "";
    }
    if (c == ' ')
        return t + "SpaceBar";
    return t + static_cast<char>(c);
}

int caret_shape_of(const std::string& setting)
{
    std::string s = setting;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // The words are looked for anywhere in the setting, in any case, and the first test that
    // matches wins. A setting with none of them gives the full cell.
    if (s.find("fullcell") != std::string::npos)
        return 2;
    if (s.find("vertical") != std::string::npos)
        return 1;
    if (s.find("horizontal") != std::string::npos)
        return 0;
    return 2;
}

} // namespace kavro
