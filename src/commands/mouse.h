#pragma once
// Mouse commands: clicks place point and choose windows, drags mark regions,
// scroll text and move mode lines, repeated clicks copy, kill and yank. A
// mouse key leaves its cell in $xpos (column) and $ypos (row).
#include <cstdint>

#include "editor/mouse_state.h"
#include "text/status.h"

namespace kavro {

struct Editor;
struct Line;
struct TextWindow;

// The window of the current screen that holds row r (its text rows and its
// mode line), or null when r lies above or below all of them.
TextWindow* window_at_row(Editor& ed, int r);
// The line shown on row r of w, the buffer's header below its end; null on
// the mode line or below.
Line* line_at_row(Editor& ed, TextWindow* w, int r);
// The offset of the character that covers display column c of w; the
// line's length when c lies beyond its end.
int32_t offset_at_column(Editor& ed, TextWindow* w, const Line* lp, int c);
// The same for the cell at screen row r, where lp is shown (a row of a
// soft-wrapped line begins where that row does).
int32_t offset_at_cell(Editor& ed, TextWindow* w, const Line* lp, int r, int c);
// True when r is w's mode line and mode lines are shown.
bool is_mode_line_row(Editor& ed, const TextWindow* w, int r);

// The mouse wheel at a cell of the terminal: the window under it scrolls by
// lines (later lines come into view when positive) as move-window-down
// scrolls the current one, and the current window stays current. FALSE
// when no window holds the cell.
constexpr int WHEEL_LINES = 3;
Status mouse_wheel(Editor& ed, int row, int col, int lines);

// Commands.
Status mouse_move(Editor& ed, bool f, int n);
Status mouse_move_down(Editor& ed, bool f, int n);
Status mouse_move_up(Editor& ed, bool f, int n);
Status mouse_region_down(Editor& ed, bool f, int n);
Status mouse_region_up(Editor& ed, bool f, int n);
Status mouse_resize_screen(Editor& ed, bool f, int n);

} // namespace kavro
