#pragma once
// External programs: an interactive shell, one command through the shell, a
// program started directly, a command's output in the buffer "command", and
// the current buffer filtered through a command.
#include <optional>
#include <string>

#include "text/status.h"

namespace kavro {

struct Editor;

// The launcher's command line is at most this long.
constexpr size_t MAX_COMMAND_LINE = 511;

// Runs a program in the directory of the current buffer's file: the command
// (none: an interactive shell) through the "Shell" setting, or started
// directly. A present output file asks for a wait, even an empty one, which
// then stands for no output file. A LAUNCH_ result; refused tells whether
// the launch was refused before anything was started. A waited-for
// program's exit status goes to exit_status; a program run through the
// shell writes its error output to error_file when one is named.
int launch_program(Editor& ed, const std::optional<std::string>& command, bool use_shell,
                   const std::optional<std::string>& input, const std::optional<std::string>& output,
                   bool* refused = nullptr, int* exit_status = nullptr, const std::string& error_file = "");

// Commands.
Status i_shell(Editor& ed, bool f, int n);
Status shell_command(Editor& ed, bool f, int n);
Status execute_program(Editor& ed, bool f, int n);
Status pipe_command(Editor& ed, bool f, int n);
Status filter_buffer(Editor& ed, bool f, int n);

} // namespace kavro
