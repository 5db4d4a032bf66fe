// Writing characters into the virtual image: tabs, control characters,
// bytes above 127 and the visible marks for blanks and tabs.
#include <cassert>

#include "display/display.h"
#include "editor/editor.h"
#include "text/column.h"

namespace kavro {

namespace {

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
        v->text[cols - 1] = '$';
    } else if (d.vt_col >= 0) {
        v->text[d.vt_col] = static_cast<char>(c);
    }
    ++d.vt_col;
}

// A control character as '^' and the character XOR 0x40.
void vt_control(Editor& ed, int c)
{
    vt_store(ed, '^');
    vt_store(ed, c ^ 0x40);
}

} // namespace

VideoLine* virtual_row(Editor& ed, int row)
{
    Screen* s = ed.display.selected;
    assert(s && row >= 0 && row < static_cast<int>(s->virtual_image.size()));
    return s->virtual_image[static_cast<size_t>(row)];
}

VideoLine* physical_row(Editor& ed, int row)
{
    Screen* s = ed.display.selected;
    assert(s && row >= 0 && row < static_cast<int>(s->physical_image.size()));
    return s->physical_image[static_cast<size_t>(row)];
}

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
        while ((d.vt_col + d.vt_offset) % ed.vars.hardtab != 0)
            vt_store(ed, ' ');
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

void vt_put_text(Editor& ed, const std::string& text)
{
    for (char c : text)
        vt_put(ed, static_cast<unsigned char>(c));
}

void vt_erase_eol(Editor& ed)
{
    DisplayState& d = ed.display;
    VideoLine* v = virtual_row(ed, d.vt_row);
    for (int c = d.vt_col < 0 ? 0 : d.vt_col; c < ed.term.cols; ++c)
        v->text[c] = ' ';
    d.vt_col = ed.term.cols;
}

int32_t display_width(const Editor& ed, int c, int32_t col)
{
    return column_after(col, c, ed.vars.hardtab, ed.vars.disphigh) - col;
}

int32_t display_column(const Editor& ed, const Line* lp, int32_t offset) { return column_at(ed, lp, offset); }

} // namespace kavro
