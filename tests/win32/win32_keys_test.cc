// The Windows host's translation tables and text forms. They are built into
// kavrowin only, so the test compiles them here.
#include <gtest/gtest.h>

#include "text/keycode.h"
#include "host/win32/win_keys.cc"

namespace kavro {
namespace {

// Builds the string byte by byte because the expected sequences contain zeros, at which a plain
// literal would be cut when turned into a string. Values up to 255 are accepted.
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

// A character without modifiers is sent as one byte. Otherwise the sequence is 0, the modifier
// byte and the character. Character 0 needs the long form as well, since a lone 0 would look like
// the start of a sequence.
TEST(Win32Keys, KeysBecomeTheInputShapes)
{
    // The key constants carry their flags above the low eight bits; shifted down, they fit the
    // single modifier byte. The rows below show spec as 0x08 and alt as 0x40, so together they
    // give 0x48.
    int spec = KEY_SPEC >> 8, ctrl = KEY_CTRL >> 8, shift = KEY_SHIFT >> 8, alt = KEY_ALT >> 8;
    struct Case {
        int modifiers, vk_or_char;
        bool special;
        std::string want;
    } cases[] = {
        {spec | ctrl | shift, 0x25, true, bytes({0, 0x29, 'B'})}, // Ctrl+Shift+Left
        {spec | alt, 0x22, true, bytes({0, 0x48, 'V'})},          // Alt+Page Down
        {spec, 0x21, true, bytes({0, 0x08, 'Z'})},                // Page Up
        {spec, 0x79, true, bytes({0, 0x08, '0'})},                // F10
        {spec, 0x74, true, bytes({0, 0x08, '5'})},                // F5
        {0, 0, false, bytes({0, 0, 0})},                          // Ctrl+@
        {0, 'a', false, "a"},
        {0, 1, false, "\x01"},
        {alt, 'X', false, bytes({0, 0x40, 'X'})},
    };
    for (const Case& c : cases) {
        // Special keys arrive as virtual key codes and are first translated to the editor's letter
        // for them, 0x21 to 'Z' for example; characters go in unchanged.
        int ch = c.special ? special_key_char(c.vk_or_char) : c.vk_or_char;
        EXPECT_EQ(key_bytes_for(c.modifiers, ch), c.want) << c.vk_or_char;
    }
    EXPECT_EQ(special_key_char(0x41), 0); // 'A' comes back as a character
}

// A coordinate of -1 has no byte of its own and becomes 255, while 5 and 7 pass as they are.
TEST(Win32Keys, MouseCellsOffTheScreenAre255)
{
    EXPECT_EQ(mouse_bytes_for(0x10, 5, 7, 'a'), bytes({0, 0x10, 5, 7, 'a'}));
    EXPECT_EQ(mouse_bytes_for(0x10, -1, -1, '!'), bytes({0, 0x10, 255, 255, '!'}));
}

// The program name is always put first. Quotes keep blanks inside a word, an empty pair still
// makes a word, and an unclosed quote runs to the end of the line. A tab does not separate words.
// At most nine words follow the name, so the 10 and 11 of the last case are dropped.
TEST(Win32Keys, CommandLineWords)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* line;
        V want;
    } cases[] = {
        {"", V{"Kavrowrite"}},
        {"-v \"my file.txt\" other", V{"Kavrowrite", "-v", "my file.txt", "other"}},
        {"  a   b ", V{"Kavrowrite", "a", "b"}},
        {"\"\" x", V{"Kavrowrite", "", "x"}},
        {"a \"rest of it", V{"Kavrowrite", "a", "rest of it"}},
        {"a\tb", V{"Kavrowrite", "a\tb"}},
        {"1 2 3 4 5 6 7 8 9 10 11", V{"Kavrowrite", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_command_line(c.line), c.want) << c.line;
}

TEST(Win32Keys, PaletteTextAndTime)
{
    unsigned rgb[16][3] = {};
    rgb[3][0] = 9;
    // Three digits make one colour: 700, 070 and 007 set the first part of colour 0, the second of
    // colour 1 and the third of colour 2. A 7 becomes 224, and the result is the number of colours
    // set.
    EXPECT_EQ(palette_from_text(rgb, "700070007"), 3);
    EXPECT_EQ(rgb[0][0], 224u);
    EXPECT_EQ(rgb[0][1], 0u);
    EXPECT_EQ(rgb[1][1], 224u);
    EXPECT_EQ(rgb[2][2], 224u);
    EXPECT_EQ(rgb[3][0], 9u); // beyond the text: kept
    // An incomplete colour still counts as one, and a character that is not a digit gives 255.
    EXPECT_EQ(palette_from_text(rgb, "x7"), 1);
    EXPECT_EQ(rgb[0][0], 255u);
    EXPECT_EQ(rgb[0][2], 0u); // missing at the end: 0
    // Sixty digits would make 20 colours, but the table holds 16 and filling stops there.
    EXPECT_EQ(palette_from_text(rgb, std::string(60, '1')), 16);

    // The arguments are weekday, month, day, hour, minute, second and year. Months count from 1,
    // so 12 is Dec and 13 is refused; the day is padded with a blank, the time with zeros.
    EXPECT_EQ(format_time_string(2, 12, 2, 9, 5, 7, 2026), "Tue Dec  2 09:05:07 2026");
    EXPECT_EQ(format_time_string(2, 13, 2, 9, 5, 7, 2026), "ERROR");
    EXPECT_EQ(caret_shape_of("Vertical Horizontal"), 1);
    // The words match in either case, and "fullcell" wins over a "horizontal" before it.
    EXPECT_EQ(caret_shape_of("horizontal fullcell"), 2);
    EXPECT_EQ(caret_shape_of("HORIZONTAL"), 0);
    EXPECT_EQ(caret_shape_of(""), 2);
}

// A prefix is written first, set off by three blanks, and modifiers are joined to the key with
// plus signs. Ctrl+H is shown as the backspace key instead.
TEST(Win32Keys, MenuKeyTexts)
{
    struct Case {
        int key;
        const char* want;
    } cases[] = {
        {KEY_CTLX | KEY_CTRL | 'F', "Ctrl+X   Ctrl+F"},
        {KEY_META | 'F', "Esc   F"},
        {KEY_SPEC | '-', ""}, // F11 has no text
        {KEY_SPEC | '0', "F10"},
        {KEY_CTRL | KEY_SPEC | '<', "Ctrl+Home"},
        {KEY_ALT | KEY_SHIFT | KEY_SPEC | 'D', "Alt+Shift+Del"},
        {KEY_CTRL | 'H', "BkSp"},
        {KEY_CTRL | 'S', "Ctrl+S"},
        {' ', "SpaceBar"},
        {KEY_CTRL | '@', "Ctrl+@"},
        {0, ""}, // no key bound
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_menu_text(c.key, "Ctrl+X", "Esc"), c.want) << c.key;
    // The last two arguments are the texts of the two prefix keys. Without a text for its prefix,
    // the whole binding is left blank rather than shown as a bare F.
    EXPECT_EQ(key_menu_text(KEY_CTLX | 'F', "", "Esc"), ""); // the prefix has no key
}

} // namespace
} // namespace kavro
