/*
 * Keeps the editor's screens in one linked list whose head is the screen in front. While a screen
 * is in front, its window list, current window and buffer are held in the text store;
 * switch_to_screen saves the windows in the old front's record and loads those of the new one.
 * Code that walks windows therefore goes through windows_of. The first screen created becomes the
 * front, while later ones join the tail and come forward by a switch. A screen has to be unlinked
 * before free_screen releases it and its windows.
 */
#include "display/screens.h"

#include <cassert>

#include "display/display.h"
#include "editor/editor.h"
#include "editor/prompt.h"
#include "text/encoding.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

constexpr int SCREEN_NAME_SIZE = 128; // prompts take at most 127 characters
constexpr size_t LIST_NAME_WIDTH = 15;
constexpr size_t LIST_LINE_WIDTH = 78;

Status ask_screen_name(Editor& ed, const char* prompt, std::string& name)
{
    return prompt_reply(ed, prompt, name, SCREEN_NAME_SIZE);
}

// Runs a host window operation on the front screen. The host refuses window
// moves while the editor is busy, so it is told the editor is idle meanwhile.
Status screen_window_op(Editor& ed, int op)
{
    int busy = ed.loop.busy_level;
    ed.loop.busy_level = 0;
    ed.term.ops->screen_window(ed, *ed.current_screen(), op);
    ed.loop.busy_level = busy;
    return Status::True;
}

// Where a new window on b takes point from. The point saved in a buffer is
// kept up to date only while no window shows it; otherwise a window showing
// it, the current one first, has the live point.
const Position& point_source(Editor& ed, Buffer* b)
{
    if (b->window_count == 0)
        return *b;
    TextWindow* cw = ed.store.current_window;
    if (cw && cw->buffer == b)
        return *cw;
    for (Screen* s = ed.store.screen_list; s; s = s->next)
        for (TextWindow* w = windows_of(ed, s); w; w = w->next)
            if (w->buffer == b)
                return *w;
    // create_screen counts its new window before it asks, though that window is in no list yet. A
    // buffer shown nowhere else thus has a count of 1 and still ends here, with its own saved
    // point.
    return *b;
}

} // namespace

// Returns null, with everything taken so far given back, when memory runs out or the host refuses.
// The name is not checked for duplicates; find_screen looks it up first.
Screen* create_screen(Editor& ed, const std::string& name, Buffer* b)
{
    Screen* s = editor_new<Screen>(ed);
    if (!s)
        return nullptr;
    s->name = name;
    // A refusal can come after the images were made, so they are freed before the record that
    // holds them.
    if (ed.term.ops->screen_create(ed, *s) != 1) {
        free_screen_images(ed, *s);
        editor_delete(s);
        return nullptr;
    }
    ed.term.row_origin = s->row_origin;
    ed.term.col_origin = s->col_origin;
    ed.term.rows = s->rows;
    ed.term.cols = s->cols;

    TextWindow* w = editor_new<TextWindow>(ed);
    if (!w) {
        ed.term.ops->screen_destroy(ed, *s);
        free_screen_images(ed, *s);
        editor_delete(s);
        return nullptr;
    }
    // One window over all text rows; its mode line is the row above the
    // message line. The top line is the header so that the first update
    // frames the window around point.
    w->buffer = b;
    ++b->window_count;
    w->top_line = b->header;
    const Position& from = point_source(ed, b);
    // A source without a point puts the new window at the start of the buffer.
    w->dot_line = from.dot_line ? from.dot_line : b->first_line();
    w->dot_offset = from.dot_line ? from.dot_offset : 0;
    w->top_row = 0;
    // One row is left for the mode line: with 24 rows the text takes 0 to 22 and the mode line is
    // row 23.
    w->rows = s->rows - 1;
    w->fore_color = ed.store.global_fore_color;
    w->back_color = ed.store.global_back_color;
    w->flags = WIN_HARD | WIN_MODE;
    s->first_window = s->current_window = w;

    // Only the first screen fills the store. A later one goes to the tail, so the front screen and
    // its live windows stay as they are.
    if (!ed.store.screen_list) {
        ed.store.screen_list = s;
        ed.store.window_list = w;
        ed.store.current_window = w;
        ed.store.current_buffer = b;
        take_encoding(ed.store, b);
    } else {
        Screen* last = ed.store.screen_list;
        while (last->next)
            last = last->next;
        last->next = s;
    }
    ed.display.full_redraw = true;
    return s;
}

// The front screen's own first_window is brought up to date when another screen replaces it, so
// until then the store's list is the one to trust.
TextWindow* windows_of(Editor& ed, Screen* s)
{
    if (s == ed.store.screen_list && ed.store.window_list)
        return ed.store.window_list;
    return s->first_window;
}

Screen* find_screen_by_name(Editor& ed, const std::string& name)
{
    for (Screen* s = ed.store.screen_list; s; s = s->next)
        if (s->name == name)
            return s;
    return nullptr;
}

// The screen must be in the list, or the search for its predecessor runs off the end. Asking for
// the front screen succeeds without a redraw.
Status switch_to_screen(Editor& ed, Screen* s, bool show_message)
{
    if (!s)
        return Status::False;
    TextStore& ts = ed.store;
    Screen* front = ts.screen_list;
    if (s == front)
        return Status::True;

    TextWindow* cw = ts.current_window;
    if (cw) {
        // The old window is no longer current, so its mode line needs a new fill; the screen
        // remembers it for the next time it comes forward.
        cw->flags |= WIN_MODE;
        front->current_window = cw;
    }
    if (ts.window_list)
        front->first_window = ts.window_list;
    select_screen_for_display(ed, *s);

    // Moves the screen to the head and keeps the order of the others: A B C becomes C A B when C
    // is chosen.
    Screen* p = front;
    while (p->next != s)
        p = p->next;
    p->next = s->next;
    s->next = front;
    ts.screen_list = s;

    ts.window_list = s->first_window;
    ts.current_window = s->current_window;
    ts.current_buffer = s->current_window->buffer;
    take_encoding(ts, ts.current_buffer);
    ed.term.ops->screen_raise(ed, *s);
    ts.current_window->flags |= WIN_MODE;
    update_display(ed, 0);
    if (show_message)
        message_write(ed, "[Switched to screen %s]", s->name);
    return Status::True;
}

// The front screen may not be taken out: it is the list's head, which the loop does not test, and
// its windows are live in the store.
void unlink_screen(Editor& ed, Screen* s)
{
    assert(s != ed.store.screen_list);
    for (Screen* p = ed.store.screen_list; p; p = p->next)
        if (p->next == s) {
            p->next = s->next;
            break;
        }
    s->next = nullptr;
}

// Takes ownership of an unlinked screen. Each window's successor is read before the window is
// freed.
void free_screen(Editor& ed, Screen* s)
{
    for (TextWindow* w = s->first_window; w;) {
        TextWindow* next = w->next;
        free_text_window(ed, w);
        w = next;
    }
    s->first_window = s->current_window = nullptr;
    ed.term.ops->screen_destroy(ed, *s);
    free_screen_images(ed, *s);
    // free_screen_images returns early for a screen without images and leaves the selection alone,
    // so a pointer to this screen is cleared here.
    if (ed.display.selected == s)
        ed.display.selected = nullptr;
    editor_delete(s);
}

Status fill_screen_list(Editor& ed)
{
    Buffer* list = nullptr;
    if (Status st = empty_list_buffer(ed, "[Screens]", list); st != Status::True)
        return st;
    if (append_line(ed, list, "Screen         Buffers") != Status::True ||
        append_line(ed, list, "------         -------") != Status::True)
        return Status::False;
    for (Screen* s = ed.store.screen_list; s; s = s->next) {
        std::string line = s->name.substr(0, LIST_NAME_WIDTH);
        line.resize(LIST_NAME_WIDTH, ' ');
        for (TextWindow* w = windows_of(ed, s); w; w = w->next) {
            const std::string& name = w->buffer->buffer_name;
            // The 1 is for the blank between names. At 70 characters a name of 7 still fits, while
            // one of 8 starts a new line, indented past the name column. A name too long for any
            // line gets one to itself, uncut.
            if (line.size() + name.size() + 1 > LIST_LINE_WIDTH) {
                if (append_line(ed, list, line) != Status::True)
                    return Status::False;
                line.assign(LIST_NAME_WIDTH, ' ');
            }
            if (line.size() > LIST_NAME_WIDTH)
                line += ' ';
            line += name;
        }
        if (append_line(ed, list, line) != Status::True)
            return Status::False;
    }
    return Status::True;
}

// Commands.

Status cycle_screens(Editor& ed, bool, int)
{
    // Taking the tail each time brings every screen forward in turn: A B C, then C A B, then B C
    // A. With a single screen the tail is the front and nothing changes.
    Screen* last = ed.store.screen_list;
    while (last->next)
        last = last->next;
    return switch_to_screen(ed, last, true);
}

Status find_screen(Editor& ed, bool, int)
{
    std::string name;
    Status st = ask_screen_name(ed, "Find Screen: ", name);
    if (st != Status::True)
        return st;
    Screen* s = find_screen_by_name(ed, name);
    if (!s) {
        // The new screen's window starts at point of the current one.
        TextWindow* w = ed.current_window();
        Buffer* b = ed.current_buffer();
        b->dot_line = w->dot_line;
        b->dot_offset = w->dot_offset;
        s = create_screen(ed, name, b);
        if (!s)
            return Status::False;
    }
    return switch_to_screen(ed, s, true);
}

Status delete_screen(Editor& ed, bool, int)
{
    std::string name;
    Status st = ask_screen_name(ed, "Delete Screen: ", name);
    if (st != Status::True)
        return st;
    Screen* s = find_screen_by_name(ed, name);
    if (!s) {
        message_write(ed, "[No such screen]");
        return Status::False;
    }
    if (s == ed.current_screen()) {
        message_write(ed, "%%Can't delete current screen");
        return Status::False;
    }
    // Unlinking comes first, so that no walk over the list can meet a freed screen.
    unlink_screen(ed, s);
    free_screen(ed, s);
    return Status::True;
}

Status rename_screen(Editor& ed, bool, int)
{
    std::string name;
    Status st = ask_screen_name(ed, "Change screen name to: ", name);
    if (st != Status::True)
        return st;
    // The current screen is searched as well, so giving it the name it already has is refused too.
    if (find_screen_by_name(ed, name)) {
        message_write(ed, "[Screen name already in use]");
        return Status::False;
    }
    Screen* s = ed.current_screen();
    s->name = name;
    ed.term.ops->screen_window(ed, *s, SCREEN_OP_TITLE);
    mark_all_mode_lines(ed);
    return Status::True;
}

Status list_screens(Editor& ed, bool, int)
{
    Status st = fill_screen_list(ed);
    if (st != Status::True)
        return st;
    return show_buffer_in_window(ed, find_buffer(ed, "[Screens]", false, 0));
}

Status minimize_screen(Editor& ed, bool, int) { return screen_window_op(ed, SCREEN_OP_MINIMIZE); }
Status maximize_screen(Editor& ed, bool, int) { return screen_window_op(ed, SCREEN_OP_MAXIMIZE); }
Status restore_screen(Editor& ed, bool, int) { return screen_window_op(ed, SCREEN_OP_RESTORE); }
Status cascade_screens(Editor& ed, bool, int) { return screen_window_op(ed, SCREEN_OP_CASCADE); }

Status tile_screens(Editor& ed, bool f, int n)
{
    // Only an explicit argument of 1 stacks the screens; no argument or another number puts them
    // side by side.
    return screen_window_op(ed, f && n == 1 ? SCREEN_OP_TILE_STACK : SCREEN_OP_TILE_SIDE);
}

} // namespace kavro
