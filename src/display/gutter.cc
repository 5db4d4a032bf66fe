// The gutter of line numbers at the left of a text window ($linenums).
//
// The window's rows keep their text columns: the gutter only moves them
// right on the screen. The number of the window's top line is counted from
// the buffer's line-number cache, which the line primitives keep next to
// point, or from the nearer end of the buffer, whose lines are counted, so
// numbering costs the rows between the top and point or the end, not the
// file; a window that does not move keeps its number as lines come and go
// above it.
#include <cassert>

#include "display/display.h"
#include "editor/editor.h"
#include "syntax/syntax.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

int digits(int32_t n)
{
    int d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

} // namespace

bool gutter_prepare(Editor& ed, TextWindow& w)
{
    int32_t width = 0;
    if (ed.vars.linenums && w.buffer && w.top_line) {
        // A window whose top did not move keeps its number (see window_numbers.cc).
        if (w.top_line == w.buffer->header) {
            w.top_number = 0;
        } else if (w.number_top != w.top_line || w.top_number <= 0) {
            w.top_number = line_number(w.buffer, w.top_line);
            w.number_top = w.top_line;
        }
        assert(w.top_number == 0 || w.top_number > 1024 || w.top_number == line_number(w.buffer, w.top_line));
        // As wide as the last number the window can show, and a blank.
        int32_t last = w.top_number + window_height_of(ed, w);
        width = digits(last < 99 ? 99 : last) + 1;
        if (width >= ed.term.cols / 2)
            width = 0; // no room for text beside it
    }
    bool changed = width != w.gutter;
    w.gutter = width;
    return changed;
}

int32_t gutter_width(const Editor& ed, const TextWindow& w) { return ed.vars.linenums ? w.gutter : 0; }

void draw_gutter(Editor& ed, const TextWindow& w, int row, const Line* lp)
{
    if (gutter_width(ed, w) == 0)
        return;
    int32_t number = 0;
    if (lp && lp != w.buffer->header && w.top_number > 0)
        number = w.top_number + (row - w.top_row);
    draw_gutter_text(ed, w, row, number > 0 ? std::to_string(number) : std::string(), number);
}

void draw_gutter_text(Editor& ed, const TextWindow& w, int row, const std::string& text, int32_t number)
{
    int32_t g = gutter_width(ed, w);
    if (g == 0)
        return;
    VideoLine* v = virtual_row(ed, row);
    int cols = ed.term.cols;
    int32_t pad = g - 1 - static_cast<int32_t>(text.size());
    for (int32_t c = 0; c < g; ++c) {
        int32_t i = c - pad;
        set_cell(v, cols, c, i >= 0 && i < static_cast<int32_t>(text.size()) ? text[static_cast<size_t>(i)] : ' ');
        v->roles[c] = ROLE_LINENUMBER;
    }
    // A language server's error (E), warning (W) or note (i) on the line
    // takes the blank after its number.
    if (number > 0)
        if (const std::vector<LspMark>* marks = lsp_marks(ed.lsp, w.buffer))
            if (int severity = lsp_line_severity(*marks, number))
            {
                set_cell(v, cols, g - 1, "EWii"[severity - 1]);
                v->roles[g - 1] = severity == 1 ? ROLE_DIAGERROR : ROLE_DIAGWARNING;
            }
}

} // namespace kavro
