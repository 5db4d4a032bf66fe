// The hooks that run while a buffer is read or written. The hook sees the
// buffer in the current window, whatever window showed before; when it
// returns, the window, its point and the current buffer are what they were,
// so that the read or write goes on with its own buffer whatever the hook
// did (switched buffers, moved between windows, searched).
#include "editor/bindings.h"
#include "editor/editor.h"
#include "text/encoding.h"
#include "text/text_store.h"

namespace kavro {

namespace {

bool line_in(const Buffer* b, const Line* lp)
{
    const Line* p = b->header;
    do {
        if (p == lp)
            return true;
        p = p->next;
    } while (p != b->header);
    return false;
}

// Point and the marks lie in b (a mark may be unset).
bool position_in(const Buffer* b, const Position& p)
{
    if (!p.dot_line || !line_in(b, p.dot_line) || p.dot_offset < 0 || p.dot_offset > p.dot_line->used)
        return false;
    for (size_t i = 0; i < p.mark_lines.size(); ++i)
        if (p.mark_lines[i] &&
            (!line_in(b, p.mark_lines[i]) || p.mark_offsets[i] < 0 || p.mark_offsets[i] > p.mark_lines[i]->used))
            return false;
    return true;
}

int windows_showing(TextStore& ts, const Buffer* b)
{
    int n = 0;
    for_each_window_of(ts, b, [&](TextWindow&) { ++n; });
    return n;
}

bool in_front_screen(const Editor& ed, const TextWindow* w)
{
    if (!ed.current_screen())
        return false;
    for (const TextWindow* p = ed.current_screen()->first_window; p; p = p->next)
        if (p == w)
            return true;
    return false;
}

// Makes w show b at `at` (when that still lies in b) or where b was last
// seen. counted: w is one of b's windows in its window count.
void show_in(Editor& ed, TextWindow* w, Buffer* b, const Position* at, bool counted)
{
    TextStore& ts = ed.store;
    Position where;
    if (w->buffer != b) {
        if (Buffer* old = w->buffer; old && old->window_count > 0 && --old->window_count == 0)
            static_cast<Position&>(*old) = static_cast<const Position&>(*w);
        // A buffer in no window keeps its point up to date; else another
        // window has it.
        where = static_cast<const Position&>(*b);
        bool found = b->window_count == 0 && position_in(b, where);
        for_each_window_of(ts, b, [&](TextWindow& other) {
            if (!found && &other != w) {
                where = static_cast<const Position&>(other);
                found = true;
            }
        });
        w->buffer = b;
        if (counted)
            ++b->window_count;
        if (!at || !position_in(b, *at))
            at = found ? &where : nullptr;
    }
    if (at && position_in(b, *at)) {
        static_cast<Position&>(*w) = *at;
    } else if (!position_in(b, *w)) {
        reset_position(*w);
        w->dot_line = b->first_line();
    }
    if (!w->top_line || !line_in(b, w->top_line))
        w->top_line = w->dot_line;
    w->flags |= WIN_FORCE | WIN_HARD | WIN_MODE;
}

} // namespace

Status run_buffer_hook(Editor& ed, Hook h)
{
    TextStore& ts = ed.store;
    Buffer* target = ts.current_buffer;
    TextWindow* w = ts.current_window;
    if (ed.bindings.hooks[h].kind == BIND_NONE || !target || !w || !w->buffer || !in_front_screen(ed, w))
        return run_hook(ed, h);
    Buffer* shown = w->buffer;
    // A window that is being switched to the buffer is not counted yet.
    bool counted = shown->window_count >= windows_showing(ts, shown);
    Position kept = static_cast<const Position&>(*w);
    Line* kept_top = w->top_line;
    // Neither buffer may go while the hook runs.
    ++target->exec_count;
    ++shown->exec_count;
    if (shown != target)
        show_in(ed, w, target, nullptr, true);

    Status s = run_hook(ed, h);

    --target->exec_count;
    --shown->exec_count;
    // Back to the window the hook started in, or, when the hook took it
    // away, to the one it left current.
    TextWindow* back = in_front_screen(ed, w) ? w : ts.current_window;
    if (back->buffer != shown) {
        // A window's point is kept up to date, a copy is not: it is taken
        // only while it still lies in the buffer.
        if (Buffer* now = back->buffer; now && now->window_count > 0 && --now->window_count == 0)
            static_cast<Position&>(*now) = static_cast<const Position&>(*back);
        back->buffer = nullptr;
        show_in(ed, back, shown, &kept, counted);
        if (back == w && kept_top && line_in(shown, kept_top))
            w->top_line = kept_top;
    }
    // The counts as they were: whatever the hook showed where is counted anew.
    shown->window_count = static_cast<uint8_t>(windows_showing(ts, shown) - (counted ? 0 : 1));
    if (target != shown)
        target->window_count = static_cast<uint8_t>(windows_showing(ts, target));
    ts.current_window = back;
    ed.current_screen()->current_window = back;
    ts.window_list = ed.current_screen()->first_window;
    ts.current_buffer = target;
    take_encoding(ts, target);
    if (ed.up.mark_all_mode_lines)
        ed.up.mark_all_mode_lines(ed);
    return s;
}

} // namespace kavro
