#pragma once
// Text windows: splitting, deleting, resizing, scrolling and listings.
#include "core/status.h"

namespace kavro {

struct Buffer;

Status show_buffer_in_window(Editor& ed, Buffer* b);
int window_row_of_point(Editor& ed);
int window_number(Editor& ed);
int screen_window_count(Editor& ed);

} // namespace kavro
