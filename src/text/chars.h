#pragma once
// Character rules. Text is always kept as bytes; these rules say what a
// character is in it. In 8-bit text every byte is a character. In UTF-8 text
// a character is a grapheme cluster (a letter with its accents, a flag, an
// emoji with its modifiers and joined parts), and a byte that is not part of
// valid UTF-8 is a character of its own that shows escaped (\xE9). This is
// the only code that knows Unicode; it takes its data from libutf8proc when
// the build has it (KAVRO_UTF8PROC), and otherwise from the copy built in
// (text/chars_builtin.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavro {

struct TextStore;
struct Line;

// Whether this build carries the Unicode data that UTF-8 text needs (every
// build now does, from the library or built in).
bool unicode_available();

// Code points.
constexpr int32_t NOT_UTF8 = -1;
// Decodes the code point at s[at] (at < s.size()); returns its length in
// bytes. A byte that does not begin a valid sequence (a stray continuation,
// a cut sequence, an overlong form, an encoded surrogate, a value above
// U+10FFFF) has length 1 and gives cp = NOT_UTF8.
int utf8_decode(std::string_view s, size_t at, int32_t& cp);
// A value that UTF-8 can hold: up to U+10FFFF and not a surrogate.
constexpr bool is_code_point(int64_t n) { return n >= 0 && n <= 0x10FFFF && !(n >= 0xD800 && n <= 0xDFFF); }
void utf8_append(std::string& out, int32_t cp);
std::string utf8_encode(int32_t cp);
// Whether every byte of s is ASCII, so that each byte is one character of width 1 or a control.
bool all_ascii(std::string_view s);
// Whether s is all valid UTF-8 (each byte part of a code point).
bool valid_utf8(std::string_view s);

// Character boundaries: the start of the character after the one at `at`
// (at < s.size()), and the start of the character that ends at `at` (at > 0).
// In 8-bit text these are at + 1 and at - 1.
size_t char_next(std::string_view s, size_t at, bool utf8);
size_t char_prev(std::string_view s, size_t at, bool utf8);
// The start of the code point (or byte outside UTF-8) that ends at q > 0.
size_t code_point_before(std::string_view s, size_t q);
// Characters of s from `at` to `to` (counted, not bytes).
size_t char_count(std::string_view s, size_t at, size_t to, bool utf8);
// Whether `at` (<= s.size()) lies between two characters. Between two ASCII
// bytes, at either end and in 8-bit text it always does.
inline bool on_char_boundary(std::string_view s, size_t at, bool utf8);
bool on_char_boundary_slow(std::string_view s, size_t at);
// The longest start of s of at most max bytes that ends between characters
// (in 8-bit text, and in UTF-8 text that is cut nowhere else, max bytes).
std::string_view text_prefix(std::string_view s, size_t max, bool utf8);
// The same within a line, in the encoding of the text store: the offset of
// the next character after `offset` (< used), and of the one before it (> 0).
std::string_view line_view(const Line* lp);
int32_t next_char_offset(const TextStore& ts, const Line* lp, int32_t offset);
int32_t prev_char_offset(const TextStore& ts, const Line* lp, int32_t offset);

// How one character of UTF-8 text (a whole cluster, as char_next gives it)
// shows. Plain ASCII and 8-bit text never come here: callers treat a byte
// below 0x80 themselves (tabs and control characters).
struct Glyph {
    int width = 1;      // cells: 1 or 2 (more under EmojiWidths::CODE_POINTS)
    bool escaped = false; // shown as the ASCII text in `escape` instead
    std::string escape;   // "\xE9" for a byte outside UTF-8, "\u200B" for an invisible character
    bool lone_mark = false; // begins with a combining mark: drawn on a blank
};
// How wide the terminal draws a character of several code points, such as
// an emoji with a skin tone (U+1F44D U+1F3FD) or with its emoji form
// (U+2764 U+FE0F). CLUSTERS: 2 cells, as terminals that know grapheme
// clusters draw them (the rule of the batch and headless hosts).
// CODE_POINTS: the sum of the widths of its code points, as the C library's
// wcwidth gives them (4 and 1 for those two); accents add nothing. The
// terminal host finds out which one its terminal follows.
enum class EmojiWidths : uint8_t { CLUSTERS, CODE_POINTS };
Glyph glyph_of(std::string_view cluster, EmojiWidths rule = EmojiWidths::CLUSTERS);

// Letters and case. In 8-bit text, and for ASCII in UTF-8 text, the case
// tables of the text store decide (so "slower" and "supper" still work);
// code points beyond ASCII take the Unicode data.
bool cp_is_letter(const TextStore& ts, int32_t cp, bool utf8);
bool cp_is_lower(const TextStore& ts, int32_t cp, bool utf8);
bool cp_is_upper(const TextStore& ts, int32_t cp, bool utf8);
int32_t cp_to_upper(const TextStore& ts, int32_t cp, bool utf8);
int32_t cp_to_lower(const TextStore& ts, int32_t cp, bool utf8);
// The code point at s[at] in either encoding: the byte in 8-bit text,
// NOT_UTF8 for a byte outside UTF-8; len is its length in bytes.
int32_t code_at(std::string_view s, size_t at, bool utf8, int& len);
// One character (as char_next gives it) with each of its code points that
// has the other case raised (or lowered). In UTF-8 text a letter may change
// its length: U+0250 becomes U+2C6F, and ß becomes ẞ (U+1E9E), one letter
// for one as the word and region commands want.
std::string char_to_case(const TextStore& ts, std::string_view ch, bool utf8, bool raise);
// The text with every letter in upper (or lower) case; case folding for
// comparisons uses to_upper as chars_equal does.
std::string text_to_upper(const TextStore& ts, std::string_view s, bool utf8);
std::string text_to_lower(const TextStore& ts, std::string_view s, bool utf8);

// The locale's character set as LC_ALL, LC_CTYPE and LANG give it (the first
// one set and not empty): true when it names UTF-8 ("C.UTF-8", "en_US.utf8").
inline bool on_char_boundary(std::string_view s, size_t at, bool utf8)
{
    if (!utf8 || at == 0 || at >= s.size())
        return true;
    if (static_cast<unsigned char>(s[at]) < 0x80 && static_cast<unsigned char>(s[at - 1]) < 0x80)
        return true;
    return on_char_boundary_slow(s, at);
}

bool locale_names_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

} // namespace kavro
