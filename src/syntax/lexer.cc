// Lexing a line: each byte tries the rules its state may start there, in the
// order they were defined; the first that matches colours its bytes and
// chooses the next state.
#include <algorithm>
#include <cstring>

#include "syntax/syntax.h"

namespace kavro {

namespace {

// Turns one line's text into role bytes and the state and remembered word the next line starts
// with. Both entry points run lex_core, which skips runs of plain bytes and otherwise tries rules
// through match_rule. The remembered word is carried in LexResult, so a rule on one line can set
// it and a rule on a later line can recall it. The tracking variant also leaves resume points,
// each with how far the lexing before it looked, so that a caller can drop those an edit makes
// stale.
constexpr uint16_t CHAIN_END = 0xFFFF;

unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool same_text(std::string_view text, size_t at, std::string_view want, bool nocase)
{
    // Needs at <= text.size(), or the unsigned subtraction wraps and the compare reads past the
    // text.
    if (text.size() - at < want.size())
        return false;
    if (!nocase)
        return std::memcmp(text.data() + at, want.data(), want.size()) == 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (lower(static_cast<unsigned char>(text[at + i])) != lower(static_cast<unsigned char>(want[i])))
            return false;
    return true;
}

// The length a rule matches at `at` (0 for none).
// The word found at a position, kept for the other word rules tried there.
struct WordCache {
    // No real offset equals this, so the first word rule tried on a line always scans.
    size_t at = static_cast<size_t>(-1);
    size_t len = 0;
    uint32_t mask = 0;
};

size_t match_rule(const Syntax& syn, const SyntaxRule& r, std::string_view text, size_t at,
                  std::string& remembered, WordCache& cache)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    switch (r.kind) {
    case RULE_CHAR:
        return syn.sets[r.set][byte(at)] ? 1 : 0;
    case RULE_RUN: {
        if (!syn.sets[r.set][byte(at)])
            return 0;
        size_t i = at + 1;
        const ByteSet& rest = syn.sets[r.set2];
        while (i < text.size() && rest[byte(i)])
            ++i;
        return i - at;
    }
    case RULE_STRING:
        return same_text(text, at, r.text, r.flags & RULE_NOCASE) ? r.text.size() : 0;
    case RULE_ESCAPE:
        if (!same_text(text, at, r.text, false))
            return 0;
        // The escaped byte is taken too, unless the line ends first: a one-byte text at offset 5
        // matches 2 bytes in a line of 7, but 1 in a line of 6.
        return at + r.text.size() < text.size() ? r.text.size() + 1 : r.text.size();
    case RULE_WORD: {
        if (cache.at != at) {
            cache.at = at;
            cache.len = 0;
            cache.mask = 0;
            // A word may not start inside another. The cache was zeroed first, so after this early
            // return the other word rules at this offset fail without scanning again.
            if ((at > 0 && syn.word[byte(at - 1)]) || !syn.word_first[byte(at)])
                return 0;
            size_t i = at;
            while (i < text.size() && syn.word[byte(i)])
                ++i;
            cache.len = i - at;
            if (cache.len == 0 || cache.len > syn.longest_word)
                return 0;
            std::string_view w = text.substr(at, cache.len);
            size_t size = syn.word_table.size();
            // Linear probing: the mask needs a power-of-two table size, and an absent word ends
            // the search only at an empty slot. same_text checks just a prefix here, hence the
            // size comparison after it.
            for (size_t k = word_hash(syn, w) & (size - 1); !syn.word_table[k].first.empty(); k = (k + 1) & (size - 1))
                if (same_text(syn.word_table[k].first, 0, w, syn.list_nocase) &&
                    syn.word_table[k].first.size() == w.size()) {
                    cache.mask = syn.word_table[k].second;
                    break;
                }
        }
        // One lookup serves several lists: a word in lists 0 and 2 has mask 5, so a rule for list
        // 1 gets 5 & 2 = 0 and fails.
        return cache.mask & (1u << r.list) ? cache.len : 0;
    }
    case RULE_REMEMBER: {
        size_t i = at;
        const ByteSet& s = syn.sets[r.set];
        while (i < text.size() && s[byte(i)])
            ++i;
        if (i == at)
            return 0;
        // Only the kept copy is cut; the match still covers the whole run. The cap lets
        // lookahead() bound what a recall compares.
        remembered.assign(text.data() + at, std::min(i - at, MAX_REMEMBERED));
        return i - at;
    }
    case RULE_RECALL: {
        if (remembered.empty() || !same_text(text, at, r.text, false))
            return 0;
        size_t i = at + r.text.size();
        if (!same_text(text, i, remembered, false))
            return 0;
        i += remembered.size();
        if (!same_text(text, i, r.suffix, false))
            return 0;
        // The word is used up by the match. A caller that then rejects the match has to put it
        // back.
        remembered.clear();
        return i + r.suffix.size() - at;
    }
    case RULE_REST:
        return text.size() - at;
    case RULE_ANY:
        return 1;
    }
    return 0;
}

} // namespace

namespace {

// Bytes a rule may look at past where it starts, beyond what it matches
// (its text, a remembered word, a listed word and the byte after it).
size_t lookahead(const Syntax& syn)
{
    size_t most = 0;
    for (const SyntaxRule& r : syn.rules)
        most = std::max(most, r.text.size() + r.suffix.size());
    return most + MAX_REMEMBERED + syn.longest_word + 2;
}

// The lexer proper. With points (TRACK), it keeps how far ahead the choices
// made so far looked and leaves a point about every `every` bytes.
template <bool TRACK>
LexResult lex_core(const Syntax& syn, std::string_view text, const LexPoint& from, uint8_t* roles, size_t guard,
                   bool colours_only, std::vector<LexPoint>* points, size_t every)
{
    LexResult out;
    out.remembered = from.remembered;
    WordCache word;
    uint16_t state = from.state;
    if (state >= syn.states.size())
        state = 0;
    // Without a roles buffer this is 0, which turns off both writes below.
    size_t shown = roles ? std::min(guard, text.size()) : 0;
    bool blanks_only = from.blanks_only; // only blanks so far on the line
    size_t at = from.at;
    // With colours_only the loop ends at the coloured part, so the resulting state is not the
    // line's end state unless the line fits in the guard.
    size_t stop = colours_only ? shown : text.size();
    size_t reach = from.reach, ahead = 0, next_point = 0;
    if constexpr (TRACK) {
        ahead = lookahead(syn);
        // Counted from the last point kept, so resuming there does not add it a second time.
        next_point = (points->empty() ? from.at : points->back().at) + every;
    }
    while (at < stop) {
        if constexpr (TRACK) {
            if (at >= next_point) {
                // Saved before the byte at `at` is lexed, so resuming repeats nothing before it
                // and misses nothing after.
                points->push_back({at, state, blanks_only, out.remembered, reach});
                next_point = at + every;
            }
        }
        const SyntaxStateDef& st = syn.states[state];
        unsigned char b = static_cast<unsigned char>(text[at]);
        if (st.plain[b]) {
            size_t end = at + 1;
            while (end < text.size() && st.plain[static_cast<unsigned char>(text[end])])
                ++end;
            if (at < shown)
                std::memset(roles + at, st.role, std::min(end, shown) - at);
            for (size_t i = at; i < end && blanks_only; ++i)
                blanks_only = text[i] == ' ' || text[i] == '\t';
            // The byte that ended the run was looked at as well: a run from 0 to 10 gives reach
            // 11, so a change at offset 10 counts. At the line's end this makes appended text
            // count too.
            if constexpr (TRACK)
                reach = std::max(reach, end + 1);
            at = end;
            continue;
        }
        size_t len = 0;
        uint8_t role = st.role;
        for (uint32_t k = st.first[b]; syn.chain[k] != CHAIN_END; ++k) {
            const SyntaxRule& r = syn.rules[syn.chain[k]];
            if (((r.flags & RULE_AT_START) && !blanks_only) || ((r.flags & RULE_AT_FIRST) && at != 0))
                continue;
            // Recalling clears the word and remembering overwrites it, so both need a copy in case
            // the end-of-line test below fails.
            bool keeps = (r.flags & RULE_AT_END) && (r.kind == RULE_RECALL || r.kind == RULE_REMEMBER);
            std::string kept = keeps ? out.remembered : std::string();
            len = match_rule(syn, r, text, at, out.remembered, word);
            if (len && (r.flags & RULE_AT_END) && at + len != text.size()) {
                if constexpr (TRACK)
                    reach = std::max(reach, at + len + 1); // a run may look far for the line's end
                // A rejected match counts as none, and the next rule in the chain gets its turn.
                len = 0;
                if (keeps)
                    out.remembered = kept;
            }
            if (len) {
                role = r.role;
                if (r.next != STATE_SAME)
                    state = r.next;
                break;
            }
        }
        // With no match, one byte takes the state's own role; this also keeps the loop moving
        // forward.
        if (!len)
            len = 1;
        if (at < shown)
            std::memset(roles + at, role, std::min(len, shown - at));
        for (size_t i = at; i < at + len && blanks_only; ++i)
            blanks_only = text[i] == ' ' || text[i] == '\t';
        // Rules that failed here read bytes too, so the reach covers the lookahead bound even when
        // the match was short.
        if constexpr (TRACK)
            reach = std::max(reach, at + std::max(len, ahead) + 1);
        at += len;
    }
    const SyntaxStateDef& st = syn.states[state];
    // The end of the line can itself change state, which lets a state last no further than its
    // line.
    out.state = st.eol_next == STATE_SAME ? state : st.eol_next;
    return out;
}

} // namespace

LexResult lex_line(const Syntax& syn, std::string_view text, uint16_t state, std::string_view remembered,
                   uint8_t* roles, size_t guard, bool colours_only)
{
    LexPoint from;
    from.state = state;
    from.remembered.assign(remembered);
    return lex_core<false>(syn, text, from, roles, guard, colours_only, nullptr, 0);
}

LexResult lex_line_from(const Syntax& syn, std::string_view text, const LexPoint& from, std::vector<LexPoint>& points,
                        size_t every, uint8_t* roles, size_t guard)
{
    // Roles are written only when starting at offset 0; a resumed run would leave the bytes before
    // its point unset.
    return lex_core<true>(syn, text, from, from.at == 0 ? roles : nullptr, guard, false, &points, every);
}

} // namespace kavro
