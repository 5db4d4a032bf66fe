/*
 * Runs outside programs for the editor and brings their output back into buffers. Each command
 * checks restricted mode first, asks for its text where it takes one, then goes through
 * launch_program, which builds the command line and hands it to the host. Piping and filtering
 * pass text through temporary files, which are read after the program ends and then removed. They
 * stay when the launch has an open outcome, so callers must tell that case from a launch refused
 * before anything started.
 */
#include "commands/programs.h"

#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "editor/file_system.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "files/crypt.h"
#include "files/file_commands.h"
#include "files/file_io.h"
#include "files/file_names.h"
#include "text/line_edit.h"
#include "text/text_store.h"

namespace kavro {

namespace {

// ask_command accepts one character less than this, so up to 255.
constexpr int REPLY_SIZE = 256;
// Longest part of the "ShellExecOption" setting that is used; the rest is cut off.
constexpr size_t MAX_OPTION = 9;

// A name the editor itself puts into a command line, quoted when it holds
// anything but the characters of plain path names.
std::string quoted_name(const std::string& name)
{
    // A blank is not a plain character, so a name such as a b.txt comes back in quotes and stays
    // one word for the shell. An empty name comes back unquoted.
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string_view("/\\:._-+").find(c) != std::string_view::npos;
        if (!plain)
            return '"' + name + '"';
    }
    return name;
}

// The directory of the current buffer's file: empty for the editor's own
// (no file name, or a name without a directory part).
std::string buffer_directory(Editor& ed)
{
    const std::string& name = ed.current_buffer()->file_name;
    FileSystem* fs = ed.host.file_system();
    const char* seps = fs ? fs->separators() : "/";
    size_t at = name.find_last_of(seps);
    if (at == std::string::npos)
        return "";
    // A file right under the root keeps its separator: /a.c gives / and not the empty string,
    // which would mean no directory.
    if (at == 0)
        return name.substr(0, 1);
    // /src/a.c gives /src, while c:\a.txt is first cut to c: and then gets its separator back.
    std::string dir = name.substr(0, at);
    if (dir.back() == ':') // a drive's root
        dir += name[at];
    return dir;
}

bool directory_exists(Editor& ed, const std::string& dir)
{
    FileSystem* fs = ed.host.file_system();
    FileInfo info;
    // Without a file system there is nothing to ask, so the directory counts as present and the
    // launch goes on.
    return !fs || (fs->stat(dir, info, true) == 0 && info.is_dir);
}

// Appends a piece to the command line; false when the line would grow too long.
bool add_to_line(std::string& line, const std::string& piece)
{
    // Checked before appending, so a refused piece leaves the line as it was. A line of exactly
    // 511 characters still passes.
    if (line.size() + piece.size() > MAX_COMMAND_LINE)
        return false;
    line += piece;
    return true;
}

void remove_file(Editor& ed, const std::string& name)
{
    if (FileSystem* fs = ed.host.file_system())
        fs->unlink(name);
}

bool make_temp(Editor& ed, std::string& name)
{
    // The message is written here, so callers just clean up and return.
    if (ed.host.make_temp_file(name))
        return true;
    message_write(ed, "[Cannot make a temporary file]");
    return false;
}

Status launch_status(int result) { return to_status(result == LAUNCH_DONE); }

// The command text: one longer than the prompt or a macro argument holds is
// refused, never run cut short.
Status ask_command(Editor& ed, const char* prompt, std::string& answer)
{
    bool macro = ed.macro.from_macro;
    // Cleared first, so that a cut left from an earlier prompt is not blamed on this answer.
    ed.macro.argument_cut = false;
    // The prompt gets more room than is accepted, so that an overlong answer shows itself by its
    // length: 255 characters pass, 256 are refused.
    Status s = prompt_reply(ed, prompt, answer, REPLY_SIZE + 1);
    if (s == Status::True && ((macro && ed.macro.argument_cut) || answer.size() > REPLY_SIZE - 1)) {
        message_write(ed, "[Command too long]");
        return Status::False;
    }
    return s;
}

// The first line of what a program wrote to its error file, shortened.
std::string first_error_line(Editor& ed, const std::string& name)
{
    FileSystem* fs = ed.host.file_system();
    // A missing name or file system takes the same way out as a failed open: an empty text.
    int fd = name.empty() || !fs ? -1 : fs->open(name, OPEN_READ);
    if (fd < 0)
        return "";
    char buf[256];
    // One read is enough, since at most 100 characters are kept. A failed read counts as no
    // output.
    long got = fs->read(fd, buf, sizeof buf);
    fs->close(fd);
    std::string line(buf, got > 0 ? static_cast<size_t>(got) : 0);
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    if (line.size() > 100)
        line.resize(100);
    return line;
}

// "[Exit status 4]", with the first line of the error output when there is one.
void report_exit_status(Editor& ed, int status, const std::string& error_file)
{
    std::string first = first_error_line(ed, error_file);
    // The text goes through "%s" because program output may hold percent signs, which would
    // otherwise be read as format directives.
    message_write(ed, "%s", ("[Exit status " + std::to_string(status) + (first.empty() ? "" : ": " + first) + "]").c_str());
}

// Replaces the current buffer's text (the part not narrowed away) by the
// lines of a file, through the line primitives, so that undo gives the old
// text back.
Status replace_text_from_file(Editor& ed, const std::string& name)
{
    Buffer* b = ed.current_buffer();
    TextWindow* w = ed.current_window();
    Status s = prepare_encryption(ed);
    if (s != Status::True)
        return s;
    if (open_for_reading(ed, name) != FIO_SUCCESS) {
        message_write(ed, "[No such file]");
        return Status::False;
    }
    // The whole file is read before the buffer is touched, so a read error leaves the old text in
    // place.
    std::vector<std::string> lines;
    size_t len = 0;
    FileIoStatus fio;
    while ((fio = read_line(ed, len)) == FIO_SUCCESS)
        lines.emplace_back(ed.files.line_buffer, len);
    close_file(ed);
    if (fio != FIO_EOF) {
        message_write(ed, "[Cannot read filter output]");
        return Status::False;
    }
    // Starts at -1 because the last line has no line end to delete: lines of 2 and 1 characters
    // give -1 + 3 + 2 = 4. A single empty line gives 0, and nothing is deleted.
    long old_size = -1;
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next)
        old_size += lp->used + 1;
    // The deletion runs forward from point, so point has to be at the start; the new lines then go
    // in at the same place.
    w->dot_line = b->first_line();
    w->dot_offset = 0;
    if (old_size > 0 && (s = delete_chars(ed, old_size, false)) != Status::True)
        return s;
    // Line ends go between the lines, not after the last: three lines take two insert_newline
    // calls. The first failure ends the loop and becomes the result.
    for (size_t i = 0; i < lines.size() && s == Status::True; ++i) {
        if (i > 0)
            s = insert_newline(ed);
        std::string_view rest = lines[i];
        while (s == Status::True && !rest.empty()) {
            // The line is split at each CR: x, CR, y go in as three steps, with insert_text
            // getting just the pieces without a CR.
            size_t cr = rest.find('\r');
            s = insert_text(ed, rest.substr(0, cr));
            if (s != Status::True || cr == std::string_view::npos)
                break;
            s = insert_chars(ed, 1, '\r');
            rest.remove_prefix(cr + 1);
        }
    }
    w->dot_line = b->first_line();
    w->dot_offset = 0;
    w->flags |= WIN_HARD | WIN_MODE;
    if (s == Status::True)
        message_write(ed, "[Read %d line%s]", static_cast<int>(lines.size()), lines.size() > 1 ? "s" : "");
    return s;
}

} // namespace

int launch_program(Editor& ed, const std::optional<std::string>& command, bool use_shell,
                   const std::optional<std::string>& input, const std::optional<std::string>& output,
                   bool* refused, int* exit_status, const std::string& error_file)
{
    // Set at the start so that every early return below reports a refusal.
    if (refused)
        *refused = true;
    ProgramLaunch p;
    // Three cases: no output value means no wait, an empty name means a wait without an output
    // file, and a real name means both.
    p.wait = output.has_value();
    p.output_file = output.value_or("");
    p.error_file = use_shell ? error_file : "";
    p.exit_status = exit_status;
    p.directory = buffer_directory(ed);
    if (!p.directory.empty() && !directory_exists(ed, p.directory)) {
        message_write(ed, "[No such directory]");
        return LAUNCH_REFUSED;
    }
    p.use_shell = use_shell;
    p.command = command.value_or("");
    if (use_shell) {
        p.shell = ed.host.profile_string("Shell", ed.host.default_shell()).substr(0, MAX_COMMAND_LINE);
        p.shell_option = ed.host.profile_string("ShellExecOption", ed.host.default_shell_option()).substr(0, MAX_OPTION);
        p.input_file = input.value_or("");
        // The line grows in the order shell, option, command, input, output. Nothing is put
        // between option and command, so the option must bring its own blanks: "sh", " -c " and
        // "ls" give "sh -c ls".
        p.line = p.shell;
        if (command && !add_to_line(p.line, p.shell_option + p.command))
            return LAUNCH_REFUSED;
        if (input && !add_to_line(p.line, " <" + quoted_name(p.input_file)))
            return LAUNCH_REFUSED;
        if (!p.output_file.empty() && !add_to_line(p.line, " >" + quoted_name(p.output_file)))
            return LAUNCH_REFUSED;
    } else {
        // Started directly, the program gets no redirection.
        p.output_file.clear();
        if (p.command.size() > MAX_COMMAND_LINE)
            return LAUNCH_REFUSED;
        p.line = p.command;
    }
    // From here on the host decides, so whatever it returns comes with refused false, and a caller
    // cannot conclude that nothing was started.
    if (refused)
        *refused = false;
    return ed.host.launch_program(ed, p);
}

Status i_shell(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    return launch_status(launch_program(ed, std::nullopt, true, std::nullopt, std::nullopt));
}

Status shell_command(Editor& ed, bool f, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string answer;
    Status s = ask_command(ed, "!", answer);
    if (s != Status::True)
        return s;
    // A numeric argument asks for the wait; the empty name requests it without redirecting the
    // output.
    std::optional<std::string> wait;
    if (f)
        wait = "";
    // Starts at 0, so that a launch that delivers no status is not reported as a failed program.
    int exit = 0;
    int r = launch_program(ed, answer, true, std::nullopt, wait, nullptr, &exit);
    if (r == LAUNCH_DONE && exit != 0) {
        report_exit_status(ed, exit, "");
        return Status::False;
    }
    return launch_status(r);
}

Status execute_program(Editor& ed, bool f, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string answer;
    if (ask_command(ed, "$", answer) != Status::True)
        return Status::False;
    std::optional<std::string> wait;
    if (f)
        wait = "";
    // The exit status is not requested, so a program that ran but failed still counts as success
    // here.
    int r = launch_program(ed, answer, false, std::nullopt, wait);
    if (r == LAUNCH_FAILED)
        message_write(ed, "[Execution failed]");
    return launch_status(r);
}

Status pipe_command(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string answer;
    if (ask_command(ed, "@", answer) != Status::True)
        return Status::False;
    Buffer* out = find_buffer(ed, "command", false, 0);
    // Asked before the program runs, so that a "no" starts nothing and keeps the earlier output.
    if (out && (out->flags & BUF_CHANGED) && !ed.host.ask_yes_no(ed, "Discard changes"))
        return Status::False;
    if (!out && !(out = find_buffer(ed, "command", true, 0))) {
        message_write(ed, "Cannot create buffer");
        return Status::False;
    }
    std::string temp, errors;
    if (!make_temp(ed, temp))
        return Status::False;
    if (!make_temp(ed, errors)) {
        remove_file(ed, temp);
        return Status::False;
    }
    bool refused = false;
    int exit = 0;
    int r = launch_program(ed, answer, true, std::nullopt, temp, &refused, &exit, errors);
    // In both cases the files are no longer needed. A refusal gets no "[Execution failed]", as
    // nothing was executed.
    if (r == LAUNCH_FAILED || refused) {
        if (r == LAUNCH_FAILED)
            message_write(ed, "[Execution failed]");
        remove_file(ed, temp);
        remove_file(ed, errors);
        return Status::False;
    }
    if (r != LAUNCH_DONE)
        return Status::False; // the program may still be writing its output there

    Buffer* back = ed.current_buffer();
    Status s = switch_to_buffer(ed, out);
    if (s == Status::True) {
        // VIEW mode and the changed flag come off while the output is read; the saved values go
        // back if reading fails.
        uint32_t modes = out->modes;
        uint8_t flags = out->flags;
        out->modes &= ~MODE_VIEW;
        out->flags &= static_cast<uint8_t>(~BUF_CHANGED);
        s = read_into_buffer(ed, temp, false);
        out->file_name.clear();
        if (s == Status::True) {
            out->modes |= MODE_VIEW;
            mark_buffer_changed(ed, WIN_MODE);
            // Cleared after mark_buffer_changed, so that the buffer ends up unchanged and the next
            // pipe replaces it without a question.
            out->flags &= static_cast<uint8_t>(~BUF_CHANGED);
        } else {
            out->modes = modes;
            out->flags = flags;
            switch_to_buffer(ed, back);
        }
    }
    // The output of a failed program stays on show, but the command reports failure. The error
    // file is read here, so it must not be removed earlier.
    if (s == Status::True && exit != 0) {
        report_exit_status(ed, exit, errors);
        s = Status::False;
    }
    remove_file(ed, temp);
    remove_file(ed, errors);
    return s;
}

Status filter_buffer(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    Buffer* b = ed.current_buffer();
    if (b->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    std::string answer;
    if (ask_command(ed, "#", answer) != Status::True)
        return Status::False;
    // Put aside before the buffer is written under a temporary name, and put back at the end on
    // success and failure alike.
    std::string file_name = b->file_name;

    std::string in, out, errors;
    if (!make_temp(ed, in))
        return Status::False;
    Status s = write_buffer(ed, in, "w");
    if (ed.vars.ssave == 2)
        remove_file(ed, backup_name(in)); // the safe save kept the empty file it replaced
    bool keep = false;
    if (s != Status::True) {
        message_write(ed, "[Cannot write filter file]");
    } else if (!make_temp(ed, out) || !make_temp(ed, errors)) {
        s = Status::False;
    } else {
        bool refused = false;
        int exit = 0;
        int r = launch_program(ed, answer, true, in, out, &refused, &exit, errors);
        if (r == LAUNCH_FAILED) {
            message_write(ed, "[Execution failed]");
            s = Status::False;
        } else if (r == LAUNCH_DONE && exit != 0) {
            // A program that failed gave no text to keep: the buffer stays.
            report_exit_status(ed, exit, errors);
            s = Status::False;
        } else if (r == LAUNCH_DONE) {
            s = Status::True;
            // Asked once the program has succeeded, just before the text would be replaced; a "no"
            // leaves the buffer alone.
            if ((b->flags & BUF_CHANGED) && b->window_count > 0 && !ed.host.ask_yes_no(ed, "Discard changes"))
                s = Status::False;
            if (s == Status::True)
                s = replace_text_from_file(ed, out);
        } else {
            s = Status::False;
            keep = !refused; // the program may still be using them
        }
    }
    if (!keep) {
        remove_file(ed, in);
        // Either name is still empty if its temporary file could not be made, and is then skipped.
        for (const std::string* name : {&out, &errors})
            if (!name->empty())
                remove_file(ed, *name);
    }
    b->file_name = file_name;
    return s;
}

} // namespace kavro
