#pragma once
// The character classes: which bytes make up words.

namespace kavro {

struct TextCore;

// A letter, a digit or '_'; while $wchars holds a non-empty string, exactly
// the bytes of that string.
bool is_word_char(const TextCore& ed, int c);
// Point is on a word character (a line end is never part of a word).
bool in_word(const TextCore& ed);

} // namespace kavro
