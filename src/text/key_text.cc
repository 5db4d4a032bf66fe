// The text form of key codes: "^X^F", "M-^H", "A-^F4", "S-MSb", "^Home".
#include <cstring>

#include "text/keycode.h"
#include "text/text_core.h"

namespace kavro {

namespace {

struct NamedKey {
    const char* name;
    KeyCode code;
};

// Searched in this order, so F1 is found before F10 only by exact match.
constexpr NamedKey named_keys[] = {
    {"F1", KEY_SPEC | '1'},  {"F2", KEY_SPEC | '2'},   {"F3", KEY_SPEC | '3'},   {"F4", KEY_SPEC | '4'},
    {"F5", KEY_SPEC | '5'},  {"F6", KEY_SPEC | '6'},   {"F7", KEY_SPEC | '7'},   {"F8", KEY_SPEC | '8'},
    {"F9", KEY_SPEC | '9'},  {"F10", KEY_SPEC | '0'},  {"F11", KEY_SPEC | '-'},  {"F12", KEY_SPEC | '='},
    {"Ins", KEY_SPEC | 'C'}, {"Del", KEY_SPEC | 'D'},  {"Home", KEY_SPEC | '<'}, {"End", KEY_SPEC | '>'},
    {"PgUp", KEY_SPEC | 'Z'}, {"PgDn", KEY_SPEC | 'V'}, {"Up", KEY_SPEC | 'P'},  {"Down", KEY_SPEC | 'N'},
    {"Left", KEY_SPEC | 'B'}, {"Right", KEY_SPEC | 'F'},
};

// Stripped before a code is compared with the named keys. KEY_SPEC stays because it is part of
// their codes, and KEY_MOUSE stays so that a mouse code matches no name.
constexpr KeyCode MODIFIERS_OUTSIDE_NAMES = KEY_CTRL | KEY_META | KEY_CTLX | KEY_SHIFT | KEY_ALT;

// The upper-case rule of the initial case tables, for callers without an editor.
int default_upper(int c)
{
    // The ranges skip 0xF0, 0xF7, 0xFE and 0xFF, which come back unchanged; 0xE9 becomes 0xC9.
    c &= 0xFF;
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xEF) || (c >= 0xF1 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFD))
        return c - 0x20;
    return c;
}

// Moves i past prefix when it stands there with at least need_after characters behind it;
// otherwise i stays. That is why "^X" alone is read as Ctrl with X, while "^Xa" starts with the ^X
// prefix.
bool take(const std::string& t, size_t& i, const char* prefix, size_t need_after = 0)
{
    size_t n = std::strlen(prefix);
    if (t.compare(i, n, prefix) != 0 || t.size() < i + n + need_after)
        return false;
    i += n;
    return true;
}

// Each prefix is tried once, in the order key_to_text writes them, so "M-A-x" takes M- and then
// reads A as the key.
KeyCode parse_key_text(const std::string& t, int (*upper)(const void*, int), const void* ctx)
{
    KeyCode k = 0;
    size_t i = 0;
    if (take(t, i, "^X", 1))
        k |= KEY_CTLX;
    if (take(t, i, "A-"))
        k |= KEY_ALT;
    if (take(t, i, "S-"))
        k |= KEY_SHIFT;
    if (take(t, i, "MS"))
        k |= KEY_MOUSE;
    if (take(t, i, "M-"))
        k |= KEY_META;
    if (take(t, i, "FN"))
        k |= KEY_SPEC;
    bool at_sign = false;
    if (take(t, i, "^", 1)) {
        k |= KEY_CTRL;
        at_sign = t[i] == '@';
    }
    std::string rest = t.substr(i);
    if (!at_sign)
        for (const NamedKey& nk : named_keys)
            if (rest == nk.name)
                return k | nk.code;
    // Only the first byte of what is left counts. Empty text gives 0, which the next step turns
    // into Ctrl with '@'; a tab, 0x09, becomes Ctrl with 'I'.
    int c = at_sign ? ' ' : (rest.empty() ? 0 : static_cast<unsigned char>(rest[0]));
    if (c < 0x20) {
        k |= KEY_CTRL;
        c += 0x40;
    }
    // "M-x" and "M-X" give the same code, but a plain "x" keeps its case.
    if (!(k & (KEY_SPEC | KEY_MOUSE | KEY_SHIFT | KEY_ALT)) && (k & (KEY_META | KEY_CTLX)))
        c = upper(ctx, c);
    return k | c;
}

} // namespace

std::string key_to_text(KeyCode k)
{
    std::string out;
    if (k & KEY_CTLX)
        out += "^X";
    if (k & KEY_ALT)
        out += "A-";
    if (k & KEY_SHIFT)
        out += "S-";
    if (k & KEY_MOUSE)
        out += "MS";
    if (k & KEY_META)
        out += "M-";
    KeyCode bare = k & ~MODIFIERS_OUTSIDE_NAMES;
    for (const NamedKey& nk : named_keys)
        if (nk.code == bare) {
            if (k & KEY_CTRL)
                out += '^';
            out += nk.name;
            return out;
        }
    if (k & KEY_SPEC)
        out += "FN";
    int c = k & 0xFF;
    if (k & KEY_CTRL) {
        // With a prefix before it, Ctrl with space is written as "^ ", which parse_key_text reads
        // back to the same code.
        if (out.empty() && c == ' ')
            c = '@';
        out += '^';
    }
    out += static_cast<char>(c);
    return out;
}

KeyCode text_to_key(const std::string& text)
{
    return parse_key_text(text, [](const void*, int c) { return default_upper(c); }, nullptr);
}

KeyCode text_to_key(const TextCore& ed, const std::string& text)
{
    // The lambda captures nothing, so it can pass as a function pointer; the store reaches it
    // through ctx.
    return parse_key_text(
        text, [](const void* ts, int c) { return to_upper(*static_cast<const TextStore*>(ts), c); }, &ed.store);
}

} // namespace kavro
