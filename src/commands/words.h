#pragma once
// Words and paragraphs: the word-character test, word motion, case changes
// and deletion by words, word wrap, paragraph fill and kill, word count.
#include "text/status.h"
#include "text/word_chars.h"

namespace kavro {

struct Editor;
struct Line;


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
