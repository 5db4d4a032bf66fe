#pragma once
// The menu-binding commands: they read their answers here and hand the
// menu path to the host where it keeps a menu bar of its own, else to the
// menus the editor draws.
#include "text/status.h"

namespace kavro {

Status bind_to_menu(Editor& ed, bool f, int n);
Status macro_to_menu(Editor& ed, bool f, int n);
Status unbind_menu(Editor& ed, bool f, int n);

} // namespace kavro
