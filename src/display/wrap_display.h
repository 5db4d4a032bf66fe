#pragma once
// The display's side of soft wrap: framing, building and placing point by
// shown rows (the rows themselves: editor/wrap_rows.h).
namespace kavro {

struct Editor;
struct TextWindow;

// A new first row when point is not within the h rows shown.
void wrap_reframe(Editor& ed, TextWindow& w, int h);
void wrap_rebuild_rows(Editor& ed, TextWindow& w, int h);
void wrap_place_point(Editor& ed, TextWindow& w);

} // namespace kavro
