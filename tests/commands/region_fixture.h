/*
 * Places mark 0 from a picture and reports where a mark stands. set_region first lets set_text
 * rebuild the buffer and point, and only then walks the new lines to the mark's place, since a
 * line found earlier would belong to the old text.
 */
#pragma once
// The text fixture with a mark: in a picture, '@' stands for mark 0 and '|'
// for point.
#include <string>

#include "commands/text_fixture.h"

namespace kavro::testing {

class RegionTest : public TextTest {
protected:
    void set_region(const std::string& picture)
    {
        std::string text = picture;
        size_t at = text.find('@');
        if (at != std::string::npos)
            text.erase(at, 1);
        set_text(text);
        TextWindow* w = ed.current_window();
        w->mark_lines[0] = nullptr;
        if (at == std::string::npos)
            return;
        std::string before = picture.substr(0, at);
        // A '|' ahead of the mark is not part of the text and must not be counted: "ab|cd@ef"
        // gives offset 4, not 5.
        size_t bar = before.find('|');
        if (bar != std::string::npos)
            before.erase(bar, 1);
        Line* lp = ed.current_buffer()->first_line();
        int32_t offset = 0;
        for (char c : before) {
            if (c == '\n') {
                lp = lp->next;
                offset = 0;
            } else {
                ++offset;
            }
        }
        w->mark_lines[0] = lp;
        w->mark_offsets[0] = offset;
    }

    // Where mark 0 is, as "line:offset" counted from line 1.
    std::string mark_place(int mark = 0)
    {
        const TextWindow* w = ed.current_window();
        const Buffer* b = ed.current_buffer();
        int n = 1;
        for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next, ++n)
            if (lp == w->mark_lines[static_cast<size_t>(mark)])
                return std::to_string(n) + ":" + std::to_string(w->mark_offsets[static_cast<size_t>(mark)]);
        // "none" covers both an unset mark and one on a line that the walk from first_line does
        // not reach.
        return w->mark_lines[static_cast<size_t>(mark)] == b->header ? "eob" : "none";
    }
};

} // namespace kavro::testing
