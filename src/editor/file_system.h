#pragma once
// The file system as the file layer, safe save, locking and show-files see
// it. Only the hosts implement it; the portable code reaches files through
// nothing else, and tests wrap it to make single operations fail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

// How a file is opened.
enum OpenMode {
    OPEN_READ,         // existing file, reading
    OPEN_WRITE,        // create or truncate, writing
    OPEN_APPEND,       // create or append, writing
    OPEN_CREATE_EXCL,  // create a new file (never an existing name or a link), writing
};

// What went wrong, in portable terms; last_error() keeps the system's number.
// FS_BUSY: the name is in use where it cannot be replaced (a mount point).
enum FsError { FS_OK = 0, FS_NOT_FOUND, FS_ACCESS, FS_EXISTS, FS_NO_SPACE, FS_NAME_TOO_LONG, FS_OTHER, FS_BUSY };

struct FileInfo {
    bool is_dir = false;
    bool is_link = false; // only from a stat that does not follow links
    bool is_special = false; // a device, pipe or socket: neither a directory nor a regular file
    uint32_t mode = 0;    // permission bits (07777)
    uint32_t uid = 0;
    uint32_t gid = 0;
    int64_t size = 0;
    uint32_t links = 1;   // names the file has
    uint64_t device = 0;  // with inode, which file this is (0 where unknown)
    uint64_t inode = 0;
    int64_t mtime_ns = 0; // last change of the contents
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Files: a handle >= 0, or -1 with the error kept. perms apply to a new file.
    virtual int open(const std::string& path, OpenMode mode, uint32_t perms = 0666) = 0;
    virtual long read(int fd, char* buf, size_t n) = 0;        // bytes read, 0 at the end, -1 on error
    virtual long write(int fd, const char* buf, size_t n) = 0; // bytes written, -1 on error
    virtual int close(int fd) = 0;                             // 0, or -1
    virtual int sync(int fd) = 0;                              // flush to the disk: 0, or -1
    // Give an open file the owner and permission bits of another; 0, or -1.
    virtual int set_owner(int fd, uint32_t uid, uint32_t gid) = 0;
    virtual int set_mode(int fd, uint32_t mode) = 0;

    // Names: 0, or -1 with the error kept.
    virtual int rename(const std::string& from, const std::string& to) = 0; // replaces `to`
    virtual int link(const std::string& existing, const std::string& name) = 0;
    virtual int unlink(const std::string& path) = 0;
    virtual int stat(const std::string& path, FileInfo& info, bool follow_links) = 0;
    virtual int mkdir(const std::string& path, uint32_t perms) = 0;
    virtual int rmdir(const std::string& path) = 0;
    virtual int readlink(const std::string& path, std::string& target) = 0;
    // The names in a directory, without "." and ".."; a '/' ends each directory.
    virtual int list_directory(const std::string& dir, std::vector<std::string>& names) = 0;

    // The name made absolute (from the current directory), without resolving links.
    virtual std::string full_path(const std::string& name) = 0;
    virtual std::string user_name() = 0; // from the user database, "" when unknown
    virtual std::string host_name() = 0; // "" when unknown

    virtual int last_error() const = 0; // the system's error number of the last failure
    // The system's words for it ("" where the host has none).
    virtual std::string error_text() const { return ""; }
    virtual FsError last_error_kind() const = 0;

    // Writing over an existing file where it stands. A host that can open it
    // without cutting it and reserve the room first lets a full disk fail
    // before any old byte is lost; the defaults simply rewrite it.
    virtual int open_in_place(const std::string& path) { return open(path, OPEN_WRITE); }
    virtual int reserve(int fd, int64_t size) { (void)fd, (void)size; return 0; } // 0, or -1
    virtual int set_size(int fd, int64_t size) { (void)fd, (void)size; return 0; } // 0, or -1

    // False when the user may not write the existing file (its permission
    // bits, or a read-only file system, forbid it).
    virtual bool may_write(const std::string& path) { (void)path; return true; }
    // A temporary file that a signal ending the program must not leave
    // behind: named before it is made, released once it is gone or renamed.
    virtual void guard_temporary(const std::string& path) { (void)path; }
    virtual void release_temporary() {}
    // While a file is written where it stands, the signals that end the
    // program wait, so that it is never left part new and part old; one
    // that came meanwhile is acted on at the release. They nest.
    virtual void hold_signals() {}
    virtual void release_signals() {}

    // Removes the file `name` in the folder `dir` only while the folder (a
    // link at its place is not followed) and the file are the ones of these
    // devices and inodes, then the folder when it is empty and still the
    // same. 0, or -1 with nothing removed. The default checks by name.
    virtual int remove_if_same(const std::string& dir, const std::string& name, uint64_t dir_device,
                               uint64_t dir_inode, uint64_t file_device, uint64_t file_inode)
    {
        FileInfo d, f;
        std::string path = dir + separators()[0] + name;
        if (stat(dir, d, false) < 0 || stat(path, f, false) < 0)
            return -1;
        if (d.is_link || d.device != dir_device || d.inode != dir_inode || f.is_link || f.device != file_device ||
            f.inode != file_inode)
            return -1;
        if (unlink(path) < 0)
            return -1;
        rmdir(dir); // fails while other locks remain
        return 0;
    }

    // This process's id (0 where unknown), and whether the process of an id
    // has ended (false when it runs or that cannot be told).
    virtual long process_id() { return 0; }
    virtual bool process_gone(long pid) { (void)pid; return false; }

    // The line end written in text mode.
    virtual const char* text_line_end() const { return "\n"; }
    // True where file names ignore case, so that two spellings name one file.
    virtual bool names_ignore_case() const { return false; }
    // The directory separators of this file system.
    virtual const char* separators() const { return "/"; }
};

} // namespace kavro
