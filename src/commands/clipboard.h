#pragma once
// The system clipboard, beside the kill ring and apart from it.
#include "commands/region.h"
#include "text/status.h"

namespace kavro {

struct Editor;

// Puts the region's text on the clipboard; an empty region leaves it as it was.
Status region_to_clipboard(Editor& ed, const Region& r);

// Commands.
Status clip_region(Editor& ed, bool f, int n);
Status cut_region(Editor& ed, bool f, int n);
Status insert_clip(Editor& ed, bool f, int n);

} // namespace kavro
