/*
 * Converts between byte offsets in a line and screen columns, given the tab width and the
 * $disphigh setting. column_after holds the width rule for a single byte; the walks apply it one
 * byte at a time, except that walk_columns and offset_at_column skip quickly over runs of bytes
 * one column wide. plain must therefore agree with column_after.
 */
#include "commands/column.h"

#include <cstring>

#include "core/editor.h"

namespace kavro {

int column_after(int col, int c, int32_t hardtab, bool disphigh)
{
    // Keeps the low 8 bits, so a byte passed as a negative char is still measured as 128 to 255.
    c &= 0xFF;
    if (c == '\t' && hardtab > 0)
        return col + hardtab - col % hardtab;
    if (disphigh && c >= 0x80) {
        // Shown as "^!" followed by the low 7 bits; a low tab is "^I".
        col += 2;
        // The rest is then measured like a low byte: with $disphigh, 0x89 takes 2 + 2 = 4 columns.
        c -= 0x80;
    }
    return col + ((c < 0x20 || c == 0x7F) ? 2 : 1);
}

namespace {

// A byte that takes exactly one column.
bool plain(unsigned char c, bool disphigh) { return c >= 0x20 && c != 0x7F && (c < 0x80 || !disphigh); }

// How many bytes from p on (at most n) take one column each; eight bytes
// are looked at together while none of them is a tab, a control
// character or (with $disphigh) a byte of 128 or more.
size_t plain_run(const unsigned char* p, size_t n, bool disphigh)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = ones * 0x80;
    size_t i = 0;
    while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        // Sets the high bit of bytes below 0x20. A borrow can mark a neighbour wrongly, but only
        // if a real hit lies below it, and one hit is enough to stop.
        uint64_t below_blank = (w - ones * 0x20) & ~w & highs;
        // Turns a 0x7F byte into zero, which the next line detects.
        uint64_t del = w ^ (ones * 0x7F);
        uint64_t is_del = (del - ones) & ~del & highs;
        if (below_blank | is_del | (disphigh ? w & highs : 0))
            break;
        i += 8;
    }
    // Finishes byte by byte, both for the last few bytes and for a block that holds a special one.
    while (i < n && plain(p[i], disphigh))
        ++i;
    return i;
}

int walk_columns(const Line* lp, int32_t end, int32_t hardtab, bool disphigh, bool leading_only)
{
    int col = 0;
    if (end > lp->used)
        end = lp->used;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(lp->text());
    for (int32_t i = 0; i < end;) {
        int c = text[i];
        if (leading_only) {
            if (c != ' ' && c != '\t')
                break;
        } else if (plain(static_cast<unsigned char>(c), disphigh)) {
            // The run is at least one byte long, because plain has just accepted this one, so the
            // loop moves on.
            size_t run = plain_run(text + i, static_cast<size_t>(end - i), disphigh);
            col += static_cast<int>(run);
            i += static_cast<int32_t>(run);
            continue;
        }
        col = column_after(col, c, hardtab, disphigh);
        ++i;
    }
    return col;
}

} // namespace

// Finds the last offset whose column is not beyond col, and gives its column in start_col. A line
// that is too short gives its end and its full width.
int32_t offset_at_column(const Editor& ed, const Line* lp, int32_t col, int32_t& start_col)
{
    const int32_t hardtab = ed.vars.hardtab;
    const bool disphigh = ed.vars.disphigh;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(lp->text());
    int32_t c = 0;
    int32_t i = 0;
    while (i < lp->used) {
        if (plain(text[i], disphigh)) {
            size_t run = plain_run(text + i, static_cast<size_t>(lp->used - i), disphigh);
            if (c + static_cast<int64_t>(run) > col) {
                // The target lies inside the run, where bytes and columns match: from column 8 to
                // column 10 is 2 bytes on.
                i += col - c;
                c = col;
                break;
            }
            c += static_cast<int32_t>(run);
            i += static_cast<int32_t>(run);
            continue;
        }
        int32_t next = column_after(c, text[i], hardtab, disphigh);
        // A wide character that would pass col is not entered: for column 5, a tab running from 3
        // to 8 gives start_col 3.
        if (next > col)
            break;
        c = next;
        ++i;
    }
    start_col = c;
    return i;
}

int column_of_point(Editor& ed, bool leading_only)
{
    const TextWindow* w = ed.current_window();
    return walk_columns(w->dot_line, w->dot_offset, ed.vars.hardtab, ed.vars.disphigh, leading_only);
}

int column_at(const Editor& ed, const Line* lp, int32_t offset)
{
    return walk_columns(lp, offset, ed.vars.hardtab, ed.vars.disphigh, false);
}

Status move_to_column(Editor& ed, int col)
{
    TextWindow* w = ed.current_window();
    const Line* lp = w->dot_line;
    int c = 0;
    int32_t i = 0;
    // Unlike offset_at_column, this stops at or past col: for column 3, a leading tab of width 8
    // puts point after the tab. On a shorter line point goes to the end and the result is False.
    for (; i < lp->used && c < col; ++i)
        c = column_after(c, lp->at(i), ed.vars.hardtab, ed.vars.disphigh);
    w->dot_offset = i;
    w->flags |= WIN_MOVE;
    return to_status(c >= col);
}

} // namespace kavro
