// The variable commands, the listings of variables and functions, and the
// commands that run command lines, procedures, buffers and files.
#include "macro/macro_commands.h"

#include "display/display.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "editor/windows.h"
#include "macro/eval.h"
#include "macro/exec.h"
#include "macro/startup_files.h"
#include "macro/values.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

constexpr size_t VAR_NAME_SIZE = USER_NAME_MAX + 1; // 16 characters, the sigil included

// The variable name of set, global, local and display.
Status variable_name(Editor& ed, const char* prompt, std::string& name)
{
    // In a macro the token is taken unevaluated, since the name is wanted and not the value behind
    // it. This path returns True even for an empty name and leaves that to the lookup.
    if (ed.macro.from_macro) {
        name = read_raw_token(ed, VAR_NAME_SIZE);
        return Status::True;
    }
    return prompt_reply(ed, prompt, name, static_cast<int>(VAR_NAME_SIZE));
}

// Reports a failed lookup itself, so callers just test for VAR_NONE and return.
VariableRef named_variable(Editor& ed, const std::string& name, VarScope scope)
{
    VariableRef ref = find_variable(ed, name, scope);
    if (ref.kind == VAR_NONE)
        message_write(ed, "%%No such variable as '%s'", name);
    return ref;
}

// The reference must have passed the VAR_NONE test, because a kind other than VAR_ENV is read from
// its table. A slot without a value shows as ERROR.
std::string variable_value(Editor& ed, const VariableRef& ref)
{
    if (ref.kind == VAR_ENV)
        return env_variable_get(ed, ref.index);
    const auto& v = ref.table->slots[static_cast<size_t>(ref.index)].value;
    return v ? *v : "ERROR";
}

// The echo of an assignment while debugging; false when aborted.
bool debug_echo(Editor& ed, const std::string& text)
{
    message_force(ed, "(((" + text + ")))");
    update_display(ed, 1);
    if (get_key(ed) == ed.loop.abort_key) {
        message_write(ed, "[Macro aborted]");
        return false;
    }
    return true;
}

// Shared by global and local: looks the name up in the given scope and assigns an empty string.
// The assignment precedes the echo, so aborting there returns False but does not undo it.
Status declare(Editor& ed, const char* prompt, VarScope scope, const char* echo)
{
    std::string name;
    Status s = variable_name(ed, prompt, name);
    if (s != Status::True)
        return s;
    VariableRef ref = named_variable(ed, name, scope);
    if (ref.kind == VAR_NONE)
        return Status::False;
    s = set_variable(ed, ref, "");
    if (ed.vars.debug && !debug_echo(ed, std::string(echo) + name))
        return Status::False;
    return s;
}

// Fills up to 14 characters, so %x gets 12 blanks. Longer names are kept whole, and the value then
// follows without a gap.
std::string padded(std::string s)
{
    if (s.size() < 14)
        s.resize(14, ' ');
    return s;
}

// Finds or creates the hidden buffer and empties it, so a new listing replaces the last one of
// that name. Null comes back after the failure message.
Buffer* listing_buffer(Editor& ed, const char* name, const char* failure)
{
    Buffer* b = find_buffer(ed, name, true, BUF_HIDDEN);
    if (!b || clear_buffer(ed, b) != Status::True) {
        message_write(ed, failure);
        return nullptr;
    }
    return b;
}

Status show_listing(Editor& ed, Buffer* b)
{
    show_buffer_in_window(ed, b);
    clear_message_line(ed);
    return Status::True;
}

// Stops at the first run that does not return True and passes that status on. With n at 0 or below
// nothing runs and the result is True.
Status run_times(Editor& ed, Buffer* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (Status s = execute_macro_buffer(ed, b); s != Status::True)
            return s;
    return Status::True;
}

} // namespace

Status argument_or_value(Editor& ed, bool f, int n, int size, std::string& value)
{
    if (f) {
        value = int_to_string(n);
        return Status::True;
    }
    Status s = prompt_reply(ed, "Value: ", value, size);
    return s == Status::Abort ? s : Status::True;
}

Status set(Editor& ed, bool f, int n)
{
    std::string name;
    Status s = variable_name(ed, "Variable to set: ", name);
    if (s != Status::True)
        return s;
    // The name is checked before the value is asked for, and an abort at the value prompt leaves
    // the variable untouched.
    VariableRef ref = named_variable(ed, name, SCOPE_SET);
    if (ref.kind == VAR_NONE)
        return Status::False;
    std::string value;
    s = argument_or_value(ed, f, n, static_cast<int>(TOKEN_SIZE), value);
    if (s == Status::Abort)
        return s;
    s = set_variable(ed, ref, value);
    // The echo comes after the assignment, so aborting it returns False without undoing the
    // change. %track is assigned with no echo and no wait for a key.
    if (ed.vars.debug && name != "%track" && !debug_echo(ed, name + " <- " + value))
        return Status::False;
    return s;
}

Status global(Editor& ed, bool, int)
{
    return declare(ed, "Global variable to declare: ", SCOPE_SET, "Globally declare ");
}

Status local(Editor& ed, bool, int)
{
    return declare(ed, "Local variable to declare: ", SCOPE_LOCAL, "Locally declare ");
}

Status display(Editor& ed, bool, int)
{
    std::string name;
    Status s = variable_name(ed, "Variable to display: ", name);
    if (s != Status::True)
        return s;
    VariableRef ref = named_variable(ed, name, SCOPE_DISPLAY);
    if (ref.kind == VAR_NONE)
        return Status::False;
    message_force(ed, name + " = " + variable_value(ed, ref));
    update_display(ed, 1);
    return Status::True;
}

// Lists the environment variables first, then the user tables from the back of the list to the
// front, each under a heading. If a line cannot be added, it returns False and the partial listing
// is not shown.
Status describe_variables(Editor& ed, bool, int)
{
    Buffer* b = listing_buffer(ed, "Variable list", "Can not display variable list");
    if (!b)
        return Status::False;
    message_write(ed, "[Building variable list]");
    auto add = [&](const std::string& line) { return append_line(ed, b, line) == Status::True; };
    for (int i = 0; i < env_variable_count(); ++i)
        if (!add(padded(std::string("$") + env_variable_name(i)) + env_variable_get(ed, i)))
            return Status::False;
    for (auto it = ed.macro.tables.rbegin(); it != ed.macro.tables.rend(); ++it) {
        const VariableTable& t = **it;
        std::string header = "----- ";
        if (t.owner) {
            header += "Defined in " + t.owner->buffer_name;
            // A procedure [sum] with parameters a and b is headed Defined in [sum](a, b); without
            // parameters the parentheses are left out.
            if (t.owner->param_count > 0) {
                header += "(";
                for (size_t k = 0; k < t.owner->param_names.size(); ++k)
                    header += (k ? ", " : "") + t.owner->param_names[k];
                header += ")";
            }
        } else {
            header += "Global User Variables";
        }
        if (!add("") || !add(header + " -----"))
            return Status::False;
        for (int k = 0; k < t.used; ++k) {
            const UserVariable& v = t.slots[static_cast<size_t>(k)];
            if (!add(padded("%" + v.name) + (v.value ? *v.value : "ERROR")))
                return Status::False;
        }
    }
    return show_listing(ed, b);
}

Status describe_functions(Editor& ed, bool, int)
{
    Buffer* b = listing_buffer(ed, "Function list", "Can not display function list");
    if (!b)
        return Status::False;
    message_write(ed, "[Building function list]");
    for (int i = 0; i < function_count(); ++i)
        if (append_line(ed, b, std::string("&") + function_name(i)) != Status::True)
            return Status::False;
    if (append_line(ed, b, "") != Status::True)
        return Status::False;
    return show_listing(ed, b);
}

Status execute_command_line(Editor& ed, bool, int)
{
    std::string line;
    Status s = prompt_reply(ed, ": ", line, static_cast<int>(TOKEN_SIZE));
    if (s != Status::True)
        return s;
    // Reset so that the typed line does not start under a skip level left by earlier execution.
    ed.macro.skip_level = 0;
    return run_command_line(ed, line);
}

// From a macro the command name is the value of the next token; otherwise it is asked for with
// completion. The arguments f and n go through to the command found.
Status execute_named_command(Editor& ed, bool f, int n)
{
    MacroState& m = ed.macro;
    CommandFunction fn = nullptr;
    if (m.from_macro) {
        // A token that cannot be evaluated and one whose value is ERROR take the same way out,
        // with no message from here.
        std::string value = evaluate_token(ed, read_raw_token(ed, TOKEN_SIZE)).value_or("ERROR");
        if (value == "ERROR")
            return Status::False;
        fn = find_command(value);
    } else {
        std::string name;
        Status s = prompt_complete(ed, ": ", "", COMPLETE_COMMAND, 128, name);
        if (s != Status::True)
            return s;
        fn = find_command(name);
    }
    if (!fn) {
        message_write(ed, "[No such function]");
        return Status::False;
    }
    // The command asks its questions at the keyboard.
    bool saved = m.from_macro;
    m.from_macro = false;
    Status s = fn(ed, f, n);
    // Restored whatever the command returned, so that later prompts of the macro read from its
    // line again.
    m.from_macro = saved;
    return s;
}

Status execute_procedure(Editor& ed, bool, int n)
{
    std::string name;
    Status s = prompt_reply(ed, "Execute procedure: ", name, static_cast<int>(TOKEN_SIZE));
    if (s != Status::True)
        return s;
    Buffer* b = find_procedure(ed, name);
    if (!b) {
        message_write(ed, "No such procedure");
        return Status::False;
    }
    return run_times(ed, b, n);
}

Status execute_buffer(Editor& ed, bool, int n)
{
    Buffer* cb = ed.current_buffer();
    Buffer* b = prompt_buffer(ed, "Execute buffer: ", cb ? cb->buffer_name : "", false);
    if (!b)
        return Status::Abort;
    return run_times(ed, b, n);
}

Status execute_file(Editor& ed, bool, int n)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string name;
    Status s;
    // The file-name prompt is used just outside macros and with kbd.mode at KBD_STOP; in other
    // cases the plain prompt asks.
    if (ed.macro.from_macro || ed.kbd.mode != KBD_STOP)
        s = prompt_reply(ed, "File to execute: ", name, 127);
    else
        s = prompt_file_name(ed, "File to execute: ", name);
    if (s != Status::True)
        return s;
    std::string path = find_file_on_path(ed, name, true);
    // The name setup is tried as given and then as setup.cmd. A dot anywhere rules out the second
    // try, even one in the directory part, as in ../setup.
    if (path.empty() && name.find('.') == std::string::npos)
        path = find_file_on_path(ed, name + ".cmd", true);
    if (path.empty()) {
        if (!ed.macro.from_macro)
            message_write(ed, "%%No such file as %s", name);
        return Status::False;
    }
    for (int i = 0; i < n; ++i)
        if (Status r = execute_macro_file(ed, path); r != Status::True)
            return r;
    return Status::True;
}

// Opens the definition of a procedure: prepares the buffer [name], reads the parameter names from
// the rest of the line and makes the buffer the store target. The body is not read here. Outside a
// macro it returns False at once.
Status store_procedure(Editor& ed, bool, int)
{
    MacroState& m = ed.macro;
    if (!m.from_macro)
        return Status::False;
    std::string name = read_raw_token(ed, 126);
    Buffer* b = find_buffer(ed, "[" + name + "]", true, BUF_HIDDEN);
    // A procedure that is running keeps its text until it ends.
    if (!b || b->exec_count != 0 || clear_buffer(ed, b) != Status::True) {
        message_write(ed, "Can not create macro");
        return Status::False;
    }
    // The buffer may come from an earlier definition, whose parameters must not mix with the new
    // ones.
    b->param_count = 0;
    b->param_names.clear();
    // Stops at an empty token or a comment, so a b ; adds leaves the parameters a and b. The count
    // goes up with each name to stay equal to the size of param_names.
    for (;;) {
        std::string param = read_raw_token(ed, USER_NAME_MAX);
        if (param.empty() || param[0] == ';')
            break;
        b->param_names.push_back(param);
        ++b->param_count;
    }
    // Set last, so a definition refused above leaves the storing state as it was.
    m.store_target = b;
    m.storing_procedure = true;
    return Status::True;
}

} // namespace kavro
