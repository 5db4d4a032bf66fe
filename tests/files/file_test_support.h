#pragma once
// A scratch directory per test, files read and written byte for byte, and a
// file system that makes chosen operations fail.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/file_system.h"
#include "host/posix/posix_file_system.h"
#include "support/fixture.h"

namespace kavro::testing {

inline std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The real file system with faults on request. Failing calls set errno as
// the system would, so the layer's error reports see the usual numbers.
class FaultFileSystem : public PosixFileSystem {
public:
    int fail_write_at = 0;        // the nth write from now fails with "no space" (0: never)
    bool disk_full = false;       // no room: reserving and every write fail with "no space"
    bool fail_create = false;     // creating a new file is refused, as in a read-only directory
    bool no_inodes = false;       // no new file fits on the disk
    bool no_fallocate = false;    // the file system cannot allocate ahead (ext2): zeros are written
    bool fail_rename = false;
    std::string refuse_rename_to; // the folder refuses a rename onto this name (sticky, or a file mounted there)
    bool fail_sync = false;
    bool fail_close = false;
    int writes = 0;

    int open(const std::string& path, OpenMode mode, uint32_t perms) override
    {
        forced_ = 0;
        if (fail_create && mode == OPEN_CREATE_EXCL)
            return fault(EACCES);
        if (no_inodes && mode != OPEN_READ && (mode == OPEN_CREATE_EXCL || ::access(path.c_str(), F_OK) != 0))
            return fault(ENOSPC);
        return PosixFileSystem::open(path, mode, perms);
    }
    long write(int fd, const char* buf, size_t n) override
    {
        forced_ = 0;
        if (disk_full || (fail_write_at && ++writes == fail_write_at))
            return fault(ENOSPC);
        return PosixFileSystem::write(fd, buf, n);
    }
    int reserve(int fd, int64_t size) override
    {
        forced_ = 0;
        return disk_full ? fault(ENOSPC) : PosixFileSystem::reserve(fd, size);
    }
    int rename(const std::string& from, const std::string& to) override
    {
        forced_ = 0;
        if (to == refuse_rename_to)
            return fault(EPERM);
        return fail_rename ? fault(EIO) : PosixFileSystem::rename(from, to);
    }
    int sync(int fd) override
    {
        forced_ = 0;
        return fail_sync ? fault(EIO) : PosixFileSystem::sync(fd);
    }
    int close(int fd) override
    {
        forced_ = 0;
        int r = PosixFileSystem::close(fd);
        return fail_close ? fault(EIO) : r;
    }
    int last_error() const override { return forced_ ? forced_ : PosixFileSystem::last_error(); }
    FsError last_error_kind() const override
    {
        if (!forced_)
            return PosixFileSystem::last_error_kind();
        return forced_ == EACCES || forced_ == EPERM ? FS_ACCESS : forced_ == ENOSPC ? FS_NO_SPACE : FS_OTHER;
    }

protected:
    int allocate(int fd, int64_t size) override
    {
        if (no_fallocate) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return PosixFileSystem::allocate(fd, size);
    }

private:
    int fault(int err)
    {
        forced_ = err;
        errno = err;
        return -1;
    }
    int forced_ = 0;
};

// An editor set up as at start-up, working in a fresh directory.
class FileTest : public EditorTest {
protected:
    explicit FileTest(bool initialise = true)
    {
        namespace fs = std::filesystem;
        dir = (fs::temp_directory_path() / ("kavro-files-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        fs::remove_all(dir);
        fs::create_directories(dir);
        dir += "/";
        if (initialise)
            init();
    }
    ~FileTest() override { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name) const { return dir + name; }
    std::vector<std::string> dir_names() const
    {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    Buffer* cur() { return ed.current_buffer(); }

    std::string dir;
};

} // namespace kavro::testing
