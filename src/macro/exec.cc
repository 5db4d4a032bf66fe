// Placeholders: the macro executor plugs in here. Until it does, macro files
// and procedures run nothing and report nothing.
#include "macro/exec.h"

namespace kavro {

Status execute_macro_file(Editor&, const std::string&) { return Status::True; }
Status execute_macro_buffer(Editor&, Buffer*) { return Status::True; }
Status read_macro_argument(Editor&, std::string& value)
{
    value.clear();
    return Status::False;
}
bool set_variable_by_name(Editor&, const std::string&, const std::string&) { return false; }

} // namespace kavro
