#pragma once
// Execution of macro files, procedure buffers and macro-line arguments.
#include <string>

#include "core/status.h"

namespace kavro {

struct Buffer;
struct Editor;

// Runs the macro file at the path.
Status execute_macro_file(Editor& ed, const std::string& path);
// Runs a procedure buffer once.
Status execute_macro_buffer(Editor& ed, Buffer* b);
// Reads and evaluates the next argument of the macro line being executed.
Status read_macro_argument(Editor& ed, std::string& value);
// Sets a variable by name as the set command does ("$fillcol", "%x");
// false when no such variable can be found or made.
bool set_variable_by_name(Editor& ed, const std::string& name, const std::string& value);

} // namespace kavro
