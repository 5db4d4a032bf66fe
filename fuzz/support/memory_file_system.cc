/*
 * Keeps a whole file system in one sorted map from path to contents. A descriptor holds a path and
 * an offset, not the contents, so reads and writes look the file up by name again and see what is
 * stored there at that moment. Directories are not stored but deduced from path prefixes, which
 * the order of the map makes quick to find. Failures pass through fail, which keeps the error kind
 * for the caller to ask for.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace kavro::fuzz {

namespace {

constexpr size_t FILE_ROOM = 4 << 20; // bytes a file may hold: past it the disk is full

} // namespace

bool MemoryFileSystem::is_dir(const std::string& path) const
{
    // The added slash keeps neighbours apart: "/work" is looked up as "/work/", which "/workshop"
    // does not match. The first path not below the prefix decides, since matching paths sort
    // together from there.
    std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    auto it = files.lower_bound(prefix);
    return it != files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

int MemoryFileSystem::open(const std::string& path, OpenMode mode, uint32_t)
{
    if (path.empty() || path.back() == '/' || is_dir(path))
        return fail(FS_ACCESS);
    auto it = files.find(path);
    switch (mode) {
    case OPEN_READ:
        if (it == files.end())
            return fail(FS_NOT_FOUND);
        break;
    case OPEN_WRITE: files[path].clear(); break;
    case OPEN_APPEND: files[path]; break;
    case OPEN_CREATE_EXCL:
        if (it != files.end())
            return fail(FS_EXISTS);
        files[path];
        break;
    }
    int fd = next_fd_++;
    // Appending starts at the length the file has now; after that the offset moves only with this
    // descriptor's own writes.
    open_[fd] = {path, mode == OPEN_APPEND ? files[path].size() : 0, mode != OPEN_READ};
    return fd;
}

long MemoryFileSystem::read(int fd, char* buf, size_t n)
{
    auto it = open_.find(fd);
    if (it == open_.end() || it->second.writing)
        return fail(FS_OTHER);
    const std::string& text = files[it->second.path];
    // An offset at or past the end reads 0 bytes, which is a success and not an error.
    size_t k = it->second.at < text.size() ? std::min(n, text.size() - it->second.at) : 0;
    std::memcpy(buf, text.data() + it->second.at, k);
    it->second.at += k;
    return static_cast<long>(k);
}

long MemoryFileSystem::write(int fd, const char* buf, size_t n)
{
    auto it = open_.find(fd);
    if (it == open_.end() || !it->second.writing)
        return fail(FS_OTHER);
    std::string& text = files[it->second.path];
    // A write that would pass the limit is refused whole: nothing is stored and the offset stays.
    if (it->second.at + n > FILE_ROOM)
        return fail(FS_NO_SPACE);
    if (text.size() < it->second.at + n)
        text.resize(it->second.at + n);
    std::memcpy(text.data() + it->second.at, buf, n);
    it->second.at += n;
    return static_cast<long>(n);
}

int MemoryFileSystem::close(int fd) { return open_.erase(fd) ? 0 : fail(FS_OTHER); }

int MemoryFileSystem::rename(const std::string& from, const std::string& to)
{
    auto it = files.find(from);
    if (it == files.end())
        return fail(FS_NOT_FOUND);
    if (from == to)
        return 0;
    // An existing target is replaced. Descriptors already open keep the old path.
    std::string text = std::move(it->second);
    files.erase(it);
    files[to] = std::move(text);
    return 0;
}

int MemoryFileSystem::link(const std::string& existing, const std::string& name)
{
    auto it = files.find(existing);
    if (it == files.end())
        return fail(FS_NOT_FOUND);
    if (files.count(name))
        return fail(FS_EXISTS);
    files[name] = it->second; // a copy: good enough for a lock file's name
    return 0;
}

int MemoryFileSystem::unlink(const std::string& path) { return files.erase(path) ? 0 : fail(FS_NOT_FOUND); }

int MemoryFileSystem::stat(const std::string& path, FileInfo& info, bool)
{
    info = FileInfo{};
    auto it = files.find(path);
    if (it != files.end()) {
        info.mode = 0644;
        info.size = static_cast<int64_t>(it->second.size());
        // The number comes from the path alone, so it does not follow a file through a rename; the
        // set low bit keeps it from being 0.
        info.inode = std::hash<std::string>{}(path) | 1;
        info.device = 1;
        return 0;
    }
    if (path == "/" || is_dir(path)) {
        info.is_dir = true;
        info.mode = 0755;
        return 0;
    }
    return fail(FS_NOT_FOUND);
}

int MemoryFileSystem::list_directory(const std::string& dir, std::vector<std::string>& names)
{
    std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    std::set<std::string> seen;
    for (auto it = files.lower_bound(prefix); it != files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it) {
        std::string rest = it->first.substr(prefix.size());
        size_t slash = rest.find('/');
        // A deeper path counts as its first component with the slash kept: in "/work", both
        // "/work/a/b" and "/work/a/c" give "a/", which the set holds once.
        seen.insert(slash == std::string::npos ? rest : rest.substr(0, slash + 1));
    }
    if (seen.empty() && !is_dir(dir))
        return fail(FS_NOT_FOUND);
    names.assign(seen.begin(), seen.end());
    return 0;
}

std::string MemoryFileSystem::full_path(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    return "/work/" + name;
}

} // namespace kavro::fuzz
