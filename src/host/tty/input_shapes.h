#pragma once
// What the terminal host makes of the decoder's events: keys pass as their
// bytes, a mouse report becomes the five-byte mouse shape (or nothing, as
// $msflag and $mmove ask), a wheel turn scrolls, and a paste is text, never
// commands. Batch mode with --terminal-keys reads standard input through it.
#include <string>
#include <vector>

#include "host/tty/key_decoder.h"

namespace kavro {

struct Editor;

class InputShapes {
public:
    // Appends the input shapes of one event to keys. keys_waiting: keys
    // taken before it still wait to be read, so the editor is not idle.
    void take(Editor* ed, InputEvent& e, std::string& keys, bool keys_waiting);

private:
    void take_mouse(Editor& ed, const MouseReport& m, std::string& keys, bool keys_waiting);
    void take_wheel(Editor& ed, const MouseReport& m, bool keys_waiting);
    void insert_paste(Editor& ed, std::string text, std::string& keys, bool keys_waiting);

    bool button_held_ = false;
    int last_mouse_col_ = 0, last_mouse_row_ = 0;
};

// Decodes what the decoder holds complete for the editor's text encoding;
// a character that 8-bit text cannot hold is refused with a message.
std::vector<InputEvent> decode_for_editor(Editor* ed, KeyDecoder& decoder, bool timed_out);

} // namespace kavro
