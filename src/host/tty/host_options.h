#pragma once
// The host's own options, which come first on the command line and are
// removed before the rest reaches the editor.
#include <string>
#include <vector>

namespace kavro {

struct HostOptions {
    bool batch = false;
    bool dump_screen = false;
    bool terminal_keys = false; // --terminal-keys: batch input decoded as a terminal's
    bool help = false;
    bool version = false;
    bool size_given = false;
    bool recover = false;      // -R: recover waiting journals without asking
    int journal = -1;          // --journal 1, --no-journal 0, -1 the host's own choice
    int cols = 80;
    int rows = 24;
    std::string error; // a bad host option; the program ends with status 2
    std::vector<std::string> editor_args; // after the program name
};

HostOptions parse_host_options(int argc, const char* const* argv);
std::string usage_text();
std::string version_text();

} // namespace kavro
