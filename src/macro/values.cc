/*
 * Cuts macro lines into tokens and turns the strings that stand for values into numbers and truth
 * values. read_token takes the token at a position and hands back where to read on, so a line is
 * consumed by repeated calls. token_class then judges a token by its first character alone, which
 * works for strings because read_token keeps the opening quote. No state is held between calls and
 * no error is reported: text without a number simply reads as 0.
 */
#include "macro/values.h"

#include <algorithm>

namespace kavro {

// Blanks, one '-', one '+' and digits are taken in that order, up to the first other byte: "12ab"
// is 12, "-+5" is -5, "abc" is 0. "4294967297" wraps to 1.
int32_t string_to_int(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    if (i < s.size() && s[i] == '+')
        ++i;
    uint32_t value = 0; // unsigned, so that overflow wraps
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(s[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

std::string int_to_string(int32_t n)
{
    return std::to_string(n);
}

// A capital F or T in front decides, whatever follows; other text is true when its number is not
// 0, so "true" is false.
bool string_truth(std::string_view s)
{
    if (!s.empty() && s[0] == 'F')
        return false;
    if (!s.empty() && s[0] == 'T')
        return true;
    return string_to_int(s) != 0;
}

// Digits may be missing, so "", "-" and "." pass, but "1.2.3" does not. "1.5" passes although
// string_to_int reads it as 1.
bool is_number(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            continue;
        if (s[i] == '.' && !point) {
            point = true;
            continue;
        }
        break;
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return i == s.size();
}

TokenClass token_class(std::string_view token)
{
    if (token.empty())
        return TOK_EMPTY;
    switch (token[0]) {
    case '@': return TOK_PROMPT;
    case '#': return TOK_BUFFER;
    case '$': return TOK_ENV;
    case '%': return TOK_USER;
    case '&': return TOK_FUNCTION;
    case '!': return TOK_DIRECTIVE;
    case '*': return TOK_LABEL;
    case '"': return TOK_STRING;
    default: return token[0] >= '0' && token[0] <= '9' ? TOK_NUMBER : TOK_WORD;
    }
}

size_t read_token(std::string_view text, size_t pos, std::string& dest, size_t capacity)
{
    dest.clear();
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool quoted = false;
    auto store = [&](char c) {
        if (dest.size() + 1 < capacity)
            dest.push_back(c);
    };
    while (pos < text.size()) {
        // The plain bytes up to the next one that means something, at once.
        size_t run = pos;
        while (run < text.size() && text[run] != '~' && text[run] != '"' &&
               (quoted || (text[run] != ' ' && text[run] != '\t')))
            ++run;
        if (run > pos) {
            size_t room = capacity > dest.size() + 1 ? capacity - 1 - dest.size() : 0;
            dest.append(text.data() + pos, std::min(run - pos, room));
            pos = run;
            continue;
        }
        char c = text[pos];
        if (c == '~') {
            if (pos + 1 >= text.size()) {
                ++pos;
                break;
            }
            char e = text[pos + 1];
            switch (e) {
            case 'b': e = 8; break;
            case 'e': e = 27; break;
            case 'f': e = 12; break;
            case 'l': e = 10; break;
            case 'n':
            case 'r': e = 13; break;
            case 't': e = 9; break;
            default: break;
            }
            // Stored without a further look, so ~" puts a quote into the token and does not end
            // it.
            store(e);
            pos += 2;
            continue;
        }
        if (quoted) {
            if (c == '"') {
                ++pos;
                break;
            }
        } else {
            if (c == ' ' || c == '\t') {
                ++pos;
                break;
            }
            // The opening quote falls through to store; the closing one breaks out above and is
            // dropped.
            if (c == '"')
                quoted = true;
        }
        store(c);
        ++pos;
    }
    return pos;
}

} // namespace kavro
