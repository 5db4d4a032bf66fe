#pragma once
// The output encoder of the terminal host: cell writes, erases and colours
// become ECMA-48/xterm sequences, collected until the host writes them all
// at once. Positions are terminal cells from 0; whatever falls outside the
// terminal is dropped. A copy of what the terminal shows lets the encoder
// pick the shortest form: a run of writes that is the row's old text shifted
// by a few cells becomes an insert or delete, cursor moves over known text
// rewrite that text, and erasing blank cells sends nothing.
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

int fit_color(int color, int depth);

class TermOutput {
public:
    TermOutput(int rows = 24, int cols = 80) { resize(rows, cols); }
    void resize(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // Bytes above 127 are sent as the UTF-8 form of the Latin-1 character.
    void set_utf8(bool on) { utf8_ = on; }

    void move(int row, int col);
    void put(int c); // one cell at the output position, which advances
    // One UTF-8 character covering width cells at the output position.
    void put_glyph(std::string_view utf8, int width);
    void erase_eol();
    // Clears from the output position to the end of the terminal, or to the
    // end of the row above the last when the last row must be kept.
    void erase_eop(bool keep_last_row);
    // A colour is 0 to 15, 16 to 255 of the 256, or 0x1000000 | rgb.
    void set_fore(int color) { want_.fore = fit_color(color, depth_); }
    void set_back(int color) { want_.back = fit_color(color, depth_); }
    // The colours the terminal shows: 16, 256 or 1 << 24.
    void set_color_depth(int depth) { depth_ = depth; }
    void set_reverse(bool on) { want_.reverse = on; }
    void beep();
    void raw(std::string_view bytes);
    // The terminal's state is no longer known (it was reset or resumed).
    void forget();

    int row() const { return row_; }
    int col() const { return col_; }
    // The pending bytes, ending with the cursor moved to the output position.
    std::string take();

private:
    struct Attributes {
        int fore = 7;
        int back = 0;
        bool reverse = false;
        bool operator==(const Attributes&) const = default;
    };
    struct Cell {
        unsigned char ch = ' ';
        Attributes attr;
        bool known = false;
    };
    Cell& cell(int row, int col) { return shadow_[static_cast<size_t>(row * cols_ + col)]; }
    static bool same_look(const Cell& a, const Cell& b);
    bool inside(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }
    void encode(unsigned char c);
    void place_cursor(int row, int col);
    void apply_attributes(const Attributes& a);
    void flush_span(bool rest_erased);
    bool span_as_insert(bool rest_erased);
    bool span_as_delete(bool rest_erased);
    // The characters, each in its own attributes.
    void write_cells(int row, int col, std::string_view chars, const Attributes* attrs);
    void blank_cells(int row, int from, int to, const Attributes& a);
    bool blank_already(int row, int from, int to, const Attributes& a);

    int rows_ = 0, cols_ = 0;
    bool utf8_ = false;
    int depth_ = 16;
    int row_ = 0, col_ = 0; // the output position
    // Where the terminal's cursor is; unknown after a write into the last column.
    int term_row_ = 0, term_col_ = 0;
    bool term_known_ = false;
    Attributes want_;
    Attributes sent_;
    bool sent_known_ = false;
    std::vector<Cell> shadow_;
    // Consecutive writes on one row, held until it is clear how to send them.
    bool span_open_ = false;
    int span_row_ = 0, span_col_ = 0;
    std::string span_;
    std::vector<Attributes> span_attrs_; // one for each character of the span
    std::string out_;
};

// The SGR colour number of a colour index: 30 to 37 and 90 to 97 in front,
// 40 to 47 and 100 to 107 behind.
int sgr_color(int index, bool background);
// The editor's default colours, GREY text on BLACK, are drawn in the
// terminal's own foreground and background (SGR 39 and 49), so that a light
// theme stays light; any other colour is the SGR colour of its index.
constexpr int DEFAULT_FORE = 7;
constexpr int DEFAULT_BACK = 0;
int sgr_color_or_default(int index, bool background);
// The SGR parameters of any colour: those of the 16 as above, 38;5;n or
// 48;5;n for the 256, 38;2;r;g;b or 48;2;r;g;b for true colour.
std::string sgr_color_text(int color, bool background);
// The colour as a terminal of `depth` colours shows it: the nearest of its
// 256 or of its 16 when it has no more.
int fit_color(int color, int depth);
// The colour depth that COLORTERM and TERM tell of.
int color_depth_of(const char* colorterm, const char* term);

} // namespace kavro
