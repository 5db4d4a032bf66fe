#pragma once
// File-name helpers of the file commands, the locks and show-files.
#include <string>
#include <vector>

#include "text/status.h"

namespace kavro {

struct Editor;

// Everything up to and including the last separator; "" when there is none.
std::string dir_part(Editor& ed, const std::string& path);
// The part after the last separator; the whole path when there is none.
std::string base_name(Editor& ed, const std::string& path);
// The file name with the backup mark "@" applied by the extension rule.
std::string backup_name(const std::string& name);
// Removes carriage returns, line feeds, blanks and tabs from the end.
void trim_trailing_blanks(std::string& text);
// A name longer than a file name may be is refused, never cut: a cut name
// names another file.
bool file_name_fits(Editor& ed, const std::string& name);
// The name made into a full path by the file system.
std::string full_path_name(Editor& ed, const std::string& name);
// Asks for a file name on the message line, completing names when typed at
// the keyboard; with make_full the answer becomes a full path.
Status ask_file_name(Editor& ed, const std::string& prompt, std::string& name, int size, bool make_full);
// Whether a file pattern holds any of the wildcards * ? [.
bool has_wildcards(const std::string& pattern);
// A file name against a pattern of the shell's kind: '*' any run, '?' one
// character, "[a-z]" and "[!a-z]" sets; a leading '.' of the name only
// matches a '.' in the pattern.
bool wildcard_match(const std::string& pattern, const std::string& name, bool ignore_case);
// The entries matching a file pattern: its directory part followed by each
// name that starts with the rest, or, when the rest holds wildcards, that
// the rest matches ("*.txt"); a '/' after a directory.
std::vector<std::string> directory_entries(Editor& ed, const std::string& spec);

} // namespace kavro
