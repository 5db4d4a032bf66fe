#pragma once
// The menu bar the editor draws itself, on the top row of the terminal.
#include "text/status.h"

namespace kavro {

// The bar as it stands, with no menu open (the display's upcall).
void draw_menu_bar(Editor& ed);
// open-menu: opens the first menu of the bar; arrows, the '&' letters and
// Enter move and choose, ESC or the abort key closes.
Status open_menu(Editor& ed, bool f, int n);
// A left press on the bar's row opens the menu under it; false when the
// press is elsewhere and the mouse bindings take it.
bool menu_bar_click(Editor& ed, bool f, int n, Status& result);

} // namespace kavro
