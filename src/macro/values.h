#pragma once
// Macro values: every value is a string. Integers are decimal text, truth
// values "TRUE" and "FALSE", failures "ERROR". Tokens are the words of a
// macro line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavro {

constexpr size_t TOKEN_SIZE = 128; // a token holds 127 characters
constexpr size_t RESULT_SIZE = 256; // built function results

int32_t string_to_int(std::string_view s);
std::string int_to_string(int32_t n);
bool string_truth(std::string_view s);
inline const char* truth_string(bool b) { return b ? "TRUE" : "FALSE"; }
bool is_number(std::string_view s);

enum TokenClass {
    TOK_EMPTY,
    TOK_PROMPT,    // @
    TOK_BUFFER,    // #
    TOK_ENV,       // $
    TOK_USER,      // %
    TOK_FUNCTION,  // &
    TOK_DIRECTIVE, // !
    TOK_LABEL,     // *
    TOK_NUMBER,    // 0..9
    TOK_STRING,    // "
    TOK_WORD
};
TokenClass token_class(std::string_view token);

// Reads one token of text from pos into dest (at most capacity - 1
// characters; the rest of a longer token is consumed) and returns the
// position after the character that ended it.
size_t read_token(std::string_view text, size_t pos, std::string& dest, size_t capacity = TOKEN_SIZE);

} // namespace kavro
