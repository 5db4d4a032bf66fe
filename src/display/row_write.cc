// Writing one changed row: only the span that differs from the physical
// image reaches the terminal, and a long blank tail is erased instead.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "editor/editor.h"

namespace kavro {

// The span from start up to, not including, end begins as the cells that differ and is widened for
// wide characters, colours and highlight. Each cell written is copied to the physical image, so
// the next call compares with what the terminal shows.
void write_row(Editor& ed, int r)
{
    TermDriver& t = ed.term;
    Terminal& term = *t.ops;
    VideoLine* v = virtual_row(ed, r);
    VideoLine* p = physical_row(ed, r);
    int cols = t.cols;
    bool invalid = (p->flags & VL_INVALID) != 0;
    auto same = [&](int c) {
        return v->text[c] == p->text[c] && v->glyphs[c] == p->glyphs[c] && v->roles[c] == p->roles[c];
    };
    int start = 0, end = cols;
    if (!invalid) {
        while (start < cols && same(start))
            ++start;
        while (end > start && same(end - 1))
            --end;
    }
    // A wide character is written whole: never from its right half, never cut.
    auto right_half = [&](int c) { return c < cols && (v->glyphs[c] == GLYPH_RIGHT || p->glyphs[c] == GLYPH_RIGHT); };
    // Both images are checked, since an old wide character may lie under a new narrow one. If only
    // column 6 changed and it is a right half, the span starts at 5. An empty span is left empty.
    if (start < end) {
        while (start > 0 && right_half(start))
            --start;
        while (end < cols && right_half(end))
            ++end;
    }
    // The base colours apply to the whole row, so a change of either rewrites every column.
    if (v->want_fore_color != v->fore_color || v->want_back_color != v->back_color) {
        v->fore_color = v->want_fore_color;
        v->back_color = v->want_back_color;
        start = 0;
        end = cols;
    }
    term.set_fore(v->fore_color);
    term.set_back(v->back_color);
    // The old and new highlights are rewritten together. A row without one holds 999 and 0, which
    // drop out of the minimum and maximum: going from there to 5 and 12 rewrites columns 5 to 11.
    if (v->hl_start != p->hl_start || v->hl_end != p->hl_end) {
        int lo = std::clamp(std::min(v->hl_start, p->hl_start), 0, cols);
        int hi = std::clamp(std::max(v->hl_end, p->hl_end), 0, cols);
        if (lo < hi) {
            if (start >= end) {
                start = lo;
                end = hi;
            } else {
                start = std::min(start, lo);
                end = std::max(end, hi);
            }
        }
        p->hl_start = v->hl_start;
        p->hl_end = v->hl_end;
    }
    if (!invalid && start >= end) {
        v->flags &= ~VL_CHANGED;
        return;
    }
    // A blank run of more than 3 at the end of the span is erased when the
    // row is blank from there to its end and no highlight lies on it.
    int write_end = end;
    // The erase runs to the screen's edge, so the cells past the span must be blank too. On 80
    // columns, with a span from 10 to 60 and text ending before 20, columns 10 to 19 are written
    // and the rest erased.
    if (t.has_erase_eol) {
        bool tail_blank = true;
        for (int c = end; c < cols && tail_blank; ++c)
            tail_blank = v->text[c] == ' ' && v->glyphs[c] == 0 && v->roles[c] == 0;
        int k = end;
        while (k > start && v->text[k - 1] == ' ' && v->glyphs[k - 1] == 0)
            --k;
        bool lit = p->hl_start < p->hl_end && p->hl_end > k;
        if (tail_blank && end - k > 3 && !lit)
            write_end = k;
    }
    move_cursor(ed, r, start);
    bool rev = false;
    uint8_t role = 0; // the role whose colour the terminal has now
    for (int c = start; c < write_end; ++c) {
        bool in = c >= p->hl_start && c < p->hl_end;
        if (in != rev) {
            term.reverse(in ? 1 : 0);
            rev = in;
        }
        if (v->roles[c] != role) {
            role = v->roles[c];
            term.set_fore(role_color(ed, role, v->fore_color));
        }
        // The copy comes before the test for a right half, so that skipped cells are recorded as
        // well.
        p->text[c] = v->text[c];
        p->glyphs[c] = v->glyphs[c];
        p->roles[c] = v->roles[c];
        uint32_t g = v->glyphs[c];
        if (g == GLYPH_RIGHT)
            continue; // drawn with its left half
        if (g != 0) {
            // Glyph numbers count from 1, as 0 marks a plain character, hence the - 1.
            const GlyphTable& table = ed.display.glyph_table;
            int width = table.widths[g - 1];
            term.put_glyph(table.texts[g - 1], width);
            t.cursor_col += width;
            continue;
        }
        term.put_char(static_cast<unsigned char>(v->text[c]));
        ++t.cursor_col;
    }
    if (role != 0)
        term.set_fore(v->fore_color);
    if (write_end < end) {
        // The highlight was found to end before this tail, so this can only turn reverse off,
        // keeping it out of the erased cells.
        bool in = write_end >= p->hl_start && write_end < p->hl_end;
        if (in != rev) {
            term.reverse(in ? 1 : 0);
            rev = in;
        }
        term.erase_eol();
        // From end on, the two images already agree, so the copy can stop there.
        std::memcpy(p->text + write_end, v->text + write_end, static_cast<size_t>(end - write_end));
        std::memset(p->glyphs + write_end, 0, static_cast<size_t>(end - write_end) * sizeof(uint32_t));
        std::memset(p->roles + write_end, 0, static_cast<size_t>(end - write_end));
    }
    v->flags &= ~VL_CHANGED;
    if (rev)
        term.reverse(0);
}

// Makes the physical image match a terminal just erased: blank, unlit and no longer invalid. The
// virtual rows keep their text and are marked changed, so later writes need to send only what
// isn't blank.
void clear_screen_images(Editor& ed)
{
    TermDriver& t = ed.term;
    for (int r = 0; r < t.rows; ++r) {
        VideoLine* v = virtual_row(ed, r);
        VideoLine* p = physical_row(ed, r);
        v->flags |= VL_CHANGED;
        v->fore_color = ed.store.global_fore_color;
        v->back_color = ed.store.global_back_color;
        p->hl_start = 999;
        p->hl_end = 0;
        std::memset(p->text, ' ', static_cast<size_t>(t.cols));
        std::memset(p->glyphs, 0, static_cast<size_t>(t.cols) * sizeof(uint32_t));
        std::memset(p->roles, 0, static_cast<size_t>(t.cols));
        p->flags &= ~VL_INVALID;
    }
    move_cursor(ed, 0, 0);
    t.ops->set_fore(ed.store.global_fore_color);
    t.ops->set_back(ed.store.global_back_color);
    t.ops->reverse(0);
    t.ops->erase_eop();
    clear_message_line(ed);
    ed.msg.message_present = false;
}

} // namespace kavro
