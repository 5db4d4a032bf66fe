#include "host/tty/key_decoder.h"

#include <cstdlib>

namespace kavro {

namespace {

constexpr char ESC = '\x1b';
const std::string_view paste_end = "\x1b[201~";
// A CSI longer than this is noise, not a key.
constexpr size_t MAX_SEQUENCE = 64;

// The key letter of a "CSI n ~" key.
char tilde_key(long n)
{
    // Two numberings are in use for the keys '<' and '>': 1 or 7, and 4 or 8. The numbers 16 and
    // 22 are not assigned. A result of 0 makes parse_sequence drop the sequence.
    switch (n) {
    case 1: case 7: return '<';
    case 2: return 'C';
    case 3: return 'D';
    case 4: case 8: return '>';
    case 5: return 'Z';
    case 6: return 'V';
    case 11: return '1';
    case 12: return '2';
    case 13: return '3';
    case 14: return '4';
    case 15: return '5';
    case 17: return '6';
    case 18: return '7';
    case 19: return '8';
    case 20: return '9';
    case 21: return '0';
    case 23: return '-';
    case 24: return '=';
    default: return 0;
    }
}

// The key letter of a CSI or SS3 key that ends in a letter.
char letter_key(char final)
{
    switch (final) {
    case 'A': return 'P';
    case 'B': return 'N';
    case 'C': return 'F';
    case 'D': return 'B';
    case 'H': return '<';
    case 'F': return '>';
    case 'P': return '1';
    case 'Q': return '2';
    case 'R': return '3';
    case 'S': return '4';
    default: return 0;
    }
}

// Splits at semicolons, and an empty field counts as 0: "1;5" gives 1 and 5, "1;" gives 1 and 0.
// Even empty text gives one 0, so callers may read the first element without a test.
std::vector<long> parameters(std::string_view text)
{
    std::vector<long> out;
    size_t i = 0;
    while (i <= text.size()) {
        size_t end = text.find(';', i);
        if (end == std::string_view::npos)
            end = text.size();
        long v = 0;
        // Digits are taken while the value is below 100000, so it stops at 999999 at most and
        // cannot overflow, however long the field is.
        for (size_t k = i; k < end; ++k)
            if (text[k] >= '0' && text[k] <= '9' && v < 100000)
                v = v * 10 + (text[k] - '0');
        out.push_back(v);
        i = end + 1;
    }
    return out;
}

enum class Parse { Key, Paste, Mouse, Report, Drop, NeedMore, NotKey };

// "CSI < b ; x ; y M" (press or motion) or "... m" (release).
bool parse_mouse(std::string_view body, char final, MouseReport& m)
{
    std::vector<long> p = parameters(body.substr(1));
    // The terminal counts cells from 1, so a 0 would become a negative column or row below.
    if (p.size() != 3 || p[1] < 1 || p[2] < 1)
        return false;
    // The low two bits are the button and the higher bits are flags. For "<20;10;5M", 20 is 16 +
    // 4: Ctrl and Shift with button 0, pressed at column 9, row 4.
    long b = p[0];
    m.shift = b & 4;
    m.ctrl = b & 16;
    m.motion = b & 32;
    m.wheel = b & 64;
    m.button = static_cast<int>(b & 3);
    m.release = final == 'm';
    m.press = !m.release && !m.motion && !m.wheel;
    m.col = static_cast<int>(p[1] - 1);
    m.row = static_cast<int>(p[2] - 1);
    return true;
}

// The leading number of a field of a CSI u report ("97:65" is 97).
long field_number(std::string_view body, size_t index)
{
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = body.find(';', start);
        if (start == std::string_view::npos)
            return 0;
        ++start;
    }
    long v = 0;
    for (size_t k = start; k < body.size() && body[k] >= '0' && body[k] <= '9' && v < 10000000; ++k)
        v = v * 10 + (body[k] - '0');
    return v;
}

// The bytes of a key as the kitty keyboard protocol reports it (flag 1,
// "disambiguate"): "CSI code ; modifiers u". What a legacy terminal sends
// alike comes as the legacy bytes; what it cannot tell apart gets a code
// of its own: Ctrl-Tab FN^I, Ctrl-Enter FN^M, Shift-Enter S-^M, Ctrl-I ^i
// and Ctrl-M ^m (Tab and Enter being ^I and ^M), Ctrl-Shift-A S-^A.
// Empty for a key the editor has no code for.
std::string kitty_key_bytes(long code, long modifiers)
{
    long m = modifiers > 1 ? modifiers - 1 : 0;
    bool shift = m & 1, alt = m & 2, ctrl = m & 4;
    auto shape = [&](int mods, char c) {
        std::string out(1, '\0');
        out += static_cast<char>(mods | (alt ? 0x40 : 0));
        out += c;
        return out;
    };
    std::string out;
    if (code == 27) {
        out = "\x1b"; // ESC alone, at once
    } else if (code == 13 || code == 9) {
        char letter = code == 13 ? 'M' : 'I';
        if (ctrl)
            return shape(0x08 | 0x01 | (shift ? 0x20 : 0), letter);
        if (shift)
            return shape(0x20, static_cast<char>(code));
        out = std::string(1, static_cast<char>(code));
    } else if (code == 127 || code == 8) {
        out = std::string(1, ctrl ? '\b' : '\x7f');
    } else if (code >= 32 && code < 127) {
        char c = static_cast<char>(code);
        if (ctrl && shift && c >= 'a' && c <= 'z')
            return shape(0x20 | 0x01, static_cast<char>(c - 0x20));
        if (ctrl && (c == 'i' || c == 'm'))
            return shape(0x01, c);
        if (ctrl && c >= 'a' && c <= 'z')
            out = std::string(1, static_cast<char>(c & 0x1f));
        else if (ctrl && (c == ' ' || c == '@'))
            return std::string(3, '\0');
        else if (ctrl && c >= '[' && c <= '_')
            out = std::string(1, static_cast<char>(c & 0x1f));
        else if (shift && c >= 'a' && c <= 'z')
            out = std::string(1, static_cast<char>(c - 0x20));
        else
            out = std::string(1, c);
    } else {
        return {};
    }
    return alt ? "\x1b" + out : out;
}

// Parses the CSI or SS3 sequence at text[at] (an ESC). On Key, shape holds
// the key's bytes; len is the length of what was recognised.
Parse parse_sequence(std::string_view text, size_t at, std::string& shape, size_t& len, MouseReport& mouse,
                     TerminalReport& report)
{
    if (at + 1 >= text.size())
        return Parse::NeedMore;
    char kind = text[at + 1];
    if (kind == 'O') {
        size_t i = at + 2;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i >= text.size())
            return Parse::NeedMore;
        len = i + 1 - at;
        long mod = i > at + 2 ? std::strtol(std::string(text.substr(at + 2, i - at - 2)).c_str(), nullptr, 10) : 1;
        char k = letter_key(text[i]);
        if (!k)
            return Parse::Drop;
        shape = special_key_bytes(k, static_cast<int>(mod));
        return Parse::Key;
    }
    if (kind != '[')
        return Parse::NotKey;
    size_t i = at + 2;
    while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) {
        if (text[i] < 0x20 || i - at > MAX_SEQUENCE)
            return Parse::NotKey;
        ++i;
    }
    if (i >= text.size())
        return Parse::NeedMore;
    char final = text[i];
    std::string_view body = text.substr(at + 2, i - at - 2);
    len = i + 1 - at;
    if (final == '[' && body.empty()) { // the console's F1 to F5: ESC [ [ A to E
        if (i + 1 >= text.size())
            return Parse::NeedMore;
        len = i + 2 - at;
        char c = text[i + 1];
        if (c < 'A' || c > 'E')
            return Parse::Drop;
        shape = special_key_bytes(static_cast<char>('1' + (c - 'A')), 1);
        return Parse::Key;
    }
    if (!body.empty() && body[0] == '<' && (final == 'M' || final == 'm'))
        return parse_mouse(body, final, mouse) ? Parse::Mouse : Parse::Drop;
    if (body.empty() && (final == 'I' || final == 'O')) { // focus gained, lost
        report = final == 'I' ? FOCUS_IN : FOCUS_OUT;
        return Parse::Report;
    }
    if (final == 'u') {
        if (!body.empty() && body[0] == '?') { // the flags of the kitty keyboard protocol: it is known
            report = KITTY_KEYS_KNOWN;
            return Parse::Report;
        }
        if (body.empty() || body[0] < '0' || body[0] > '9')
            return Parse::Drop;
        shape = kitty_key_bytes(field_number(body, 0), field_number(body, 1));
        return shape.empty() ? Parse::Drop : Parse::Key;
    }
    if (final == 'y' && body.size() > 6 && body.substr(0, 6) == "?2026;" && body.back() == '$') {
        // The answer to the query of mode 2026: 0 is a mode the terminal does not know.
        std::vector<long> p = parameters(body.substr(1, body.size() - 2));
        report = p.size() == 2 && p[1] >= 1 && p[1] <= 4 ? SYNC_KNOWN : SYNC_UNKNOWN;
        return Parse::Report;
    }
    if (!body.empty() && (body[0] < '0' || body[0] > ';'))
        return Parse::Drop; // other private forms
    std::vector<long> p = parameters(body);
    long mod = p.size() > 1 ? p[1] : 1;
    if (final == '~') {
        if (p[0] == 200)
            return Parse::Paste;
        char k = tilde_key(p[0]);
        if (!k)
            return Parse::Drop;
        shape = special_key_bytes(k, static_cast<int>(mod));
        return Parse::Key;
    }
    if (final == 'Z') { // back tab: Shift+Tab
        shape = std::string("\0\x20\x09", 3);
        return Parse::Key;
    }
    char k = letter_key(final);
    if (!k)
        return Parse::Drop;
    shape = special_key_bytes(k, static_cast<int>(mod));
    return Parse::Key;
}

} // namespace

std::string special_key_bytes(char letter, int xterm_modifier)
{
    // The terminal sends 1 plus a sum of bits: 1 shift, 2 alt, 4 ctrl, 8 meta. A modifier of 6
    // gives 5, shift and ctrl, and so the byte 0x08 | 0x20 | 0x01 = 0x29. A 0 from an empty
    // parameter counts as no modifier.
    int m = xterm_modifier > 1 ? xterm_modifier - 1 : 0;
    int f = 0x08;
    if (m & 1)
        f |= 0x20; // shift
    if (m & (2 | 8))
        f |= 0x40; // alt, meta
    if (m & 4)
        f |= 0x01; // ctrl
    std::string out(1, '\0');
    out += static_cast<char>(f);
    out += letter;
    return out;
}

size_t KeyDecoder::utf8_sequence(size_t at, long& cp) const
{
    unsigned char c = static_cast<unsigned char>(pending_[at]);
    // 0xc0 and 0xc1 get no length, since they could begin nothing but overlong forms. Bytes from
    // 0xf8 up come out as 3 here and are rejected by the next test.
    size_t n = c >= 0xf0 && c < 0xf8 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
    if (n == 0 || c >= 0xf8) {
        cp = -1;
        return 1;
    }
    // The mask keeps the lead byte's payload, five bits when n is 2. For 0xc3 0xa9 that is 3, and
    // the loop makes (3 << 6) | 0x29 = 0xe9.
    cp = c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
        // Here cp holds a partial value, so callers must test for a length of 0 before they use
        // it.
        if (at + k >= pending_.size())
            return 0;
        unsigned char d = static_cast<unsigned char>(pending_[at + k]);
        if ((d & 0xc0) != 0x80) {
            cp = -1;
            return 1;
        }
        cp = (cp << 6) | (d & 0x3f);
    }
    // An overlong form (0xE0 0x80 0x80 for a zero byte), a surrogate or a
    // code point past Unicode is malformed too.
    static const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
        cp = -1;
    return n;
}

// Moves pasted bytes into paste_ up to the end marker; keeps a possible
// beginning of the marker in pending_ for the next read.
void KeyDecoder::paste_bytes()
{
    size_t end = pending_.find(paste_end);
    if (end != std::string::npos) {
        paste_.append(pending_, 0, end);
        // The marker goes too, and what follows it stays behind to be decoded as typed keys.
        pending_.erase(0, end + paste_end.size());
        in_paste_ = false;
        return;
    }
    size_t keep = 0;
    // Finds the longest tail of pending_ that begins the marker; one byte less than the marker is
    // enough, as the search above has ruled out a whole one. After "ab", ESC and "[20", four bytes
    // are kept. Without this, a marker split between two reads would be missed and the paste would
    // not end.
    for (size_t k = std::min(pending_.size(), paste_end.size() - 1); k > 0; --k)
        if (pending_.compare(pending_.size() - k, k, paste_end.substr(0, k)) == 0) {
            keep = k;
            break;
        }
    paste_.append(pending_, 0, pending_.size() - keep);
    pending_.erase(0, pending_.size() - keep);
}

void KeyDecoder::end_paste()
{
    if (!in_paste_)
        return;
    paste_bytes();
    if (in_paste_) { // what was kept as a possible start of the end marker is pasted too
        paste_ += pending_;
        pending_.clear();
        in_paste_ = false;
    }
}

KeyDecoder::Step KeyDecoder::decode_escape(std::string& keys, std::vector<InputEvent>& out, bool timed_out)
{
    std::string shape;
    size_t len = 0;
    MouseReport mouse;
    TerminalReport report = NO_REPORT;
    Parse r = parse_sequence(pending_, 0, shape, len, mouse, report);
    if (r == Parse::NotKey && pending_.size() > 1 && pending_[1] == ESC) {
        // ESC before a key sequence: the terminal's way of sending Alt with it.
        r = parse_sequence(pending_, 1, shape, len, mouse, report);
        if (r == Parse::Key && shape.size() == 3 && shape[0] == '\0') {
            shape[1] = static_cast<char>(shape[1] | 0x40);
            ++len;
        } else if (r != Parse::NeedMore) {
            r = Parse::NotKey;
        }
    }
    switch (r) {
    case Parse::NeedMore:
        if (!timed_out)
            return Step::NeedMore;
        [[fallthrough]];
    case Parse::NotKey:
        keys += ESC; // a lone ESC, or ESC and then the next key
        pending_.erase(0, 1);
        return Step::Done;
    case Parse::Key:
        keys += shape;
        break;
    case Parse::Mouse:
        if (!keys.empty())
            out.push_back({false, false, std::move(keys), {}});
        keys.clear();
        out.push_back({false, true, {}, mouse});
        break;
    case Parse::Report:
        if (!keys.empty())
            out.push_back({false, false, std::move(keys), {}});
        keys.clear();
        out.push_back({false, false, {}, {}, report});
        break;
    case Parse::Paste:
        if (!keys.empty())
            out.push_back({false, false, std::move(keys), {}});
        keys.clear();
        in_paste_ = true;
        paste_.clear();
        break;
    case Parse::Drop:
        break;
    }
    pending_.erase(0, len);
    return Step::Done;
}

// Takes one character or sequence from the front of pending_, which must not be empty. NeedMore
// leaves pending_ as it was.
KeyDecoder::Step KeyDecoder::decode_one(std::string& keys, std::vector<InputEvent>& out, bool timed_out)
{
    unsigned char c = static_cast<unsigned char>(pending_[0]);
    if (c == ESC)
        return decode_escape(keys, out, timed_out);
    if (c == 0) {
        keys.append(3, '\0'); // Ctrl+@ needs the three-byte shape
        pending_.erase(0, 1);
        return Step::Done;
    }
    if (c >= 0x80 && utf8_) {
        long cp = 0;
        size_t n = utf8_sequence(0, cp);
        // A character cut off at the end of a read waits for its other bytes; once the delay has
        // passed, its first byte is taken as it stands.
        if (n == 0 && !timed_out)
            return Step::NeedMore;
        if (n == 0 || cp < 0) {
            n = 1; // not UTF-8: the byte itself
            cp = c;
            keys += static_cast<char>(c);
        } else if (text_utf8_) {
            keys.append(pending_, 0, n);
        } else if (cp <= 0xff) {
            keys += static_cast<char>(cp);
        } else {
            // The character gives no key, but its bytes are still removed below.
            refused_.push_back(cp);
        }
        pending_.erase(0, n);
        return Step::Done;
    }
    keys += static_cast<char>(c);
    pending_.erase(0, 1);
    return Step::Done;
}

std::vector<InputEvent> KeyDecoder::decode(bool timed_out)
{
    std::vector<InputEvent> out;
    std::string keys;
    while (!pending_.empty() || (!in_paste_ && !paste_.empty())) {
        // A finished paste goes before the bytes behind it in pending_. Keys typed ahead of it
        // were already sent off when its start marker was decoded.
        if (!in_paste_ && !paste_.empty()) {
            // A finished paste: the text in the editor's encoding, as typed keys would be.
            std::string text;
            if (utf8_ && !text_utf8_) {
                // utf8_sequence reads from pending_, so the paste takes its place during the
                // conversion and the waiting input is put back afterwards.
                std::string saved = std::move(pending_);
                pending_ = std::move(paste_);
                size_t i = 0;
                while (i < pending_.size()) {
                    long cp = static_cast<unsigned char>(pending_[i]);
                    size_t n = cp >= 0x80 ? utf8_sequence(i, cp) : 1;
                    if (n == 0 || cp < 0) {
                        n = 1;
                        // The failed decoding has overwritten cp, so the byte is read again.
                        cp = static_cast<unsigned char>(pending_[i]);
                    }
                    if (cp > 0xff)
                        refused_.push_back(cp);
                    text += static_cast<char>(cp);
                    i += n;
                }
                pending_ = std::move(saved);
                if (!refused_.empty())
                    text.clear(); // nothing of it is taken, so nothing is changed
            } else {
                text = std::move(paste_);
            }
            paste_.clear();
            if (!text.empty())
                out.push_back({true, false, std::move(text), {}});
            continue;
        }
        if (in_paste_) {
            paste_bytes();
            // Still inside the paste: the end marker has not arrived, and timed_out makes no
            // difference here. Otherwise the next round delivers the text.
            if (in_paste_)
                break;
            continue;
        }
        if (decode_one(keys, out, timed_out) == Step::NeedMore)
            break;
    }
    if (!keys.empty())
        out.push_back({false, false, std::move(keys), {}});
    return out;
}

} // namespace kavro
