// Placeholder display: keeps the screen images allocated and does nothing
// else until the real update lands.
#include "display/display.h"

#include "core/editor.h"

namespace kavro {

// Nothing is drawn whatever the force; a pending request simply counts as done.
void update_display(Editor& ed, int) { ed.display.update_pending = false; }
void mark_all_mode_lines(Editor&) {}
void mark_all_windows(Editor&) {}
void ring_bell(Editor& ed) { ed.term.ops->beep(); }
void clear_message_line(Editor& ed) { ed.msg.message_present = false; }
void clear_message_line_always(Editor& ed) { ed.msg.message_present = false; }
void display_shutdown(Editor&) {}
void show_buffer_paged(Editor&, Buffer*) {}
// Only records the size, in the screen and in the driver, and cannot fail. Resizing goes the same
// way, so both sizes stay equal.
bool alloc_screen_images(Editor& ed, Screen& s, int rows, int cols)
{
    s.rows = rows;
    s.cols = cols;
    ed.term.rows = rows;
    ed.term.cols = cols;
    return true;
}
void free_screen_images(Editor&, Screen&) {}
bool resize_screen_images(Editor& ed, Screen& s, int rows, int cols) { return alloc_screen_images(ed, s, rows, cols); }
void select_screen_for_display(Editor&, Screen&) {}
// An empty text means there is no time to show.
std::string clock_text(Editor&) { return ""; }

} // namespace kavro
