/*
 * Moves point, and for paging the top line, through a buffer's ring of lines, in which the header
 * line closes the ring and stands for the end of the buffer. The commands that move both ways hand
 * a negative count to their opposite. Line moves share a goal column in ed.vars.target, kept while
 * one line move follows another, and character moves are the steps from which char_span and the
 * paragraph commands are built. Changes of line are reported in the window's flags: WIN_MOVE when
 * point changes line, WIN_HARD when the top of the window is set.
 */
#include "editor/movement.h"

#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "editor/wrap_rows.h"
#include "text/chars.h"
#include "text/column.h"
#include "text/line_edit.h"
#include "text/word_chars.h"

namespace kavro {

// May return the header, the place after the last line. A count of 0 or less leaves lp as it is.
Line* lines_down(const Buffer* b, Line* lp, long n)
{
    while (n-- > 0 && lp != b->header)
        lp = lp->next;
    return lp;
}

// Stops at the first line and does not step onto the header; in an empty buffer, where the header
// is its own neighbour, it returns the header.
Line* lines_up(const Buffer* b, Line* lp, long n)
{
    while (n-- > 0 && lp->prev != b->header)
        lp = lp->prev;
    return lp;
}

int page_size(Editor& ed, const TextWindow* w)
{
    // Without a mode line the window has one more row for text. With 20 rows, a mode line and an
    // overlap of 2 a page is 18 lines; a large overlap still leaves 1, so that paging moves on.
    long n = static_cast<long>(w->rows) + (ed.vars.modeflag ? 0 : 1) - ed.vars.overlap;
    return n < 1 ? 1 : (n > INT32_MAX ? INT32_MAX : static_cast<int>(n));
}

// Paging a soft-wrapped window: its first row moves n shown rows (up when n
// is below 0), and point goes to it.
Status page_rows(Editor& ed, TextWindow& w, int n)
{
    Row top = wrap_top(ed, w);
    if (n < 0)
        wrap_rows_back(ed, w, top, negate_count(n));
    for (; n > 0 && wrap_next_row(ed, w, top); --n) {
    }
    // The new top is stored before point is put on it; top.start may lie inside a line, so point
    // need not be at offset 0.
    wrap_set_top(ed, w, top);
    w.dot_line = top.line;
    w.dot_offset = top.start;
    w.flags |= WIN_HARD;
    return Status::True;
}

int mark_number(bool f, int n)
{
    if (!f)
        return 0;
    // The remainder of a negative number is negative or zero in C++, so NMARKS is added to bring
    // it into 0..NMARKS - 1: -1 gives the last mark.
    int m = n % NMARKS;
    return m < 0 ? m + NMARKS : m;
}

int32_t offset_for_goal(Editor& ed, const Line* lp)
{
    // Columns are counted as the display shows them, the rule the goal was taken by.
    long goal = ed.vars.target;
    int c = 0;
    for (int32_t i = 0; i < lp->used;) {
        int32_t at = i;
        // column_step moves i past the character and returns the column after it. The first
        // character that ends beyond the goal is the one that covers it: with goal 5, a tab from
        // column 2 to 8 gives the tab's own offset. A line too short for the goal gives its end.
        c = column_step(ed, lp, i, c);
        if (c > goal)
            return at;
    }
    return lp->used;
}

Status forward_character(Editor& ed, bool f, int n)
{
    if (n < 0)
        return backward_character(ed, f, negate_count(n));
    TextWindow* w = ed.current_window();
    while (n-- > 0) {
        // The end of a line counts as one character. When the buffer ends before the count does,
        // the result is False but the steps already made stay.
        if (w->dot_offset >= w->dot_line->used) {
            if (w->dot_line == w->buffer->header)
                return Status::False;
            w->dot_line = w->dot_line->next;
            w->dot_offset = 0;
            w->flags |= WIN_MOVE;
        } else {
            w->dot_offset = next_char_offset(ed.store, w->dot_line, w->dot_offset);
        }
    }
    return Status::True;
}

Status backward_character(Editor& ed, bool f, int n)
{
    if (n < 0)
        return forward_character(ed, f, negate_count(n));
    TextWindow* w = ed.current_window();
    while (n-- > 0) {
        if (w->dot_offset == 0) {
            Line* prev = w->dot_line->prev;
            if (prev == w->buffer->header)
                return Status::False;
            w->dot_line = prev;
            w->dot_offset = prev->used;
            w->flags |= WIN_MOVE;
        } else {
            w->dot_offset = prev_char_offset(ed.store, w->dot_line, w->dot_offset);
        }
    }
    return Status::True;
}

// Turns a count of characters into a count of bytes with the same sign, by moving point and
// putting it back.
long char_span(Editor& ed, long n)
{
    TextWindow* w = ed.current_window();
    if (!ed.store.utf8)
        return n;
    Line* line = w->dot_line;
    int32_t offset = w->dot_offset;
    uint8_t flags = w->flags;
    long bytes = 0;
    long left = n < 0 ? -n : n;
    for (; left > 0; --left) {
        Line* before_line = w->dot_line;
        int32_t before = w->dot_offset;
        Status s = n < 0 ? backward_character(ed, false, 1) : forward_character(ed, false, 1);
        if (s != Status::True)
            break;
        // A change of line is the one byte of a line end; within a line the difference of offsets
        // is the character's length. A two-byte character and the line end after it give 2 + 1 =
        // 3.
        bytes += w->dot_line != before_line ? 1 : (n < 0 ? before - w->dot_offset : w->dot_offset - before);
    }
    w->dot_line = line;
    w->dot_offset = offset;
    // The trial moves may have set WIN_MOVE, which must not remain since point has not moved.
    w->flags = flags;
    // Characters asked for beyond the buffer's edge count one byte each, so the result still
    // reaches past the edge.
    bytes += left;
    return n < 0 ? -bytes : bytes;
}

Status beginning_of_line(Editor& ed, bool, int)
{
    ed.current_window()->dot_offset = 0;
    return Status::True;
}

Status end_of_line(Editor& ed, bool, int)
{
    TextWindow* w = ed.current_window();
    w->dot_offset = w->dot_line->used;
    return Status::True;
}

Status beginning_of_file(Editor& ed, bool, int)
{
    TextWindow* w = ed.current_window();
    w->dot_line = w->buffer->first_line();
    w->dot_offset = 0;
    w->flags |= WIN_MOVE;
    return Status::True;
}

Status end_of_file(Editor& ed, bool, int)
{
    TextWindow* w = ed.current_window();
    w->dot_line = w->buffer->header;
    w->dot_offset = 0;
    w->flags |= WIN_MOVE;
    return Status::True;
}

// A line move after any other command takes its goal column from point.
static void take_goal_column(Editor& ed)
{
    // Keeping the goal through a series of line moves lets point return to its column after
    // crossing a shorter line.
    if (!(ed.loop.last_command_flags & CF_LINE))
        ed.vars.target = column_of_point(ed);
    ed.loop.this_command_flags |= CF_LINE;
}

Status next_line(Editor& ed, bool f, int n)
{
    if (n < 0)
        return previous_line(ed, f, negate_count(n));
    TextWindow* w = ed.current_window();
    // Checked before the goal is taken, so a failed move does not mark the command as a line move.
    if (w->dot_line == w->buffer->header)
        return Status::False;
    take_goal_column(ed);
    w->dot_line = lines_down(w->buffer, w->dot_line, n);
    w->dot_offset = offset_for_goal(ed, w->dot_line);
    w->flags |= WIN_MOVE;
    return Status::True;
}

Status previous_line(Editor& ed, bool f, int n)
{
    if (n < 0)
        return next_line(ed, f, negate_count(n));
    TextWindow* w = ed.current_window();
    if (w->dot_line->prev == w->buffer->header)
        return Status::False;
    take_goal_column(ed);
    w->dot_line = lines_up(w->buffer, w->dot_line, n);
    w->dot_offset = offset_for_goal(ed, w->dot_line);
    w->flags |= WIN_MOVE;
    return Status::True;
}

// A decimal line number with an optional sign; anything else reads as 0.
static int parse_line_number(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool minus = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        minus = text[i++] == '-';
    long v = 0;
    // Digits are ignored once v has reached INT32_MAX, and the result is cut to it below. Reading
    // ends at the first other character, so "12abc" gives 12.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (v < INT32_MAX)
            v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX)
        v = INT32_MAX;
    return static_cast<int>(minus ? -v : v);
}

Status goto_line(Editor& ed, bool f, int n)
{
    if (!f) {
        std::string answer;
        Status s = prompt_reply(ed, "Line to GOTO: ", answer, 32);
        if (s != Status::True) {
            message_write(ed, "[Aborted]");
            return s;
        }
        n = parse_line_number(answer);
    }
    // Also catches an empty or non-numeric answer, before point has moved.
    if (n <= 0)
        return Status::False;
    TextWindow* w = ed.current_window();
    w->dot_line = w->buffer->first_line();
    // Point goes to the start first because the goal column is measured from there: it becomes 0,
    // unless the last command was a line move and its goal is kept.
    w->dot_offset = 0;
    w->flags |= WIN_MOVE;
    // The buffer is empty, and next_line returns False from the header.
    if (w->dot_line == w->buffer->header)
        return next_line(ed, f, n - 1);
    // As n - 1 lines down from the first, but from the nearer end.
    take_goal_column(ed);
    w->dot_line = line_at_number(w->buffer, n);
    w->dot_offset = offset_for_goal(ed, w->dot_line);
    return Status::True;
}

Status next_page(Editor& ed, bool f, int n)
{
    TextWindow* w = ed.current_window();
    // Without an argument the move is a page; a given count is in lines, or in shown rows when the
    // window wraps.
    if (!f)
        n = page_size(ed, w);
    else if (n < 0)
        return previous_page(ed, f, negate_count(n));
    if (soft_wrapping(ed, *w))
        return page_rows(ed, *w, n);
    w->top_line = lines_down(w->buffer, w->top_line, n);
    w->dot_line = w->top_line;
    w->dot_offset = 0;
    w->flags |= WIN_HARD;
    return Status::True;
}

Status previous_page(Editor& ed, bool f, int n)
{
    TextWindow* w = ed.current_window();
    if (!f)
        n = page_size(ed, w);
    else if (n < 0)
        return next_page(ed, f, negate_count(n));
    if (soft_wrapping(ed, *w))
        return page_rows(ed, *w, -n);
    w->top_line = lines_up(w->buffer, w->top_line, n);
    w->dot_line = w->top_line;
    w->dot_offset = 0;
    w->flags |= WIN_HARD;
    return Status::True;
}

static bool is_lead(const std::string& set, const Line* lp)
{
    return lp->used > 0 && set.find(static_cast<char>(lp->at(0))) != std::string::npos;
}

Status next_paragraph(Editor& ed, bool f, int n)
{
    if (n < 0)
        return previous_paragraph(ed, f, negate_count(n));
    TextWindow* w = ed.current_window();
    Buffer* b = w->buffer;
    while (n-- > 0) {
        const Line* from_line = w->dot_line;
        int32_t from_offset = w->dot_offset;
        // Into the next word, unless point already is in one.
        bool moved = true;
        // Ends with moved false when the buffer runs out before a word is found; then there is no
        // paragraph line to step over below.
        while (!in_word(ed) && (moved = ok(forward_character(ed, false, 1))))
            ;
        w->dot_offset = 0;
        if (moved && w->dot_line != b->header)
            w->dot_line = w->dot_line->next;
        // The paragraph ends before an empty line, a line that starts with a character of either
        // lead set, or the header.
        while (w->dot_line != b->header && w->dot_line->used > 0 && !is_lead(ed.vars.paralead, w->dot_line) &&
               !is_lead(ed.vars.fmtlead, w->dot_line))
            w->dot_line = w->dot_line->next;
        // Back onto the last word character of the paragraph.
        while (ok(backward_character(ed, false, 1)) && !in_word(ed))
            ;
        // Point was on the last word character; the end of its line takes in closing punctuation
        // as well.
        w->dot_offset = w->dot_line->used;
        if (w->dot_line == from_line && w->dot_offset == from_offset)
            break; // at the end: further rounds change nothing
    }
    w->flags |= WIN_MOVE;
    return Status::True;
}

Status previous_paragraph(Editor& ed, bool f, int n)
{
    if (n < 0)
        return next_paragraph(ed, f, negate_count(n));
    TextWindow* w = ed.current_window();
    Buffer* b = w->buffer;
    while (n-- > 0) {
        const Line* from_line = w->dot_line;
        int32_t from_offset = w->dot_offset;
        // Always leave the current position, so that repeated moves go on upward.
        while (ok(backward_character(ed, false, 1)) && !in_word(ed))
            ;
        w->dot_offset = 0;
        // A paralead line opens its paragraph, so the search stops on it; a fmtlead line stays
        // outside, so the search stops on the line below it. An empty line is left by the forward
        // search that follows.
        while (w->dot_line->prev != b->header && w->dot_line->used > 0 && !is_lead(ed.vars.paralead, w->dot_line) &&
               !is_lead(ed.vars.fmtlead, w->dot_line->prev))
            w->dot_line = w->dot_line->prev;
        // Onto the first word character of the paragraph.
        while (!in_word(ed) && ok(forward_character(ed, false, 1)))
            ;
        if (w->dot_line == from_line && w->dot_offset == from_offset)
            break; // at the start: further rounds change nothing
    }
    // Set here because the loop changes dot_line directly, without the flag.
    w->flags |= WIN_MOVE;
    return Status::True;
}

} // namespace kavro
