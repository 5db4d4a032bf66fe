#pragma once
// Search state: the pattern and its skip tables, the compiled MAGIC forms,
// the replacement and the last match. Shared by all buffers and windows.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kavro {

struct Line;

constexpr int MAX_PATTERN = 127; // characters of a search or replace pattern
constexpr int MAX_GROUPS = 9;

// A place in the text: the line and the offset within it (0 to used). The
// buffer's header line at offset 0 stands for the end of the text.
struct SearchPos {
    Line* line = nullptr;
    int32_t offset = 0;
    bool operator==(const SearchPos&) const = default;
};

// Skip table of one direction (Boyer-Moore style): how far the examined
// character lets the scan shift; 0 for the pattern's last character.
struct SkipTable {
    int32_t jump = 0;       // shift after a failed candidate
    int32_t last_index = 0; // length - 1
    std::array<int32_t, 256> delta{};
    std::string text; // the pattern in the direction of the table
    // The byte a literal scan looks for: its index in text, and the one
    // other byte equal to it when letters fold (-1 none, -2 more than one).
    int32_t anchor = 0;
    int32_t anchor_other = -1;
    // A byte next to the anchor, looked for with it (-1: none), and its other case.
    int32_t pair = -1;
    int32_t pair_other = -1;
};

// Element kinds of a compiled pattern; closures in the high byte.
enum PatternKind : uint16_t {
    PAT_END = 0,
    PAT_SKIP = 1, // a literal of two or more characters first in the list
    PAT_STRING = 2,
    PAT_CHAR = 3,
    PAT_ANY = 4,
    PAT_CLASS = 5,
    PAT_NCLASS = 6,
    PAT_BOL = 7,
    PAT_EOL = 8,
    PAT_WORD_START = 9,
    PAT_WORD_END = 10,
    PAT_GROUP_START = 11,
    PAT_GROUP_END = 12,
};
constexpr uint16_t PAT_KIND_MASK = 0x00FF;
constexpr uint16_t CLOSE_STAR = 0x100;  // any number, also none
constexpr uint16_t CLOSE_PLUS = 0x200;  // one or more
constexpr uint16_t CLOSE_QUERY = 0x400; // none or one
constexpr uint16_t CLOSE_MASK = 0x700;

struct PatternElement {
    uint16_t kind = PAT_END;
    int group = 0;                 // group start and end
    int c = 0;                     // char
    std::string text;              // string and skip literal, in the list's direction
    std::array<uint64_t, 4> set{}; // class and negated class members
    // In UTF-8 text: the members beyond ASCII, as ranges of code points (a
    // byte outside UTF-8 as 0x110000 plus its value).
    std::vector<std::pair<int32_t, int32_t>> wide;
    SkipTable* table = nullptr;    // skip literal: the table it scans with
};

enum ReplacePieceKind { REP_LITERAL = 0, REP_GROUP = 1, REP_MATCH = 2 };

struct ReplacePiece {
    int kind = REP_LITERAL;
    int group = 0;
    std::string text;
};

// Where a group began and the two signed length marks of its ends.
struct GroupRecord {
    SearchPos start;
    long start_mark = 0;
    long end_mark = 0;
};

struct SearchState {
    std::string pattern;     // the search pattern ($search)
    std::string replacement; // the replacement ($replace)
    std::string match;       // text of the last match, line ends as 13 ($match)
    // The encoding of the buffer the pattern and the replacement were given
    // in; in a buffer of the other encoding they are carried into its one.
    bool pattern_utf8 = false;
    bool replacement_utf8 = false;
    bool matched = false;    // a match has been found since start-up

    std::string reverse_pattern;
    std::string tables_for; // the pattern the skip tables were built from
    SkipTable forward_table;
    SkipTable reverse_table;
    std::vector<PatternElement> plain_forward;
    std::vector<PatternElement> plain_reverse;

    SearchPos match_start;
    long match_length = 0;
    std::array<std::string, MAX_GROUPS + 1> group_texts;

    // The compiled MAGIC search; empty lists when nothing is compiled.
    std::vector<PatternElement> magic_forward;
    std::vector<PatternElement> magic_reverse;
    SkipTable magic_forward_table;
    SkipTable magic_reverse_table;
    // The table of the literal all matches of the last scan by lines hold,
    // and whether the text was UTF-8 then: a replace scans once for every
    // match, and building a table costs as much as scanning many lines.
    SkipTable line_table;
    bool line_table_utf8 = false;
    bool has_magic = false;
    int group_count = 0;
    std::array<GroupRecord, MAX_GROUPS + 1> groups;

    // The compiled replacement.
    std::vector<ReplacePiece> replace_elements;
    bool replace_magic = false;

    // How many characters the last substitution inserted.
    long inserted_length = 0;
};

} // namespace kavro
