/*
 * Moves a text position through a buffer one character at a time, a line end counting as one, and
 * tests the text before point.
 */
#include "commands/command_helpers.h"

namespace kavro {

bool step_back(const Buffer* b, TextPos& p)
{
    if (p.offset > 0) {
        --p.offset;
        return true;
    }
    if (p.line->prev == b->header)
        return false;
    p.line = p.line->prev;
    p.offset = p.line->used;
    return true;
}

bool step_forward(const Buffer* b, TextPos& p)
{
    if (p.line == b->header)
        return false;
    if (p.offset < p.line->used) {
        ++p.offset;
        return true;
    }
    // From the end of the last line this lands on the header at offset 0 and still returns true;
    // only the next call fails.
    p.line = p.line->next;
    p.offset = 0;
    return true;
}

bool only_blanks_before_point(const Editor& ed)
{
    const TextWindow* w = ed.current_window();
    for (int32_t i = 0; i < w->dot_offset && i < w->dot_line->used; ++i) {
        int c = w->dot_line->at(i);
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

} // namespace kavro
