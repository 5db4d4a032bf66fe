#pragma once
// Incremental search: point follows the pattern as it is typed.
#include "text/status.h"

namespace kavro {

struct Editor;

// Commands.
Status incremental_search(Editor& ed, bool f, int n);
Status reverse_incremental_search(Editor& ed, bool f, int n);

} // namespace kavro
