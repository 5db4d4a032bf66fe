#include "host/win32/win_file_system.h"

#include <algorithm>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "host/win32/win_text.h"

namespace kavro {

std::unique_ptr<FileSystem> make_win_file_system() { return std::make_unique<WinFileSystem>(); }

WinFileSystem::~WinFileSystem()
{
    for (void* h : handles_)
        if (h)
            CloseHandle(static_cast<HANDLE>(h));
}

// Must run directly after the Win32 call that failed, since another API call in between may
// replace the thread's last error. Success does not reset error_, so it means something only right
// after a -1.
int WinFileSystem::fail()
{
    error_ = GetLastError();
    return -1;
}

// Gives null both for a number outside the table and for a slot whose file was closed, so callers
// need a single check. A negative fd is tested before the cast, which would turn it into a huge
// index.
void* WinFileSystem::handle(int fd) const
{
    if (fd < 0 || static_cast<size_t>(fd) >= handles_.size())
        return nullptr;
    return handles_[static_cast<size_t>(fd)];
}

FsError WinFileSystem::last_error_kind() const
{
    switch (error_) {
    case 0: return FS_OK;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return FS_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return FS_ACCESS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return FS_EXISTS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FS_NO_SPACE;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW: return FS_NAME_TOO_LONG;
    default: return FS_OTHER;
    }
}

int WinFileSystem::open(const std::string& path, OpenMode mode, uint32_t perms)
{
    DWORD access = GENERIC_WRITE, share = FILE_SHARE_READ, create = CREATE_ALWAYS;
    switch (mode) {
    case OPEN_READ:
        access = GENERIC_READ;
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        create = OPEN_EXISTING;
        break;
    case OPEN_WRITE: break;
    case OPEN_APPEND: create = OPEN_ALWAYS; break;
    case OPEN_CREATE_EXCL: create = CREATE_NEW; break;
    }
    DWORD attributes = (perms & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    HANDLE h = CreateFileW(to_wide(path).c_str(), access, share, nullptr, create, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fail();
    if (mode == OPEN_APPEND)
        SetFilePointer(h, 0, nullptr, FILE_END);
    auto free_slot = std::find(handles_.begin(), handles_.end(), nullptr);
    size_t fd = static_cast<size_t>(free_slot - handles_.begin());
    if (free_slot == handles_.end()) {
        handles_.push_back(nullptr);
        paths_.emplace_back();
    }
    handles_[fd] = h;
    paths_[fd] = path;
    return static_cast<int>(fd);
}

long WinFileSystem::read(int fd, char* buf, size_t n)
{
    HANDLE h = static_cast<HANDLE>(handle(fd));
    if (!h) {
        error_ = ERROR_INVALID_HANDLE;
        return -1;
    }
    DWORD got = 0;
    // A request is cut to 1 GiB so that it fits a DWORD and its count fits the 32-bit long of
    // Windows. A caller can therefore get fewer bytes than it asked for.
    DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    if (!ReadFile(h, buf, want, &got, nullptr))
        return fail();
    return static_cast<long>(got);
}

long WinFileSystem::write(int fd, const char* buf, size_t n)
{
    HANDLE h = static_cast<HANDLE>(handle(fd));
    if (!h) {
        error_ = ERROR_INVALID_HANDLE;
        return -1;
    }
    size_t done = 0;
    while (done < n) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
        if (!WriteFile(h, buf + done, want, &put, nullptr))
            return fail();
        // A successful call that wrote nothing would repeat this loop for ever, so it is reported
        // as a full disk.
        if (put == 0) {
            error_ = ERROR_DISK_FULL;
            return -1;
        }
        done += put;
    }
    return static_cast<long>(done);
}

int WinFileSystem::close(int fd)
{
    HANDLE h = static_cast<HANDLE>(handle(fd));
    if (!h) {
        error_ = ERROR_INVALID_HANDLE;
        return -1;
    }
    // The slot is freed before CloseHandle, so the number can be reused whatever that call
    // returns, and a second close of it finds null.
    handles_[static_cast<size_t>(fd)] = nullptr;
    paths_[static_cast<size_t>(fd)].clear();
    return CloseHandle(h) ? 0 : fail();
}

int WinFileSystem::sync(int fd)
{
    HANDLE h = static_cast<HANDLE>(handle(fd));
    if (!h) {
        error_ = ERROR_INVALID_HANDLE;
        return -1;
    }
    return FlushFileBuffers(h) ? 0 : fail();
}

// Only the write permission has a Windows form: the read-only attribute.
int WinFileSystem::set_mode(int fd, uint32_t mode)
{
    if (!handle(fd)) {
        error_ = ERROR_INVALID_HANDLE;
        return -1;
    }
    if (mode & 0222)
        return 0;
    const std::string& path = paths_[static_cast<size_t>(fd)];
    DWORD a = GetFileAttributesW(to_wide(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return fail();
    return SetFileAttributesW(to_wide(path).c_str(), a | FILE_ATTRIBUTE_READONLY) ? 0 : fail();
}

int WinFileSystem::rename(const std::string& from, const std::string& to)
{
    return MoveFileExW(to_wide(from).c_str(), to_wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : fail();
}

int WinFileSystem::link(const std::string& existing, const std::string& name)
{
    return CreateHardLinkW(to_wide(name).c_str(), to_wide(existing).c_str(), nullptr) ? 0 : fail();
}

int WinFileSystem::unlink(const std::string& path) { return DeleteFileW(to_wide(path).c_str()) ? 0 : fail(); }

int WinFileSystem::stat(const std::string& path, FileInfo& info, bool follow_links)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(to_wide(path).c_str(), GetFileExInfoStandard, &d))
        return fail();
    info = FileInfo{};
    info.is_dir = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.is_link = !follow_links && (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    info.mode = (d.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    if (info.is_dir)
        info.mode |= 0111;
    info.size = (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    // The last write in nanoseconds since 1601, and which file this is:
    // the volume's serial number and the file index, with its count of names.
    uint64_t written = (static_cast<uint64_t>(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
    info.mtime_ns = static_cast<int64_t>(written * 100);
    HANDLE h = CreateFileW(to_wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION bh;
        if (GetFileInformationByHandle(h, &bh)) {
            info.device = bh.dwVolumeSerialNumber;
            info.inode = (static_cast<uint64_t>(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow;
            info.links = bh.nNumberOfLinks;
        }
        CloseHandle(h);
    }
    return 0;
}

long WinFileSystem::process_id() { return static_cast<long>(GetCurrentProcessId()); }

// A process that cannot be opened because there is none has gone, and so
// has one that has ended while something still holds it.
bool WinFileSystem::process_gone(long pid)
{
    if (pid <= 0)
        return false;
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!p)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    bool ended = WaitForSingleObject(p, 0) == WAIT_OBJECT_0;
    CloseHandle(p);
    return ended;
}

int WinFileSystem::mkdir(const std::string& path, uint32_t) { return CreateDirectoryW(to_wide(path).c_str(), nullptr) ? 0 : fail(); }
int WinFileSystem::rmdir(const std::string& path) { return RemoveDirectoryW(to_wide(path).c_str()) ? 0 : fail(); }

int WinFileSystem::readlink(const std::string&, std::string&)
{
    error_ = ERROR_NOT_SUPPORTED; // links are followed by the system itself
    return -1;
}

int WinFileSystem::list_directory(const std::string& dir, std::vector<std::string>& names)
{
    std::string pattern = dir.empty() ? "." : dir;
    if (pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(to_wide(pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return 0; // an empty directory
        return fail();
    }
    do {
        std::string name = to_utf8(fd.cFileName);
        if (name == "." || name == "..")
            continue;
        names.push_back((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? name + "/" : name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return 0;
}

std::string WinFileSystem::full_path(const std::string& name)
{
    if (name.empty())
        return name;
    wchar_t buf[MAX_PATH + 1];
    DWORD n = GetFullPathNameW(to_wide(name).c_str(), MAX_PATH + 1, buf, nullptr);
    if (n == 0 || n >= MAX_PATH + 1)
        return name;
    // One spelling of the drive, whoever gave the name: "Z:\", never "z:\".
    if (n >= 2 && buf[1] == L':' && buf[0] >= L'a' && buf[0] <= L'z')
        buf[0] = static_cast<wchar_t>(buf[0] - L'a' + L'A');
    return to_utf8(std::wstring_view(buf, n));
}

std::string WinFileSystem::user_name()
{
    wchar_t buf[257];
    DWORD n = 257;
    if (!GetUserNameW(buf, &n) || n == 0)
        return "";
    return to_utf8(std::wstring_view(buf, n - 1));
}

std::string WinFileSystem::host_name()
{
    wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(buf, &n))
        return "";
    return to_utf8(std::wstring_view(buf, n));
}

} // namespace kavro
