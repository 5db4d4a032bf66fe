/*
 * Keeps the recorded cursor place in step with the terminal, lets one code be read a second time,
 * and gives hosts default answers for 8-bit codes and menu unbinding. Cursor moves reach the
 * driver only when the place changes or a move is forced. A pushed back code replaces the driver's
 * get_char for one call, which then puts the real reader back.
 */
#include "editor/terminal.h"

#include "editor/editor.h"
#include "editor/message_line.h"

namespace kavro {

const EightBitCode& HostServices::eight_bit_code() const
{
    static const EightBitCode latin1;
    return latin1;
}

Status HostServices::menu_unbind(Editor& ed, const std::string&)
{
    message_write(ed, "[Incorrect menu]");
    return Status::False;
}

void move_cursor(Editor& ed, int row, int col)
{
    TermDriver& t = ed.term;
    if (row >= t.rows)
        row = t.max_rows; // every screen sees this as the message line
    // The update comes before the comparison because it may itself move the cursor.
    if (ed.display.update_pending)
        ed.up.update_display(ed, 1);
    if (row == t.cursor_row && col == t.cursor_col && !t.force_move)
        return;
    t.force_move = false;
    t.cursor_row = row;
    t.cursor_col = col;
    t.ops->move(row, col);
}

void push_back_terminal_code(Editor& ed, int code)
{
    TermDriver& t = ed.term;
    // There is room for one code only; a second one is dropped while the first still waits.
    if (t.pushed_back)
        return;
    t.pushed_back = true;
    std::function<int()> real = std::move(t.get_char);
    t.get_char = [&t, real = std::move(real), code]() mutable {
        // Restoring the real slot destroys this reader: take what it holds first.
        int kept = code;
        std::function<int()> restore = std::move(real);
        t.pushed_back = false;
        t.get_char = std::move(restore);
        return kept;
    };
}

} // namespace kavro
