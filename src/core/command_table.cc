// The command name table: every command by name, in ascending byte order.
#include "core/bindings.h"
#include "core/command_loop.h"
#include "core/editor.h"

namespace kavro {

const CommandEntry command_table[] = {
    {"exit-kavro", exit_kavro},
    {"nop", nop},
    {"", nullptr},
};
const int command_count = static_cast<int>(sizeof command_table / sizeof command_table[0]) - 1;

} // namespace kavro
