#pragma once
// The character classes: which characters make up words.
#include <cstdint>

namespace kavro {

struct Line;
struct TextCore;

// A letter, a digit or '_'; while $wchars holds a non-empty string, exactly
// the bytes of that string.
bool is_word_char(const TextCore& ed, int c);
// The same for a code point in UTF-8 text (a byte in 8-bit text); $wchars
// then lists characters, not bytes.
bool is_word_code(const TextCore& ed, int32_t cp);
// The code point at offset in lp (the byte in 8-bit text, NOT_UTF8 for a
// byte outside UTF-8).
int32_t code_at_offset(const TextCore& ed, const Line* lp, int32_t offset);
// Point is on a word character (a line end is never part of a word).
bool in_word(const TextCore& ed);

} // namespace kavro
