#pragma once
// A folder of one run's own under the folder a benchmark was given, removed
// at its end: two runs at once on a shared machine do not write, read and
// remove one another's files.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kavro::bench {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& base)
    {
        std::string pattern = base + "/kavro-bench-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        path_ = ::mkdtemp(buf.data()) ? buf.data() : base;
        made_ = path_ != base;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (made_)
            std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool made_ = false;
};

} // namespace kavro::bench
