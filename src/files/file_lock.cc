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

// Shows a lock error at once, with the system's error number when the
// system gave one.
void report_lock_error(Editor& ed, const std::string& text, int err)
{
    if (err)
        message_write(ed, "%s - Error # %d", text.c_str(), err);
    else
        message_write(ed, "%s", text.c_str());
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

// The process id in a lock file's first line; 0 when it holds none (other
// editors write 0 there).
long lock_process(const std::string& line)
{
    if (line.empty() || line.size() > 18 || line.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(line);
}

// The lock directory, made when missing. A link planted in its place is not
// followed: the lock file would land wherever it points.
std::string make_lock_directory(FileSystem& sys, const std::string& dir, bool& made, int& err)
{
    made = false;
    FileInfo info;
    if (sys.stat(dir, info, false) == 0) {
        if (info.is_link)
            return std::string(LOCK_ERROR) + "The lock folder " + dir + " is a link: it is not followed";
        if (!info.is_dir)
            return std::string(LOCK_ERROR) + "The lock folder " + dir + " is not a folder";
        return "";
    }
    if (sys.mkdir(dir, 0777) == 0) {
        made = true;
        return "";
    }
    err = sys.last_error();
    std::string text = LOCK_ERROR;
    switch (sys.last_error_kind()) {
    case FS_NOT_FOUND: text += "No such file or directory"; break;
    case FS_ACCESS: text += "Permission Denied"; break;
    default: text += "Can not make the lock folder"; break;
    }
    return text;
}

// Creates the lock file exclusively: 1 made, 0 there already, -1 failed.
int create_lock_file(FileSystem& sys, const std::string& lock, const std::string& content, int& err)
{
    int fd = sys.open(lock, OPEN_CREATE_EXCL, 0644);
    if (fd < 0) {
        err = sys.last_error();
        return sys.last_error_kind() == FS_EXISTS ? 0 : -1;
    }
    bool written = sys.write(fd, content.data(), content.size()) == static_cast<long>(content.size());
    if (sys.close(fd) < 0 || !written) {
        err = sys.last_error();
        sys.unlink(lock);
        return -1;
    }
    return 1;
}

// As write_lock_file; err is the system's error number of a failure (0 for
// none), and took_over the process whose stale lock was replaced.
std::string try_lock(Editor& ed, const std::string& name, int& err, long& took_over)
{
    err = 0;
    took_over = 0;
    FileSystem* sys = file_system(ed);
    if (!sys)
        return std::string(LOCK_ERROR) + "Can not open lock file";
    bool made = false;
    std::string text = make_lock_directory(*sys, lock_directory(ed, name), made, err);
    if (!text.empty())
        return text;
    // A lock directory made for a lock that could not be written goes again.
    auto remove_empty_lock_directory = [&] {
        if (made)
            sys->rmdir(lock_directory(ed, name));
    };
    std::string lock = lock_file_name(ed, name);
    const char* end = sys->text_line_end();
    std::string me = env_or(ed, "USER", sys->user_name());
    std::string here = env_or(ed, "HOST", sys->host_name());
    // The first line holds this editor's process id, where other editors write 0.
    std::string content = std::to_string(sys->process_id()) + end + me + end + here + end + ed.host.time_string() + end;
    // Created exclusively: a lock file that appears meanwhile is read below.
    int made_lock = create_lock_file(*sys, lock, content, err);
    if (made_lock == 1)
        return "";
    if (made_lock < 0) {
        remove_empty_lock_directory();
        return std::string(LOCK_ERROR) + "Can not open lock file";
    }
    err = 0;
    FileInfo info;
    if (sys->stat(lock, info, false) < 0 || info.is_link || open_for_reading(ed, lock) != FIO_SUCCESS) {
        err = sys->last_error();
        return std::string(LOCK_ERROR) + "Can not read lock file";
    }
    bool crypting = ed.files.crypting;
    ed.files.crypting = false;
    long pid = lock_process(read_lock_line(ed));
    std::string user = read_lock_line(ed);
    std::string host = read_lock_line(ed);
    std::string when = read_lock_line(ed);
    close_file(ed);
    ed.files.crypting = crypting;
    // A lock of this user on this machine whose editor has ended is stale:
    // it is taken over without a question.
    if (pid > 0 && pid != sys->process_id() && user == me && host == here && sys->process_gone(pid) &&
        sys->unlink(lock) == 0 && create_lock_file(*sys, lock, content, err) == 1) {
        took_over = pid;
        return "";
    }
    err = 0;
    std::string owner = user + "@" + host + " at " + when;
    if (owner.size() > 127)
        owner.resize(127);
    return owner;
}

// 1 locked, 0 not locked but go on, 2 refuse.
int take_lock(Editor& ed, const std::string& name)
{
    int err = 0;
    long took_over = 0;
    std::string text = try_lock(ed, name, err, took_over);
    if (text.empty()) {
        if (took_over) {
            ed.files.lock_note = "[Took over the lock of process " + std::to_string(took_over) + ", which has ended]";
            message_write(ed, "%s", ed.files.lock_note.c_str());
        }
        return 1;
    }
    if (text.compare(0, 4, "LOCK") == 0) {
        report_lock_error(ed, text, err);
        return 0;
    }
    // Input written beforehand cannot have foreseen the question: no key
    // of it is taken for the answer, and the file is only viewed.
    if (!ed.host.asks_unforeseen()) {
        message_write(ed, "[File in use by %s: opened read-only]", text.c_str());
        return 2;
    }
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
    int err = 0;
    long took_over = 0;
    return try_lock(ed, name, err, took_over);
}

std::string remove_lock_file(Editor& ed, const std::string& name)
{
    FileSystem* sys = file_system(ed);
    std::vector<std::string>& table = ed.files.lock_table;
    auto at = std::find(table.begin(), table.end(), name);
    if (!sys || at == table.end())
        return "could not remove lock file";
    const FileState::LockIdentity& id = ed.files.lock_identities[static_cast<size_t>(at - table.begin())];
    if (sys->remove_if_same(lock_directory(ed, name), base_name(ed, name), id.folder_device, id.folder_inode,
                            id.file_device, id.file_inode) < 0)
        return std::string(LOCK_ERROR) + "Not removed, the lock folder or file was replaced: " + lock_file_name(ed, name);
    return "";
}

Status lock_file_for_editing(Editor& ed, const std::string& name)
{
    std::vector<std::string>& table = ed.files.lock_table;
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
    // Which folder and file were made, so that unlocking removes only those.
    FileState::LockIdentity id;
    FileInfo folder, file;
    FileSystem* sys = file_system(ed);
    if (sys->stat(lock_directory(ed, name), folder, false) == 0 && sys->stat(lock_file_name(ed, name), file, false) == 0) {
        id = {folder.device, folder.inode, file.device, file.inode};
    }
    table.push_back(name);
    ed.files.lock_identities.push_back(id);
    return Status::True;
}

Status release_all_locks(Editor& ed)
{
    std::vector<std::string>& table = ed.files.lock_table;
    Status result = Status::True;
    while (!table.empty()) {
        std::string text = remove_lock_file(ed, table.back());
        if (!text.empty()) {
            report_lock_error(ed, text, 0);
            result = Status::False;
        }
        table.pop_back();
        ed.files.lock_identities.resize(table.size());
    }
    return result;
}

} // namespace kavro
