#pragma once
// The line editing primitives. Every change of text goes through these, and
// they keep every window's point, marks and top line, and every undisplayed
// buffer's saved point and marks, consistent.
#include <cstdint>
#include <string_view>

#include "text/records.h"
#include "text/status.h"

namespace kavro {

Line* line_alloc(TextCore& ed, int32_t n);
// An allocation of the text failed for good: the primitive fails, and the
// command that called it is refused and says so (see run_transaction).
void out_of_memory(TextCore& ed);
// Frees lp, a line of b, moving b's points and marks on it to the next line;
// it costs what refers to the line, not the number of buffers.
void line_free(TextCore& ed, Buffer* b, Line* lp);
void mark_buffer_changed(TextCore& ed, uint8_t window_flags);
Status insert_chars(TextCore& ed, int32_t n, int c);
Status insert_newline(TextCore& ed);
// Inserts the bytes at point as they are (a 0x0D too stays a character).
Status insert_bytes(TextCore& ed, std::string_view text);
Status insert_string(TextCore& ed, std::string_view text); // 0x0D acts as a newline
// Inserts the text as insert_chars and insert_newline would character by
// character (recorded the same way), but each run between line ends at once.
Status insert_text(TextCore& ed, std::string_view text);
Status delete_chars(TextCore& ed, long n, bool save);
// Replaces the n characters at point, all on point's line, by text that
// holds no line end, as delete_chars(n) and then insert_string(text) would
// (the same entries recorded, the same changes told), with the line
// rebuilt once; point ends after the new text.
Status replace_chars(TextCore& ed, int32_t n, std::string_view text);
Status join_lines(TextCore& ed);
Status overwrite_char(TextCore& ed, int c);
// Replaces the text.size() bytes at point, on point's line, by text, each
// byte with its replaced-character undo entry; point does not move.
void replace_in_place(TextCore& ed, std::string_view text);
// Replaces the character at point (len bytes on point's line) by text, in
// place when the lengths agree, else as a deletion and an insertion; point
// stays at the start of the new text.
Status replace_char_at_point(TextCore& ed, int32_t len, std::string_view text);
Status overwrite_text(TextCore& ed, std::string_view text);
Status append_line(TextCore& ed, Buffer* b, std::string_view text);
std::string current_line_text(TextCore& ed); // at most 127 characters

// Line numbers. Each buffer caches one (line, number) pair that the
// primitives keep exact, and counts its lines (Buffer::line_count), so a
// line is numbered from the cached line or from the nearer end of the
// buffer, whichever is nearest. The header counts as the line after the last.
// Line number (from 1) of a line of the buffer.
int32_t line_number(Buffer* b, const Line* lp);
// The line with number n (the header when n is beyond the last line).
Line* line_at_number(Buffer* b, int32_t n);
// Code that links or unlinks a buffer's lines without these primitives
// (narrowing, inserting a file's lines) must call this afterwards, and
// keep line_count itself.
void line_number_forget(Buffer* b);


} // namespace kavro
