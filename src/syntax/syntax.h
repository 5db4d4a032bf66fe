#pragma once
// Syntaxes: a syntax is a state machine over bytes, defined from the macro
// language and compiled into tables, that gives each byte of a line a colour
// role. Nothing backtracks: each byte costs the few rules its state tries
// on it.
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kavro {

// The colour roles a syntax gives text; ROLE_NONE is text in the window's colours.
enum SyntaxRole : uint8_t {
    ROLE_NONE = 0,
    ROLE_COMMENT,
    ROLE_STRING,
    ROLE_KEYWORD,
    ROLE_TYPE,
    ROLE_NUMBER,
    ROLE_PREPROC,
    ROLE_CONSTANT,
    ROLE_ERROR,
    ROLE_SPECIAL,
    ROLE_FUNCTION,
    ROLE_HEADING,
    ROLE_ADDED,
    ROLE_REMOVED,
    // Roles no syntax gives: the line-number gutter, and the text a
    // language server reports an error or a warning on.
    ROLE_LINENUMBER,
    ROLE_DIAGERROR,
    ROLE_DIAGWARNING,
    ROLE_COUNT
};
// "text", "comment", ... as the rule commands and the $syn variables name them.
extern const char* const role_names[ROLE_COUNT];
// The role of a name; -1 when there is none of that name.
int role_of_name(std::string_view name);

// What a rule matches at a byte.
enum RuleKind : uint8_t {
    RULE_CHAR,     // one byte of a set
    RULE_RUN,      // a byte of a set and every byte of a second set after it
    RULE_STRING,   // the text
    RULE_WORD,     // a whole word of the syntax's word bytes that is in a list
    RULE_ESCAPE,   // the text and the one byte after it
    RULE_REMEMBER, // the bytes of a set, remembered for a recall (a here-document's end word)
    RULE_RECALL,   // the text, the remembered bytes, then the suffix
    RULE_REST,     // everything to the end of the line
    RULE_ANY,      // any one byte
};
constexpr uint8_t RULE_AT_START = 0x1; // only blanks before it on the line
constexpr uint8_t RULE_AT_END = 0x2;   // only where the match ends the line
constexpr uint8_t RULE_NOCASE = 0x4;   // a string or word in either case
constexpr uint8_t RULE_AT_FIRST = 0x8; // only at the line's first byte

constexpr uint16_t STATE_SAME = 0xFFFF; // a rule that keeps the state
constexpr int MAX_SYNTAX_STATES = 254;
constexpr size_t MAX_REMEMBERED = 64; // bytes of a remembered word

struct SyntaxRule {
    RuleKind kind = RULE_CHAR;
    uint8_t flags = 0;
    uint8_t role = ROLE_NONE;
    uint16_t next = STATE_SAME;
    uint16_t set = 0;  // RULE_CHAR, RULE_RUN (first byte), RULE_REMEMBER
    uint16_t set2 = 0; // RULE_RUN: the bytes after the first
    uint16_t list = 0; // RULE_WORD
    std::string text;
    std::string suffix;
};

struct SyntaxStateDef {
    std::string name;
    uint8_t role = ROLE_NONE;      // bytes no rule takes
    uint16_t eol_next = STATE_SAME; // the state the next line starts in
    std::vector<uint16_t> rules;    // indices into Syntax::rules, in order
    // For each byte, the rules that may start there, in order: chain[first[b]] on to the 0xFFFF.
    std::array<uint32_t, 256> first{};
    std::bitset<256> plain; // bytes no rule starts at: taken as a run, in the state's role
    // Where the state was defined and where its name was first used, for messages.
    std::string where;
    bool defined = false; // false: only named by a rule so far
};

using ByteSet = std::bitset<256>;

struct Syntax {
    std::string name;
    std::vector<SyntaxStateDef> states;
    std::vector<SyntaxRule> rules;
    std::vector<ByteSet> sets;
    std::vector<std::string> set_names;
    std::vector<std::unordered_set<std::string>> lists;
    std::vector<std::string> list_names;
    std::vector<uint16_t> chain; // per-byte rule chains, each ending in 0xFFFF
    ByteSet word;                // the bytes of a word
    bool list_nocase = false;
    // Every listed word with the lists it is in (bit k: lists[k]), in an
    // open-addressed table of a power of two, for one lookup per word.
    std::vector<std::pair<std::string, uint32_t>> word_table;
    size_t longest_word = 0;
    ByteSet word_first; // the first bytes of listed words
    bool compiled = false;
};

// The result of lexing one line.
struct LexResult {
    uint16_t state = 0;    // the state the next line starts in
    std::string remembered; // the remembered word the next line starts with
};

// Lexes one line from state `state` with `remembered` as the remembered word.
// roles (when not null) gets a role per byte for the first `guard` bytes; the
// rest of the line is still lexed for its end state, unless `colours_only`
// (then lexing stops at the guard, and the result is of no use).
LexResult lex_line(const Syntax& syn, std::string_view text, uint16_t state, std::string_view remembered,
                   uint8_t* roles, size_t guard, bool colours_only = false);

// A place to go on lexing a line from: the start of a token at byte `at`,
// the state there, and `reach`, one past the furthest byte any choice made
// before it looked at. It still holds after a change at or past `reach`.
struct LexPoint {
    size_t at = 0;
    uint16_t state = 0;
    bool blanks_only = true; // only blanks before it on the line
    std::string remembered;
    size_t reach = 0;
};

// Lexes the rest of a line from `from` (the line's start when from.at is
// 0) for its end state, adding a point about every `every` bytes past the
// last one in `points` (which it may be given). From the line's start it
// can give the roles of the first `guard` bytes as lex_line does.
LexResult lex_line_from(const Syntax& syn, std::string_view text, const LexPoint& from, std::vector<LexPoint>& points,
                        size_t every, uint8_t* roles = nullptr, size_t guard = 0);

// Checks a syntax and builds its tables: every state named by a rule is
// defined, every state is reached from the first, no set is empty. On a
// fault, returns false with the message.
bool compile_syntax(Syntax& syn, std::string& fault);
// The hash of a word for the word table (lowered when the syntax ignores case).
uint32_t word_hash(const Syntax& syn, std::string_view word);

} // namespace kavro
