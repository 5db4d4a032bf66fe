#pragma once
// The virtual and physical screen images and the lazy display update.
#include <cstdint>
#include <string>

namespace kavro {

struct Editor;
struct Screen;
struct Buffer;

constexpr uint32_t VL_INVALID = 0x1;
constexpr uint32_t VL_CHANGED = 0x2;
constexpr uint32_t VL_EXTENDED = 0x4;

struct VideoLine {
    uint32_t flags = 0;
    int32_t fore_color = 7;
    int32_t back_color = 0;
    int32_t want_fore_color = 7;
    int32_t want_back_color = 0;
    int32_t hl_start = 999;
    int32_t hl_end = 0;
    char* text = nullptr; // max_cols characters
};

struct DisplayState {
    int32_t vt_row = 0;
    int32_t vt_col = 0;
    int32_t vt_offset = 0;
    int32_t point_row = 0;
    int32_t point_col = 0;
    int32_t line_shift = 0;
    bool update_pending = false;
    bool full_redraw = true;
    bool display_up = false;
    std::string last_clock_text;
};

void update_display(Editor& ed, int force);
void mark_all_mode_lines(Editor& ed);
void mark_all_windows(Editor& ed);
void ring_bell(Editor& ed);
void clear_message_line(Editor& ed);
void clear_message_line_always(Editor& ed);
void display_shutdown(Editor& ed);
void show_buffer_paged(Editor& ed, Buffer* b);
bool alloc_screen_images(Editor& ed, Screen& s, int rows, int cols);
void free_screen_images(Editor& ed, Screen& s);
bool resize_screen_images(Editor& ed, Screen& s, int rows, int cols);
void select_screen_for_display(Editor& ed, Screen& s);
std::string clock_text(Editor& ed);

} // namespace kavro
