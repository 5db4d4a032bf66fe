#pragma once
// The text store: the buffer list, the current buffer, window and screen,
// the case tables and the allocator that gives up undo history when memory
// runs out.
#include <cstddef>
#include <functional>
#include <new>
#include <string>

#include "core/records.h"
#include "core/status.h"

namespace kavro {

struct TextStore {
    Buffer* current_buffer = nullptr;
    TextWindow* current_window = nullptr;
    TextWindow* window_list = nullptr; // first window of the current screen
    Buffer* buffer_list = nullptr;     // ascending byte order of buffer_name at creation
    Screen* screen_list = nullptr;     // the first screen is the current one
    uint32_t global_modes = 0;
    int32_t global_fore_color = 7;
    int32_t global_back_color = 0;
    int32_t buffer_use_counter = 0;

    // Text is UTF-8 ($encoding "UTF-8") or 8-bit ("8BIT"); the host chooses
    // at start-up, the user may change it at any time. Only the character
    // rules read it; the bytes of the buffers never change with it.
    bool utf8 = false;

    unsigned char upper_case_table[256] = {};
    unsigned char lower_case_table[256] = {};

    // Countdowns of line allocation and release for the host's busy tick.
    int alloc_countdown = 0;
    int free_countdown = 0;

    // Test hook: when set and it returns true, the system allocation of that
    // many bytes is treated as failed, so reclaim and out-of-memory paths run.
    std::function<bool(size_t)> fail_alloc;
};

// Memory. Every record of the text store is allocated here.
void* editor_alloc(Editor& ed, size_t bytes);
void* editor_realloc(Editor& ed, void* block, size_t bytes);
void editor_free(void* block);

template <class T> T* editor_new(Editor& ed)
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
Buffer* find_buffer(Editor& ed, const std::string& name, bool create, uint8_t flags);
Status clear_buffer(Editor& ed, Buffer* b);
// The hidden list buffer of that name ("[Buffers]"), made when missing,
// emptied without asking and without a file name, ready to be filled.
Status empty_list_buffer(Editor& ed, const std::string& name, Buffer*& list);
Status switch_to_buffer(Editor& ed, Buffer* b);
Status delete_buffer_record(Editor& ed, Buffer* b);
Buffer* next_visible_buffer(Editor& ed);
Buffer* least_recent_buffer(Editor& ed);
// Whether b is still in the buffer list (a buffer a command may have deleted).
bool buffer_in_list(const Editor& ed, const Buffer* b);
long buffer_size(const Buffer* b); // sum over the lines of used + 1
// Reads the file of a buffer that is not active yet (b is current_buffer).
Status read_buffer_file(Editor& ed, Buffer* b, bool lock);
// Frees every line of the buffer, the hidden narrowed chains included.
void free_buffer_lines(Editor& ed, Buffer* b);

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
char* duplicate_string(Editor& ed, const char* s); // an own copy made with editor_alloc
char* copy_bounded(char* dest, const char* src, size_t n);
void format_right(char* dest, int width, long number);
std::string format_right(int width, long number);

// The list-buffers listing: one buffer's line, and the whole "[Buffers]".
std::string buffer_list_line(Editor& ed, const Buffer* b);
Status fill_buffer_list(Editor& ed, bool all);

// Commands.
Status select_buffer(Editor& ed, bool f, int n);
Status next_buffer(Editor& ed, bool f, int n);
Status pop_buffer(Editor& ed, bool f, int n);
Status delete_buffer(Editor& ed, bool f, int n);
Status name_buffer(Editor& ed, bool f, int n);
Status list_buffers(Editor& ed, bool f, int n);
Status unmark_buffer(Editor& ed, bool f, int n);

} // namespace kavro
