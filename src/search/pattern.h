#pragma once
// MAGIC patterns: the compiler of search patterns and replacements, and
// the matcher with greedy closures.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/search_state.h"
#include "text/status.h"

namespace kavro {

struct Buffer;
struct Editor;

// Compiles the search pattern into the forward and reverse element lists;
// on failure reports, discards everything and gives FALSE.
Status compile_search(Editor& ed);
void discard_search(Editor& ed);
// Compiles the replacement into pieces (always TRUE).
Status compile_replace(Editor& ed);
void discard_replace(Editor& ed);
// The replacement as it will be inserted for the last match.
std::string expand_replacement(Editor& ed);

// Matches the elements of a list from a position, in one direction. One
// matcher serves one scan: it remembers, for each closure, a run of
// positions from which the rest of the list is known to fail, so that a
// closure tried again from a later start inside that run fails at once and
// long lines are not walked once per start. Within one attempt it also
// remembers each closure and position that failed, so that no closure is
// tried twice from the same place and backtracking stays polynomial.
class Matcher {
public:
    // Without remember, nothing is remembered between attempts (for checking
    // that remembering changes no result).
    Matcher(Editor& ed, const std::vector<PatternElement>& list, int dir, bool remember = true);
    // Elements from index first on, from pos, whose index in the scan (the
    // number of characters from where the scan began) is pos_index. On
    // success pos is where the match ends and length has grown by the
    // characters matched.
    bool match(size_t first, SearchPos& pos, long& length, long pos_index);
    // The characters a match from index first on can begin with; false when
    // it may begin anywhere (it may match the empty string).
    bool first_chars(size_t first, std::array<bool, 256>& set);
    // When no match can hold a line end: the longest literal that every
    // match holds (in the list's direction); else empty.
    std::string line_literal();

private:
    struct FailRun {
        bool valid = false;
        long lo = 0, hi = 0;
    };
    bool match_from(size_t i, SearchPos pos, long length, long index, SearchPos& out, long& out_length);
    bool closure(size_t i, SearchPos pos, long length, long index, SearchPos& out, long& out_length);
    bool one_matches(const PatternElement& e, int c);
    // UTF-8 text: one element against a code point, and the code point read
    // (and passed) in the direction, with its length in bytes; -1 at the edge.
    bool one_matches_code(const PatternElement& e, int32_t cp);
    int32_t read_code(SearchPos& pos, long& bytes);
    // What '.' and a class take: a whole character, known by its first code point.
    int32_t read_cluster(SearchPos& pos, long& bytes);
    bool closure_utf8(size_t i, SearchPos pos, long length, long index, SearchPos& out, long& out_length);

    Editor& ed_;
    const Buffer* buffer_;
    const std::vector<PatternElement>& list_;
    int dir_;
    bool remember_;
    std::vector<FailRun> runs_;
    size_t first_ = 0; // the element the attempt began with
    // The closure and position pairs known to fail in this attempt: an open
    // hash table whose slots count as empty unless stamped with the attempt,
    // so that starting an attempt clears it at once.
    std::vector<uint64_t> failed_keys_;
    std::vector<uint32_t> failed_stamps_;
    size_t failed_count_ = 0;
    uint32_t attempt_ = 0;
    // For each closure in UTF-8 text, room for the positions of its run.
    std::vector<std::vector<std::pair<SearchPos, long>>> steps_;
    bool known_to_fail(size_t i, long index) const;
    bool failed(size_t i, long index);
    bool fold_; // letters of either case are equal (the buffer is not in EXACT mode)
    bool utf8_;
    bool bytes_equal(int c, int p) const;
    bool ascii_matches(const PatternElement& e, int c);
};

} // namespace kavro
