#pragma once
// Where the running program lives, and the data folders that go with it:
// an installed copy keeps its start-up and help files in share/kavro beside
// its bin folder, under whatever prefix it was installed or moved to; a
// build folder keeps them in share/kavro inside itself.
#include <string>
#include <vector>

namespace kavro {

// The full path of the running executable, symbolic links resolved; "" when
// the system does not tell.
std::string executable_path();
// The data folders for an executable at that path, each ending in '/':
// <bin>/../share/kavro/ and then <bin>/share/kavro/. None for an empty path.
std::vector<std::string> data_dirs_of(const std::string& executable);

} // namespace kavro
