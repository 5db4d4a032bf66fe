#pragma once
// The state of the display: the rows of the screen images and where the
// update stands.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro {

struct Line;
struct Screen;
struct TextWindow;

constexpr uint32_t VL_INVALID = 0x1;  // physical rows: the terminal's row may differ
constexpr uint32_t VL_CHANGED = 0x2;  // virtual rows: differs from what was last written
constexpr uint32_t VL_EXTENDED = 0x4; // virtual rows: the point line shifted sideways
// A paged display ends with a rule of this many dashes.
constexpr int PAGED_RULE_LENGTH = 42;

// A cell of an image holds one byte in `text`, or, in UTF-8 text, one
// character: its glyph number in `glyphs` (0 for a plain byte), and the
// cell to the right of a wide character holds GLYPH_RIGHT.
constexpr uint32_t GLYPH_RIGHT = 0xFFFFFFFF;

struct VideoLine {
    uint32_t flags = 0;
    int32_t fore_color = 7;
    int32_t back_color = 0;
    int32_t want_fore_color = 7;
    int32_t want_back_color = 0;
    int32_t hl_start = 999;
    int32_t hl_end = 0;
    char* text = nullptr; // max_cols characters, no terminator
    uint32_t* glyphs = nullptr; // max_cols glyph numbers
    uint8_t* roles = nullptr;   // max_cols colour roles of a syntax (0: the row's colours)
};

// The UTF-8 characters the images have shown, numbered from 1: each new one
// is added once, so that a cell holds a number instead of the bytes.
struct GlyphTable {
    std::vector<std::string> texts; // texts[i - 1] for glyph i
    std::vector<uint8_t> widths;
    std::unordered_map<std::string, uint32_t> numbers;
};

struct DisplayState {
    int32_t vt_row = 0;
    int32_t vt_col = 0;
    int32_t vt_offset = 0;
    int32_t vt_left = 0; // text is not written left of this column (the gutter's)
    int32_t point_row = 0;
    int32_t point_col = 0;
    int32_t line_shift = 0;
    bool update_pending = false;
    bool full_redraw = true;
    bool display_up = false;
    bool font_is_oem = false; // the screen font uses the OEM glyphs for visible blanks and tabs
    bool paging = false;      // show_buffer_paged is running: mouse movement is not reported
    int32_t prompt_col = -1;  // a listing asked for in a prompt: the prompt's cursor column, where it waits
    bool raw_vt_put = false;  // vt_put writes through itself: no visible-blank marks
    Screen* selected = nullptr; // the screen whose images the display writes
    TextWindow* last_scroll_window = nullptr;
    std::string last_clock_text;
    GlyphTable glyph_table;
    uint8_t vt_role = 0;              // the colour role vt_put gives the cells it writes
    std::vector<uint8_t> line_roles;  // the roles of the line being drawn, a byte each
    std::vector<uint8_t> mark_roles;  // the same with a language server's diagnostics over them
    bool syntax_changed_below = false; // a drawn line's end state changed: the rows below are drawn again
    size_t syntax_budget = 0; // bytes the rest of this update may lex to reach the start of a row
};

} // namespace kavro
