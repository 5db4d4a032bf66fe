#pragma once
// Fence matching: the goto-matching-fence command and the helpers that the
// self-insert path uses in CMODE to indent closing fences and "#" and to
// show the opening fence that a typed closing fence matches.
#include "text/status.h"

namespace kavro {

struct Editor;

Status goto_matching_fence(Editor& ed, bool f, int n);

// Inserts n copies of c (")", "]" or "}"); on a line holding only blanks
// before point, first indents point like the line of the matching opening fence.
Status insert_closing_fence(Editor& ed, int n, int c);
// Inserts one "#", in column 0 when only blanks stand before point.
Status insert_hash(Editor& ed);
// Shows the opening fence matching the closing fence c just inserted, when it
// is visible in the current window, for $tpause milliseconds.
Status flash_matching_fence(Editor& ed, int c);

} // namespace kavro
