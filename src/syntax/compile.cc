// Checking a syntax and building its per-byte rule chains.
#include <algorithm>
#include <bit>
#include <map>

#include "syntax/syntax.h"

namespace kavro {

// Turns a parsed syntax into tables that can be looked up by byte, and maps role names to their
// indexes. Compilation first rejects undefined or unreachable states, then gives each state, for
// each of the 256 byte values, an offset into one shared array of rule chains. After that it
// hashes the keyword lists into an open-addressing table. The word hash folds case by the syntax's
// own flag, so that flag must be settled before compiling and stay the same for lookups.
const char* const role_names[ROLE_COUNT] = {"text",     "comment", "string",   "keyword", "type",
                                            "number",   "preproc", "constant", "error",   "special",
                                            "function", "heading", "added",    "removed",
                                            "linenumber", "diagerror", "diagwarning"};

int role_of_name(std::string_view name)
{
    for (int i = 0; i < ROLE_COUNT; ++i)
        if (name == role_names[i])
            return i;
    return -1;
}

namespace {

// The bytes a rule of a set, a word or no text may start with.
ByteSet first_bytes(const Syntax& syn, const SyntaxRule& r)
{
    // Any other kind, including a text rule whose text is empty, may start at every byte.
    ByteSet all;
    all.set();
    switch (r.kind) {
    case RULE_CHAR:
    case RULE_RUN:
    case RULE_REMEMBER:
        return syn.sets[r.set];
    case RULE_WORD:
        return syn.word;
    default:
        return all;
    }
}

} // namespace

// FNV-1a over the bytes. With list_nocase, A-Z are folded first, so "If" and "if" land in the same
// slot.
uint32_t word_hash(const Syntax& syn, std::string_view word)
{
    uint32_t h = 2166136261u;
    for (char ch : word) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (syn.list_nocase && c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        h = (h ^ c) * 16777619u;
    }
    return h;
}

// On failure returns false with the reason in fault and leaves compiled untouched; the list limit
// is checked only after the chains are built.
bool compile_syntax(Syntax& syn, std::string& fault)
{
    if (syn.states.empty()) {
        fault = "syntax " + syn.name + " has no states";
        return false;
    }
    for (const SyntaxStateDef& st : syn.states)
        if (!st.defined) {
            fault = st.where + ": unknown state " + st.name;
            return false;
        }
    // Every state must be reached from the first.
    std::vector<bool> reached(syn.states.size(), false);
    std::vector<uint16_t> todo{0};
    reached[0] = true;
    while (!todo.empty()) {
        uint16_t s = todo.back();
        todo.pop_back();
        // A state leads on through its line-end successor and the next of each of its rules;
        // STATE_SAME adds no edge.
        std::vector<uint16_t> nexts{syn.states[s].eol_next};
        for (uint16_t r : syn.states[s].rules)
            nexts.push_back(syn.rules[r].next);
        for (uint16_t n : nexts)
            if (n != STATE_SAME && n < syn.states.size() && !reached[n]) {
                reached[n] = true;
                todo.push_back(n);
            }
    }
    for (size_t s = 0; s < syn.states.size(); ++s)
        if (!reached[s]) {
            fault = syn.states[s].where + ": state " + syn.states[s].name + " is never reached";
            return false;
        }
    syn.chain.clear();
    std::map<std::vector<uint16_t>, uint32_t> made;
    for (SyntaxStateDef& st : syn.states) {
        // The rules that may start at each byte, as bits (a word for each 64
        // rules): the bytes with the same bits share one chain, made once.
        const size_t words = std::max<size_t>(1, (st.rules.size() + 63) / 64);
        // One row of words per byte value. With 70 rules a row has 2 words, and rule 65 is bit 1
        // of the second. A state without rules still gets one word, so the comparisons below have
        // something to read.
        std::vector<uint64_t> bits(256 * words, 0);
        for (size_t k = 0; k < st.rules.size(); ++k) {
            const SyntaxRule& r = syn.rules[st.rules[k]];
            const uint64_t bit = uint64_t{1} << (k % 64);
            const size_t word = k / 64;
            bool text_kind = r.kind == RULE_STRING || r.kind == RULE_ESCAPE || r.kind == RULE_RECALL;
            if (text_kind && !r.text.empty()) { // a text starts at its first byte (in either case)
                unsigned char c = static_cast<unsigned char>(r.text[0]);
                bits[c * words + word] |= bit;
                if (r.flags & RULE_NOCASE) {
                    if (c >= 'a' && c <= 'z')
                        bits[(c - 32u) * words + word] |= bit;
                    if (c >= 'A' && c <= 'Z')
                        bits[(c + 32u) * words + word] |= bit;
                }
                continue;
            }
            // The set's bytes a 64-bit word at a time, each set bit once.
            const ByteSet starts = first_bytes(syn, r);
            // to_ullong throws if a bit above 63 is set, so each shifted part is masked to its low
            // 64 bits.
            const ByteSet low(~uint64_t{0});
            for (size_t w = 0; w < 4; ++w)
                for (uint64_t m = ((starts >> (64 * w)) & low).to_ullong(); m; m &= m - 1)
                    bits[(64 * w + static_cast<size_t>(std::countr_zero(m))) * words + word] |= bit;
        }
        auto alike = [&](size_t a, size_t b) {
            if (words == 1)
                return bits[a] == bits[b];
            for (size_t w = 0; w < words; ++w)
                if (bits[a * words + w] != bits[b * words + w])
                    return false;
            return true;
        };
        // Local to this state, while made spans all states, so equal rule lists in different
        // states also share one chain.
        std::vector<std::pair<size_t, uint32_t>> seen; // a byte of each chain made, and the chain
        for (size_t b = 0; b < 256; ++b) {
            // Mostly the byte before's chain; else one made before, or a new one.
            if (b > 0 && alike(b, b - 1)) {
                st.first[b] = st.first[b - 1];
                st.plain[b] = st.plain[b - 1];
                continue;
            }
            const uint64_t* mine = &bits[b * words];
            auto same = seen.begin();
            while (same != seen.end() && !alike(b, same->first))
                ++same;
            if (same == seen.end()) {
                std::vector<uint16_t> chain;
                // Ascending k keeps the state's own rule order within the chain.
                for (size_t k = 0; k < st.rules.size(); ++k)
                    if ((mine[k / 64] >> (k % 64)) & 1)
                        chain.push_back(st.rules[k]);
                auto it = made.find(chain);
                if (it == made.end()) {
                    uint32_t at = static_cast<uint32_t>(syn.chain.size());
                    syn.chain.insert(syn.chain.end(), chain.begin(), chain.end());
                    // 0xFFFF ends a chain, so it can't serve as a rule index.
                    syn.chain.push_back(0xFFFF);
                    it = made.emplace(std::move(chain), at).first;
                }
                same = seen.insert(seen.end(), {b, it->second});
            }
            st.first[b] = same->second;
            // True when the chain is only its end mark: no rule of this state can start at this
            // byte.
            st.plain[b] = syn.chain[same->second] == 0xFFFF;
        }
    }
    // Each list owns one bit of a 32-bit mask; a word in lists 0 and 2 gets mask 5.
    if (syn.lists.size() > 32) {
        fault = "syntax " + syn.name + " has more than 32 keyword lists";
        return false;
    }
    std::map<std::string, uint32_t> words;
    for (size_t k = 0; k < syn.lists.size(); ++k)
        for (const std::string& w : syn.lists[k])
            words[w] |= 1u << k;
    // A power of two, so the hash can be masked, and at least twice the word count, so probing
    // always meets a free slot: 20 words give 64.
    size_t size = 16;
    while (size < 2 * words.size())
        size *= 2;
    syn.word_table.assign(size, {});
    syn.longest_word = 0;
    syn.word_first.reset();
    for (const auto& [w, mask] : words) {
        size_t i = word_hash(syn, w) & (size - 1);
        // An empty string marks a free slot; a taken one sends the word to the next, wrapping at
        // the end.
        while (!syn.word_table[i].first.empty())
            i = (i + 1) & (size - 1);
        syn.word_table[i] = {w, mask};
        syn.longest_word = std::max(syn.longest_word, w.size());
        unsigned char c = static_cast<unsigned char>(w[0]);
        syn.word_first.set(c);
        if (syn.list_nocase && c >= 'a' && c <= 'z')
            syn.word_first.set(c - 32u);
    }
    syn.compiled = true;
    return true;
}

} // namespace kavro
