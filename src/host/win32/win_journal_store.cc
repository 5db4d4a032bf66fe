/*
 * Keeps journals as files in one folder through the Windows file API and reports failures as text.
 * Work on a journal starts by checking its name with plain_name, then the folder with ready, and
 * only then builds a path. open gives out an index into handles_, which append, sync and close
 * take back; the other methods go by name and leave no file open. A false result from failed
 * leaves the system's reason in error_. New journals, and the folder itself, are created with the
 * access list that UserOnly builds.
 */
#include "host/win32/win_journal_store.h"

#include <algorithm>
#include <cstdio>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <sddl.h>

#include "host/win32/win_text.h"

namespace kavro {

namespace {

// A name inside the folder: no separators, no "." or "..", nothing a
// Windows name may not hold.
bool plain_name(const std::string& name)
{
    // The colon counts as much as the separators: in a Windows path it can introduce a drive or a
    // stream of another file.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

// Journal names are ASCII; the folder is given in UTF-8, as all names are.
std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }


// Only the first letter of format counts: 'd' gives "2026-03-07 09:05:02", anything else
// "20260307-090502". A time that cannot be converted gives "".
std::string local_time(const FILETIME& utc, const char* format)
{
    FILETIME local;
    SYSTEMTIME t;
    // FileTimeToLocalFileTime applies the daylight saving in force now, not the one at that date,
    // so a time from the other half of the year can show an hour off.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t))
        return "";
    char text[64];
    if (format[0] == 'd')
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                      t.wSecond);
    else
        std::snprintf(text, sizeof text, "%04u%02u%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                      t.wSecond);
    return text;
}

// Security attributes that let in the user of this process alone, the
// access list protected from what the folders above would pass down.
class UserOnly {
public:
    UserOnly()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        // Room enough for TOKEN_USER and the SID it points to, which lies in the same buffer; buf
        // must therefore outlive the conversion to text.
        char buf[256];
        DWORD n = 0;
        LPWSTR sid = nullptr;
        if (GetTokenInformation(token, TokenUser, buf, sizeof buf, &n) &&
            ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, &sid)) {
            // One entry gives this SID full access, and OICI hands it down to files and folders
            // made inside. With P and no other entry, nobody else is granted anything.
            std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
            ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd_, nullptr);
            LocalFree(sid);
        }
        CloseHandle(token);
        sa_.nLength = sizeof sa_;
        sa_.lpSecurityDescriptor = sd_;
        sa_.bInheritHandle = FALSE;
    }
    ~UserOnly()
    {
        if (sd_)
            LocalFree(sd_);
    }
    // A copy would free the same descriptor twice.
    UserOnly(const UserOnly&) = delete;
    UserOnly& operator=(const UserOnly&) = delete;
    // Null when the list could not be made: the file is not made either.
    SECURITY_ATTRIBUTES* get() { return sd_ ? &sa_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR sd_ = nullptr;
    SECURITY_ATTRIBUTES sa_{};
};

// INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would pass
// for a link.
bool is_link(DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT); }

} // namespace

// folder_ ends in a backslash whichever way the value was written, so path_of can simply append a
// name. With an empty value it stays empty, and ready refuses everything.
WinJournalStore::WinJournalStore(const std::wstring& local_app_data)
{
    if (local_app_data.empty())
        return;
    folder_ = local_app_data;
    if (folder_.back() != L'\\' && folder_.back() != L'/')
        folder_ += L'\\';
    folder_ += L"Kavrowrite\\journal\\";
}

WinJournalStore::~WinJournalStore()
{
    for (void* h : handles_)
        if (h)
            CloseHandle(h);
}

std::string WinJournalStore::folder() { return to_utf8(folder_); }

// Reads the thread's last error, so it has to run before another system call can overwrite it.
// Callers that find a fault themselves set a code with SetLastError first.
bool WinJournalStore::failed(const std::string& what)
{
    DWORD code = GetLastError();
    wchar_t text[256] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 256,
                             nullptr);
    std::string reason = to_utf8(std::wstring_view(text, n));
    // The system's texts end in a full stop and a line break: "Access is denied.\r\n" is cut to
    // "Access is denied".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    error_ = what + ": " + (reason.empty() ? "error " + std::to_string(code) : reason);
    return false;
}

bool WinJournalStore::ready(bool create)
{
    if (folder_.empty()) {
        error_ = "no LOCALAPPDATA folder for journals";
        return false;
    }
    // The path goes without its final backslash, so that the rfind below finds the separator
    // before the last folder and not the one at the end.
    std::wstring path = folder_.substr(0, folder_.size() - 1);
    DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES && create) {
        UserOnly user;
        // The folder above it (Kavrowrite) is an ordinary one of the profile.
        std::wstring parent = path.substr(0, path.rfind(L'\\'));
        if (GetFileAttributesW(parent.c_str()) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryW(parent.c_str(), nullptr);
        if (user.get())
            CreateDirectoryW(path.c_str(), user.get());
        // Asking again, instead of trusting CreateDirectoryW, also accepts a folder that another
        // editor made in the meantime.
        a = GetFileAttributesW(path.c_str());
    }
    if (a == INVALID_FILE_ATTRIBUTES)
        return failed(folder());
    if (!(a & FILE_ATTRIBUTE_DIRECTORY) || is_link(a)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return failed(folder() + " is not a plain folder");
    }
    return true;
}

std::wstring WinJournalStore::path_of(const std::string& name) const { return folder_ + widen(name); }

// Continues an existing journal or starts an empty one. The result is a slot in handles_, or -1
// with the reason in error_.
int WinJournalStore::open(const std::string& name)
{
    if (!plain_name(name)) {
        SetLastError(ERROR_INVALID_NAME);
        failed(name);
        return -1;
    }
    if (!ready(true))
        return -1;
    UserOnly user;
    if (!user.get()) {
        failed(folder() + name);
        return -1;
    }
    // Writing is shared with nobody while this editor lives: another one
    // sees the journal in use. Reading is, for list-journals and recovery.
    HANDLE h = CreateFileW(path_of(name).c_str(), FILE_APPEND_DATA | SYNCHRONIZE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                           user.get(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        failed(folder() + name);
        return -1;
    }
    // The file was opened without following a link, so these attributes are those of the link
    // itself. A link count above 1 means the same file has another name elsewhere, and appending
    // would change it there too.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        info.nNumberOfLinks != 1) {
        // Closing comes first because CloseHandle may change the last error that failed is about
        // to read.
        CloseHandle(h);
        SetLastError(ERROR_ACCESS_DENIED);
        failed(folder() + name + " is not a journal");
        return -1;
    }
    // Slots are reused: with the second of three closed, the next open returns 1. A number kept
    // after close may thus come to mean another journal.
    auto free_slot = std::find(handles_.begin(), handles_.end(), nullptr);
    if (free_slot == handles_.end())
        free_slot = handles_.insert(handles_.end(), nullptr);
    *free_slot = h;
    return static_cast<int>(free_slot - handles_.begin());
}

bool WinJournalStore::append(int handle, const char* data, size_t n)
{
    HANDLE h = handle >= 0 && static_cast<size_t>(handle) < handles_.size() ? handles_[static_cast<size_t>(handle)] : nullptr;
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return failed("journal");
    }
    while (n > 0) {
        // WriteFile counts in 32 bits, so a larger size_t must be cut up: 2.5 GiB goes out as 1, 1
        // and 0.5 GiB. If a later piece fails, the earlier ones stay in the file.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) {
            // A write that moves nothing yet leaves no error code would otherwise be reported as a
            // success.
            if (written == 0 && GetLastError() == ERROR_SUCCESS)
                SetLastError(ERROR_DISK_FULL);
            return failed("journal");
        }
        data += written;
        n -= written;
    }
    return true;
}

bool WinJournalStore::sync(int handle)
{
    HANDLE h = handle >= 0 && static_cast<size_t>(handle) < handles_.size() ? handles_[static_cast<size_t>(handle)] : nullptr;
    return (h && FlushFileBuffers(h)) || failed("journal");
}

void WinJournalStore::close(int handle)
{
    // The slot is emptied, not erased, so the numbers of the other open journals stay valid.
    // Closing twice does nothing.
    if (handle >= 0 && static_cast<size_t>(handle) < handles_.size() && handles_[static_cast<size_t>(handle)]) {
        CloseHandle(handles_[static_cast<size_t>(handle)]);
        handles_[static_cast<size_t>(handle)] = nullptr;
    }
}

bool WinJournalStore::read(const std::string& name, std::string& bytes)
{
    bytes.clear();
    if (!plain_name(name) || !ready(false))
        return false;
    // Sharing must include writing, or opening would fail on a journal that an editor still holds
    // open to append.
    HANDLE h = CreateFileW(path_of(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failed(folder() + name);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(h);
        return false;
    }
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            failed(folder() + name);
            CloseHandle(h);
            return false;
        }
        // End of file shows as a successful read of 0 bytes.
        if (n == 0)
            break;
        bytes.append(buf, n);
    }
    CloseHandle(h);
    return true;
}

// The new contents go to a file with ".new" added, which takes the journal's name only once it is
// complete. Until then the old journal stays as it was.
bool WinJournalStore::replace(const std::string& name, const std::string& bytes)
{
    if (!plain_name(name) || !ready(true))
        return false;
    UserOnly user;
    std::wstring temp = path_of(name + ".new");
    // A leftover from an interrupted run would make CREATE_NEW fail.
    DeleteFileW(temp.c_str());
    HANDLE h = user.get() ? CreateFileW(temp.c_str(), GENERIC_WRITE, 0, user.get(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)
                          : INVALID_HANDLE_VALUE;
    bool done = h != INVALID_HANDLE_VALUE;
    if (!done)
        failed(folder() + name);
    for (size_t at = 0; done && at < bytes.size();) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 30)), written = 0;
        done = WriteFile(h, bytes.data() + at, chunk, &written, nullptr) && written > 0;
        at += written;
        if (!done)
            failed(folder() + name);
    }
    if (h != INVALID_HANDLE_VALUE) {
        // The data is flushed before the move, so that the name does not pass to contents still
        // waiting in the cache. The handle must be closed as well: it shares nothing, and the move
        // would be refused.
        done = done && (FlushFileBuffers(h) || failed(folder() + name));
        CloseHandle(h);
    }
    if (done && !MoveFileExW(temp.c_str(), path_of(name).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        done = failed(folder() + name);
    if (!done)
        DeleteFileW(temp.c_str());
    return done;
}

// A journal that is open in any editor, this one included, cannot be deleted, because open does
// not share deletion; close it first.
bool WinJournalStore::remove(const std::string& name)
{
    if (!plain_name(name) || !ready(false))
        return false;
    return DeleteFileW(path_of(name).c_str()) || failed(folder() + name);
}

// An existing journal named to is replaced. As with remove, neither of the two may be open.
bool WinJournalStore::rename(const std::string& from, const std::string& to)
{
    if (!plain_name(from) || !plain_name(to) || !ready(false))
        return false;
    return MoveFileExW(path_of(from).c_str(), path_of(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           failed(folder() + from);
}

std::vector<std::string> WinJournalStore::list()
{
    std::vector<std::string> names;
    if (!ready(false))
        return names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder_ + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring n = fd.cFileName;
        // Journal names are ASCII: anything else is not one of them.
        if (n == L"." || n == L".." || std::any_of(n.begin(), n.end(), [](wchar_t c) { return c > 0x7e; }))
            continue;
        // The test above left only characters up to 0x7e, so narrowing each to a char loses
        // nothing.
        names.push_back(std::string(n.begin(), n.end()));
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

std::string WinJournalStore::modified_text(const std::string& name)
{
    if (!plain_name(name) || !ready(false))
        return "";
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(path_of(name).c_str(), GetFileExInfoStandard, &d))
        return "";
    return local_time(d.ftLastWriteTime, "date");
}

std::string WinJournalStore::stamp()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return local_time(now, "stamp");
}

// The process id is unique only among running processes; Windows may give it out again later.
std::string WinJournalStore::session() { return std::to_string(GetCurrentProcessId()); }

bool WinJournalStore::in_use(const std::string& name)
{
    if (!plain_name(name) || !ready(false))
        return false;
    // Opening it while sharing no writing fails while an editor has it open
    // to write; the handles of a process that ended went with it.
    HANDLE h = CreateFileW(path_of(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    // Only a sharing violation means in use. A missing journal, or one that may not be read, gives
    // false.
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace kavro
