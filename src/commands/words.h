#pragma once
// Words and paragraphs: the word-character test, word motion, case changes
// and deletion by words, word wrap, paragraph fill and kill, word count.
#include <cstdint>

#include "core/status.h"

namespace kavro {

struct Editor;
struct Line;

// A letter, a digit or '_'; while $wchars holds a non-empty string, exactly
// the bytes of that string.
bool is_word_char(const Editor& ed, int c);
// The same for a code point in UTF-8 text (a byte in 8-bit text); $wchars
// then lists characters, not bytes.
bool is_word_code(const Editor& ed, int32_t cp);
// The code point at offset in lp (the byte in 8-bit text, NOT_UTF8 for a
// byte outside UTF-8).
int32_t code_at_offset(const Editor& ed, const Line* lp, int32_t offset);
// Point is on a word character (a line end is never part of a word).
bool in_word(const Editor& ed);

// Commands.
Status wrap_word(Editor& ed, bool f, int n);
Status next_word(Editor& ed, bool f, int n);
Status previous_word(Editor& ed, bool f, int n);
Status end_of_word(Editor& ed, bool f, int n);
Status case_word_upper(Editor& ed, bool f, int n);
Status case_word_lower(Editor& ed, bool f, int n);
Status case_word_capitalize(Editor& ed, bool f, int n);
Status delete_next_word(Editor& ed, bool f, int n);
Status delete_previous_word(Editor& ed, bool f, int n);
Status fill_paragraph(Editor& ed, bool f, int n);
Status kill_paragraph(Editor& ed, bool f, int n);
Status count_words(Editor& ed, bool f, int n);

} // namespace kavro
