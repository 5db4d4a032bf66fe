/*
 * Converts text between UTF-16, which the Windows calls take, and the editor's bytes, which are
 * UTF-8 or the ANSI code page. Widening goes through one helper that differs only in code page.
 * Narrowing walks the code points, joining surrogate pairs, and then either writes UTF-8 or looks
 * for a single ANSI byte, which may not exist.
 */
#include "host/win32/win_text.h"

#include "text/chars.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace kavro {

namespace {

std::wstring widen_in(UINT code_page, std::string_view s)
{
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (s.empty())
        return {};
    // The first call only measures; the second fills a string of exactly that size.
    int n = MultiByteToWideChar(code_page, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(code_page, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

} // namespace

// The choice is made for the whole string: bytes C3 A9 are read as UTF-8, a lone E9 through the
// ANSI code page.
std::wstring to_wide(std::string_view s) { return widen_in(valid_utf8(s) ? CP_UTF8 : CP_ACP, s); }

std::string to_utf8(std::wstring_view w)
{
    std::string out;
    out.reserve(w.size());
    for (size_t i = 0; i < w.size();)
        utf8_append(out, static_cast<int32_t>(next_code_point(w, i)));
    return out;
}

std::string to_utf8(const wchar_t* w) { return w ? to_utf8(std::wstring_view(w)) : std::string(); }

// Needs i < w.size() and moves i past what it read, one unit or two. D83D DE00 gives 0x10000 +
// 0xF400 + 0x200 = 0x1F600. A surrogate without its partner is returned as it is.
char32_t next_code_point(std::wstring_view w, size_t& i)
{
    char32_t c = static_cast<char16_t>(w[i++]);
    if (c >= 0xD800 && c < 0xDC00 && i < w.size()) {
        char32_t low = static_cast<char16_t>(w[i]);
        if (low >= 0xDC00 && low < 0xE000) {
            ++i;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return c;
}

void append_utf16(std::wstring& out, char32_t cp)
{
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
        // The reverse split: 0x1F600 leaves 0xF600, whose upper bits give D83D and lower ten bits
        // DE00.
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<wchar_t>(cp);
    }
}

int ansi_byte(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    std::wstring w;
    append_utf16(w, cp);
    char out[4];
    BOOL lacking = FALSE;
    // Best-fit mapping is off, so a merely similar character counts as lacking.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), out, sizeof out,
                                nullptr, &lacking);
    // A two-byte result is refused as well. The unsigned cast keeps byte FF at 255 instead of -1,
    // the mark for no byte.
    return n == 1 && !lacking ? static_cast<unsigned char>(out[0]) : -1;
}

char32_t AnsiCode::character(unsigned char byte) const
{
    char c = static_cast<char>(byte);
    wchar_t w = 0;
    // A byte with no character of its own, such as the first half of a two-byte one, stands for
    // its own value.
    if (byte < 0x80 || MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &c, 1, &w, 1) != 1)
        return byte;
    return static_cast<char16_t>(w);
}

bool text_from_wide(std::wstring_view w, bool utf8, std::string& out, char32_t& lacking)
{
    out.clear();
    if (utf8) {
        out = to_utf8(w);
        return true;
    }
    for (size_t i = 0; i < w.size();) {
        char32_t cp = next_code_point(w, i);
        int b = ansi_byte(cp);
        if (b < 0) {
            // On failure out keeps what was converted before this character.
            lacking = cp;
            return false;
        }
        out += static_cast<char>(b);
    }
    return true;
}

std::wstring text_to_wide(std::string_view s, bool utf8) { return widen_in(utf8 ? CP_UTF8 : CP_ACP, s); }

std::array<wchar_t, 256> code_page_chars(unsigned code_page)
{
    std::array<wchar_t, 256> chars{};
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        wchar_t w = 0;
        // Here a byte that does not convert becomes a question mark, and the lower half is the
        // same for every code page.
        if (b < 0x80 || MultiByteToWideChar(code_page, 0, &c, 1, &w, 1) != 1)
            w = static_cast<wchar_t>(b < 0x80 ? b : '?');
        chars[static_cast<size_t>(b)] = w;
    }
    return chars;
}

} // namespace kavro
