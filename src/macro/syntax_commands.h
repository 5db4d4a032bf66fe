#pragma once
// The commands that define syntaxes and choose a buffer's, and the $syn
// variables (a buffer's syntax, the long-line guard, the role colours).
#include <string>
#include <string_view>

#include "text/status.h"

namespace kavro {

struct Buffer;

Status define_syntax(Editor& ed, bool f, int n);
Status define_syntax_set(Editor& ed, bool f, int n);
Status define_syntax_keywords(Editor& ed, bool f, int n);
Status define_syntax_state(Editor& ed, bool f, int n);
Status define_syntax_rule(Editor& ed, bool f, int n);
Status end_syntax(Editor& ed, bool f, int n);
Status define_syntax_files(Editor& ed, bool f, int n);
Status choose_syntax(Editor& ed, bool f, int n);

// Gives the buffer the named syntax, reading syntax/<name>.cmd from the
// search path the first time; "" or "none" takes its syntax away. False
// with a message for a name no syntax has.
Status use_syntax(Editor& ed, Buffer* b, const std::string& name);
// The choice choose-syntax left until the buffer's text was read.
void choose_syntax_by_text(Editor& ed, Buffer* b);

int syntax_variable_count();
const char* syntax_variable_name(int i);
int find_syntax_variable(std::string_view name); // -1 when none
std::string syntax_variable_get(Editor& ed, int i);
Status syntax_variable_set(Editor& ed, int i, const std::string& value);

} // namespace kavro
