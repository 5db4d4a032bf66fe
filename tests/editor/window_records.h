#pragma once
// A buffer of given lines on one screen with one window, built from the
// records directly, for the movement and window tests.
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "support/fixture.h"

namespace kavro::testing {

class WindowRecordsTest : public EditorTest {
protected:
    // A screen of `screen_rows` rows (the message line is row screen_rows)
    // with one window on a buffer holding `lines`.
    void load(const std::vector<std::string>& lines, int screen_rows = 23)
    {
        buf = new_buffer("main", lines);
        screen = new Screen;
        screen->name = "MAIN";
        screen->rows = screen_rows;
        screen->cols = 80;
        ed.term.rows = screen_rows;
        ed.term.cols = 80;
        ed.term.max_rows = 100;
        ed.term.max_cols = 200;
        TextWindow* w = editor_new<TextWindow>(ed);
        w->buffer = buf;
        buf->window_count = 1;
        w->top_line = w->dot_line = buf->first_line();
        w->rows = screen_rows - 1;
        screen->first_window = screen->current_window = w;
        ed.store.screen_list = screen;
        ed.store.window_list = w;
        ed.store.current_window = w;
        ed.store.current_buffer = buf;
    }

    Buffer* new_buffer(const std::string& name, const std::vector<std::string>& lines)
    {
        Buffer* b = editor_new<Buffer>(ed);
        b->buffer_name = name;
        b->header = make_line("");
        b->header->next = b->header->prev = b->header;
        for (const std::string& text : lines) {
            Line* lp = make_line(text);
            lp->prev = b->header->prev;
            lp->next = b->header;
            b->header->prev->next = lp;
            b->header->prev = lp;
            ++b->line_count;
        }
        b->dot_line = b->first_line();
        b->next = ed.store.buffer_list;
        ed.store.buffer_list = b;
        reindex_buffers(ed);
        return b;
    }

    void TearDown() override
    {
        if (screen) {
            for (TextWindow* w = screen->first_window; w;) {
                TextWindow* next = w->next;
                editor_delete(w);
                w = next;
            }
            free_screen_images(ed, *screen);
            delete screen;
        }
        for (Buffer* b = ed.store.buffer_list; b;) {
            Buffer* next = b->next;
            Line* lp = b->header->next;
            while (lp != b->header) {
                Line* n = lp->next;
                editor_free(lp);
                lp = n;
            }
            editor_free(b->header);
            editor_delete(b);
            b = next;
        }
        screen = nullptr;
        buf = nullptr;
        ed.store = TextStore{};
        init_case_tables(ed.store);
    }

    Line* make_line(const std::string& text)
    {
        auto* lp = static_cast<Line*>(editor_alloc(ed, sizeof(Line) + text.size()));
        lp->next = lp->prev = nullptr;
        lp->make(static_cast<int32_t>(text.size()));
        std::memcpy(lp->text(), text.data(), text.size());
        return lp;
    }

    TextWindow* win() { return ed.current_window(); }
    Line* line(int k) // k-th line from 1; 0 or past the end is the header
    {
        Line* lp = buf->header;
        for (int i = 0; i < k; ++i)
            lp = lp->next;
        return lp;
    }
    // Point as (line number from 1, offset); the header counts as the line after the last.
    std::pair<int, int> point()
    {
        int k = 1;
        for (Line* lp = buf->first_line(); lp != win()->dot_line && lp != buf->header; lp = lp->next)
            ++k;
        return {k, win()->dot_offset};
    }
    void put_point(int k, int offset)
    {
        win()->dot_line = line(k);
        win()->dot_offset = offset;
    }
    // Runs a command as the command loop would: flags carried from the last command.
    Status run(CommandFunction cmd, bool f = false, int n = 1)
    {
        ed.loop.this_command_flags = 0;
        Status s = cmd(ed, f, n);
        ed.loop.last_command_flags = ed.loop.this_command_flags;
        return s;
    }

    Buffer* buf = nullptr;
    Screen* screen = nullptr;
};

inline std::vector<std::string> numbered_lines(int count)
{
    std::vector<std::string> v;
    for (int i = 1; i <= count; ++i)
        v.push_back("line " + std::to_string(i));
    return v;
}

} // namespace kavro::testing
