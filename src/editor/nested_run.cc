/*
 * Keeps the nesting depth by object lifetime: the constructor raises it below the limit, the
 * destructor lowers it again.
 */
#include "editor/nested_run.h"

#include "editor/editor.h"

namespace kavro {

NestedRun::NestedRun(Editor& ed) : ed_(ed), refused_(ed.macro.depth >= MACRO_DEPTH_MAX)
{
    if (refused_)
        message_force(ed, "%Macros nested too deeply");
    else
        ++ed.macro.depth;
}

NestedRun::~NestedRun()
{
    if (!refused_)
        --ed_.macro.depth;
}

} // namespace kavro
