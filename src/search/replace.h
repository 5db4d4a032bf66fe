#pragma once
// Replacing the search pattern after point, with or without asking.
#include <string>

#include "text/status.h"

namespace kavro {

struct Editor;

// Deletes count characters at point (a line end counts one) and inserts the
// text, or with use_compiled in MODE_MAGIC the expanded replacement; point
// ends after the inserted text and inserted_length tells how much that was.
Status replace_at_point(Editor& ed, long count, const std::string& text, bool use_compiled);
Status replace_run(Editor& ed, bool query, bool f, int n);

// Commands.
Status replace_string(Editor& ed, bool f, int n);
Status query_replace_string(Editor& ed, bool f, int n);

} // namespace kavro
