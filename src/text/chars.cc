/*
 * Finds character boundaries in byte strings, works out how a character shows on screen, and maps
 * letters between cases. A handful of small wrappers hide which source of Unicode data the build
 * uses, so the rest is written once for both. Decoding is the base: utf8_decode gives a code point
 * or NOT_UTF8 with length 1, and char_next joins code points into a cluster by carrying a break
 * state forward. Going backward has no such state, so char_prev retreats to a break that is
 * certain and then walks forward with char_next; the boundary test and text_prefix build on both.
 * Nothing is kept between calls, and case mapping of single bytes and ASCII is handed to the text
 * store.
 */
#include "text/chars.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "text/chars_builtin.h"
#include "text/records.h"
#include "text/text_store.h"

#ifdef KAVRO_UTF8PROC
#include <utf8proc.h>
#endif

namespace kavro {

namespace {

// The Unicode data: from libutf8proc where the build has it, else the copy
// built in (text/chars_tables.cc), which numbers its classes alike.
namespace ud = unicode_data;
#ifdef KAVRO_UTF8PROC
// Both sides convert to int, so constants of unrelated enum types can be compared.
constexpr bool same(int a, int b) { return a == b; }
// Later code compares what bound_class and category return with the ud constants in either build,
// so a library that numbered these classes otherwise has to stop the build here.
static_assert(same(ud::BOUND_REGIONAL_INDICATOR, UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR) &&
              same(ud::BOUND_ZWJ, UTF8PROC_BOUNDCLASS_ZWJ) && same(ud::CAT_LU, UTF8PROC_CATEGORY_LU) &&
              same(ud::CAT_LO, UTF8PROC_CATEGORY_LO) && same(ud::CAT_MN, UTF8PROC_CATEGORY_MN) &&
              same(ud::CAT_MC, UTF8PROC_CATEGORY_MC) && same(ud::CAT_ME, UTF8PROC_CATEGORY_ME));
int bound_class(int32_t cp) { return utf8proc_get_property(cp)->boundclass; }
int category(int32_t cp) { return utf8proc_category(cp); }
int char_width(int32_t cp) { return utf8proc_charwidth(cp); }
bool lower_letter(int32_t cp) { return utf8proc_islower(cp); }
bool upper_letter(int32_t cp) { return utf8proc_isupper(cp); }
int32_t upper_of(int32_t cp) { return utf8proc_toupper(cp); }
int32_t lower_of(int32_t cp) { return utf8proc_tolower(cp); }
bool grapheme_break(int32_t before, int32_t after) { return utf8proc_grapheme_break(before, after); }
// The state passes through a local of the library's own integer type, since the library takes a
// pointer to that type. It must go from one pair of a cluster to the next unchanged.
bool grapheme_break_along(int32_t before, int32_t after, int32_t& state)
{
    utf8proc_int32_t s = state;
    bool at_break = utf8proc_grapheme_break_stateful(before, after, &s);
    state = s;
    return at_break;
}
#else
int bound_class(int32_t cp) { return ud::char_data(cp).bound; }
int category(int32_t cp) { return ud::char_data(cp).category; }
int char_width(int32_t cp) { return ud::char_data(cp).width; }
bool lower_letter(int32_t cp) { return ud::char_data(cp).lower; }
bool upper_letter(int32_t cp) { return ud::char_data(cp).upper; }
// The table holds differences: a delta of 0 gives the code point back, which cp_is_lower and
// cp_is_upper take to mean that it has no other case.
int32_t upper_of(int32_t cp) { return cp + ud::char_data(cp).upper_delta; }
int32_t lower_of(int32_t cp) { return cp + ud::char_data(cp).lower_delta; }
bool grapheme_break(int32_t before, int32_t after) { return ud::grapheme_break(before, after); }
bool grapheme_break_along(int32_t before, int32_t after, int32_t& state)
{
    return ud::grapheme_break_stateful(before, after, state);
}
#endif

// Continuation bytes have 10 as their top two bits, the range 0x80 to 0xBF.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The start of the code point (or stray byte) that ends at q (q > 0).
size_t unit_before(std::string_view s, size_t q)
{
    // Steps back over continuation bytes to a possible lead byte and accepts it only if its
    // sequence ends exactly at q. For C3 A9 and q = 2, C3 is found at back = 2 and decodes to 2
    // bytes, giving 0. For C3 A9 A9 and q = 3, C3 is at back = 3 but its length is still 2, so the
    // last byte is a stray and the result is 2.
    for (size_t back = 1; back <= 4 && back <= q; ++back) {
        unsigned char c = static_cast<unsigned char>(s[q - back]);
        if (!continuation(c)) {
            int32_t cp;
            if (back > 1 && utf8_decode(s, q - back, cp) == static_cast<int>(back) && cp != NOT_UTF8)
                return q - back;
            break;
        }
    }
    return q - 1;
}

// A break between the two that no earlier text can take back: the rules
// that look further back (an emoji joined after a ZWJ, pairs of regional
// indicators) are left to the forward walk.
bool sure_break(int32_t before, int32_t after)
{
    if (before == NOT_UTF8 || after == NOT_UTF8)
        return true;
    // False here means "keep looking further back", not that the two are joined.
    if (bound_class(after) == ud::BOUND_REGIONAL_INDICATOR || bound_class(before) == ud::BOUND_ZWJ)
        return false;
    return grapheme_break(before, after);
}

bool is_mark(int32_t cp)
{
    int c = category(cp);
    return c == ud::CAT_MN || c == ud::CAT_MC || c == ud::CAT_ME;
}

// Longest backward search for a certain break; only text with hundreds of
// joined code points (a run of flags) reaches it.
constexpr int BACK_LIMIT = 512;

// Digits are taken from the low end and put in front, with zeros up to `digits`; a larger value
// simply gets more. With 4 digits, 0xAD becomes 00AD and 0xE0001 becomes E0001.
std::string hex_escape(const char* prefix, uint32_t value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = prefix;
    std::string d;
    while (value || static_cast<int>(d.size()) < digits) {
        d.insert(d.begin(), hex[value & 15]);
        value >>= 4;
    }
    return out + d;
}

} // namespace

bool unicode_available() { return true; }

// Narrowing the range of the second byte is enough to shut out overlong forms, surrogates and
// values above U+10FFFF, so the finished value needs no check. E2 82 AC runs v through 0x2, 0x82
// and 0x20AC.
int utf8_decode(std::string_view s, size_t at, int32_t& cp)
{
    unsigned char c = static_cast<unsigned char>(s[at]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    int n;
    int32_t v;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        v = c & 0x0F;
        if (c == 0xE0)
            lo = 0xA0; // overlong
        else if (c == 0xED)
            hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        v = c & 0x07;
        if (c == 0xF0)
            lo = 0x90; // overlong
        else if (c == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        // A length of 1 even on failure keeps callers that loop by the returned length moving
        // forward.
        cp = NOT_UTF8;
        return 1;
    }
    // Only the lead byte of a cut sequence is given up; the bytes after it are decoded in their
    // own turn.
    if (at + static_cast<size_t>(n) > s.size()) {
        cp = NOT_UTF8;
        return 1;
    }
    for (int k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[at + static_cast<size_t>(k)]);
        if (k == 1 ? (d < lo || d > hi) : !continuation(d)) {
            cp = NOT_UTF8;
            return 1;
        }
        v = (v << 6) | (d & 0x3F);
    }
    cp = v;
    return n;
}

// Picks the shortest form by the size of cp and checks nothing. NOT_UTF8 would fall into the first
// branch and come out as the byte FF, so callers have to handle it beforehand.
void utf8_append(std::string& out, int32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8_encode(int32_t cp)
{
    std::string out;
    utf8_append(out, cp);
    return out;
}

bool all_ascii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Must accept exactly what utf8_decode accepts, or text passed as valid could still yield NOT_UTF8
// later.
bool valid_utf8(std::string_view s)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned char* end = p + s.size();
    while (p < end) {
        uint64_t eight;
        // The length test comes before the copy, so nothing past the end is read. memcpy allows
        // any alignment, and the mask tests the top bit of all eight bytes, whatever the byte
        // order.
        if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080ull) == 0)) {
            p += 8; // eight ASCII bytes at once
            continue;
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // The ranges utf8_decode allows, without building the code point.
        unsigned c = *p;
        // 0 marks a byte that cannot lead a sequence. Once n has passed the length test, p[1] and
        // the rest are within the text.
        int n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || end - p < n)
            return false;
        unsigned second = p[1];
        unsigned lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
        unsigned hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
        if (second < lo || second > hi)
            return false;
        for (int k = 2; k < n; ++k)
            if (!continuation(p[k]))
                return false;
        p += n;
    }
    return true;
}

size_t char_next(std::string_view s, size_t at, bool utf8)
{
    size_t size = s.size();
    // An ASCII byte stands alone only if ASCII or the end follows, as a byte of 0x80 or more may
    // begin a combining mark. This also makes CR and LF two characters, though the Unicode cluster
    // rules would join them.
    if (!utf8 || (static_cast<unsigned char>(s[at]) < 0x80 && (at + 1 == size || static_cast<unsigned char>(s[at + 1]) < 0x80)))
        return at + 1;
    int32_t cp;
    size_t pos = at + static_cast<size_t>(utf8_decode(s, at, cp));
    // A byte outside UTF-8 is a character by itself; no mark after it joins it.
    if (cp == NOT_UTF8)
        return pos;
    // The state begins fresh, so `at` must be the start of a character. Started at the second
    // indicator of a flag, the walk would pair it with the first one of the next flag.
    int32_t state = 0;
    int32_t prev = cp;
    while (pos < size) {
        int32_t next;
        int len = utf8_decode(s, pos, next);
        if (next == NOT_UTF8 || grapheme_break_along(prev, next, state))
            break;
        prev = next;
        pos += static_cast<size_t>(len);
    }
    return pos;
}

size_t char_prev(std::string_view s, size_t at, bool utf8)
{
    // The same shortcut as in char_next, seen from the other side: the byte before must be ASCII
    // too, or the start of the text.
    if (!utf8 || (static_cast<unsigned char>(s[at - 1]) < 0x80 &&
                  (at == 1 || static_cast<unsigned char>(s[at - 2]) < 0x80)))
        return at - 1;
    // Back to a certain break, then forward over whole characters.
    size_t q = unit_before(s, at);
    // Each step moves q back one code point until the break before it is certain, the text begins
    // or the limit is reached. The forward walk then starts from wherever q stands.
    for (int steps = 0; q > 0 && steps < BACK_LIMIT; ++steps) {
        size_t p = unit_before(s, q);
        int32_t before, after;
        utf8_decode(s, p, before);
        utf8_decode(s, q, after);
        // utf8_decode reads on past q, so a lead byte that unit_before took as a lone unit could
        // decode here as a whole sequence reaching over q. A unit of one byte that is not ASCII
        // therefore counts as outside UTF-8.
        if (q - p == 1 && static_cast<unsigned char>(s[p]) >= 0x80)
            before = NOT_UTF8;
        if (sure_break(before, after))
            break;
        q = p;
    }
    // `start` trails q by one character. For e, CC, 81 and at = 3, q goes from 1 back to 0, one
    // step forward reaches 3, and the result is 0. If `at` lies inside a character, q passes it
    // and the result is that character's start.
    size_t start = q;
    while (q < at) {
        start = q;
        q = char_next(s, q, true);
    }
    return start;
}

size_t code_point_before(std::string_view s, size_t q) { return unit_before(s, q); }

// Steps one character back and one forward: only a true boundary comes back to `at`. Needs 0 < at
// < s.size(), which on_char_boundary sees to before calling.
bool on_char_boundary_slow(std::string_view s, size_t at)
{
    // Inside the bytes of a code point is never between characters (seen
    // from there, char_prev would take the byte for a stray one).
    if (continuation(static_cast<unsigned char>(s[at])))
        for (size_t back = 1; back <= 3 && back <= at; ++back)
            if (!continuation(static_cast<unsigned char>(s[at - back]))) {
                int32_t cp;
                int len = utf8_decode(s, at - back, cp);
                // The sequence reaches over `at`. In E2 82 AC with at = 2, the lead is at back = 2
                // and its length 3 is greater.
                if (cp != NOT_UTF8 && static_cast<size_t>(len) > back)
                    return false;
                // The byte belongs to no sequence, so the walk below decides.
                break;
            }
    return char_next(s, char_prev(s, at, true), true) == at;
}

std::string_view text_prefix(std::string_view s, size_t max, bool utf8)
{
    if (s.size() <= max)
        return s;
    size_t keep = max;
    // Being off a boundary implies UTF-8 text and keep > 0, which is what char_prev needs. For e,
    // CC, 81, x and max = 2, the cut falls inside the accented letter and the result is empty.
    if (!on_char_boundary(s, keep, utf8))
        keep = char_prev(s, keep, true);
    return s.substr(0, keep);
}

// `at` must be on a boundary. A character that reaches past `to` is still counted.
size_t char_count(std::string_view s, size_t at, size_t to, bool utf8)
{
    if (!utf8)
        return to - at;
    size_t n = 0;
    while (at < to) {
        at = char_next(s, at, true);
        ++n;
    }
    return n;
}

// Borrows the line's bytes without copying, so the view lasts only as long as they stay in place.
std::string_view line_view(const Line* lp) { return std::string_view(lp->text(), static_cast<size_t>(lp->used)); }

int32_t next_char_offset(const TextStore& ts, const Line* lp, int32_t offset)
{
    return static_cast<int32_t>(char_next(line_view(lp), static_cast<size_t>(offset), ts.utf8));
}

int32_t prev_char_offset(const TextStore& ts, const Line* lp, int32_t offset)
{
    return static_cast<int32_t>(char_prev(line_view(lp), static_cast<size_t>(offset), ts.utf8));
}

// The order of the tests matters: what must be escaped leaves first, then widths are gathered over
// the whole cluster, and a total of nothing is sorted out last.
Glyph glyph_of(std::string_view cluster, EmojiWidths rule)
{
    Glyph g;
    int32_t cp;
    int len = utf8_decode(cluster, 0, cp);
    if (cp == NOT_UTF8) {
        g.escaped = true;
        // The escape is plain ASCII, so its length is its width: \xE9 takes 4 cells.
        g.escape = hex_escape("\\x", static_cast<unsigned char>(cluster[0]), 2);
        g.width = static_cast<int>(g.escape.size());
        return g;
    }
    if (cp >= 0x80 && cp < 0xA0) { // C1 controls would act on the terminal
        g.escaped = true;
        g.escape = hex_escape("\\u", static_cast<uint32_t>(cp), 4);
        g.width = static_cast<int>(g.escape.size());
        return g;
    }
    // The widest code point and the sum are gathered in one pass, since each width rule needs a
    // different one.
    int width = 0, sum = 0;
    bool regional = false;
    for (size_t at = 0; at < cluster.size();) {
        int32_t c;
        at += static_cast<size_t>(utf8_decode(cluster, at, c));
        if (c == NOT_UTF8)
            continue;
        // `at` is already past c, so this holds only when the selector is not the cluster's first
        // code point.
        if (c == 0xFE0F && at > static_cast<size_t>(len)) // emoji presentation of the character before
            width = 2;
        if (bound_class(c) == ud::BOUND_REGIONAL_INDICATOR)
            regional = true;
        int w = char_width(c);
        sum += w;
        if (w > width)
            width = w;
    }
    if (regional)
        width = 2; // a flag, or a lone indicator shown as a letter in a box
    // Flags keep their 2 cells under either rule, and a sum of 0 goes on to the invisible cases
    // below. The sum is capped at 8 cells.
    if (rule == EmojiWidths::CODE_POINTS && sum > 0 && !regional) {
        g.width = std::min(sum, 8);
        return g;
    }
    if (width == 0) {
        // A variation selector with nothing to select shows as its escape.
        bool selector = (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
        // The one cell is for the blank the mark is drawn on.
        if (is_mark(cp) && !selector) {
            g.lone_mark = true;
            g.width = 1;
            return g;
        }
        // Format characters and the like would show as nothing at all.
        g.escaped = true;
        // Names the first code point only, even if more invisible ones follow in the cluster.
        g.escape = hex_escape("\\u", static_cast<uint32_t>(cp), 4);
        g.width = static_cast<int>(g.escape.size());
        return g;
    }
    g.width = width > 2 ? 2 : width;
    return g;
}

bool cp_is_lower(const TextStore& ts, int32_t cp, bool utf8)
{
    // The test for cp >= 0 keeps NOT_UTF8 from reaching the text store's case rules.
    if (!utf8 || (cp >= 0 && cp < 0x80))
        return cp >= 0 && is_lower(ts, cp);
    // A letter with no capital of its own, such as U+0138, does not count as lower case, as
    // raising it would change nothing.
    return cp > 0 && lower_letter(cp) && upper_of(cp) != cp;
}

bool cp_is_upper(const TextStore& ts, int32_t cp, bool utf8)
{
    if (!utf8 || (cp >= 0 && cp < 0x80))
        return cp >= 0 && is_upper(ts, cp);
    return cp > 0 && upper_letter(cp) && lower_of(cp) != cp;
}

bool cp_is_letter(const TextStore& ts, int32_t cp, bool utf8)
{
    if (!utf8 || (cp >= 0 && cp < 0x80))
        return cp >= 0 && is_letter(ts, cp);
    if (cp < 0)
        return false;
    int c = category(cp);
    // Relies on the letter categories being numbered in a row from LU to LO. Letters of scripts
    // without case count too.
    return c >= ud::CAT_LU && c <= ud::CAT_LO;
}

// A negative code, such as NOT_UTF8, comes back unchanged.
int32_t cp_to_upper(const TextStore& ts, int32_t cp, bool utf8)
{
    if (!utf8 || (cp >= 0 && cp < 0x80))
        return cp < 0 ? cp : to_upper(ts, cp);
    return cp < 0 ? cp : upper_of(cp);
}

int32_t cp_to_lower(const TextStore& ts, int32_t cp, bool utf8)
{
    if (!utf8 || (cp >= 0 && cp < 0x80))
        return cp < 0 ? cp : to_lower(ts, cp);
    return cp < 0 ? cp : lower_of(cp);
}

int32_t code_at(std::string_view s, size_t at, bool utf8, int& len)
{
    unsigned char c = static_cast<unsigned char>(s[at]);
    if (!utf8 || c < 0x80) {
        len = 1;
        return c;
    }
    int32_t cp;
    len = utf8_decode(s, at, cp);
    return cp;
}

static std::string map_text(const TextStore& ts, std::string_view s, bool utf8, bool upper)
{
    std::string out;
    // Only an estimate, as a mapped letter may take more or fewer bytes than before.
    out.reserve(s.size());
    for (size_t at = 0; at < s.size();) {
        int len;
        int32_t cp = code_at(s, at, utf8, len);
        if (cp == NOT_UTF8) {
            // The byte is copied as it stands, because utf8_append cannot write NOT_UTF8.
            out += s[at];
        } else {
            int32_t m = upper ? cp_to_upper(ts, cp, utf8) : cp_to_lower(ts, cp, utf8);
            if (!utf8)
                out += static_cast<char>(m);
            else
                utf8_append(out, m);
        }
        at += static_cast<size_t>(len);
    }
    return out;
}

// Unlike map_text, changes only code points that test as the opposite case and copies the rest
// byte for byte. Raising e with U+0301 gives E with the same accent.
std::string char_to_case(const TextStore& ts, std::string_view ch, bool utf8, bool raise)
{
    std::string out;
    for (size_t at = 0; at < ch.size();) {
        int len;
        int32_t cp = code_at(ch, at, utf8, len);
        if (cp == NOT_UTF8 || !(raise ? cp_is_lower(ts, cp, utf8) : cp_is_upper(ts, cp, utf8))) {
            out.append(ch.substr(at, static_cast<size_t>(len)));
        } else {
            int32_t m = raise ? cp_to_upper(ts, cp, utf8) : cp_to_lower(ts, cp, utf8);
            if (utf8)
                utf8_append(out, m);
            else
                out += static_cast<char>(m);
        }
        at += static_cast<size_t>(len);
    }
    return out;
}

std::string text_to_upper(const TextStore& ts, std::string_view s, bool utf8) { return map_text(ts, s, utf8, true); }
std::string text_to_lower(const TextStore& ts, std::string_view s, bool utf8) { return map_text(ts, s, utf8, false); }

bool locale_names_utf8(const char* lc_all, const char* lc_ctype, const char* lang)
{
    const char* name = nullptr;
    // The first variable that is not empty decides alone: with LC_ALL as "C", a LANG of
    // "en_US.UTF-8" is not looked at and the answer is false.
    for (const char* v : {lc_all, lc_ctype, lang})
        if (v && *v) {
            name = v;
            break;
        }
    if (!name)
        return false;
    std::string_view n(name);
    size_t dot = n.find('.');
    if (dot == std::string_view::npos)
        return false;
    std::string set;
    // Spelling is evened out before the comparison: case, hyphens and underscores are dropped, and
    // a modifier from '@' on is cut, so "de_DE.UTF-8@euro" gives "utf8".
    for (char c : n.substr(dot + 1)) {
        if (c == '@')
            break;
        if (c != '-' && c != '_')
            set += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return set == "utf8";
}

} // namespace kavro
