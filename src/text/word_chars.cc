/*
 * Decides whether a byte, a code point or the character at point belongs to a word. in_word
 * fetches the code at point with code_at_offset and asks is_word_code, which passes ASCII codes
 * and 8-bit text on to is_word_char.
 */
#include "text/word_chars.h"

#include <cstring>

#include "text/chars.h"
#include "text/text_core.h"

namespace kavro {

bool is_word_char(const TextCore& ed, int c)
{
    // A sign-extended char from a caller becomes its byte value again: -23 turns into 0xE9.
    c &= 0xFF;
    if (ed.store.utf8 && c >= 0x80)
        return true; // a byte of a UTF-8 character: code that walks bytes keeps such words whole
    const std::string& set = ed.vars.wchars;
    if (!set.empty())
        return std::memchr(set.data(), c, set.size()) != nullptr;
    return is_letter(ed.store, c) || (c >= '0' && c <= '9') || c == '_';
}

bool is_word_code(const TextCore& ed, int32_t cp)
{
    // A negative code is refused here, before the mask in is_word_char could turn it into a byte.
    if (!ed.store.utf8 || (cp >= 0 && cp < 0x80))
        return cp >= 0 && is_word_char(ed, cp);
    if (cp == NOT_UTF8)
        return false;
    const std::string& set = ed.vars.wchars;
    if (!set.empty()) {
        for (size_t at = 0; at < set.size();) {
            int32_t c;
            at += static_cast<size_t>(utf8_decode(set, at, c));
            if (c == cp)
                return true;
        }
        return false;
    }
    return cp_is_letter(ed.store, cp, true);
}

int32_t code_at_offset(const TextCore& ed, const Line* lp, int32_t offset)
{
    int len;
    return code_at(line_view(lp), static_cast<size_t>(offset), ed.store.utf8, len);
}

bool in_word(const TextCore& ed)
{
    const TextWindow* w = ed.current_window();
    return w->dot_offset < w->dot_line->used && is_word_code(ed, code_at_offset(ed, w->dot_line, w->dot_offset));
}

} // namespace kavro
