#pragma once
// Execution of macro lines, procedure buffers and macro files.
#include <string>
#include <string_view>

#include "editor/nested_run.h"
#include "text/status.h"

namespace kavro {

struct Buffer;
struct Editor;
struct Line;

// Runs one command line: an optional numeric argument, then a command or a
// procedure name, whose prompts read the rest of the line.
Status run_command_line(Editor& ed, std::string_view text);
// Runs a procedure buffer once, with its directives.
Status execute_macro_buffer(Editor& ed, Buffer* b);
// Reads the macro file at the path into a fresh buffer and runs it.
Status execute_macro_file(Editor& ed, const std::string& path);
// Reads and evaluates the next argument of the macro line being executed.
Status read_macro_argument(Editor& ed, std::string& value);
// Sets a variable by name as the set command does ("$fillcol", "%x");
// false when no such variable can be found or made.
bool set_variable_by_name(Editor& ed, const std::string& name, const std::string& value);
// The procedure buffer "[name]", or null.
Buffer* find_procedure(Editor& ed, const std::string& name);

} // namespace kavro
