// The colour roles of a window's row, from the buffer's syntax.
#include <algorithm>

#include "display/display.h"
#include "editor/editor.h"
#include "syntax/line_states.h"
#include "syntax/syntax.h"
#include "text/line_edit.h"

namespace kavro {

// Gives one role for each of the first count bytes of the line. The array belongs to the display
// and the next call overwrites it; null means that the syntax has no colours for this row.
const uint8_t* line_roles(Editor& ed, const TextWindow& w, const Line* lp, size_t& count)
{
    count = 0;
    Buffer* b = w.buffer;
    if (!b || !lp || lp == b->header)
        return nullptr;
    // A window given colours of its own shows them, not the syntax's.
    if (w.fore_color != ed.store.global_fore_color || w.back_color != ed.store.global_back_color)
        return nullptr;
    // The buffer leaves the set before the callback runs, so a choice that fails or leads back
    // here is not started again.
    if (!ed.syntax.undecided.empty() && ed.syntax.undecided.count(b) && ed.up.choose_syntax_by_text) {
        ed.syntax.undecided.erase(b);
        ed.up.choose_syntax_by_text(ed, b);
    }
    BufferSyntax* bs = buffer_syntax(ed.syntax, b);
    if (!bs)
        return nullptr;
    // With a guard of 100, a line of 250 bytes gets 100 roles; a setting of 0 or less gives none.
    size_t guard = ed.syntax.long_line > 0 ? static_cast<size_t>(ed.syntax.long_line) : 0;
    count = std::min(guard, static_cast<size_t>(lp->used));
    DisplayState& d = ed.display;
    // The array grows but is not shrunk here, so count, not its size, tells how many roles are
    // valid.
    if (d.line_roles.size() < count)
        d.line_roles.resize(count);
    int32_t n = line_number(b, lp);
    if (lex_buffer_line(*bs, b, lp, n, d.line_roles.data(), guard, d.syntax_budget))
        d.syntax_changed_below = true;
    return d.line_roles.data();
}

// The marks must be sorted by line for the binary search. A line without marks hands back roles
// and count untouched, and roles may be null.
const uint8_t* mark_diagnostics(Editor& ed, const std::vector<LspMark>& marks, Buffer* b, const Line* lp,
                                const uint8_t* roles, size_t& count)
{
    int32_t n = line_number(b, lp);
    auto it = std::lower_bound(marks.begin(), marks.end(), n, [](const LspMark& m, int32_t l) { return m.line < l; });
    if (it == marks.end() || it->line != n)
        return roles;
    // A line's roles with the diagnostics over them, as far as the syntax's
    // guard colours (or, without a syntax, as far as such a guard would).
    size_t limit = ed.syntax.long_line > 0 ? static_cast<size_t>(ed.syntax.long_line) : 16384;
    size_t want = std::min(limit, static_cast<size_t>(lp->used));
    std::vector<uint8_t>& out = ed.display.mark_roles;
    out.assign(want, 0);
    if (roles)
        std::copy(roles, roles + std::min(count, want), out.begin());
    // An error wins over a warning in either order. With an error on 2 to 5 and a warning on 4 to
    // 8, ends excluded, columns 2 to 4 show the error and 5 to 7 the warning.
    for (; it != marks.end() && it->line == n; ++it) {
        uint8_t role = it->severity == 1 ? ROLE_DIAGERROR : ROLE_DIAGWARNING;
        size_t end = std::min(want, static_cast<size_t>(std::max(it->end, it->start)));
        for (size_t i = static_cast<size_t>(std::max(it->start, 0)); i < end; ++i)
            if (it->severity == 1 || out[i] != ROLE_DIAGERROR)
                out[i] = role;
    }
    count = want;
    return out.data();
}

bool syntax_idle(Editor& ed)
{
    size_t budget = SYNTAX_IDLE_SLICE;
    bool more = false;
    for (auto& [buffer, bs] : ed.syntax.buffers) {
        if (!bs.provisional || !bs.syntax)
            continue;
        Buffer* b = const_cast<Buffer*>(buffer);
        // The last line a window of the buffer shows.
        int32_t last = 0;
        for (TextWindow* w = ed.store.window_list; w; w = w->next)
            if (w->buffer == b && w->top_line)
                last = std::max(last, line_number(b, w->top_line) + window_height_of(ed, *w));
        if (last > 0) {
            // All buffers draw on one budget. A buffer that can't be finished stays provisional,
            // and the true result tells the caller that work is left.
            if (budget == 0 || !line_start_state(bs, b, last, budget, true)) {
                more = true;
                continue;
            }
            for (TextWindow* w = ed.store.window_list; w; w = w->next)
                if (w->buffer == b)
                    w->flags |= WIN_HARD;
            ed.display.update_pending = true;
        }
        bs.provisional = false;
    }
    return more;
}

int32_t role_color(const Editor& ed, uint8_t role, int32_t fore)
{
    // Role 0 and numbers past the table take the row's own colour, which also keeps the index in
    // range.
    return role == 0 || role >= ROLE_COUNT ? fore : ed.syntax.colors[role];
}

} // namespace kavro
