#pragma once
// The exit commands: asking about changed buffers and giving back file locks.
#include "text/status.h"

namespace kavro {

Status exit_kavro(Editor& ed, bool f, int n);
Status quick_exit(Editor& ed, bool f, int n);
// Gives the terminal back to the shell (the job is stopped) until continued.
Status suspend_kavro(Editor& ed, bool f, int n);

} // namespace kavro
