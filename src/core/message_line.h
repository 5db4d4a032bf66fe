#pragma once
// The message line: formatted reports and the writers behind prompts.
#include <string>

namespace kavro {

struct Editor;

struct MessageLine {
    bool message_present = false; // the command loop clears the line after the next key
};

// Format directives: %d decimal, %o octal, %x hex, %D long decimal, %s
// string, %c character, %f fixed-point (value / 100), %% one "%".
void message_write(Editor& ed, const char* format, ...);
void message_force(Editor& ed, const std::string& text);
void message_put_char(Editor& ed, int c);
void message_put_text(Editor& ed, const std::string& text);
void echo_text(Editor& ed, const std::string& text);

} // namespace kavro
