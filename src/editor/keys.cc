#include "editor/keys.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/prompt.h"
#include "text/chars.h"

namespace kavro {

void request_exit(Editor& ed, int status)
{
    ed.vars.gflags |= GFLAG_EXIT;
    ed.loop.exit_status = status;
    ed.loop.exit_requested = true;
}

int limit_argument(const Editor& ed, int n)
{
    const int limit = ed.loop.argument_limit;
    return limit > 0 ? std::clamp(n, -limit, limit) : n;
}

Status refuse_view_mode(Editor& ed)
{
    ring_bell(ed);
    message_write(ed, "[Key illegal in VIEW mode]");
    return Status::False;
}

Status refuse_restricted(Editor& ed)
{
    ring_bell(ed);
    message_write(ed, "[That command is RESTRICTED]");
    return Status::False;
}

// Reading keys.

int get_key_raw(Editor& ed)
{
    if (!ed.loop.unread.empty()) {
        int c = static_cast<unsigned char>(ed.loop.unread.front());
        ed.loop.unread.erase(0, 1);
        ed.vars.lastkey = c;
        return c;
    }
    KeyboardMacro& k = ed.kbd;
    if (k.mode == KBD_PLAY) {
        if (k.next < k.end)
            return k.keys[static_cast<size_t>(k.next++)];
        if (--k.repeat >= 1 && k.end > 0) {
            k.next = 0;
            return k.keys[static_cast<size_t>(k.next++)];
        }
        k.mode = KBD_STOP;
        ed.up.update_display(ed, 0);
    }
    int c;
    if (ed.loop.key_pushed) {
        ed.loop.key_pushed = false;
        c = ed.loop.pushed_key;
    } else {
        c = ed.term.get_char(); // always through the slot: a push-back may have replaced it
    }
    ed.vars.lastkey = c;
    // A code read while an exit is being asked for ends the loop unrun, so it is not recorded.
    if (k.mode == KBD_RECORD && !ed.loop.exit_requested) {
        k.keys[static_cast<size_t>(k.next++)] = static_cast<uint16_t>(c);
        k.end = k.next;
        if (k.next >= KBD_MAX - 1) {
            k.mode = KBD_STOP;
            ring_bell(ed);
        }
    }
    return c;
}

void push_back_key(Editor& ed, KeyCode k)
{
    // A keyboard macro being recorded takes the key down again as it is
    // read back, so a macro being played holds it next already.
    if (ed.kbd.mode == KBD_PLAY)
        return;
    ed.loop.key_pushed = true;
    ed.loop.pushed_key = k;
}

// The rest of a UTF-8 character whose first byte was read: its key, or,
// when the bytes are not UTF-8, the first byte alone (the others are read
// again as keys of their own, so no byte is lost).
static KeyCode read_utf8_key(Editor& ed, int lead)
{
    int n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::string bytes(1, static_cast<char>(lead));
    while (static_cast<int>(bytes.size()) < n) {
        int c = get_key_raw(ed);
        if (c < 0x80 || c > 0xBF) {
            std::string back(1, static_cast<char>(c));
            if (c > 0xFF) { // a key handed back: it comes again through the push-back
                push_back_key(ed, c);
                back.clear();
            }
            ed.loop.unread.insert(0, bytes.substr(1) + back);
            return lead;
        }
        bytes += static_cast<char>(c);
    }
    int32_t cp;
    utf8_decode(bytes, 0, cp);
    if (cp == NOT_UTF8) {
        ed.loop.unread.insert(0, bytes.substr(1));
        return lead;
    }
    return unicode_key(cp);
}

KeyCode get_key(Editor& ed)
{
    KeyCode k = get_key_raw(ed);
    if (ed.store.utf8 && k >= 0xC2 && k <= 0xF4)
        return read_utf8_key(ed, k);
    if (k == 0) {
        int modifiers = get_key_raw(ed) & 0xFF;
        if (modifiers & (KEY_MOUSE >> 8)) {
            ed.vars.xpos = get_key_raw(ed);
            ed.vars.ypos = get_key_raw(ed);
        }
        k = (modifiers << 8) | (get_key_raw(ed) & 0xFF);
    }
    // A control byte is the key of its text form: 0 (Ctrl+@) is "^@", the
    // control key with a blank, as char_to_key has it.
    int c = k & 0xFF;
    if (c < 0x20 || c == 0x7F)
        k = (k & ~0xFF) | char_to_key(c);
    return k;
}

bool is_prefix(const KeyBinding* b)
{
    return b && b->kind == BIND_COMMAND && (b->command == meta_prefix || b->command == ctlx_prefix);
}

KeyCode get_command_key(Editor& ed)
{
    KeyCode k = get_key(ed);
    const KeyBinding* b = find_binding(ed, k);
    if (!is_prefix(b))
        return k;
    KeyCode prefix = b->command == meta_prefix ? KEY_META : KEY_CTLX;
    KeyCode second = get_key(ed);
    return (second & ~0xFF) | to_upper(ed.store, second & 0xFF) | prefix;
}

// The prefix and argument commands the key readers know.

Status meta_prefix(Editor& ed, bool f, int n)
{
    ed.loop.pending_prefix |= KEY_META;
    ed.loop.pending_f = f;
    ed.loop.pending_n = n;
    return Status::True;
}

Status ctlx_prefix(Editor& ed, bool f, int n)
{
    ed.loop.pending_prefix |= KEY_CTLX;
    ed.loop.pending_f = f;
    ed.loop.pending_n = n;
    return Status::True;
}

Status universal_argument(Editor&, bool, int) { return Status::True; }

Status abort_command(Editor& ed, bool, int)
{
    ring_bell(ed);
    ed.kbd.mode = KBD_STOP;
    message_write(ed, "[Aborted]");
    return Status::Abort;
}

} // namespace kavro
