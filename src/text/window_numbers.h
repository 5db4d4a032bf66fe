#pragma once
// The line number of each window's top line, kept as lines come and go
// above it, so that numbering a window that does not move counts no lines.
#include "text/undo.h"

namespace kavro {

// A change of b's text, told before it is made (as the change observer is).
void window_numbers_change(TextCore& ed, Buffer& b, const TextChange& change);
// Every number of b's windows is unknown (the text was emptied or renumbered).
void window_numbers_forget(TextCore& ed, const Buffer& b);

} // namespace kavro

namespace kavro {

// The soft-wrap tops of the windows whose top line is lp: its text changed
// from offset `from` on, it moved to the bigger copy nl, or it is freed.
void window_tops_changed(TextCore& ed, const Line* lp, int32_t from);
void window_tops_moved(TextCore& ed, const Line* lp, const Line* nl);
void window_tops_forget(TextCore& ed, const Line* lp);

} // namespace kavro
