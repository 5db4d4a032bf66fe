#pragma once
// A file system held in memory, so that a fuzz input can read, write, save
// and look for files without touching the disk. Paths are plain strings;
// a directory exists when some file lies below it.
#include <map>
#include <string>

#include "editor/file_system.h"

namespace kavro::fuzz {

class MemoryFileSystem : public FileSystem {
public:
    std::map<std::string, std::string> files; // path -> contents

    int open(const std::string& path, OpenMode mode, uint32_t perms = 0666) override;
    long read(int fd, char* buf, size_t n) override;
    long write(int fd, const char* buf, size_t n) override;
    int close(int fd) override;
    int sync(int fd) override { return valid(fd) ? 0 : fail(FS_OTHER); }
    int set_owner(int fd, uint32_t, uint32_t) override { return valid(fd) ? 0 : fail(FS_OTHER); }
    int set_mode(int fd, uint32_t) override { return valid(fd) ? 0 : fail(FS_OTHER); }
    int rename(const std::string& from, const std::string& to) override;
    int link(const std::string& existing, const std::string& name) override;
    int unlink(const std::string& path) override;
    int stat(const std::string& path, FileInfo& info, bool follow_links) override;
    int mkdir(const std::string&, uint32_t) override { return 0; }
    int rmdir(const std::string&) override { return 0; }
    int readlink(const std::string&, std::string&) override { return fail(FS_OTHER); }
    int list_directory(const std::string& dir, std::vector<std::string>& names) override;
    std::string full_path(const std::string& name) override;
    std::string user_name() override { return "fuzz"; }
    std::string host_name() override { return "memory"; }
    int last_error() const override { return error_ == FS_OK ? 0 : 5; }
    FsError last_error_kind() const override { return error_; }

private:
    struct Open {
        std::string path;
        size_t at = 0;
        bool writing = false;
    };
    bool valid(int fd) const { return open_.count(fd) != 0; }
    int fail(FsError e)
    {
        error_ = e;
        return -1;
    }
    bool is_dir(const std::string& path) const;

    std::map<int, Open> open_;
    int next_fd_ = 3;
    FsError error_ = FS_OK;
};

} // namespace kavro::fuzz
