// The message row as the display sees it: clearing it and the bell.
#include "editor/editor.h"
#include "editor/message_line.h"

namespace kavro {

namespace {

// Serves both clearing functions; clear_message_line_always comes here even while $discmd is 0.
void clear_row(Editor& ed)
{
    TermDriver& t = ed.term;
    move_cursor(ed, t.rows, 0);
    t.ops->set_fore(ed.store.global_fore_color);
    t.ops->set_back(ed.store.global_back_color);
    if (t.has_erase_eol) {
        t.ops->erase_eol();
    } else {
        // Without an erase command blanks do the work, 79 of them on 80 columns; cursor_col is
        // advanced by hand so that move_cursor starts from the right column.
        for (int c = 0; c < t.cols - 1; ++c)
            t.ops->put_char(' ');
        t.cursor_col += t.cols - 1;
        move_cursor(ed, t.rows, 0);
    }
    t.ops->flush();
    ed.msg.message_present = false;
}

} // namespace

void clear_message_line(Editor& ed)
{
    // With $discmd 0 the cursor still goes to the row, but the text and message_present stay.
    if (!ed.vars.discmd) {
        move_cursor(ed, ed.term.rows, 0);
        return;
    }
    clear_row(ed);
}

void clear_message_line_always(Editor& ed) { clear_row(ed); }

void ring_bell(Editor& ed)
{
    TermDriver& t = ed.term;
    int row = t.cursor_row, col = t.cursor_col;
    move_cursor(ed, t.rows, t.cols - 7);
    message_put_text(ed, "Beep !");
    ed.msg.message_present = true;
    // The text has moved the cursor, so the saved position is restored, except when the row was
    // 1000.
    if (row != 1000)
        move_cursor(ed, row, col);
    t.ops->flush();
    t.ops->beep();
}

} // namespace kavro
