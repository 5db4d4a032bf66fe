#include "text/line_edit.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>

#include "text/chars.h"
#include "text/column.h"
#include "text/kill_ring.h"
#include "text/line_blocks.h"
#include "text/text_core.h"
#include "text/undo.h"

namespace kavro {

namespace {

// Capacity for a line of n characters that is expected to grow: the next
// multiple of 16, and for a long line all the room a line can remember, so
// that typing at its end copies it once per 255 characters, not once per 16.
int32_t grown_size(int64_t n)
{
    // 20 characters get room for 32, and 5000 get 5255. The sum is made in 64 bits, so it cannot
    // overflow; when it passes INT32_MAX the exact length is used instead, which the caller has
    // already checked.
    constexpr int64_t long_line = 4096;
    int64_t r = n >= long_line ? n + 255 : (n + 15) & ~int64_t{15};
    return static_cast<int32_t>(r > INT32_MAX ? n : r);
}

// Takes the length in 64 bits, so callers must widen before they add; a sum made in 32 bits could
// overflow before it gets here.
bool too_long(TextCore& ed, int64_t n)
{
    if (n <= INT32_MAX)
        return false;
    ed.text_message("%%Line too long");
    return true;
}

// With the header as `at` this appends, since the header's prev is the last line. at->prev has to
// be read before it is overwritten.
void link_before(Line* lp, Line* at)
{
    lp->next = at;
    lp->prev = at->prev;
    at->prev->next = lp;
    at->prev = lp;
}

// Puts nl in the ring in the place of old.
void replace_in_ring(Line* old, Line* nl)
{
    // The old line keeps its own links and its memory; the caller releases it once nothing refers
    // to it.
    nl->next = old->next;
    nl->prev = old->prev;
    old->prev->next = nl;
    old->next->prev = nl;
}

void unlink(Line* lp)
{
    lp->prev->next = lp->next;
    lp->next->prev = lp->prev;
}

void set_number(Buffer* b, Line* lp, int32_t number)
{
    if (lp == b->header) {
        b->number_line = nullptr;
    } else {
        b->number_line = lp;
        b->number_value = number;
    }
}

#ifndef NDEBUG
// Whether a window or a saved position of a buffer other than b refers to lp.
bool referred_elsewhere(TextStore& ts, const Buffer* b, const Line* lp)
{
    auto refers = [lp](const Position& p) {
        if (p.dot_line == lp)
            return true;
        for (const Line* m : p.mark_lines)
            if (m == lp)
                return true;
        return false;
    };
    bool found = false;
    for_each_window(ts, [&](TextWindow& w) { found |= w.buffer != b && (w.top_line == lp || refers(w)); });
    int looked = 0;
    for (const Buffer* o = ts.buffer_list; o && !found && ++looked <= 64; o = o->next)
        found = o != b && o->window_count == 0 && refers(*o);
    return found;
}
#endif

// Moves every reference to lp, a line of b, onto its successor, unlinks and
// frees it. Only b's windows and b's saved position can refer to it.
void release_line(TextCore& ed, Buffer* b, Line* lp)
{
    Line* next = lp->next;
    auto move_off = [&](Position& p) {
        if (p.dot_line == lp) {
            p.dot_line = next;
            p.dot_offset = 0;
        }
        for (int i = 0; i < NMARKS; ++i)
            if (p.mark_lines[i] == lp) {
                p.mark_lines[i] = next;
                p.mark_offsets[i] = 0;
            }
    };
    for_each_window_of(ed.store, b, [&](TextWindow& w) {
        if (w.top_line == lp)
            w.top_line = next;
        move_off(w);
    });
    if (b->window_count == 0)
        move_off(*b);
    assert(!referred_elsewhere(ed.store, b, lp) && "a position of another buffer refers to the line");
    unlink(lp);
    --b->line_count;
    line_release(ed, lp);
    if (--ed.store.free_countdown < 0) {
        ed.text_busy_tick(1);
        ed.store.free_countdown = 10;
    }
}

// Before lp, numbered `number`, leaves b: the cache moves onto the line
// after it, which takes its number, or else onto the line before it.
void move_number_off(Buffer* b, const Line* lp, int32_t number)
{
    if (lp->next != b->header)
        set_number(b, lp->next, number);
    else if (lp->prev != b->header)
        set_number(b, lp->prev, number - 1);
    else
        b->number_line = nullptr;
}

// Frees line lp, numbered `number`, of buffer b and keeps b's cache exact.
void free_numbered_line(TextCore& ed, Buffer* b, Line* lp, int32_t number)
{
    move_number_off(b, lp, number);
    release_line(ed, b, lp);
}

// The current window's point moves one character back (at the start of a
// line, to the end of the previous one); false at the start of the buffer.
bool step_back(TextCore& ed)
{
    TextWindow* w = ed.store.current_window;
    if (w->dot_offset > 0) {
        --w->dot_offset;
        return true;
    }
    Line* prev = w->dot_line->prev;
    if (prev == w->buffer->header)
        return false;
    w->dot_line = prev;
    w->dot_offset = prev->used;
    w->flags |= WIN_MOVE;
    return true;
}

// Shrinks every point and mark on lp with an offset >= from by k, not below from.
void close_gap(TextCore& ed, Line* lp, int32_t from, int32_t k)
{
    // With from 3 and k 4, an offset of 10 becomes 6, one of 5 lay in the deleted text and becomes
    // 3, and one of 2 stays.
    auto shrink = [&](int32_t& off) {
        if (off >= from)
            off = off - k < from ? from : off - k;
    };
    for_each_window(ed.store, [&](TextWindow& w) {
        if (w.dot_line == lp)
            shrink(w.dot_offset);
        for (int i = 0; i < NMARKS; ++i)
            if (w.mark_lines[i] == lp)
                shrink(w.mark_offsets[i]);
    });
}

// An insertion at the end of the buffer makes a new line, so its undoing
// must take away the new line's end as well: the entry counts one more
// character than point advances over.
void record_insert_at_end(TextCore& ed, int32_t n, int c, std::string_view text)
{
    Buffer* b = ed.store.current_buffer;
    try {
        int32_t entries_before = b->undo_count;
        UndoEntry before;
        int32_t before_count = undo_newest(b, before) ? before.count : 0;
        undo_record(ed, UNDO_INSC, n + 1, c, text);
        UndoEntry e;
        if (undo_newest(b, e) && e.kind == UNDO_INSC && (b->undo_count != entries_before || e.count != before_count))
            undo_set_newest_end(ed, b, e.end_line, e.end_offset - 1);
    } catch (const std::bad_alloc&) {
        undo_give_up(ed, b); // the entry may be wrong: none is better
    }
}

} // namespace

// Once memory has run out in a command, it changes nothing more: it is
// undone when it ends (see run_transaction), and undoing it needs memory.
bool refused_for_memory(const TextCore& ed)
{
    return ed.undo.out_of_memory && ed.undo.guard_depth > 0 && !ed.undo.undo_in_progress;
}

void out_of_memory(TextCore& ed) { undo_note_out_of_memory(ed); }

Line* line_alloc(TextCore& ed, int32_t n)
{
    if (--ed.store.alloc_countdown < 0) {
        ed.text_busy_tick(1);
        ed.store.alloc_countdown = 10;
    }
    void* p = n < 0 ? nullptr : editor_alloc(ed, sizeof(Line) + static_cast<size_t>(n));
    if (!p) {
        out_of_memory(ed);
        return nullptr;
    }
    Line* lp = new (p) Line;
    lp->next = lp;
    lp->prev = lp;
    lp->make(n);
    return lp;
}

void line_free(TextCore& ed, Buffer* b, Line* lp)
{
    assert(lp != b->header);
    // Keep the line-number cache exact: it moves off the line, or the line
    // before it goes; a line between it and the last line is not told
    // cheaply, and the cache is forgotten.
    if (b->number_line == lp)
        move_number_off(b, lp, b->number_value);
    else if (lp->prev == b->header && b->number_line)
        --b->number_value;
    else if (lp->next != b->header)
        b->number_line = nullptr;
    release_line(ed, b, lp);
}

// For code that relinks lines without going through the functions here; a cached number left
// behind would make line_number count from a wrong start.
void line_number_forget(Buffer* b) { b->number_line = nullptr; }

namespace {

#ifndef NDEBUG
// Debug builds count the lines of a buffer of up to 4096 lines at every
// numbering, and check a larger one has at least that many.
void check_line_count(const Buffer* b)
{
    constexpr int32_t most = 4096;
    int32_t counted = 0;
    for (const Line* p = b->header->next; p != b->header && counted <= most; p = p->next)
        ++counted;
    assert((counted == b->line_count || (counted > most && b->line_count > most)) &&
           "stale line count: whatever links or unlinks lines must keep line_count");
}
#endif

} // namespace

int32_t line_number(Buffer* b, const Line* lp)
{
#ifndef NDEBUG
    check_line_count(b);
#endif
    Line* h = b->header;
    if (lp == h)
        return b->line_count + 1;
    // Walk down from the first line, up from the last and out from the
    // cached line both ways at once: the cost is that of the shortest way.
    int32_t result = 0;
    const Line* top = h->next;
    const Line* bottom = h->prev;
    int32_t top_n = 1, bottom_n = b->line_count;
    const Line* fwd = b->number_line ? b->number_line : h;
    const Line* back = fwd;
    int32_t fwd_n = b->number_value, back_n = fwd_n;
    auto found = [&](const Line* p, int32_t n) {
        if (p == lp)
            result = n;
        return p == lp;
    };
    for (;;) {
        if (found(top, top_n) || found(bottom, bottom_n) || found(fwd, fwd_n) || found(back, back_n))
            break;
        if (top == h)
            break; // not a line of this buffer
        top = top->next;
        ++top_n;
        if (bottom != h) {
            bottom = bottom->prev;
            --bottom_n;
        }
        if (fwd != h) {
            fwd = fwd->next;
            ++fwd_n;
        }
        if (back != h) {
            back = back->prev;
            --back_n;
        }
    }
    assert(result > 0 && "line is not in the buffer");
#ifndef NDEBUG
    if (result > 0 && result <= 1024) {
        int32_t counted = 1;
        for (const Line* p = h->next; p != lp && p != h; p = p->next)
            ++counted;
        assert(counted == result && "stale line-number cache: call line_number_forget after relinking lines");
    }
    if (result > 0 && b->line_count - result < 1024) {
        int32_t counted = b->line_count;
        for (const Line* p = h->prev; p != lp && p != h; p = p->prev)
            --counted;
        assert(counted == result && "stale line count");
    }
#endif
    if (result > 0)
        set_number(b, const_cast<Line*>(lp), result);
    return result;
}

Line* line_at_number(Buffer* b, int32_t n)
{
#ifndef NDEBUG
    check_line_count(b);
#endif
    Line* h = b->header;
    if (n < 1)
        n = 1;
    if (n > b->line_count)
        return h;
    // From the first line, the last or the cached one, whichever is nearest.
    Line* lp = h->next;
    int32_t at = 1;
    if (b->line_count - n < n - 1) {
        lp = h->prev;
        at = b->line_count;
    }
    if (b->number_line) {
        int32_t v = b->number_value;
        int32_t from_cache = n > v ? n - v : v - n;
        if (from_cache < (at > n ? at - n : n - at)) {
            lp = b->number_line;
            at = v;
        }
    }
    while (at > n) {
        lp = lp->prev;
        --at;
    }
    while (at < n && lp != h) {
        lp = lp->next;
        ++at;
    }
    if (lp != h)
        set_number(b, lp, n);
    return lp;
}

void mark_buffer_changed(TextCore& ed, uint8_t window_flags)
{
    ++ed.undo.changes;
    Buffer* b = ed.store.current_buffer;
    if (b->window_count != 1)
        window_flags = WIN_HARD;
    if (!(b->flags & BUF_CHANGED)) {
        b->flags |= BUF_CHANGED;
        window_flags |= WIN_MODE;
    }
    for_each_window_of(ed.store, b, [&](TextWindow& w) { w.flags |= window_flags; });
}

namespace {

// Inserts n characters at point: the text at src, or n copies of c when src
// is null. The same as n single insertions, in one step.
Status insert_run(TextCore& ed, int32_t n, const char* src, int c)
{
    if (refused_for_memory(ed))
        return Status::False;
    Buffer* b = ed.store.current_buffer;
    TextWindow* cw = ed.store.current_window;
    if (b->modes & MODE_VIEW)
        return ed.text_refuse_view_mode();
    if (n == 0)
        return Status::True;
    if (n < 0)
        return Status::False;
    Line* lp = cw->dot_line;
    int32_t o = cw->dot_offset;
    const char ch = static_cast<char>(c);
    std::string_view inserted = src ? std::string_view(src, static_cast<size_t>(n)) : std::string_view{};
    auto fill = [&](char* to) {
        if (src)
            std::memcpy(to, src, static_cast<size_t>(n));
        else
            std::memset(to, ch, static_cast<size_t>(n));
    };

    if (lp == b->header) {
        if (o != 0) {
            ed.text_message("bug: linsert");
            return Status::False;
        }
        Line* nl = line_alloc(ed, grown_size(n));
        if (!nl)
            return Status::False;
        record_insert_at_end(ed, n, c, inserted);
        mark_buffer_changed(ed, WIN_EDIT);
        nl->set_used(n);
        fill(nl->text());
        link_before(nl, b->header);
        ++b->line_count;
        cw->dot_line = nl;
        cw->dot_offset = n;
        return Status::True;
    }

    if (too_long(ed, int64_t{lp->used} + n))
        return Status::False;
    int32_t used = lp->used + n;
    Line* nl = lp;
    if (used > lp->size()) {
        nl = line_alloc(ed, grown_size(used));
        if (!nl)
            return Status::False;
    }
    undo_record(ed, UNDO_INSC, n, c, inserted);
    mark_buffer_changed(ed, WIN_EDIT);
    if (nl != lp) {
        std::memcpy(nl->text(), lp->text(), static_cast<size_t>(o));
        std::memcpy(nl->text() + o + n, lp->text() + o, static_cast<size_t>(lp->used - o));
        nl->set_used(used);
        replace_in_ring(lp, nl);
        if (b->number_line == lp)
            b->number_line = nl;
    } else {
        std::memmove(lp->text() + o + n, lp->text() + o, static_cast<size_t>(lp->used - o));
        lp->set_used(used);
    }
    fill(nl->text() + o);
    if (nl != lp)
        columns_moved(ed, lp, nl);
    columns_changed(ed, nl, o);

    for_each_window(ed.store, [&](TextWindow& w) {
        if (w.top_line == lp)
            w.top_line = nl;
        if (w.dot_line == lp) {
            w.dot_line = nl;
            if (&w == cw || w.dot_offset > o)
                w.dot_offset += n;
        }
        for (int i = 0; i < NMARKS; ++i)
            if (w.mark_lines[i] == lp) {
                w.mark_lines[i] = nl;
                if (w.mark_offsets[i] > o)
                    w.mark_offsets[i] += n;
            }
    });
    if (nl != lp)
        line_release(ed, lp);
    return Status::True;
}

} // namespace

Status insert_chars(TextCore& ed, int32_t n, int c) { return insert_run(ed, n, nullptr, c); }

// Puts the bytes into one line as they are, a '\r' among them too; insert_text is the one that
// turns it into a line end.
Status insert_bytes(TextCore& ed, std::string_view text)
{
    if (text.size() > static_cast<size_t>(INT32_MAX))
        return Status::False;
    if (text.empty())
        return Status::True;
    return insert_run(ed, static_cast<int32_t>(text.size()), text.data(), static_cast<unsigned char>(text[0]));
}

// For "ab\rcd" this inserts "ab", splits the line and inserts "cd". When a later piece fails, the
// earlier ones stay in the buffer.
Status insert_text(TextCore& ed, std::string_view text)
{
    while (!text.empty()) {
        size_t end = text.find('\r');
        size_t len = end == std::string_view::npos ? text.size() : end;
        if (len > static_cast<size_t>(INT32_MAX))
            return Status::False;
        if (len > 0) {
            Status s = insert_run(ed, static_cast<int32_t>(len), text.data(), static_cast<unsigned char>(text[0]));
            if (!ok(s))
                return s;
        }
        if (end == std::string_view::npos)
            break;
        Status s = insert_newline(ed);
        if (!ok(s))
            return s;
        text.remove_prefix(len + 1);
    }
    return Status::True;
}

namespace {

// A line end at offset o of lp, line `number`, where less follows it than
// goes before it: the text after it moves to the new line l2 and lp keeps
// the text before, so that the longer part is not copied, and a long line
// split near its end again and again (the undoing of many joins) leaves
// no copies of its room behind on the short lines.
void split_off_tail(TextCore& ed, Line* lp, Line* l2, int32_t o, int32_t number)
{
    Buffer* b = ed.store.current_buffer;
    std::memcpy(l2->text(), lp->text() + o, static_cast<size_t>(lp->used - o));
    lp->set_used(o);
    columns_changed(ed, lp, o);
    link_before(l2, lp->next);
    ++b->line_count;
    set_number(b, lp, number);

    auto split = [&](Line*& line, int32_t& off) {
        if (line == lp && off >= o) {
            line = l2;
            off -= o;
        }
    };
    for_each_window(ed.store, [&](TextWindow& w) {
        split(w.dot_line, w.dot_offset);
        for (int i = 0; i < NMARKS; ++i)
            split(w.mark_lines[i], w.mark_offsets[i]);
    });
}

} // namespace

Status insert_newline(TextCore& ed)
{
    if (refused_for_memory(ed))
        return Status::False;
    Buffer* b = ed.store.current_buffer;
    TextWindow* cw = ed.store.current_window;
    if (b->modes & MODE_VIEW)
        return ed.text_refuse_view_mode();
    Line* lp = cw->dot_line;
    int32_t o = lp == b->header ? 0 : cw->dot_offset;
    const bool tail_moves = lp != b->header && o > lp->used - o;
    Line* l1 = line_alloc(ed, tail_moves ? lp->used - o : o);
    if (!l1)
        return Status::False;
    int32_t number = line_number(b, lp);
    undo_record_newline(ed, number, o);
    mark_buffer_changed(ed, WIN_HARD);
    if (tail_moves) {
        split_off_tail(ed, lp, l1, o, number);
        return Status::True;
    }

    std::memcpy(l1->text(), lp->text(), static_cast<size_t>(o));
    std::memmove(lp->text(), lp->text() + o, static_cast<size_t>(lp->used - o));
    lp->set_used(lp->used - o);
    columns_changed(ed, lp, 0);
    link_before(l1, lp);
    ++b->line_count;
    set_number(b, l1, number);

    auto split = [&](Line*& line, int32_t& off) {
        if (line != lp)
            return;
        if (off < o)
            line = l1;
        else
            off -= o;
    };
    for_each_window(ed.store, [&](TextWindow& w) {
        if (w.top_line == lp)
            w.top_line = l1;
        split(w.dot_line, w.dot_offset);
        for (int i = 0; i < NMARKS; ++i)
            split(w.mark_lines[i], w.mark_offsets[i]);
    });
    return Status::True;
}

Status insert_string(TextCore& ed, std::string_view text)
{
    if (refused_for_memory(ed))
        return Status::False;
    if (text.empty())
        return Status::True;
    Buffer* b = ed.store.current_buffer;
    TextWindow* cw = ed.store.current_window;
    if (b->modes & MODE_VIEW)
        return ed.text_refuse_view_mode();
    // The entry is recorded at the start, for what was really inserted.
    int32_t line = 0;
    int32_t offset = cw->dot_offset;
    bool record = undo_records(ed);
    if (record)
        line = line_number(b, cw->dot_line);
    bool saved = ed.undo.undo_in_progress;
    bool made_line = false;
    ed.undo.undo_in_progress = true;
    Status s = Status::True;
    int32_t done = 0;
    while (!text.empty()) {
        // A run up to the next line end goes in at once; a line end on its own.
        size_t end = text.find('\r');
        size_t len = end == 0 ? 1 : std::min(end, text.size());
        bool at_end = end != 0 && cw->dot_line == b->header;
        s = end == 0 ? insert_newline(ed) : insert_text(ed, text.substr(0, len));
        if (!ok(s)) {
            ed.text_message("%%Can not insert string");
            break;
        }
        made_line |= at_end; // a new last line: see record_insert_at_end
        done += static_cast<int32_t>(len);
        text.remove_prefix(len);
    }
    ed.undo.undo_in_progress = saved;
    if (record && done > 0)
        undo_record_at(ed, UNDO_ISTR, line, offset, done + (made_line ? 1 : 0), 0);
    return s;
}

Status join_lines(TextCore& ed)
{
    if (refused_for_memory(ed))
        return Status::False;
    Buffer* b = ed.store.current_buffer;
    TextWindow* cw = ed.store.current_window;
    if (b->modes & MODE_VIEW)
        return ed.text_refuse_view_mode();
    Line* lp = cw->dot_line;
    if (lp == b->header)
        return Status::False; // the end of the buffer has no line end
    Line* nx = lp->next;
    if (nx == b->header) {
        // Deleting the line end of an empty last line removes the line.
        if (lp->used == 0) {
            int32_t number = line_number(b, lp);
            undo_record_at(ed, UNDO_DELC, number, 0, 1, '\r');
            free_numbered_line(ed, b, lp, number);
        }
        return Status::True;
    }
    int32_t number = line_number(b, lp);
    int32_t len = lp->used;
    if (too_long(ed, int64_t{len} + nx->used))
        return Status::False;

    if (nx->used <= lp->size() - len) {
        undo_record_at(ed, UNDO_DELC, number, len, 1, '\r');
        std::memcpy(lp->text() + len, nx->text(), static_cast<size_t>(nx->used));
        for_each_window(ed.store, [&](TextWindow& w) {
            if (w.top_line == nx)
                w.top_line = lp;
            if (w.dot_line == nx) {
                w.dot_line = lp;
                w.dot_offset += len;
            }
            for (int i = 0; i < NMARKS; ++i)
                if (w.mark_lines[i] == nx) {
                    w.mark_lines[i] = lp;
                    w.mark_offsets[i] += len;
                }
        });
        lp->set_used(lp->used + nx->used);
        columns_changed(ed, lp, len);
        unlink(nx);
        line_release(ed, nx);
        --b->line_count;
        set_number(b, lp, number);
        return Status::True;
    }

    Line* nl = line_alloc(ed, len + nx->used);
    if (!nl)
        return Status::False;
    undo_record_at(ed, UNDO_DELC, number, len, 1, '\r');
    std::memcpy(nl->text(), lp->text(), static_cast<size_t>(len));
    std::memcpy(nl->text() + len, nx->text(), static_cast<size_t>(nx->used));
    columns_moved(ed, lp, nl);
    columns_changed(ed, nl, len);
    nl->next = nx->next;
    nl->prev = lp->prev;
    lp->prev->next = nl;
    nx->next->prev = nl;
    auto move = [&](Line*& line, int32_t& off) {
        if (line == lp) {
            line = nl;
        } else if (line == nx) {
            line = nl;
            off += len;
        }
    };
    for_each_window(ed.store, [&](TextWindow& w) {
        if (w.top_line == lp || w.top_line == nx)
            w.top_line = nl;
        move(w.dot_line, w.dot_offset);
        for (int i = 0; i < NMARKS; ++i)
            move(w.mark_lines[i], w.mark_offsets[i]);
    });
    line_release(ed, lp);
    line_release(ed, nx);
    --b->line_count;
    set_number(b, nl, number);
    return Status::True;
}

Status delete_chars(TextCore& ed, long n, bool save)
{
    if (refused_for_memory(ed))
        return Status::False;
    Buffer* b = ed.store.current_buffer;
    TextWindow* cw = ed.store.current_window;
    if (b->modes & MODE_VIEW)
        return ed.text_refuse_view_mode();
    while (n > 0) {
        Line* lp = cw->dot_line;
        int32_t o = cw->dot_offset;
        if (lp == b->header)
            return Status::False;
        int32_t k = static_cast<int32_t>(std::min<long>(n, lp->used - o));
        if (k <= 0) {
            mark_buffer_changed(ed, WIN_HARD);
            if (!ok(join_lines(ed)))
                return Status::False;
            if (save && !ok(kill_append(ed, '\r')))
                return Status::False;
            --n;
            continue;
        }
        mark_buffer_changed(ed, WIN_EDIT);
        // Saved before anything is recorded or deleted, so a failure leaves
        // text and history as they were.
        if (save)
            for (int32_t i = 0; i < k; ++i)
                if (!ok(kill_append(ed, lp->at(o + i))))
                    return Status::False;
        undo_record(ed, UNDO_DSTR, k, 0, std::string_view(lp->text() + o, static_cast<size_t>(k)));
        std::memmove(lp->text() + o, lp->text() + o + k, static_cast<size_t>(lp->used - o - k));
        lp->set_used(lp->used - k);
        columns_changed(ed, lp, o);
        close_gap(ed, lp, o, k);
        n -= k;
    }
    while (n < 0) {
        Line* lp = cw->dot_line;
        int32_t o = cw->dot_offset;
        if (o == 0 && lp->prev == b->header)
            return Status::False;
        int32_t k = static_cast<int32_t>(std::min<long>(-n, o));
        if (k <= 0) {
            mark_buffer_changed(ed, WIN_HARD);
            step_back(ed);
            if (!ok(join_lines(ed)))
                return Status::False;
            if (save && !ok(kill_prepend(ed, '\r')))
                return Status::False;
            ++n;
            continue;
        }
        mark_buffer_changed(ed, WIN_EDIT);
        if (save)
            for (int32_t i = o - 1; i >= o - k; --i)
                if (!ok(kill_prepend(ed, lp->at(i))))
                    return Status::False;
        if (undo_records(ed) || ed.undo.observer)
            undo_record_at(ed, UNDO_DSTR, line_number(b, lp), o - k, k, 0,
                           std::string_view(lp->text() + o - k, static_cast<size_t>(k)));
        std::memmove(lp->text() + o - k, lp->text() + o, static_cast<size_t>(lp->used - o));
        lp->set_used(lp->used - k);
        columns_changed(ed, lp, o - k);
        cw->dot_offset -= k;
        close_gap(ed, lp, o - k, k);
        n += k;
    }
    return Status::True;
}

Status replace_chars(TextCore& ed, int32_t n, std::string_view text)
{
    if (refused_for_memory(ed))
        return Status::False;
    Buffer* b = ed.store.current_buffer;
    TextWindow* cw = ed.store.current_window;
    Line* lp = cw->dot_line;
    const int32_t o = cw->dot_offset;
    if (n <= 0 || lp == b->header || n > lp->used - o || text.empty() ||
        text.find('\r') != std::string_view::npos || (b->modes & MODE_VIEW)) {
        Status s = delete_chars(ed, n, false);
        return ok(s) ? insert_string(ed, text) : s;
    }
    const int64_t length = int64_t{lp->used} - n + static_cast<int64_t>(text.size());
    if (length > INT32_MAX) {
        Status s = delete_chars(ed, n, false);
        return ok(s) ? insert_string(ed, text) : s; // which says why it cannot
    }
    const int32_t k = static_cast<int32_t>(text.size());
    const int32_t used = static_cast<int32_t>(length);
    // The new line first: without it nothing is deleted, nothing recorded.
    Line* nl = lp;
    if (used > lp->size()) {
        nl = line_alloc(ed, grown_size(used));
        if (!nl) {
            ed.text_message("%%Can not insert string");
            return Status::False;
        }
    }
    // The deletion and the insertion as delete_chars and insert_string make
    // them, in one entry; the text moves only once, below.
    mark_buffer_changed(ed, WIN_EDIT);
    const int32_t tail = lp->used - o - n; // characters after the deleted ones
    if (undo_records(ed) || ed.undo.observer)
        undo_record_substitution(ed, line_number(b, lp), o, std::string_view(lp->text() + o, static_cast<size_t>(n)),
                                 text);
    mark_buffer_changed(ed, WIN_EDIT);
    if (nl != lp) {
        std::memcpy(nl->text(), lp->text(), static_cast<size_t>(o));
        std::memcpy(nl->text() + o + k, lp->text() + o + n, static_cast<size_t>(tail));
        nl->set_used(used);
        replace_in_ring(lp, nl);
        if (b->number_line == lp)
            b->number_line = nl;
    } else {
        if (k != n)
            std::memmove(lp->text() + o + k, lp->text() + o + n, static_cast<size_t>(tail));
        lp->set_used(used);
    }
    std::memcpy(nl->text() + o, text.data(), static_cast<size_t>(k));
    if (nl != lp)
        columns_moved(ed, lp, nl);
    columns_changed(ed, nl, o);
    // Points and marks: closed over the deleted characters, then moved over
    // the inserted ones (point of the current window too).
    auto moved = [&](int32_t& off, bool is_point) {
        if (off >= o)
            off = off - n < o ? o : off - n;
        if (is_point || off > o)
            off += k;
    };
    for_each_window(ed.store, [&](TextWindow& w) {
        if (w.top_line == lp)
            w.top_line = nl;
        if (w.dot_line == lp) {
            w.dot_line = nl;
            moved(w.dot_offset, &w == cw);
        }
        for (int i = 0; i < NMARKS; ++i)
            if (w.mark_lines[i] == lp) {
                w.mark_lines[i] = nl;
                moved(w.mark_offsets[i], false);
            }
    });
    if (nl != lp)
        line_release(ed, lp);
    return Status::True;
}

// Takes away the whole character at point for one to be written over it; a
// tab is replaced only at its last position.
static Status clear_for_overwrite(TextCore& ed)
{
    Buffer* b = ed.store.current_buffer;
    TextWindow* cw = ed.store.current_window;
    if (b->modes & MODE_VIEW)
        return ed.text_refuse_view_mode();
    Line* lp = cw->dot_line;
    int32_t o = cw->dot_offset;
    // At the end of a line there is nothing to take away, so the written character makes the line
    // longer.
    if (lp == b->header || o >= lp->used)
        return Status::True;
    int32_t tab = ed.vars.hardtab;
    // With a hardtab of 8, a tab at offset 3 stays and the new character goes in before it; one at
    // offset 7 is removed.
    if (lp->at(o) == '\t' && tab != 0 && o % tab != tab - 1)
        return Status::True;
    return delete_chars(ed, next_char_offset(ed.store, lp, o) - o, false);
}

Status overwrite_char(TextCore& ed, int c)
{
    Status s = clear_for_overwrite(ed);
    return ok(s) ? insert_chars(ed, 1, c) : s;
}

void replace_in_place(TextCore& ed, std::string_view text)
{
    TextWindow* w = ed.store.current_window;
    int32_t start = w->dot_offset;
    char* t = w->dot_line->text();
    for (size_t i = 0; i < text.size(); ++i) {
        int32_t at = start + static_cast<int32_t>(i);
        w->dot_offset = at;
        undo_record(ed, UNDO_REPC, 1, static_cast<unsigned char>(t[at]), text.substr(i, 1));
        t[at] = text[i];
    }
    columns_changed(ed, w->dot_line, start);
    w->dot_offset = start;
    // In UTF-8 text the characters may have moved within the bytes: a point
    // or mark that stood inside them goes back to its character's start.
    if (ed.store.utf8) {
        const Line* lp = w->dot_line;
        const int32_t end = start + static_cast<int32_t>(text.size());
        auto onto_start = [&](const Line* l, int32_t& o) {
            if (l == lp && o > start && o < end)
                while (o > start && (static_cast<unsigned char>(t[o]) & 0xC0) == 0x80)
                    --o;
        };
        auto fix = [&](Position& p) {
            onto_start(p.dot_line, p.dot_offset);
            for (int i = 0; i < NMARKS; ++i)
                onto_start(p.mark_lines[i], p.mark_offsets[i]);
        };
        for_each_window(ed.store, [&](TextWindow& other) { fix(other); });
        for (Buffer* b = ed.store.buffer_list; b; b = b->next)
            if (b->window_count == 0)
                fix(*b);
    }
}

Status replace_char_at_point(TextCore& ed, int32_t len, std::string_view text)
{
    TextWindow* w = ed.store.current_window;
    if (static_cast<size_t>(len) == text.size()) {
        replace_in_place(ed, text);
        mark_buffer_changed(ed, WIN_HARD);
        return Status::True;
    }
    int32_t start = w->dot_offset;
    Status s = delete_chars(ed, len, false);
    if (ok(s))
        s = insert_text(ed, text);
    // The insertion may have moved the line to a larger record; the text
    // holds no line end, so point is still on it.
    if (ok(s))
        w->dot_offset = start;
    return s;
}

// One UTF-8 character of text over the character at point (a tab only at its last position).
static Status overwrite_utf8(TextCore& ed, std::string_view ch)
{
    Status s = clear_for_overwrite(ed);
    return ok(s) ? insert_text(ed, ch) : s;
}

Status overwrite_text(TextCore& ed, std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        char ch = text[i];
        // In UTF-8 a character of several bytes must be replaced as a whole; a step of one byte
        // would leave pieces of the old or the new one. A '\r' overwrites nothing and splits the
        // line.
        size_t next = ed.store.utf8 ? char_next(text, i, true) : i + 1;
        bool utf8_char = ed.store.utf8 && (next > i + 1 || static_cast<unsigned char>(ch) >= 0x80);
        Status s = ch == '\r'   ? insert_newline(ed)
                   : utf8_char ? overwrite_utf8(ed, text.substr(i, next - i))
                               : overwrite_char(ed, static_cast<unsigned char>(ch));
        i = next;
        if (!ok(s)) {
            ed.text_message("%%Out of memory while overwriting");
            return s;
        }
    }
    return Status::True;
}

Status append_line(TextCore& ed, Buffer* b, std::string_view text)
{
    if (text.size() > static_cast<size_t>(INT32_MAX))
        return Status::False;
    Line* lp = line_alloc(ed, static_cast<int32_t>(text.size()));
    if (!lp)
        return Status::False;
    std::memcpy(lp->text(), text.data(), text.size());
    link_before(lp, b->header);
    ++b->line_count;
    if (b->dot_line == b->header)
        b->dot_line = lp;
    return Status::True;
}

std::string current_line_text(TextCore& ed)
{
    const Line* lp = ed.store.current_window->dot_line;
    if (lp == ed.store.current_buffer->header)
        return {};
    return std::string(text_prefix(line_view(lp), 127, ed.store.utf8)); // a UTF-8 character whole or not at all
}

} // namespace kavro
