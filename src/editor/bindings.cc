// The binding table, the hooks and the commands that change and describe
// bindings.
#include "editor/bindings.h"

#include <cstring>

#include "editor/editor.h"
#include "editor/nested_run.h"
#include "editor/prompt.h"
#include "editor/windows.h"
#include "text/line_edit.h"

namespace kavro {

// The command name table.

CommandFunction find_command(const std::string& name)
{
    // Binary search by strcmp, so the table has to be sorted in that order: a name out of place
    // may not be found. With no entries hi is -1 and the loop does not run.
    int lo = 0, hi = command_count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = std::strcmp(name.c_str(), command_table[mid].name);
        if (c == 0)
            return command_table[mid].function;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

const char* command_name(CommandFunction fn)
{
    // The table is sorted by name, not by function, so this way round takes a scan from the front.
    for (int i = 0; i < command_count; ++i)
        if (command_table[i].function == fn)
            return command_table[i].name;
    return nullptr;
}

// The binding table.

int binding_count(const Editor& ed)
{
    int n = 0;
    // There is no check against the table's size: the scan relies on the empty slot that
    // add_binding keeps at the end. The count is also the index of that first free slot.
    while (ed.bindings.table[static_cast<size_t>(n)].kind != BIND_NONE)
        ++n;
    return n;
}

KeyBinding* find_binding(Editor& ed, KeyCode k)
{
    // Narrowed just as add_binding narrows the key it stores, so that both sides of the comparison
    // have the same form.
    int16_t code = static_cast<int16_t>(k);
    for (KeyBinding& b : ed.bindings.table) {
        if (b.kind == BIND_NONE)
            break;
        // The pointer leads into the table itself. It is good only until a slot is removed, since
        // remove_slot may move another binding into its place.
        if (b.code == code)
            return &b;
    }
    return nullptr;
}

std::string binding_name(Editor& ed, const KeyBinding* b)
{
    if (!b)
        return "";
    if (b->kind == BIND_COMMAND) {
        const char* name = command_name(b->command);
        // A bound function that has no entry in the command table gives the same empty name as no
        // binding.
        return name ? name : "";
    }
    // The buffer is looked for in the buffer list before its name is read through the pointer.
    if (b->kind == BIND_PROCEDURE && buffer_in_list(ed, b->procedure))
        return b->procedure->buffer_name;
    return "";
}

std::string key_binding_name(Editor& ed, const std::string& key_text)
{
    std::string name = binding_name(ed, find_binding(ed, text_to_key(ed, key_text)));
    return name.empty() ? "ERROR" : name;
}

Status add_binding(Editor& ed, KeyCode k, CommandFunction fn, Buffer* procedure)
{
    // A key already bound is changed in its own slot, so a key has one slot at most and can be
    // bound anew even when the table is full.
    KeyBinding* slot = find_binding(ed, k);
    if (!slot) {
        int n = binding_count(ed);
        // Slot 299 is never given out. With 298 bindings the new one takes slot 298 and the end
        // mark goes to 299; with 299 bindings the key is refused.
        if (n + 1 >= NBINDS) {
            message_write(ed, "Binding table FULL!");
            return Status::False;
        }
        slot = &ed.bindings.table[static_cast<size_t>(n)];
        slot->code = static_cast<int16_t>(k);
        // The slot after the new one is made the end mark, on which the scans of the table stop.
        ed.bindings.table[static_cast<size_t>(n + 1)] = KeyBinding{};
    }
    // A procedure, when given, wins over fn, and the pointer that does not fit the kind is set to
    // null.
    slot->kind = procedure ? BIND_PROCEDURE : BIND_COMMAND;
    slot->command = procedure ? nullptr : fn;
    slot->procedure = procedure;
    return Status::True;
}

// Removes the slot by moving the last used binding into it.
static void remove_slot(Editor& ed, int i)
{
    int last = binding_count(ed) - 1;
    // The copy comes before the last slot is emptied; when i is the last slot it copies onto
    // itself and is then emptied. With five bindings, removing slot 1 puts slot 4 there, so the
    // order of bindings is not kept. The index must be that of a used slot.
    ed.bindings.table[static_cast<size_t>(i)] = ed.bindings.table[static_cast<size_t>(last)];
    ed.bindings.table[static_cast<size_t>(last)] = KeyBinding{};
}

Status unbind_code(Editor& ed, KeyCode k)
{
    KeyBinding* b = find_binding(ed, k);
    if (!b)
        return Status::False;
    // The distance from the table's start turns the pointer into the slot's index.
    remove_slot(ed, static_cast<int>(b - ed.bindings.table.data()));
    return Status::True;
}

void unbind_buffer(Editor& ed, Buffer* target)
{
    // delete_buffer_record calls this before it frees the buffer, so that no slot of the table is
    // left pointing to it.
    for (int i = 0; ed.bindings.table[static_cast<size_t>(i)].kind != BIND_NONE;) {
        const KeyBinding& b = ed.bindings.table[static_cast<size_t>(i)];
        if (b.kind == BIND_PROCEDURE && b.procedure == target)
            remove_slot(ed, i); // the moved binding is examined in the same slot
        else
            ++i;
    }
}

static void unbind_command(Editor& ed, CommandFunction fn)
{
    // As in unbind_buffer, i stays after a removal, because the slot now holds a binding not yet
    // examined.
    for (int i = 0; ed.bindings.table[static_cast<size_t>(i)].kind != BIND_NONE;) {
        const KeyBinding& b = ed.bindings.table[static_cast<size_t>(i)];
        if (b.kind == BIND_COMMAND && b.command == fn)
            remove_slot(ed, i);
        else
            ++i;
    }
}

Status execute_binding(Editor& ed, const KeyBinding& b, bool f, int n)
{
    switch (b.kind) {
    case BIND_COMMAND:
        // Recorded before the command runs. The command gets n and does its own repeating, while a
        // procedure is repeated here.
        undo_record(ed, UNDO_CMND, 1, 0);
        return b.command(ed, f, n);
    case BIND_PROCEDURE:
        // Stops at the first run that does not succeed and returns its status. With n at 0 or
        // below nothing runs and the result is True.
        for (int i = 0; i < n; ++i) {
            Status s = ed.up.execute_macro_buffer(ed, b.procedure);
            if (s != Status::True)
                return s;
        }
        return Status::True;
    default:
        return Status::True;
    }
}

// Hooks.

Status run_hook(Editor& ed, Hook h)
{
    KeyBinding b = ed.bindings.hooks[h]; // a copy: the hook may change itself
    // A hook that is not set counts as success, so callers need not test for it.
    if (b.kind == BIND_NONE)
        return Status::True;
    // A hook may run a command that fires it again.
    NestedRun nested(ed);
    if (nested.refused())
        return Status::False;
    // A hook is no command key: it records no undo boundary, or $cmdhook
    // would cut every run of typed characters into single-key groups.
    if (b.kind == BIND_COMMAND)
        return b.command(ed, false, 1);
    // Only procedures get here, and that branch of execute_binding records no undo boundary.
    return execute_binding(ed, b, false, 1);
}

Status set_hook_by_name(Editor& ed, Hook h, const std::string& name)
{
    KeyBinding& hook = ed.bindings.hooks[h];
    // An empty name takes the hook off.
    if (name.empty()) {
        hook = KeyBinding{};
        return Status::True;
    }
    // Commands are looked up first, so a command wins over a procedure found by the same name.
    if (CommandFunction fn = find_command(name)) {
        hook = KeyBinding{0, BIND_COMMAND, fn, nullptr};
        return Status::True;
    }
    if (Buffer* b = ed.up.find_procedure(ed, name)) {
        hook = KeyBinding{0, BIND_PROCEDURE, nullptr, b};
        return Status::True;
    }
    // The hook keeps its former binding when the name is not found.
    message_write(ed, "[No such function]");
    return Status::False;
}

// The key argument of the binding commands.
KeyCode get_binding_key(Editor& ed, bool raw)
{
    // In a macro the key comes as text from the macro's next argument, and raw has no effect.
    if (ed.macro.from_macro) {
        std::string token;
        ed.up.read_macro_argument(ed, token);
        return text_to_key(ed, token);
    }
    return raw ? get_key(ed) : get_command_key(ed);
}

static void show_key_text(Editor& ed, KeyCode k)
{
    message_put_text(ed, key_to_text(k));
    ed.term.ops->flush();
}

// Commands.

Status bind_to_key(Editor& ed, bool, int)
{
    CommandFunction fn = prompt_command_name(ed, ": bind-to-key ");
    if (!fn) {
        message_write(ed, "[No such function]");
        return Status::False;
    }
    if (!ed.macro.from_macro) {
        message_put_char(ed, ' ');
        ed.term.ops->flush();
    }
    // This has to be settled before the key is read: for these four it comes from get_key, for all
    // others from get_command_key.
    bool raw = fn == meta_prefix || fn == ctlx_prefix || fn == universal_argument || fn == abort_command;
    KeyCode k = get_binding_key(ed, raw);
    if (!ed.macro.from_macro)
        show_key_text(ed, k);

    // The argument, abort and quote keys live outside the table as well.
    CommandFunction quote = find_command("quote-character");
    KeyCode* special = nullptr;
    if (fn == universal_argument)
        special = &ed.loop.repeat_key;
    else if (fn == abort_command)
        special = &ed.loop.abort_key;
    else if (quote && fn == quote)
        special = &ed.loop.quote_key;
    if (special) {
        // All old keys of this command leave the table first, so that the command is left with the
        // new key alone, the same one the loop's own field holds. For commands without such a
        // field the earlier keys stay bound.
        unbind_command(ed, fn);
        *special = k;
    }
    Status s = add_binding(ed, k, fn, nullptr);
    if (s != Status::True)
        return s;
    if (fn == meta_prefix)
        ed.vars.sterm = ed.vars.isterm = k;
    return Status::True;
}

Status ask_procedure(Editor& ed, const char* prompt, std::string& name, Buffer*& procedure)
{
    Status s = prompt_reply(ed, prompt, name, 126);
    // An aborted prompt is passed on as it is, so the caller can tell it from a name that was not
    // found.
    if (s != Status::True)
        return s;
    procedure = ed.up.find_procedure(ed, name);
    if (!procedure) {
        message_write(ed, "Macro not defined");
        return Status::False;
    }
    return Status::True;
}

Status macro_to_key(Editor& ed, bool, int)
{
    std::string name;
    Buffer* b = nullptr;
    if (Status s = ask_procedure(ed, ": macro-to-key ", name, b); s != Status::True)
        return s;
    if (!ed.macro.from_macro)
        message_write(ed, ": macro-to-key %s ", name.c_str());
    KeyCode k = get_binding_key(ed, false);
    if (!ed.macro.from_macro)
        show_key_text(ed, k);
    // ask_procedure returned True, so b is not null and add_binding makes this a procedure binding
    // despite the null command.
    return add_binding(ed, k, nullptr, b);
}

Status unbind_key(Editor& ed, bool, int)
{
    message_write(ed, ": unbind-key ");
    KeyCode k = get_binding_key(ed, false);
    show_key_text(ed, k);
    // The key has been shown by now, so the user sees which key the message is about.
    if (unbind_code(ed, k) != Status::True) {
        message_write(ed, "[Key not bound]");
        return Status::False;
    }
    return Status::True;
}

Status describe_key(Editor& ed, bool, int)
{
    message_write(ed, ": describe-key ");
    KeyCode k = get_binding_key(ed, false);
    std::string name = binding_name(ed, find_binding(ed, k));
    // An empty name covers both an unbound key and a binding whose name can't be found.
    message_put_text(ed, key_to_text(k) + " " + (name.empty() ? "Not Bound" : name));
    ed.term.ops->flush();
    return Status::True;
}

bool contains_text(const std::string& text, const std::string& part)
{
    // An empty part is found in any text that is not empty, which makes an empty filter list
    // everything.
    return !text.empty() && text.find(part) != std::string::npos;
}

// One line per binding: the name padded to 25 characters (blank after the
// first line) and the key text; a name without bindings stands alone.
static bool list_name(Editor& ed, Buffer* list, const std::string& name, bool is_command, CommandFunction fn,
                      const Buffer* procedure, bool* separator_due)
{
    std::string lead = name;
    // A longer name is not cut; its key text then follows without a gap.
    if (lead.size() < 25)
        lead.resize(25, ' ');
    bool any = false;
    for (const KeyBinding& b : ed.bindings.table) {
        if (b.kind == BIND_NONE)
            break;
        bool match = is_command ? (b.kind == BIND_COMMAND && b.command == fn)
                                : (b.kind == BIND_PROCEDURE && b.procedure == procedure);
        if (!match)
            continue;
        if (append_line(ed, list, lead + key_to_text(b.code)) != Status::True)
            return false;
        // From the second key on the name column is blank, so a name with three keys is written
        // once.
        lead.assign(25, ' ');
        any = true;
    }
    if (separator_due && *separator_due) {
        *separator_due = false;
        if (append_line(ed, list, "") != Status::True)
            return false;
    }
    // The bare name is added only when no key matched.
    return any || append_line(ed, list, name) == Status::True;
}

static Status binding_list(Editor& ed, const std::string* filter)
{
    Buffer* list = find_buffer(ed, "Binding list", true, BUF_HIDDEN);
    // clear_buffer asks no question about a hidden buffer, so the old list is dropped silently.
    if (!list || clear_buffer(ed, list) != Status::True) {
        message_write(ed, "Can not display binding list");
        return Status::False;
    }
    message_write(ed, "[Building binding list]");
    for (int i = 0; i < command_count; ++i) {
        const CommandEntry& e = command_table[i];
        // No filter lists every command; a filter keeps the names that contain it.
        if (filter && !contains_text(e.name, *filter))
            continue;
        if (!list_name(ed, list, e.name, true, e.function, nullptr, nullptr))
            return Status::False;
    }
    bool separator_due = true;
    for (Buffer* b = ed.store.buffer_list; b; b = b->next) {
        // Only buffers whose name begins with a bracket are listed as procedures. The test for an
        // empty name has to come first, as the next one reads its first character.
        if (b->buffer_name.empty() || b->buffer_name[0] != '[')
            continue;
        if (filter && !contains_text(b->buffer_name, *filter))
            continue;
        if (!list_name(ed, list, b->buffer_name, false, nullptr, b, &separator_due))
            return Status::False;
    }
    // The status is kept while the building message is cleared, and then returned.
    Status s = show_buffer_in_window(ed, list);
    clear_message_line(ed);
    return s == Status::True ? Status::True : s;
}

Status describe_bindings(Editor& ed, bool, int) { return binding_list(ed, nullptr); }

Status apropos(Editor& ed, bool, int)
{
    std::string part;
    Status s = prompt_reply(ed, "Apropos string: ", part, 127);
    // Only an abort ends the command. Any other reply goes on with the text read, and an empty one
    // lists all names.
    if (s == Status::Abort)
        return s;
    return binding_list(ed, &part);
}

} // namespace kavro
