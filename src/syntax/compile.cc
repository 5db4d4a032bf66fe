// Checking a syntax and building its per-byte rule chains.
#include <map>

#include "syntax/syntax.h"

namespace kavro {

const char* const role_names[ROLE_COUNT] = {"text",     "comment", "string",   "keyword", "type",
                                            "number",   "preproc", "constant", "error",   "special",
                                            "function", "heading", "added",    "removed"};

int role_of_name(std::string_view name)
{
    for (int i = 0; i < ROLE_COUNT; ++i)
        if (name == role_names[i])
            return i;
    return -1;
}

namespace {

// The bytes a rule may start with.
ByteSet first_bytes(const Syntax& syn, const SyntaxRule& r)
{
    ByteSet all;
    all.set();
    switch (r.kind) {
    case RULE_CHAR:
    case RULE_RUN:
    case RULE_REMEMBER:
        return syn.sets[r.set];
    case RULE_WORD:
        return syn.word;
    case RULE_STRING:
    case RULE_ESCAPE:
    case RULE_RECALL: {
        if (r.text.empty())
            return all;
        ByteSet s;
        unsigned char c = static_cast<unsigned char>(r.text[0]);
        s.set(c);
        if (r.flags & RULE_NOCASE) {
            if (c >= 'a' && c <= 'z')
                s.set(c - 32);
            if (c >= 'A' && c <= 'Z')
                s.set(c + 32);
        }
        return s;
    }
    case RULE_REST:
    case RULE_ANY:
        return all;
    }
    return all;
}

} // namespace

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
        std::vector<ByteSet> starts;
        for (uint16_t r : st.rules)
            starts.push_back(first_bytes(syn, syn.rules[r]));
        for (int b = 0; b < 256; ++b) {
            std::vector<uint16_t> chain;
            for (size_t k = 0; k < st.rules.size(); ++k)
                if (starts[k][static_cast<size_t>(b)])
                    chain.push_back(st.rules[k]);
            auto it = made.find(chain);
            if (it == made.end()) {
                uint32_t at = static_cast<uint32_t>(syn.chain.size());
                syn.chain.insert(syn.chain.end(), chain.begin(), chain.end());
                syn.chain.push_back(0xFFFF);
                it = made.emplace(chain, at).first;
            }
            st.first[static_cast<size_t>(b)] = it->second;
        }
    }
    syn.compiled = true;
    return true;
}

} // namespace kavro
