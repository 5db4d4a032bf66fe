#pragma once
// Turns the bytes a terminal sends into the input shapes of get_char:
// plain characters, 0 f c for special keys, and bracketed pastes kept apart
// so that they are inserted and never run as commands.
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// A mouse report of the terminal's SGR form, cells counted from 0.
struct MouseReport {
    int button = 0; // 0 left, 1 middle, 2 right, 3 none (movement without a button)
    bool press = false;
    bool release = false;
    bool motion = false;
    bool wheel = false;
    bool shift = false;
    bool ctrl = false;
    int col = 0;
    int row = 0;
};

// What the terminal reports of itself rather than of a key.
enum TerminalReport { NO_REPORT, FOCUS_IN, FOCUS_OUT, SYNC_KNOWN, SYNC_UNKNOWN, KITTY_KEYS_KNOWN };

struct InputEvent {
    bool paste = false; // bytes are pasted text (Latin-1) rather than key shapes
    bool mouse = false; // a mouse report rather than bytes
    std::string bytes;
    MouseReport report;
    TerminalReport terminal = NO_REPORT; // a report rather than bytes
};

class KeyDecoder {
public:
    // utf8: the terminal sends UTF-8. While the editor's text is UTF-8 too
    // (set_text_utf8), its characters pass as their bytes; while the text
    // is 8-bit, a character of Latin-1 becomes that byte and any other is
    // refused: it is dropped from the input and listed in refused().
    explicit KeyDecoder(bool utf8 = false) : utf8_(utf8) {}
    void set_utf8(bool on) { utf8_ = on; }
    void set_text_utf8(bool on) { text_utf8_ = on; }
    // Code points refused since the last call, typed or pasted (a paste
    // that holds one is refused whole).
    std::vector<long> take_refused() { return std::move(refused_); }

    void feed(std::string_view bytes) { pending_.append(bytes); }
    // Decodes everything complete. With timed_out, the delay after an ESC has
    // passed: an unfinished sequence is taken as the keys it stands for.
    std::vector<InputEvent> decode(bool timed_out);
    // An ESC sequence or UTF-8 character waits for more bytes.
    bool incomplete() const { return !pending_.empty() && !in_paste_; }
    bool in_paste() const { return in_paste_; }
    // Ends a paste whose end marker never came (the host calls it when no
    // byte has arrived for a while): what came is the pasted text, and the
    // bytes after it are keys again.
    void end_paste();

private:
    enum class Step { Done, NeedMore };
    Step decode_one(std::string& keys, std::vector<InputEvent>& out, bool timed_out);
    Step decode_escape(std::string& keys, std::vector<InputEvent>& out, bool timed_out);
    // Length of the UTF-8 sequence at pending_[at], 0 when incomplete, and its
    // code point through cp (-1 when malformed).
    size_t utf8_sequence(size_t at, long& cp) const;
    void paste_bytes();

    bool utf8_;
    bool text_utf8_ = false;
    std::vector<long> refused_;
    bool in_paste_ = false;
    std::string pending_;
    std::string paste_;
};

// The bytes of one special key: 0, the modifier byte, the key's letter.
std::string special_key_bytes(char letter, int xterm_modifier);

} // namespace kavro
