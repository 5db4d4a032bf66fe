/*
 * Ties menu entries to commands or macros by prompting for the parts and handing them to the host.
 * menu_bind gets either a function or a macro's buffer, with null for the other, while menu_unbind
 * needs only the path. A prompt_reply that returns anything but True ends the command with that
 * status before the host is called.
 */
#include "core/menu_commands.h"

#include <string>

#include "core/editor.h"
#include "core/message_line.h"
#include "core/prompt.h"
#include "core/text_store.h"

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
    return ed.host.menu_bind(ed, fn, nullptr, path);
}

Status macro_to_menu(Editor& ed, bool, int)
{
    std::string name;
    Status s = prompt_reply(ed, "Macro: ", name, 126);
    if (s != Status::True)
        return s;
    // The name is typed without brackets: "foo" looks for the buffer "[foo]".
    Buffer* b = find_buffer(ed, "[" + name + "]", false, 0);
    if (!b) {
        message_write(ed, "Macro not defined");
        return Status::False;
    }
    std::string path;
    s = prompt_reply(ed, "Menu: ", path, PATH_SIZE);
    if (s != Status::True)
        return s;
    return ed.host.menu_bind(ed, nullptr, b, path);
}

Status unbind_menu(Editor& ed, bool, int)
{
    std::string path;
    Status s = prompt_reply(ed, "Menu: ", path, PATH_SIZE);
    if (s != Status::True)
        return s;
    return ed.host.menu_unbind(ed, path);
}

} // namespace kavro
