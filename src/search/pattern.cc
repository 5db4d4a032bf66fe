// MAGIC patterns: compiling the search pattern and the replacement, and
// matching element lists with greedy closures.
#include "search/pattern.h"

#include <algorithm>
#include <climits>

#include "editor/editor.h"
#include "text/chars.h"
#include "editor/message_line.h"
#include "search/search.h"
#include "text/word_chars.h"

namespace kavro {

namespace {

// The set is a bitmap in 64-bit words: the upper two bits of the byte pick the word, the lower six
// the bit. 'A' (65) is bit 1 of word 1. The mask keeps the word index within 0 to 3.
void set_member(PatternElement& e, int c)
{
    c &= 0xFF;
    e.set[static_cast<size_t>(c >> 6)] |= uint64_t{1} << (c & 63);
}

// The mask also means that a code point above 255 would be taken for its low byte (0x141 for 'A'),
// so callers with code points test the range first.
bool is_member(const PatternElement& e, int c)
{
    c &= 0xFF;
    return (e.set[static_cast<size_t>(c >> 6)] >> (c & 63)) & 1;
}

// The pattern's character at i in UTF-8 text (0x110000 plus the byte for a
// byte outside UTF-8); len is its length.
int32_t pattern_code(const std::string& p, size_t i, int& len)
{
    int32_t cp;
    len = utf8_decode(p, i, cp);
    // The sum lies above the last code point, 0x10FFFF, so a stray byte 0xE9 becomes 0x1100E9 and
    // cannot be mistaken for the character U+00E9.
    return cp == NOT_UTF8 ? 0x110000 + static_cast<unsigned char>(p[i]) : cp;
}

// Splits a range at 0x80: the ASCII part goes into the bitmap, the rest into wide as a pair with
// both ends included. From 0x7A to 0xFF, bits 0x7A to 0x7F are set and the pair is 0x80, 0xFF. A
// range with lo one above hi, as "a-a" yields, adds nothing that can match.
void add_members(PatternElement& e, int32_t lo, int32_t hi)
{
    for (int32_t c = lo; c <= hi && c < 0x80; ++c)
        set_member(e, c);
    if (hi >= 0x80)
        e.wide.emplace_back(lo < 0x80 ? 0x80 : lo, hi);
}

// A class in UTF-8 text: members and ranges are characters, not bytes.
bool compile_class_utf8(Editor& ed, const std::string& p, size_t& i, PatternElement& e)
{
    // A '-' makes a range only after a member, so it must be known whether one came before; prev
    // alone cannot tell, as 0 is a possible character.
    bool have_prev = false;
    int32_t prev = 0;
    for (;;) {
        if (i >= p.size()) {
            message_write(ed, "%%Character class not ended");
            return false;
        }
        int len;
        int32_t c = pattern_code(p, i, len);
        if (c == ']') {
            ++i;
            return true;
        }
        if (c == '-') {
            int next_len = 0;
            int32_t next = i + 1 < p.size() ? pattern_code(p, i + 1, next_len) : -1;
            // The '-' is an ordinary member when it comes first, stands before ']' or the
            // pattern's end, or would make a falling range. "[c-a]" therefore holds c, '-' and a.
            if (!have_prev || next < 0 || next == ']' || next < prev) {
                add_members(e, '-', '-');
                prev = '-';
                have_prev = true;
                ++i;
            } else {
                // prev is in the set already, so the range begins one above it: for "[a-c]" this
                // adds b and c. With prev moved to c, a following "-e" carries on with d and e.
                add_members(e, prev + 1, next);
                prev = next;
                i += 1 + static_cast<size_t>(next_len);
            }
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= p.size()) {
                message_write(ed, "%%Character class not ended");
                return false;
            }
            // Steps over the backslash so that the next character is added whatever it is: "\]" is
            // a member and does not end the class, and "\-" makes no range.
            ++i;
            c = pattern_code(p, i, len);
        }
        add_members(e, c, c);
        prev = c;
        have_prev = true;
        i += static_cast<size_t>(len);
    }
}

// A class from just after its '['; i moves past the ']'. False on an error
// (already reported).
bool compile_class(Editor& ed, const std::string& p, size_t& i, PatternElement& e)
{
    // A leading '^' negates the class. A ']' right after the opening is refused, so "[]" and "[^]"
    // are errors and a ']' has to be escaped to be a member. The bytewise loop below follows the
    // same rules as compile_class_utf8, with bytes in place of characters.
    e.kind = PAT_CLASS;
    if (i < p.size() && p[i] == '^') {
        e.kind = PAT_NCLASS;
        ++i;
    }
    if (i < p.size() && p[i] == ']') {
        message_write(ed, "%%No characters in character class");
        return false;
    }
    if (ed.store.utf8)
        return compile_class_utf8(ed, p, i, e);
    bool have_prev = false; // a member came before
    int prev = 0;
    for (;;) {
        if (i >= p.size()) {
            message_write(ed, "%%Character class not ended");
            return false;
        }
        int c = static_cast<unsigned char>(p[i]);
        if (c == ']') {
            ++i;
            return true;
        }
        if (c == '-') {
            int next = i + 1 < p.size() ? static_cast<unsigned char>(p[i + 1]) : -1;
            if (!have_prev || next < 0 || next == ']' || next < prev) {
                set_member(e, '-');
                prev = '-';
                have_prev = true;
                ++i;
            } else {
                // The first end was set when it was read, so only the bytes above it are added, up
                // to and including next.
                for (int k = prev + 1; k <= next; ++k)
                    set_member(e, k);
                prev = next;
                i += 2;
            }
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= p.size()) {
                message_write(ed, "%%Character class not ended");
                return false;
            }
            c = static_cast<unsigned char>(p[i + 1]);
            ++i;
        }
        set_member(e, c);
        prev = c;
        have_prev = true;
        ++i;
    }
}

bool is_closure(char c) { return c == '*' || c == '+' || c == '?'; }

// A literal run from i. The first character is taken whatever it is (an
// escaped one when escaped); the run ends before the MAGIC characters and
// leaves a closed last character to an element of its own.
void compile_run(const std::string& p, size_t& i, bool escaped_first, std::string& run, bool& magic, bool utf8)
{
    // When the last character is given back, reading must resume where it began in the pattern,
    // and for an escaped one that is its backslash. Hence one index per collected byte, apart from
    // i.
    std::vector<size_t> starts; // source index of each collected character
    if (escaped_first) {
        // The caller has already stepped over the backslash, so the character's source begins one
        // earlier.
        starts.push_back(i - 1);
        magic = true;
    } else {
        starts.push_back(i);
    }
    run.assign(1, p[i]);
    ++i;
    while (i < p.size()) {
        char c = p[i];
        // Only characters after the first get here. A '^' or '$' in mid-pattern ends one run and
        // is then taken as the literal first character of the next.
        if (c == '.' || c == '[' || c == '^' || c == '$')
            break;
        if (c == '\\' && i + 1 < p.size()) {
            char d = p[i + 1];
            if (d == '(' || d == ')' || d == '<' || d == '>')
                break;
            starts.push_back(i);
            run.push_back(d);
            // The run no longer equals the pattern's own text, so a plain search for that text
            // would not do.
            magic = true;
            i += 2;
            continue;
        }
        if (is_closure(c)) {
            // The closure takes the last character alone: in UTF-8 text all its bytes.
            size_t last = utf8 ? code_point_before(run, run.size()) : run.size() - 1;
            // For "abc*" the run shrinks to "ab" and i goes back to 'c'. The next call collects
            // "c" alone, finds last at 0 and leaves i on the '*', which compile_search then
            // attaches to it.
            if (last > 0) {
                i = starts[last];
                run.resize(last);
            }
            break;
        }
        starts.push_back(i);
        run.push_back(c);
        ++i;
    }
}

} // namespace

// Clears what compiling produced and the texts of the numbered groups. Group 0, the whole match,
// and the pattern itself are left alone.
void discard_search(Editor& ed)
{
    SearchState& s = ed.search;
    s.magic_forward.clear();
    s.magic_reverse.clear();
    s.has_magic = false;
    s.group_count = 0;
    for (size_t g = 1; g < s.group_texts.size(); ++g)
        s.group_texts[g].clear();
}

// Turns the pattern into a list of elements, then derives a second list for matching backwards.
// Both are built in locals and moved into the search state at the end, so after an error the state
// holds no lists at all.
Status compile_search(Editor& ed)
{
    SearchState& s = ed.search;
    discard_search(ed);
    const std::string& p = s.pattern;
    std::vector<PatternElement> list;
    std::vector<int> open_groups;
    // Tells whether the last element may take a closure. It is false at the start, after a closure
    // and after elements that consume nothing, so the '*' of "*a" and the second one of "a**" are
    // literal.
    bool closable = false;
    // Stays false while the pattern consists of plain unescaped runs, for which a plain search is
    // enough.
    bool magic = false;
    int groups = 0;
    size_t i = 0;
    auto fail = [&]() {
        discard_search(ed);
        return Status::False;
    };
    while (i < p.size()) {
        char c = p[i];
        PatternElement e;
        // '$' is special only as the last character and '^' only while the list is empty;
        // elsewhere both fall through to the literal branch.
        if (c == '$' && i + 1 == p.size()) {
            e.kind = PAT_EOL;
            closable = false;
            ++i;
        } else if (c == '^' && list.empty()) {
            e.kind = PAT_BOL;
            closable = false;
            ++i;
        } else if (is_closure(c) && closable) {
            // The closure is a flag added to the kind of the element before it and makes no
            // element of its own. Matching code must therefore mask the kind before comparing it.
            list.back().kind |= c == '*' ? CLOSE_STAR : c == '+' ? CLOSE_PLUS : CLOSE_QUERY;
            closable = false;
            magic = true;
            ++i;
            continue;
        } else if (c == '.') {
            e.kind = PAT_ANY;
            closable = true;
            ++i;
        } else if (c == '[') {
            ++i;
            if (!compile_class(ed, p, i, e))
                return fail();
            closable = true;
        } else if (c == '\\' && i + 1 < p.size() && p[i + 1] == '(') {
            if (++groups > MAX_GROUPS) {
                message_write(ed, "Too many groups");
                return fail();
            }
            // Numbers go by opening order, ends by nesting. In "\(a\(b\)\)" the first "\)" closes
            // group 2 and the second closes group 1.
            open_groups.push_back(groups);
            e.kind = PAT_GROUP_START;
            e.group = groups;
            closable = false;
            i += 2;
        } else if (c == '\\' && i + 1 < p.size() && p[i + 1] == ')' && !open_groups.empty()) {
            // Reached only with a group open; otherwise "\)" goes to the literal branch and
            // matches a ')'.
            e.kind = PAT_GROUP_END;
            e.group = open_groups.back();
            open_groups.pop_back();
            closable = false;
            i += 2;
        } else if (c == '\\' && i + 1 < p.size() && (p[i + 1] == '<' || p[i + 1] == '>')) {
            e.kind = p[i + 1] == '<' ? PAT_WORD_START : PAT_WORD_END;
            closable = false;
            i += 2;
        } else {
            bool escaped = c == '\\' && i + 1 < p.size();
            if (escaped)
                ++i;
            std::string run;
            compile_run(p, i, escaped, run, magic, ed.store.utf8);
            int len = 0;
            // The comma operator calls pattern_code just to set len, the length of the first
            // character. The test holds for several characters with a byte of 0x80 or more among
            // them: "né" is 3 bytes with len 1, and becomes the character 'n' and a class holding
            // é.
            if (ed.store.utf8 && run.size() > 1 && (pattern_code(run, 0, len), static_cast<size_t>(len) < run.size()) &&
                std::any_of(run.begin(), run.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; })) {
                // Characters beyond ASCII among others: each is a class of
                // its own, which folds its case as a plain search does; the
                // bytes between stay a string.
                std::string bytes;
                auto flush = [&] {
                    if (bytes.empty())
                        return;
                    PatternElement piece;
                    if (bytes.size() == 1) {
                        piece.kind = PAT_CHAR;
                        piece.c = static_cast<unsigned char>(bytes[0]);
                    } else {
                        piece.kind = PAT_STRING;
                        piece.text = bytes;
                    }
                    list.push_back(std::move(piece));
                    bytes.clear();
                };
                // The step uses the len that pattern_code sets in the body, so k moves by whole
                // characters.
                for (size_t k = 0; k < run.size(); k += static_cast<size_t>(len)) {
                    int32_t cp = pattern_code(run, k, len);
                    // ASCII and bytes outside UTF-8 are gathered into strings; other characters
                    // get an element each.
                    if (cp < 0x80 || cp >= 0x110000) {
                        bytes.append(run, k, static_cast<size_t>(len));
                        continue;
                    }
                    flush();
                    PatternElement one;
                    one.kind = PAT_CLASS;
                    add_members(one, cp, cp);
                    list.push_back(std::move(one));
                }
                flush();
                closable = true;
                continue;
            }
            if (ed.store.utf8 && run.size() > 1 && (pattern_code(run, 0, len), static_cast<size_t>(len) == run.size())) {
                // One UTF-8 character: a class of it, so that a closure takes it whole.
                e.kind = PAT_CLASS;
                int32_t cp = pattern_code(run, 0, len);
                add_members(e, cp, cp);
            } else if (run.size() == 1) {
                e.kind = PAT_CHAR;
                e.c = static_cast<unsigned char>(run[0]);
            } else {
                e.kind = PAT_STRING;
                e.text = run;
            }
            closable = true;
            // The element is stored here and the continue passes over the assignment to magic
            // below: a literal run does not make a pattern MAGIC by itself.
            list.push_back(std::move(e));
            continue;
        }
        magic = true;
        list.push_back(std::move(e));
    }
    if (!open_groups.empty()) {
        message_write(ed, "Group not ended");
        return fail();
    }
    // Also gives an empty pattern one element, so that list[0] and rev[0] below exist.
    list.emplace_back(); // the end element
    // The elements are taken last to first, without the end element, and the strings are turned
    // round, as backward matching reads the text from right to left. "ab[cd]" becomes the class,
    // "ba" and a new end element.
    std::vector<PatternElement> rev(list.rbegin() + 1, list.rend());
    for (PatternElement& e : rev)
        if (e.kind == PAT_STRING)
            std::reverse(e.text.begin(), e.text.end());
    rev.emplace_back();
    // Only a string in first place gets a skip table. The table lives in the search state rather
    // than in the element, so the pointer to it stays good when the list is moved there.
    if (list[0].kind == PAT_STRING) {
        build_skip_table(ed, s.magic_forward_table, list[0].text);
        list[0].kind = PAT_SKIP;
        list[0].table = &s.magic_forward_table;
    }
    if (rev[0].kind == PAT_STRING) {
        build_skip_table(ed, s.magic_reverse_table, rev[0].text, true);
        rev[0].kind = PAT_SKIP;
        rev[0].table = &s.magic_reverse_table;
    }
    s.magic_forward = std::move(list);
    s.magic_reverse = std::move(rev);
    s.has_magic = magic;
    s.group_count = groups;
    return Status::True;
}

void discard_replace(Editor& ed)
{
    ed.search.replace_elements.clear();
    ed.search.replace_magic = false;
}

// Cuts the replacement into pieces: "<&>\1" gives "<", the match, ">" and group 1. With no '&' or
// backslash the pieces are dropped and replace_magic stays false, so that expand_replacement uses
// the text as it is.
Status compile_replace(Editor& ed)
{
    SearchState& s = ed.search;
    discard_replace(ed);
    const std::string& p = s.replacement;
    std::vector<ReplacePiece> pieces;
    std::string pending;
    bool magic = false;
    auto flush = [&]() {
        // Must run before a match or group piece is added, or the text gathered so far would come
        // out after it.
        if (!pending.empty())
            pieces.push_back({REP_LITERAL, 0, pending});
        pending.clear();
    };
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '&') {
            magic = true;
            flush();
            pieces.push_back({REP_MATCH, 0, {}});
        } else if (c == '\\' && i + 1 < p.size()) {
            magic = true;
            char d = p[++i];
            // Groups are 1 to 9. Any other escaped character stands for itself, so "\&" is a plain
            // '&' and "\0" a plain '0'.
            if (d >= '1' && d <= '9') {
                flush();
                pieces.push_back({REP_GROUP, d - '0', {}});
            } else {
                pending.push_back(d);
                flush();
            }
        } else {
            // Only a backslash that ends the replacement gets here; it is kept as text.
            if (c == '\\')
                magic = true;
            pending.push_back(c);
        }
    }
    if (magic) {
        flush();
        s.replace_elements = std::move(pieces);
        s.replace_magic = true;
    }
    return Status::True;
}

// Pieces are used only if the current buffer is in MAGIC mode, which is asked at each call. A
// group number above those the pattern has adds nothing.
std::string expand_replacement(Editor& ed)
{
    SearchState& s = ed.search;
    if (!s.replace_magic || !(ed.current_buffer()->modes & MODE_MAGIC))
        return s.replacement;
    std::string out;
    for (const ReplacePiece& piece : s.replace_elements) {
        if (piece.kind == REP_LITERAL)
            out += piece.text;
        else if (piece.kind == REP_MATCH)
            out += s.match;
        else if (piece.group <= s.group_count)
            out += s.group_texts[static_cast<size_t>(piece.group)];
    }
    return out;
}

// The matcher.

namespace {

// A negative value, which the reading functions give where there is no character, is no word
// character and must not reach the table lookup.
bool is_word(const Editor& ed, int c) { return c >= 0 && is_word_char(ed, c); }

} // namespace

// runs_ has a slot per element and is indexed like the list. attempt_ starts at 1 because a stamp
// of 0 marks an empty slot.
Matcher::Matcher(Editor& ed, const std::vector<PatternElement>& list, int dir, bool remember)
    : ed_(ed), buffer_(ed.current_buffer()), list_(list), dir_(dir), remember_(remember), runs_(list.size()),
      attempt_(1), fold_(!buffer_ || !(buffer_->modes & MODE_EXACT)), utf8_(ed.store.utf8)
{
}

// chars_equal of two bytes (a line end being 13), without the call.
bool Matcher::bytes_equal(int c, int p) const
{
    if (c == p)
        return true;
    // In UTF-8 text a byte from 0x80 up is part of a character, and folding it alone would equate
    // unrelated characters.
    if (!fold_ || (utf8_ && (c >= 0x80 || p >= 0x80)))
        return false;
    const unsigned char* up = ed_.store.upper_case_table; // a lower-case letter's upper case, else 0
    return (up[c] ? up[c] : c) == (up[p] ? up[p] : p);
}

// pos and length change only on success. The failure table is emptied by moving attempt_ on,
// without touching its slots. runs_ is kept from call to call, so pos_index must number the
// positions of the text the same way in successive calls.
bool Matcher::match(size_t first, SearchPos& pos, long& length, long pos_index)
{
    first_ = first;
    if (failed_count_ > 0) {
        failed_count_ = 0;
        if (++attempt_ == 0) { // the stamps came round: every slot is made empty
            std::fill(failed_stamps_.begin(), failed_stamps_.end(), 0u);
            attempt_ = 1;
        }
    }
    SearchPos out;
    long out_length = 0;
    if (!match_from(first, pos, length, pos_index, out, out_length))
        return false;
    pos = out;
    length = out_length;
    return true;
}

namespace {

// The bytes that chars_equal finds equal to p, without a call per byte.
void equal_bytes(const Editor& ed, int p, std::array<bool, 256>& set)
{
    const Buffer* b = ed.store.current_buffer;
    const bool fold = !b || !(b->modes & MODE_EXACT);
    const bool utf8 = ed.store.utf8;
    const unsigned char* up = ed.store.upper_case_table; // a lower-case letter's upper case, else 0
    p &= 0xFF;
    set.fill(false);
    set[static_cast<size_t>(p)] = true;
    // Letters fold among the bytes below `folding` (none when p is no byte
    // letter of UTF-8 text): c is equal when its upper case is p's.
    const int folding = !fold || (utf8 && p >= 0x80) ? 0 : utf8 ? 0x80 : 0x100;
    // Bytes are equal when their upper cases are. For p 'a' this is 'A', which has no entry of its
    // own in the table and is added next; the loop then finds 'a'.
    const unsigned char p_upper = up[p] ? up[p] : static_cast<unsigned char>(p);
    if (p_upper < folding && !up[p_upper])
        set[p_upper] = true; // an upper case, or no letter: its own
    // The table holds 0 for bytes without an upper case, so for a zero byte the loop would take in
    // all of those.
    if (p_upper != 0)
        for (int c = 0; c < folding; ++c)
            if (up[c] == p_upper)
                set[static_cast<size_t>(c)] = true; // a lower case of it

}

} // namespace

// Collects the bytes a match can begin with, looking past elements that consume nothing. False
// means that no such set can be given, because the first consuming element may be left out or the
// list ends without one; set is then not to be used.
bool Matcher::first_chars(size_t first, std::array<bool, 256>& set)
{
    for (size_t i = first; i < list_.size(); ++i) {
        const PatternElement& e = list_[i];
        uint16_t kind = e.kind & PAT_KIND_MASK;
        switch (kind) {
        case PAT_GROUP_START:
        case PAT_GROUP_END:
        case PAT_BOL:
        case PAT_EOL:
        case PAT_WORD_START:
        case PAT_WORD_END: continue; // they consume nothing
        case PAT_SKIP:
        // Strings are not empty, since compile_run takes at least one byte. In a reversed list the
        // text is reversed too, so its first byte is the first one read.
        case PAT_STRING: equal_bytes(ed_, static_cast<unsigned char>(e.text[0]), set); return true;
        case PAT_CHAR:
            if (e.kind & (CLOSE_STAR | CLOSE_QUERY))
                return false;
            // As one_matches and one_matches_code have it: a byte above 127
            // of UTF-8 text may begin any character.
            equal_bytes(ed_, e.c, set);
            if (ed_.store.utf8)
                for (int c = 0x80; c < 256; ++c)
                    set[static_cast<size_t>(c)] = true;
            return true;
        case PAT_ANY:
        case PAT_CLASS:
        case PAT_NCLASS:
            if (e.kind & (CLOSE_STAR | CLOSE_QUERY))
                return false;
            // In UTF-8 text one byte from 0x80 up cannot settle whether its character matches, so
            // these bytes are let in and the match itself decides.
            for (int c = 0; c < 256; ++c)
                set[static_cast<size_t>(c)] = ed_.store.utf8 ? (c >= 0x80 || one_matches_code(e, c)) : one_matches(e, c);
            return true;
        default: return false;
        }
    }
    return false;
}

// Finds a literal that a match has to contain, or "" when there is none or when some element could
// take a line end and the match might span lines. For "x.*hello" it is first "x" and then the
// longer "hello"; "[^a]b" gives "", as the class accepts a line end.
std::string Matcher::line_literal()
{
    std::string best;
    for (const PatternElement& e : list_) {
        int kind = e.kind & PAT_KIND_MASK;
        bool closed = e.kind & CLOSE_MASK;
        switch (kind) {
        case PAT_END: return best;
        case PAT_SKIP:
        case PAT_STRING:
            if (e.text.find('\r') != std::string::npos)
                return {};
            // A closed element may be absent from the match, so it cannot supply the literal.
            if (!closed && e.text.size() > best.size())
                best = e.text;
            break;
        case PAT_CHAR:
        case PAT_ANY:
        case PAT_CLASS:
        case PAT_NCLASS:
            if (ed_.store.utf8 ? one_matches_code(e, '\r') : one_matches(e, '\r'))
                return {};
            if (kind == PAT_CHAR && !closed && best.empty())
                best.assign(1, static_cast<char>(e.c));
            break;
        default: break; // the rest match no character
        }
    }
    return best;
}

// For one byte in text that is not UTF-8. Without EXACT mode a letter is in a class if either of
// its cases is, and a negated class refuses it for the same reason: "[^a]" does not match 'A'.
bool Matcher::one_matches(const PatternElement& e, int c)
{
    bool exact = buffer_->modes & MODE_EXACT;
    switch (e.kind & PAT_KIND_MASK) {
    case PAT_CHAR: return bytes_equal(c & 0xFF, e.c & 0xFF);
    case PAT_ANY: return c != '\r';
    case PAT_CLASS:
        return is_member(e, c) || (!exact && is_letter(ed_.store, c) && is_member(e, flip_case(ed_.store, c)));
    case PAT_NCLASS:
        return !is_member(e, c) && (exact || !is_letter(ed_.store, c) || !is_member(e, flip_case(ed_.store, c)));
    default: message_write(ed_, "%%mceq: what is %d?", e.kind); return false;
    }
}

bool Matcher::one_matches_code(const PatternElement& e, int32_t cp)
{
    int kind = e.kind & PAT_KIND_MASK;
    if (kind == PAT_ANY)
        return cp != '\r';
    if (kind == PAT_CHAR) // an ASCII character, or a byte outside UTF-8
        return cp < 0x80 ? bytes_equal(cp, e.c & 0xFF) : e.c >= 0x80 && cp == 0x110000 + e.c;
    if (kind != PAT_CLASS && kind != PAT_NCLASS)
        return one_matches(e, cp);
    // Below 0x80 the bitmap decides and above it the ranges in wide, the same split that
    // add_members makes.
    auto member = [&e](int32_t c) {
        if (c < 0x80)
            return is_member(e, c);
        for (auto [lo, hi] : e.wide)
            if (c >= lo && c <= hi)
                return true;
        return false;
    };
    bool in = member(cp);
    if (!in && fold_ && cp >= 0 && cp < 0x80) {
        // The case tables decide for ASCII, as cp_is_lower and the rest have it.
        const TextStore& ts = ed_.store;
        int32_t other = ts.upper_case_table[cp]   ? ts.upper_case_table[cp]
                        : ts.lower_case_table[cp] ? ts.lower_case_table[cp] : cp;
        in = other != cp && member(other);
    } else if (!in && fold_ && cp < 0x110000) {
        // Values from 0x110000 up are stray bytes and are kept out of this branch, having no case.
        const TextStore& ts = ed_.store;
        int32_t other = cp_is_lower(ts, cp, true) ? cp_to_upper(ts, cp, true)
                        : cp_is_upper(ts, cp, true) ? cp_to_lower(ts, cp, true) : cp;
        in = other != cp && member(other);
    }
    // Negation comes after folding, so a negated class refuses both cases of its members.
    return kind == PAT_CLASS ? in : !in;
}

// one_matches_code for an ASCII character, the common cases without calls.
inline bool Matcher::ascii_matches(const PatternElement& e, int c)
{
    const int kind = e.kind & PAT_KIND_MASK;
    if (kind == PAT_CHAR)
        return bytes_equal(c, e.c & 0xFF);
    if (kind == PAT_ANY)
        return c != '\r';
    if (kind == PAT_CLASS || kind == PAT_NCLASS) {
        bool in = is_member(e, c);
        if (!in && fold_) {
            const unsigned char* up = ed_.store.upper_case_table;
            const unsigned char* low = ed_.store.lower_case_table;
            int other = up[c] ? up[c] : low[c] ? low[c] : c;
            // The bitmap of a UTF-8 class covers ASCII only, so an other case beyond it is left to
            // the full test.
            if (other >= 0x80)
                return one_matches_code(e, c);
            in = other != c && is_member(e, other);
        }
        return kind == PAT_CLASS ? in : !in;
    }
    return one_matches_code(e, c);
}

// Takes one code point in the matcher's direction, moves pos over it and sets bytes to its length.
// Line ends are left to next_char and count as one byte, as ASCII does.
int32_t Matcher::read_code(SearchPos& pos, long& bytes)
{
    const Buffer* b = buffer_;
    bytes = 1;
    if (dir_ == SEARCH_FORWARD) {
        if (pos.line == b->header)
            return -1;
        if (pos.offset >= pos.line->used)
            return next_char(b, pos, dir_);
        unsigned char first = pos.line->at(pos.offset);
        if (first < 0x80) {
            ++pos.offset;
            return first;
        }
        int len;
        // Four bytes are enough, the longest form a character has in UTF-8.
        int32_t cp = pattern_code(std::string(line_view(pos.line).substr(static_cast<size_t>(pos.offset), 4)), 0, len);
        pos.offset += len;
        bytes = len;
        return cp;
    }
    if (pos.offset == 0)
        return next_char(b, pos, dir_);
    unsigned char last = pos.line->at(pos.offset - 1);
    if (last < 0x80) {
        --pos.offset;
        return last;
    }
    std::string_view text = line_view(pos.line);
    // pos stands after the character, so its start has to be found before it can be decoded.
    size_t start = code_point_before(text, static_cast<size_t>(pos.offset));
    int len;
    int32_t cp = pattern_code(std::string(text.substr(start, static_cast<size_t>(pos.offset) - start)), 0, len);
    bytes = pos.offset - static_cast<long>(start);
    pos.offset = static_cast<int32_t>(start);
    return cp;
}

// What MAGIC '.' and a class take in UTF-8 text: one whole character (a
// letter with its accents, a flag), known by its first code point, or a
// line end; -1 where a character does not begin.
int32_t Matcher::read_cluster(SearchPos& pos, long& bytes)
{
    const Buffer* b = buffer_;
    bytes = 1;
    if (pos.line == b->header || (dir_ == SEARCH_FORWARD ? pos.offset >= pos.line->used : pos.offset == 0))
        return next_char(b, pos, dir_);
    std::string_view text = line_view(pos.line);
    size_t at = static_cast<size_t>(pos.offset);
    // Starting inside a character is refused, so '.' cannot match an accent apart from its letter.
    if (!on_char_boundary(text, at, true))
        return -1;
    size_t other = dir_ == SEARCH_FORWARD ? char_next(text, at, true) : char_prev(text, at, true);
    // at and other change places with the direction; the smaller is the start of the character
    // either way.
    size_t start = std::min(at, other);
    bytes = static_cast<long>(std::max(at, other) - start);
    pos.offset = static_cast<int32_t>(other);
    int len;
    // Only the first code point decides. For 'e' followed by U+0301 bytes is 3 and the result is
    // 'e', so "[e]" takes the letter together with its accent.
    return pattern_code(std::string(text.substr(start, std::min<size_t>(4, static_cast<size_t>(bytes)))), 0, len);
}

namespace {

// The product spreads neighbouring keys over the table. mask must be the table size less one, with
// the size a power of two, which failed keeps by starting at 64 and doubling.
size_t slot_of(uint64_t key, size_t mask) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }

} // namespace

// The first element is entered once per attempt, so only later closures
// are worth remembering.
bool Matcher::known_to_fail(size_t i, long index) const
{
    // The count is tested for more than speed: before the first failure is stored the table has no
    // slots, and its size less one would wrap.
    if (!remember_ || i <= first_ || failed_count_ == 0)
        return false;
    // i is below the list's size, so a pair of index and element has a key of its own: with 5
    // elements, index 10 and element 3 give 53.
    const uint64_t key = static_cast<uint64_t>(index) * list_.size() + i;
    const size_t mask = failed_keys_.size() - 1;
    // Ends at the first slot without this attempt's stamp. There is one, as the table is kept at
    // most half full.
    for (size_t at = slot_of(key, mask);; at = (at + 1) & mask) {
        if (failed_stamps_[at] != attempt_)
            return false;
        if (failed_keys_[at] == key)
            return true;
    }
}

// Notes that the list from element i on fails at this index. The result is false in each case, so
// that a closure can return the call directly.
bool Matcher::failed(size_t i, long index)
{
    if (!remember_ || i <= first_)
        return false;
    // With 64 slots the 33rd pair makes the table grow to 128. Slots with older stamps are left
    // behind, and the others are placed anew because the mask has changed.
    if (2 * (failed_count_ + 1) > failed_keys_.size()) {
        // At most half full: the table doubles, the pairs of this attempt move along.
        std::vector<uint64_t> keys(std::max<size_t>(64, 2 * failed_keys_.size()));
        std::vector<uint32_t> stamps(keys.size(), 0u);
        const size_t mask = keys.size() - 1;
        for (size_t k = 0; k < failed_keys_.size(); ++k) {
            if (failed_stamps_[k] != attempt_)
                continue;
            size_t at = slot_of(failed_keys_[k], mask);
            while (stamps[at] == attempt_)
                at = (at + 1) & mask;
            keys[at] = failed_keys_[k];
            stamps[at] = attempt_;
        }
        failed_keys_ = std::move(keys);
        failed_stamps_ = std::move(stamps);
    }
    const uint64_t key = static_cast<uint64_t>(index) * list_.size() + i;
    const size_t mask = failed_keys_.size() - 1;
    size_t at = slot_of(key, mask);
    // A pair already there is not counted twice, or the table would grow too early.
    for (; failed_stamps_[at] == attempt_; at = (at + 1) & mask)
        if (failed_keys_[at] == key)
            return false;
    failed_keys_[at] = key;
    failed_stamps_[at] = attempt_;
    ++failed_count_;
    return false;
}

// The closure in UTF-8 text: the run is read character by character and
// given back the same way.
bool Matcher::closure_utf8(size_t i, SearchPos pos, long length, long index, SearchPos& out, long& out_length)
{
    const PatternElement& e = list_[i];
    // '*' allows from none to no limit, '+' from one, and '?' none or one.
    const long least = (e.kind & CLOSE_PLUS) ? 1 : 0;
    const long most = (e.kind & CLOSE_QUERY) ? 1 : LONG_MAX;
    if (known_to_fail(i, index))
        return false;
    // Holds the range of indexes, both ends included, from which the elements after this closure
    // are known to fail.
    FailRun& run = runs_[i];
    // A forward run of ASCII characters that ends in its line needs no list
    // of steps: count k leaves pos k bytes on. Anything else (a character
    // above 127, a run over a line end) is read as below.
    if (dir_ == SEARCH_FORWARD && pos.line != buffer_->header) {
        const Line* lp = pos.line;
        long count = -1; // the run's length, once known to be such a run
        bool known = false;
        // count stays -1, and the general way below takes over, when the run meets a byte from
        // 0x80 up or could continue over the line end.
        for (long k = 0;; ++k) {
            if (k >= most) {
                count = k;
                break;
            }
            if (run.valid && index + k >= run.lo && index + k <= run.hi) {
                known = true;
                count = k;
                break;
            }
            long off = pos.offset + k;
            if (off >= lp->used) {
                if (!one_matches_code(e, '\r'))
                    count = k;
                break;
            }
            unsigned char c = lp->at(static_cast<int32_t>(off));
            if (c >= 0x80)
                break;
            if (!ascii_matches(e, c)) {
                count = k;
                break;
            }
        }
        if (count >= 0) {
            // The last index from which the rest is known to fail once the tries below have failed
            // too. When the run joined the earlier range, that is the range's own end.
            const long reach = known ? run.hi : index + count;
            const bool took_least = count >= least;
            if (known) {
                if (count == 0)
                    return failed(i, index);
                // The rest fails from the position where the range was met, so the first try is
                // one character shorter.
                --count;
            }
            for (long k = count; k >= least; --k) {
                SearchPos q{pos.line, static_cast<int32_t>(pos.offset + k)};
                if (match_from(i + 1, q, length + k, index + k, out, out_length))
                    return true;
            }
            // For "a*b" on "aaaa" the tries from index 0 fail at 4 down to 0, and the range 0 to 4
            // is noted. An attempt from index 1 then stops at once, which spares reading the run
            // again from each start. '?' is left out because its run is cut at one character and
            // does not reach the range's end.
            if (remember_ && most == LONG_MAX && took_least && index + least <= reach)
                run = {true, index + least, reach};
            return failed(i, index);
        }
    }
    if (steps_.size() < list_.size())
        steps_.resize(list_.size());
    // Where each count of characters leaves pos, and its bytes. The closure
    // is not entered again while it runs (only later elements are), so its
    // room is its own.
    std::vector<std::pair<SearchPos, long>>& steps = steps_[i];
    // The first entry stands for no characters taken, so entry k belongs to a run of k and the
    // list is not empty.
    steps.assign(1, {pos, 0});
    bool known = false;
    while (static_cast<long>(steps.size()) - 1 < most) {
        long bytes_so_far = steps.back().second;
        if (run.valid && index + bytes_so_far >= run.lo && index + bytes_so_far <= run.hi) {
            known = true;
            break;
        }
        SearchPos q = steps.back().first;
        long n;
        const int kind = e.kind & PAT_KIND_MASK;
        // '.' and classes take whole characters with their accents; a single-character element
        // compares one code point.
        int32_t cp = kind == PAT_ANY || kind == PAT_CLASS || kind == PAT_NCLASS ? read_cluster(q, n) : read_code(q, n);
        if (cp < 0 || !one_matches_code(e, cp))
            break;
        steps.push_back({q, bytes_so_far + n});
    }
    const long reach = known ? run.hi : index + steps.back().second;
    // Only a closure that took its least characters tried the rest from
    // somewhere: from there to reach the rest is known to fail.
    const bool took_least = static_cast<long>(steps.size()) > least;
    const long least_bytes = took_least ? steps[static_cast<size_t>(least)].second : 0;
    if (known) {
        if (steps.size() == 1)
            return failed(i, index);
        steps.pop_back();
    }
    // k counts characters while length and index count bytes, so the byte total comes from the
    // step.
    for (long k = static_cast<long>(steps.size()) - 1; k >= least; --k) {
        auto [q, bytes] = steps[static_cast<size_t>(k)];
        if (match_from(i + 1, q, length + bytes, index + bytes, out, out_length))
            return true;
    }
    if (remember_ && most == LONG_MAX && took_least && index + least_bytes <= reach)
        run = {true, index + least_bytes, reach};
    return failed(i, index);
}

// Walks the list from element i. A closed element ends the walk: its closure tries run lengths and
// calls back here with i + 1, so the nesting is no deeper than the number of closures. pos, length
// and index are copies, so a failed try leaves the caller's values as they were; out is written
// only at the end element.
bool Matcher::match_from(size_t i, SearchPos pos, long length, long index, SearchPos& out, long& out_length)
{
    SearchState& s = ed_.search;
    const Buffer* b = buffer_;
    const bool fwd = dir_ == SEARCH_FORWARD;
    for (; i < list_.size(); ++i) {
        const PatternElement& e = list_[i];
        switch (e.kind & PAT_KIND_MASK) {
        case PAT_END: out = pos; out_length = length; return true;
        case PAT_GROUP_START: {
            GroupRecord& r = s.groups[static_cast<size_t>(e.group)];
            r.start = pos;
            // The two marks add up to the group's length. Forward, a group from 2 to 5 has -2 and
            // 5. Backward the end element is met first, say at 2, and the start at 5, giving -2
            // and 5 again, and start is still the group's first position.
            r.start_mark = fwd ? -length : length;
            break;
        }
        case PAT_GROUP_END: s.groups[static_cast<size_t>(e.group)].end_mark = fwd ? length : -length; break;
        case PAT_BOL:
            // The header line marks the end of the buffer and is not a line of text, so neither
            // '^' nor '$' matches there.
            if (pos.line == b->header || pos.offset != 0)
                return false;
            break;
        case PAT_EOL:
            if (pos.line == b->header || pos.offset != pos.line->used)
                return false;
            break;
        case PAT_WORD_START:
        case PAT_WORD_END: {
            // Looks forward whatever the direction, since a word edge depends on the text on both
            // sides of pos and not on how it was reached. A line's start counts as having no word
            // character before it.
            bool at = is_word(ed_, peek_char(b, pos, SEARCH_FORWARD));
            bool before = pos.offset > 0 && is_word(ed_, pos.line->at(pos.offset - 1));
            bool start = (e.kind & PAT_KIND_MASK) == PAT_WORD_START;
            if (start ? !(at && !before) : !(!at && pos.offset > 0 && before))
                return false;
            break;
        }
        case PAT_SKIP:
        case PAT_STRING:
            // next_char crosses line ends and delivers them as 13, so a string may span lines.
            for (char ch : e.text) {
                int c = next_char(b, pos, dir_);
                if (c < 0 || !bytes_equal(c, static_cast<unsigned char>(ch)))
                    return false;
            }
            length += static_cast<long>(e.text.size());
            index += static_cast<long>(e.text.size());
            break;
        default:
            if (ed_.store.utf8) {
                if (e.kind & CLOSE_MASK)
                    return closure_utf8(i, pos, length, index, out, out_length);
                long n = 1;
                int32_t cp;
                const int kind = e.kind & PAT_KIND_MASK;
                // '.' and a class take whole characters, so an ASCII letter
                // with an accent after it is read as one.
                const bool whole = kind == PAT_ANY || kind == PAT_CLASS || kind == PAT_NCLASS;
                if (fwd && pos.line != b->header && pos.offset < pos.line->used && pos.line->at(pos.offset) < 0x80 &&
                    (!whole || pos.offset + 1 == pos.line->used || pos.line->at(pos.offset + 1) < 0x80))
                    cp = pos.line->at(pos.offset++); // ASCII, as read_code reads it
                else
                    cp = whole ? read_cluster(pos, n) : read_code(pos, n);
                // The test for a negative value comes first: it stands for the end of the text or
                // a place inside a character, and must not be used as a table index.
                if (cp < 0 || !(cp < 0x80 ? ascii_matches(e, cp) : one_matches_code(e, cp)))
                    return false;
                length += n;
                index += n;
                break;
            }
            if (e.kind & CLOSE_MASK)
                return closure(i, pos, length, index, out, out_length);
            {
                int c = next_char(b, pos, dir_);
                if (c < 0 || !one_matches(e, c))
                    return false;
            }
            ++length;
            ++index;
            break;
        }
    }
    return false; // a list without its end element
}

// A closed element: the greedy run of matching characters, then the rest of
// the list from the longest run down to the shortest allowed.
bool Matcher::closure(size_t i, SearchPos pos, long length, long index, SearchPos& out, long& out_length)
{
    const PatternElement& e = list_[i];
    const Buffer* b = buffer_;
    const long least = (e.kind & CLOSE_PLUS) ? 1 : 0;
    const long most = (e.kind & CLOSE_QUERY) ? 1 : LONG_MAX;
    if (known_to_fail(i, index))
        return false;
    FailRun& run = runs_[i];
    // Read the run; stop early on reaching positions already known to fail.
    SearchPos q = pos;
    long k = 0;
    bool known = false;
    while (k < most) {
        if (run.valid && index + k >= run.lo && index + k <= run.hi) {
            known = true;
            break;
        }
        // Looks before stepping, so q is left just after the last character that matched.
        int c = peek_char(b, q, dir_);
        if (c < 0 || !one_matches(e, c))
            break;
        next_char(b, q, dir_);
        ++k;
    }
    const long reach = known ? run.hi : index + k;
    // The run is given back by stepping q the other way. No list of positions is needed, as a step
    // here is one byte or one line end.
    const int back = dir_ == SEARCH_FORWARD ? SEARCH_REVERSE : SEARCH_FORWARD;
    if (known) { // everything from here to the end of the run fails already
        if (k == 0)
            return failed(i, index);
        --k;
        next_char(b, q, back);
    }
    for (; k >= least; --k) {
        if (match_from(i + 1, q, length + k, index + k, out, out_length))
            return true;
        // No step back after the shortest run has been tried, or q would leave the range this
        // closure read.
        if (k > least)
            next_char(b, q, back);
    }
    // When '+' found no character, index + 1 lies beyond reach and nothing is noted, as the rest
    // was not tried from anywhere.
    if (remember_ && most == LONG_MAX && index + least <= reach)
        run = {true, index + least, reach};
    return failed(i, index);
}

} // namespace kavro
