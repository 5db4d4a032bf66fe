// The message writer: the format language, $lastmesg and the echo writers.
#include "editor/message_line.h"

#include "editor/editor.h"
#include "text/chars.h"

namespace kavro {

namespace {

// The recursion writes value / radix first, so the digits come out highest first: 255 in radix 16
// calls itself with 15, which writes F, and then writes 255 % 16, another F. Zero still shows one
// digit. The digit table allows radixes from 2 to 16.
void put_magnitude(Editor& ed, unsigned long long value, unsigned radix)
{
    if (value / radix != 0)
        put_magnitude(ed, value / radix, radix);
    message_put_char(ed, "0123456789ABCDEF"[value % radix]);
}

// The negation is done in unsigned arithmetic, because the lowest long long has no positive
// counterpart in the signed type.
unsigned long long magnitude(long long v)
{
    return v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
}

} // namespace

void message_put_char(Editor& ed, int c)
{
    TermDriver& t = ed.term;
    std::string& last = ed.vars.lastmesg;
    if (c == '\b') {
        if (!last.empty())
            last.pop_back();
    } else if (last.size() < 127) {
        last.push_back(static_cast<char>(c));
    }
    // Past the limit the terminal gets nothing, yet the column below still counts on, so it tells
    // the width of the text and not where the terminal stopped.
    if (t.cursor_col + 1 < 128)
        t.ops->put_char(c);
    if (c == '\b') {
        if (t.cursor_col > 0)
            --t.cursor_col;
    } else {
        ++t.cursor_col;
    }
}

void message_progress(Editor& ed, const char* format, long long count)
{
    // Set before the write, since the message is flushed inside it; afterwards the flag goes to
    // false, whatever it was before.
    ed.msg.progress = true;
    message_write(ed, format, count);
    ed.msg.progress = false;
}

void message_put_text(Editor& ed, std::string_view text)
{
    if (!ed.store.utf8 || all_ascii(text)) {
        for (char c : text)
            message_put_char(ed, static_cast<unsigned char>(c));
        return;
    }
    TermDriver& t = ed.term;
    for (size_t at = 0; at < text.size();) {
        size_t next = char_next(text, at, true);
        std::string_view ch = text.substr(at, next - at);
        at = next;
        if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80) {
            message_put_char(ed, static_cast<unsigned char>(ch[0]));
            continue;
        }
        Glyph g = glyph_of(ch, ed.store.emoji_widths);
        // The escape goes out character by character, so $lastmesg records the visible form and
        // not the raw bytes.
        if (g.escaped) {
            for (char c : g.escape)
                message_put_char(ed, static_cast<unsigned char>(c));
            continue;
        }
        std::string& last = ed.vars.lastmesg;
        // A character is recorded whole or not at all, so the limit of 127 bytes cannot cut a
        // UTF-8 sequence in two.
        if (last.size() + ch.size() <= 127)
            last.append(ch);
        // A mark with no base character before it gets a space to sit on. The width test keeps a
        // wide glyph from crossing the limit.
        if (t.cursor_col + g.width < 128)
            t.ops->put_glyph(g.lone_mark ? " " + std::string(ch) : std::string(ch), g.width);
        t.cursor_col += g.width;
    }
}

// Counts by the same split into characters as message_put_text, so that callers can advance a
// column without writing. In the plain case a byte is one cell.
int text_width(const Editor& ed, std::string_view text)
{
    if (!ed.store.utf8 || all_ascii(text))
        return static_cast<int>(text.size());
    int width = 0;
    for (size_t at = 0; at < text.size();) {
        size_t next = char_next(text, at, true);
        width += next == at + 1 && static_cast<unsigned char>(text[at]) < 0x80 ? 1 : glyph_of(text.substr(at, next - at), ed.store.emoji_widths).width;
        at = next;
    }
    return width;
}

void message_put_number(Editor& ed, long long value, int radix)
{
    if (value < 0)
        message_put_char(ed, '-');
    put_magnitude(ed, magnitude(value), static_cast<unsigned>(radix));
}

// The sign is written apart from the digits, or values between -99 and -1 would lose it: -5 gives
// "-", then 5 / 100 = 0, the point, and the digits 0 and 5, so "-0.05".
void message_put_fixed(Editor& ed, long long value)
{
    if (value < 0)
        message_put_char(ed, '-');
    unsigned long long v = magnitude(value);
    put_magnitude(ed, v / 100, 10);
    message_put_char(ed, '.');
    message_put_char(ed, static_cast<int>('0' + v % 100 / 10));
    message_put_char(ed, static_cast<int>('0' + v % 10));
}

void message_write_args(Editor& ed, const char* format, const MessageArg* args, size_t count)
{
    // Leaving here also keeps the old $lastmesg and the count of messages written.
    if (!ed.vars.discmd)
        return;
    TermDriver& t = ed.term;
    // A deferred update runs before the colours are set, not in the middle (move_cursor would start it).
    if (ed.display.update_pending)
        ed.up.update_display(ed, 1);
    t.ops->set_fore(ed.store.global_fore_color);
    t.ops->set_back(ed.store.global_back_color);
    // A terminal that cannot erase to the end of a line has the old message cleared before the
    // text; the others erase what is left of it after the text.
    if (!t.has_erase_eol) {
        clear_message_line(ed);
        t.ops->flush();
    }
    move_cursor(ed, t.rows, 0);
    ed.vars.lastmesg.clear();
    size_t next = 0;
    // Directives take the arguments in order, and null once they run out. A text given to a
    // numeric directive counts as 0.
    auto arg = [&]() -> const MessageArg* { return next < count ? &args[next++] : nullptr; };
    auto number = [](const MessageArg* a) { return a->is_text ? 0 : a->number; };
    for (const char* p = format ? format : ""; *p; ++p) {
        if (*p != '%' || p[1] == '\0') {
            // The run stops just before the next "%" and is written in one piece, because byte by
            // byte a UTF-8 character would be torn apart. A "%" that ends the format also comes
            // here and shows itself.
            const char* run = p;
            while (p[1] && p[1] != '%')
                ++p;
            message_put_text(ed, std::string_view(run, static_cast<size_t>(p - run + 1)));
            continue;
        }
        ++p;
        const MessageArg* a = nullptr;
        switch (*p) {
        case 'd':
        case 'D':
            if ((a = arg()))
                message_put_number(ed, number(a), 10);
            break;
        case 'o':
            if ((a = arg()))
                message_put_number(ed, number(a), 8);
            break;
        case 'x':
            if ((a = arg()))
                message_put_number(ed, number(a), 16);
            break;
        case 'f':
            if ((a = arg()))
                message_put_fixed(ed, number(a));
            break;
        case 's':
            if ((a = arg())) {
                if (a->is_text)
                    message_put_text(ed, a->text);
                else
                    message_put_number(ed, a->number, 10);
            }
            break;
        case 'c':
            if ((a = arg()) && !a->is_text)
                message_put_char(ed, static_cast<unsigned char>(a->number));
            break;
        default: message_put_char(ed, static_cast<unsigned char>(*p)); break;
        }
    }
    if (t.has_erase_eol)
        t.ops->erase_eol();
    if (!ed.msg.repeat)
        ++ed.msg.written;
    t.ops->flush();
    ed.msg.message_present = true;
}

void message_force(Editor& ed, const std::string& text)
{
    bool saved = ed.vars.discmd;
    ed.vars.discmd = true;
    MessageArg arg(text);
    // The text is passed as an argument, so a "%" in it is shown as it is and not read as a
    // directive.
    message_write_args(ed, "%s", &arg, 1);
    ed.vars.discmd = saved;
}

void echo_text(Editor& ed, std::string_view text)
{
    if (ed.vars.disinp) {
        message_put_text(ed, text);
        return;
    }
    // Nothing reaches the terminal, so its cursor stays behind: the next move must go out.
    ed.term.cursor_col += text_width(ed, text);
    ed.term.force_move = true;
}

int echo_char(Editor& ed, int c)
{
    c &= 0xFF;
    int width = 1;
    if (c == '\r') {
        message_put_text(ed, "<NL>");
        width = 4;
    } else if (c < 32 || c == 127) {
        message_put_char(ed, '^');
        // Flipping bit 0x40 gives the letter of a control character: 1 becomes "A", and 127
        // becomes "?".
        message_put_char(ed, c ^ 0x40);
        width = 2;
    } else {
        message_put_char(ed, c);
    }
    ed.term.ops->flush();
    return width;
}

int echo_string(Editor& ed, std::string_view text, int column, int limit)
{
    for (size_t at = 0; at < text.size();) {
        size_t next = ed.store.utf8 ? char_next(text, at, true) : at + 1;
        move_cursor(ed, ed.term.rows, column);
        if (next > at + 1 || (static_cast<unsigned char>(text[at]) >= 0x80 && ed.store.utf8)) {
            std::string_view ch = text.substr(at, next - at); // a UTF-8 character, or a byte shown escaped
            message_put_text(ed, ch);
            column += text_width(ed, ch);
        } else {
            column += echo_char(ed, static_cast<unsigned char>(text[at]));
        }
        at = next;
        // The test comes after the character, so a wide one may pass the limit before the "$" is
        // added, and a text that ends exactly at the limit gets the "$" too.
        if (column >= limit) {
            message_put_char(ed, '$');
            ++column;
            break;
        }
    }
    move_cursor(ed, ed.term.rows, column);
    return column;
}

} // namespace kavro
