#include "text/column.h"

#include "text/chars.h"
#include "text/text_core.h"

namespace kavro {

int column_after(int col, int c, int32_t hardtab, bool disphigh)
{
    c &= 0xFF;
    if (c == '\t' && hardtab > 0)
        return col + hardtab - col % hardtab;
    if (disphigh && c >= 0x80) {
        // Shown as "^!" followed by the low 7 bits; a low tab is "^I".
        col += 2;
        c -= 0x80;
    }
    return col + ((c < 0x20 || c == 0x7F) ? 2 : 1);
}

int column_step(const TextCore& ed, const Line* lp, int32_t& i, int col)
{
    int c = lp->at(i);
    if (!ed.store.utf8 || (c < 0x80 && (i + 1 >= lp->used || lp->at(i + 1) < 0x80))) {
        ++i;
        return column_after(col, c, ed.vars.hardtab, ed.vars.disphigh);
    }
    std::string_view text = line_view(lp);
    size_t start = static_cast<size_t>(i);
    size_t next = char_next(text, start, true);
    i = static_cast<int32_t>(next);
    if (c < 0x80 && next == start + 1)
        return column_after(col, c, ed.vars.hardtab, ed.vars.disphigh);
    return col + glyph_of(text.substr(start, next - start)).width;
}

static int walk_columns(const TextCore& ed, const Line* lp, int32_t end, bool leading_only)
{
    int col = 0;
    if (end > lp->used)
        end = lp->used;
    for (int32_t i = 0; i < end;) {
        int c = lp->at(i);
        if (leading_only && c != ' ' && c != '\t')
            break;
        col = column_step(ed, lp, i, col);
    }
    return col;
}

int column_of_point(TextCore& ed, bool leading_only)
{
    const TextWindow* w = ed.current_window();
    return walk_columns(ed, w->dot_line, w->dot_offset, leading_only);
}

int column_at(const TextCore& ed, const Line* lp, int32_t offset) { return walk_columns(ed, lp, offset, false); }

Status move_to_column(TextCore& ed, int col)
{
    TextWindow* w = ed.current_window();
    const Line* lp = w->dot_line;
    int c = 0;
    int32_t i = 0;
    while (i < lp->used && c < col)
        c = column_step(ed, lp, i, c);
    w->dot_offset = i;
    w->flags |= WIN_MOVE;
    return to_status(c >= col);
}

} // namespace kavro
