/*
 * Inserts, swaps, deletes and reports characters around point in the current window. The commands
 * work out an amount or a string from the count and leave the text change to shared routines such
 * as insert_string, insert_chars and delete_chars. A line break counts as one character
 * throughout, so a whole line measures its used length plus one, and the buffer's header line
 * marks the end of the text. The commands also lean on each other: the two character deletions
 * swap roles on a negative count, and a line break in CMODE uses the backward deletion and the tab
 * command. When a step of a repeated command fails, its status ends the command and earlier
 * repetitions stay in the text.
 */
#include "commands/char_commands.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "commands/command_helpers.h"
#include "display/display.h"
#include "editor/bindings.h"
#include "editor/message_line.h"
#include "editor/movement.h"
#include "editor/prompt.h"
#include "text/chars.h"
#include "text/column.h"
#include "text/kill_ring.h"
#include "text/line_edit.h"

namespace kavro {

Status buffer_position(Editor& ed, bool, int)
{
    TextWindow* w = ed.current_window();
    Buffer* b = ed.current_buffer();
    long lines = 0, chars = 0;
    // Stays -1 if the walk never meets point's line, which happens when point is on the header,
    // since the loop stops before it; here then keeps its 13.
    long lines_before = -1, chars_before = 0;
    int here = 13;
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next) {
        if (lp == w->dot_line) {
            lines_before = lines;
            chars_before = chars + w->dot_offset;
            here = char_at(lp, w->dot_offset);
            if (ed.store.utf8 && w->dot_offset < lp->used) { // the code point (a stray byte as itself)
                int len;
                int32_t cp = code_at(line_view(lp), static_cast<size_t>(w->dot_offset), true, len);
                here = cp == NOT_UTF8 ? here : cp;
            }
        }
        ++lines;
        // The extra one is the line break, so a buffer of "ab" and "c" counts 5 characters.
        chars += lp->used + 1;
    }
    if (lines_before < 0) { // point at the end of the buffer
        lines_before = lines;
        chars_before = chars;
    }
    int col = column_of_point(ed);
    int end_col = column_at(ed, w->dot_line, w->dot_line->used);
    // An empty buffer would divide by zero, so it reports 0. With 50 of 200 characters before
    // point the result is 25.
    int percent = chars > 0 ? static_cast<int>(chars_before * 100 / chars) : 0;
    message_write(ed, "Line %D/%D Col %d/%d Char %D/%D (%d%%) char = 0x%x (%d)", lines_before + 1, lines + 1,
                  col, end_col, chars_before, chars, percent, here, here);
    return Status::True;
}

// Swaps the character at point with the one before it, or the last two at the end of a line. In
// "abc" with point at 1 the result is "bac" and point stays at 1; with point at 3 it is "acb" and
// point stays at 3. The two may differ in byte length, so point is recomputed from the width of
// the character that moved to the front.
Status transpose_characters(Editor& ed, bool, int)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    TextWindow* w = ed.current_window();
    Line* lp = w->dot_line;
    const TextStore& ts = ed.store;
    int32_t saved = w->dot_offset;
    if (lp == ed.current_buffer()->header || lp->used == 0 || saved == 0)
        return Status::False;
    // The character at o and the one before it; at the end of the line the last two.
    int32_t o = saved == lp->used ? prev_char_offset(ts, lp, saved) : saved;
    // A line holding a single character, with point at its end, has nothing before that character
    // to swap with.
    if (o < 1)
        return Status::False;
    int32_t first = prev_char_offset(ts, lp, o);
    int32_t end = next_char_offset(ts, lp, o);
    std::string swapped(lp->text() + o, static_cast<size_t>(end - o));
    swapped.append(lp->text() + first, static_cast<size_t>(o - first));
    // The replacement is written at point, so point has to stand at the start of the pair first.
    w->dot_offset = first;
    replace_in_place(ed, swapped);
    // Point stays after as many characters as before.
    w->dot_offset = saved == lp->used ? saved : first + (end - o);
    mark_buffer_changed(ed, WIN_EDIT);
    return Status::True;
}

Status quote_character(Editor& ed, bool, int n)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    // The key is read before the count is examined, so a zero or negative count still consumes it.
    KeyCode k = get_key(ed);
    if (n < 0)
        return Status::False;
    if (n == 0)
        return Status::True;
    if (!(k & (KEY_SPEC | KEY_MOUSE | KEY_UNICODE)))
        return insert_chars(ed, n, key_to_char(k));
    // Keys that are not plain characters go in as text: a Unicode key as its UTF-8 bytes, a
    // special or mouse key as what key_to_text gives for it.
    std::string text = is_unicode_key(k) ? utf8_encode(key_code_point(k)) : key_to_text(k);
    for (int i = 0; i < n; ++i) {
        Status s = insert_string(ed, text);
        if (s != Status::True)
            return s;
    }
    return Status::True;
}

Status handle_tab(Editor& ed, bool, int n)
{
    if (n < 0)
        return Status::False;
    // A count other than 1 inserts nothing and sets the soft tab width instead; 0 switches back to
    // real tab characters.
    if (n != 1) {
        ed.vars.softtab = std::min(n, TAB_WIDTH_MAX);
        return Status::True;
    }
    int soft = ed.vars.softtab;
    if (soft <= 0)
        return insert_chars(ed, 1, '\t');
    // Fills up to the next multiple of the width: with a width of 4, column 6 gets 2 spaces and
    // column 8 gets 4.
    return insert_chars(ed, soft - column_of_point(ed) % soft, ' ');
}

Status open_line(Editor& ed, bool, int n)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    if (n < 0)
        return Status::False;
    for (int i = 0; i < n; ++i) {
        Status s = insert_newline(ed);
        if (s != Status::True)
            return s;
    }
    // Each new line break is one character, so going back n characters puts point where it
    // started, ahead of the opened lines.
    return n > 0 ? backward_character(ed, true, n) : Status::True;
}

// The line break of CMODE: blanks before point go, and an empty new line is
// indented like the nearest non-empty line above, one level deeper after "{".
static Status cmode_newline(Editor& ed)
{
    TextWindow* w = ed.current_window();
    for (;;) {
        int32_t o = w->dot_offset;
        if (o == 0)
            break;
        int c = w->dot_line->at(o - 1);
        if (c != ' ' && c != '\t')
            break;
        Status s = delete_previous_character(ed, false, 1);
        if (s != Status::True)
            return s;
    }
    // Tested after the blanks are gone and before the break moves point, so a "{" followed by
    // spaces still counts.
    bool brace = w->dot_offset > 0 && w->dot_line->at(w->dot_offset - 1) == '{';
    if (insert_newline(ed) != Status::True)
        return Status::False;
    // Text that stood after point has moved to the new line, which then gets no added indentation.
    if (w->dot_line->used != 0)
        return Status::True;
    const Line* header = ed.current_buffer()->header;
    const Line* ref = w->dot_line->prev;
    while (ref != header && ref->used == 0)
        ref = ref->prev;
    std::string lead;
    for (int32_t i = 0; i < ref->used && lead.size() < 127; ++i) {
        char c = ref->text()[i];
        if (c != ' ' && c != '\t')
            break;
        lead += c;
    }
    Status s = insert_string(ed, lead);
    if (s != Status::True)
        return s;
    // The count must be 1 here, as any other value would change the tab width instead of
    // indenting.
    if (brace)
        return handle_tab(ed, false, 1);
    return Status::True;
}

Status newline(Editor& ed, bool, int n)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    if (n < 0)
        return Status::False;
    Buffer* b = ed.current_buffer();
    if (n == 1 && (b->modes & MODE_CMODE) && ed.current_window()->dot_line != b->header)
        return cmode_newline(ed);
    // Wrapping comes before the break, while point is still on the overlong line; the hook's
    // result does not stop the newline.
    if ((b->modes & MODE_WRAP) && ed.vars.fillcol > 0 && column_of_point(ed) > ed.vars.fillcol)
        run_hook(ed, HOOK_WRAP);
    for (int i = 0; i < n; ++i) {
        Status s = insert_newline(ed);
        if (s != Status::True)
            return s;
    }
    return Status::True;
}

Status newline_and_indent(Editor& ed, bool, int n)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    if (n < 0)
        return Status::False;
    TextWindow* w = ed.current_window();
    int32_t tab = ed.vars.hardtab;
    for (int i = 0; i < n; ++i) {
        // The indentation is measured before the break, and afresh on each pass from the line
        // point is then on.
        const Line* lp = w->dot_line;
        int indent = 0;
        for (int32_t k = 0; k < lp->used; ++k) {
            int c = lp->at(k);
            if (c == ' ')
                ++indent;
            else if (c == '\t' && tab > 0)
                indent += tab - indent % tab;
            else
                break;
        }
        if (insert_newline(ed) != Status::True)
            return Status::False;
        // Rebuilds the width with as many tabs as fit. With a hard tab of 8, two spaces, a tab and
        // a space measure 9, giving one tab and one space. A width of 0 gives spaces only.
        int tabs = tab > 0 ? indent / tab : 0;
        int spaces = tab > 0 ? indent % tab : indent;
        if (tabs > 0 && insert_chars(ed, tabs, '\t') != Status::True)
            return Status::False;
        if (spaces > 0 && insert_chars(ed, spaces, ' ') != Status::True)
            return Status::False;
    }
    return Status::True;
}

Status delete_blank_lines(Editor& ed, bool, int)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    TextWindow* w = ed.current_window();
    Line* header = ed.current_buffer()->header;
    Line* anchor = w->dot_line;
    // From a blank line, or the end of the buffer, climb to the nearest line with text. If the
    // blanks reach the top of the buffer, the climb stops at the first line, which is therefore
    // kept.
    if (anchor == header || anchor->used == 0) {
        if (anchor == header)
            anchor = anchor->prev;
        while (anchor != header && anchor->used == 0 && anchor->prev != header)
            anchor = anchor->prev;
    }
    if (anchor == header) // an empty buffer
        return Status::True;
    long blanks = 0;
    for (Line* lp = anchor->next; lp != header && lp->used == 0; lp = lp->next)
        ++blanks;
    if (blanks == 0)
        return Status::True;
    // Each blank line consists of its line break alone, so deleting as many characters as there
    // are blanks, from the start of the first, removes exactly those lines.
    w->dot_line = anchor->next;
    w->dot_offset = 0;
    w->flags |= WIN_MOVE;
    return delete_chars(ed, blanks, false);
}

Status delete_next_character(Editor& ed, bool f, int n)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    if (n < 0)
        return delete_previous_character(ed, f, negate_count(n));
    // Started only once the sign is settled, so the command that does the deleting is the one that
    // starts the kill.
    if (f)
        kill_start(ed);
    return delete_chars(ed, char_span(ed, n), f);
}

Status delete_previous_character(Editor& ed, bool f, int n)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    if (n < 0)
        return delete_next_character(ed, f, negate_count(n));
    if (f)
        kill_start(ed);
    undo_record(ed, UNDO_CPOS, 0, 0);
    // Only when point can move back n characters is anything deleted. The
    // deletion itself runs backward from point, so that saved text goes in
    // front of the slot and a run of kills keeps the text's order.
    Status s = backward_character(ed, f, n);
    if (s != Status::True)
        return s;
    // Undoes the trial move, so that the deletion begins at the original point and runs backward
    // with a negative span.
    forward_character(ed, f, n);
    return delete_chars(ed, char_span(ed, -static_cast<long>(n)), f);
}

// Without an argument, kills the rest of the line, or just its line break when point is at the
// end. Zero kills back to the start of the line, a positive n through n line breaks, a negative n
// back over that many earlier lines as well. If the buffer has too few lines, it returns before
// deleting anything.
Status kill_to_end_of_line(Editor& ed, bool f, int n)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    kill_start(ed);
    undo_record(ed, UNDO_CPOS, 0, 0);
    TextWindow* w = ed.current_window();
    const Line* header = ed.current_buffer()->header;
    const Line* lp = w->dot_line;
    long amount;
    if (!f) {
        amount = w->dot_offset == lp->used ? 1 : lp->used - w->dot_offset;
    } else if (n == 0) {
        amount = -static_cast<long>(w->dot_offset);
    } else if (n > 0) {
        if (lp == header)
            return Status::False;
        // With "abc" above "de", point at offset 1 and n = 2, this gives 3 and the loop adds 3, so
        // 6 characters go, both line breaks included.
        amount = lp->used - w->dot_offset + 1;
        for (int i = 1; i < n; ++i) {
            lp = lp->next;
            if (lp == header)
                return Status::False;
            amount += lp->used + 1;
        }
    } else {
        amount = -static_cast<long>(w->dot_offset);
        for (long i = 0; i < -static_cast<long>(n); ++i) {
            lp = lp->prev;
            if (lp == header)
                return Status::False;
            // The amount grows downward because the kill runs backward: from offset 1 below a line
            // "xy", n = -1 gives -1 - 3 = -4.
            amount -= lp->used + 1;
        }
    }
    return delete_chars(ed, amount, true);
}

Status clear_message_line(Editor& ed, bool, int)
{
    message_force(ed, "");
    return Status::True;
}

Status write_message(Editor& ed, bool, int)
{
    std::string text;
    Status s = prompt_reply(ed, "Message to write: ", text, 128);
    if (s != Status::True)
        return s;
    message_force(ed, text);
    return Status::True;
}

// Reads the string for insert-string and overwrite-string: ended by $sterm,
// so that RETURN can be part of it; a running macro supplies it instead.
static Status prompt_string(Editor& ed, const char* prompt, std::string& text)
{
    if (ed.macro.from_macro)
        return prompt_reply(ed, prompt, text, 129);
    // With discmd off no prompt is written; the cursor is just placed for the typing.
    if (ed.vars.discmd)
        message_write(ed, prompt);
    else
        move_cursor(ed, ed.term.rows, 0);
    return read_terminated_string(ed, text, 129, ed.vars.sterm);
}

static Status repeat_string(Editor& ed, bool f, int n, bool overwrite)
{
    std::string text;
    Status s = prompt_string(ed, overwrite ? "String to overwrite: " : "String to insert: ", text);
    if (s != Status::True)
        return s;
    // The string is asked for once and then applied count times. The sign of n is dropped, so -3
    // repeats three times, and an explicit 0 reads the string but changes nothing.
    long count = f ? std::labs(static_cast<long>(n)) : 1;
    for (long i = 0; i < count; ++i) {
        s = overwrite ? overwrite_text(ed, text) : insert_string(ed, text);
        if (s != Status::True)
            return s;
    }
    return Status::True;
}

// Shares its name with the routine that inserts a given text; the argument list decides which is
// meant, so the call inside repeat_string does not come back here.
Status insert_string(Editor& ed, bool f, int n) { return repeat_string(ed, f, n, false); }
Status overwrite_string(Editor& ed, bool f, int n) { return repeat_string(ed, f, n, true); }

} // namespace kavro
