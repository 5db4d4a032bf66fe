#include "core/command_loop.h"

#include "core/editor.h"

namespace kavro {

void request_exit(Editor& ed, int status)
{
    ed.vars.gflags |= GFLAG_EXIT;
    ed.loop.exit_status = status;
    ed.loop.exit_requested = true;
}

} // namespace kavro
