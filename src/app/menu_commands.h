#pragma once
// The menu-binding commands: they read their answers here and hand the
// menu path to the host, which keeps the menu bar.
#include "text/status.h"

namespace kavro {

Status bind_to_menu(Editor& ed, bool f, int n);
Status macro_to_menu(Editor& ed, bool f, int n);
Status unbind_menu(Editor& ed, bool f, int n);

} // namespace kavro
