#pragma once
// One buffer shown in two windows of one screen, built from the records
// directly, for the tests of the editing primitives, undo and the kill ring.
#include <string>
#include <vector>

#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {

class EditRecordsTest : public EditorTest {
protected:
    // The buffer "main" holding `lines`, shown in w1 (current) and w2; both
    // points at the start of the first line.
    void load(const std::vector<std::string>& lines)
    {
        buf = add_buffer("main", lines);
        auto* s = editor_new<Screen>(ed);
        s->name = "MAIN";
        w1 = editor_new<TextWindow>(ed);
        w2 = editor_new<TextWindow>(ed);
        for (TextWindow* w : {w1, w2}) {
            w->buffer = buf;
            w->top_line = w->dot_line = buf->first_line();
        }
        w1->next = w2;
        buf->window_count = 2;
        s->first_window = s->current_window = w1;
        s->next = ed.store.screen_list; // an earlier load's screen stays, for the destructor
        ed.store.screen_list = s;
        ed.store.window_list = w1;
        ed.store.current_window = w1;
        ed.store.current_buffer = buf;
    }

    // A buffer in buffer_list that no window shows.
    Buffer* add_buffer(const std::string& name, const std::vector<std::string>& lines)
    {
        Buffer* b = editor_new<Buffer>(ed);
        b->buffer_name = name;
        b->header = line_alloc(ed, 0);
        b->dot_line = b->header;
        for (const std::string& t : lines)
            EXPECT_EQ(append_line(ed, b, t), Status::True);
        b->dot_line = b->first_line();
        b->last_use = ++ed.store.buffer_use_counter;
        b->next = ed.store.buffer_list;
        ed.store.buffer_list = b;
        reindex_buffers(ed);
        return b;
    }

    // The k-th line from 1; 0 or past the end is the header.
    Line* line(int k) const
    {
        Line* lp = buf->header;
        for (int i = 0; i < k && (i == 0 || lp != buf->header); ++i)
            lp = lp->next;
        return lp;
    }
    static int counted_number(const Buffer* b, const Line* lp)
    {
        int n = 1;
        for (const Line* p = b->header->next; p != lp && p != b->header; p = p->next)
            ++n;
        return n;
    }
    void at(TextWindow* w, int k, int offset)
    {
        w->dot_line = line(k);
        w->dot_offset = offset;
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const Line* lp = buf->first_line(); lp != buf->header; lp = lp->next)
            out.push_back(lp->str());
        return out;
    }

    Buffer* buf = nullptr;
    TextWindow* w1 = nullptr;
    TextWindow* w2 = nullptr;
};

} // namespace kavro::testing
