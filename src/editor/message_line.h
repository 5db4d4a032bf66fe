#pragma once
// The message line: formatted reports and the writers behind prompts.
#include <concepts>
#include <cstddef>
#include <string>
#include <vector>
#include <string_view>
#include <type_traits>

namespace kavro {

struct Editor;

struct MessageLine {
    bool message_present = false; // the command loop clears the line after the next key
    bool progress = false;        // the message being shown is a progress report: kept in no history
    unsigned long written = 0;    // messages written so far: the same text again is a new message
    bool repeat = false;          // the message being written shows again what was on show: not a new one
    std::vector<std::string> complete_words; // what a COMPLETE_WORDS prompt offers
};

// One argument of a message: a number or a text.
struct MessageArg {
    bool is_text = false;
    long long number = 0;
    std::string_view text;

    template <std::integral T> MessageArg(T v) : number(static_cast<long long>(v)) {}
    template <class E>
        requires std::is_enum_v<E>
    MessageArg(E v) : number(static_cast<long long>(v))
    {
    }
    MessageArg(const char* s) : is_text(true), text(s ? s : "") {}
    MessageArg(char* s) : is_text(true), text(s ? s : "") {}
    MessageArg(const std::string& s) : is_text(true), text(s) {}
    MessageArg(std::string_view s) : is_text(true), text(s) {}
};

// Writes a message. Directives: %d and %D decimal, %o octal, %x hexadecimal
// (digits 0-9A-F), %s a text, %c a character, %f a number v shown as v / 100
// with two decimals; "%" and any other character shows that character, so
// "%%" shows one "%". A directive without an argument shows nothing.
// Nothing is written while $discmd is 0.
void message_write_args(Editor& ed, const char* format, const MessageArg* args, size_t count);
template <class... A> void message_write(Editor& ed, const char* format, const A&... args)
{
    const MessageArg list[] = {MessageArg(args)..., MessageArg(0)};
    message_write_args(ed, format, list, sizeof...(A));
}
// A progress report ("[Reading file... (1000 lines)]"): shown like any
// message, while msg.progress tells the host to keep it out of its history.
void message_progress(Editor& ed, const char* format, long long count);
// The text (not a format) as a message, even while $discmd is 0.
void message_force(Editor& ed, const std::string& text);
// The one character writer: shows the character while the message column is
// below 127 and records it in $lastmesg (a backspace removes the last one).
// The cursor column follows the character (a backspace moves it back).
void message_put_char(Editor& ed, int c);
// Text in the encoding in use: a UTF-8 character as one glyph.
void message_put_text(Editor& ed, std::string_view text);
// The cells that text takes on the message line.
int text_width(const Editor& ed, std::string_view text);
void message_put_number(Editor& ed, long long value, int radix);
void message_put_fixed(Editor& ed, long long value);
// Echo of typed input: shown only while $disinp is not 0, but the cursor
// column advances either way.
void echo_text(Editor& ed, std::string_view text);
// One character in its visible form ("<NL>", "^X" or itself); returns its width.
int echo_char(Editor& ed, int c);
// Shows text from a column of the message line, ending with '$' at the limit.
int echo_string(Editor& ed, std::string_view text, int column, int limit);

// The message row itself: clearing it (unless $discmd is 0, or always) and the bell.
void clear_message_line(Editor& ed);
void clear_message_line_always(Editor& ed);
void ring_bell(Editor& ed);

} // namespace kavro
