#include "text/window_numbers.h"

#include "text/text_core.h"
#include "text/text_store.h"

namespace kavro {

void window_numbers_change(TextCore& ed, Buffer& b, const TextChange& change)
{
    const int32_t at = change.line;
    for_each_window_of(ed.store, &b, [&](TextWindow& w) {
        int32_t& top = w.top_number;
        if (top <= 0 || w.number_top != w.top_line)
            return;
        switch (change.kind) {
        case TextChange::NEWLINE: // line `at` is split; which part keeps its record is not told
            if (top > at)
                ++top;
            else if (top == at)
                top = 0;
            break;
        case TextChange::JOIN: // lines `at` and `at` + 1 become one
            if (top > at + 1)
                --top;
            else if (top >= at)
                top = 0;
            break;
        case TextChange::LINES:
            if (top >= at)
                top += change.count;
            break;
        case TextChange::UNLINK:
            if (top >= at + change.count)
                top -= change.count;
            else if (top >= at)
                top = 0; // its line goes
            break;
        default: break; // within a line
        }
    });
}

void window_numbers_forget(TextCore& ed, const Buffer& b)
{
    for_each_window_of(ed.store, &b, [](TextWindow& w) { w.top_number = 0; });
}

// A change at or before the top row's start may move where that row begins
// (a row ends where the character after it no longer fits).
void window_tops_changed(TextCore& ed, const Line* lp, int32_t from)
{
    if (!ed.store.mid_line_tops)
        return;
    for_each_window(ed.store, [&](TextWindow& w) {
        if (w.offset_top == lp && w.top_offset >= from && w.top_offset > 0)
            w.top_resync = true;
    });
}

void window_tops_moved(TextCore& ed, const Line* lp, const Line* nl)
{
    if (!ed.store.mid_line_tops)
        return;
    for_each_window(ed.store, [&](TextWindow& w) {
        if (w.offset_top == lp)
            w.offset_top = nl;
    });
}

void window_tops_forget(TextCore& ed, const Line* lp)
{
    if (!ed.store.mid_line_tops)
        return;
    for_each_window(ed.store, [&](TextWindow& w) {
        if (w.offset_top == lp)
            w.offset_top = nullptr;
    });
}

} // namespace kavro
