/*
 * Keeps the buffer list, with the memory, case rules and string helpers under it. A failed
 * allocation takes undo entries from the least recently used buffers and tries again, so last_use
 * steers the allocator too. A buffer's text is a ring of lines closed by its header. Point and
 * marks are worked on in the window and saved in the buffer when its last window leaves it.
 * find_buffer makes a record, switch_to_buffer shows it and reads its file if it is not active
 * yet, and delete_buffer_record frees it once no window shows it.
 */
#include "core/text_store.h"

#include <cstdlib>
#include <cstring>

#include "core/editor.h"
#include "core/line_edit.h"
#include "core/undo.h"
#include "files/file_commands.h"
#include "files/line_blocks.h"

namespace kavro {

// The index is the bit number in a modes word: build_mode_line prints entry i when bit 1u << i is
// set, so the order must follow the mode bits.
const char* const mode_names[NUM_MODES] = {"WRAP", "CMODE", "SPELL", "EXACT", "VIEW", "OVER",
                                           "MAGIC", "CRYPT", "ASAVE", "REP", "ABBREV"};
// Parallel to mode_names, with one more byte for the closing NUL. Entry 7, CRYPT, has Y because C
// already stands for CMODE at entry 1.
const char mode_letters[NUM_MODES + 1] = "WCSEVOMYARB";

// Memory.

static void* system_alloc(Editor& ed, void* block, size_t bytes)
{
    if (ed.store.fail_alloc && ed.store.fail_alloc(bytes))
        return nullptr;
    // A null block means a fresh allocation. When realloc fails the old block stays valid, so
    // editor_realloc can try again with the same pointer.
    return block ? std::realloc(block, bytes) : std::malloc(bytes);
}

// Gives up the oldest undo entry of the least recently used buffer that has
// history left; false when no buffer has any.
static bool reclaim_undo(Editor& ed)
{
    for (;;) {
        Buffer* b = least_recent_buffer(ed);
        if (!b)
            return false;
        if (b->undo_count == 0) {
            // Zero takes the buffer out of least_recent_buffer's choice, so the next pass finds
            // another one and the loop comes to an end. switch_to_buffer stamps it again later.
            b->last_use = 0;
            continue;
        }
        undo_drop_oldest(b);
        return true;
    }
}

// Each failed try costs one undo entry: if room appears only after three are dropped, the fourth
// try succeeds. Null comes back only when reclaim_undo finds nothing more to give, so callers must
// still test for it.
void* editor_alloc(Editor& ed, size_t bytes)
{
    for (;;) {
        if (void* p = system_alloc(ed, nullptr, bytes))
            return p;
        if (!reclaim_undo(ed))
            return nullptr;
    }
}

// Works as editor_alloc does. On a null result the old block is untouched and still belongs to the
// caller.
void* editor_realloc(Editor& ed, void* block, size_t bytes)
{
    for (;;) {
        if (void* p = system_alloc(ed, block, bytes))
            return p;
        if (!reclaim_undo(ed))
            return nullptr;
    }
}

void editor_free(void* block) { std::free(block); }

// Case tables.

void init_case_tables(TextStore& ts)
{
    // Zero in a table means "not a letter of this case", which is what is_lower and is_upper test,
    // so both tables start cleared.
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
    // Mapped to itself: the nonzero entry makes the sharp s count as lower case, while to_upper
    // leaves it as it is. 0xFF below is treated the same way.
    ts.upper_case_table[0xDF] = 0xDF;
    up(0xE0, 0xEF, 0x20);
    // The range stops at 0xF6 because 0xF7 is the division sign, not a letter. In the other table
    // 0xD7, the multiplication sign, is left out likewise.
    up(0xF1, 0xF6, 0x20);
    up(0xF8, 0xFD, 0x20);
    ts.upper_case_table[0xFF] = 0xFF;
    low('A', 'Z', 0x20);
    low(0xC0, 0xCF, 0x20);
    low(0xD1, 0xD6, 0x20);
    low(0xD8, 0xDC, 0x20);
}

// The mask lets a plain signed char be passed: -23 becomes 0xE9, which to_upper turns into 0xC9.
// Results are in 0 to 255 for the same reason.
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

// Compares addresses only and never reads through b, so it may be asked about a buffer that has
// already been freed.
bool buffer_in_list(const Editor& ed, const Buffer* b)
{
    for (const Buffer* p = ed.store.buffer_list; p; p = p->next)
        if (p == b)
            return true;
    return false;
}

Buffer* least_recent_buffer(Editor& ed)
{
    Buffer* best = nullptr;
    // Buffers with last_use 0 are passed over. On a tie the one earlier in the list wins.
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        if (b->last_use > 0 && (!best || b->last_use < best->last_use))
            best = b;
    return best;
}

} // namespace kavro

// The buffer list.

namespace kavro {

// Leaves dot_line alone: the caller must point it at a line that exists, as both callers do with
// the header.
static void reset_position(Position& p)
{
    p.dot_offset = 0;
    p.mark_lines.fill(nullptr);
    p.mark_offsets.fill(0);
    p.first_column = 0;
}

// An existing buffer is returned as it stands; flags count only when a new one is made. Null means
// not found with create off, or out of memory.
Buffer* find_buffer(Editor& ed, const std::string& name, bool create, uint8_t flags)
{
    TextStore& ts = ed.store;
    for (Buffer* b = ts.buffer_list; b; b = b->next)
        if (b->buffer_name == name)
            return b;
    if (!create)
        return nullptr;
    Buffer* b = editor_new<Buffer>(ed);
    if (!b)
        return nullptr;
    // The header is allocated before the list is touched, so a failure here has only the bare
    // record to undo.
    Line* header = line_alloc(ed, 0);
    if (!header) {
        editor_delete(b);
        return nullptr;
    }
    // An empty buffer is a header linked to itself, so walks that stop at the header need no
    // special case for it.
    header->next = header->prev = header;

    // Insert in ascending byte order; renaming later does not move a buffer.
    if (!ts.buffer_list || ts.buffer_list->buffer_name.compare(name) > 0) {
        b->next = ts.buffer_list;
        ts.buffer_list = b;
    } else {
        Buffer* after = ts.buffer_list;
        // Stops before the first greater name: with "a" and "c" in the list, "b" goes after "a".
        while (after->next && after->next->buffer_name.compare(name) <= 0)
            after = after->next;
        b->next = after->next;
        after->next = b;
    }

    b->header = header;
    // Takes the counter without raising it, so the new buffer ranks level with the one switched to
    // last.
    b->last_use = ts.buffer_use_counter;
    // Active means there is no file left to read; switch_to_buffer reads only when this is 0.
    b->active = 1;
    b->dot_line = header;
    reset_position(*b);
    b->flags = flags;
    b->modes = ts.global_modes;
    b->buffer_name = name;
    b->param_count = -1;
    return b;
}

Status empty_list_buffer(Editor& ed, const std::string& name, Buffer*& list)
{
    // BUF_HIDDEN is given only if the buffer is made here; one that already has this name keeps
    // its own flags.
    list = find_buffer(ed, name, true, BUF_HIDDEN);
    if (!list)
        return Status::False;
    list->flags &= static_cast<uint8_t>(~BUF_CHANGED); // so that clearing asks nothing
    Status s = clear_buffer(ed, list);
    if (s != Status::True)
        return s;
    list->file_name.clear();
    return Status::True;
}

Status clear_buffer(Editor& ed, Buffer* b)
{
    if (!(b->flags & BUF_HIDDEN) && (b->flags & BUF_CHANGED)) {
        // Only a changed buffer that is not hidden asks. An answer other than 1 leaves the buffer
        // untouched and returns False.
        int answer = ed.host.ask_yes_no(ed, "Discard changes");
        if (answer != 1)
            return Status::False;
    }
    b->flags &= static_cast<uint8_t>(~BUF_CHANGED);
    // line_free has to unlink the line it is given, since the loop ends only when the header
    // points to itself again.
    while (b->header->next != b->header)
        line_free(ed, b->header->next);
    // The lines hidden by narrowing go too: a cleared buffer is wide.
    free_buffer_lines(ed, b);
    b->flags &= static_cast<uint8_t>(~BUF_NARROWED);
    // The header is the one line left, so point must go there, and the marks are dropped because
    // their lines are gone.
    b->dot_line = b->header;
    reset_position(*b);
    // The old entries describe text that no longer exists, so they go before the clearing itself
    // is noted.
    undo_clear(ed, b);
    undo_note_cleared(ed, b);
    return Status::True;
}

// Copies point, marks and first column from the windows of other screens
// that show the buffer, the last screen in the list winning.
static void take_position_from_other_window(Editor& ed, Buffer* b)
{
    TextWindow* cur = ed.store.current_window;
    for (Screen* s = ed.store.screen_list; s; s = s->next)
        for (TextWindow* w = s->first_window; w; w = w->next)
            if (w != cur && w->buffer == b) {
                static_cast<Position&>(*cur) = static_cast<const Position&>(*w);
                // Leaves only the inner loop: the first matching window of a screen counts, and
                // later screens may still overwrite it.
                break;
            }
}

Status switch_to_buffer(Editor& ed, Buffer* b)
{
    TextStore& ts = ed.store;
    TextWindow* w = ts.current_window;
    // Runs while the old buffer is still the current one; HOOK_BUF at the end runs with the new
    // one in place.
    run_hook(ed, HOOK_EXB);

    if (Buffer* old = ts.current_buffer) {
        // When the last window leaves the old buffer, its point and marks are saved there for the
        // next visit. Switching to the buffer already shown passes through here too and gets the
        // same position back below.
        if (old->window_count > 0 && --old->window_count == 0 && w)
            static_cast<Position&>(*old) = static_cast<const Position&>(*w);
    }

    // Raised before it is stored, so this buffer has the highest stamp and is the last to lose
    // undo history.
    b->last_use = ++ts.buffer_use_counter;
    ts.current_buffer = b;
    // The window shows b (at b's saved point) before the file is read, so
    // that the read and its hooks work on a window that is in b.
    if (w) {
        w->buffer = b;
        w->top_line = b->header;
        w->flags |= WIN_FORCE | WIN_HARD | WIN_MODE;
        static_cast<Position&>(*w) = static_cast<const Position&>(*b);
    }
    if (!b->active) {
        // The status of the read is not examined; a lock is asked for
        // unless b is in VIEW mode.
        read_buffer_file(ed, b, !(b->modes & MODE_VIEW));
        b->dot_line = b->first_line();
        b->dot_offset = 0;
        b->active = 1;
        b->modes |= ts.global_modes;
    }

    if (w) {
        // If no other window shows b, its own position is copied again, because a read above has
        // just moved point to the first line. Otherwise the position comes from another window,
        // which is newer than the one saved in b.
        if (b->window_count++ == 0)
            static_cast<Position&>(*w) = static_cast<const Position&>(*b);
        else
            take_position_from_other_window(ed, b);
    }
    run_hook(ed, HOOK_BUF);
    return Status::True;
}

Status delete_buffer_record(Editor& ed, Buffer* b)
{
    // A window on the buffer would be left with pointers to freed lines, so it must be taken off
    // the screen first.
    if (b->window_count != 0) {
        message_write(ed, "Buffer is being displayed");
        return Status::False;
    }
    if (b->exec_count != 0) {
        message_write(ed, "%%Can not kill an executing buffer");
        return Status::False;
    }
    b->param_names.clear();
    unbind_buffer(ed, b);
    undo_clear(ed, b);
    Status s = clear_buffer(ed, b);
    if (s != Status::True)
        return s;
    line_release(ed, b->header);
    Buffer** pp = &ed.store.buffer_list;
    // b must be in the list, as the walk has no test for its end. pp points at the link itself, so
    // the first buffer needs no special case.
    while (*pp != b)
        pp = &(*pp)->next;
    *pp = b->next;
    if (ed.store.current_buffer == b)
        ed.store.current_buffer = nullptr;
    editor_delete(b);
    return Status::True;
}

Buffer* next_visible_buffer(Editor& ed)
{
    Buffer* cur = ed.store.current_buffer;
    Buffer* b = cur ? cur->next : ed.store.buffer_list;
    for (;;) {
        if (!b)
            b = ed.store.buffer_list;
        // The search wraps from the end to the head; coming back to the current buffer means there
        // is no other visible one.
        if (!b || b == cur)
            return nullptr;
        if (!(b->flags & BUF_HIDDEN))
            return b;
        b = b->next;
    }
}

// The extra 1 per line stands for its line end: lines of 3 and 0 bytes give 5. Lines hidden by
// narrowing are not in the ring and are not counted.
long buffer_size(const Buffer* b)
{
    long size = 0;
    for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next)
        size += lp->used + 1;
    return size;
}

void free_buffer_lines(Editor& ed, Buffer* b)
{
    // The next pointer is read before the line is released. The ring ends at the header, the
    // narrowed chains at null.
    auto free_chain = [&ed](Line* lp, const Line* end) {
        while (lp && lp != end) {
            Line* next = lp->next;
            line_release(ed, lp);
            lp = next;
        }
    };
    if (b->header) {
        free_chain(b->header->next, b->header);
        // The header survives as an empty ring, so a second call finds nothing to free. Point and
        // marks are the caller's to reset.
        b->header->next = b->header->prev = b->header;
    }
    free_chain(b->narrow_top, nullptr);
    free_chain(b->narrow_bottom, nullptr);
    b->narrow_top = b->narrow_bottom = nullptr;
}

// String helpers.

char* duplicate_string(Editor& ed, const char* s)
{
    size_t n = std::strlen(s) + 1;
    char* p = static_cast<char*>(editor_alloc(ed, n));
    if (p)
        std::memcpy(p, s, n);
    return p;
}

// dest needs n + 1 bytes: with n 3, "abcdef" gives "abc" and the NUL goes to dest[3].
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
    // Compared as int so that a negative width means no padding. Width 5 turns 42 into three
    // blanks and "42"; a number wider than the field is kept whole.
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
    return digits;
}

// dest must hold the longer of width and the digits, plus the NUL, since a long number is not cut.
void format_right(char* dest, int width, long number)
{
    std::string s = format_right(width, number);
    std::memcpy(dest, s.c_str(), s.size() + 1);
}

} // namespace kavro

namespace kavro {

// Only the file name of b is passed on, so b has to be the current buffer by now, as
// switch_to_buffer sees to.
Status read_buffer_file(Editor& ed, Buffer* b, bool lock) { return read_into_buffer(ed, b->file_name, lock); }

} // namespace kavro
