/*
 * Keeps the buffer list and a name index beside it, hands out the store's memory, and answers case
 * questions from two tables. The list holds the order and the index gives quick lookup, so
 * creating, renaming and unlinking a buffer must change both; buffer_list_sorted tells whether the
 * index may also place a new buffer. The case functions find no letters until init_case_tables has
 * run.
 */
#include "text/text_store.h"

#include <cassert>
#include <cstdlib>
#include <iterator>
#include <cstring>

#include "text/line_blocks.h"
#include "text/line_edit.h"
#include "text/text_core.h"
#include "text/undo.h"

namespace kavro {

const char* const mode_names[NUM_MODES] = {"WRAP", "CMODE", "SPELL", "EXACT", "VIEW", "OVER",
                                           "MAGIC", "CRYPT", "ASAVE", "REP", "ABBREV"};
const char mode_letters[NUM_MODES + 1] = "WCSEVOMYARB";

// Memory.

// Memory from take, giving up undo history, one command's entries at a
// time, while there is none; the test hook fail_alloc may refuse it first.
// When nothing is left to give up, the command that asked fails.
template <class Take> static void* alloc_reclaiming(TextCore& ed, size_t bytes, Take take)
{
    // Each failed round drops one group and asks again, the hook included, so a hook that keeps
    // refusing empties the history before nullptr comes back.
    for (;;) {
        if (!(ed.store.fail_alloc && ed.store.fail_alloc(bytes)))
            if (void* p = take())
                return p;
        if (!undo_give_up_oldest_group(ed)) {
            undo_note_out_of_memory(ed);
            return nullptr;
        }
    }
}

void* editor_alloc(TextCore& ed, size_t bytes)
{
    return alloc_reclaiming(ed, bytes, [bytes] { return std::malloc(bytes); });
}

void* editor_alloc_with(TextCore& ed, size_t bytes, const std::function<void*(size_t)>& take)
{
    return alloc_reclaiming(ed, bytes, [&] { return take(bytes); });
}

void* editor_realloc(TextCore& ed, void* block, size_t bytes)
{
    // A failed realloc leaves block intact, so the next round may pass it again, and after nullptr
    // the caller still owns it.
    return alloc_reclaiming(ed, bytes, [block, bytes] { return std::realloc(block, bytes); });
}

void editor_free(void* block) { std::free(block); }

// Case tables.

void init_case_tables(TextStore& ts)
{
    // Zero means the byte has no counterpart, which is what is_lower and is_upper test.
    std::memset(ts.upper_case_table, 0, sizeof ts.upper_case_table);
    std::memset(ts.lower_case_table, 0, sizeof ts.lower_case_table);
    auto up = [&](int from, int to, int delta) {
        for (int c = from; c <= to; ++c)
            ts.upper_case_table[c] = static_cast<unsigned char>(c - delta);
    };
    auto low = [&](int from, int to, int delta) {
        for (int c = from; c <= to; ++c)
            ts.lower_case_table[c] = static_cast<unsigned char>(c + delta);
    };
    up('a', 'z', 0x20);
    // A nonzero entry makes 0xDF and 0xFF count as lower case, while to_upper leaves them
    // unchanged.
    ts.upper_case_table[0xDF] = 0xDF;
    up(0xE0, 0xEF, 0x20);
    up(0xF1, 0xF6, 0x20);
    up(0xF8, 0xFD, 0x20);
    ts.upper_case_table[0xFF] = 0xFF;
    low('A', 'Z', 0x20);
    low(0xC0, 0xCF, 0x20);
    low(0xD1, 0xD6, 0x20);
    low(0xD8, 0xDC, 0x20);
}

// The mask lets a sign-extended char index the table: -32 becomes 0xE0, and to_upper then gives
// 0xC0.
bool is_lower(const TextStore& ts, int c) { return ts.upper_case_table[c & 0xFF] != 0; }
bool is_upper(const TextStore& ts, int c) { return ts.lower_case_table[c & 0xFF] != 0; }
bool is_letter(const TextStore& ts, int c) { return is_lower(ts, c) || is_upper(ts, c); }
int to_upper(const TextStore& ts, int c) { return is_lower(ts, c) ? ts.upper_case_table[c & 0xFF] : (c & 0xFF); }
int to_lower(const TextStore& ts, int c) { return is_upper(ts, c) ? ts.lower_case_table[c & 0xFF] : (c & 0xFF); }
int flip_case(const TextStore& ts, int c)
{
    if (is_lower(ts, c))
        return to_upper(ts, c);
    if (is_upper(ts, c))
        return to_lower(ts, c);
    return c & 0xFF;
}

bool buffer_in_list(const TextCore& ed, const Buffer* b)
{
    for (const Buffer* p = ed.store.buffer_list; p; p = p->next)
        if (p == b)
            return true;
    return false;
}

Buffer* least_recent_buffer(TextCore& ed)
{
    Buffer* best = nullptr;
    // A last_use of 0 or less is passed over, the earlier buffer wins a tie, and null means none
    // qualified.
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        if (b->last_use > 0 && (!best || b->last_use < best->last_use))
            best = b;
    return best;
}

} // namespace kavro

// The buffer list.

namespace kavro {

void reset_position(Position& p)
{
    p.dot_offset = 0;
    p.mark_lines.fill(nullptr);
    p.mark_offsets.fill(0);
    p.first_column = 0;
}

namespace {

bool list_sorted(const TextStore& ts)
{
    // Equal names count as unsorted, because the index cannot tell which of them comes last in the
    // list.
    for (const Buffer* b = ts.buffer_list; b && b->next; b = b->next)
        if (b->buffer_name.compare(b->next->buffer_name) >= 0)
            return false;
    return true;
}

// The first buffer of the list with the name, by the index.
Buffer* indexed_buffer(const TextStore& ts, const std::string& name)
{
    auto [lo, hi] = ts.buffer_index.equal_range(name);
    if (lo == hi)
        return nullptr;
    if (std::next(lo) == hi)
        return lo->second;
    // Names given twice (a variable may rename a buffer so): the first in the list.
    for (Buffer* b = ts.buffer_list; b; b = b->next)
        if (b->buffer_name == name)
            return b;
    return nullptr;
}

#ifndef NDEBUG
Buffer* listed_buffer(const TextStore& ts, const std::string& name)
{
    size_t n = 0;
    Buffer* found = nullptr;
    for (Buffer* b = ts.buffer_list; b; b = b->next, ++n)
        if (!found && b->buffer_name == name)
            found = b;
    assert(n == ts.buffer_index.size());
    return found;
}
#endif

} // namespace

// An existing buffer comes back as it is, with flags ignored. A new one gets its record and header
// before anything is linked, so running out of memory leaves list and index untouched.
Buffer* find_buffer(TextCore& ed, const std::string& name, bool create, uint8_t flags)
{
    TextStore& ts = ed.store;
    if (Buffer* b = indexed_buffer(ts, name)) {
        assert(listed_buffer(ts, name) == b);
        return b;
    }
    assert(!listed_buffer(ts, name));
    if (!create)
        return nullptr;
    Buffer* b = editor_new<Buffer>(ed);
    if (!b)
        return nullptr;
    Line* header = line_alloc(ed, 0);
    if (!header) {
        editor_delete(b);
        return nullptr;
    }
    header->next = header->prev = header;

    // Insert in ascending byte order; renaming later does not move a buffer.
    // In a list in order the place is after the name just before the new one.
    auto place = ts.buffer_index.lower_bound(name);
    // With a and c listed, a new b finds place at c, and the entry before it, a, is the buffer to
    // follow. When place is the beginning, the next branch puts the buffer at the head.
    if (ts.buffer_list_sorted && place != ts.buffer_index.begin()) {
        Buffer* after = std::prev(place)->second;
        b->next = after->next;
        after->next = b;
    } else if (!ts.buffer_list || ts.buffer_list->buffer_name.compare(name) > 0) {
        b->next = ts.buffer_list;
        ts.buffer_list = b;
    } else {
        Buffer* after = ts.buffer_list;
        while (after->next && after->next->buffer_name.compare(name) <= 0)
            after = after->next;
        b->next = after->next;
        after->next = b;
    }
    // buffer_list_sorted needs no update: a new name put in its place keeps a sorted list sorted,
    // and an unsorted list stays unsorted.
    ts.buffer_index.emplace_hint(place, name, b);

    b->header = header;
    b->last_use = ts.buffer_use_counter;
    b->active = 1;
    b->dot_line = header;
    reset_position(*b);
    b->flags = flags;
    b->modes = ts.global_modes;
    b->utf8 = ts.default_utf8;
    b->buffer_name = name;
    b->param_count = -1;
    return b;
}

void rename_buffer(TextCore& ed, Buffer* b, const std::string& name)
{
    TextStore& ts = ed.store;
    // The entry is looked up under the old name, so this must come before buffer_name changes, and
    // it is matched by pointer since another buffer may share the name.
    auto [lo, hi] = ts.buffer_index.equal_range(b->buffer_name);
    for (auto it = lo; it != hi; ++it)
        if (it->second == b) {
            ts.buffer_index.erase(it);
            break;
        }
    b->buffer_name = name;
    ts.buffer_index.emplace(name, b);
    ts.buffer_list_sorted = list_sorted(ts);
}

void unlink_buffer(TextCore& ed, Buffer* b)
{
    TextStore& ts = ed.store;
    // pp holds the address of the link to change, so the head needs no case of its own; a buffer
    // not in the list leaves everything as it was.
    Buffer** pp = &ts.buffer_list;
    while (*pp && *pp != b)
        pp = &(*pp)->next;
    if (!*pp)
        return;
    *pp = b->next;
    b->next = nullptr;
    auto [lo, hi] = ts.buffer_index.equal_range(b->buffer_name);
    for (auto it = lo; it != hi; ++it)
        if (it->second == b) {
            ts.buffer_index.erase(it);
            break;
        }
    // Removal cannot disorder a sorted list but may mend an unsorted one: a, z, c without z is in
    // order again.
    if (!ts.buffer_list_sorted)
        ts.buffer_list_sorted = list_sorted(ts);
}

void reindex_buffers(TextCore& ed)
{
    TextStore& ts = ed.store;
    ts.buffer_index.clear();
    for (Buffer* b = ts.buffer_list; b; b = b->next)
        ts.buffer_index.emplace(b->buffer_name, b);
    ts.buffer_list_sorted = list_sorted(ts);
}

Buffer* next_visible_buffer(TextCore& ed)
{
    Buffer* cur = ed.store.current_buffer;
    Buffer* b = cur ? cur->next : ed.store.buffer_list;
    for (;;) {
        if (!b)
            b = ed.store.buffer_list;
        if (!b || b == cur)
            return nullptr;
        if (!(b->flags & BUF_HIDDEN))
            return b;
        b = b->next;
    }
}

long buffer_size(const Buffer* b)
{
    long size = 0;
    // Only the ring is counted, not the chains hidden by narrowing; a line abc and an empty one
    // give 4 + 1 = 5.
    for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next)
        size += lp->used + 1;
    return size;
}

// The header survives as an empty ring. Points, marks and number_line are not reset here, so the
// caller must not use them until they are.
void free_buffer_lines(TextCore& ed, Buffer* b)
{
    auto free_chain = [&ed](Line* lp, const Line* end) {
        while (lp && lp != end) {
            Line* next = lp->next;
            line_release(ed, lp);
            lp = next;
        }
    };
    if (b->header) {
        free_chain(b->header->next, b->header);
        b->header->next = b->header->prev = b->header;
    }
    free_chain(b->narrow_top, nullptr);
    free_chain(b->narrow_bottom, nullptr);
    b->narrow_top = b->narrow_bottom = nullptr;
}

// String helpers.

char* duplicate_string(TextCore& ed, const char* s)
{
    size_t n = std::strlen(s) + 1;
    char* p = static_cast<char*>(editor_alloc(ed, n));
    if (p)
        std::memcpy(p, s, n);
    return p;
}

// dest needs n + 1 bytes: with n 3, hello is cut to hel and the terminator goes to dest[3].
char* copy_bounded(char* dest, const char* src, size_t n)
{
    size_t i = 0;
    for (; i < n && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = '\0';
    return dest;
}

std::string format_right(int width, long number)
{
    std::string digits = std::to_string(number);
    // The cast keeps the comparison signed, so a zero or negative width adds no blanks. A long
    // number is not cut: width 2 with 12345 gives all five digits.
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
    return digits;
}

// dest must hold the longer of width and the digits, plus the terminator.
void format_right(char* dest, int width, long number)
{
    std::string s = format_right(width, number);
    std::memcpy(dest, s.c_str(), s.size() + 1);
}

} // namespace kavro
