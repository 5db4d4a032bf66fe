#pragma once
// The virtual and physical screen images and the lazy display update.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/display_state.h"
#include "editor/lsp_state.h"
#include "editor/message_line.h"
#include "text/status.h"

namespace kavro {

struct Editor;
struct Screen;
struct Buffer;
struct Line;
struct TextWindow;

// The update: force 0 only marks it pending, force 1 runs it now.
void update_display(Editor& ed, int force);
void mark_all_mode_lines(Editor& ed);
// Chooses the window's new top line now, as the next update would, when
// point has left the window or a new frame was asked for.
void reframe_window(Editor& ed, TextWindow& w);
// The row of h that a new frame puts point on: the one asked for (the
// window's force_row), or the middle.
int frame_row(const TextWindow& w, int h);
void mark_all_windows(Editor& ed);
void display_shutdown(Editor& ed);
// Shows the buffer page by page over the current screen; a key other than a
// blank at "--- more ---" ends it and becomes the next command key.
Status show_buffer_paged(Editor& ed, Buffer* b);
bool alloc_screen_images(Editor& ed, Screen& s, int rows, int cols);
void free_screen_images(Editor& ed, Screen& s);
bool resize_screen_images(Editor& ed, Screen& s, int rows, int cols);
void select_screen_for_display(Editor& ed, Screen& s);
std::string clock_text(Editor& ed);

// Commands.
Status update_screen(Editor& ed, bool f, int n);

// The virtual-image writers.
void vt_move(Editor& ed, int row, int col);
void vt_put(Editor& ed, int c);
// Text of the encoding in use: a UTF-8 character goes to one cell (two when
// wide), a byte outside UTF-8 shows escaped.
void vt_put_text(Editor& ed, std::string_view text);
// One UTF-8 character (a whole cluster) of a line.
void vt_put_cluster(Editor& ed, std::string_view cluster);
// The glyph number of a UTF-8 character drawn in width cells.
uint32_t glyph_number(DisplayState& d, std::string_view text, int width);
// Stores byte c in cell col of v, clearing what a wide character left there.
void set_cell(VideoLine* v, int cols, int col, char c);
void vt_erase_eol(Editor& ed);
// The display column of an offset in a line, counted with the widths vt_put gives.
int32_t display_column(Editor& ed, const Line* lp, int32_t offset);
// The width vt_put gives character c when it starts at absolute column col.
int32_t display_width(const Editor& ed, int c, int32_t col);

// The update's steps, shared by its files.
VideoLine* virtual_row(Editor& ed, int row);
VideoLine* physical_row(Editor& ed, int row);
void build_window_row(Editor& ed, TextWindow& w, int row, const Line* lp, int32_t offset, bool keep_highlight);
// The end of a window row's text: the window's colours, the rest blank.
void finish_window_row(Editor& ed, const TextWindow& w, VideoLine* v);
void build_mode_line(Editor& ed, TextWindow& w);
void write_row(Editor& ed, int row);
void clear_screen_images(Editor& ed);
void apply_region_highlight(Editor& ed, TextWindow& w);
// The gutter of line numbers: its width and the top line's number are
// brought up to date before a window's rows are built (true when the width
// changed, so that every row must be built again); the width is 0 while
// $linenums is off.
bool gutter_prepare(Editor& ed, TextWindow& w);
int32_t gutter_width(const Editor& ed, const TextWindow& w);
void draw_gutter(Editor& ed, const TextWindow& w, int row, const Line* lp);
// The gutter of a row showing text (a number, right-aligned); number is
// the line's, for a language server's mark beside it (0: none).
void draw_gutter_text(Editor& ed, const TextWindow& w, int row, const std::string& text, int32_t number);
// The colour role of each of the first `count` bytes of a line of the
// window, from its buffer's syntax; null when the line has none.
const uint8_t* line_roles(Editor& ed, const TextWindow& w, const Line* lp, size_t& count);
// The idle point's work for the syntaxes: rows drawn from a guessed start
// state get their exact states, a slice of lexing at a time, and are drawn
// again once the states reach the windows' last rows (the update is left
// pending). True while more slices are needed.
bool syntax_idle(Editor& ed);
// The roles of a line with a language server's diagnostics on it laid over
// them (`roles` itself when the line has none); count grows to match.
const uint8_t* mark_diagnostics(Editor& ed, const std::vector<LspMark>& marks, Buffer* b, const Line* lp,
                                const uint8_t* roles, size_t& count);
// The colour a cell of the role is drawn in (`fore` for no role).
int32_t role_color(const Editor& ed, uint8_t role, int32_t fore);
// Text rows of a window: its rows, plus the mode line's row when mode lines are off.
int window_height_of(const Editor& ed, const TextWindow& w);

} // namespace kavro
