// The scroll bars of the screen windows: they follow the current window of
// each screen after its update, are disabled while the editor is busy, and
// scroll through the editor's own window commands.
#include <algorithm>

#include "text/line_edit.h"
#include "editor/movement.h"
#include "editor/windows.h"
#include "host/win32/win_host.h"
#include "display/display.h"

namespace kavro {

namespace {

// WM_VSCROLL and WM_HSCROLL carry the thumb position in 16 bits, read back below as a signed
// short, so a larger range could not be reported. In a longer buffer the thumb stops at 32767.
constexpr int BAR_MAX = 32767;

// Needs low <= high, or std::clamp is undefined; the callers pass 1 with at least 2, and 0 with at
// least 1. A bar that already shows these values is left alone, which spares a repaint after each
// update.
void set_bar(HWND w, int bar, int low, int high, int pos)
{
    high = std::min(high, BAR_MAX);
    pos = std::clamp(pos, low, high);
    int now_low = 0, now_high = 0;
    GetScrollRange(w, bar, &now_low, &now_high);
    if (now_low != low || now_high != high) {
        // The range is set without drawing, so that the position set next draws both changes at
        // once.
        SetScrollRange(w, bar, low, high, FALSE);
        SetScrollPos(w, bar, pos, TRUE);
    } else if (GetScrollPos(w, bar) != pos) {
        SetScrollPos(w, bar, pos, TRUE);
    }
}

// The longest line shown in the window, from its top line to the end of the buffer.
int longest_shown(const TextWindow& tw)
{
    // Starting at 1 keeps the range from becoming 0 to 0 over empty lines, which would make
    // Windows hide the bar.
    int longest = 1;
    const Line* h = tw.buffer->header;
    const Line* lp = tw.top_line;
    for (int r = 0; r < tw.rows && lp && lp != h; ++r, lp = lp->next)
        longest = std::max<int>(longest, int32_t{lp->used});
    return longest;
}

} // namespace

void WinHost::update_scroll_bars(Editor& ed, Screen& s, int what)
{
    HWND w = static_cast<HWND>(s.host_window);
    TextWindow* tw = s.current_window ? s.current_window : ed.current_window();
    // For the current screen the editor's own current window wins over the one recorded in the
    // screen.
    if (&s == ed.current_screen() && ed.current_window())
        tw = ed.current_window();
    if (!w || !tw || !tw->buffer || !tw->top_line)
        return;
    if (ed.vars.vscrlbar && (what & 8)) {
        Buffer* b = tw->buffer;
        int lines = line_number(b, b->header); // the lines and the end-of-buffer position
        int top = line_number(b, tw->top_line);
        // The highest top line still fills the window: with 100 lines, lines is 101, and 24 rows
        // give 101 + 1 - 24 = 78, so rows 78 to 101 show. The floor of 2 keeps the bar visible
        // when everything fits.
        set_bar(w, SB_VERT, 1, std::max(2, lines + 1 - tw->rows), top);
    }
    if (ed.vars.hscrlbar && (what & (8 | 2)))
        set_bar(w, SB_HORZ, 0, longest_shown(*tw), tw->first_column);
}

void WinHost::sync_scroll_bar_state()
{
    if (!ed_)
        return;
    bool v = ed_->vars.vscrlbar, h = ed_->vars.hscrlbar;
    bool enable = quiescent();
    // While sleeping, bars_enabled_ keeps its old value, so the difference remains and a later
    // call applies it.
    bool apply_enable = enable != bars_enabled_ && !sleeping_;
    for (Screen* s = ed_->store.screen_list; s; s = s->next) {
        HWND w = static_cast<HWND>(s->host_window);
        if (!w)
            continue;
        if (v != vbar_shown_)
            ShowScrollBar(w, SB_VERT, v);
        if (h != hbar_shown_)
            ShowScrollBar(w, SB_HORZ, h);
        if (apply_enable)
            EnableScrollBar(w, SB_BOTH, enable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    }
    // Stored only after the loop, because each screen's window is compared with the same old
    // state.
    vbar_shown_ = v;
    hbar_shown_ = h;
    if (apply_enable)
        bars_enabled_ = enable;
}

void WinHost::scroll_message(HWND w, UINT msg, WPARAM wp)
{
    if (!ed_ || !quiescent())
        return;
    Editor& ed = *ed_;
    TextWindow* tw = ed.current_window();
    Screen* s = ed.current_screen();
    if (!tw || !s || static_cast<HWND>(s->host_window) != w)
        return; // only the front screen's window takes commands
    int code = LOWORD(wp);
    // The cast keeps the sign of the 16-bit half.
    int thumb = static_cast<short>(HIWORD(wp));
    bool handled = true;
    // Paired with the decrement after the branches; a return in between would leave the level
    // raised.
    ++ed.loop.busy_level; // the commands run as if from a key
    if (msg == WM_VSCROLL) {
        switch (code) {
        case SB_LINEUP: move_window_up(ed, false, 1); break;
        case SB_LINEDOWN: move_window_down(ed, false, 1); break;
        case SB_PAGEUP: previous_page(ed, false, 1); break;
        case SB_PAGEDOWN: next_page(ed, false, 1); break;
        case SB_THUMBTRACK: {
            int now = line_number(tw->buffer, tw->top_line);
            if (thumb != now)
                move_window_down(ed, true, thumb - now);
            break;
        }
        // Other codes, such as the end of a scroll, change nothing and skip the redraw below.
        default: handled = false; break;
        }
        if (handled)
            tw->flags |= WIN_MODE;
    } else {
        int delta = 0;
        switch (code) {
        case SB_LINELEFT: delta = -1; break;
        case SB_LINERIGHT: delta = 1; break;
        case SB_PAGELEFT: delta = -s->cols; break;
        case SB_PAGERIGHT: delta = s->cols; break;
        case SB_THUMBTRACK: delta = thumb - tw->first_column; break;
        default: handled = false; break;
        }
        if (handled) {
            tw->first_column = std::max(0, tw->first_column + delta);
            // The cursor follows into the visible columns but not past its line's end: paging
            // right from column 10 by 80 gives 90, and a cursor at 5 on a line of 30 bytes lands
            // on 30.
            int32_t used = tw->dot_line ? tw->dot_line->used : 0;
            if (tw->dot_offset < tw->first_column)
                tw->dot_offset = std::min(tw->first_column, used);
            if (tw->dot_offset > tw->first_column + s->cols - 2)
                tw->dot_offset = std::min(tw->first_column + s->cols - 2, used);
            tw->flags |= WIN_HARD | WIN_MODE;
        }
    }
    --ed.loop.busy_level;
    if (!handled)
        return;
    caret_hide();
    update_display(ed, 1);
    caret_show();
}

} // namespace kavro
