// The menu bar's row: $menubar takes the top row of the terminal from the
// screens and gives it back.
#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/windows.h"

namespace kavro {

Status set_menu_bar(Editor& ed, bool on)
{
    MenuState& ms = ed.menus;
    if (ms.bar == on)
        return Status::True;
    if (ed.host.own_menu_bar()) { // the host's window has a menu bar of its own
        ms.bar = on;
        return Status::True;
    }
    Screen* s = ed.current_screen();
    if (!s) { // the hosts make the first screen without the bar's row
        ms.bar = on;
        return Status::True;
    }
    if (on && s->rows <= 2) {
        message_write(ed, "[No room for the menu bar]");
        return Status::False;
    }
    Status st = change_screen_size(ed, true, s->rows + (on ? -1 : 1));
    if (st != Status::True)
        return st;
    ms.bar = on;
    ms.bar_drawn = false;
    for (Screen* x = ed.store.screen_list; x; x = x->next)
        x->row_origin = on ? 1 : 0;
    ed.term.row_origin = s->row_origin;
    ed.display.full_redraw = true;
    return Status::True;
}

} // namespace kavro
