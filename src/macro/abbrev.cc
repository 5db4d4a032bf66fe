#include "macro/abbrev.h"

#include "core/editor.h"

namespace kavro {

std::string abbrev_expansion(Editor&, const std::string&) { return ""; }

} // namespace kavro
