#pragma once
// State of the macro language: the line being executed and its cursor.
#include <cstddef>
#include <string>

namespace kavro {

struct MacroState {
    bool from_macro = false; // prompts take their answers from the macro line
    std::string exec_line;   // the macro line being executed
    size_t exec_cursor = 0;  // position of the next token in exec_line
};

} // namespace kavro
