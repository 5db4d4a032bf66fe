/*
 * Leaves through _Exit, which skips destructors and stdio flushing, so both steps before it
 * matter.
 */
#include "host/posix/exit_now.h"

#include <cstdio>
#include <cstdlib>

#include "app/command_loop.h"
#include "editor/editor.h"

namespace kavro {

void exit_now(Editor& ed, int status)
{
    editor_release_for_exit(ed);
    std::fflush(nullptr);
    std::_Exit(status & 0xff);
}

} // namespace kavro
