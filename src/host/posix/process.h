#pragma once
// Running external programs and making temporary files, for the POSIX hosts.
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "editor/terminal.h"

namespace kavro {

// The shell when the settings name none: $SHELL, else /bin/sh.
std::string posix_default_shell(const char* shell_env);
// The text between the shell and a command: the shell runs the command and ends.
inline const char* posix_shell_option() { return " -c "; }

// Creates a new empty file "UE" and six random characters in the directory
// (the temporary directory when empty; $TMPDIR, else /tmp) exclusively, as
// mkstemp does, readable and writable by the user only; the name is absolute.
bool posix_make_temp_file(const std::string& dir, std::string& name);
std::string posix_temp_dir(const char* tmpdir_env);

// The words of a command text: blanks separate them, and single or double
// quotes keep blanks inside one word.
std::vector<std::string> command_words(const std::string& text);

struct ProcessOptions {
    // The program shares the terminal: it inherits standard input, and the
    // editor ignores the interrupt and quit keys while it waits.
    bool terminal = false;
    // Standard error of a program whose output goes to a file is dropped.
    bool quiet_errors = false;
    // Asked while waiting: it may take up to ms milliseconds, and true gives
    // up the wait (the program runs on). Without it the wait blocks.
    std::function<bool(int ms)> give_up;
};

// Starts programs for a host. A program that is not waited for, or whose
// wait was given up, is collected when it has ended, at a later launch.
class ProcessRunner {
public:
    // A LAUNCH_ result.
    int launch(const ProgramLaunch& p, const ProcessOptions& o);

private:
    void collect_ended();
    std::vector<pid_t> loose_;
};

} // namespace kavro
