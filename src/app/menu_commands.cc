/*
 * Asks for a menu path, and when binding also for a command or a macro, then changes the menus at
 * that path. The answers go to the host when it has a menu bar of its own, else to the tree
 * functions, whose status is returned. A path prompt that does not give True ends the command
 * before a menu is touched.
 */
#include "app/menu_commands.h"

#include <string>

#include "app/menu_tree.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "text/text_store.h"

namespace kavro {

namespace {

constexpr int PATH_SIZE = 128; // paths of at most 127 characters

} // namespace

Status bind_to_menu(Editor& ed, bool, int)
{
    CommandFunction fn = prompt_command_name(ed, "Function: ");
    if (!fn) {
        message_write(ed, "[No such function]");
        return Status::False;
    }
    std::string path;
    Status s = prompt_reply(ed, "Menu: ", path, PATH_SIZE);
    if (s != Status::True)
        return s;
    // Either the function or the buffer is null: macro_to_menu passes them the other way round.
    return ed.host.own_menu_bar() ? ed.host.menu_bind(ed, fn, nullptr, path) : tree_menu_bind(ed, fn, nullptr, path);
}

Status macro_to_menu(Editor& ed, bool, int)
{
    std::string name;
    Buffer* b = nullptr;
    Status s = ask_procedure(ed, "Macro: ", name, b);
    if (s != Status::True)
        return s;
    std::string path;
    s = prompt_reply(ed, "Menu: ", path, PATH_SIZE);
    if (s != Status::True)
        return s;
    return ed.host.own_menu_bar() ? ed.host.menu_bind(ed, nullptr, b, path) : tree_menu_bind(ed, nullptr, b, path);
}

Status unbind_menu(Editor& ed, bool, int)
{
    std::string path;
    Status s = prompt_reply(ed, "Menu: ", path, PATH_SIZE);
    if (s != Status::True)
        return s;
    return ed.host.own_menu_bar() ? ed.host.menu_unbind(ed, path) : tree_menu_unbind(ed, path);
}

} // namespace kavro
