#pragma once
// An initialised editor whose current buffer is filled from a text in which
// '|' marks point, so scenarios read as before and after pictures.
#include <string>

#include "app/startup.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {

class TextTest : public EditorTest {
protected:
    void SetUp() override { ASSERT_TRUE(editor_init(ed)); }

    // Replaces the current buffer's text; '\n' separates lines, '|' is point.
    void set_text(const std::string& picture)
    {
        ed.current_buffer()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
        ASSERT_EQ(clear_buffer(ed, ed.current_buffer()), Status::True);
        size_t bar = picture.find('|');
        std::string plain = picture;
        if (bar != std::string::npos)
            plain.erase(bar, 1);
        std::string raw = plain;
        for (char& c : raw)
            if (c == '\n')
                c = '\r';
        uint32_t modes = ed.current_buffer()->modes;
        ed.current_buffer()->modes &= ~MODE_VIEW;
        ASSERT_EQ(insert_string(ed, raw), Status::True);
        ed.current_buffer()->modes = modes;
        TextWindow* w = ed.current_window();
        Buffer* b = ed.current_buffer();
        w->top_line = w->dot_line = b->first_line();
        w->dot_offset = 0;
        w->flags |= WIN_HARD;
        size_t at = bar == std::string::npos ? plain.size() : bar;
        for (size_t i = 0; i < at; ++i) {
            if (plain[i] == '\n') {
                w->dot_line = w->dot_line->next;
                w->dot_offset = 0;
            } else {
                ++w->dot_offset;
            }
        }
        ed.loop.last_command_flags = 0;
    }

    // The current buffer's text with '|' at point, or "[eob]" after it when
    // point is at the end of the buffer.
    std::string picture()
    {
        const TextWindow* w = ed.current_window();
        const Buffer* b = ed.current_buffer();
        std::string out;
        bool placed = false;
        for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next) {
            if (lp != b->first_line())
                out += '\n';
            std::string t = lp->str();
            if (lp == w->dot_line) {
                t.insert(static_cast<size_t>(w->dot_offset), 1, '|');
                placed = true;
            }
            out += t;
        }
        if (!placed)
            out += "[eob]"; // point at the end of the buffer
        return out;
    }

    void set_modes(uint32_t modes) { ed.current_buffer()->modes = modes; }
};

} // namespace kavro::testing
