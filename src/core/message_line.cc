// A first message writer: formats and records $lastmesg and writes the text
// on the message line through the terminal interface.
#include "core/message_line.h"

#include <cstdarg>
#include <cstdio>

#include "core/editor.h"

namespace kavro {

static void put_number(Editor& ed, long value, int radix)
{
    if (value < 0) {
        message_put_char(ed, '-');
        value = -value;
    }
    // Recursing on the higher digits first prints them in reading order: 26 in radix 16 prints 1,
    // then A. Zero still gives one digit.
    if (value / radix != 0)
        put_number(ed, value / radix, radix);
    message_put_char(ed, "0123456789ABCDEF"[value % radix]);
}

void message_put_char(Editor& ed, int c)
{
    std::string& last = ed.vars.lastmesg;
    if (c == '\b') {
        if (!last.empty())
            last.pop_back();
    } else if (last.size() < 127) {
        last.push_back(static_cast<char>(c));
    }
    // Columns 0 to 126 reach the terminal. Past that the character is not shown, but the column
    // still counts on, and $lastmesg keeps its own limit of 127.
    if (ed.term.cursor_col + 1 < 128)
        ed.term.ops->put_char(c);
    ++ed.term.cursor_col;
}

void message_put_text(Editor& ed, const std::string& text)
{
    // The cast keeps bytes above 127 from turning negative where char is signed.
    for (char c : text)
        message_put_char(ed, static_cast<unsigned char>(c));
}

void echo_text(Editor& ed, const std::string& text)
{
    if (ed.vars.disinp) {
        message_put_text(ed, text);
    } else {
        // With echo off nothing is shown or recorded, but the column advances as if it had been.
        ed.term.cursor_col += static_cast<int>(text.size());
    }
}

void message_write(Editor& ed, const char* format, ...)
{
    // Returning this early leaves the previous $lastmesg in place.
    if (!ed.vars.discmd)
        return;
    ed.term.ops->set_fore(ed.store.global_fore_color);
    ed.term.ops->set_back(ed.store.global_back_color);
    move_cursor(ed, ed.term.rows, 0);
    ed.vars.lastmesg.clear();
    va_list ap;
    va_start(ap, format);
    for (const char* p = format; *p; ++p) {
        // A "%" that ends the format is printed as it is.
        if (*p != '%' || p[1] == '\0') {
            message_put_char(ed, static_cast<unsigned char>(*p));
            continue;
        }
        switch (*++p) {
        case 'd': put_number(ed, va_arg(ap, int), 10); break;
        // The argument must really be a long, since va_arg reads it by that type.
        case 'D': put_number(ed, va_arg(ap, long), 10); break;
        case 'o': put_number(ed, va_arg(ap, int), 8); break;
        case 'x': put_number(ed, va_arg(ap, int), 16); break;
        case 's': message_put_text(ed, va_arg(ap, const char*)); break;
        case 'c': message_put_char(ed, va_arg(ap, int)); break;
        // 1234 prints as 12.34, and 1205 as 12.05 because the two decimals are written separately.
        case 'f': {
            int v = va_arg(ap, int);
            put_number(ed, v / 100, 10);
            message_put_char(ed, '.');
            message_put_char(ed, '0' + (v % 100) / 10);
            message_put_char(ed, '0' + v % 10);
            break;
        }
        default: message_put_char(ed, static_cast<unsigned char>(*p)); break;
        }
    }
    va_end(ap);
    // Clears what a longer earlier message left to the right.
    if (ed.term.has_erase_eol)
        ed.term.ops->erase_eol();
    ed.term.ops->flush();
    ed.msg.message_present = true;
}

void message_force(Editor& ed, const std::string& text)
{
    bool saved = ed.vars.discmd;
    ed.vars.discmd = true;
    // Going through "%s" keeps any "%" in the text from being read as a directive.
    message_write(ed, "%s", text.c_str());
    ed.vars.discmd = saved;
}

} // namespace kavro
