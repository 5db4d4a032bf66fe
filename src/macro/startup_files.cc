// Finding start-up, macro and help files along the search path, running
// start-up files, and the help command.
#include "macro/startup_files.h"

#include "display/display.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/prompt.h"
#include "files/file_commands.h"
#include "files/file_names.h"
#include "macro/exec.h"

namespace kavro {

std::string find_file_on_path(Editor& ed, const std::string& name, bool home, bool trusted_only)
{
    HostServices& host = ed.host;
    const char sep = host.dir_separator();
    // Where the separator is '\\', "C:\\..." is a full path as well.
    auto absolute = [&](const std::string& path) {
        bool drive = sep == '\\' && path.size() > 2 && path[1] == ':' && (path[2] == sep || path[2] == '/');
        return path[0] == sep || path[0] == '/' || drive;
    };
    auto exists = [&](const std::string& path) {
        if (path.empty() || (trusted_only && !absolute(path)))
            return false;
        return host.file_readable(path);
    };
    auto join = [&](const std::string& dir, const std::string& file) {
        if (dir.empty() || dir.back() == sep || dir.back() == '/')
            return dir + file;
        return dir + sep + file;
    };

    // A name with a directory part is looked for only where it says.
    if (name.find(sep) != std::string::npos || name.find('/') != std::string::npos)
        return exists(name) ? name : "";

    if (home)
        if (auto dir = host.getenv("HOME"); dir && !dir->empty())
            if (std::string p = join(*dir, name); exists(p))
                return p;
    if (exists(name))
        return name;
    if (auto path = host.getenv("PATH")) {
        const char list_sep = host.path_list_separator();
        size_t start = 0;
        for (;;) {
            size_t end = path->find(list_sep, start);
            std::string entry = path->substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (std::string p = join(entry, name); exists(p))
                return p;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    for (const std::string& dir : host.fixed_search_dirs())
        if (std::string p = dir + name; exists(p))
            return p;
    return "";
}

Status run_startup_file(Editor& ed, const std::string& name, bool trusted_only)
{
    std::string file = name.empty() ? "kavro.rc" : name;
    if (file.find('.') == std::string::npos)
        file += ".cmd";
    std::string path = find_file_on_path(ed, file, true, trusted_only);
    if (path.empty())
        return Status::True; // a missing start-up file is not an error
    return execute_macro_file(ed, path);
}

// Splits the current window and shows the buffer (or, when there is none,
// the file read as find-file does, without a lock) read-only in the new one.
static Status show_read_only(Editor& ed, Buffer* b, const std::string& path)
{
    CommandFunction split = find_command("split-current-window");
    if (!split || split(ed, false, 1) != Status::True)
        return Status::False;
    Status s = b ? switch_to_buffer(ed, b) : find_file_buffer(ed, path, false);
    if (s != Status::True)
        return Status::False;
    ed.current_buffer()->modes |= MODE_VIEW;
    mark_all_mode_lines(ed);
    return Status::True;
}

Status help(Editor& ed, bool, int)
{
    Buffer* b = find_buffer(ed, "kavro.hlp", false, 0);
    std::string path;
    if (!b) {
        path = find_file_on_path(ed, "kavro.hlp", false);
        if (path.empty()) {
            message_write(ed, "[Help file is not online]");
            return Status::False;
        }
    }
    if (show_read_only(ed, b, path) != Status::True)
        return Status::False;
    ed.current_buffer()->flags |= BUF_HIDDEN;
    return Status::True;
}

// Shows a help file at a key: in the host's help viewer where there is one,
// otherwise read-only in a window of its own, with point at the first line
// that holds the key.
Status help_engine(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string& file = ed.files.help_engine_file;
    std::string remembered = file;
    std::string answer;
    Status s = ask_file_name(ed, "Help file: ", answer, 256, true);
    if (s != Status::True || answer.empty()) {
        file = remembered;
        return s == Status::True ? Status::False : s;
    }
    file = answer;
    std::string key;
    if (prompt_reply(ed, "Help key: ", key, 256) == Status::Abort)
        return Status::Abort;
    int shown = ed.host.open_help_viewer(ed, file, key);
    if (shown >= 0)
        return to_status(shown == 1);

    if (show_read_only(ed, nullptr, file) != Status::True)
        return Status::False;
    Buffer* b = ed.current_buffer();
    if (key.empty())
        return Status::True;
    TextWindow* w = ed.current_window();
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next) {
        if (lp->str().find(key) != std::string::npos) {
            w->dot_line = lp;
            w->dot_offset = 0;
            w->flags |= WIN_MOVE;
            return Status::True;
        }
    }
    message_write(ed, "Not found ");
    return Status::False;
}

} // namespace kavro
