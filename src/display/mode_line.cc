// Mode lines, and the requests that redraw them or whole windows.
#include "display/display.h"
#include "display/screens.h"
#include "editor/editor.h"
#include "text/chars.h"
#include "text/encoding.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

// Flags are or-ed in, so requests already pending on a window survive. The lists are read through
// windows_of because the front screen's live list is kept in the store.
void mark_windows(Editor& ed, uint8_t flags)
{
    Screen* front = ed.store.screen_list;
    if (!front)
        return;
    for (Screen* s = front->next; s; s = s->next)
        for (TextWindow* w = windows_of(ed, s); w; w = w->next)
            w->flags |= flags;
    for (TextWindow* w = windows_of(ed, front); w; w = w->next)
        w->flags |= flags;
    // Selecting the front screen again gives the driver its origin and size, unless it has no
    // images yet to draw into.
    if (!front->virtual_image.empty())
        select_screen_for_display(ed, *front);
}

// A buffer or file name. Where files choose their encoding, names are
// UTF-8 whatever the buffer's text is, so a name that is valid UTF-8 shows
// as such beside 8-bit text too.
void put_name(Editor& ed, const std::string& name)
{
    // The switch belongs to the whole store, so it is put back right after the name; left on,
    // 8-bit text handled later would be read as UTF-8.
    bool saved = ed.store.utf8;
    if (ed.store.encoding_by_file && valid_utf8(name))
        ed.store.utf8 = true;
    vt_put_text(ed, name);
    ed.store.utf8 = saved;
}

} // namespace

void mark_all_mode_lines(Editor& ed) { mark_windows(ed, WIN_MODE); }
void mark_all_windows(Editor& ed) { mark_windows(ed, WIN_HARD | WIN_MODE); }

std::string clock_text(Editor& ed)
{
    std::string t = ed.host.time_string();
    // The time is cut from characters 11 to 15. A string shorter than 16 could not give all five,
    // and one shorter than 11 would make substr throw.
    if (t == "ERROR" || t.size() < 16)
        return "";
    return t.substr(11, 5);
}

void build_mode_line(Editor& ed, TextWindow& w)
{
    if (!ed.vars.modeflag || !w.buffer)
        return;
    // The mode line lies just below the window's text: with top_row 0 and 23 text rows it is row
    // 23. A row off the screen is not built.
    int row = w.top_row + w.rows;
    if (row < 0 || row >= ed.term.rows)
        return;
    DisplayState& d = ed.display;
    int cols = ed.term.cols;
    VideoLine* v = virtual_row(ed, row);
    v->flags |= VL_CHANGED;
    // A highlight over all columns makes write_row draw the whole row in reverse.
    v->hl_start = 0;
    v->hl_end = cols;
    v->want_fore_color = 7;
    v->want_back_color = 0;
    const Buffer& b = *w.buffer;
    bool current = &w == ed.store.current_window;
    char fill = current ? '=' : (ed.term.has_reverse ? ' ' : '-');
    // Mode lines never show the visible-blank marks.
    bool saved_raw = d.raw_vt_put;
    d.raw_vt_put = true;
    vt_move(ed, row, 0);
    d.vt_offset = 0;
    vt_put(ed, (b.flags & BUF_TRUNCATED) ? '#' : fill);
    vt_put(ed, (b.flags & BUF_CHANGED) ? '*' : fill);
    if (b.flags & BUF_NARROWED) {
        vt_put_text(ed, "<>");
    } else {
        vt_put(ed, fill);
        vt_put(ed, fill);
    }
    vt_put(ed, ' ');
    // Only the last window of the list carries the clock. When the time can't be had, nothing is
    // drawn and the stored text becomes empty.
    if (ed.vars.timeflag && !w.next) {
        std::string clock = clock_text(ed);
        if (!clock.empty()) {
            vt_put(ed, '[');
            vt_put_text(ed, clock);
            vt_put_text(ed, "] ");
        }
        d.last_clock_text = clock;
    }
    if (ed.vars.dispundo && current) {
        vt_put(ed, '{');
        vt_put_text(ed, std::to_string(b.undo_count));
        vt_put_text(ed, "} ");
    }
    if (w.first_column > 0) {
        vt_put_text(ed, "[<");
        vt_put_text(ed, std::to_string(w.first_column));
        vt_put(ed, ']');
    }
    if (ed.vars.posflag && current && w.dot_line) {
        vt_put_text(ed, "L:");
        vt_put_text(ed, std::to_string(line_number(w.buffer, w.dot_line)));
        vt_put_text(ed, " C:");
        vt_put_text(ed, std::to_string(display_column(ed, w.dot_line, w.dot_offset)));
        vt_put(ed, ' ');
    }
    // The string starts with the bracket, so a size above 1 means that a name is already in it and
    // a blank must come first.
    std::string modes = "(";
    for (int i = 0; i < NUM_MODES; ++i)
        if (b.modes & (1u << i)) {
            if (modes.size() > 1)
                modes += ' ';
            modes += mode_names[i];
        }
    vt_put_text(ed, modes);
    vt_put_text(ed, ") ");
    // The encoding, where files choose theirs or this one differs.
    bool utf8 = buffer_utf8(ed.store, &b);
    if (ed.store.encoding_by_file || utf8 != ed.store.default_utf8)
        vt_put_text(ed, utf8 ? "UTF-8 " : "8BIT ");
    vt_put(ed, fill);
    vt_put(ed, fill);
    vt_put(ed, ' ');
    put_name(ed, b.buffer_name);
    vt_put(ed, ' ');
    vt_put(ed, fill);
    vt_put(ed, fill);
    if (!b.file_name.empty()) {
        vt_put_text(ed, " File: ");
        put_name(ed, b.file_name);
        vt_put(ed, ' ');
    }
    // A long file name may have reached the right edge already; then no fill is added.
    while (d.vt_col < cols)
        vt_put(ed, fill);
    d.raw_vt_put = saved_raw;
}

} // namespace kavro
