#pragma once
// Soft wrap ($softwrap, a setting of each buffer): a window shows a line
// wider than itself on as many rows as it needs, breaking after a blank
// where one is on the row. A row is laid out from its own start (tab stops
// count from there), so the rows below a known row start cost only
// themselves. Rows also end at fixed offsets of a very long line, every
// WRAP_SEGMENT bytes, so that the row holding an offset is found by laying
// out at most one such piece, never the whole line.
//
// Each row holds at most wrap_width columns; the last column of the window
// is kept free, for point at the end of a full row and for the mark of a
// row whose line goes on.
#include <cstdint>

namespace kavro {

struct Editor;
struct Line;
struct TextWindow;

constexpr int32_t WRAP_SEGMENT = 32768;
// The mark of a continued row: in the last column, or in the gutter of the
// rows that continue a line when line numbers are on.
constexpr char WRAP_MARK = '\\';

// A shown row: its line (the buffer's header for the rows past the end) and
// the offset it starts at.
struct Row {
    Line* line = nullptr;
    int32_t start = 0;
};

bool soft_wrapping(const Editor& ed, const TextWindow& w);
// Columns of text on one row (at least 1).
int32_t wrap_width(const Editor& ed, const TextWindow& w);
// Where the row of lp that starts at `start` ends: the next row's start, or
// lp->used when it is the line's last row.
int32_t wrap_row_end(Editor& ed, const TextWindow& w, const Line* lp, int32_t start);
// The start of the row that shows offset (lp->used: the last row).
int32_t wrap_row_start(Editor& ed, const TextWindow& w, const Line* lp, int32_t offset);
// The row below; false at the header.
bool wrap_next_row(Editor& ed, const TextWindow& w, Row& row);
// Moves up to n rows up; the number of rows moved.
int wrap_rows_back(Editor& ed, const TextWindow& w, Row& row, int n);
// The window's first row, its top offset made a row start first.
Row wrap_top(Editor& ed, TextWindow& w);
void wrap_set_top(Editor& ed, TextWindow& w, const Row& row);
// The row, counted from the window's top, that shows lp at offset; -1 when
// not within the first `limit` rows; *start gets that row's start.
int wrap_row_of(Editor& ed, TextWindow& w, const Line* lp, int32_t offset, int limit, int32_t* start = nullptr);
// The column, within the row starting at `start`, of offset.
int32_t wrap_column(Editor& ed, const TextWindow& w, const Line* lp, int32_t start, int32_t offset);
// The offset shown at column col of the row starting at `start` (past the
// row's text: the line's end on its last row, else the row's last character).
int32_t wrap_offset_at(Editor& ed, const TextWindow& w, const Line* lp, int32_t start, int32_t col);
// One character of a row: its width at column col; i moves past it, never
// past limit.
int32_t wrap_step(Editor& ed, const Line* lp, int32_t& i, int32_t col, int32_t limit);
// The window's row r (from its top), or the header's row past the buffer.
Row wrap_row_at(Editor& ed, TextWindow& w, int r);

} // namespace kavro
