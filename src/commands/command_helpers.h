#pragma once
// Small helpers shared by the character and line commands.
#include "editor/editor.h"

namespace kavro {

// True when the current buffer may not be changed (VIEW mode).
inline bool in_view_mode(const Editor& ed) { return (ed.current_buffer()->modes & MODE_VIEW) != 0; }

// The character at (lp, offset), a line end reading as 13.
inline int char_at(const Line* lp, int32_t offset) { return offset >= lp->used ? 13 : lp->at(offset); }

// A position in a buffer, for scans that leave point alone.
struct TextPos {
    Line* line;
    int32_t offset;
};

// One character back or forward; false at the start or end of the buffer.
bool step_back(const Buffer* b, TextPos& p);
bool step_forward(const Buffer* b, TextPos& p);

// True when every character before point on its line is a blank or a tab.
bool only_blanks_before_point(const Editor& ed);

} // namespace kavro
