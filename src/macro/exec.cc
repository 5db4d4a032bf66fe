// Execution of command lines, macro buffers with their directives, and
// macro files; the line debugger and the report of macro errors.
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "display/display.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "files/file_commands.h"
#include "macro/eval.h"
#include "macro/exec.h"
#include "macro/values.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

// Runs macro text from three sources: single command lines, procedure buffers and macro files. A
// buffer is first copied and scanned for loops, labels and local variables, then walked by line
// index, with directives moving that index or raising the skip level. Plain lines go to the
// command-line runner, which finds a command or another procedure buffer, so the two runners call
// each other recursively. They share the line being read and its cursor in ed.macro, so each level
// saves the caller's pair and puts it back on leaving. The debugger, when on, is asked before a
// line runs.
enum Directive { DIR_IF, DIR_ELSE, DIR_ENDIF, DIR_GOTO, DIR_RETURN, DIR_ENDM, DIR_WHILE, DIR_ENDWHILE, DIR_BREAK, DIR_FORCE };
// In match order: the first name that the text after '!' begins with counts.
const char* const directive_names[] = {"if", "else", "endif", "goto", "return", "endm", "while", "endwhile", "break", "force"};

// The index found is used directly as a Directive value, so the name table and the enum must keep
// the same order. Only the beginning has to match: "endif ; note" gives DIR_ENDIF.
int find_directive(std::string_view text)
{
    for (int i = 0; i < static_cast<int>(std::size(directive_names)); ++i)
        if (text.starts_with(directive_names[i]))
            return i;
    return -1;
}

// For a text of blanks alone the result is its full length, so cutting there leaves an empty
// string and stays in range.
size_t first_nonblank(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return i;
}

// The loops of one buffer execution, found before any of its lines runs.
// Lines are known by their index in a copy of the buffer's text, so that a
// macro that edits its own buffer cannot pull a line from under itself.
struct LoopScan {
    struct Record {
        size_t start;
        // Index of the !endwhile line; a !break record gets the same end as the loop around it.
        size_t end = 0;
        bool is_while;
    };
    std::vector<std::string> lines;
    std::vector<Record> records;
    // The mapped values are positions in records, not line numbers.
    std::unordered_map<size_t, size_t> by_start;     // !while and !break lines
    std::unordered_map<size_t, size_t> while_by_end; // !endwhile lines
    std::vector<size_t> labels;                      // lines starting with '*'
    // Counted before anything runs, so the variable table has room even for a local in a branch
    // that is not taken.
    int locals = 0;
};

// Builds the loop records; on failure gives the message and the line index.
const char* scan_loops(Buffer* b, LoopScan& scan, size_t& where)
{
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next)
        scan.lines.push_back(lp->str());
    // Stack of records still without an end. A !break is pushed only on top of an open loop, so
    // the bottom entry is a !while whenever the stack is not empty.
    std::vector<size_t> open;
    bool in_body = false;
    for (size_t k = 0; k < scan.lines.size(); ++k) {
        std::string_view text = scan.lines[k];
        // Tested before blanks are removed: a label that !goto can find must have its '*' in the
        // first column.
        if (!text.empty() && text[0] == '*')
            scan.labels.push_back(k);
        text.remove_prefix(first_nonblank(text));
        if (text.empty())
            continue;
        // Lines between store-procedure and !endm belong to the procedure being stored. Its loops
        // are matched when that procedure itself runs, so they must not mix with the loops here.
        if (in_body) {
            if (text.starts_with("!endm"))
                in_body = false;
            continue;
        }
        if (text.starts_with("store-procedure")) {
            in_body = true;
            continue;
        }
        if (text.starts_with("local")) {
            ++scan.locals;
            continue;
        }
        if (text[0] != '!')
            continue;
        where = k;
        if (text.starts_with("!wh")) {
            open.push_back(scan.records.size());
            scan.records.push_back({k, 0, true});
        } else if (text.starts_with("!br")) {
            if (open.empty())
                return "%%!BREAK outside of any !WHILE loop";
            open.push_back(scan.records.size());
            scan.records.push_back({k, 0, false});
        } else if (text.starts_with("!endw")) {
            if (open.empty())
                return "%%!ENDWHILE with no preceding !WHILE";
            // Closes the innermost loop and the breaks inside it. With !while on 0, !break on 2
            // and !endwhile on 4, the break is popped first and gets end 4, then the !while gets
            // end 4 and stops the popping.
            for (bool done = false; !done && !open.empty();) {
                LoopScan::Record& r = scan.records[open.back()];
                open.pop_back();
                r.end = k;
                done = r.is_while;
            }
        }
    }
    if (!open.empty()) {
        where = scan.lines.size();
        return "%%!WHILE with no matching !ENDWHILE";
    }
    // The maps wait until here because ends are known only after the whole pass. Breaks stay out
    // of while_by_end, since they share their loop's end and !endwhile has to find the loop.
    for (size_t k = 0; k < scan.records.size(); ++k) {
        scan.by_start.emplace(scan.records[k].start, k);
        if (scan.records[k].is_while)
            scan.while_by_end.emplace(scan.records[k].end, k);
    }
    return nullptr;
}

// Runs a command with the prompts at the keyboard and the messages shown.
Status run_interactive(Editor& ed, CommandFunction fn)
{
    // The three flags are put back whatever the command returns, so the macro goes on reading its
    // arguments from its own line. A null function gives False.
    MacroState& m = ed.macro;
    bool from = m.from_macro, discmd = ed.vars.discmd, disinp = ed.vars.disinp;
    m.from_macro = false;
    ed.vars.discmd = ed.vars.disinp = true;
    Status s = fn ? fn(ed, false, 1) : Status::False;
    m.from_macro = from;
    ed.vars.discmd = discmd;
    ed.vars.disinp = disinp;
    return s;
}

// Clearing from_macro makes the prompt ask the user; otherwise the answer would be taken from the
// macro line being debugged.
Status reply_at_keyboard(Editor& ed, const std::string& prompt, std::string& answer)
{
    MacroState& m = ed.macro;
    bool from = m.from_macro, disinp = ed.vars.disinp;
    m.from_macro = false;
    ed.vars.disinp = true;
    Status s = prompt_reply(ed, prompt, answer, static_cast<int>(TOKEN_SIZE));
    m.from_macro = from;
    ed.vars.disinp = disinp;
    return s;
}

// STEP_OVER comes with debugging switched off for the line about to run; execute_macro_buffer must
// switch it on again afterwards.
enum StepResult { STEP_RUN, STEP_ABORT, STEP_OVER };

// One debugger step before a line runs.
StepResult debug_step(Editor& ed, Buffer* b, const std::string& line)
{
    MacroState& m = ed.macro;
    // The outer loop builds the prompt anew, running the tracked expression again; the inner one
    // only shows the prompt again, after help or an evaluated expression.
    for (;;) {
        std::string prompt = "<<<";
        if (!m.track_command.empty()) {
            // run_command_line overwrites the status, so it is kept aside; otherwise watching an
            // expression could change what the macro itself sees.
            bool status = ed.vars.status;
            run_command_line(ed, m.track_command);
            ed.vars.status = status;
            prompt += "[=" + user_variable_value(ed, "track") + "]";
        }
        prompt += b->buffer_name + ":" + line + ">>>";
        bool again = true;
        while (again) {
            again = false;
            size_t width = ed.term.cols > 1 ? static_cast<size_t>(ed.term.cols - 1) : 1;
            message_force(ed, prompt.substr(0, width));
            update_display(ed, 1);
            KeyCode k;
            do
                k = get_key(ed);
            while (k & KEY_MOUSE);
            const KeyBinding* kb = find_binding(ed, k);
            // The key bound to meta_prefix ends debugging and lets this line and the following
            // ones run.
            if (kb && kb->kind == BIND_COMMAND && kb->command == meta_prefix) {
                ed.vars.debug = false;
                return STEP_RUN;
            }
            if (k == ed.loop.abort_key)
                return STEP_ABORT;
            switch (k) {
            case ' ': return STEP_RUN;
            // With debugging off, procedures called from this line are not traced either.
            case 's':
                ed.vars.debug = false;
                return STEP_OVER;
            case '?':
                prompt = "(e)val exp, (c/x)ommand, (t)rack exp, (^G)abort, <SP>exec, <META> stop debug";
                again = true;
                break;
            case 'c': run_interactive(ed, find_command("execute-command-line")); break;
            case 'x': {
                bool status = ed.vars.status;
                run_interactive(ed, find_command("execute-named-command"));
                ed.vars.status = status;
                break;
            }
            // The expression is evaluated by an ordinary set command, so its value passes through
            // %track. The result stays on the message line until a key is pressed.
            case 'e': {
                std::string exp;
                if (reply_at_keyboard(ed, "Exp:", exp) == Status::Abort)
                    break;
                bool status = ed.vars.status;
                run_command_line(ed, "set %track " + exp);
                ed.vars.status = status;
                message_force(ed, " = [" + user_variable_value(ed, "track") + "]");
                update_display(ed, 1);
                get_key(ed);
                again = true;
                break;
            }
            case 't': {
                std::string exp;
                // Only the command is stored here; the outer loop runs it at once for the next
                // prompt and again at each later step.
                if (reply_at_keyboard(ed, "Exp: ", exp) != Status::Abort)
                    m.track_command = "set %track " + exp;
                break;
            }
            default: ring_bell(ed); break;
            }
        }
    }
}

} // namespace

// A procedure is a buffer with brackets in its name: foo is looked up as "[foo]".
Buffer* find_procedure(Editor& ed, const std::string& name) { return find_buffer(ed, "[" + name + "]", false, 0); }

// The number counts from 1, while the scan's indexes count from 0, so callers add one.
static void report_error_at(Editor& ed, const std::string& message, Buffer* b, int32_t number)
{
    ed.loop.macro_error_pending = true;
    // A line feed first: the host files the message shown so far.
    move_cursor(ed, ed.term.rows, 0);
    ed.term.ops->put_char('\n');
    std::string text;
    // A percent sign is dropped and the character after it kept, so "%%Macro Failed" is shown as
    // "%Macro Failed"; one at the very end stays.
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '%' && i + 1 < message.size())
            ++i;
        text.push_back(message[i]);
    }
    text += " in < " + b->buffer_name + "> at line " + int_to_string(number);
    message_force(ed, text);
    // and another after it: the place is filed too, so that the history
    // shown before the next command holds it even when later messages
    // (the files read after a start-up file) take the line.
    ed.term.ops->put_char('\n');
}

// While lines are being skipped this does nothing and reports True, which lets the buffer loop
// hand over plain lines without a test of its own. Once exec_line is exchanged, each return must
// go through restore, or the caller would go on reading in the wrong line.
Status run_command_line(Editor& ed, std::string_view text)
{
    MacroState& m = ed.macro;
    if (m.skip_level != 0)
        return Status::True;
    // The text may lie in exec_line itself (the rest of a !force line), so
    // it is copied before exec_line changes.
    std::string line(text);
    std::string saved_line = std::exchange(m.exec_line, std::move(line));
    size_t saved_cursor = m.exec_cursor;
    bool saved_from = m.from_macro;
    auto restore = [&](Status s) {
        m.exec_line = std::move(saved_line);
        m.exec_cursor = saved_cursor;
        m.from_macro = saved_from;
        return s;
    };
    m.exec_cursor = 0;
    // The flags left by the previous command move to last_command_flags before the new command
    // runs, so it can tell what came before it.
    ed.loop.last_command_flags = ed.loop.this_command_flags;
    ed.loop.this_command_flags = 0;

    std::string name;
    Status s = read_argument(ed, name);
    if (s != Status::True)
        return restore(s);
    bool f = false;
    int n = 1;
    // A first value that is not a word is the numeric argument, and the name follows it: "3 foo"
    // gives f true, n 3 and the name foo. Without a number f is false and n is 1.
    if (token_class(name) != TOK_WORD) {
        f = true;
        n = limit_argument(ed, string_to_int(evaluate_token(ed, name).value_or("")));
        // value_or hides a failed evaluation as an empty string, so the flag has to be asked
        // before n is used.
        if (m.eval_too_deep)
            return restore(Status::Abort);
        s = read_argument(ed, name);
        if (s != Status::True)
            return restore(s);
    }
    // Commands are looked up first, so a procedure with a command's name is not reached from here.
    // A command receives n as an argument; a procedure is instead run n times.
    if (CommandFunction fn = find_command(name)) {
        m.from_macro = true;
        s = run_transaction(ed, [&] { return fn(ed, f, n); });
        ed.vars.status = s == Status::True;
        return restore(s);
    }
    Buffer* b = find_procedure(ed, name);
    if (!b) {
        message_write(ed, "[No such function]");
        return restore(Status::False);
    }
    m.from_macro = true;
    s = Status::True;
    // The first failing run stops the repetition; with n zero or negative nothing runs and the
    // status is True.
    for (int i = 0; i < n && s == Status::True; ++i)
        s = execute_macro_buffer(ed, b);
    ed.vars.status = s == Status::True;
    return restore(s);
}

// Setup is undone in layers: leave resets the skip level and the running count, end also drops the
// variable table, finish also restores the caller's line. A return must use the one that matches
// how far setup has come.
Status execute_macro_buffer(Editor& ed, Buffer* b)
{
    MacroState& m = ed.macro;
    NestedRun nested(ed);
    if (nested.refused())
        return Status::False;
    ed.host.busy_tick(1); // a procedure call is a turn of the macro's loops too
    m.skip_level = 0;
    ++b->exec_count;
    auto leave = [&](Status s) {
        m.skip_level = 0;
        --b->exec_count;
        return s;
    };

    LoopScan scan;
    size_t where = 0;
    // Loop errors are found before the first line runs, so a buffer with unmatched loops has no
    // partial effect.
    if (const char* error = scan_loops(b, scan, where)) {
        report_error_at(ed, error, b, static_cast<int32_t>(where + 1));
        return leave(Status::False);
    }
    // Calling a procedure by name has already shifted the flags. Moving them back lets its first
    // command see the flags of the command before the call, as if the call were not there.
    ed.loop.this_command_flags = ed.loop.last_command_flags;

    if (b->param_count < 0)
        b->param_count = 0;
    auto table = std::make_unique<VariableTable>();
    // Read before the push, since afterwards the innermost table would be this one itself.
    table->outer = m.innermost_table();
    table->owner = b;
    table->slots.resize(static_cast<size_t>(scan.locals + b->param_count));
    m.tables.push_back(std::move(table));
    auto end = [&](Status s) {
        m.tables.pop_back();
        return leave(s);
    };

    // Parameters take their values from the calling line.
    std::vector<std::string> params = b->param_names;
    // The names were copied because evaluating an argument can run other macros. Values are taken
    // in the order of the names, and the first failed read ends the call before any line runs.
    for (const std::string& name : params) {
        std::string answer;
        Status s = prompt_reply(ed, "Argument: ", answer, static_cast<int>(TOKEN_SIZE));
        if (s != Status::True)
            return end(s);
        VariableRef ref = find_variable(ed, name, SCOPE_LOCAL);
        set_variable(ed, ref, answer);
    }
    // The caller's line goes on after this execution, so directives work
    // on a line of their own.
    std::string caller_line = m.exec_line;
    // Saved only now, with the cursor already past the arguments, so the caller does not read them
    // a second time.
    size_t caller_cursor = m.exec_cursor;
    bool step_over = false; // the debugger's step-over key was used
    auto finish = [&](Status s) {
        if (step_over)
            ed.vars.debug = true;
        m.exec_line = std::move(caller_line);
        m.exec_cursor = caller_cursor;
        return end(s);
    };
    const size_t count = scan.lines.size();
    auto error_end = [&](const std::string& message, size_t k) {
        report_error_at(ed, message, b, static_cast<int32_t>(k + 1));
        return finish(Status::False);
    };

    // The line k failed: it is shown where it stands.
    auto macro_failure = [&](Status s, size_t k) {
        // The failing line is looked up by number in the live buffer, because the scan holds only
        // copies of the text. Windows of the current screen showing the buffer are moved there,
        // and so is the buffer's own position.
        Line* lp = line_at_number(b, static_cast<int32_t>(k + 1));
        for (TextWindow* w = ed.current_screen()->first_window; w; w = w->next)
            if (w->buffer == b) {
                w->dot_line = lp;
                w->dot_offset = 0;
                w->flags |= WIN_HARD;
            }
        b->dot_line = lp;
        b->dot_offset = 0;
        report_error_at(ed, "%%Macro Failed", b, static_cast<int32_t>(k + 1));
        return finish(s);
    };

    std::string line;
    // Directives jump by setting k, and the loop's increment then moves on, so a jump lands on the
    // line after the one assigned.
    for (size_t k = 0; k < count; ++k) {
        if (step_over)
            ed.vars.debug = true; // traced again after the stepped-over line
        // An exit request ends the run with True, so the calling macros do not report a failure
        // while they unwind.
        if (ed.loop.exit_requested)
            return finish(Status::True);
        const std::string& raw = scan.lines[k];
        // Set again for each line, because a procedure called by the previous line left its own
        // place here.
        m.running = b;
        m.running_line = static_cast<int32_t>(k + 1);
        line.assign(raw, first_nonblank(raw));
        if (line.empty() || line[0] == ';')
            continue;
        if (ed.vars.debug && !m.storing_procedure && m.skip_level == 0) {
            StepResult r = debug_step(ed, b, line);
            if (r == STEP_ABORT)
                return error_end("[Macro aborted]", k);
            if (r == STEP_OVER)
                step_over = true;
        }
        int directive = -1;
        if (line[0] == '!') {
            directive = find_directive(std::string_view(line).substr(1));
            if (directive < 0)
                return error_end("%%Unknown Directive", k);
            // Handled before the storing test, so !endm ends the stored body instead of being
            // appended to it.
            if (directive == DIR_ENDM) {
                m.storing_procedure = false;
                m.store_target = nullptr;
                continue;
            }
        }
        // While a body is being stored, its directives and labels are appended as text and not
        // obeyed. The target is looked up each time, as it must still be in the buffer list to be
        // written to.
        if (m.storing_procedure) {
            if (!m.store_target || !buffer_in_list(ed, m.store_target) ||
                append_line(ed, m.store_target, line) != Status::True)
                return error_end("Out of memory while storing macro", k);
            continue;
        }
        if (line[0] == '*')
            continue;
        if (directive < 0) {
            Status s = run_command_line(ed, line);
            if (s != Status::True)
                return macro_failure(s, k);
            continue;
        }

        // The directive's arguments are read from exec_line like those of a command; reading the
        // first word away leaves the cursor on them.
        m.exec_line = line;
        m.exec_cursor = 0;
        read_raw_token(ed, TOKEN_SIZE); // the directive word
        auto record = [&](const std::unordered_map<size_t, size_t>& map) -> LoopScan::Record* {
            auto it = map.find(k);
            return it == map.end() ? nullptr : &scan.records[it->second];
        };
        const bool running = m.skip_level == 0;
        std::string value;
        switch (directive) {
        case DIR_IF:
            // A skipped !if only adds a level, so its !endif is paired correctly. After a false
            // !if (1), an inner !if gives 2, its !endif 1, and the outer !else then brings 0 and
            // lines run again.
            if (!running) {
                ++m.skip_level;
                break;
            }
            // A condition without a value ends the macro quietly with True; only Abort is reported
            // as a failure.
            if (Status s = read_argument(ed, value); s != Status::True)
                return s == Status::Abort ? macro_failure(s, k) : finish(Status::True);
            if (!string_truth(value))
                m.skip_level = 1;
            break;
        case DIR_ELSE:
            if (running)
                m.skip_level = 1;
            else if (m.skip_level == 1)
                m.skip_level = 0;
            break;
        case DIR_ENDIF:
            if (!running)
                --m.skip_level;
            break;
        case DIR_GOTO: {
            if (!running)
                break;
            ed.host.busy_tick(1);
            std::string label = read_raw_token(ed, TOKEN_SIZE);
            // Labels match by their beginning and in buffer order: "!goto end" stops at "*ending"
            // if that comes before "*end". They were collected beforehand, so a jump may go
            // forward as well as back.
            auto target = std::find_if(scan.labels.begin(), scan.labels.end(), [&](size_t l) {
                return std::string_view(scan.lines[l]).substr(1).starts_with(label);
            });
            if (target == scan.labels.end())
                return error_end("%%No such label", k);
            k = *target;
            break;
        }
        case DIR_RETURN:
            if (!running)
                break;
            // If the argument has no value, rval keeps what it held before; &call hands rval on as
            // its result.
            if (Status s = read_argument(ed, value); s == Status::True)
                ed.vars.rval = value;
            else if (s == Status::Abort)
                return macro_failure(s, k);
            return finish(Status::True);
        case DIR_WHILE: {
            LoopScan::Record* r = record(scan.by_start);
            // A skipped loop does not read its condition but jumps to its end at once, so
            // directives inside it do not touch the skip level.
            if (running) {
                if (Status s = read_argument(ed, value); s != Status::True)
                    return s == Status::Abort ? macro_failure(s, k) : finish(Status::True);
                if (string_truth(value))
                    break;
            }
            if (!r || !r->is_while)
                return error_end("%%Internal While loop error", k);
            k = r->end;
            break;
        }
        case DIR_ENDWHILE: {
            if (!running) {
                --m.skip_level;
                break;
            }
            ed.host.busy_tick(1);
            LoopScan::Record* r = record(scan.while_by_end);
            if (!r)
                return error_end("%%Internal While loop error", k);
            k = r->start - 1; // the loop's condition is read again
            break;
        }
        case DIR_BREAK: {
            if (!running)
                break;
            LoopScan::Record* r = record(scan.by_start);
            if (!r || r->is_while)
                return error_end("%%Internal While loop error", k);
            // A taken !if adds no skip level, so leaving from inside one needs no cleaning up.
            k = r->end;
            break;
        }
        case DIR_FORCE:
            // The returned status is dropped, so a failing command does not end the macro; the
            // macro can still look at the status the command left.
            if (running)
                run_command_line(ed, std::string_view(m.exec_line).substr(m.exec_cursor));
            break;
        default: break;
        }
    }
    return finish(Status::True);
}

Status execute_macro_file(Editor& ed, const std::string& path)
{
    Buffer* b = new_file_buffer(ed, path);
    if (!b)
        return Status::False;
    b->modes = MODE_VIEW;
    Buffer* current = ed.store.current_buffer;
    // The read goes into the current buffer, so the new one takes that place for the time of the
    // read. Both swapped values are restored before the status is looked at.
    ed.store.current_buffer = b;
    const Buffer* reading = std::exchange(ed.macro.reading_to_run, b);
    Status s = read_into_buffer(ed, path, false);
    ed.macro.reading_to_run = reading;
    ed.store.current_buffer = current;
    if (s != Status::True)
        return s;
    s = execute_macro_buffer(ed, b);
    if (s != Status::True)
        return s;
    // The buffer is dropped only after success, leaving a failed macro to be looked at. The macro
    // may have shown or deleted its own buffer, hence both tests.
    if (b->window_count == 0 && buffer_in_list(ed, b))
        delete_buffer_record(ed, b);
    return Status::True;
}

Status read_macro_argument(Editor& ed, std::string& value) { return read_argument(ed, value); }

bool set_variable_by_name(Editor& ed, const std::string& name, const std::string& value)
{
    VariableRef ref = find_variable(ed, name, SCOPE_SET);
    if (ref.kind == VAR_NONE)
        return false;
    // The result is not passed on: true means the variable was found or made, not that it took the
    // value.
    set_variable(ed, ref, value);
    return true;
}

} // namespace kavro
