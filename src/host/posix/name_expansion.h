#pragma once
// Typed file names as a shell reads them: a leading "~" or "~/" is the home
// folder, and $NAME or ${NAME} is the environment variable NAME.
#include <functional>
#include <optional>
#include <string>

namespace kavro {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// A variable that is not set is left as it was typed, so that a name with
// a "$" of its own still names its file. The home folder is $HOME, else
// the user database's.
std::string posix_expand_file_name(const std::string& typed, const EnvironmentLookup& getenv);

} // namespace kavro
