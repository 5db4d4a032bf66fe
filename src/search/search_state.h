#pragma once
// Search state: the pattern, the replacement and the last match.
#include <string>

namespace kavro {

struct SearchState {
    std::string pattern;
    std::string replacement;
    std::string match;
};

} // namespace kavro
