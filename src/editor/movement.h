#pragma once
// Point movement in the current window: characters, lines, pages,
// paragraphs, line numbers, and the 16 numbered marks of each window.
// The goal column of a run of line moves is the variable $target
// (ed.vars.target); CF_LINE in the command flags keeps it across the run.
#include <cstdint>

#include "text/records.h"
#include "text/status.h"

namespace kavro {

// The offset in lp of the first character that reaches beyond the goal column.
int32_t offset_for_goal(Editor& ed, const Line* lp);

// Line walks within a buffer: down stops at the header, up stops at the
// first line; n < 0 counts as 0.
Line* lines_down(const Buffer* b, Line* lp, long n);
Line* lines_up(const Buffer* b, Line* lp, long n);

// Lines in one page of window w: its rows (plus the mode-line row while mode
// lines are off) less $overlap, at least 1.
int page_size(Editor& ed, const TextWindow* w);

// The mark number an argument names: n modulo 16 (taken into 0..15 for a
// negative n), 0 without an argument.
int mark_number(bool f, int n);

// -n, kept representable for the most negative int.
inline int negate_count(int n) { return n == INT32_MIN ? INT32_MAX : -n; }

// The bytes (a line end counting one) of the n characters after point, or
// of the -n before it when n < 0; point does not move. Characters beyond an
// end of the buffer count one byte each, so a deletion of them fails there.
long char_span(Editor& ed, long n);

// Commands.
Status forward_character(Editor& ed, bool f, int n);
Status backward_character(Editor& ed, bool f, int n);
Status beginning_of_line(Editor& ed, bool f, int n);
Status end_of_line(Editor& ed, bool f, int n);
Status beginning_of_file(Editor& ed, bool f, int n);
Status end_of_file(Editor& ed, bool f, int n);
Status next_line(Editor& ed, bool f, int n);
Status previous_line(Editor& ed, bool f, int n);
Status goto_line(Editor& ed, bool f, int n);
Status next_page(Editor& ed, bool f, int n);
Status previous_page(Editor& ed, bool f, int n);
Status next_paragraph(Editor& ed, bool f, int n);
Status previous_paragraph(Editor& ed, bool f, int n);
Status set_mark(Editor& ed, bool f, int n);
Status remove_mark(Editor& ed, bool f, int n);
Status exchange_point_and_mark(Editor& ed, bool f, int n);
Status goto_mark(Editor& ed, bool f, int n);

} // namespace kavro
