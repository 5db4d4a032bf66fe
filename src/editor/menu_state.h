#pragma once
// The menu bar of a host that draws its own (the terminal): the tree of
// menus, items and separators, which bind-to-menu and unbind-menu change,
// and what is on show.
#include <string>
#include <vector>

#include "text/status.h"

namespace kavro {

struct Buffer;

struct MenuNode {
    std::string text; // with its '&' letter; "-" for a separator
    int id = 0;       // a built-in item's id, the first added item's 0x800 + n; 0 for popups and separators
    bool popup = false;
    CommandFunction command = nullptr;
    Buffer* procedure = nullptr;
    std::vector<MenuNode> items; // a popup's items
    bool separator() const { return !popup && text == "-"; }
};

struct MenuState {
    bool bar = false;        // $menubar: the bar takes the top row
    bool built = false;      // the tree holds the built-in menus
    bool bar_drawn = false;  // the bar row shows the tree as it is
    MenuNode root;           // the bar; its items are the menus
    int next_added = 0x800;  // the id of the next item a binding adds
    // Where the last menu binding left off: the positions of the popups from
    // the bar (empty: the bar itself) and the item in the last, -1 for none.
    std::vector<int> cursor;
    int cursor_pos = -1;
};

// Turns the bar on or off ($menubar): the front screen gives up its top row
// to the bar or takes it back.
Status set_menu_bar(Editor& ed, bool on);

} // namespace kavro
