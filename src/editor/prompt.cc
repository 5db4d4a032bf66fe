// Prompts on the message line: string answers, names with completion and
// the search-type prompt with its end key.
#include "editor/prompt.h"

#include <algorithm>
#include <vector>

#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/file_system.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/windows.h"
#include "text/chars.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

// Caps what complete() extends: typed text of 128 bytes or more is left as it is. As the size for
// a macro argument it leaves room for 127 bytes, since prompt_macro_argument keeps size - 1.
constexpr int COMPLETE_MAX = 128;

bool is_control(int c) { return c < 32 || c == 127; }

// The width of an answer character on the message line.
int echo_width(int c) { return c == '\r' ? 4 : is_control(c) ? 2 : 1; }

// Erases the last character of the answer from the message line.
void erase_last(Editor& ed, std::string& answer)
{
    // Without the cast a byte from 0x80 up could be negative where char is signed, and would then
    // fail the UTF-8 test below and count as a control character.
    int c = static_cast<unsigned char>(answer.back());
    int width;
    if (ed.store.utf8 && c >= 0x80) { // a whole UTF-8 character
        size_t start = char_prev(answer, answer.size(), true);
        // The width has to be measured before the resize, while the character's bytes are still in
        // the answer.
        width = text_width(ed, std::string_view(answer).substr(start));
        answer.resize(start);
        // With disinp off nothing is sent to the terminal. Only the recorded column steps back,
        // and force_move makes the next move_cursor send a real move even if its target equals the
        // recorded place.
        if (!ed.vars.disinp) {
            ed.term.cursor_col -= width;
            ed.term.force_move = true;
            return;
        }
        for (int i = 0; i < width; ++i)
            message_put_text(ed, "\b \b");
        return;
    }
    answer.pop_back();
    width = echo_width(c);
    if (!ed.vars.disinp) {
        ed.term.cursor_col -= width;
        ed.term.force_move = true;
        return;
    }
    // Each "\b \b" steps back, blanks one column and steps back again. A control character takes
    // two of them; the four columns of "<NL>" take two plus the final pair-wise erase, 1 + 1 + 2.
    message_put_text(ed, "\b \b");
    if (width >= 2)
        message_put_text(ed, "\b \b");
    if (width == 4)
        message_put_text(ed, "\b\b  \b\b");
}

// Appends one byte and echoes it in the form whose width echo_width gives, so that erase_last can
// undo it. size leaves room for a terminator: with size 128 the 128th byte is dropped without an
// echo.
void add_char(Editor& ed, std::string& answer, int size, int c)
{
    if (static_cast<int>(answer.size()) >= size - 1)
        return;
    answer.push_back(static_cast<char>(c));
    if (c == '\r') {
        echo_text(ed, "<NL>");
    } else if (is_control(c)) {
        // Flipping bit 0x40 gives the letter of the control key: 1 becomes 'A', shown as ^A, and
        // 127 becomes '?', shown as ^?.
        char shown[2] = {'^', static_cast<char>(c ^ 0x40)};
        echo_text(ed, std::string_view(shown, 2));
    } else {
        char shown = static_cast<char>(c);
        echo_text(ed, std::string_view(&shown, 1));
    }
}

// The directory part of a typed file name, up to and including its last '/'.
std::string directory_part(const std::string& typed)
{
    // "src/ma" gives "src/", and a name without a slash gives an empty string, for which
    // candidates() lists ".".
    size_t slash = typed.rfind('/');
    return slash == std::string::npos ? std::string() : typed.substr(0, slash + 1);
}

// The names that a typed text may complete to, in their listing order.
std::vector<std::string> candidates(Editor& ed, CompleteKind kind, const std::string& typed)
{
    std::vector<std::string> names;
    if (kind == COMPLETE_BUFFER) {
        for (Buffer* b = ed.store.buffer_list; b; b = b->next)
            names.push_back(b->buffer_name);
    } else if (kind == COMPLETE_COMMAND) {
        for (int i = 0; i < command_count; ++i)
            names.push_back(command_table[i].name);
    } else if (kind == COMPLETE_WORDS) {
        names = ed.msg.complete_words;
    } else if (FileSystem* fs = ed.host.file_system()) {
        // The directory is expanded only for the listing. The names get it back as it was typed,
        // or the prefix test at the end would reject them.
        std::string dir = directory_part(typed);
        std::vector<std::string> entries;
        if (fs->list_directory(dir.empty() ? "." : ed.host.expand_file_name(dir), entries) == 0) {
            std::sort(entries.begin(), entries.end());
            for (const std::string& e : entries)
                names.push_back(dir + e);
        }
    }
    // Names shorter than the typed text compare unequal and go too; an empty typed text keeps
    // every name.
    std::erase_if(names, [&](const std::string& n) { return n.compare(0, typed.size(), typed) != 0; });
    return names;
}

// Adds the characters that every candidate shares after the typed text; true
// when the typed text has become a whole name.
bool complete(Editor& ed, CompleteKind kind, std::string& typed)
{
    // Nothing typed means nothing to extend, so prompt_complete goes on to show the list of
    // candidates.
    if (typed.empty())
        return false;
    std::vector<std::string> names = candidates(ed, kind, typed);
    const size_t had = typed.size();
    // What was added is echoed at the end, in UTF-8 text as characters; a
    // character that the names share only in part is left for the user.
    auto done = [&](bool whole) {
        // The loop below adds bytes, so it can stop inside a character. With "caf" typed and names
        // going on with C3 A9 and C3 A8, the shared C3 is added; its lead byte needs 2 bytes, only
        // 1 is there, and the text is cut back to "caf".
        if (ed.store.utf8 && !whole) {
            size_t start = typed.size();
            // Steps back over at most three continuation bytes to find the lead byte, and never
            // into what the user typed.
            while (start > had && typed.size() - start < 3 && (static_cast<unsigned char>(typed[start - 1]) & 0xC0) == 0x80)
                --start;
            unsigned char lead = start > had ? static_cast<unsigned char>(typed[start - 1]) : 0;
            size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (lead >= 0xC2 && typed.size() - (start - 1) < need)
                typed.resize(start - 1);
        }
        if (ed.vars.discmd && typed.size() > had) {
            std::string_view added(typed.data() + had, typed.size() - had);
            if (ed.store.utf8) {
                message_put_text(ed, added);
            } else {
                // Here one byte is one column, so the bytes go straight to the terminal and
                // cursor_col has to be advanced by hand.
                for (char c : added)
                    ed.term.ops->put_char(static_cast<unsigned char>(c));
                ed.term.cursor_col += static_cast<int>(added.size());
            }
            ed.term.ops->flush();
        }
        return whole;
    };
    // Each turn adds one byte that all names share. From "ne" with next-line and next-page it adds
    // "xt-" and stops where 'l' meets 'p'.
    while (typed.size() < COMPLETE_MAX) {
        if (names.empty()) {
            if (typed.size() == had)
                ring_bell(ed);
            return done(false);
        }
        // -2 means that no name has been looked at yet, -1 that a name ends here. With "foo" and
        // "foobar", typing "fo" reaches "foo", where -1 differs from 'b', so the text does not
        // count as whole.
        int next = -2;
        for (const std::string& n : names) {
            int c = n.size() > typed.size() ? static_cast<unsigned char>(n[typed.size()]) : -1;
            if (next == -2)
                next = c;
            else if (c != next)
                return done(false);
        }
        // Every remaining name ends exactly here, so they are all equal to the typed text and it
        // is a whole name.
        if (next == -1)
            return done(true);
        typed.push_back(static_cast<char>(next));
        std::erase_if(names, [&](const std::string& n) { return n.size() < typed.size(); });
    }
    return done(false);
}

// Writes the whole line again, typed text included, so it serves both the start of a prompt and
// the return from a list. Prompt "Use" with default "main" gives "Use[main]: "; a command prompt
// gets neither default nor colon.
void show_complete_prompt(Editor& ed, const std::string& prompt, const std::string& dflt, CompleteKind kind,
                          const std::string& typed)
{
    if (kind == COMPLETE_COMMAND)
        message_write(ed, "%s%s", prompt, typed);
    else if (!dflt.empty())
        message_write(ed, "%s[%s]: %s", prompt, dflt, typed);
    else
        message_write(ed, "%s: %s", prompt, typed);
}

// Lists the candidates in "[Completion list]"; false when the list cannot be made.
bool show_completion_list(Editor& ed, CompleteKind kind, const std::string& typed)
{
    Buffer* list = find_buffer(ed, "[Completion list]", true, BUF_HIDDEN);
    if (!list || clear_buffer(ed, list) != Status::True)
        return false;
    // The names are gathered afresh because complete() may have lengthened the typed text since it
    // built its own list.
    for (const std::string& n : candidates(ed, kind, typed))
        if (append_line(ed, list, n) != Status::True)
            return false;
    // A listing paged over the screen waits for its key with the cursor back in the prompt.
    ed.display.prompt_col = ed.term.cursor_row >= ed.term.rows ? ed.term.cursor_col : -1;
    show_buffer_in_window(ed, list);
    ed.display.prompt_col = -1;
    ed.up.update_display(ed, 1);
    return true;
}

// A prompt text ending in ": ", as file prompts are given with or without it.
std::string file_prompt(const std::string& prompt)
{
    std::string p = prompt;
    // The ending is taken off because show_complete_prompt adds its own ": " and prompt_file_name
    // adds one for prompt_reply; "Find file: " would otherwise show it twice.
    while (!p.empty() && (p.back() == ' ' || p.back() == ':'))
        p.pop_back();
    return p;
}

} // namespace

// Turns a byte into the key code that get_key results are compared with: 13 becomes KEY_CTRL |
// 'M', since 13 ^ 0x40 is 77. Zero is taken first, as it stands for control-blank and not for
// control-@.
KeyCode char_to_key(int c)
{
    c &= 0xFF;
    if (c == 0)
        return KEY_CTRL | ' ';
    if (c < 32 || c == 127)
        return KEY_CTRL | (c ^ 0x40);
    return c;
}

// The inverse of char_to_key for its results. A special key gives just its low byte, which looks
// like an ordinary character, so callers must test KEY_SPEC on the key before they trust the
// character.
int key_to_char(KeyCode k)
{
    if (k == (KEY_CTRL | ' '))
        return 0;
    if (k & KEY_CTRL)
        return (k & ~KEY_CTRL) ^ 0x40;
    if (k & KEY_SPEC)
        return k & 0xFF;
    return k;
}

// A size of 0 or less sets no limit. argument_cut is only ever set here, so a caller that wants to
// know whether its own argument was cut must clear it first, as prompt_file_name does.
Status prompt_macro_argument(Editor& ed, std::string& answer, int size)
{
    // The macro language reads and evaluates the argument; a prompt only
    // keeps what fits.
    Status s = ed.up.read_macro_argument(ed, answer);
    if (s != Status::True)
        return s == Status::Abort ? s : Status::False; // ABORT: nested too deeply
    if (size > 0 && static_cast<int>(answer.size()) > size - 1) {
        // Cut between characters: a UTF-8 character is kept whole or left out.
        answer.resize(text_prefix(answer, static_cast<size_t>(size - 1), ed.store.utf8).size());
        ed.macro.argument_cut = true;
    }
    return Status::True;
}

Status prompt_reply(Editor& ed, const std::string& prompt, std::string& answer, int size)
{
    if (ed.macro.from_macro)
        return prompt_macro_argument(ed, answer, size);
    // With discmd off the prompt is not written, but the cursor still goes to the message line,
    // where the answer is echoed.
    if (!ed.vars.discmd)
        move_cursor(ed, ed.term.rows, 0);
    else
        message_write(ed, prompt.c_str());
    return read_string(ed, answer, size, char_to_key('\r'));
}

namespace {

constexpr KeyCode ENTER_KEY = KEY_CTRL | 'M';
constexpr KeyCode ESC_KEY = KEY_CTRL | '[';

// The key loop behind both public readers. An unquoted key is tested against the end key first,
// then the abort key, then the editing keys, and only what is left becomes text; the order decides
// when one key is bound to two roles.
Status read_string_ended(Editor& ed, std::string& answer, int size, KeyCode end_key, bool terminated)
{
    answer.clear();
    bool quoted = false;
    const bool enter_ends = terminated && end_key == ENTER_KEY;
    for (;;) {
        KeyCode k = get_key(ed);
        int c = key_to_char(k);
        // Without the swap the key would be stored as byte 10 and shown as ^J, instead of 13 shown
        // as <NL>.
        if (quoted && enter_ends && k == (KEY_CTRL | 'J')) {
            k = ENTER_KEY; // a line end, which Enter no longer types
            c = '\r';
        }
        // A quoted key skips all these tests, so even the end key, the abort key and backspace can
        // be entered as text.
        if (!quoted) {
            if (k == end_key || (enter_ends && k == ESC_KEY)) {
                clear_message_line(ed);
                return answer.empty() ? Status::False : Status::True;
            }
            if (k == ed.loop.abort_key) {
                abort_command(ed, false, 1);
                ed.term.ops->flush();
                return Status::Abort;
            }
            if (k & (KEY_MOUSE | KEY_SPEC)) {
                ed.term.ops->flush();
                continue;
            }
            if (c == '\b' || c == 127) {
                if (!answer.empty())
                    erase_last(ed, answer);
                ed.term.ops->flush();
                continue;
            }
            // This leaves an empty answer with the status True, which tells it apart from the end
            // key on an empty answer, which gives False.
            if (k == (KEY_CTRL | 'K')) {
                answer.clear();
                message_write(ed, "");
                return Status::True;
            }
            if (k == (KEY_CTRL | 'U')) {
                // Erasing one character at a time takes the echo away along with the text.
                while (!answer.empty())
                    erase_last(ed, answer);
                ed.term.ops->flush();
                continue;
            }
            if (k == ed.loop.quote_key) {
                quoted = true;
                ed.term.ops->flush();
                continue;
            }
        }
        // Quoting covers one key only.
        quoted = false;
        if (is_unicode_key(k)) {
            std::string bytes = utf8_encode(key_code_point(k));
            // A character goes in whole or not at all: with size 128 and 126 bytes held, a
            // two-byte one would make 128 and is dropped.
            if (answer.size() + bytes.size() < static_cast<size_t>(size)) {
                answer += bytes;
                echo_text(ed, bytes);
            }
        } else if (k & (KEY_MOUSE | KEY_SPEC)) {
            // Only a quoted mouse or special key gets this far, and it is entered as its written
            // name. add_char checks the limit for each byte, so a name at the end of the room can
            // be cut.
            for (char ch : key_to_text(k))
                add_char(ed, answer, size, static_cast<unsigned char>(ch));
        } else {
            add_char(ed, answer, size, c & 0xFF);
        }
        ed.term.ops->flush();
    }
}

} // namespace

Status read_string(Editor& ed, std::string& answer, int size, KeyCode end_key)
{
    return read_string_ended(ed, answer, size, end_key, false);
}

Status read_terminated_string(Editor& ed, std::string& answer, int size, KeyCode end_key)
{
    return read_string_ended(ed, answer, size, end_key, true);
}

// Must stay in step with the end test in read_string_ended for terminated strings. It does not
// describe read_string, where ESC does not end the answer.
bool ends_terminated_string(KeyCode k, KeyCode end_key)
{
    return k == end_key || (end_key == ENTER_KEY && k == ESC_KEY);
}

// Works on its own copy, typed, and sets answer only when it returns True from the keyboard, so an
// abort leaves the caller's string alone. A macro argument is limited by COMPLETE_MAX and not by
// size.
Status prompt_complete(Editor& ed, const std::string& prompt, const std::string& dflt, CompleteKind kind,
                       int size, std::string& answer, const std::string& typed_first)
{
    if (ed.macro.from_macro)
        return prompt_macro_argument(ed, answer, COMPLETE_MAX);
    std::string typed = typed_first;
    show_complete_prompt(ed, prompt, dflt, kind, typed);
    for (;;) {
        KeyCode k = get_key(ed);
        if (k & (KEY_MOUSE | KEY_SPEC))
            continue;
        int c = key_to_char(k);
        if (c == '\r' || c == '\n') {
            // Without a default a bare Enter gives True with an empty answer. Callers that need a
            // name test for that themselves, as prompt_buffer and prompt_file_name do.
            answer = (!dflt.empty() && typed.empty()) ? dflt : typed;
            return Status::True;
        }
        if (k == ed.loop.abort_key) {
            abort_command(ed, false, 1);
            ed.term.ops->flush();
            return Status::Abort;
        }
        if (c == '\b' || c == 127 || k == (KEY_CTRL | 'U')) {
            // Backspace runs the body once; ^U repeats it until the text is empty, where the break
            // ends the loop.
            do {
                if (typed.empty())
                    break;
                size_t start = ed.store.utf8 ? char_prev(typed, typed.size(), true) : typed.size() - 1;
                int width = text_width(ed, std::string_view(typed).substr(start));
                typed.resize(start);
                if (ed.vars.discmd)
                    for (int i = 0; i < width; ++i)
                        message_put_text(ed, "\b \b");
            } while (k == (KEY_CTRL | 'U'));
            ed.term.ops->flush();
            continue;
        }
        // In a file name a blank is a character like any other, and
        // completing never ends the prompt: only the end key gives the
        // answer, so that a completed name is seen before it is used.
        bool file = kind == COMPLETE_FILE;
        // '?' goes straight to the list, while the other keys try to complete first and list only
        // if no whole name results.
        if ((c == ' ' && !file) || c == '\t' || k == ed.vars.sterm || c == '?') {
            if (c != '?' && complete(ed, kind, typed)) {
                if (file)
                    continue;
                answer = typed;
                return Status::True;
            }
            // Completing on a directory name that ends in '/' shows no list, so the user can type
            // on; '?' still lists its entries.
            if (file && c != '?' && !typed.empty() && typed.back() == '/')
                continue;
            // A list that cannot be made ends the prompt just as the abort key does.
            if (!show_completion_list(ed, kind, typed)) {
                abort_command(ed, false, 1);
                ed.term.ops->flush();
                return Status::Abort;
            }
            show_complete_prompt(ed, prompt, dflt, kind, typed);
            continue;
        }
        if (is_unicode_key(k)) {
            std::string bytes = utf8_encode(key_code_point(k));
            // Here size is the number of bytes allowed, with none set aside, unlike in
            // read_string. That is why prompt_file_name passes MAX_FILE_NAME to this prompt but
            // MAX_FILE_NAME + 1 to prompt_reply.
            if (typed.size() + bytes.size() <= static_cast<size_t>(size)) {
                typed += bytes;
                if (ed.vars.discmd)
                    message_put_text(ed, bytes);
                ed.term.ops->flush();
            }
            continue;
        }
        if ((c > ' ' || (c == ' ' && file)) && c <= 0xFF && c != 127 && static_cast<int>(typed.size()) < size) {
            typed.push_back(static_cast<char>(c));
            if (ed.vars.discmd) // a silenced prompt shows nothing
                message_put_char(ed, c);
            ed.term.ops->flush();
        }
    }
}

Status prompt_complete_from(Editor& ed, const std::string& prompt, const std::vector<std::string>& words,
                            const std::string& typed_first, std::string& answer)
{
    // candidates() takes no list of words, so they are handed over through the message state and
    // cleared again whatever the outcome.
    ed.msg.complete_words = words;
    Status s = prompt_complete(ed, prompt, "", COMPLETE_WORDS, COMPLETE_MAX, answer, typed_first);
    ed.msg.complete_words.clear();
    return s;
}

CommandFunction prompt_command_name(Editor& ed, const std::string& prompt)
{
    std::string name;
    if (prompt_complete(ed, prompt, "", COMPLETE_COMMAND, COMPLETE_MAX, name) != Status::True)
        return nullptr;
    return find_command(name);
}

Buffer* prompt_buffer(Editor& ed, const std::string& prompt, const std::string& dflt, bool create, Status* status)
{
    std::string name;
    Status s = prompt_complete(ed, prompt, dflt, COMPLETE_BUFFER, MAX_BUFFER_NAME, name);
    Buffer* b = nullptr;
    if (s == Status::True) {
        // An empty name is not looked up, so even with create set no nameless buffer is asked for.
        b = name.empty() ? nullptr : find_buffer(ed, name, create, 0);
        if (!b)
            s = Status::False;
    }
    // The status is True exactly when a buffer is returned. Abort is passed on, and an empty or
    // unknown name has become False.
    if (status)
        *status = s;
    return b;
}

// The name comes from one of three places: prompt_reply while a macro or a keyboard macro mode is
// on, else the host's own dialog, else the completing prompt. Only a True result is expanded to a
// full path.
Status prompt_file_name(Editor& ed, const std::string& prompt, std::string& name)
{
    std::string shown = file_prompt(prompt);
    Status s;
    int chosen = -1;
    if (ed.macro.from_macro || ed.kbd.mode != KBD_STOP) {
        bool macro = ed.macro.from_macro;
        ed.macro.argument_cut = false;
        s = prompt_reply(ed, shown + ": ", name, MAX_FILE_NAME + 1);
        // A name cut to fit a macro token names another file.
        if (s == Status::True && macro && ed.macro.argument_cut) {
            message_write(ed, "File name too long");
            return Status::False;
        }
    } else if ((chosen = ed.host.ask_file_name(ed, shown, name)) >= 0) {
        // 0 from the host gives False and a positive result True; a negative one means the host
        // did not ask, and the completing prompt takes over.
        s = chosen ? Status::True : Status::False;
    } else {
        s = prompt_complete(ed, shown, "", COMPLETE_FILE, MAX_FILE_NAME, name);
        if (s == Status::True && name.empty())
            s = Status::False;
    }
    if (s == Status::True)
        name = ed.host.full_path(ed.host.expand_file_name(name));
    return s;
}

// Counts the column itself while it writes, then moves the cursor there for the input to follow.
// With discmd off it shows nothing and returns 0.
int prompt_with_terminator(Editor& ed, const std::string& prompt, const std::string& dflt, KeyCode end_key)
{
    if (!ed.vars.discmd)
        return 0;
    message_write(ed, prompt.c_str());
    int column = ed.term.cursor_col;
    if (!dflt.empty()) {
        message_put_char(ed, '[');
        column = echo_string(ed, dflt, column + 1, 64);
        message_put_char(ed, ']');
        ++column;
    }
    std::string end_name = end_key == (KEY_CTRL | 'M')   ? std::string("NL")
                           : end_key == (KEY_CTRL | '[') ? std::string("META")
                                                         : key_to_text(end_key);
    message_put_text(ed, "<" + end_name + ">: ");
    // The 4 covers "<", ">", ":" and the blank. From column 11 the end name "NL" leads to 11 + 2 +
    // 4 = 17.
    column += static_cast<int>(end_name.size()) + 4;
    move_cursor(ed, ed.term.rows, column);
    ed.term.ops->flush();
    return column;
}

} // namespace kavro
