// Brings the command list of a help file up to date with the command table
// and the default bindings, keeping each command's description:
//
//   kavro_help_commands data/kavro.hlp
//
// rewrites the file in place; without a file it prints a fresh list.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/help_command_list.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(kavro::help_list::rebuild_help_file("").c_str(), stdout);
        return 0;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kavro_help_commands: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream content;
    content << in.rdbuf();
    in.close();
    std::string rebuilt = kavro::help_list::rebuild_help_file(content.str());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << rebuilt;
    if (!out) {
        std::fprintf(stderr, "kavro_help_commands: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
