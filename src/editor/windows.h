#pragma once
// Text windows: splitting, deleting, resizing, scrolling and listings, and
// the commands that change the current screen's size. The windows of a
// screen follow each other without gaps: the first starts on row 0, each
// next one on the row after the mode line of the one above, and the last
// one's mode line is the row above the message line.
#include "text/status.h"

namespace kavro {

struct Buffer;
struct Screen;
struct TextWindow;

struct WindowState {
    TextWindow* saved_window = nullptr; // remembered by save-window
};

Status show_buffer_in_window(Editor& ed, Buffer* b);
// Every window of the current screen that shows b starts again at its first
// line, without marks (after the buffer's text was replaced).
void show_from_first_line(Editor& ed, Buffer* b);
int window_row_of_point(Editor& ed);
int window_number(Editor& ed);
int screen_window_count(Editor& ed);

// The window stops showing its buffer: the buffer's window count drops and,
// when it reaches 0, the window's point, marks and first column are saved in
// the buffer.
void release_window_buffer(Editor& ed, TextWindow* w);
// Releases the window's buffer and frees the record (the caller unlinks it).
void free_text_window(Editor& ed, TextWindow* w);
// Makes w, a window of the current screen, the current window; the current
// buffer follows it and every mode line is redrawn.
void make_window_current(Editor& ed, TextWindow* w);

// True when the windows of s tile its rows as described above.
bool window_layout_ok(const Screen& s);
// Asserts the layout of the current screen in debug builds.
void check_window_layout(Editor& ed);

// Commands.
Status split_current_window(Editor& ed, bool f, int n);
Status delete_window(Editor& ed, bool f, int n);
Status delete_other_windows(Editor& ed, bool f, int n);
Status grow_window(Editor& ed, bool f, int n);
Status shrink_window(Editor& ed, bool f, int n);
Status resize_window(Editor& ed, bool f, int n);
Status next_window(Editor& ed, bool f, int n);
Status previous_window(Editor& ed, bool f, int n);
Status move_window_down(Editor& ed, bool f, int n);
Status move_window_up(Editor& ed, bool f, int n);
Status scroll_next_up(Editor& ed, bool f, int n);
Status scroll_next_down(Editor& ed, bool f, int n);
Status save_window(Editor& ed, bool f, int n);
Status restore_window(Editor& ed, bool f, int n);
Status redraw_display(Editor& ed, bool f, int n);
Status clear_and_redraw(Editor& ed, bool f, int n);
Status change_screen_size(Editor& ed, bool f, int n);
Status change_screen_width(Editor& ed, bool f, int n);
Status change_screen_row(Editor& ed, bool f, int n);
Status change_screen_column(Editor& ed, bool f, int n);

} // namespace kavro
