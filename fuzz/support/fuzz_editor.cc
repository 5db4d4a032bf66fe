/*
 * Runs an editor over an in-memory file system on queued bytes, and aborts the process when its
 * text or a point stops being well formed. Bytes the editor reads pass through get_char, which
 * checks the text and then its total size, while busy_tick counts the work in between. Both limits
 * only request an exit, so the command loop leaves by its own path and run_keys can still check
 * the result. take_header and apply_header belong before run_keys, so that hooks and settings are
 * in place for the first key.
 */
#include "support/fuzz_editor.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/command_loop.h"
#include "app/startup.h"
#include "display/display.h"
#include "editor/bindings.h"
#include "editor/keys.h"
#include "files/file_lock.h"
#include "macro/exec.h"
#include "text/chars.h"
#include "text/line_edit.h"
#include "text/text_store.h"

namespace kavro::fuzz {

namespace {

// What the hooks of an input run: lines of a procedure, each a command a
// hook might plausibly give, and some that switch buffers and windows.
const char* const hook_bodies[] = {
    "set %l $curline\nset %c $curcol\nset %w $cwline",
    "search-forward zzz",
    "fill-paragraph",
    "next-buffer",
    "select-buffer main.c",
    "split-current-window\nnext-window\nnext-buffer",
    "next-window\ndelete-window",
    "insert-string hook",
    "set $hardtab 2147483647\nset $fillcol 1",
    "beginning-of-file\nkill-to-end-of-line\nyank",
    "delete-other-windows\nsplit-current-window",
    "undo",
    "set-mark\nend-of-line\ncase-region-upper",
    "save-file",
    "newline\nwrap-word",
    "",
};
constexpr size_t HOOK_BODY_COUNT = sizeof hook_bodies / sizeof hook_bodies[0];

// apply_header picks one with the low two bits of a byte, so the table must keep four entries.
const Hook other_hooks[] = {HOOK_BUF, HOOK_EXB, HOOK_CMD, HOOK_WRAP};

const char* const extreme_names[] = {"$hardtab", "$softtab", "$fillcol", "$cwline", "$curcol",  "$curline",
                                     "$hjump",   "$fcol",    "$target",  "$curwidth", "$pagelen", "$overlap",
                                     "$curchar", "$hilight", "$gmode",   "$asave",   "$acount",  "$curwind"};
// One header byte picks both name and value: byte 10 gives 10 >> 3 = 1 and 10 % 8 = 2, so $softtab
// is set to 999999999.
const char* const extreme_values[] = {"2147483647", "-2147483648", "999999999", "-1", "0", "1", "65536", "1000"};
constexpr size_t EXTREME_NAMES = sizeof extreme_names / sizeof extreme_names[0];
constexpr size_t EXTREME_VALUES = sizeof extreme_values / sizeof extreme_values[0];

} // namespace

void Utf8Property::fail(const Buffer* b, const Line* lp, int32_t offset, const char* what, const char* when)
{
    std::string bytes;
    char hex[4];
    for (int32_t i = std::max(0, offset - 32); i < lp->used && i < offset + 32; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(lp->at(i)));
        bytes += hex;
    }
    std::fprintf(stderr, "UTF-8 property broken %s: %s in buffer %s at offset %d of a line, whose bytes around it are %s\n", when, what,
                 b->buffer_name.c_str(), offset, bytes.c_str());
    std::abort();
}

size_t Utf8Property::check_line(const Buffer* b, const Line* lp, const char* when, int32_t from, int32_t to)
{
    std::string_view line = line_view(lp);
    size_t end = std::min(line.size(), static_cast<size_t>(std::max(to, 0)));
    size_t start = static_cast<size_t>(std::clamp(from, 0, static_cast<int32_t>(end)));
    // A part begins at a character's first byte and ends after its last.
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
        ++end;
    // A code point takes at most four bytes, so three steps back reach its first byte. A longer
    // run of continuation bytes is left for the decoder to report.
    for (int back = 0; back < 3 && start > 0 && start < end && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80;
         ++back)
        --start;
    // Cut only at the end, so that i stays an offset into the line and fail reports the right
    // place.
    std::string_view text = line.substr(0, end);
    if (all_ascii(text.substr(start)))
        return end - start;
    for (size_t i = start; i < text.size();) {
        int32_t cp = 0;
        int n = utf8_decode(text, i, cp);
        if (cp == NOT_UTF8)
            fail(b, lp, static_cast<int32_t>(i), "a byte outside UTF-8", when);
        i += static_cast<size_t>(n);
    }
    return end - start;
}

void Utf8Property::check(Editor& ed, const char* when, bool whole)
{
    if (!on)
        return;
    // Text that has been 8-bit, or a key that now quotes a byte in, may hold any bytes.
    if (!ed.store.utf8 || ed.loop.quote_key != (KEY_CTRL | 'Q')) {
        on = false;
        return;
    }
    // A whole check leaves keys_ alone, since || stops at the first true operand. Otherwise calls
    // 64, 128 and so on look at all buffers, the rest only near each point.
    if (whole || ++keys_ % FULL_CHECK_KEYS == 0) {
        size_t budget = whole ? SIZE_MAX : FULL_CHECK_BYTES;
        for (Buffer* b = ed.store.buffer_list; b && budget > 0; b = b->next)
            for (Line* lp = b->first_line(); lp != b->header && budget > 0; lp = lp->next)
                budget -= std::min(budget, check_line(b, lp, when));
    } else {
        for_each_window(ed.store, [&](TextWindow& w) {
            const Line* lp = w.dot_line;
            if (!lp)
                return;
            // Eight lines back, then seventeen forward: eight above point, its own and eight
            // below, or fewer where the header ends the walk.
            for (int i = 0; i < 8 && lp->prev != w.buffer->header; ++i)
                lp = lp->prev;
            for (int i = 0; i < 17 && lp != w.buffer->header; ++i, lp = lp->next)
                check_line(w.buffer, lp, when, w.dot_offset - NEAR_POINT_BYTES, w.dot_offset + NEAR_POINT_BYTES);
        });
    }
    for_each_window(ed.store, [&](TextWindow& w) {
        const Line* lp = w.dot_line;
        int32_t o = w.dot_offset;
        // Point may stand at used, just after the last byte. The next test reads the byte at o, so
        // it relies on this one having aborted on a bad offset.
        if (!lp || o < 0 || o > lp->used)
            fail(w.buffer, lp ? lp : w.buffer->header, o, "point outside its line", when);
        if (o < lp->used && (static_cast<unsigned char>(lp->at(o)) & 0xC0) == 0x80)
            fail(w.buffer, lp, o, "point inside a character", when);
    });
}

void FuzzTerminal::busy_tick(int)
{
    if (editor && ++ticks > TICK_BUDGET && !editor->loop.exit_requested)
        request_exit(*editor, 0);
}

bool text_too_large(const Editor& ed)
{
    // Each line counts one byte more than its text, so a flood of empty lines reaches the limit
    // too.
    size_t bytes = 0;
    for (const Buffer* b = ed.store.buffer_list; b; b = b->next)
        for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next)
            if ((bytes += static_cast<size_t>(lp->used) + 1) > TEXT_LIMIT)
                return true;
    return false;
}

int FuzzTerminal::get_char()
{
    // A key is still returned after an exit was requested; command_loop_step tests exit_requested
    // after reading and drops it.
    if (editor) {
        utf8.check(*editor, "before a key");
        if (!editor->loop.exit_requested && text_too_large(*editor))
            request_exit(*editor, 0);
    }
    return HeadlessTerminal::get_char();
}

// The members are declared as files, term, ed because each is built on the one before; destruction
// runs backward, ed first.
FuzzEditor::FuzzEditor(const std::vector<std::string>& args, const std::map<std::string, std::string>& initial)
    : term(files, 80, 24), ed(term, term)
{
    files.files = initial;
    term.attach(ed);
    term.editor = &ed;
    term.run_programs = false;
    ed.files.file_system = &files;
    if (args.empty()) {
        editor_init(ed);
    } else {
        std::vector<const char*> argv{"kavro"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        editor_start(ed, static_cast<int>(argv.size()), argv.data());
    }
    ed.loop.restricted = true;
    ed.loop.argument_limit = ARGUMENT_LIMIT;
    update_display(ed, 1);
}

// The body runs before the members are destroyed, so the editor and its files still exist while
// the locks are released.
FuzzEditor::~FuzzEditor() { release_all_locks(ed); }

void FuzzEditor::run_keys()
{
    // Past the input the terminal asks the editor to leave and gives ^G.
    while (!term.input_exhausted() && !ed.loop.exit_requested) {
        command_loop(ed);
        if (ed.loop.exit_requested)
            break;
    }
    term.utf8.check(ed, "at the end", true);
}

InputHeader take_header(std::string_view& data)
{
    InputHeader h;
    // The size is tested first, so data[0] is not read from an empty input. Without a header all
    // options stay zero and data is untouched.
    if (data.size() < HEADER_SIZE || static_cast<unsigned char>(data[0]) != 0xFF)
        return h;
    h.options = static_cast<uint8_t>(data[1]);
    for (int i = 0; i < 3; ++i) {
        h.hooks[i] = static_cast<uint8_t>(data[2 + i]);
        h.extremes[i] = static_cast<uint8_t>(data[5 + i]);
    }
    data.remove_prefix(HEADER_SIZE);
    return h;
}

void apply_header(Editor& ed, const InputHeader& h)
{
    if (h.options & OPT_HOOKS) {
        const Hook hooks[3] = {HOOK_READ, HOOK_WRITE, other_hooks[h.hooks[2] & 3]};
        for (int i = 0; i < 3; ++i) {
            std::string name = "fz" + std::to_string(i);
            Buffer* b = find_buffer(ed, "[" + name + "]", true, BUF_HIDDEN);
            if (!b)
                continue;
            // The third byte has spent its low two bits on the hook: 13 gives 13 & 3 = 1,
            // HOOK_EXB, and 13 >> 2 = 3, the body next-buffer.
            std::string_view body = hook_bodies[(i == 2 ? h.hooks[i] >> 2 : h.hooks[i]) % HOOK_BODY_COUNT];
            while (!body.empty()) {
                size_t end = body.find('\n');
                append_line(ed, b, body.substr(0, end));
                // The last line has no feed after it; npos + 1 would wrap to 0 and the loop would
                // never end.
                body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
            }
            set_hook_by_name(ed, hooks[i], name);
        }
    }
    if (h.options & OPT_EXTREMES)
        for (uint8_t e : h.extremes) {
            std::string line = std::string("set ") + extreme_names[(e >> 3) % EXTREME_NAMES] + " " +
                               extreme_values[e % EXTREME_VALUES];
            run_command_line(ed, line);
        }
    update_display(ed, 1);
}

std::string utf8_keys(std::string_view data)
{
    std::string keys;
    for (size_t i = 0; i < data.size();) {
        int32_t cp = 0;
        int n = utf8_decode(data, i, cp);
        unsigned char c = static_cast<unsigned char>(data[i]);
        // ^Q and ^^ quote the next key in; NUL starts a key shape of bytes.
        if (cp != NOT_UTF8 && c != 0x11 && c != 0x1E && c != 0)
            keys.append(data.substr(i, static_cast<size_t>(n)));
        i += static_cast<size_t>(n);
    }
    return keys;
}

// The parts are views into data, which must outlive them. There is at least one, and the last
// takes the remainder, separators included: "a,b,c" with at most two parts gives "a" and "b,c".
// The separator must not be empty, as it would match at 0 without moving on.
std::vector<std::string_view> split_input(std::string_view data, std::string_view separator, size_t max_parts)
{
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < max_parts) {
        size_t at = data.find(separator);
        if (at == std::string_view::npos)
            break;
        parts.push_back(data.substr(0, at));
        data.remove_prefix(at + separator.size());
    }
    parts.push_back(data);
    return parts;
}

} // namespace kavro::fuzz
