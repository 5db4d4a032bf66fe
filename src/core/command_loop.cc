/*
 * Turns keys into commands and runs them until an exit is asked for. command_loop updates the
 * display, reads a key with get_key, gathers any numeric argument and passes the result to
 * execute_key, which runs the key's binding or inserts the character. Beneath it all, get_key_raw
 * picks the source of each code: bytes put back, a macro being played, a pushed-back key, then the
 * terminal. Prefixes, macro playback and exit don't act at once: their commands leave state in the
 * editor that the loop or the key reader acts on later.
 */
#include "core/command_loop.h"

#include <climits>

#include "commands/fences.h"
#include "core/chars.h"
#include "core/editor.h"
#include "core/movement.h"
#include "commands/column.h"
#include "core/line_edit.h"
#include "files/file_lock.h"
#include "commands/words.h"
#include "macro/abbrev.h"

namespace kavro {

// Only notes the wish to leave. The running command still finishes, and command_loop returns this
// status at its next test.
void request_exit(Editor& ed, int status)
{
    ed.vars.gflags |= GFLAG_EXIT;
    ed.loop.exit_status = status;
    ed.loop.exit_requested = true;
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
    // These bytes go before every other source, or the rest of a broken UTF-8 sequence would
    // change places with later keys. They are not recorded here; those put back by read_utf8_key
    // were recorded when first read. The cast keeps bytes from 0x80 up from turning negative.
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
        // Another round starts while repeats remain: with repeat 2 the keys are played, repeat
        // drops to 1 and they are played again, then it drops to 0 and playing stops. An empty
        // macro stops at once whatever its count, and reading goes on with the sources below.
        if (--k.repeat >= 1 && k.end > 0) {
            k.next = 0;
            return k.keys[static_cast<size_t>(k.next++)];
        }
        k.mode = KBD_STOP;
        update_display(ed, 0);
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
        // The end is kept up to date with each key, so a recording cut off because the array is
        // full can still be played.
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
    // There is one slot, so a second key pushed back before the first is read replaces it.
    ed.loop.key_pushed = true;
    ed.loop.pushed_key = k;
}

// The rest of a UTF-8 character whose first byte was read: its key, or,
// when the bytes are not UTF-8, the first byte alone (the others are read
// again as keys of their own, so no byte is lost).
static KeyCode read_utf8_key(Editor& ed, int lead)
{
    // The first byte tells the length: C3 begins two bytes, E2 three, F0 four.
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
            // Put in front of what already waits, to keep the order. For E2 82 A, the byte 82 and
            // the A go back and E2 is returned alone.
            ed.loop.unread.insert(0, bytes.substr(1) + back);
            return lead;
        }
        bytes += static_cast<char>(c);
    }
    int32_t cp;
    utf8_decode(bytes, 0, cp);
    // Bytes can each be in the right range and still not form a valid character.
    if (cp == NOT_UTF8) {
        ed.loop.unread.insert(0, bytes.substr(1));
        return lead;
    }
    return unicode_key(cp);
}

KeyCode get_key(Editor& ed)
{
    KeyCode k = get_key_raw(ed);
    // C2 to F4 are the only bytes that can begin a multibyte UTF-8 character; others go on as
    // single codes.
    if (ed.store.utf8 && k >= 0xC2 && k <= 0xF4)
        return read_utf8_key(ed, k);
    // A zero code introduces an extended key: a byte of modifiers, two positions if it is a mouse
    // key, then the key's own code. The modifiers land in the bits above the low byte, where the
    // KEY_ flags are.
    if (k == 0) {
        int modifiers = get_key_raw(ed) & 0xFF;
        if (modifiers & (KEY_MOUSE >> 8)) {
            ed.vars.xpos = get_key_raw(ed);
            ed.vars.ypos = get_key_raw(ed);
        }
        k = (modifiers << 8) | (get_key_raw(ed) & 0xFF);
    }
    int c = k & 0xFF;
    // Control codes become their letter with KEY_CTRL: 0x01 gives 'A', 0x09 gives 'I' and 0x7F
    // gives '?'.
    if (c < 0x20 || c == 0x7F)
        k = (k ^ 0x40) | KEY_CTRL;
    return k;
}

static bool is_prefix(const KeyBinding* b)
{
    return b && b->kind == BIND_COMMAND && (b->command == meta_prefix || b->command == ctlx_prefix);
}

// Reads a whole key, prefix included, without running it. The prefix is joined here directly
// rather than through pending_prefix, which belongs to command_loop.
KeyCode get_command_key(Editor& ed)
{
    KeyCode k = get_key(ed);
    const KeyBinding* b = find_binding(ed, k);
    if (!is_prefix(b))
        return k;
    KeyCode prefix = b->command == meta_prefix ? KEY_META : KEY_CTLX;
    KeyCode second = get_key(ed);
    // The low byte is raised so that both cases of a letter after a prefix name the same key; the
    // bits above it are kept.
    return (second & ~0xFF) | to_upper(ed.store, second & 0xFF) | prefix;
}

// The command loop.

// Appends a decimal digit, ignoring digits that would overflow.
static int add_digit(int n, int digit) { return n <= (INT_MAX - digit) / 10 ? 10 * n + digit : n; }

static bool is_digit_key(KeyCode k) { return k >= '0' && k <= '9'; }

// Meta digits: M-5 x inserts five x; M-- starts a negative argument.
static KeyCode gather_meta_digits(Editor& ed, KeyCode key, int& n)
{
    n = 0;
    int sign = 1;
    KeyCode c = key & ~KEY_META;
    while (is_digit_key(c) || c == '-') {
        if (c == '-') {
            // A minus counts as the sign only before a number has begun and only once; otherwise
            // it ends the argument and becomes the command key. M-- 1 2 x returns x with n = -12.
            if (sign == 1 && n == 0)
                sign = -1;
            else
                break;
        } else {
            n = add_digit(n, c - '0');
        }
        if (n == 0 && sign == -1)
            message_write(ed, "Arg:");
        else
            message_write(ed, "Arg: %d", sign * n);
        c = get_key(ed);
    }
    n *= sign;
    return c;
}

// Zero counts as a sign of its own, so a product that wraps round to 0 is noticed.
static bool same_sign(int a, int b) { return (a > 0 && b > 0) || (a < 0 && b < 0) || (a == 0 && b == 0); }

// ^U: 4, ^U ^U: 16, ^U 5: 5, ^U -: -1, ^U - 5: -5; in ^U 5 - the "-" is the command key.
static KeyCode gather_universal_argument(Editor& ed, int& n)
{
    KeyCode repeat = ed.loop.repeat_key;
    n = 4;
    // 0 means neither sign nor digit so far, 1 digits, -1 a minus. After a minus, n holds the size
    // without its sign until the command key arrives.
    int state = 0;
    message_write(ed, "Arg: 4");
    for (;;) {
        KeyCode key = get_key(ed);
        if (key == repeat) {
            int times4 = static_cast<int>(static_cast<uint32_t>(n) * 4u); // 32-bit wrap-around
            // Fifteen presses give 4^15, or 2^30; the sixteenth wraps to 0, whose sign differs,
            // and the count starts over at 1.
            n = same_sign(times4, n) ? times4 : 1;
        } else if (key == '-') {
            if (state != 0)
                return key;
            n = 0;
            state = -1;
        } else if (is_digit_key(key)) {
            // The first digit replaces the 4 or 16 gathered so far, so ^U ^U 5 means 5.
            if (state == 0) {
                n = 0;
                state = 1;
            }
            n = add_digit(n, key - '0');
        } else {
            if (state == -1)
                n = n ? -n : -1;
            return key;
        }
        message_write(ed, "Arg: %d", state >= 0 ? n : (n ? -n : -1));
    }
}

int command_loop(Editor& ed)
{
    CommandLoop& loop = ed.loop;
    loop.last_command_flags = 0;
    for (;;) {
        // Done before the exit test, so errors of a macro are shown even when an exit is pending.
        if (loop.macro_error_pending) {
            ed.host.message_history(ed);
            ed.display.full_redraw = true;
            update_display(ed, 0);
            clear_message_line_always(ed);
            loop.macro_error_pending = false;
        }
        if (loop.exit_requested)
            return loop.exit_status;

        // The hook runs commands of its own; restoring the flags lets the next command see those
        // of the user's last one.
        uint32_t flags = loop.last_command_flags;
        run_hook(ed, HOOK_CMD);
        loop.last_command_flags = flags;

        // Skipped while more keys wait, so that typing isn't held up by redrawing, and while the
        // clock text is unchanged.
        if (ed.vars.timeflag && !ed.host.typeahead() && clock_text(ed) != ed.display.last_clock_text)
            mark_all_mode_lines(ed);
        if (ed.vars.posflag && !ed.host.typeahead())
            mark_all_mode_lines(ed);
        update_display(ed, 0);
        // Display of commands and input is switched on again each pass, whatever the last command
        // left.
        ed.vars.discmd = true;
        ed.vars.disinp = true;

        // -1 marks the wait for a key and 1 the work on it, so both settings must stay close
        // around this read.
        loop.busy_level = -1;
        KeyCode key = get_key(ed);
        loop.busy_level = 1;
        // An exit asked for while waiting (the host closing, scripted input
        // running out) ends the loop before the key runs.
        if (loop.exit_requested)
            continue;
        // Messages are cleared only after a key has come, so they stay readable while the loop
        // waits.
        if (ed.msg.message_present) {
            clear_message_line(ed);
            update_display(ed, 0);
        }

        bool f = false;
        int n = 1;
        // The prefix command ran on an earlier pass. Its argument is taken over, so an argument
        // typed before the prefix reaches the full key's command, and the prefix is cleared or it
        // would join the next key too.
        if (loop.pending_prefix) {
            key = (key & ~0xFF) | to_upper(ed.store, key & 0xFF) | loop.pending_prefix;
            f = loop.pending_f;
            n = loop.pending_n;
            loop.pending_prefix = 0;
        }
        KeyCode bare = key & ~KEY_META;
        // A Meta digit with a binding of its own runs that binding instead of starting an
        // argument.
        if ((key & KEY_META) && (is_digit_key(bare) || bare == '-') && !find_binding(ed, key)) {
            f = true;
            key = gather_meta_digits(ed, key, n);
        }
        if (key == loop.repeat_key) {
            f = true;
            key = gather_universal_argument(ed, n);
        }
        // An exit asked for while the argument was being read also drops the key.
        if (loop.exit_requested)
            continue;
        execute_key(ed, key, f, n);
    }
}

static Status run_named(Editor& ed, const char* name, bool f, int n)
{
    CommandFunction fn = find_command(name);
    return fn ? fn(ed, f, n) : Status::False;
}

// n copies of a typed character; in CMODE closing fences and "#" indent.
static Status self_insert(Editor& ed, Buffer* buf, int n, KeyCode key)
{
    if (buf->modes & MODE_CMODE) {
        if (key == '}' || key == ')')
            return insert_closing_fence(ed, n, key);
        if (key == '#')
            return insert_hash(ed);
    }
    if (is_unicode_key(key)) {
        std::string bytes = utf8_encode(key_code_point(key));
        for (int i = 0; i < n; ++i) {
            // Each copy is inserted in turn, and the first failure leaves those before it in
            // place.
            Status s = insert_text(ed, bytes);
            if (s != Status::True)
                return s;
        }
        return Status::True;
    }
    return insert_chars(ed, n, key);
}

// Runs one key with its argument. this_command_flags is cleared before a command and copied to
// last_command_flags after it, so a command can tell what came just before; refused keys set the
// latter to 0, which breaks such a run.
Status execute_key(Editor& ed, KeyCode key, bool f, int n)
{
    CommandLoop& loop = ed.loop;
    if ((key & KEY_MOUSE) && (key & KEY_SPEC)) { // a menu pick
        loop.this_command_flags = 0;
        Status s = ed.host.run_menu_command(ed, f, n);
        loop.last_command_flags = loop.this_command_flags;
        return s;
    }
    if (const KeyBinding* found = find_binding(ed, key)) {
        expand_abbrev(ed); // a command key ends the word typed before it
        KeyBinding b = *found; // the command may rebind its own key
        if (is_prefix(&b))
            return b.command(ed, f, n); // the flags of the command before the prefix survive
        loop.this_command_flags = 0;
        Status s = execute_binding(ed, b, f, n);
        loop.last_command_flags = loop.this_command_flags;
        return s;
    }

    // Not bound: the key inserts itself. A word character extends the typed
    // word; any other character first expands it.
    Buffer* buf = ed.current_buffer();
    TextWindow* w = ed.current_window();
    if (key >= 0 && key <= 0xFF && is_word_char(ed, key))
        note_typed_char(ed, key);
    else
        expand_abbrev(ed);
    // The hook runs before the space goes in, while point is still behind the word that passed the
    // fill column. A view-mode buffer is left unwrapped.
    if (key == ' ' && (buf->modes & MODE_WRAP) && ed.vars.fillcol > 0 && n >= 0 && column_of_point(ed) > ed.vars.fillcol &&
        !(buf->modes & MODE_VIEW))
        run_hook(ed, HOOK_WRAP);
    if (is_unicode_key(key) && !ed.store.utf8) {
        ring_bell(ed);
        message_write(ed, "[No 8-bit form for U+%x]", key_code_point(key));
        loop.last_command_flags = 0;
        return Status::False;
    }
    // What remains insertable is a byte from 0x20 to 0xFF or a Unicode key; get_key has already
    // moved control codes above that range.
    if (key < 0x20 || (key > 0xFF && !is_unicode_key(key))) {
        ring_bell(ed);
        message_write(ed, "[Key not bound]");
        loop.last_command_flags = 0;
        return Status::False;
    }
    if (n <= 0) {
        loop.last_command_flags = 0;
        return n == 0 ? Status::True : Status::False;
    }

    loop.this_command_flags = 0;
    Status s = Status::True;
    // Characters are replaced up to the line's end and the rest of the count is inserted there:
    // three typed over the last two replace two and add one.
    if ((buf->modes & (MODE_OVER | MODE_REP)) && w->dot_offset < w->dot_line->used) {
        while (n > 0 && w->dot_offset < w->dot_line->used && s == Status::True) {
            bool keep_tab = false;
            if ((buf->modes & MODE_OVER) && !(buf->modes & MODE_REP) && w->dot_line->at(w->dot_offset) == '\t') {
                int tab = ed.vars.hardtab;
                // A tab reaching further than the next column is kept and the character goes in
                // before it, so the text behind stays aligned. With hardtab 8, a tab at column 3
                // is kept, while one at column 7 is a single column wide and is replaced.
                keep_tab = tab != 0 && column_of_point(ed) % tab != tab - 1;
            }
            if (!keep_tab) {
                undo_record(ed, UNDO_CPOS, 0, 0);
                // char_span gives the byte length of a character, so a multibyte one is removed
                // whole.
                s = delete_chars(ed, char_span(ed, 1), false);
            }
            if (s == Status::True)
                s = self_insert(ed, buf, 1, key);
            --n;
        }
    }
    if (n > 0 && s == Status::True)
        s = self_insert(ed, buf, n, key);
    // With abquick set, an abbreviation expands as soon as it is complete, without waiting for the
    // character after it.
    if (s == Status::True && ed.vars.abquick && typed_word_is_abbrev(ed))
        expand_abbrev(ed);
    if ((buf->modes & MODE_CMODE) && (key == '}' || key == ')' || key == ']'))
        flash_matching_fence(ed, key);
    // Counts keys that reach insertion, not copies or bound commands. With asave 3 the third such
    // key saves and the count starts again; the outcome of the save does not affect this key's
    // status.
    if ((buf->modes & MODE_ASAVE) && --ed.vars.acount <= 0) {
        run_named(ed, "update-screen", false, 0);
        run_named(ed, "save-file", false, 0);
        ed.vars.acount = ed.vars.asave;
    }
    loop.last_command_flags = loop.this_command_flags;
    return s;
}

// Commands.

Status nop(Editor&, bool, int) { return Status::True; }

// Runs no command itself: it leaves its bit and argument for command_loop to join to the next key.
// ctlx_prefix works the same way.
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

// Does nothing because command_loop gathers the argument itself when it reads repeat_key.
Status universal_argument(Editor&, bool, int) { return Status::True; }

Status abort_command(Editor& ed, bool, int)
{
    ring_bell(ed);
    // Ends a recording or stops a macro being played, so its remaining keys are not run.
    ed.kbd.mode = KBD_STOP;
    message_write(ed, "[Aborted]");
    return Status::Abort;
}

Status begin_macro(Editor& ed, bool, int)
{
    if (ed.kbd.mode != KBD_STOP) {
        message_write(ed, "%%Macro already active");
        return Status::False;
    }
    message_write(ed, "[Start macro]");
    // The previous macro is discarded here, as soon as a new recording starts.
    ed.kbd.next = ed.kbd.end = 0;
    ed.kbd.mode = KBD_RECORD;
    return Status::True;
}

Status end_macro(Editor& ed, bool, int)
{
    if (ed.kbd.mode == KBD_STOP) {
        message_write(ed, "%%Macro not active");
        return Status::False;
    }
    // Keys typed to call this command are already recorded, so playback calls it again; in play
    // mode it changes nothing and succeeds.
    if (ed.kbd.mode == KBD_RECORD) {
        message_write(ed, "[End macro]");
        ed.kbd.mode = KBD_STOP;
    }
    return Status::True;
}

Status execute_macro(Editor& ed, bool, int n)
{
    if (ed.kbd.mode != KBD_STOP) {
        message_write(ed, "%%Macro already active");
        return Status::False;
    }
    if (n <= 0)
        return Status::True;
    // Only sets up playback; get_key_raw hands out the keys as the loop goes on reading. As a
    // macro must not be active, macros neither nest nor get recorded while playing.
    ed.kbd.repeat = n;
    ed.kbd.next = 0;
    ed.kbd.mode = KBD_PLAY;
    return Status::True;
}

static bool modified_buffers_exist(Editor& ed)
{
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        if (!(b->flags & BUF_HIDDEN) && (b->flags & BUF_CHANGED))
            return true;
    return false;
}

// An argument skips the question about changed buffers and becomes the exit status. Any answer but
// yes stays in the editor.
Status exit_kavro(Editor& ed, bool f, int n)
{
    if (!f && modified_buffers_exist(ed)) {
        if (ed.host.ask_yes_no(ed, "Modified buffers exist. Leave anyway") != 1) {
            clear_message_line(ed);
            return Status::False;
        }
    }
    // If the locks can't all be released, the terminal is moved to a fresh line and closed here,
    // in that order, and the exit status is 1.
    if (release_all_locks(ed) != Status::True) {
        ed.term.ops->put_char('\n');
        ed.term.ops->put_char('\r');
        ed.term.ops->close();
        ed.term.ops->key_close();
        request_exit(ed, 1);
    } else {
        request_exit(ed, f ? n : 0);
    }
    clear_message_line(ed);
    return Status::True;
}

Status quick_exit(Editor& ed, bool f, int n)
{
    Buffer* original = ed.store.current_buffer;
    CommandFunction save = find_command("save-file");
    for (Buffer* b = ed.store.buffer_list; b; b = b->next) {
        if (!(b->flags & BUF_CHANGED) || (b->flags & BUF_HIDDEN))
            continue;
        // save-file is run with each buffer made current in turn, so the original must be put back
        // on both ways out. The first failed save ends the command without an exit.
        ed.store.current_buffer = b;
        message_write(ed, "[Saving %s]", b->file_name.c_str());
        message_write(ed, "\n");
        Status s = save ? save(ed, f, n) : Status::False;
        if (s != Status::True) {
            ed.store.current_buffer = original;
            return s;
        }
    }
    ed.store.current_buffer = original;
    exit_kavro(ed, f, n);
    return Status::True;
}

} // namespace kavro
