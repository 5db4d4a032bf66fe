#include "host/tty/tty_protocols.h"

namespace kavro {

std::string window_title_sequence(std::string_view buffer_name, bool utf8)
{
    std::string title;
    for (char ch : buffer_name) {
        auto c = static_cast<unsigned char>(ch);
        // In UTF-8 the bytes 0x80 to 0x9F are parts of characters; in 8-bit
        // text they are the C1 controls.
        bool control = c < 0x20 || c == 0x7f || (!utf8 && c >= 0x80 && c < 0xa0);
        title += control ? '?' : ch;
    }
    if (!title.empty())
        title += " - ";
    title += "Kavrowrite";
    return "\x1b]2;" + title + "\x1b\\";
}

} // namespace kavro
