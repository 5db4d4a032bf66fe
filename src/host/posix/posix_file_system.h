/*
 * Declares the editor's FileSystem interface on top of POSIX calls, with callers holding plain
 * descriptors and the object itself holding nothing but the last error. An operation that fails
 * returns -1 and leaves its errno for last_error(), last_error_kind() and error_text(), so these
 * are to be asked before another operation fails.
 */
#pragma once
// The file system of a POSIX host.
#include <memory>

#include "editor/file_system.h"

namespace kavro {

class PosixFileSystem : public FileSystem {
public:
    int open(const std::string& path, OpenMode mode, uint32_t perms) override;
    long read(int fd, char* buf, size_t n) override;
    long write(int fd, const char* buf, size_t n) override;
    int close(int fd) override;
    int sync(int fd) override;
    int set_owner(int fd, uint32_t uid, uint32_t gid) override;
    int set_mode(int fd, uint32_t mode) override;
    // Opens an existing file for writing with its contents left in place, unlike OPEN_WRITE, which
    // empties it.
    int open_in_place(const std::string& path) override;
    // Returns 0 without doing anything for a size of zero or less, and for pipes and devices.
    int reserve(int fd, int64_t size) override;
    int set_size(int fd, int64_t size) override;
    int rename(const std::string& from, const std::string& to) override;
    int link(const std::string& existing, const std::string& name) override;
    int unlink(const std::string& path) override;
    int stat(const std::string& path, FileInfo& info, bool follow_links) override;
    int mkdir(const std::string& path, uint32_t perms) override;
    int rmdir(const std::string& path) override;
    int readlink(const std::string& path, std::string& target) override;
    int list_directory(const std::string& dir, std::vector<std::string>& names) override;
    std::string full_path(const std::string& name) override;
    std::string user_name() override;
    std::string host_name() override;
    bool may_write(const std::string& path) override;
    // Returns 0 once the file is removed, whether or not its folder could go too.
    int remove_if_same(const std::string& dir, const std::string& name, uint64_t dir_device, uint64_t dir_inode,
                       uint64_t file_device, uint64_t file_inode) override;
    long process_id() override;
    bool process_gone(long pid) override;
    void guard_temporary(const std::string& path) override;
    void release_temporary() override;
    void hold_signals() override;
    void release_signals() override;
    int last_error() const override { return error_; }
    std::string error_text() const override;
    FsError last_error_kind() const override;

protected:
    // Reserves the blocks for `size` bytes without changing the file: 0, or
    // -1 with errno (EOPNOTSUPP where the file system cannot).
    virtual int allocate(int fd, int64_t size);

private:
    int fail(); // keeps errno and returns -1
    // An errno value, 0 until the first failure.
    int error_ = 0;
};

std::unique_ptr<FileSystem> make_posix_file_system();

} // namespace kavro
