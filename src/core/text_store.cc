#include "core/text_store.h"

#include <cstdlib>
#include <cstring>

#include "core/editor.h"
#include "core/undo.h"

namespace kavro {

const char* const mode_names[NUM_MODES] = {"WRAP", "CMODE", "SPELL", "EXACT", "VIEW", "OVER",
                                           "MAGIC", "CRYPT", "ASAVE", "REP", "ABBREV"};
const char mode_letters[NUM_MODES + 1] = "WCSEVOMYARB";

// Memory.

static void* system_alloc(Editor& ed, void* block, size_t bytes)
{
    if (ed.store.fail_alloc && ed.store.fail_alloc(bytes))
        return nullptr;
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
            b->last_use = 0;
            continue;
        }
        undo_drop_oldest(b);
        return true;
    }
}

void* editor_alloc(Editor& ed, size_t bytes)
{
    for (;;) {
        if (void* p = system_alloc(ed, nullptr, bytes))
            return p;
        if (!reclaim_undo(ed))
            return nullptr;
    }
}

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

Buffer* least_recent_buffer(Editor& ed)
{
    Buffer* best = nullptr;
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        if (b->last_use > 0 && (!best || b->last_use < best->last_use))
            best = b;
    return best;
}

} // namespace kavro
