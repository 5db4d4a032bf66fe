// Paragraph fill and kill.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "commands/region.h"
#include "commands/words.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/movement.h"
#include "text/chars.h"
#include "text/line_edit.h"
#include "text/undo.h"

namespace kavro {

namespace {

// Breaks the joined paragraph into lines no wider than the fill column where
// blanks allow: a blank past the column becomes the line end itself, and a
// word that crosses it moves to a new line, broken at the blank before it.
// Each character is measured at most twice, so long texts stay linear.
void break_text(char* t, long len, long fill_column, bool utf8, EmojiWidths widths)
{
    long col = 0;
    long after_blank = 0; // just after the latest blank; 0 while there is none
    long i = 0;
    while (i < len) {
        char c = t[i];
        if (c == ' ' || c == '\t') {
            col = c == ' ' ? col + 1 : (col / 8 + 1) * 8;
            if (col > fill_column) {
                t[i] = '\r';
                col = 0;
            }
            after_blank = ++i;
            continue;
        }
        // In UTF-8 text a character counts its width: 2 for a wide one, and
        // a letter's accents nothing.
        long next = i + 1;
        if (utf8 && (static_cast<unsigned char>(c) >= 0x80 || (next < len && static_cast<unsigned char>(t[next]) >= 0x80))) {
            std::string_view text(t, static_cast<size_t>(len));
            next = static_cast<long>(char_next(text, static_cast<size_t>(i), true));
            col += glyph_of(text.substr(static_cast<size_t>(i), static_cast<size_t>(next - i)), widths).width;
        } else {
            ++col;
        }
        if (col > fill_column && after_blank > 0 && t[after_blank - 1] != '\r') {
            t[after_blank - 1] = '\r';
            col = 0;
            i = after_blank; // the word is measured again on its new line
            continue;
        }
        i = next;
    }
}

// Moves point back by n characters, a line end counting one.
void move_back(Editor& ed, long n)
{
    TextWindow* w = ed.current_window();
    const Line* header = w->buffer->header;
    while (n > w->dot_offset && w->dot_line->prev != header) {
        n -= w->dot_offset + 1;
        w->dot_line = w->dot_line->prev;
        w->dot_offset = w->dot_line->used;
    }
    w->dot_offset -= static_cast<int32_t>(n < w->dot_offset ? n : w->dot_offset);
    w->flags |= WIN_MOVE;
}

} // namespace

Status fill_paragraph(Editor& ed, bool, int)
{
    if (ed.current_buffer()->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    if (ed.vars.fillcol <= 0) {
        message_write(ed, "No fill column set");
        return Status::False;
    }
    TextWindow* w = ed.current_window();
    Buffer* b = ed.current_buffer();
    Line* point_line = w->dot_line;
    int32_t point_offset = w->dot_offset;

    next_paragraph(ed, false, 1);
    Line* end = w->dot_line == b->header ? b->header : w->dot_line->next;
    previous_paragraph(ed, false, 1);
    Line* first = w->dot_line;

    long size = 0;
    for (Line* lp = first; lp != end && lp != b->header; lp = lp->next)
        size += lp->used + 1;
    if (size == 0)
        return Status::True;

    // The old text, kept for the record of its deletion, and after it the new.
    auto* old_text = static_cast<char*>(editor_alloc(ed, 2 * static_cast<size_t>(size) + 10));
    if (!old_text)
        return refuse_for_memory(ed);
    std::unique_ptr<char, void (*)(void*)> owned(old_text, editor_free); // also when memory runs out below
    char* const text = old_text + size;
    int32_t first_number = line_number(b, first);
    long len = 0;
    long back = 0; // characters from point to the end of the paragraph
    bool counting = false;
    int32_t lines = 0;
    for (Line* lp = first; lp != end && lp != b->header;) {
        Line* next = lp->next;
        ++lines;
        std::memcpy(text + len, lp->text(), static_cast<size_t>(lp->used));
        len += lp->used;
        text[len++] = '\r';
        if (lp == point_line) {
            counting = true;
            back += lp->used - point_offset + 1;
        } else if (counting) {
            back += lp->used + 1;
        }
        lp = next;
    }
    std::memcpy(old_text, text, static_cast<size_t>(len));
    const std::string_view old_view(old_text, static_cast<size_t>(len));
    for (long i = 0; i < len; ++i)
        if (text[i] == '\r')
            text[i] = ' ';
    --len; // the last line end takes no blank
    break_text(text, len, ed.vars.fillcol, ed.store.utf8, ed.store.emoji_widths);

    // The new lines go in after the old ones first: when memory runs out
    // there, the old paragraph is still whole and the command is refused.
    Line* last_old = end->prev;
    w->dot_line = end;
    w->dot_offset = 0;
    Status s = insert_string(ed, std::string_view(text, static_cast<size_t>(len)));
    // At the end of the buffer the last inserted line has its line end already.
    if (ok(s) && end != b->header)
        s = insert_newline(ed);
    if (!ok(s))
        return s;
    if (end == b->header && w->dot_line != b->header && back > 0)
        --back;
    // Then the old lines go, as one recorded deletion (each with its line
    // end, new lines follow them), so that undo brings the paragraph back.
    undo_record_unlink(ed, first_number, lines, old_view);
    for (Line* lp = first, *stop = last_old->next; lp != stop;) {
        Line* next = lp->next;
        line_free(ed, b, lp);
        lp = next;
    }
    line_number_forget(b);
    mark_buffer_changed(ed, WIN_HARD);
    if (counting) {
        if (ok(s))
            move_back(ed, back);
    } else if (point_line == end) { // point was on the line after the paragraph
        if (end == b->header) {
            w->dot_line = b->header;
            w->dot_offset = 0;
        } else {
            w->dot_offset = std::min(point_offset, int32_t{w->dot_line->used});
        }
    } else { // before the paragraph: its line is untouched
        w->dot_line = point_line;
        w->dot_offset = point_offset;
    }
    if (w->first_column != 0) {
        w->first_column = 0;
        w->flags |= WIN_MOVE | WIN_HARD | WIN_MODE;
    }
    return s;
}

Status kill_paragraph(Editor& ed, bool, int n)
{
    TextWindow* w = ed.current_window();
    const Buffer* b = ed.current_buffer();
    // Every round removes text, so a large count ends with the buffer empty.
    while (n-- > 0 && b->first_line() != b->header) {
        next_paragraph(ed, false, 1);
        w->mark_lines[0] = w->dot_line;
        w->mark_offsets[0] = w->dot_offset;
        previous_paragraph(ed, false, 1);
        w->dot_offset = 0;
        Status s = kill_region(ed, false, 1);
        if (!ok(s))
            return s;
        delete_chars(ed, 2, true);
    }
    return Status::True;
}

} // namespace kavro
