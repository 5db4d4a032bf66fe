#pragma once
// The commands of the macro language: variables, listings and execution.
#include <string>

#include "text/status.h"

namespace kavro {

// The value for set and add-abbrev: with an argument its number, otherwise
// asked for with "Value: " in at most size - 1 characters; only an abort
// ends the command (an empty or failed answer stands as the value).
Status argument_or_value(Editor& ed, bool f, int n, int size, std::string& value);

Status set(Editor& ed, bool f, int n);
Status global(Editor& ed, bool f, int n);
Status local(Editor& ed, bool f, int n);
Status display(Editor& ed, bool f, int n);
Status describe_variables(Editor& ed, bool f, int n);
Status describe_functions(Editor& ed, bool f, int n);
Status execute_command_line(Editor& ed, bool f, int n);
Status execute_named_command(Editor& ed, bool f, int n);
Status execute_buffer(Editor& ed, bool f, int n);
Status execute_procedure(Editor& ed, bool f, int n); // also named "run"
Status execute_file(Editor& ed, bool f, int n);      // also named "source"
Status store_procedure(Editor& ed, bool f, int n);

} // namespace kavro
