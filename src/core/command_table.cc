// The command name table: every command by name, in ascending byte order.
#include "core/bindings.h"
#include "core/command_loop.h"
#include "core/editor.h"
#include "core/movement.h"
#include "core/windows.h"

namespace kavro {

// Each row pairs a command's name with the function that carries it out. A new row has to go in at
// its sorted place, comparing byte by byte: "next-window" stands before "nop" because 'e' is less
// than 'o', and "next-page" before "next-paragraph" because 'g' is less than 'r'. The row with the
// empty name and null function ends the table and must stay last, so a walk can stop there without
// knowing the count.
const CommandEntry command_table[] = {
    {"backward-character", backward_character},
    {"beginning-of-file", beginning_of_file},
    {"beginning-of-line", beginning_of_line},
    {"change-screen-column", change_screen_column},
    {"change-screen-row", change_screen_row},
    {"change-screen-size", change_screen_size},
    {"change-screen-width", change_screen_width},
    {"clear-and-redraw", clear_and_redraw},
    {"delete-other-windows", delete_other_windows},
    {"delete-window", delete_window},
    {"end-of-file", end_of_file},
    {"end-of-line", end_of_line},
    {"exchange-point-and-mark", exchange_point_and_mark},
    {"exit-kavro", exit_kavro},
    {"forward-character", forward_character},
    {"goto-line", goto_line},
    {"goto-mark", goto_mark},
    {"grow-window", grow_window},
    {"move-window-down", move_window_down},
    {"move-window-up", move_window_up},
    {"next-line", next_line},
    {"next-page", next_page},
    {"next-paragraph", next_paragraph},
    {"next-window", next_window},
    {"nop", nop},
    {"previous-line", previous_line},
    {"previous-page", previous_page},
    {"previous-paragraph", previous_paragraph},
    {"previous-window", previous_window},
    {"redraw-display", redraw_display},
    {"remove-mark", remove_mark},
    {"resize-window", resize_window},
    {"restore-window", restore_window},
    {"save-window", save_window},
    {"scroll-next-down", scroll_next_down},
    {"scroll-next-up", scroll_next_up},
    {"set-mark", set_mark},
    {"shrink-window", shrink_window},
    {"split-current-window", split_current_window},
    {"", nullptr},
};
// Leaves out the closing row: 40 rows give 39 commands. The size comes from the array itself, so
// it follows when rows are added.
const int command_count = static_cast<int>(sizeof command_table / sizeof command_table[0]) - 1;

} // namespace kavro
