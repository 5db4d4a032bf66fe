#include "host/tty/input_shapes.h"

#include <algorithm>

#include "commands/mouse.h"
#include "display/display.h"
#include "editor/editor.h"
#include "editor/message_line.h"
#include "host/headless/headless_terminal.h"
#include "text/line_edit.h"
#include "text/undo.h"

namespace kavro {

void InputShapes::take(Editor* ed, InputEvent& e, std::string& keys, bool keys_waiting)
{
    if (!e.mouse && !e.paste) {
        keys += e.bytes;
        return;
    }
    if (!ed)
        return;
    bool waiting = keys_waiting || !keys.empty();
    if (e.mouse)
        take_mouse(*ed, e.report, keys, waiting);
    else
        insert_paste(*ed, std::move(e.bytes), keys, waiting);
}

// A mouse report becomes the five-byte mouse shape: 0, KEY_MOUSE with the
// shift and control bits, column, row, the event's letter.
void InputShapes::take_mouse(Editor& ed, const MouseReport& m, std::string& keys, bool keys_waiting)
{
    if (!ed.vars.msflag)
        return;
    if (m.wheel) {
        take_wheel(ed, m, keys_waiting);
        return;
    }
    char c;
    if (m.motion) {
        if (ed.vars.mmove == 0 || (ed.vars.mmove == 1 && (!button_held_ || ed.display.paging)))
            return;
        if (m.col == last_mouse_col_ && m.row == last_mouse_row_)
            return;
        c = 'm';
    } else if (m.press) {
        if (m.button > 2)
            return;
        c = "ace"[m.button];
        button_held_ = true;
    } else {
        if (!button_held_)
            return;
        button_held_ = false;
        c = "bdf"[m.button > 2 ? 0 : m.button];
    }
    last_mouse_col_ = m.col;
    last_mouse_row_ = m.row;
    unsigned char f = 0x10 | (m.shift ? 0x20 : 0) | (m.ctrl ? 0x01 : 0);
    for (int b : {0, int{f}, std::min(m.col, 255), std::min(m.row, 255), int{c}})
        keys += static_cast<char>(b);
}

// The wheel scrolls the window under the pointer while the editor waits for
// a command; in a prompt, after a prefix or while a listing is paged it does
// nothing. Up and down only; a sideways wheel is ignored.
void InputShapes::take_wheel(Editor& ed, const MouseReport& m, bool keys_waiting)
{
    if (m.button > 1 || ed.loop.busy_level >= 0 || ed.loop.pending_prefix != 0 || ed.kbd.mode == KBD_PLAY ||
        ed.display.paging || keys_waiting || !ed.current_screen())
        return;
    int lines = m.button == 0 ? -WHEEL_LINES : WHEEL_LINES;
    if (mouse_wheel(ed, m.row, m.col, lines) == Status::True)
        update_display(ed, 0);
}

// While the editor waits for a command a paste goes straight into the
// buffer; elsewhere (a prompt, after a prefix) it is typed with every
// control character quoted.
void InputShapes::insert_paste(Editor& ed, std::string text, std::string& keys, bool keys_waiting)
{
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lines += text[i] == '\n' ? '\r' : text[i];
    }
    if (lines.empty())
        return;
    if (ed.loop.busy_level < 0 && ed.loop.pending_prefix == 0 && ed.kbd.mode != KBD_PLAY && !keys_waiting &&
        ed.current_buffer()) {
        if (ed.msg.message_present)
            clear_message_line(ed);
        undo_record(ed, UNDO_CMND, 1, 0); // the paste undoes as one command
        insert_string(ed, lines);
        ed.loop.last_command_flags = 0;
        update_display(ed, 0);
        return;
    }
    std::string quote = key_bytes(ed.loop.quote_key);
    for (char ch : lines) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f)
            keys += quote;
        if (c == 0)
            keys.append(3, '\0');
        else
            keys += static_cast<char>(c);
    }
}

std::vector<InputEvent> decode_for_editor(Editor* ed, KeyDecoder& decoder, bool timed_out)
{
    decoder.set_text_utf8(ed && ed->store.utf8);
    std::vector<InputEvent> events = decoder.decode(timed_out);
    std::vector<long> refused = decoder.take_refused();
    if (!refused.empty() && ed) {
        // 8-bit text cannot hold it: say so rather than put in something else.
        message_write(*ed, "[No 8-bit form for U+%x: set $encoding to UTF-8]", refused.front());
        ring_bell(*ed);
    }
    return events;
}

} // namespace kavro
