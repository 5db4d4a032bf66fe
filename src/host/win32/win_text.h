#pragma once
// Text at the boundary with the system, which speaks UTF-16: names and
// messages are UTF-8 in the editor (a name that is not valid UTF-8 is taken
// as bytes of the ANSI code page, as names typed in 8-bit text are), and the
// text of a buffer is UTF-8 or bytes of the ANSI code page, as the buffer is.
// Kept free of <windows.h> so that the portable headers never see its macros.
#include <array>
#include <string>
#include <string_view>

#include "text/recode.h"

namespace kavro {

// A name or a message for the system.
std::wstring to_wide(std::string_view s);
// What the system gave, as UTF-8.
std::string to_utf8(std::wstring_view w);
std::string to_utf8(const wchar_t* w);

// The code point of UTF-16 text at w[i], pairing surrogates; i moves past it.
// A lone surrogate is taken as it is.
char32_t next_code_point(std::wstring_view w, size_t& i);
void append_utf16(std::wstring& out, char32_t cp);

// Text of a buffer from UTF-16: UTF-8, or in 8-bit text the bytes of the
// ANSI code page; false when the code page has no byte for a character,
// which is then in lacking (nothing is written as a wrong byte).
bool text_from_wide(std::wstring_view w, bool utf8, std::string& out, char32_t& lacking);
// The text of a buffer as UTF-16 (8-bit text through the ANSI code page).
std::wstring text_to_wide(std::string_view s, bool utf8);
// The ANSI code page's byte for a character, -1 when it has none.
int ansi_byte(char32_t cp);

// The ANSI code page as the editor's 8-bit code page, for text carried
// between buffers of the two encodings. A byte the code page gives no
// character of its own (a lead byte of a double-byte code page) stands for
// the character of its number.
class AnsiCode : public EightBitCode {
public:
    char32_t character(unsigned char byte) const override;
    int byte(char32_t cp) const override { return ansi_byte(cp); }
};

// The characters of the 256 bytes in a code page (the one of a font's
// character set), one for each, so that 8-bit text keeps a cell a byte.
std::array<wchar_t, 256> code_page_chars(unsigned code_page);

} // namespace kavro
