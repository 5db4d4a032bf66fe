/*
 * Reads keys, folds prefixes and numeric arguments into them, and runs each as a command or as
 * typed text. command_loop repeats command_loop_step until an exit is requested; a step runs the
 * hook, redraws, reads a key and hands key, f and n to execute_key, which tries a menu pick, then
 * a binding, then self-insertion. A command leaves its marks in this_command_flags, which become
 * last_command_flags for the next one, so code that runs between two keys must preserve them. The
 * keyboard macro commands at the end only change the state in ed.kbd.
 */
#include "app/command_loop.h"
#include "app/menu_bar.h"
#include "display/display.h"

#include <climits>

#include "commands/fences.h"
#include "commands/words.h"
#include "editor/editor.h"
#include "editor/movement.h"
#include "files/file_lock.h"
#include "macro/abbrev.h"
#include "text/chars.h"
#include "text/column.h"
#include "text/line_edit.h"

namespace kavro {

// The command loop.

// Appends a decimal digit, ignoring digits that would overflow.
static int add_digit(int n, int digit) { return n <= (INT_MAX - digit) / 10 ? 10 * n + digit : n; }

static bool is_digit_key(KeyCode k) { return k >= '0' && k <= '9'; }

// Meta digits: M-5 x inserts five x; M-- starts a negative argument.
static KeyCode gather_meta_digits(Editor& ed, KeyCode key, int& n)
{
    n = 0;
    int sign = 1;
    // The first key carries KEY_META, but the digits after it are typed plain, so the loop
    // compares without that bit.
    KeyCode c = key & ~KEY_META;
    while (is_digit_key(c) || c == '-') {
        if (c == '-') {
            if (sign == 1 && n == 0)
                sign = -1;
            else
                break;
        } else {
            // At 214748364 a further 7 still fits and gives 2147483647; a further 8 is dropped and
            // n stays as it was.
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

static bool same_sign(int a, int b) { return (a > 0 && b > 0) || (a < 0 && b < 0) || (a == 0 && b == 0); }

// ^U: 4, ^U ^U: 16, ^U 5: 5, ^U -: -1, ^U - 5: -5; in ^U 5 - the "-" is the command key.
static KeyCode gather_universal_argument(Editor& ed, int& n)
{
    KeyCode repeat = ed.loop.repeat_key;
    n = 4;
    // 0 while neither digit nor minus has been typed, 1 after a digit, -1 after a leading minus.
    // In the last case n holds only the magnitude.
    int state = 0;
    message_write(ed, "Arg: 4");
    for (;;) {
        KeyCode key = get_key(ed);
        if (key == repeat) {
            // Multiplied unsigned because signed overflow is undefined. Fifteen ^U give
            // 1073741824; the sixteenth wraps to 0, whose sign differs, so n starts again at 1.
            int times4 = static_cast<int>(static_cast<uint32_t>(n) * 4u); // 32-bit wrap-around
            n = same_sign(times4, n) ? times4 : 1;
        } else if (key == '-') {
            if (state != 0)
                return key;
            n = 0;
            state = -1;
        } else if (is_digit_key(key)) {
            // The first digit replaces the default 4, or the 16 of ^U ^U; later digits are
            // appended.
            if (state == 0) {
                n = 0;
                state = 1;
            }
            n = add_digit(n, key - '0');
        } else {
            // ^U - 5 x turns the magnitude 5 into -5, and ^U - x, with no digits, turns 0 into -1.
            if (state == -1)
                n = n ? -n : -1;
            return key;
        }
        message_write(ed, "Arg: %d", state >= 0 ? n : (n ? -n : -1));
    }
}

static bool command_loop_step(Editor& ed, int& status);

int command_loop(Editor& ed)
{
    ed.loop.last_command_flags = 0;
    int status = 0;
    for (;;) {
        // What runs between the keys (hooks, the display) gives up on its
        // own when memory runs out; the editor goes on with the next key.
        try {
            if (command_loop_step(ed, status))
                return status;
        } catch (const std::bad_alloc&) {
            // Counts passes in a row that failed before their key completed. From the fourth on,
            // the step skips the hook and the redraws, so that a key can still be reached when
            // those are what runs out of memory.
            ++ed.loop.failed_passes;
            // Writing the message may itself run out of memory; that second failure is dropped so
            // that the loop survives it.
            try {
                message_write(ed, "[OUT OF MEMORY]");
            } catch (const std::bad_alloc&) {
            }
        }
    }
}

// One pass of the loop: true when it ends, with status.
static bool command_loop_step(Editor& ed, int& status)
{
    CommandLoop& loop = ed.loop;
    {
        if (loop.macro_error_pending) {
            ed.host.message_history(ed);
            ed.display.full_redraw = true;
            update_display(ed, 0);
            clear_message_line_always(ed);
            loop.macro_error_pending = false;
        }
        // The only place where the loop ends. The later exit tests return false, and the next pass
        // arrives here.
        if (loop.exit_requested) {
            status = loop.exit_status;
            return true;
        }

        // The hook may run commands that change these flags, so they are put back for the next
        // key, which has to see what the last typed command left.
        uint32_t flags = loop.last_command_flags;
        const bool display = loop.failed_passes < 4; // else the keys still run
        if (display)
            run_hook(ed, HOOK_CMD);
        loop.last_command_flags = flags;

        if (ed.vars.timeflag && !ed.host.typeahead() && clock_text(ed) != ed.display.last_clock_text)
            mark_all_mode_lines(ed);
        if (ed.vars.posflag && !ed.host.typeahead())
            mark_all_mode_lines(ed);
        if (display)
            update_display(ed, 0);
        ed.vars.discmd = true;
        ed.vars.disinp = true;

        loop.busy_level = -1;
        KeyCode key = get_key(ed);
        loop.busy_level = 1;
        // An exit asked for while waiting (the host closing, scripted input
        // running out) ends the loop before the key runs.
        if (loop.exit_requested)
            return false;
        if (display && ed.msg.message_present) {
            clear_message_line(ed);
            update_display(ed, 0);
        }

        bool f = false;
        int n = 1;
        if (loop.pending_prefix) {
            // The key before was a prefix. Only the low byte is upper-cased, so x and X after a
            // prefix find the same binding, and the prefix's own f and n are taken over: an
            // argument typed before it reaches the command.
            key = (key & ~0xFF) | to_upper(ed.store, key & 0xFF) | loop.pending_prefix;
            f = loop.pending_f;
            n = loop.pending_n;
            loop.pending_prefix = 0;
        }
        KeyCode bare = key & ~KEY_META;
        // A meta digit or minus with a binding of its own runs that binding instead of starting an
        // argument.
        if ((key & KEY_META) && (is_digit_key(bare) || bare == '-') && !find_binding(ed, key)) {
            f = true;
            key = gather_meta_digits(ed, key, n);
        }
        // This may also be the key that ended a meta argument. The count then starts afresh: M-5
        // ^U x runs x with 4.
        if (key == loop.repeat_key) {
            f = true;
            key = gather_universal_argument(ed, n);
        }
        // Gathering an argument reads further keys, and an exit may have been requested during
        // those waits too.
        if (loop.exit_requested)
            return false;
        execute_key(ed, key, f, n);
        loop.failed_passes = 0;
    }
    return false;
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
    // execute_key_now has already refused such keys when the store is not UTF-8. A failing
    // insertion ends the loop and leaves the copies before it to the caller's transaction.
    if (is_unicode_key(key)) {
        std::string bytes = utf8_encode(key_code_point(key));
        for (int i = 0; i < n; ++i) {
            Status s = insert_text(ed, bytes);
            if (s != Status::True)
                return s;
        }
        return Status::True;
    }
    return insert_chars(ed, n, key);
}

static Status execute_key_now(Editor& ed, KeyCode key, bool f, int n);

// A key runs as one transaction: when memory runs out, the command is
// refused whole and says so.
Status execute_key(Editor& ed, KeyCode key, bool f, int n)
{
    return run_transaction(ed, [&] { return execute_key_now(ed, key, f, n); });
}

static Status execute_key_now(Editor& ed, KeyCode key, bool f, int n)
{
    CommandLoop& loop = ed.loop;
    // Done before any dispatch, so menu picks, bindings and self-insertion all get the limited
    // count.
    n = limit_argument(ed, n);
    if ((key & KEY_MOUSE) && (key & KEY_SPEC)) { // a menu pick
        loop.this_command_flags = 0;
        Status s = ed.host.run_menu_command(ed, f, n);
        loop.last_command_flags = loop.this_command_flags;
        return s;
    }
    if (key == (KEY_MOUSE | 'a')) { // a press on the menu bar's row opens its menu
        Status s = Status::True;
        if (menu_bar_click(ed, f, n, s))
            return s;
    }
    if (const KeyBinding* found = find_binding(ed, key)) {
        expand_abbrev(ed); // a command key ends the word typed before it
        KeyBinding b = *found; // the command may rebind its own key
        if (is_prefix(&b))
            return b.command(ed, f, n); // the flags of the command before the prefix survive
        // Cleared first, so a command that sets no flag leaves none for its successor.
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
    // The hook runs before the space goes in, so it finds the line as it was when the word ended.
    if (key == ' ' && (buf->modes & MODE_WRAP) && ed.vars.fillcol > 0 && n >= 0 && column_of_point(ed) > ed.vars.fillcol &&
        !(buf->modes & MODE_VIEW))
        run_hook(ed, HOOK_WRAP);
    if (is_unicode_key(key) && !ed.store.utf8) {
        ring_bell(ed);
        message_write(ed, "[No 8-bit form for U+%x]", key_code_point(key));
        loop.last_command_flags = 0;
        return Status::False;
    }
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
    if ((buf->modes & (MODE_OVER | MODE_REP)) && w->dot_offset < w->dot_line->used) {
        // Overwriting stops at the line's end and the rest is inserted below: four x typed at the
        // b of "abc" replace b and c, then add two, giving "axxxx".
        while (n > 0 && w->dot_offset < w->dot_line->used && s == Status::True) {
            bool keep_tab = false;
            // In MODE_OVER a tab gives up its columns one at a time. With hardtab 8 and point at
            // column 5, the character goes in before the tab; at column 7 the tab is one column
            // wide and is replaced. Zero is tested first because of the division.
            if ((buf->modes & MODE_OVER) && !(buf->modes & MODE_REP) && w->dot_line->at(w->dot_offset) == '\t') {
                int tab = ed.vars.hardtab;
                keep_tab = tab != 0 && column_of_point(ed) % tab != tab - 1;
            }
            if (!keep_tab) {
                undo_record(ed, UNDO_CPOS, 0, 0);
                s = delete_chars(ed, char_span(ed, 1), false);
            }
            if (s == Status::True)
                s = self_insert(ed, buf, 1, key);
            --n;
        }
    }
    if (n > 0 && s == Status::True)
        s = self_insert(ed, buf, n, key);
    if (s == Status::True && ed.vars.abquick && typed_word_is_abbrev(ed))
        expand_abbrev(ed);
    if ((buf->modes & MODE_CMODE) && (key == '}' || key == ')' || key == ']'))
        flash_matching_fence(ed, key);
    // Counts self-inserting keys, not characters, so a key with an argument of 10 counts once.
    // Results are ignored: after a failed save the full count runs again.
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

Status begin_macro(Editor& ed, bool, int)
{
    if (ed.kbd.mode != KBD_STOP) {
        message_write(ed, "%%Macro already active");
        return Status::False;
    }
    message_write(ed, "[Start macro]");
    // Both positions go to zero, so the previous macro is lost as soon as recording starts.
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
    // During playback nothing changes and the command succeeds, so an end-macro key among the
    // recorded ones does not break it off.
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
    // Nothing is played here. Only the state is set, with the mode last, after the count and
    // position are ready.
    ed.kbd.repeat = n;
    ed.kbd.next = 0;
    ed.kbd.mode = KBD_PLAY;
    return Status::True;
}

} // namespace kavro
