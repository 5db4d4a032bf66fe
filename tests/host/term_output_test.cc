#include "host/tty/term_output.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

TEST(TermOutput, ColourIndicesMapToAnsiColours)
{
    const int fore[16] = {30, 31, 32, 33, 34, 35, 36, 37, 90, 91, 92, 93, 94, 95, 96, 97};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sgr_color(i, false), fore[i]);
        EXPECT_EQ(sgr_color(i, true), fore[i] + 10);
    }
    // The default colours are the terminal's own; every other one shows as set.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sgr_color_or_default(i, false), i == 7 ? 39 : fore[i]) << i;
        EXPECT_EQ(sgr_color_or_default(i, true), i == 0 ? 49 : fore[i] + 10) << i;
    }
    TermOutput t(24, 80);
    t.move(0, 0);
    t.put('a');
    t.set_fore(2);
    t.set_back(4);
    t.put('b');
    t.set_fore(7);
    t.set_back(0);
    t.put('c');
    EXPECT_EQ(t.take(), "\x1b[H\x1b[ma\x1b[32;44mb\x1b[mc");
}

// Colours beyond the 16 are sent as the terminal can show them: as set with
// 256 colours or true colour, else as the nearest it has.
TEST(TermOutput, ColoursBeyondTheSixteenFitTheTerminal)
{
    constexpr int orange = 0x1000000 | 0xff8000;
    struct Case {
        int depth;
        int color;
        const char* sgr;
    } cases[] = {
        {1 << 24, orange, "38;2;255;128;0"}, {256, orange, "38;5;208"}, {16, orange, "33"},
        {256, 208, "38;5;208"},            {16, 208, "33"},           {16, 3, "33"},
        {1 << 24, 244, "38;5;244"},        {16, 244, "90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sgr);
        TermOutput t(24, 80);
        t.set_color_depth(c.depth);
        t.move(0, 0);
        t.set_fore(c.color);
        t.put('a');
        EXPECT_EQ(t.take(), std::string("\x1b[H\x1b[27;") + c.sgr + ";49ma");
    }
    EXPECT_EQ(color_depth_of("truecolor", "xterm"), 1 << 24);
    EXPECT_EQ(color_depth_of("24bit", nullptr), 1 << 24);
    EXPECT_EQ(color_depth_of(nullptr, "xterm-256color"), 256);
    EXPECT_EQ(color_depth_of("", "xterm"), 16);
    EXPECT_EQ(color_depth_of(nullptr, nullptr), 16);
}

TEST(TermOutput, WritesOnlyWhatChanges)
{
    TermOutput t(24, 80);
    t.move(2, 5);
    t.put('a');
    t.put('b');
    EXPECT_EQ(t.take(), "\x1b[3;6H\x1b[mab");
    EXPECT_EQ(t.take(), ""); // nothing new: nothing sent

    t.move(2, 10); // same row: column only
    t.set_fore(9);
    t.put('c');
    t.set_reverse(true);
    t.put('d');
    t.set_reverse(false);
    t.erase_eol();
    t.move(0, 0);
    EXPECT_EQ(t.take(), "\x1b[3C\x1b[91mc\x1b[7md\x1b[27m\x1b[K\x1b[H");

    t.beep();
    EXPECT_EQ(t.take(), "\a");
}

TEST(TermOutput, CharactersKeepOneColumn)
{
    TermOutput t(24, 80);
    t.set_utf8(true);
    t.move(0, 0);
    for (int c : {int{'x'}, 0xe9, 0xff, 0x1b, 0x9b, 0x7f})
        t.put(c);
    EXPECT_EQ(t.take(), "\x1b[H\x1b[mx\xc3\xa9\xc3\xbf???");

    t.set_utf8(false);
    t.move(0, 0);
    t.put(0xe9);
    EXPECT_EQ(t.take(), "\r\xe9");
}

TEST(TermOutput, ClipsToTheTerminal)
{
    TermOutput t(3, 4);
    t.move(0, 2);
    for (char c : std::string("abcd"))
        t.put(c);
    t.move(5, 0);
    t.put('z');
    t.move(1, 0);
    // After the last column the cursor's place is not trusted: a full move follows.
    EXPECT_EQ(t.take(), "\x1b[1;3H\x1b[mab\x1b[2H");

    t.move(0, 1);
    t.erase_eop(true); // the last row keeps its message
    EXPECT_EQ(t.take(), "\x1b[1;2H\x1b[K\r\n\x1b[K\x1b[1;2H");
    t.move(1, 0);
    t.erase_eop(false);
    EXPECT_EQ(t.take(), "\r\n\x1b[J");
    t.move(0, 0);
    t.erase_eop(false);
    EXPECT_EQ(t.take(), "\x1b[A\x1b[J");
    t.erase_eop(false); // all blank already: nothing to send
    EXPECT_EQ(t.take(), "");
}

// A row of text as the display writes it: a move, then the cells.
void write_row(TermOutput& t, int row, int col, const std::string& text)
{
    t.move(row, col);
    for (char c : text)
        t.put(static_cast<unsigned char>(c));
}

TEST(TermOutput, ShiftedTextBecomesInsertOrDelete)
{
    TermOutput t(5, 40);
    t.move(0, 0);
    t.erase_eop(false);
    write_row(t, 1, 0, "the quick brown fox");
    t.take();

    // One character typed at column 4: the display rewrites the rest of the row.
    write_row(t, 1, 4, "Xquick brown fox");
    t.move(1, 5);
    EXPECT_EQ(t.take(), "\x1b[5G\x1b[@X");
    // Deleted again, with the freed cell written as a blank.
    write_row(t, 1, 4, "quick brown fox ");
    t.move(1, 4);
    EXPECT_EQ(t.take(), "\b\x1b[P");
    // Three deleted, the rest of the row erased.
    write_row(t, 1, 4, "ck brown fox");
    t.erase_eol();
    EXPECT_EQ(t.take(), "\x1b[3P\x1b[17G");
    // Text that is not shifted is written as it is.
    write_row(t, 1, 4, "ZZ");
    EXPECT_EQ(t.take(), "\x1b[5GZZ");

    // A line scrolled one column sideways as it grows at its end, right of
    // a gutter: the span (from the gutter to the last changed cell) is the
    // old text moved left, and the last cell of the row's text, after the
    // span, comes out blank from the deletion: written again.
    write_row(t, 2, 0, " 1 abcdefghijklmnopqrstuvwxyz0123yyy");
    t.move(2, 36);
    t.take();
    write_row(t, 2, 3, "bcdefghijklmnopqrstuvwxyz0123y");
    t.move(2, 36);
    EXPECT_EQ(t.take(), "\x1b[4G\x1b[P\x1b[36Gy");
}

TEST(TermOutput, ShortCursorMoves)
{
    TermOutput t(5, 40);
    t.move(0, 0);
    t.erase_eop(false);
    write_row(t, 1, 0, "abcdef");
    t.move(1, 2);
    t.take();
    struct Case {
        int row, col;
        const char* bytes;
    } cases[] = {
        {1, 3, "c"},        // over known text: rewrite it
        {1, 6, "def"},
        {1, 5, "\b"},
        {1, 0, "\r"},
        {2, 0, "\n"},
        {3, 0, "\n"},
        {3, 30, "\x1b[31G"},
        {0, 0, "\x1b[H"},
        {4, 7, "\x1b[5;8H"},
    };
    for (const Case& c : cases) {
        t.move(c.row, c.col);
        EXPECT_EQ(t.take(), c.bytes) << c.row << "," << c.col;
    }
}

} // namespace
} // namespace kavro
