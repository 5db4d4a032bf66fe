// The paged display of a whole buffer over the current screen.
#include "display/display.h"
#include "editor/buffers.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "text/chars.h"

namespace kavro {

namespace {

struct Pager {
    Editor& ed;
    int page_rows;
    int row = 0;
    bool stopped = false;

    void put_row(const char* text, int32_t n)
    {
        DisplayState& d = ed.display;
        VideoLine* v = virtual_row(ed, row);
        v->flags |= VL_CHANGED;
        v->hl_start = 999;
        v->hl_end = 0;
        vt_move(ed, row, 0);
        d.vt_offset = 0;
        std::string_view line(text, static_cast<size_t>(n));
        for (size_t i = 0; i < line.size() && d.vt_col <= ed.term.cols;) {
            size_t next = char_next(line, i, ed.store.utf8);
            vt_put_cluster(ed, line.substr(i, next - i));
            i = next;
        }
        v->want_fore_color = ed.store.global_fore_color;
        v->want_back_color = ed.store.global_back_color;
        vt_erase_eol(ed);
        ++row;
    }

    void write_rows()
    {
        for (int r = 0; r < ed.term.rows; ++r)
            if (virtual_row(ed, r)->flags & VL_CHANGED)
                write_row(ed, r);
    }

    // With $popwait, a key other than a blank ends the display and is kept
    // as the next command key.
    void wait_key()
    {
        if (!ed.vars.popwait)
            return;
        KeyCode k = get_key(ed);
        if (k != ' ') {
            push_back_key(ed, k);
            stopped = true;
        }
    }

    void add(const char* text, int32_t n)
    {
        put_row(text, n);
        if (row < page_rows)
            return;
        write_rows();
        message_write(ed, "--- more ---");
        ed.term.ops->flush();
        wait_key();
        row = 0;
    }
};

} // namespace

Status show_buffer_paged(Editor& ed, Buffer* b)
{
    Screen* front = ed.store.screen_list;
    if (!b || !front || front->virtual_image.empty())
        return Status::False;
    // A deferred update must not run in the middle of the pages (a cursor move would start it).
    if (ed.display.update_pending)
        update_display(ed, 1);
    if (ed.display.selected != front)
        select_screen_for_display(ed, *front);
    int rows = ed.term.rows;
    Pager pager{ed, ed.vars.modeflag ? rows - 1 : rows};
    if (pager.page_rows < 1)
        pager.page_rows = 1;
    ed.display.paging = true;
    for (const Line* lp = b->first_line(); lp != b->header && !pager.stopped; lp = lp->next)
        pager.add(lp->text(), lp->used);
    // The closing rule is shown, not added to the buffer (pop-buffer adds
    // it itself); a buffer that ends with it already shows it once.
    const std::string rule(PAGED_RULE_LENGTH, '-');
    if (!pager.stopped && !ends_with_paged_rule(b))
        pager.add(rule.data(), static_cast<int32_t>(rule.size()));
    if (!pager.stopped && pager.row > 0) {
        pager.write_rows();
        if (ed.display.prompt_col >= 0)
            move_cursor(ed, ed.term.rows, ed.display.prompt_col);
        ed.term.ops->flush();
        pager.wait_key();
    }
    ed.display.paging = false;
    mark_all_windows(ed);
    return Status::True;
}

} // namespace kavro
