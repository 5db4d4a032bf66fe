#pragma once
// The text store: the buffer list, the current buffer, window and screen,
// the case tables and the allocator that gives up undo history when memory
// runs out.
#include <cstddef>
#include <functional>
#include <map>
#include <new>
#include <string>

#include "text/chars.h"
#include "text/records.h"
#include "text/status.h"

namespace kavro {

struct TextStore {
    Buffer* current_buffer = nullptr;
    TextWindow* current_window = nullptr;
    TextWindow* window_list = nullptr; // first window of the current screen
    Buffer* buffer_list = nullptr;     // ascending byte order of buffer_name at creation
    // Every buffer of the list by name, so that finding one by its name
    // costs no walk of the list; and whether the list is in strictly
    // ascending order of the names (renaming may undo that).
    std::multimap<std::string, Buffer*> buffer_index;
    bool buffer_list_sorted = true;
    Screen* screen_list = nullptr;     // the first screen is the current one
    uint32_t global_modes = 0;
    int32_t global_fore_color = 7;
    int32_t global_back_color = 0;
    int32_t buffer_use_counter = 0;

    // Text is UTF-8 ($encoding "UTF-8") or 8-bit ("8BIT"); the host chooses
    // at start-up, the user may change it at any time. Only the character
    // rules read it; the bytes of the buffers never change with it. Each
    // buffer has an encoding of its own: this is the one of the buffer at
    // hand (see text/encoding.h).
    bool utf8 = false;
    Buffer* encoding_owner = nullptr; // the buffer whose encoding utf8 holds
    bool default_utf8 = false;        // of a buffer made from now on
    // A file read takes UTF-8 when its text is valid UTF-8 or begins with a
    // byte order mark, and 8-bit otherwise (the Windows host's choice);
    // else the buffer keeps its encoding.
    bool encoding_by_file = false;
    // How wide the terminal draws emoji sequences (the terminal host finds out).
    EmojiWidths emoji_widths = EmojiWidths::CLUSTERS;

    unsigned char upper_case_table[256] = {};
    unsigned char lower_case_table[256] = {};

    // Countdowns of line allocation and release for the host's busy tick.
    int alloc_countdown = 0;
    int free_countdown = 0;
    // A window's first row has started within its top line (soft wrap):
    // until then changes of a line need not look at the windows' tops.
    bool mid_line_tops = false;

    // Test hook: when set and it returns true, the system allocation of that
    // many bytes is treated as failed, so reclaim and out-of-memory paths run.
    std::function<bool(size_t)> fail_alloc;
};

// Memory. Every record of the text store is allocated here.
void* editor_alloc(TextCore& ed, size_t bytes);
void* editor_realloc(TextCore& ed, void* block, size_t bytes);
void editor_free(void* block);
// As editor_alloc, with the memory taken by `take` instead of the C heap.
void* editor_alloc_with(TextCore& ed, size_t bytes, const std::function<void*(size_t)>& take);

template <class T> T* editor_new(TextCore& ed)
{
    void* p = editor_alloc(ed, sizeof(T));
    return p ? new (p) T() : nullptr;
}
template <class T> void editor_delete(T* p)
{
    if (p) {
        p->~T();
        editor_free(p);
    }
}

// Case tables (Latin-1).
void init_case_tables(TextStore& ts);
bool is_lower(const TextStore& ts, int c);
bool is_upper(const TextStore& ts, int c);
bool is_letter(const TextStore& ts, int c);
int to_upper(const TextStore& ts, int c);
int to_lower(const TextStore& ts, int c);
int flip_case(const TextStore& ts, int c);

// Buffer list.
Buffer* find_buffer(TextCore& ed, const std::string& name, bool create, uint8_t flags);
// Gives b a new name; it keeps its place in the list.
void rename_buffer(TextCore& ed, Buffer* b, const std::string& name);
// Takes b out of the list (the record itself is not freed).
void unlink_buffer(TextCore& ed, Buffer* b);
// Code that links buffers into the list or names them by hand must call
// this afterwards.
void reindex_buffers(TextCore& ed);
Buffer* next_visible_buffer(TextCore& ed);
Buffer* least_recent_buffer(TextCore& ed);
// Whether b is still in the buffer list (a buffer a command may have deleted).
bool buffer_in_list(const TextCore& ed, const Buffer* b);
long buffer_size(const Buffer* b); // sum over the lines of used + 1
// Frees every line of the buffer, the hidden narrowed chains included.
void free_buffer_lines(TextCore& ed, Buffer* b);
// Point at the start of its line, no marks, first column 0.
void reset_position(Position& p);

// Every window of every screen (the window list while no screen exists yet).
template <class F> void for_each_window(TextStore& ts, F f)
{
    if (ts.screen_list) {
        for (Screen* s = ts.screen_list; s; s = s->next)
            for (TextWindow* w = s->first_window; w; w = w->next)
                f(*w);
    } else {
        for (TextWindow* w = ts.window_list; w; w = w->next)
            f(*w);
    }
}
// Every window, on any screen, that shows b.
template <class F> void for_each_window_of(TextStore& ts, const Buffer* b, F f)
{
    for_each_window(ts, [&](TextWindow& w) {
        if (w.buffer == b)
            f(w);
    });
}

// String helpers.
char* duplicate_string(TextCore& ed, const char* s); // an own copy made with editor_alloc
char* copy_bounded(char* dest, const char* src, size_t n);
void format_right(char* dest, int width, long number);
std::string format_right(int width, long number);


} // namespace kavro
