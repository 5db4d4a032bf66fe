// Writing characters into the virtual image: tabs, control characters,
// bytes above 127 and the visible marks for blanks and tabs.
#include <cassert>

#include "display/display.h"
#include "editor/editor.h"
#include "text/chars.h"
#include "text/column.h"

namespace kavro {

namespace {

// Text becomes cells in the virtual image of the selected screen. vt_move sets the position,
// vt_put, vt_put_cluster and vt_put_text write from it and advance vt_col, and vt_erase_eol blanks
// the rest of the row. They share vt_row, vt_col, vt_left, vt_offset and vt_role in the display
// state, which the caller sets first. vt_col keeps counting outside the shown columns, so clipping
// happens here.
constexpr int TAB_MARK_OEM = 0xAF;
constexpr int TAB_MARK = 0xBB;
constexpr int BLANK_MARK_OEM = 0xFA;
constexpr int BLANK_MARK = 0xB7;

// Stores one cell at vt_col; past the right edge only a '$' remains.
void vt_store(Editor& ed, int c)
{
    DisplayState& d = ed.display;
    int cols = ed.term.cols;
    VideoLine* v = virtual_row(ed, d.vt_row);
    if (d.vt_col >= cols) {
        set_cell(v, cols, cols - 1, '$');
    } else if (d.vt_col >= d.vt_left) {
        set_cell(v, cols, d.vt_col, static_cast<char>(c));
        v->roles[d.vt_col] = c == ' ' ? 0 : d.vt_role; // the colour of a blank does not show
    }
    // Counts even when no cell was stored: text that starts at a negative column has to advance
    // until it reaches vt_left.
    ++d.vt_col;
}

// A control character as '^' and the character XOR 0x40.
void vt_control(Editor& ed, int c)
{
    vt_store(ed, '^');
    // 1 shows as ^A and 127 as ^?.
    vt_store(ed, c ^ 0x40);
}

} // namespace

// Overwriting one half of a wide character blanks the other half, so no half is left behind. The
// role is reset too, so callers set it afterwards.
void set_cell(VideoLine* v, int cols, int col, char c)
{
    if (v->glyphs[col] == GLYPH_RIGHT && col > 0) {
        v->text[col - 1] = ' ';
        v->glyphs[col - 1] = 0;
        v->roles[col - 1] = 0;
    } else if (v->glyphs[col] != 0 && col + 1 < cols && v->glyphs[col + 1] == GLYPH_RIGHT) {
        v->text[col + 1] = ' ';
        v->glyphs[col + 1] = 0;
        v->roles[col + 1] = 0;
    }
    v->text[col] = c;
    v->glyphs[col] = 0;
    v->roles[col] = 0;
}

uint32_t glyph_number(DisplayState& d, std::string_view text, int width)
{
    GlyphTable& t = d.glyph_table;
    std::string key(text);
    auto it = t.numbers.find(key);
    if (it != t.numbers.end())
        return it->second;
    t.texts.push_back(key);
    t.widths.push_back(static_cast<uint8_t>(width));
    // Taken after the push, so numbers start at 1 and 0 stays free for a plain cell; the text of
    // number n is at index n - 1.
    uint32_t n = static_cast<uint32_t>(t.texts.size());
    t.numbers.emplace(std::move(key), n);
    return n;
}

void vt_put_cluster(Editor& ed, std::string_view cluster)
{
    DisplayState& d = ed.display;
    if (cluster.size() == 1 && static_cast<unsigned char>(cluster[0]) < 0x80) {
        vt_put(ed, static_cast<unsigned char>(cluster[0]));
        return;
    }
    Glyph g = glyph_of(cluster, ed.store.emoji_widths);
    if (g.escaped) {
        for (char c : g.escape)
            vt_store(ed, static_cast<unsigned char>(c));
        return;
    }
    int cols = ed.term.cols;
    if (d.vt_col >= cols || (d.vt_col < d.vt_left && d.vt_col + g.width <= d.vt_left)) {
        for (int i = 0; i < g.width; ++i)
            vt_store(ed, ' '); // counted, not shown ('$' past the right edge)
        return;
    }
    VideoLine* v = virtual_row(ed, d.vt_row);
    if (d.vt_col < d.vt_left || d.vt_col + g.width > cols) {
        // Half of a wide character at an edge: the continuation mark at the
        // right edge, a blank at the left.
        if (d.vt_col < d.vt_left) {
            // With vt_left 4, vt_col 3 and width 2, the blank lands in column 4 and vt_col ends at
            // 5, as if the whole character had been written.
            d.vt_col = d.vt_left;
            vt_store(ed, ' ');
        } else {
            set_cell(v, cols, cols - 1, '$');
            d.vt_col += g.width;
        }
        return;
    }
    std::string shown = g.lone_mark ? " " + std::string(cluster) : std::string(cluster);
    uint32_t n = glyph_number(d, shown, g.width);
    // Every cell is cleared before any glyph is set: set_cell on the right half could otherwise
    // take the new left half for part of an old wide character and wipe it.
    for (int k = 1; k < g.width; ++k)
        set_cell(v, cols, d.vt_col + k, '\0');
    set_cell(v, cols, d.vt_col, '\0');
    v->glyphs[d.vt_col] = n;
    v->roles[d.vt_col] = d.vt_role;
    for (int k = 1; k < g.width; ++k) {
        v->glyphs[d.vt_col + k] = GLYPH_RIGHT;
        v->roles[d.vt_col + k] = d.vt_role;
    }
    d.vt_col += g.width;
}

VideoLine* virtual_row(Editor& ed, int row)
{
    Screen* s = ed.display.selected;
    // The range is checked by assert alone, so it goes unchecked when NDEBUG is defined.
    assert(s && row >= 0 && row < static_cast<int>(s->virtual_image.size()));
    return s->virtual_image[static_cast<size_t>(row)];
}

VideoLine* physical_row(Editor& ed, int row)
{
    Screen* s = ed.display.selected;
    assert(s && row >= 0 && row < static_cast<int>(s->physical_image.size()));
    return s->physical_image[static_cast<size_t>(row)];
}

// col may be negative: with no gutter, a row shown from column 10 whose text starts at column 8
// begins at -2, and two cells are skipped.
void vt_move(Editor& ed, int row, int col)
{
    ed.display.vt_row = row;
    ed.display.vt_col = col;
}

void vt_put(Editor& ed, int c)
{
    DisplayState& d = ed.display;
    c &= 0xFF;
    bool marks = ed.vars.dispwhite && !d.raw_vt_put;
    if (c == '\t' && ed.vars.hardtab > 0) {
        vt_store(ed, marks ? (d.font_is_oem ? TAB_MARK_OEM : TAB_MARK) : ' ');
        int tab = ed.vars.hardtab;
        // Stops are counted in text columns, not screen columns: with hardtab 8, a tab at text
        // column 5 fills three cells.
        while ((d.vt_col + d.vt_offset) % tab != 0) {
            bool past_edge = d.vt_col >= ed.term.cols;
            vt_store(ed, ' ');
            int at = d.vt_col + d.vt_offset;
            if (past_edge && at > 0) { // past the right edge the other blanks are only counted
                // At column 83 with hardtab 8 this adds 5 and reaches 88.
                if (at % tab != 0)
                    d.vt_col += tab - at % tab;
                break;
            }
        }
        return;
    }
    if (d.vt_col >= ed.term.cols) {
        vt_store(ed, c); // lost: only the '$' shows
        return;
    }
    if (ed.vars.disphigh && c > 127) {
        vt_store(ed, '^');
        vt_store(ed, '!');
        c -= 128;
        if (c == '\t' || c < 32 || c == 127)
            vt_control(ed, c);
        else
            vt_store(ed, c);
        return;
    }
    if (c < 32 || c == 127) {
        vt_control(ed, c);
        return;
    }
    if (c == ' ' && marks)
        c = d.font_is_oem ? BLANK_MARK_OEM : BLANK_MARK;
    vt_store(ed, c);
}

void vt_put_text(Editor& ed, std::string_view text)
{
    if (!ed.store.utf8) {
        for (char c : text)
            vt_put(ed, static_cast<unsigned char>(c));
        return;
    }
    for (size_t at = 0; at < text.size();) {
        size_t next = char_next(text, at, true);
        vt_put_cluster(ed, text.substr(at, next - at));
        at = next;
    }
}

void vt_erase_eol(Editor& ed)
{
    DisplayState& d = ed.display;
    VideoLine* v = virtual_row(ed, d.vt_row);
    int cols = ed.term.cols;
    // When vt_col is already past the edge nothing is erased and the '$' stays; cells left of
    // vt_left are never touched.
    for (int c = d.vt_col < d.vt_left ? d.vt_left : d.vt_col; c < cols; ++c)
        set_cell(v, cols, c, ' ');
    d.vt_col = ed.term.cols;
}

// A tab's width depends on col, so 0 will do only for characters whose width does not.
int32_t display_width(const Editor& ed, int c, int32_t col)
{
    return column_after(col, c, ed.vars.hardtab, ed.vars.disphigh) - col;
}

int32_t display_column(Editor& ed, const Line* lp, int32_t offset) { return column_at(ed, lp, offset); }

} // namespace kavro
