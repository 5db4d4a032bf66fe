// The rows of soft-wrapped lines (see wrap_rows.h).
#include "editor/wrap_rows.h"

#include <vector>

#include "editor/editor.h"
#include "text/column.h"

namespace kavro {

namespace {

// Only these two bytes give a row a place to break; text without them is cut at the width.
bool is_blank(int c) { return c == ' ' || c == '\t'; }

// The first character start at or after offset (a UTF-8 continuation byte
// begins none).
int32_t snap(const Editor& ed, const Line* lp, int32_t offset)
{
    if (offset >= lp->used)
        return lp->used;
    // Three steps are enough to pass the continuation bytes of one UTF-8 character, and they bound
    // the walk over malformed text.
    if (ed.store.utf8)
        for (int k = 0; k < 3 && offset < lp->used && (lp->at(offset) & 0xC0) == 0x80; ++k)
            ++offset;
    return offset;
}

// The piece boundary at or before offset, where a row always starts.
int32_t piece_start(const Editor& ed, const Line* lp, int32_t offset)
{
    int32_t k = offset / WRAP_SEGMENT;
    int32_t b = snap(ed, lp, k * WRAP_SEGMENT);
    // A character may straddle the boundary: with one at bytes 32767 to 32769, offset 32768 snaps
    // to 32770, past itself, so it belongs to the piece that starts at 0.
    if (b > offset)
        b = k > 0 ? snap(ed, lp, (k - 1) * WRAP_SEGMENT) : 0;
    return b;
}

// The first piece boundary after start, or the line's end.
int32_t piece_end(const Editor& ed, const Line* lp, int32_t start)
{
    int32_t k = start / WRAP_SEGMENT;
    int32_t b = snap(ed, lp, k * WRAP_SEGMENT);
    // From start 0 the boundary found is 0 itself, so the next one is taken. Comparing piece
    // numbers first keeps the product from overflowing near the end of a huge line.
    if (b <= start)
        b = k + 1 > lp->used / WRAP_SEGMENT ? lp->used : snap(ed, lp, (k + 1) * WRAP_SEGMENT);
    return b < lp->used ? b : lp->used;
}

} // namespace

// The functions below that walk rows read w.buffer without a test, so a window with no buffer has
// to be turned away before them.
bool soft_wrapping(const Editor&, const TextWindow& w) { return w.buffer && w.buffer->softwrap; }

int32_t wrap_width(const Editor& ed, const TextWindow& w)
{
    int32_t n = ed.term.cols - (ed.vars.linenums ? w.gutter : 0) - 1;
    return n > 0 ? n : 1;
}

int32_t wrap_step(Editor& ed, const Line* lp, int32_t& i, int32_t col, int32_t limit)
{
    int32_t c = column_step(ed, lp, i, col) - col;
    if (i > limit)
        i = limit; // a cluster cut by a piece boundary
    return c;
}

int32_t wrap_row_end(Editor& ed, const TextWindow& w, const Line* lp, int32_t start)
{
    if (start >= lp->used)
        return lp->used;
    const int32_t width = wrap_width(ed, w);
    const int32_t end = piece_end(ed, lp, start);
    int32_t col = 0;
    int32_t brk = -1; // after the last blank of the row
    for (int32_t i = start; i < end;) {
        int ch = lp->at(i);
        int32_t j = i;
        int32_t after = col + wrap_step(ed, lp, j, col, end);
        if (after > width) {
            // The line's last blank is excluded: returning lp->used would leave no column for
            // point after it.
            if (is_blank(ch) && j < lp->used)
                return j; // a blank that does not fit hangs in the kept column
            // With width 10, "hello wonderful" overflows at offset 10 and breaks at 6, after the
            // blank.
            if (brk > start)
                return brk;
            // A first character wider than the row is taken whole, since an empty row would stop
            // callers from advancing.
            return i == start ? j : i;
        }
        col = after;
        i = j;
        if (is_blank(ch))
            brk = i;
    }
    return end;
}

int32_t wrap_row_start(Editor& ed, const TextWindow& w, const Line* lp, int32_t offset)
{
    if (offset > lp->used)
        offset = lp->used;
    // Looking from offset - 1 matters when the line ends on a boundary: with used 32768, starting
    // there would report an empty row instead of the last real one.
    int32_t s = piece_start(ed, lp, offset > 0 ? offset - 1 : 0);
    for (;;) {
        int32_t e = wrap_row_end(ed, w, lp, s);
        if (offset < e || e >= lp->used || e <= s)
            return s;
        s = e;
    }
}

bool wrap_next_row(Editor& ed, const TextWindow& w, Row& row)
{
    Line* header = w.buffer->header;
    if (row.line == header)
        return false;
    int32_t e = wrap_row_end(ed, w, row.line, row.start);
    if (e < row.line->used) {
        row.start = e;
    } else {
        // After the last line this is the header, still reported as a move; only the next call
        // returns false.
        row.line = row.line->next;
        row.start = 0;
    }
    return true;
}

int wrap_rows_back(Editor& ed, const TextWindow& w, Row& row, int n)
{
    Line* header = w.buffer->header;
    int moved = 0;
    std::vector<int32_t> starts;
    while (moved < n) {
        if (row.start > 0 && row.line != header) {
            starts.clear();
            // Rows can only be laid out forwards, so the starts before this row are collected from
            // its piece's beginning and counted back from the end. With starts 0, 80 and 160
            // before 240, two rows up is 80.
            for (int32_t s = piece_start(ed, row.line, row.start - 1); s < row.start;) {
                starts.push_back(s);
                int32_t e = wrap_row_end(ed, w, row.line, s);
                if (e <= s)
                    break;
                s = e;
            }
            int take = static_cast<int>(starts.size()) < n - moved ? static_cast<int>(starts.size()) : n - moved;
            if (take == 0)
                break;
            row.start = starts[starts.size() - static_cast<size_t>(take)];
            moved += take;
            continue;
        }
        Line* prev = row.line->prev;
        if (prev == header)
            break;
        row.line = prev;
        row.start = wrap_row_start(ed, w, prev, prev->used);
        ++moved;
    }
    return moved;
}

Row wrap_top(Editor& ed, TextWindow& w)
{
    Row top{w.top_line, 0};
    if (!w.top_line || w.top_line == w.buffer->header)
        return top;
    int32_t width = wrap_width(ed, w);
    // The stored offset belongs to offset_top; if top_line was changed on its own, the offset is
    // stale and the line shows from its beginning.
    if (w.offset_top != w.top_line) {
        w.offset_top = w.top_line;
        w.top_offset = 0;
        w.top_resync = false;
    }
    // Row starts depend on the width. For unbroken single-column text, offset 160 is a start at
    // width 80, but at width 60 it falls back to 120.
    if (w.top_offset > w.top_line->used || w.top_width != width)
        w.top_resync = true;
    if (w.top_resync) {
        w.top_offset = w.top_offset > 0 ? wrap_row_start(ed, w, w.top_line, w.top_offset) : 0;
        w.top_width = width;
        w.top_resync = false;
    }
    top.start = w.top_offset;
    return top;
}

void wrap_set_top(Editor& ed, TextWindow& w, const Row& row)
{
    w.top_line = row.line;
    w.offset_top = row.line;
    w.top_offset = row.start;
    w.top_width = wrap_width(ed, w);
    w.top_resync = false;
    if (row.start > 0)
        ed.store.mid_line_tops = true;
}

int wrap_row_of(Editor& ed, TextWindow& w, const Line* lp, int32_t offset, int limit, int32_t* start)
{
    Row row = wrap_top(ed, w);
    for (int r = 0; r < limit; ++r) {
        if (row.line == lp) {
            // This can only happen on the first row, as later rows are reached by passing offsets
            // below their start.
            if (offset < row.start)
                return -1; // above the window's first row
            int32_t e = wrap_row_end(ed, w, lp, row.start);
            if (offset < e || e >= lp->used) {
                if (start)
                    *start = row.start;
                return r;
            }
        }
        if (!wrap_next_row(ed, w, row)) {
            if (start)
                *start = 0;
            return row.line == lp ? r : -1;
        }
    }
    return -1;
}

int32_t wrap_column(Editor& ed, const TextWindow&, const Line* lp, int32_t start, int32_t offset)
{
    int32_t col = 0;
    for (int32_t i = start; i < offset && i < lp->used;)
        col += wrap_step(ed, lp, i, col, lp->used);
    return col;
}

int32_t wrap_offset_at(Editor& ed, const TextWindow& w, const Line* lp, int32_t start, int32_t col)
{
    int32_t end = wrap_row_end(ed, w, lp, start);
    int32_t c = 0;
    int32_t last = start;
    for (int32_t i = start; i < end;) {
        last = i;
        c += wrap_step(ed, lp, i, c, end);
        // The first character ending past col is the answer: one two columns wide at column 4
        // serves columns 4 and 5.
        if (col < c)
            return last;
    }
    // On a continued row, end is already the next row's start, so returning it would move point
    // down a row.
    return end >= lp->used ? lp->used : last;
}

Row wrap_row_at(Editor& ed, TextWindow& w, int r)
{
    Row row = wrap_top(ed, w);
    for (; r > 0 && wrap_next_row(ed, w, row); --r) {
    }
    return row;
}

} // namespace kavro
