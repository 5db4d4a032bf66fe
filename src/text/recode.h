#pragma once
// Text carried from a buffer of one encoding into a buffer of the other
// (the kill ring's text yanked elsewhere) is turned into the encoding it goes
// to, so that no buffer ever holds bytes of both.
#include <string>
#include <string_view>

namespace kavro {

// The 8-bit code page: which character each byte of 8-bit text stands for.
// The default is Latin-1, where byte and character are the same number; a
// host with a code page of its own gives that one instead.
class EightBitCode {
public:
    virtual ~EightBitCode() = default;
    // The character of a byte from 0x80 up.
    virtual char32_t character(unsigned char byte) const { return byte; }
    // The byte of a character from U+0080 up, -1 when the code page has no
    // byte of exactly that character (no look-alike stands in for it).
    virtual int byte(char32_t cp) const { return cp < 0x100 ? static_cast<int>(cp) : -1; }
};

// The text, in the encoding given by from_utf8, in the other one. ASCII
// stays as it is. A byte of UTF-8 text that is no valid UTF-8 has no
// character to carry, and stays the byte it is. False, out unspecified,
// when a character has no 8-bit form: it is then in lacking.
bool recode_text(std::string_view text, bool from_utf8, const EightBitCode& code, std::string& out,
                 char32_t& lacking);

} // namespace kavro
