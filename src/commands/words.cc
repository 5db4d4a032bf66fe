/*
 * Implements the word commands: word wrap, motion by words, case changes, deletion and the count
 * over a region. Most of them work on the current window's point, moving it one character at a
 * time and asking in_word whether it stands in a word. The two deletions walk only to measure:
 * they add up the bytes passed, put point back where it was and then delete that many in one call.
 * The count instead reads the lines of the region directly and leaves point alone.
 */
#include "commands/words.h"

#include <algorithm>
#include <cstring>

#include "commands/char_commands.h"
#include "commands/command_helpers.h"
#include "commands/region.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/movement.h"
#include "text/chars.h"
#include "text/kill_ring.h"
#include "text/line_edit.h"
#include "text/undo.h"

namespace kavro {

namespace {

bool forward(Editor& ed) { return ok(forward_character(ed, false, 1)); }
bool backward(Editor& ed) { return ok(backward_character(ed, false, 1)); }

// Steps while point is (inside) or is not (!inside) in a word; false when
// a step fails at an end of the buffer.
template <class Step> bool skip_while_in_word(Editor& ed, bool inside, Step step)
{
    // The test comes before the step, so a point that already fails it does not move and the
    // result is true. The step is a parameter so that delete_next_word can pass one that also
    // counts bytes.
    while (in_word(ed) == inside)
        if (!step(ed))
            return false;
    return true;
}

int char_at_point(const Editor& ed)
{
    const TextWindow* w = ed.current_window();
    return char_at(w->dot_line, w->dot_offset);
}

// Replaces the character at point in place, with its undo entry.
void replace_at_point(Editor& ed, int c)
{
    // One byte replaces one byte, so the line keeps its length and point its offset. That holds
    // for 8-bit text only; case_words sends UTF-8 text through change_case_utf8.
    char now = static_cast<char>(c);
    replace_in_place(ed, std::string_view(&now, 1));
    mark_buffer_changed(ed, WIN_HARD);
}

// The case change of one UTF-8 character at point: every code point of it
// in the other case (the marks of an accented letter have none).
Status change_case_utf8(Editor& ed, bool raise)
{
    TextWindow* w = ed.current_window();
    std::string_view text = line_view(w->dot_line);
    size_t start = static_cast<size_t>(w->dot_offset);
    std::string_view ch = text.substr(start, char_next(text, start, true) - start);
    std::string changed = char_to_case(ed.store, ch, true, raise);
    // A character with no other case, or already in the right one, is left alone, so it is not
    // replaced by itself.
    if (changed == ch)
        return Status::True;
    // The old size is passed along with the new text because the two cases of a character can
    // differ in their number of UTF-8 bytes.
    return replace_char_at_point(ed, static_cast<int32_t>(ch.size()), changed);
}

void reset_first_column(Editor& ed)
{
    TextWindow* w = ed.current_window();
    if (w->first_column != 0) {
        w->first_column = 0;
        w->flags |= WIN_MOVE | WIN_HARD | WIN_MODE;
    }
}

// Upper and Lower treat the characters of a word alike; Capitalize starts out as Upper and goes on
// as Lower after the first character, so "hELLO" becomes "Hello".
enum class CaseChange { Upper, Lower, Capitalize };

// Changes the next n words from point on. Inside a word only the part from point to its end
// changes, and 0 changes nothing. A negative n is refused, and words already changed stay so when
// a later step fails.
Status case_words(Editor& ed, int n, CaseChange how)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    if (n < 0)
        return Status::False;
    const TextStore& ts = ed.store;
    while (n-- > 0) {
        if (!skip_while_in_word(ed, false, forward))
            return Status::False;
        // Capitalizing raises the first letter and lowers the rest.
        bool raise = how != CaseChange::Lower;
        while (in_word(ed)) {
            int c = char_at_point(ed);
            if (ts.utf8) {
                Status s = change_case_utf8(ed, raise);
                if (s != Status::True)
                    return s;
            } else if (raise ? is_lower(ts, c) : is_upper(ts, c)) {
                replace_at_point(ed, flip_case(ts, c));
            }
            if (how == CaseChange::Capitalize)
                raise = false;
            if (!forward(ed))
                return Status::False;
        }
    }
    return Status::True;
}

} // namespace

Status wrap_word(Editor& ed, bool, int)
{
    TextWindow* w = ed.current_window();
    const Line* start_line = w->dot_line;
    const int32_t start_offset = w->dot_offset;
    if (!backward(ed))
        return Status::False;
    // The break is looked for on point's line only, never at its first
    // character: a line without such a blank is broken at its end.
    // `moved` ends as the bytes from the blank's successor to point: the
    // last character's, and those stepped over but the blank's.
    long moved = w->dot_line == start_line ? start_offset - w->dot_offset - 1 : 0;
    for (int c = char_at_point(ed); c != ' ' && c != '\t'; c = char_at_point(ed)) {
        if (w->dot_offset > 0) {
            int32_t before = prev_char_offset(ed.store, w->dot_line, w->dot_offset);
            // With "foo bar" and point at 7, the step back gives 7 - 6 - 1 = 0, and the steps to
            // 5, 4 and 3 add one each. The result 3 is the length of "bar".
            moved += w->dot_offset - before;
            w->dot_offset = before;
        }
        if (w->dot_offset == 0) {
            w->dot_offset = w->dot_line->used;
            return insert_newline(ed);
        }
    }
    // The blank is deleted and the line end put in its place, so the wrapped line keeps no
    // trailing blank.
    if (!ok(delete_next_character(ed, false, 1)) || !ok(insert_newline(ed)))
        return Status::False;
    // Point may only move forward by bytes the line really has; otherwise the offset would run
    // past its end.
    if (w->dot_line->used - w->dot_offset < moved)
        return Status::False;
    w->dot_offset += static_cast<int32_t>(moved);
    reset_first_column(ed);
    return Status::True;
}

// Leaves the rest of the current word first and then the gap, ending on the first character of the
// next word: from 0 in "foo bar" point goes to 4.
Status next_word(Editor& ed, bool f, int n)
{
    if (n < 0)
        return previous_word(ed, f, negate_count(n));
    while (n-- > 0)
        if (!skip_while_in_word(ed, true, forward) || !skip_while_in_word(ed, false, forward))
            return Status::False;
    ed.current_window()->flags |= WIN_MOVE;
    return Status::True;
}

// The two skips run in the opposite order to next_word, so point stops just behind a word: from 0
// in "foo bar" it goes to 3.
Status end_of_word(Editor& ed, bool f, int n)
{
    if (n < 0)
        return previous_word(ed, f, negate_count(n));
    while (n-- > 0)
        if (!skip_while_in_word(ed, false, forward) || !skip_while_in_word(ed, true, forward))
            return Status::False;
    ed.current_window()->flags |= WIN_MOVE;
    return Status::True;
}

Status previous_word(Editor& ed, bool f, int n)
{
    if (n < 0)
        return next_word(ed, f, negate_count(n));
    // Without this first step a point on the first character of a word would count as inside it
    // and never get to the word before. The walk then ends one character ahead of the word, which
    // the final forward step makes up for.
    if (!backward(ed))
        return Status::False;
    ed.current_window()->flags |= WIN_MOVE;
    while (n-- > 0)
        if (!skip_while_in_word(ed, false, backward) || !skip_while_in_word(ed, true, backward))
            return Status::False;
    return forward_character(ed, false, 1);
}

Status case_word_upper(Editor& ed, bool, int n) { return case_words(ed, n, CaseChange::Upper); }
Status case_word_lower(Editor& ed, bool, int n) { return case_words(ed, n, CaseChange::Lower); }

Status case_word_capitalize(Editor& ed, bool, int n) { return case_words(ed, n, CaseChange::Capitalize); }

// Kills from point through the n-th word and the blanks after it. If the walk fails, point is
// restored and nothing is deleted.
Status delete_next_word(Editor& ed, bool, int n)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    if (n < 0)
        return Status::False;
    kill_start(ed);
    TextWindow* w = ed.current_window();
    Line* start_line = w->dot_line;
    int32_t start_offset = w->dot_offset;
    long count = 0; // bytes passed, a line end counting one
    auto step = [&](Editor&) {
        Line* line = w->dot_line;
        int32_t offset = w->dot_offset;
        if (!forward(ed))
            return false;
        // The difference of offsets means something only within one line. A UTF-8 character adds
        // its full byte length, so a two-byte letter counts 2.
        count += w->dot_line != line ? 1 : w->dot_offset - offset;
        return true;
    };
    auto fail = [&] {
        w->dot_line = start_line;
        w->dot_offset = start_offset;
        return Status::False;
    };
    if (!skip_while_in_word(ed, false, step))
        return fail();
    // A count of 0 spares the blanks behind the word: at the start of "foo  bar" it deletes 3
    // bytes, while a count of 1 deletes 5 and leaves "bar".
    if (n == 0) {
        if (!skip_while_in_word(ed, true, step))
            return fail();
    } else {
        while (n-- > 0) {
            while (w->dot_line != w->buffer->header && w->dot_offset == w->dot_line->used)
                if (!step(ed))
                    return fail();
            if (!skip_while_in_word(ed, true, step))
                return fail();
            // Between two words the whole gap goes, line ends included; after the last one only
            // spaces and tabs do, so the line end stays.
            if (n > 0) {
                if (!skip_while_in_word(ed, false, step))
                    return fail();
            } else {
                for (int c = char_at_point(ed); c == ' ' || c == '\t'; c = char_at_point(ed))
                    if (!step(ed))
                        return fail();
            }
        }
    }
    // The walk moved the window's real point, and the deletion has to start from the original
    // place.
    w->dot_line = start_line;
    w->dot_offset = start_offset;
    return delete_chars(ed, count, true);
}

// Deletes backward to the start of the n-th word. If the buffer's start is reached inside a word,
// what was passed is deleted even when n asked for more; if it is reached while looking for a
// word, nothing is.
Status delete_previous_word(Editor& ed, bool, int n)
{
    if (in_view_mode(ed))
        return refuse_view_mode(ed);
    if (n <= 0)
        return Status::False;
    kill_start(ed);
    undo_record(ed, UNDO_CPOS, 0, 0);
    TextWindow* w = ed.current_window();
    Line* start_line = w->dot_line;
    int32_t start_offset = w->dot_offset;
    auto fail = [&] {
        w->dot_line = start_line;
        w->dot_offset = start_offset;
        return Status::False;
    };
    // Bytes passed, a line end counting one; `last` is the latest step's.
    long count = 0, last = 0;
    auto back = [&] {
        Line* line = w->dot_line;
        int32_t offset = w->dot_offset;
        if (!backward(ed))
            return false;
        last = w->dot_line != line ? 1 : offset - w->dot_offset;
        count += last;
        return true;
    };
    if (!back())
        return Status::False;
    bool at_start = false;
    while (n-- > 0 && !at_start) {
        while (!in_word(ed)) {
            if (!back())
                return fail();
        }
        while (in_word(ed)) {
            if (!back()) {
                at_start = true; // the word starts the buffer
                break;
            }
        }
    }
    // The walk stops on the character before the word, already counted. In "foo bar" from 7 the
    // count is 4 and drops to 3, leaving "foo "; at the buffer's start no such character was
    // passed.
    if (!at_start)
        count -= last; // the character before the word stays
    w->dot_line = start_line;
    w->dot_offset = start_offset;
    return delete_chars(ed, -count, true);
}

Status count_words(Editor& ed, bool, int)
{
    Region r;
    Status s = get_region(ed, r);
    if (!ok(s))
        return s;
    const TextStore& ts = ed.store;
    const Line* lp = r.start_line;
    int32_t o = r.start_offset;
    long words = 0, lines = 0;
    long chars = 0; // in UTF-8 text characters, not bytes
    bool was_word = false;
    for (long left = r.size; left > 0; --left) {
        int c;
        if (o >= lp->used) {
            // A line end is no word character, so a word never runs on into the next line, but it
            // does count as one of the characters.
            c = '\r';
            ++lines;
            lp = lp->next;
            o = 0;
        } else if (ts.utf8 && (lp->at(o) >= 0x80 || (o + 1 < lp->used && lp->at(o + 1) >= 0x80))) {
            // A whole UTF-8 character counts once; beyond ASCII it is a letter.
            c = lp->at(o);
            // The end is clipped to the line and to the bytes left, so that left cannot fall below
            // zero. The loop itself takes off one byte, hence the - 1 on the next line.
            int32_t next = std::min(next_char_offset(ts, lp, o), static_cast<int32_t>(std::min<long>(lp->used, o + left)));
            left -= next - o - 1;
            o = next;
            ++chars;
            bool is_word = c >= 0x80 || is_letter(ts, c) || (c >= '0' && c <= '9');
            if (is_word && !was_word)
                ++words;
            was_word = is_word;
            continue;
        } else {
            c = lp->at(o++);
        }
        ++chars;
        bool is_word = is_letter(ts, c) || (c >= '0' && c <= '9');
        if (is_word && !was_word)
            ++words;
        was_word = is_word;
    }
    // Kept in hundredths for %f: "foo bar baz" has 11 characters with its blanks and 3 words,
    // giving 366, shown as 3.66. A region without words gives 0 instead of dividing by zero.
    long long avg = words > 0 ? static_cast<long long>(chars) * 100 / words : 0;
    message_write(ed, "Words %D Chars %D Lines %d Avg chars/word %f", words, chars, lines + 1, avg);
    return Status::True;
}

} // namespace kavro
