// The search commands and the scanning driver shared by replace,
// incremental search and tags.
#include "search/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/movement.h"
#include "editor/prompt.h"
#include "editor/text_commands.h"
#include "search/pattern.h"
#include "text/chars.h"

namespace kavro {

bool chars_equal(const Editor& ed, int c, int p)
{
    const Buffer* b = ed.store.current_buffer;
    // In UTF-8 text a byte above 127 is part of a character, never a letter
    // of its own: those characters are compared whole (units_equal).
    bool byte_letters = !ed.store.utf8 || ((c & 0xFF) < 0x80 && (p & 0xFF) < 0x80);
    if ((!b || !(b->modes & MODE_EXACT)) && byte_letters) {
        const TextStore& ts = ed.store;
        if (is_lower(ts, c))
            c = to_upper(ts, c);
        if (is_lower(ts, p))
            p = to_upper(ts, p);
    }
    return (c & 0xFF) == (p & 0xFF);
}

int peek_char(const Buffer* b, const SearchPos& pos, int dir)
{
    const Line* lp = pos.line;
    if (dir == SEARCH_FORWARD) {
        if (lp == b->header)
            return -1;
        return pos.offset < lp->used ? lp->at(pos.offset) : '\r';
    }
    if (pos.offset > 0)
        return lp->at(pos.offset - 1);
    return lp->prev == b->header ? -1 : '\r';
}

int next_char(const Buffer* b, SearchPos& pos, int dir)
{
    int c = peek_char(b, pos, dir);
    if (c < 0)
        return c;
    if (dir == SEARCH_FORWARD) {
        if (pos.offset < pos.line->used) {
            ++pos.offset;
        } else {
            pos.line = pos.line->next;
            pos.offset = 0;
        }
    } else if (pos.offset > 0) {
        --pos.offset;
    } else {
        pos.line = pos.line->prev;
        pos.offset = pos.line->used;
    }
    return c;
}

bool units_equal(const Editor& ed, std::string_view text, std::string_view pattern)
{
    if (text.size() != pattern.size())
        return false;
    if (text == pattern)
        return true;
    const Buffer* b = ed.store.current_buffer;
    if (b && (b->modes & MODE_EXACT))
        return false;
    int32_t a, p;
    if (utf8_decode(text, 0, a) != static_cast<int>(text.size()) || a == NOT_UTF8 ||
        utf8_decode(pattern, 0, p) != static_cast<int>(pattern.size()) || p == NOT_UTF8)
        return false;
    const TextStore& ts = ed.store;
    return cp_to_upper(ts, a, true) == cp_to_upper(ts, p, true);
}

namespace {

// How rare a byte is in ordinary text (higher: rarer), to choose the byte
// a literal is looked for by.
int rarity(unsigned char c)
{
    static constexpr char common[] = " etaoinshrdlcumwfgypbvkjxqz";
    if (c >= 'A' && c <= 'Z')
        c = static_cast<unsigned char>(c - 'A' + 'a');
    for (int i = 0; common[i]; ++i)
        if (common[i] == c)
            return i;
    return 64; // digits, punctuation, control and high bytes
}

} // namespace

bool bytewise(const Editor& ed, const std::string& literal)
{
    if (!ed.store.utf8)
        return true;
    for (char c : literal)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

long find_literal(const Editor& ed, const char* text, long from, long used, const SkipTable& t)
{
    const std::string& literal = t.text;
    const long m = static_cast<long>(literal.size());
    if (m == 0)
        return from <= used ? from : -1;
    if (used - from < m)
        return -1;
    const Buffer* b = ed.store.current_buffer;
    const bool fold = !b || !(b->modes & MODE_EXACT);
    const long k = t.anchor;
    const int a = static_cast<unsigned char>(literal[static_cast<size_t>(k)]);
    const int other = fold ? t.anchor_other : -1;
    if (other == -2) { // more than two bytes are equal: every place is compared
        for (long s = from; s + m <= used; ++s) {
            long i = 0;
            while (i < m && chars_equal(ed, static_cast<unsigned char>(text[s + i]),
                                        static_cast<unsigned char>(literal[static_cast<size_t>(i)])))
                ++i;
            if (i == m)
                return s;
        }
        return -1;
    }
    // Compared as chars_equal does: a lower-case letter as its upper case.
    const unsigned char* up = ed.store.upper_case_table;
    const bool utf8 = ed.store.utf8; // then a byte above 127 is no letter of its own
    auto matches_at = [&](const char* s) {
        if (!fold)
            return std::memcmp(s, literal.data(), static_cast<size_t>(m)) == 0;
        for (long i = 0; i < m; ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            unsigned char p = static_cast<unsigned char>(literal[static_cast<size_t>(i)]);
            if (c == p)
                continue;
            if ((utf8 && (c >= 0x80 || p >= 0x80)) || (up[c] ? up[c] : c) != (up[p] ? up[p] : p))
                return false;
        }
        return true;
    };
    // With the anchor and the byte next to it each of one case or of two
    // that differ in one bit, eight places are tried at a time: where both
    // bytes are there (with that bit set on both sides) a place is compared.
    const long j = t.pair;
    const int paired = j >= 0 ? static_cast<unsigned char>(literal[static_cast<size_t>(j)]) : 0;
    const int pair_other = fold ? t.pair_other : -1;
    auto one_bit = [](int x, int y) { return y == -1 || (y >= 0 && (x ^ y) == 0x20); };
    if (j >= 0 && one_bit(a, other) && one_bit(paired, pair_other) && std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101ull;
        constexpr uint64_t highs = ones * 0x80;
        const uint64_t bit_a = other >= 0 ? ones * 0x20 : 0;
        const uint64_t bit_b = pair_other >= 0 ? ones * 0x20 : 0;
        const uint64_t want_a = (ones * static_cast<uint64_t>(a)) | bit_a;
        const uint64_t want_b = (ones * static_cast<uint64_t>(paired)) | bit_b;
        const long reach = std::max(k, j); // the furthest byte loaded past a place
        const long last = used - m;         // the last place a match may start
        long s = from;
#if defined(__GNUC__) || defined(__clang__)
        // Sixteen places at a time where the compiler has vectors: a block
        // of places with no hit costs a few instructions. A short text, as
        // most single lines are, is quicker with the words below.
        constexpr long VECTOR_TEXT = 128;
        typedef unsigned char Bytes16 __attribute__((vector_size(16)));
        const Bytes16 vbit_a = Bytes16{} + static_cast<unsigned char>(bit_a);
        const Bytes16 vbit_b = Bytes16{} + static_cast<unsigned char>(bit_b);
        const Bytes16 vwant_a = Bytes16{} + static_cast<unsigned char>(want_a);
        const Bytes16 vwant_b = Bytes16{} + static_cast<unsigned char>(want_b);
        for (; used - from >= VECTOR_TEXT && s + 16 + reach <= used; s += 16) {
            Bytes16 va, vb;
            std::memcpy(&va, text + s + k, 16);
            std::memcpy(&vb, text + s + j, 16);
            auto both = ((va | vbit_a) == vwant_a) & ((vb | vbit_b) == vwant_b);
            uint64_t lanes[2];
            std::memcpy(lanes, &both, 16);
            if ((lanes[0] | lanes[1]) == 0)
                continue;
            for (int q = 0; q < 2; ++q)
                for (uint64_t hits = lanes[q] & highs; hits; hits &= hits - 1) {
                    long at = s + q * 8 + std::countr_zero(hits) / 8;
                    if (at + m <= used && matches_at(text + at))
                        return at;
                }
        }
#endif
        // The places w to w + 7 where both bytes are there, as the high bit of each byte.
        auto hits_at = [&](long w) {
            uint64_t wa, wb;
            std::memcpy(&wa, text + w + k, 8);
            std::memcpy(&wb, text + w + j, 8);
            uint64_t xa = (wa | bit_a) ^ want_a;
            uint64_t xb = (wb | bit_b) ^ want_b;
            return ((xa - ones) & ~xa & highs) & ((xb - ones) & ~xb & highs);
        };
        const long end = used - 7 - reach; // a window of places loads only text when it starts before this
        for (; s < end; s += 8)
            for (uint64_t hits = hits_at(s); hits; hits &= hits - 1) {
                long at = s + std::countr_zero(hits) / 8;
                if (at <= last && matches_at(text + at))
                    return at;
            }
        if (s > last)
            return -1;
        if (end >= 1) {
            // The places left: one window that ends where the text does, less
            // the places before s (s - w is 1 to 7 here).
            const long w = end - 1;
            for (uint64_t hits = hits_at(w) & (~uint64_t{0} << (8 * (s - w))); hits; hits &= hits - 1) {
                long at = w + std::countr_zero(hits) / 8;
                if (at <= last && matches_at(text + at))
                    return at;
            }
            return -1;
        }
        // A text too short for a window: one place at a time, where the anchor is.
        const unsigned char anchor_bit = static_cast<unsigned char>(bit_a);
        const unsigned char anchor_want = static_cast<unsigned char>(want_a);
        for (; s <= last; ++s)
            if ((static_cast<unsigned char>(text[s + k]) | anchor_bit) == anchor_want && matches_at(text + s))
                return s;
        return -1;
    }
    // Candidates are where the chosen byte (of either case) sits k bytes in.
    // The text is looked through in windows that double in size, so that a
    // call costs what lies before its match, not the rest of the text when
    // one case is absent: a caller that finds every occurrence of a long
    // line in turn stays linear.
    const char* const first = text + from + k;
    const char* const last = text + used - (m - 1 - k); // candidates lie before this
    long window = 64;
    for (const char* lo = first; lo < last; lo += window, window *= 2) {
        const char* const hi = last - lo > window ? lo + window : last;
        const char* pa = lo;
        const char* pb = lo;
        const char* na = nullptr; // the next place of each case, once known
        const char* nb = nullptr;
        bool a_done = false, b_done = other < 0;
        for (;;) {
            if (!a_done && !na) {
                na = pa < hi ? static_cast<const char*>(std::memchr(pa, a, static_cast<size_t>(hi - pa))) : nullptr;
                a_done = !na;
            }
            if (!b_done && !nb) {
                nb = pb < hi ? static_cast<const char*>(std::memchr(pb, other, static_cast<size_t>(hi - pb))) : nullptr;
                b_done = !nb;
            }
            const char* at;
            if (na && (!nb || na < nb)) {
                at = na;
                pa = na + 1;
                na = nullptr;
            } else if (nb) {
                at = nb;
                pb = nb + 1;
                nb = nullptr;
            } else {
                break;
            }
            if (matches_at(at - k))
                return at - k - text;
        }
        if (hi == last)
            break;
    }
    return -1;
}

namespace {

// Moves n >= 0 characters in the direction; false at the edge of the text.
bool advance(const Buffer* b, SearchPos& pos, long n, int dir)
{
    Line* lp = pos.line;
    if (dir == SEARCH_FORWARD) {
        long off = pos.offset + n;
        while (off > lp->used) {
            if (lp == b->header)
                return false;
            off -= lp->used + 1;
            lp = lp->next;
        }
        if (lp == b->header && off > 0)
            return false;
        pos = {lp, static_cast<int32_t>(off)};
        return true;
    }
    long off = pos.offset - n;
    while (off < 0) {
        if (lp->prev == b->header)
            return false;
        lp = lp->prev;
        off += lp->used + 1;
    }
    pos = {lp, static_cast<int32_t>(off)};
    return true;
}

// In UTF-8 text a match begins and ends between characters, never between
// a letter and its accent or inside a flag.
bool on_boundary(const Buffer* b, const SearchPos& pos)
{
    return pos.line == b->header || on_char_boundary(line_view(pos.line), static_cast<size_t>(pos.offset), true);
}

struct Candidate {
    SearchPos start; // where the literal begins, in the direction of the search
    SearchPos after; // just past it
    long distance; // characters from where the skip scan began to start
};

// The skip scan: the next place from pos where the table's text matches.
bool skip_scan(Editor& ed, const SkipTable& t, int dir, SearchPos pos, Candidate& out)
{
    const Buffer* b = ed.store.current_buffer;
    const long m = t.last_index + 1;
    if (m <= 0)
        return false; // an empty text has no place to be found
    const long shift = t.jump - t.last_index;
    if (dir == SEARCH_FORWARD && t.text.find('\r') == std::string::npos && bytewise(ed, t.text)) {
        // A literal without a line end lies within one line. Lines read from
        // a file lie back to back in memory, each record just before its
        // text, so a run of them is looked through in one scan; a hit that
        // falls in a record or spans two lines is passed over. Runs start
        // short and grow, so that a match close by costs little.
        constexpr long RUN_LINES = 4096;
        long run_lines = 1;
        long to_line = -pos.offset; // characters from pos to the start of the line at hand
        Line* lp = pos.line;
        long off = pos.offset;
        long lines = 0; // since the last busy tick
        for (;;) {
            if (lp == b->header)
                return false;
            const char* base = lp->text();
            Line* last = lp;
            for (long n = 1; n < run_lines; ++n, ++lines) {
                Line* next = last->next;
                if (next == b->header || reinterpret_cast<const char*>(next) != last->text() + last->used)
                    break;
                last = next;
            }
            const long span = last->text() + last->used - base;
            long from = off;
            Line* at = lp; // the line that holds from
            long at_start = 0; // where at's text begins in the run
            for (;;) {
                long found = find_literal(ed, base, from, span, t);
                if (found < 0)
                    break;
                while (found >= at_start + at->used && at != last) {
                    to_line += at->used + 1;
                    at = at->next;
                    at_start = at->text() - base;
                }
                if (found >= at_start && found + m <= at_start + at->used &&
                    (!ed.store.utf8 || (on_char_boundary(line_view(at), static_cast<size_t>(found - at_start), true) &&
                                        on_char_boundary(line_view(at), static_cast<size_t>(found - at_start + m), true)))) {
                    long in_line = found - at_start;
                    out = {{at, static_cast<int32_t>(in_line)}, {at, static_cast<int32_t>(in_line + m)},
                           to_line + in_line};
                    return true;
                }
                from = std::max(found + 1, at_start);
            }
            for (Line* l = at; l != last->next; l = l->next)
                to_line += l->used + 1;
            lp = last->next;
            off = 0;
            run_lines = std::min(2 * run_lines, RUN_LINES);
            if (++lines >= RUN_LINES) {
                ed.host.busy_tick(1);
                lines = 0;
            }
        }
    }
    SearchPos at = pos; // the examined character is the one read from here
    if (!advance(b, at, m - 1, dir))
        return false;
    long distance = m - 1;
    int shifts = 0;
    for (;;) {
        int c;
        // Skip within the line while the examined character is not the last.
        if (dir == SEARCH_FORWARD) {
            Line* lp = at.line;
            if (lp == b->header)
                return false;
            const unsigned char* text = reinterpret_cast<const unsigned char*>(lp->text());
            long off = at.offset;
            long used = lp->used;
            long start_off = off;
            while (off < used) {
                int32_t d = t.delta[text[off]];
                if (d == 0)
                    break;
                off += d;
            }
            if (off > used) { // went past the line end: carry over to the next lines
                distance += off - start_off;
                at.offset = static_cast<int32_t>(used);
                if (!advance(b, at, off - used, dir))
                    return false;
                continue;
            }
            distance += off - start_off;
            at.offset = static_cast<int32_t>(off);
            c = off < used ? text[off] : '\r';
        } else {
            c = peek_char(b, at, dir);
            if (c < 0)
                return false;
        }
        int32_t d = t.delta[static_cast<unsigned char>(c)];
        if (d != 0) {
            if (!advance(b, at, d, dir))
                return false;
            distance += d;
        } else {
            SearchPos start = at;
            // Back to the candidate's start: m - 1 characters against the direction.
            if (!advance(b, start, m - 1, dir == SEARCH_FORWARD ? SEARCH_REVERSE : SEARCH_FORWARD))
                return false;
            SearchPos q = start;
            long i = 0;
            const bool utf8 = ed.store.utf8;
            while (i < m) {
                unsigned char pc = static_cast<unsigned char>(t.text[static_cast<size_t>(i)]);
                if (!utf8 || pc < 0x80) {
                    int ch = next_char(b, q, dir);
                    if (ch < 0 || !chars_equal(ed, ch, pc))
                        break;
                    ++i;
                    continue;
                }
                // A UTF-8 character of the pattern (its bytes reversed in a reverse search).
                long len = 1;
                if (dir == SEARCH_FORWARD) {
                    while (i + len < m && (static_cast<unsigned char>(t.text[static_cast<size_t>(i + len)]) & 0xC0) == 0x80 && len < 4)
                        ++len;
                } else {
                    while (i + len - 1 < m - 1 && (static_cast<unsigned char>(t.text[static_cast<size_t>(i + len - 1)]) & 0xC0) == 0x80 && len < 4)
                        ++len;
                }
                std::string unit = t.text.substr(static_cast<size_t>(i), static_cast<size_t>(len));
                std::string seen;
                for (long k = 0; k < len; ++k) {
                    int ch = next_char(b, q, dir);
                    if (ch < 0)
                        break;
                    seen += static_cast<char>(ch);
                }
                if (dir != SEARCH_FORWARD) {
                    std::reverse(unit.begin(), unit.end());
                    std::reverse(seen.begin(), seen.end());
                }
                if (!units_equal(ed, seen, unit))
                    break;
                i += len;
            }
            if (i == m) {
                out = {start, q, distance - (m - 1)};
                return true;
            }
            if (!advance(b, at, shift, dir))
                return false;
            distance += shift;
        }
        if (++shifts % 100 == 0)
            ed.host.busy_tick(1);
    }
}

// Moves pos on to the next place whose character (read in the direction)
// is in the set, counting the characters passed; false at the edge. With
// one_line (forward), a line without one is left for the start of the next.
bool skip_to_first(const Buffer* b, const std::array<bool, 256>& set, int dir, SearchPos& pos, long& index,
                   bool one_line = false)
{
    for (;;) {
        Line* lp = pos.line;
        const unsigned char* text = reinterpret_cast<const unsigned char*>(lp->text());
        long off = pos.offset;
        if (dir == SEARCH_FORWARD) {
            if (lp == b->header)
                return false;
            const long used = lp->used;
            const long from = off;
            while (off < used && !set[text[off]])
                ++off;
            index += off - from;
            pos.offset = static_cast<int32_t>(off);
            if (off < used || set['\r'])
                return true;
            pos = {lp->next, 0};
            ++index;
            if (one_line)
                return true;
        } else {
            const long from = off;
            while (off > 0 && !set[text[off - 1]])
                --off;
            index += from - off;
            pos.offset = static_cast<int32_t>(off);
            if (off > 0)
                return true;
            if (lp->prev == b->header)
                return false;
            if (set['\r'])
                return true;
            pos = {lp->prev, lp->prev->used};
            ++index;
        }
    }
}

} // namespace

bool find_literal_forward(Editor& ed, const SkipTable& t, SearchPos pos, SearchPos& start)
{
    Candidate cand;
    if (!skip_scan(ed, t, SEARCH_FORWARD, pos, cand))
        return false;
    start = cand.start;
    return true;
}

std::string text_from(const Buffer* b, SearchPos pos, long count)
{
    std::string s;
    s.reserve(static_cast<size_t>(std::max(0L, count)));
    while (count > 0) {
        Line* lp = pos.line;
        if (lp == b->header)
            break;
        long k = std::min<long>(count, lp->used - pos.offset);
        if (k > 0) {
            s.append(lp->text() + pos.offset, static_cast<size_t>(k));
            pos.offset += static_cast<int32_t>(k);
            count -= k;
            continue;
        }
        s.push_back('\r');
        pos = {lp->next, 0};
        --count;
    }
    return s;
}

void build_skip_table(const Editor& ed, SkipTable& t, const std::string& text, bool reversed)
{
    const TextStore& ts = ed.store;
    const int32_t m = static_cast<int32_t>(text.size());
    t.text = text;
    t.last_index = m - 1;
    t.delta.fill(m);
    if (m == 0) {
        t.jump = 0;
        return;
    }
    t.anchor = 0;
    for (int32_t i = 1; i < m; ++i)
        if (rarity(static_cast<unsigned char>(text[static_cast<size_t>(i)])) >
            rarity(static_cast<unsigned char>(text[static_cast<size_t>(t.anchor)])))
            t.anchor = i;
    // What equals the anchor when letters fold, as chars_equal has it.
    const int a = static_cast<unsigned char>(text[static_cast<size_t>(t.anchor)]);
    auto fold = [&ts](int c) { return (is_lower(ts, c) ? to_upper(ts, c) : c) & 0xFF; };
    auto other_case = [&fold](int c) {
        int found = -1;
        for (int x = 0; x < 256; ++x) {
            if (x == c || fold(x) != fold(c))
                continue;
            if (found != -1)
                return -2;
            found = x;
        }
        return found;
    };
    t.anchor_other = other_case(a);
    t.pair = m < 2 ? -1 : t.anchor + 1 < m ? t.anchor + 1 : t.anchor - 1;
    t.pair_other = t.pair < 0 ? -1 : other_case(static_cast<unsigned char>(text[static_cast<size_t>(t.pair)]));

    // In UTF-8 text a character's other case (of the same length) stands at
    // the same byte positions, so its bytes skip alike.
    std::vector<std::string> other(static_cast<size_t>(m));
    if (ts.utf8) {
        std::string forward = text;
        if (reversed)
            std::reverse(forward.begin(), forward.end());
        for (size_t at = 0; at < forward.size();) {
            int32_t cp;
            size_t len = static_cast<size_t>(utf8_decode(forward, at, cp));
            if (cp != NOT_UTF8 && cp >= 0x80) {
                for (int32_t v : {cp_to_upper(ts, cp, true), cp_to_lower(ts, cp, true)}) {
                    std::string bytes = utf8_encode(v);
                    if (v == cp || bytes.size() != len)
                        continue;
                    for (size_t k = 0; k < len; ++k) {
                        size_t index = reversed ? forward.size() - 1 - (at + k) : at + k;
                        other[index] += bytes[k];
                    }
                }
            }
            at += len;
        }
    }
    auto set = [&](int32_t i, int32_t value) {
        int c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        t.delta[static_cast<size_t>(c)] = value;
        if ((!ts.utf8 || c < 0x80) && is_letter(ts, c))
            t.delta[static_cast<size_t>(flip_case(ts, c))] = value;
        for (char o : other[static_cast<size_t>(i)])
            t.delta[static_cast<unsigned char>(o)] = value;
    };
    for (int32_t i = 0; i + 1 < m; ++i)
        set(i, m - 1 - i);
    int last = static_cast<unsigned char>(text.back());
    t.jump = (m - 1) + t.delta[static_cast<size_t>(last)];
    set(m - 1, 0);
}

namespace {

void build_plain(Editor& ed)
{
    SearchState& s = ed.search;
    s.reverse_pattern.assign(s.pattern.rbegin(), s.pattern.rend());
    build_skip_table(ed, s.forward_table, s.pattern);
    build_skip_table(ed, s.reverse_table, s.reverse_pattern, true);
    s.tables_for = s.pattern;
    s.plain_forward.assign(2, PatternElement{});
    s.plain_forward[0].kind = PAT_SKIP;
    s.plain_forward[0].text = s.pattern;
    s.plain_forward[0].table = &s.forward_table;
    s.plain_reverse.assign(2, PatternElement{});
    s.plain_reverse[0].kind = PAT_SKIP;
    s.plain_reverse[0].text = s.reverse_pattern;
    s.plain_reverse[0].table = &s.reverse_table;
}

} // namespace

void refresh_search_tables(Editor& ed)
{
    if (ed.search.tables_for != ed.search.pattern || ed.search.plain_forward.empty()) {
        // Changed behind the tables' back: the compiled form is stale as well.
        build_plain(ed);
        discard_search(ed);
    }
}

void set_search_pattern(Editor& ed, const std::string& text)
{
    ed.search.pattern = text.substr(0, MAX_PATTERN);
    ed.search.pattern_utf8 = ed.store.utf8;
    build_plain(ed);
    discard_search(ed);
}

void set_replace_pattern(Editor& ed, const std::string& text)
{
    ed.search.replacement = text.substr(0, MAX_PATTERN);
    ed.search.replacement_utf8 = ed.store.utf8;
    discard_replace(ed);
}

bool pattern_here(Editor& ed, char32_t& lacking)
{
    SearchState& s = ed.search;
    bool was = s.pattern_utf8;
    if (!carry_here(ed, s.pattern, s.pattern_utf8, lacking))
        return false;
    if (was != s.pattern_utf8) {
        build_plain(ed);
        discard_search(ed);
    }
    return true;
}


Status read_pattern(Editor& ed, const std::string& prompt, bool is_search)
{
    SearchState& ss = ed.search;
    std::string& store = is_search ? ss.pattern : ss.replacement;
    bool& store_utf8 = is_search ? ss.pattern_utf8 : ss.replacement_utf8;
    // A default given in a buffer of the other encoding is offered in this
    // one's, or not at all when it has no form here.
    char32_t lacking = 0;
    bool was_utf8 = store_utf8;
    const bool usable = carry_here(ed, store, store_utf8, lacking);
    if (usable && was_utf8 != store_utf8 && is_search)
        build_plain(ed);
    std::string reply;
    Status s;
    if (ed.macro.from_macro) {
        s = prompt_macro_argument(ed, reply, MAX_PATTERN + 1);
        if (s == Status::True && reply.empty())
            s = Status::False;
    } else {
        prompt_with_terminator(ed, prompt, usable ? store : std::string(), ed.vars.sterm);
        s = read_terminated_string(ed, reply, MAX_PATTERN + 1, ed.vars.sterm);
    }
    if (s == Status::True) {
        ed.loop.last_command_flags &= ~CF_HUNT;
        store = reply;
        store_utf8 = ed.store.utf8;
        if (is_search)
            build_plain(ed);
    } else if (s == Status::False && !store.empty()) {
        if (!usable)
            return no_form_here(ed, lacking);
        s = Status::True;
    } else {
        return s;
    }
    if (is_search)
        refresh_search_tables(ed);
    if (ed.current_buffer()->modes & MODE_MAGIC)
        return is_search ? compile_search(ed) : compile_replace(ed);
    if (is_search)
        discard_search(ed);
    else
        discard_replace(ed);
    return Status::True;
}

Status save_match(Editor& ed)
{
    SearchState& s = ed.search;
    const Buffer* b = ed.current_buffer();
    s.match = text_from(b, s.match_start, s.match_length);
    s.matched = true;
    s.group_texts[0] = s.match;
    for (int g = 1; g <= MAX_GROUPS; ++g) {
        if (g > s.group_count) {
            s.group_texts[static_cast<size_t>(g)].clear();
            continue;
        }
        const GroupRecord& r = s.groups[static_cast<size_t>(g)];
        s.group_texts[static_cast<size_t>(g)] = text_from(b, r.start, r.start_mark + r.end_mark);
    }
    return Status::True;
}

Status scan(Editor& ed, const std::vector<PatternElement>& pattern, int dir, bool point_after, int count)
{
    SearchState& ss = ed.search;
    Buffer* b = ed.current_buffer();
    TextWindow* w = ed.current_window();
    if (pattern.empty() || pattern[0].kind == PAT_END)
        return Status::False;
    SearchPos pos{w->dot_line, w->dot_offset};
    Matcher matcher(ed, pattern, dir);
    const bool skip = pattern[0].kind == PAT_SKIP;
    std::array<bool, 256> first_set{};
    const bool filter = !skip && matcher.first_chars(0, first_set);
    // A pattern whose matches lie within a line, and all hold a literal:
    // lines without the literal are passed over whole.
    const SkipTable& required = ss.line_table;
    const bool by_line = !skip && dir == SEARCH_FORWARD && [&] {
        std::string literal = matcher.line_literal();
        if (literal.empty() || !bytewise(ed, literal))
            return false;
        if (ss.line_table.text != literal || ss.line_table_utf8 != ed.store.utf8) {
            build_skip_table(ed, ss.line_table, literal);
            ss.line_table_utf8 = ed.store.utf8;
        }
        return true;
    }();
    const Line* checked = nullptr; // the line last found to hold the literal
    long index = 0; // characters from point to pos in the direction
    int candidates = 0;
    for (;;) {
        if (peek_char(b, pos, dir) < 0)
            return Status::False;
        if (by_line && pos.line != checked) {
            // On to the next line that holds the literal, looked for a run of
            // lines at a time.
            Candidate cand;
            if (!skip_scan(ed, required, SEARCH_FORWARD, pos, cand))
                return Status::False;
            if (cand.start.line != pos.line) {
                index += cand.distance - cand.start.offset;
                pos = {cand.start.line, 0};
            }
            checked = pos.line;
        }

        SearchPos start = pos;
        long start_index = index;
        long length = 0;
        size_t first = 0;
        if (filter) {
            if (!skip_to_first(b, first_set, dir, pos, index, by_line))
                return Status::False;
            if (by_line && pos.line != checked)
                continue; // a later line: is the literal in it?
            start = pos;
            start_index = index;
        } else if (skip) {
            Candidate cand;
            if (!skip_scan(ed, *pattern[0].table, dir, pos, cand))
                return Status::False;
            start = cand.start;
            start_index = index + cand.distance;
            pos = cand.after;
            length = pattern[0].table->last_index + 1;
            first = 1;
        }
        if (++candidates % 100 == 0)
            ed.host.busy_tick(1);
        SearchPos end = pos;
        if (matcher.match(first, end, length, start_index + length) &&
            (!ed.store.utf8 || (on_boundary(b, start) && on_boundary(b, end)))) {
            SearchPos left = dir == SEARCH_FORWARD ? start : end;
            SearchPos right = dir == SEARCH_FORWARD ? end : start;
            w->mark_lines[10] = start.line;
            w->mark_offsets[10] = start.offset;
            w->mark_lines[11] = end.line;
            w->mark_offsets[11] = end.offset;
            w->flags |= WIN_MOVE;
            SearchPos dot = point_after ? right : left;
            w->dot_line = dot.line;
            w->dot_offset = dot.offset;
            ss.match_start = left;
            ss.match_length = length;
            Status s = save_match(ed);
            if (s != Status::True)
                return s;
            if (--count <= 0)
                return Status::True;
            pos = end;
            index = start_index + length;
        } else {
            // A failed candidate: try again one character past its start.
            pos = start;
            index = start_index;
        }
        if (next_char(b, pos, dir) < 0)
            return Status::False;
        ++index;
    }
}

const std::vector<PatternElement>& search_list(Editor& ed, int dir)
{
    SearchState& s = ed.search;
    refresh_search_tables(ed);
    bool magic = (ed.current_buffer()->modes & MODE_MAGIC) && s.has_magic && !s.magic_forward.empty();
    if (dir == SEARCH_FORWARD)
        return magic ? s.magic_forward : s.plain_forward;
    return magic ? s.magic_reverse : s.plain_reverse;
}

namespace {

Status hunt(Editor& ed, int n, int dir)
{
    SearchState& s = ed.search;
    if (s.pattern.empty()) {
        message_write(ed, "No pattern set");
        return Status::False;
    }
    char32_t lacking = 0;
    if (!pattern_here(ed, lacking))
        return no_form_here(ed, lacking);
    refresh_search_tables(ed);
    if ((ed.current_buffer()->modes & MODE_MAGIC) && s.magic_forward.empty())
        if (compile_search(ed) != Status::True)
            return Status::False;
    bool point_after = dir == SEARCH_FORWARD;
    if (ed.vars.searchpnt == (dir == SEARCH_FORWARD ? 1 : 2)) {
        point_after = !point_after;
        if (ed.loop.last_command_flags & CF_HUNT)
            n = n <= 2 ? 2 : n + 1;
    }
    Status st = scan(ed, search_list(ed, dir), dir, point_after, n);
    if (st == Status::False)
        message_write(ed, "Not found ");
    ed.loop.this_command_flags |= CF_HUNT;
    return st;
}

} // namespace

Status hunt_forward(Editor& ed, bool f, int n)
{
    if (n < 0)
        return hunt_backward(ed, f, negate_count(n));
    return hunt(ed, n, SEARCH_FORWARD);
}

Status hunt_backward(Editor& ed, bool f, int n)
{
    if (n < 0)
        return hunt_forward(ed, f, negate_count(n));
    return hunt(ed, n, SEARCH_REVERSE);
}

Status search_forward(Editor& ed, bool f, int n)
{
    if (n < 0)
        return search_reverse(ed, f, negate_count(n));
    Status s = read_pattern(ed, "Search ", true);
    if (s != Status::True)
        return s;
    return hunt_forward(ed, f, n);
}

Status search_reverse(Editor& ed, bool f, int n)
{
    if (n < 0)
        return search_forward(ed, f, negate_count(n));
    Status s = read_pattern(ed, "Reverse search ", true);
    if (s != Status::True)
        return s;
    return hunt_backward(ed, f, n);
}

} // namespace kavro
