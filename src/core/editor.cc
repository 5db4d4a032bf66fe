#include "core/editor.h"

namespace kavro {

Editor::Editor(Terminal& terminal, HostServices& host_services) : host(host_services)
{
    term.ops = &terminal;
    term.get_char = [&terminal] { return terminal.get_char(); };
    init_case_tables(store);
}

Editor::~Editor() = default;

} // namespace kavro
