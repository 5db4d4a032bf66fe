/*
 * Keeps journals as files in one private folder of the user. Each operation on a name first checks
 * that it is a plain one, then gets the folder from open_folder() and works relative to that
 * descriptor, so the folder cannot be exchanged between steps. Writing goes through open(),
 * append(), sync() and close() with the descriptor as handle; the lock open() asks for is what
 * in_use() looks for from another editor. Failures are described in error_ by failed().
 */
#include "host/posix/posix_journal_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavro {

namespace {

// A name inside the folder: no separators, no "." or "..".
bool plain_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string local_time(time_t t, const char* format)
{
    struct tm tm {};
    if (!localtime_r(&t, &tm))
        return "";
    // strftime returns 0 when the text does not fit, which gives an empty string.
    char text[64];
    size_t n = std::strftime(text, sizeof text, format, &tm);
    return std::string(text, n);
}

// Makes every missing folder of the path, each the user's alone.
void make_folders(const std::string& path)
{
    // Starts at 1 to pass over the root's slash. A folder is made at each later "/", so the last
    // one is made only because the path ends in "/". Results are ignored: most folders exist
    // already, and a real failure shows when open_folder() opens the path.
    for (size_t at = 1; at < path.size(); ++at)
        if (path[at] == '/')
            ::mkdir(path.substr(0, at).c_str(), 0700);
}

} // namespace

// Gives "" or a path ending in "/", which open_folder() and the joins with a name rely on. A
// relative xdg_state_home is passed over in favour of home: "state" and "/home/u" give
// "/home/u/.local/state/kavro/".
std::string journal_folder(const char* xdg_state_home, const char* home)
{
    std::string base;
    if (xdg_state_home && xdg_state_home[0] == '/')
        base = xdg_state_home;
    else if (home && home[0])
        base = std::string(home) + "/.local/state";
    else
        return "";
    if (base.back() != '/')
        base += '/';
    return base + "kavro/";
}

PosixJournalStore::PosixJournalStore(const char* xdg_state_home, const char* home)
    : folder_(journal_folder(xdg_state_home, home))
{
}

// Returns false so that a call can end in "|| failed(...)". It reads errno, so callers with a
// reason of their own set errno first.
bool PosixJournalStore::failed(const std::string& what)
{
    error_ = what + ": " + std::strerror(errno);
    return false;
}

// Returns a descriptor the caller must close, or -1 with error_ set. Without create a missing
// folder is a failure, so merely looking for journals makes no folders.
int PosixJournalStore::open_folder(bool create)
{
    if (folder_.empty()) {
        error_ = "no home folder for journals";
        return -1;
    }
    if (create)
        make_folders(folder_);
    // Without its last '/', which would have a link at the folder's place followed.
    std::string path = folder_.substr(0, folder_.size() - 1);
    int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        failed(folder_);
        return -1;
    }
    struct stat st {};
    if (::fstat(dir, &st) < 0 || st.st_uid != ::geteuid()) {
        ::close(dir);
        // Set after the close, which could change errno itself.
        errno = EPERM;
        failed(folder_ + " is not the user's own folder");
        return -1;
    }
    // Any right for group or others is taken away: 0755 leaves 055 under the mask and becomes
    // 0700. A folder that cannot be narrowed is refused.
    if ((st.st_mode & 077) != 0 && ::fchmod(dir, 0700) < 0) {
        failed(folder_);
        ::close(dir);
        return -1;
    }
    return dir;
}

// An existing journal is continued at its end, not emptied. The handle returned belongs to the
// caller until close().
int PosixJournalStore::open(const std::string& name)
{
    if (!plain_name(name)) {
        errno = EINVAL;
        failed(name);
        return -1;
    }
    int dir = open_folder(true);
    if (dir < 0)
        return -1;
    int fd = ::openat(dir, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        failed(folder_ + name);
        ::close(dir);
        return -1;
    }
    ::close(dir);
    // Only a plain file of the user's own, with no other name, is written to.
    struct stat st {};
    // Checked on the open descriptor, so what is tested is what will be written. O_NOFOLLOW stops
    // symbolic links only; the link count catches a hard link to a file elsewhere.
    if (::fstat(fd, &st) < 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
        ::close(fd);
        errno = EPERM;
        failed(folder_ + name + " is not a journal");
        return -1;
    }
    if ((st.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    // Held while this editor lives: another editor sees the journal in use.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// Carries on after short writes. On failure the part already written stays in the journal.
bool PosixJournalStore::append(int handle, const char* data, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(handle, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A write that takes nothing sets no errno, so one is supplied for the message.
            if (w == 0)
                errno = ENOSPC;
            return failed("journal");
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// fdatasync waits for the data and the file's new length but may leave out its times.
bool PosixJournalStore::sync(int handle) { return ::fdatasync(handle) == 0 || failed("journal"); }

void PosixJournalStore::close(int handle) { ::close(handle); }

int PosixJournalStore::open_to_read(const std::string& name)
{
    if (!plain_name(name))
        return -1;
    int dir = open_folder(false);
    if (dir < 0)
        return -1;
    // Not held up by a pipe planted there.
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        failed(folder_ + name);
    ::close(dir);
    return fd;
}

// A failure halfway leaves the bytes read so far in the string, so the result has to be looked at
// before them.
bool PosixJournalStore::read(const std::string& name, std::string& bytes)
{
    bytes.clear();
    int fd = open_to_read(name);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) < 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // A journal another user put in the folder is never replayed.
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EPERM;
        return failed(folder_ + name + " is not the user's own journal");
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed(folder_ + name);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Writes the new contents beside the journal and renames them over it, so the name holds either
// the old bytes or the whole new ones. A leftover temporary is removed first, as O_EXCL would
// refuse it.
bool PosixJournalStore::replace(const std::string& name, const std::string& bytes)
{
    if (!plain_name(name))
        return false;
    int dir = open_folder(true);
    if (dir < 0)
        return false;
    std::string temp = name + ".new";
    ::unlinkat(dir, temp.c_str(), 0);
    int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Synced before the rename, so that the name does not pass to contents the disk may not have
    // yet.
    bool done = fd >= 0 && append(fd, bytes.data(), bytes.size()) && sync(fd);
    if (fd >= 0)
        ::close(fd);
    if (done && ::renameat(dir, temp.c_str(), dir, name.c_str()) < 0)
        done = failed(folder_ + name);
    if (!done)
        ::unlinkat(dir, temp.c_str(), 0);
    ::close(dir);
    return done;
}

bool PosixJournalStore::remove(const std::string& name)
{
    if (!plain_name(name))
        return false;
    int dir = open_folder(false);
    if (dir < 0)
        return false;
    bool done = ::unlinkat(dir, name.c_str(), 0) == 0 || failed(folder_ + name);
    ::close(dir);
    return done;
}

// A journal already called to is replaced, as renameat does.
bool PosixJournalStore::rename(const std::string& from, const std::string& to)
{
    if (!plain_name(from) || !plain_name(to))
        return false;
    int dir = open_folder(false);
    if (dir < 0)
        return false;
    bool done = ::renameat(dir, from.c_str(), dir, to.c_str()) == 0 || failed(folder_ + from);
    ::close(dir);
    return done;
}

// Lists every entry, not just journals, in byte order. A folder that cannot be opened gives the
// same empty list as an empty one.
std::vector<std::string> PosixJournalStore::list()
{
    std::vector<std::string> names;
    int dir = open_folder(false);
    if (dir < 0)
        return names;
    // From here the stream owns dir and closedir closes it; only a failed fdopendir leaves that to
    // this method.
    DIR* d = ::fdopendir(dir);
    if (!d) {
        ::close(dir);
        return names;
    }
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string PosixJournalStore::modified_text(const std::string& name)
{
    if (!plain_name(name))
        return "";
    int dir = open_folder(false);
    if (dir < 0)
        return "";
    struct stat st {};
    bool found = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(dir);
    // A link planted there counts as a journal, so that it is never written through.
    if (!found)
        return "";
    return local_time(st.st_mtime, "%Y-%m-%d %H:%M:%S");
}

// The process number, which the system may give out again once this editor has ended.
std::string PosixJournalStore::session() { return std::to_string(::getpid()); }

// Tries for a shared lock without waiting, which is refused while another descriptor holds the
// exclusive one. A lock gained here goes with the close. A journal that cannot be opened counts as
// not in use.
bool PosixJournalStore::in_use(const std::string& name)
{
    int fd = open_to_read(name);
    if (fd < 0)
        return false;
    // The lock of a live editor is held; that of one that ended went with it.
    bool held = ::flock(fd, LOCK_SH | LOCK_NB) < 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Gives text such as "20260102-030405"; two calls within one second give the same.
std::string PosixJournalStore::stamp() { return local_time(std::time(nullptr), "%Y%m%d-%H%M%S"); }

} // namespace kavro
