#include "text/column.h"

#include <cstring>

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

namespace {

// A byte that takes exactly one column on its own: printable ASCII, and a
// byte above 127 in byte text without $disphigh.
bool plain(unsigned char c, bool high_plain) { return c >= 0x20 && c != 0x7F && (c < 0x80 || high_plain); }

// How many bytes from p on (at most n) are plain; eight bytes are looked
// at together while none of them is a tab, a control character or (unless
// high bytes are plain) a byte above 127.
size_t plain_run(const unsigned char* p, size_t n, bool high_plain)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = ones * 0x80;
    size_t i = 0;
    while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        uint64_t below_blank = (w - ones * 0x20) & ~w & highs;
        uint64_t del = w ^ (ones * 0x7F);
        uint64_t is_del = (del - ones) & ~del & highs;
        if (below_blank | is_del | (high_plain ? 0 : w & highs))
            break;
        i += 8;
    }
    while (i < n && plain(p[i], high_plain))
        ++i;
    return i;
}

// The plain run at offset i of lp, up to end, that takes one column per
// byte: in UTF-8 text the last byte before a character above 127 may begin
// a character with marks, so it is left to column_step.
int32_t one_column_run(const TextCore& ed, const Line* lp, int32_t i, int32_t end)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(lp->text());
    const bool high_plain = !ed.store.utf8 && !ed.vars.disphigh;
    if (!plain(text[i], high_plain))
        return 0;
    int32_t run = static_cast<int32_t>(plain_run(text + i, static_cast<size_t>(end - i), high_plain));
    if (ed.store.utf8 && i + run < lp->used && text[i + run] >= 0x80)
        --run;
    return run;
}

int walk_columns(const TextCore& ed, const Line* lp, int32_t end, bool leading_only)
{
    int col = 0;
    if (end > lp->used)
        end = lp->used;
    for (int32_t i = 0; i < end;) {
        int c = lp->at(i);
        if (leading_only) {
            if (c != ' ' && c != '\t')
                break;
        } else if (int32_t run = one_column_run(ed, lp, i, end); run > 0) {
            col += run;
            i += run;
            continue;
        }
        col = column_step(ed, lp, i, col);
    }
    return col;
}

} // namespace

int32_t offset_at_column(const TextCore& ed, const Line* lp, int32_t col, int32_t& start_col)
{
    int32_t c = 0;
    int32_t i = 0;
    while (i < lp->used) {
        if (int32_t run = one_column_run(ed, lp, i, lp->used); run > 0) {
            if (c + static_cast<int64_t>(run) > col) {
                i += col - c;
                c = col;
                break;
            }
            c += run;
            i += run;
            continue;
        }
        int32_t j = i;
        int next = column_step(ed, lp, j, c);
        if (next > col)
            break;
        c = next;
        i = j;
    }
    start_col = c;
    return i;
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
