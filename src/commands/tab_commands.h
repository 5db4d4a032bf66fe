#pragma once
// Line-by-line tab conversion over the region or a count of lines.
#include "text/status.h"

namespace kavro {

struct Editor;

Status detab_region(Editor& ed, bool f, int n);
Status entab_region(Editor& ed, bool f, int n);
Status trim_region(Editor& ed, bool f, int n);

} // namespace kavro
