#pragma once
// A fresh folder of the test's own under the system's temporary folder.
// Its name is made unique by mkdtemp, so suites running side by side (the
// release and sanitizer builds, other checkouts) never share one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kavro::testing {

inline std::filesystem::path make_temp_dir(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot make a folder from " << pattern;
    return pattern;
}

} // namespace kavro::testing
