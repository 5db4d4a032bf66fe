#pragma once
// The display's side of soft wrap: framing, building and placing point by
// shown rows (the rows themselves: editor/wrap_rows.h).
#include <cstdint>

namespace kavro {

struct Editor;
struct TextWindow;

// A new first row when point is not within the h rows shown.
void wrap_reframe(Editor& ed, TextWindow& w, int h);
void wrap_rebuild_rows(Editor& ed, TextWindow& w, int h);
void wrap_place_point(Editor& ed, TextWindow& w);
// The region highlight from offset from_offset of the line from_line lines
// below the window's top line (below 0: above it) to to_offset of line to_line.
void wrap_highlight(Editor& ed, TextWindow& w, int h, int from_line, int32_t from_offset, int to_line, int32_t to_offset);

} // namespace kavro
