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

namespace kavro {

Status nop(Editor&, bool, int) { return Status::True; }

Status exit_kavro(Editor& ed, bool f, int n)
{
    request_exit(ed, f ? n : 0);
    return Status::True;
}

} // namespace kavro
