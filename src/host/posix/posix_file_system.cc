/*
 * Turns the editor's file operations into POSIX system calls with one convention for results: a
 * count, a descriptor or 0 on success, and -1 on failure with the reason kept in error_. A
 * descriptor from open() or open_in_place() is what reading, writing, reserving, cutting and
 * syncing work on until close(). Failures pass through fail(), and last_error_kind() and
 * error_text() then explain the latest one. Success does not clear error_, so it says something
 * only right after a call has failed.
 */
#include "host/posix/posix_file_system.h"

#include "host/posix/temp_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace kavro {

std::unique_ptr<FileSystem> make_posix_file_system() { return std::make_unique<PosixFileSystem>(); }

// Has to run before another system call gets the chance to change errno, which is why error paths
// below call it ahead of their cleanup.
int PosixFileSystem::fail()
{
    error_ = errno;
    return -1;
}

std::string PosixFileSystem::error_text() const { return error_ ? std::strerror(error_) : ""; }

// ENOTDIR counts as not found because a path that runs through a plain file names nothing. Codes
// without a case, such as the ESTALE that remove_if_same sets, come out as FS_OTHER.
FsError PosixFileSystem::last_error_kind() const
{
    switch (error_) {
    case 0: return FS_OK;
    case ENOENT:
    case ENOTDIR: return FS_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return FS_ACCESS;
    case EEXIST: return FS_EXISTS;
    case ENOSPC:
    case EDQUOT: return FS_NO_SPACE;
    case ENAMETOOLONG: return FS_NAME_TOO_LONG;
    case EBUSY: return FS_BUSY;
    default: return FS_OTHER;
    }
}

// perms matters only for the modes that may create the file, and the process's umask still applies
// to it. The caller owns the descriptor; O_CLOEXEC keeps it from programs the editor launches.
int PosixFileSystem::open(const std::string& path, OpenMode mode, uint32_t perms)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case OPEN_READ: flags |= O_RDONLY; break;
    case OPEN_WRITE: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case OPEN_APPEND: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    // O_EXCL makes an existing name an error, even a dangling link, so a success means this call
    // made the file.
    case OPEN_CREATE_EXCL: flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    int fd;
    do
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(perms));
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? fail() : fd;
}

long PosixFileSystem::read(int fd, char* buf, size_t n)
{
    ssize_t r;
    do
        r = ::read(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r < 0 ? fail() : static_cast<long>(r);
}

// Returns n or -1, never a smaller count: a short write continues from where it stopped. After -1
// some of the bytes may already be in the file.
long PosixFileSystem::write(int fd, const char* buf, size_t n)
{
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, buf + done, n - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        done += static_cast<size_t>(w);
    }
    return static_cast<long>(done);
}

int PosixFileSystem::close(int fd) { return ::close(fd) < 0 && errno != EINTR ? fail() : 0; }
// Neither creates nor truncates: a missing file is an error, and the old bytes stay until they are
// overwritten. Text shorter than the old therefore needs set_size() afterwards to lose the old
// tail.
int PosixFileSystem::open_in_place(const std::string& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? fail() : fd;
}

// Allocates the blocks without changing the file's size or contents, so a
// refusal leaves the old file as it was. Where the file system cannot
// reserve, writing goes ahead as before.
namespace {

// Only a regular file has room to reserve and a length to cut; a device or a
// pipe is simply written.
bool regular_file(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Hands back the raw result instead of calling fail(), since reserve() still has to tell from
// errno whether this is a real refusal or merely an unsupported call.
int PosixFileSystem::allocate(int fd, int64_t size)
{
#ifdef __linux__
    int r;
    do
        r = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    while (r < 0 && errno == EINTR);
    return r;
#else
    (void)fd, (void)size;
    // Sends reserve() to its zero-writing path on other systems.
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Where the file system cannot allocate (ext2, some network file systems),
// zeros written past the end take the room the longer text needs; a refusal
// cuts them off again, and the old text is as it was.
int PosixFileSystem::reserve(int fd, int64_t size)
{
    if (size <= 0 || !regular_file(fd))
        return 0;
    // Room gained here leaves the file's length alone, whereas the zeros below make the file size
    // bytes long.
    if (allocate(fd, size) == 0)
        return 0;
    // Anything else, such as a full disk, is a true refusal, and writing zeros would only meet it
    // again.
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return fail();
    struct stat st;
    if (::fstat(fd, &st) < 0)
        return fail();
    static const char zeros[1 << 16] = {};
    // Starts at the present end, so existing text is not touched and a file already long enough
    // gets no zeros. Growing from 100000 to 200000 bytes takes one write of 65536 and one of
    // 34464, if neither falls short.
    for (off_t at = st.st_size; at < size;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(sizeof zeros, size - at));
        ssize_t w = ::pwrite(fd, zeros, n, at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = ENOSPC;
            // Recorded before the cut below, whose own outcome would otherwise replace the reason
            // the caller needs.
            fail();
            while (::ftruncate(fd, st.st_size) < 0 && errno == EINTR) {
            }
            return -1;
        }
        at += w;
    }
    return 0;
}

int PosixFileSystem::set_size(int fd, int64_t size)
{
    if (!regular_file(fd))
        return 0;
    return ::ftruncate(fd, static_cast<off_t>(size)) < 0 ? fail() : 0;
}

// A pipe or a device has nothing to keep (EINVAL).
int PosixFileSystem::sync(int fd) { return ::fsync(fd) < 0 && errno != EINVAL ? fail() : 0; }
int PosixFileSystem::set_owner(int fd, uint32_t uid, uint32_t gid)
{
    return ::fchown(fd, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) < 0 ? fail() : 0;
}
int PosixFileSystem::set_mode(int fd, uint32_t mode)
{
    // The mask keeps the permission, set-id and sticky bits and drops the file type, matching the
    // mode that stat() reports.
    return ::fchmod(fd, static_cast<mode_t>(mode & 07777)) < 0 ? fail() : 0;
}
int PosixFileSystem::rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) < 0 ? fail() : 0;
}
int PosixFileSystem::link(const std::string& existing, const std::string& name)
{
    return ::link(existing.c_str(), name.c_str()) < 0 ? fail() : 0;
}
int PosixFileSystem::unlink(const std::string& path) { return ::unlink(path.c_str()) < 0 ? fail() : 0; }
int PosixFileSystem::mkdir(const std::string& path, uint32_t perms)
{
    return ::mkdir(path.c_str(), static_cast<mode_t>(perms)) < 0 ? fail() : 0;
}
int PosixFileSystem::rmdir(const std::string& path) { return ::rmdir(path.c_str()) < 0 ? fail() : 0; }

int PosixFileSystem::stat(const std::string& path, FileInfo& info, bool follow_links)
{
    struct stat st;
    // With follow_links a link is described by its target, so is_link can be true only without it;
    // a dangling link is then still found.
    int r = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (r < 0)
        return fail();
    info.is_dir = S_ISDIR(st.st_mode);
    info.is_link = S_ISLNK(st.st_mode);
    info.is_special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
    info.mode = static_cast<uint32_t>(st.st_mode & 07777);
    info.uid = static_cast<uint32_t>(st.st_uid);
    info.gid = static_cast<uint32_t>(st.st_gid);
    info.size = static_cast<int64_t>(st.st_size);
    info.links = static_cast<uint32_t>(st.st_nlink);
    info.device = static_cast<uint64_t>(st.st_dev);
    info.inode = static_cast<uint64_t>(st.st_ino);
    info.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return 0;
}

// The folder is opened without following a link, beside its parent held
// open, and every step goes from those descriptors: a folder swapped for a
// link (or a file swapped for another) meanwhile is found, and nothing is
// removed then.
int PosixFileSystem::remove_if_same(const std::string& dir, const std::string& name, uint64_t dir_device,
                                    uint64_t dir_inode, uint64_t file_device, uint64_t file_inode)
{
    // Splits the path by hand so that the folder can be opened by its last part under the parent.
    // "/a/b/" gives "/a" and "b", "/b" gives "/" and "b", and "b" gives "." and "b". Trailing
    // slashes go first, or the last part would be empty.
    std::string folder = dir;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    size_t slash = folder.rfind('/');
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    int up = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (up < 0)
        return fail();
    int fd = ::openat(up, last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fail();
        ::close(up);
        return -1;
    }
    struct stat d {}, f {};
    // Device and inode together identify a file, whatever its name. The order matters: the file is
    // looked up inside the folder only after the folder itself has matched.
    bool same = ::fstat(fd, &d) == 0 && static_cast<uint64_t>(d.st_dev) == dir_device &&
                static_cast<uint64_t>(d.st_ino) == dir_inode &&
                ::fstatat(fd, name.c_str(), &f, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(f.st_mode) &&
                static_cast<uint64_t>(f.st_dev) == file_device && static_cast<uint64_t>(f.st_ino) == file_inode;
    int r = -1;
    if (!same) {
        error_ = ESTALE;
    } else if (::unlinkat(fd, name.c_str(), 0) < 0) {
        fail();
    } else {
        // Success means the file is gone. The folder's removal is an extra whose failure, usually
        // because other files remain, is not reported.
        r = 0;
        // The folder goes when empty, and only while its name is still this folder.
        struct stat again {};
        if (::fstatat(up, last.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == d.st_dev &&
            again.st_ino == d.st_ino)
            ::unlinkat(up, last.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
    ::close(up);
    return r;
}

long PosixFileSystem::process_id() { return static_cast<long>(::getpid()); }

bool PosixFileSystem::process_gone(long pid)
{
    // Signal 0 sends nothing and only tests for the process. EPERM means it exists but belongs to
    // someone else, so only ESRCH counts as gone. Zero and negative numbers would address process
    // groups.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) < 0 && errno == ESRCH;
}

// False only when permission or a read-only file system stands in the way. Other errors, a missing
// file among them, give true but are still kept in error_. The check uses the effective user, as
// opening the file would.
bool PosixFileSystem::may_write(const std::string& path)
{
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    error_ = errno;
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

void PosixFileSystem::guard_temporary(const std::string& path) { guard_temporary_file(path.c_str()); }
void PosixFileSystem::release_temporary() { release_temporary_file(); }
void PosixFileSystem::hold_signals() { hold_end_signals(); }
void PosixFileSystem::release_signals() { release_end_signals(); }

int PosixFileSystem::readlink(const std::string& path, std::string& target)
{
    std::string buf(256, '\0');
    for (;;) {
        ssize_t r = ::readlink(path.c_str(), buf.data(), buf.size());
        if (r < 0)
            return fail();
        // A completely filled buffer may hide a cut-off target, because readlink does not report
        // truncation. A target of exactly 256 bytes is thus read again with 512.
        if (static_cast<size_t>(r) < buf.size()) {
            buf.resize(static_cast<size_t>(r));
            target = buf;
            return 0;
        }
        buf.resize(buf.size() * 2);
    }
}

// Adds to names and then sorts the whole vector, including what the caller already had in it.
// Folders carry a trailing "/", which takes part in the byte order: "a.txt" comes before "a/".
int PosixFileSystem::list_directory(const std::string& dir, std::vector<std::string>& names)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return fail();
    std::string prefix = dir.empty() ? "" : (dir.back() == '/' ? dir : dir + "/");
    while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        bool is_dir = e->d_type == DT_DIR;
        // The entry type is missing on some file systems and says nothing of a link's target, so
        // these two ask stat, which follows links. A dangling link is listed as a file.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
            is_dir = ::stat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        names.push_back(is_dir ? name + "/" : name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return 0;
}

// Works on the text alone and resolves no links. From "/home/u", "../x/y" becomes "/home/x/y"; a
// ".." further inside the name stays as it is. An empty or absolute name comes back unchanged, as
// does any name when the current folder cannot be read.
std::string PosixFileSystem::full_path(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return name;
    std::string cwd(PATH_MAX, '\0');
    if (!::getcwd(cwd.data(), cwd.size()))
        return name;
    cwd.resize(cwd.find('\0'));
    std::string path = name;
    // "./x" is x; a leading "../" climbs one directory.
    for (;;) {
        if (path.compare(0, 2, "./") == 0) {
            path.erase(0, 2);
        } else if (path == ".") {
            path.clear();
        } else if (path.compare(0, 3, "../") == 0 || path == "..") {
            path.erase(0, path.size() > 2 ? 3 : 2);
            size_t slash = cwd.rfind('/');
            // Climbing stops at the root: with cwd "/" or "/home" one "/" is kept.
            cwd.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
        } else {
            break;
        }
    }
    if (cwd.back() != '/')
        cwd += '/';
    return cwd + path;
}

std::string PosixFileSystem::user_name()
{
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, hence
    // both tests.
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "";
}

std::string PosixFileSystem::host_name()
{
    // The last byte is kept out of the call's reach and stays zero, so a name cut short is still
    // terminated.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) < 0)
        return "";
    return buf;
}

} // namespace kavro
