#pragma once
// Evaluation of macro tokens: user variables (%name), editor variables
// ($name), functions (&name), buffer lines (#name) and prompts (@text).
#include <optional>
#include <string>
#include <string_view>

#include "text/status.h"

namespace kavro {

struct Editor;
struct VariableTable;

enum VarScope { SCOPE_DISPLAY, SCOPE_LOCAL, SCOPE_SET };
enum VarKind { VAR_NONE, VAR_USER, VAR_ENV };

struct VariableRef {
    VarKind kind = VAR_NONE;
    int index = 0;                  // slot (user) or table position (environment)
    VariableTable* table = nullptr; // user only
};

// Finds a variable by its name with sigil; with scope local or set a
// missing user variable is made (in the innermost or the global table).
VariableRef find_variable(Editor& ed, std::string name, VarScope scope);
Status set_variable(Editor& ed, const VariableRef& ref, const std::string& value);
std::string user_variable_value(Editor& ed, std::string_view name);

// The editor variables, sorted by name.
int env_variable_count();
const char* env_variable_name(int i);
int find_env_variable(std::string_view name); // -1 when not in the table
std::string env_variable_value(Editor& ed, std::string_view name);
std::string env_variable_get(Editor& ed, int i);
Status env_variable_set(Editor& ed, int i, const std::string& value);

// The functions, sorted by name.
int function_count();
const char* function_name(int i);
std::string evaluate_function(Editor& ed, std::string name);

// The value of one token; none for a directive, a label, an aborted prompt
// or a missing buffer.
std::optional<std::string> evaluate_token(Editor& ed, std::string_view token);
// Reads the next token of the running macro line and evaluates it; FALSE
// when the value is none, ABORT when the evaluation nested too deeply.
Status read_argument(Editor& ed, std::string& value);
// Reads the next token of the running macro line without evaluating it.
std::string read_raw_token(Editor& ed, size_t capacity);

} // namespace kavro
