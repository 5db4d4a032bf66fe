#pragma once
// The file layer on Windows: files through the Win32 handles, names with
// either separator, CR LF line ends, names that ignore case. Kept free of
// <windows.h> so that the portable headers never see its macros.
#include <memory>
#include <vector>

#include "editor/file_system.h"

namespace kavro {

class WinFileSystem : public FileSystem {
public:
    ~WinFileSystem() override;

    int open(const std::string& path, OpenMode mode, uint32_t perms = 0666) override;
    long read(int fd, char* buf, size_t n) override;
    long write(int fd, const char* buf, size_t n) override;
    int close(int fd) override;
    int sync(int fd) override;
    int set_owner(int, uint32_t, uint32_t) override { return 0; } // no owners to copy
    int set_mode(int fd, uint32_t mode) override;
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
    int last_error() const override { return static_cast<int>(error_); }
    FsError last_error_kind() const override;
    long process_id() override;
    bool process_gone(long pid) override;
    const char* text_line_end() const override { return "\r\n"; }
    bool names_ignore_case() const override { return true; }
    const char* separators() const override { return "\\/"; }

private:
    int fail();
    void* handle(int fd) const;

    std::vector<void*> handles_; // index = file number; null when free
    std::vector<std::string> paths_;
    unsigned long error_ = 0;
};

std::unique_ptr<FileSystem> make_win_file_system();

} // namespace kavro
