#include "display/screens.h"

#include "core/editor.h"

namespace kavro {

Screen* create_screen(Editor& ed, const std::string& name, Buffer* b)
{
    Screen* s = editor_new<Screen>(ed);
    if (!s)
        return nullptr;
    s->name = name;
    TextWindow* w = editor_new<TextWindow>(ed);
    if (!w) {
        editor_delete(s);
        return nullptr;
    }
    if (ed.term.ops->screen_create(ed, *s) != 1) {
        editor_delete(w);
        free_screen_images(ed, *s);
        editor_delete(s);
        return nullptr;
    }
    // One window over all text rows; its mode line is the row above the message line.
    w->buffer = b;
    w->top_line = b->header;
    static_cast<Position&>(*w) = static_cast<const Position&>(*b);
    w->top_row = 0;
    w->rows = s->rows - 1;
    w->flags = WIN_HARD | WIN_MODE;
    w->fore_color = ed.store.global_fore_color;
    w->back_color = ed.store.global_back_color;
    ++b->window_count;
    s->first_window = s->current_window = w;

    s->next = ed.store.screen_list;
    ed.store.screen_list = s;
    ed.store.window_list = w;
    ed.store.current_window = w;
    return s;
}

void free_screen(Editor& ed, Screen* s)
{
    for (TextWindow* w = s->first_window; w;) {
        TextWindow* next = w->next;
        if (w->buffer && w->buffer->window_count > 0)
            --w->buffer->window_count;
        editor_delete(w);
        w = next;
    }
    s->first_window = s->current_window = nullptr;
    free_screen_images(ed, *s);
    editor_delete(s);
}

} // namespace kavro
