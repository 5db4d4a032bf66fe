#pragma once
// The mode commands: add and delete a mode of the current buffer or of the
// global modes that new buffers start with. A colour name sets a colour.
#include "text/status.h"

namespace kavro {

struct Editor;

constexpr int NUM_COLORS = 16;
extern const char* const color_names[NUM_COLORS]; // "BLACK" ... "WHITE"

// The colour number of an exact, upper-case name, or -1.
int color_number(const char* name);

Status add_mode(Editor& ed, bool f, int n);
Status delete_mode(Editor& ed, bool f, int n);
Status add_global_mode(Editor& ed, bool f, int n);
Status delete_global_mode(Editor& ed, bool f, int n);

} // namespace kavro
