#pragma once
// Abbreviations: short words that expand to longer text.
#include <string>

namespace kavro {

struct Editor;

// The expansion of an abbreviation, or "" when there is none.
std::string abbrev_expansion(Editor& ed, const std::string& name);

} // namespace kavro
