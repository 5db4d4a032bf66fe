#pragma once
// The menus of the menu bar, in one place for every host: the Windows host
// builds its menus from this table and the terminal host draws it. The
// rule that greys an item, the key shown beside it and the menu paths of
// bind-to-menu are shared too.
#include <span>
#include <string>
#include <vector>

#include "text/status.h"

namespace kavro {

struct Buffer;
struct MenuNode;

// Where an item is shown.
enum MenuHosts : unsigned char { MENU_BOTH, MENU_WINDOWS, MENU_TERMINAL };

// One entry of the menu bar: depth 0 is a menu of the bar, deeper entries
// belong to the last popup one level up. A null command with id 0 is a
// popup, the text "-" a separator, a null command with an id an item the
// Windows host carries out itself; on the terminal such an item runs
// `terminal` instead, and is left out when that is null too.
struct MenuItem {
    int depth;
    const char* text;
    int id;
    const char* command;
    MenuHosts hosts = MENU_BOTH;
    const char* terminal = nullptr;
};

std::span<const MenuItem> menu_items();

constexpr int MENU_ID_NOTHING = 1023;
constexpr int MENU_ID_MODE = 48, MENU_ID_GLOBAL_MODE = 49, MENU_ID_EXIT = 51, MENU_ID_ABORT = 189;
constexpr int MENU_ID_NORMALIZE = 259, MENU_ID_FONT = 260, MENU_ID_CASCADE = 272, MENU_ID_TILE_H = 273,
              MENU_ID_TILE_V = 274, MENU_ID_ARRANGE = 275;
constexpr int MENU_ID_HELP_INDEX = 288, MENU_ID_HELP_LAST = 291, MENU_ID_ABOUT = 296;
constexpr int MENU_FIRST_ADDED = 0x800;
constexpr int MENU_ADDED_MAX = 256;
// A popup's identity: 0x1000 plus the identity of its first item.
constexpr int MENU_POPUP = 0x1000;

// The command a built-in id shows, null when none.
const char* menu_command_of(int id);
// The first key bound to fn (or to the procedure) that is not a mouse key, 0 when none.
int menu_key_of(const Editor& ed, CommandFunction fn, const Buffer* procedure);
// Items that can be chosen even while a command waits for input.
bool menu_always_enabled(int id);
// Whether the item (or popup) of identity c can be used now.
bool menu_item_usable(Editor& ed, int c, bool clipboard_text);

// One component of a menu path: "<<Text@3>".
struct MenuPathPart {
    int climb = 0;      // leading '<': levels towards the menu bar
    std::string text;
    int pos = -1;       // after '@'; -1 when none
    bool popup = false; // followed by '>'
};
constexpr int MENU_NESTING_MAX = 6;
// The components of a path; false when one is malformed. from_bar: the path starts with '>'.
bool parse_menu_path(const std::string& path, bool& from_bar, std::vector<MenuPathPart>& out);

// The terminal host's tree (Editor::menus): built from the table on first
// use; items added and removed at menu paths as on the Windows host.
void build_menu_tree(Editor& ed);
Status tree_menu_bind(Editor& ed, CommandFunction fn, Buffer* procedure, const std::string& path);
Status tree_menu_unbind(Editor& ed, const std::string& path);
// The identity the greying rule takes for a node.
int menu_node_identity(const MenuNode& n);
// Runs a chosen item.
Status run_menu_node(Editor& ed, const MenuNode& n, bool f, int n_arg);

} // namespace kavro
