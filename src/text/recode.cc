/*
 * Converts in one pass by way of Unicode numbers: high bytes go through code.character into UTF-8,
 * and decoded UTF-8 goes through code.byte into single bytes.
 */
#include "text/recode.h"

#include "text/chars.h"

namespace kavro {

bool recode_text(std::string_view text, bool from_utf8, const EightBitCode& code, std::string& out,
                 char32_t& lacking)
{
    out.clear();
    // 800 bytes of 8-bit text reserve 900, since a high byte takes at least two in UTF-8; beyond
    // that out grows by itself.
    out.reserve(text.size() + (from_utf8 ? 0 : text.size() / 8));
    if (!from_utf8) {
        for (char c : text) {
            auto b = static_cast<unsigned char>(c);
            if (b < 0x80)
                out += c;
            else
                utf8_append(out, static_cast<int32_t>(code.character(b)));
        }
        return true;
    }
    for (size_t at = 0; at < text.size();) {
        int32_t cp;
        int len = utf8_decode(text, at, cp);
        if (cp == NOT_UTF8) {
            out += text[at];
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else {
            int b = code.byte(static_cast<char32_t>(cp));
            // A result below 0x80 is refused like -1, since it would turn the character into
            // ASCII.
            if (b < 0x80 || b > 0xFF) {
                lacking = static_cast<char32_t>(cp);
                return false;
            }
            out += static_cast<char>(b);
        }
        at += static_cast<size_t>(len);
    }
    return true;
}

} // namespace kavro
