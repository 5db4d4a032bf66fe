#include "text/word_chars.h"

#include <cstring>

#include "text/text_core.h"

namespace kavro {

bool is_word_char(const TextCore& ed, int c)
{
    c &= 0xFF;
    const std::string& set = ed.vars.wchars;
    if (!set.empty())
        return std::memchr(set.data(), c, set.size()) != nullptr;
    return is_letter(ed.store, c) || (c >= '0' && c <= '9') || c == '_';
}

bool in_word(const TextCore& ed)
{
    const TextWindow* w = ed.current_window();
    return w->dot_offset < w->dot_line->used && is_word_char(ed, w->dot_line->at(w->dot_offset));
}

} // namespace kavro
