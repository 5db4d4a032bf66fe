#include "text/column.h"

#include <cassert>
#include <cstring>

#include "text/chars.h"
#include "text/text_core.h"
#include "text/window_numbers.h"

namespace kavro {

int column_after(int col, int c, int32_t hardtab, bool disphigh)
{
    c &= 0xFF;
    if (c == '\t' && hardtab > 0) {
        int64_t next = static_cast<int64_t>(col) + hardtab - col % hardtab;
        return next < COLUMN_MAX ? static_cast<int>(next) : COLUMN_MAX;
    }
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
    return col + glyph_of(text.substr(start, next - start), ed.store.emoji_widths).width;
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

// Walks from offset i, where the column is col, to end (at most the line's
// end); i is left where the walk stands: at end, or past it when a
// character reaches over end.
int walk_from(const TextCore& ed, const Line* lp, int32_t& i, int col, int32_t end, bool leading_only)
{
    if (end > lp->used)
        end = lp->used;
    while (i < end) {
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

int walk_columns(const TextCore& ed, const Line* lp, int32_t end, bool leading_only)
{
    int32_t i = 0;
    return walk_from(ed, lp, i, 0, end, leading_only);
}

// offset_at_column's walk, from offset i where the column is c.
int32_t walk_to_column(const TextCore& ed, const Line* lp, int32_t i, int32_t c, int32_t col, int32_t& start_col)
{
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

using Entry = ColumnCache::Entry;

Entry* set_of(ColumnCache& cc, const Line* lp)
{
    uint64_t hash = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(lp)) * 0x9E3779B97F4A7C15ull;
    return &cc.entries[static_cast<size_t>(hash >> 32) % ColumnCache::SETS * ColumnCache::WAYS];
}

// The cache, emptied first when a setting that widths depend on changed.
ColumnCache& settled_cache(TextCore& ed)
{
    ColumnCache& cc = ed.columns;
    cc.utf8 = ed.store.utf8;
    if (cc.hardtab != ed.vars.hardtab || cc.disphigh != ed.vars.disphigh || cc.emoji_widths != ed.store.emoji_widths) {
        cc.entries.fill(Entry{});
        cc.emoji_widths = ed.store.emoji_widths;
        cc.hardtab = ed.vars.hardtab;
        cc.disphigh = ed.vars.disphigh;
    }
    return cc;
}

// Keeps (offset, column) of lp in place of the entry of its set used least
// lately. An entry that a walk went on from is not counted as used, so that
// the one found past it, and not another line's, takes the place of the
// older one when the set is full.
void remember(ColumnCache& cc, const Line* lp, int32_t offset, int32_t column, bool utf8)
{
    if (offset <= 0)
        return;
    Entry* set = set_of(cc, lp);
    Entry* victim = set;
    for (size_t k = 0; k < ColumnCache::WAYS; ++k) {
        Entry& e = set[k];
        if (e.line == lp && e.offset == offset && e.utf8 == utf8) {
            e.last_use = ++cc.clock;
            return;
        }
        if (e.last_use < victim->last_use)
            victim = &e;
    }
    *victim = Entry{lp, offset, column, ++cc.clock, utf8};
}

// Whether the walk from the start of lp still stands at offset `at`, at the
// column it had, after the text changed from offset `from` on. In UTF-8 text
// a character ends where the next code point does not join it, so that code
// point must be as it was too; when the change is right at `at`, an ASCII
// byte on either side keeps the characters apart.
bool still_stands(bool utf8, const Line* lp, int32_t at, int32_t from)
{
    if (at > from)
        return false;
    if (!utf8)
        return true;
    if (at < from)
        return lp->at(at) < 0x80 || from - at >= 4;
    return at == lp->used || (lp->at(at - 1) < 0x80 && lp->at(at) < 0x80);
}

} // namespace

void columns_changed(TextCore& ed, const Line* lp, int32_t from)
{
    ColumnCache& cc = ed.columns;
    Entry* set = set_of(cc, lp);
    for (size_t k = 0; k < ColumnCache::WAYS; ++k)
        if (set[k].line == lp && !still_stands(set[k].utf8, lp, set[k].offset, from))
            set[k] = Entry{};
    window_tops_changed(ed, lp, from);
}

void columns_moved(TextCore& ed, const Line* lp, const Line* nl)
{
    ColumnCache& cc = ed.columns;
    Entry* set = set_of(cc, lp);
    for (size_t k = 0; k < ColumnCache::WAYS; ++k)
        if (set[k].line == lp) {
            Entry moved = set[k];
            set[k] = Entry{}; // the emptied entry is the one remember fills, if nl's set is this one
            remember(cc, nl, moved.offset, moved.column, moved.utf8);
        }
    window_tops_moved(ed, lp, nl);
}

void columns_forget(TextCore& ed, const Line* lp)
{
    Entry* set = set_of(ed.columns, lp);
    for (size_t k = 0; k < ColumnCache::WAYS; ++k)
        if (set[k].line == lp)
            set[k] = Entry{};
    window_tops_forget(ed, lp);
}

int32_t offset_at_column(TextCore& ed, const Line* lp, int32_t col, int32_t& start_col)
{
    ColumnCache& cc = settled_cache(ed);
    Entry* set = set_of(cc, lp);
    Entry* from = nullptr;
    for (size_t k = 0; k < ColumnCache::WAYS; ++k)
        if (set[k].line == lp && set[k].utf8 == cc.utf8 && set[k].column <= col && (!from || set[k].column > from->column))
            from = &set[k];
    int32_t i = from ? from->offset : 0;
    i = walk_to_column(ed, lp, i, from ? from->column : 0, col, start_col);
    remember(cc, lp, i, start_col, cc.utf8);
#ifndef NDEBUG
    int32_t plain_col = 0;
    assert(walk_to_column(ed, lp, 0, 0, col, plain_col) == i && plain_col == start_col &&
           "a cached column outlived a change of its line");
#endif
    return i;
}

int column_of_point(TextCore& ed, bool leading_only)
{
    const TextWindow* w = ed.current_window();
    if (leading_only)
        return walk_columns(ed, w->dot_line, w->dot_offset, true);
    return column_at(ed, w->dot_line, w->dot_offset);
}

int column_at(TextCore& ed, const Line* lp, int32_t offset)
{
    ColumnCache& cc = settled_cache(ed);
    Entry* set = set_of(cc, lp);
    Entry* from = nullptr;
    for (size_t k = 0; k < ColumnCache::WAYS; ++k)
        if (set[k].line == lp && set[k].utf8 == cc.utf8 && set[k].offset <= offset && (!from || set[k].offset > from->offset))
            from = &set[k];
    int32_t i = from ? from->offset : 0;
    int col = from ? from->column : 0;
    if (i < offset && i < lp->used)
        col = walk_from(ed, lp, i, col, offset, false);
    remember(cc, lp, i, col, cc.utf8);
    assert(col == walk_columns(ed, lp, offset, false) && "a cached column outlived a change of its line");
    return col;
}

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
