#pragma once
// Only plain files (or links to them) hold text: a folder, a pipe, a device
// or a file that cannot be read is named with the reason, never taken for a
// new file, and never written to as one.
#include <string>

namespace kavro {

struct Editor;

// Why the file cannot be read as text ("" when it can, or there is none:
// then `missing` is set).
std::string unreadable_reason(Editor& ed, const std::string& name, bool& missing);
// Why the name cannot be written as a plain file ("" when it is one, or
// there is none yet).
std::string unwritable_reason(Editor& ed, const std::string& name);
// The system's words for the file system's last failure.
std::string last_failure_text(Editor& ed);

} // namespace kavro
