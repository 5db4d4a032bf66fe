/*
 * Finds the running executable through /proc and derives from its path, by text alone, the folders
 * where its data may lie.
 */
#include "host/posix/program_path.h"

#include <filesystem>
#include <unistd.h>

namespace kavro {

std::string executable_path()
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::vector<std::string> data_dirs_of(const std::string& executable)
{
    namespace fs = std::filesystem;
    if (executable.empty())
        return {};
    fs::path bin = fs::path(executable).parent_path();
    std::vector<std::string> dirs;
    // For /opt/k/bin/kavro this gives /opt/k/share/kavro/ and then /opt/k/bin/share/kavro/;
    // neither folder needs to exist.
    for (const fs::path& d : {bin / ".." / "share" / "kavro", bin / "share" / "kavro"}) {
        std::string s = d.lexically_normal().string();
        if (s.empty() || s.back() != '/')
            s += '/';
        dirs.push_back(s);
    }
    return dirs;
}

} // namespace kavro
