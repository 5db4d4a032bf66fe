#pragma once
// The column rule: how wide each byte of a line is on the screen. The display
// draws with the same widths, so a column computed here is where the cursor
// stands.
#include <array>
#include <cstdint>

#include "text/chars.h"
#include "text/records.h"
#include "text/status.h"

namespace kavro {

struct TextCore;

// The columns found lately, so that the column of point on a long line
// costs the walk from the last column found before it on that line, not the
// walk from the line's start. An entry holds an offset that the walk from
// the start stands at, and the column there. The line primitives drop the
// entries that a change of a line's text makes wrong, move those of a line
// whose text moves to a bigger copy, and drop those of a freed line (whose
// address a new line may get). The entries hold for $hardtab and $disphigh
// as they were found with; a lookup under other settings starts afresh. An
// entry also holds for its encoding only, so that windows on buffers of both
// encodings, drawn in turn, keep theirs.
struct ColumnCache {
    struct Entry {
        const Line* line = nullptr;
        int32_t offset = 0;
        int32_t column = 0;
        uint32_t last_use = 0;
        bool utf8 = false;
    };
    // The entries of a line are in the set its address picks.
    static constexpr size_t SETS = 32;
    static constexpr size_t WAYS = 4;
    std::array<Entry, SETS * WAYS> entries{};
    bool utf8 = false; // the encoding of the lookup under way
    int32_t hardtab = -1;
    bool disphigh = false;
    EmojiWidths emoji_widths = EmojiWidths::CLUSTERS;
    uint32_t clock = 0;
};

// The text of lp changed from offset `from` on (an insertion, a deletion or
// a byte written over there); the bytes before it are as they were.
void columns_changed(TextCore& ed, const Line* lp, int32_t from);
// The text of lp, unchanged, is now the text of nl (a bigger copy).
void columns_moved(TextCore& ed, const Line* lp, const Line* nl);
// lp is freed.
void columns_forget(TextCore& ed, const Line* lp);

// The column reached after drawing byte c at column col: a tab goes to the
// next stop of $hardtab (when it is above 0), a control character or 127
// takes 2 columns, and with $disphigh a byte of 128 or more takes 2 more in
// front of its low 7 bits (a tab among those shows as ^I).
int column_after(int col, int c, int32_t hardtab, bool disphigh);
// Where a tab's column stops growing, far from the end of an int.
constexpr int COLUMN_MAX = INT32_MAX / 2;

// The column after the character at offset i of lp when it starts at column
// col; i moves on to the next character (a whole UTF-8 character, whose
// width the character rules give).
int column_step(const TextCore& ed, const Line* lp, int32_t& i, int col);

// The column of point in the current window; with leading_only the walk stops
// at the first character that is neither a blank nor a tab (the indentation).
int column_of_point(TextCore& ed, bool leading_only = false);
// The column of the given offset in lp.
int column_at(TextCore& ed, const Line* lp, int32_t offset);
// The offset from which lp is drawn when the column col is the first shown:
// the last offset whose column (start_col) is not past col, or the line's
// end. Drawing from there, with what lies left of col cut off, shows what
// drawing from the start does.
int32_t offset_at_column(TextCore& ed, const Line* lp, int32_t col, int32_t& start_col);
// Puts point at the first offset of its line whose column is at least col;
// false when the line ends first (point then stands at its end).
Status move_to_column(TextCore& ed, int col);

} // namespace kavro
