#pragma once
// Start-up and macro files looked for along the search path, and the help
// file shown read-only.
#include <string>

#include "text/status.h"

namespace kavro {

// With trusted_only, only candidates with an absolute path count: the file
// the editor runs by itself at start-up is never taken from whatever folder
// it was started in.
Status run_startup_file(Editor& ed, const std::string& name, bool trusted_only = false);
// The path of the first candidate that exists, or "" when none does.
std::string find_file_on_path(Editor& ed, const std::string& name, bool home, bool trusted_only = false);

// Commands.
Status help(Editor& ed, bool f, int n);
Status help_engine(Editor& ed, bool f, int n);

} // namespace kavro
