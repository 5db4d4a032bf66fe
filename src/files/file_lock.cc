/*
 * Claims a name for this editor by creating a small text file next to it, and gives the claims
 * back at the end. lock_file_for_editing looks in ed.files.lock_table first, then goes through
 * take_lock to write_lock_file, which either creates the lock file or reads who holds it. Results
 * travel as strings: empty means success, a text starting with "LOCK" is an error, other text
 * names the owner. A name enters the table when its lock file was created here, and
 * release_all_locks works from that table.
 */
#include "files/file_lock.h"

#include <algorithm>

#include "display/display.h"
#include "editor/editor.h"
#include "editor/file_system.h"
#include "editor/message_line.h"
#include "files/file_io.h"
#include "files/file_names.h"

namespace kavro {

namespace {

const char LOCK_ERROR[] = "LOCK ERROR -- ";

// Shows a lock error with the system's error number, at once.
void report_lock_error(Editor& ed, const std::string& text)
{
    FileSystem* sys = file_system(ed);
    int err = sys ? sys->last_error() : 0;
    message_write(ed, "%s - Error # %d", text.c_str(), err);
    update_display(ed, 1);
}

// A variable that is set but empty counts as unset. The result is never empty, so each field keeps
// its own line in the lock file.
std::string env_or(Editor& ed, const char* name, std::string fallback)
{
    if (auto v = ed.host.getenv(name); v && !v->empty())
        return *v;
    return fallback.empty() ? "<unknown>" : fallback;
}

// Reads one line of a lock file: at most 127 characters, blanks trimmed.
std::string read_lock_line(Editor& ed)
{
    size_t len = 0;
    // A failed read gives an empty field, so a lock file that ends after the user "ann" still
    // yields the owner text "ann@ at ".
    if (read_line(ed, len) != FIO_SUCCESS)
        return "";
    std::string s(ed.files.line_buffer, std::min<size_t>(len, 127));
    trim_trailing_blanks(s);
    return s;
}

// The lock directory, made when missing. A link planted in its place is not
// followed: the lock file would land wherever it points.
std::string make_lock_directory(FileSystem& sys, const std::string& dir, bool& made)
{
    made = false;
    FileInfo info;
    if (sys.stat(dir, info, false) == 0) {
        if (info.is_link || !info.is_dir)
            return std::string(LOCK_ERROR) + "Lock directory is not a directory";
        return "";
    }
    if (sys.mkdir(dir, 0777) == 0) {
        made = true;
        return "";
    }
    // Other kinds of error add no words, but the prefix alone is non-empty and so still tells the
    // caller of the failure.
    std::string text = LOCK_ERROR;
    switch (sys.last_error_kind()) {
    case FS_NOT_FOUND: text += "No such file or directory"; break;
    case FS_ACCESS: text += "Permission Denied"; break;
    default: break;
    }
    return text;
}

// 1 locked, 0 not locked but go on, 2 refuse.
int take_lock(Editor& ed, const std::string& name)
{
    std::string text = write_lock_file(ed, name);
    if (text.empty())
        return 1;
    // The prefix is what tells an error from an owner's name, so error texts from write_lock_file
    // must keep it.
    if (text.compare(0, 4, "LOCK") == 0) {
        report_lock_error(ed, text);
        return 0;
    }
    // A yes gives 0, not 1: the lock file belongs to someone else and must stay out of the table,
    // or release_all_locks would delete it.
    return ed.host.ask_yes_no(ed, "File in use by " + text + ", overide?") ? 0 : 2;
}

} // namespace

// With "/" as separator, "src/a.c" gives "src/_xlk" and plain "a.c" gives "./_xlk".
std::string lock_directory(Editor& ed, const std::string& name)
{
    std::string dir = dir_part(ed, name);
    return (dir.empty() ? std::string("./") : dir) + "_xlk";
}

std::string lock_file_name(Editor& ed, const std::string& name)
{
    return lock_directory(ed, name) + "/" + base_name(ed, name);
}

std::string write_lock_file(Editor& ed, const std::string& name)
{
    FileSystem* sys = file_system(ed);
    if (!sys)
        return std::string(LOCK_ERROR) + "Can not open lock file";
    bool made = false;
    std::string text = make_lock_directory(*sys, lock_directory(ed, name), made);
    if (!text.empty())
        return text;
    // A lock directory made for a lock that could not be written goes again.
    auto remove_empty_lock_directory = [&] {
        if (made)
            sys->rmdir(lock_directory(ed, name));
    };
    std::string lock = lock_file_name(ed, name);
    const char* end = sys->text_line_end();
    // Four lines: "0", user, host, time. The reads below depend on this order.
    std::string content = std::string("0") + end + env_or(ed, "USER", sys->user_name()) + end +
                          env_or(ed, "HOST", sys->host_name()) + end + ed.host.time_string() + end;
    // Created exclusively: a lock file that appears meanwhile is read below.
    int fd = sys->open(lock, OPEN_CREATE_EXCL, 0644);
    if (fd >= 0) {
        bool written = sys->write(fd, content.data(), content.size()) == static_cast<long>(content.size());
        // The close comes first in the test so that the descriptor is released even after a short
        // write.
        if (sys->close(fd) < 0 || !written) {
            sys->unlink(lock);
            remove_empty_lock_directory();
            return std::string(LOCK_ERROR) + "Can not open lock file";
        }
        return "";
    }
    if (sys->last_error_kind() != FS_EXISTS) {
        remove_empty_lock_directory();
        return std::string(LOCK_ERROR) + "Can not open lock file";
    }
    FileInfo info;
    if (sys->stat(lock, info, false) < 0 || info.is_link || open_for_reading(ed, lock) != FIO_SUCCESS)
        return std::string(LOCK_ERROR) + "Can not read lock file";
    // Lock files are plain text, so the cipher is switched off for these reads and its setting put
    // back afterwards.
    bool crypting = ed.files.crypting;
    ed.files.crypting = false;
    // Skips the "0" line.
    read_lock_line(ed);
    std::string user = read_lock_line(ed);
    std::string host = read_lock_line(ed);
    std::string when = read_lock_line(ed);
    close_file(ed);
    ed.files.crypting = crypting;
    std::string owner = user + "@" + host + " at " + when;
    if (owner.size() > 127)
        owner.resize(127);
    return owner;
}

std::string remove_lock_file(Editor& ed, const std::string& name)
{
    FileSystem* sys = file_system(ed);
    if (!sys || sys->unlink(lock_file_name(ed, name)) < 0)
        return "could not remove lock file";
    sys->rmdir(lock_directory(ed, name)); // fails while other locks remain
    return "";
}

Status lock_file_for_editing(Editor& ed, const std::string& name)
{
    std::vector<std::string>& table = ed.files.lock_table;
    // Without this check a second read of the same file would meet the editor's own lock file and
    // report it as in use.
    if (std::find(table.begin(), table.end(), name) != table.end())
        return Status::True;
    if (table.size() >= MAX_LOCKS) {
        message_write(ed, "LOCK ERROR: Lock table full");
        return Status::Abort;
    }
    switch (take_lock(ed, name)) {
    case 2: return Status::Abort;
    case 0: return Status::True;
    default: break;
    }
    table.push_back(name);
    return Status::True;
}

Status release_all_locks(Editor& ed)
{
    std::vector<std::string>& table = ed.files.lock_table;
    Status result = Status::True;
    while (!table.empty()) {
        std::string text = remove_lock_file(ed, table.back());
        if (!text.empty()) {
            report_lock_error(ed, text);
            result = Status::False;
        }
        // The entry goes even when its file could not be removed; otherwise the loop would not
        // end.
        table.pop_back();
    }
    return result;
}

} // namespace kavro
