#pragma once
// The default key bindings.
#include "text/status.h"

namespace kavro {

// The default bindings as (key text, command name), in table order.
struct DefaultBinding {
    const char* key;
    const char* command;
};
extern const DefaultBinding default_bindings[];
extern const int default_binding_count;
void load_default_bindings(Editor& ed);

} // namespace kavro
