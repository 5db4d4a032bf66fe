#include "text/column.h"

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

static int walk_columns(const Line* lp, int32_t end, int32_t hardtab, bool disphigh, bool leading_only)
{
    int col = 0;
    if (end > lp->used)
        end = lp->used;
    for (int32_t i = 0; i < end; ++i) {
        int c = lp->at(i);
        if (leading_only && c != ' ' && c != '\t')
            break;
        col = column_after(col, c, hardtab, disphigh);
    }
    return col;
}

int column_of_point(TextCore& ed, bool leading_only)
{
    const TextWindow* w = ed.current_window();
    return walk_columns(w->dot_line, w->dot_offset, ed.vars.hardtab, ed.vars.disphigh, leading_only);
}

int column_at(const TextCore& ed, const Line* lp, int32_t offset)
{
    return walk_columns(lp, offset, ed.vars.hardtab, ed.vars.disphigh, false);
}

Status move_to_column(TextCore& ed, int col)
{
    TextWindow* w = ed.current_window();
    const Line* lp = w->dot_line;
    int c = 0;
    int32_t i = 0;
    for (; i < lp->used && c < col; ++i)
        c = column_after(c, lp->at(i), ed.vars.hardtab, ed.vars.disphigh);
    w->dot_offset = i;
    w->flags |= WIN_MOVE;
    return to_status(c >= col);
}

} // namespace kavro
