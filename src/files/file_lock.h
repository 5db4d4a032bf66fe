#pragma once
// File locking: a lock file beside each file read for editing, in the
// directory "_xlk", tells other editors who is editing it.
#include <string>

#include "text/status.h"

namespace kavro {

struct Editor;

// TRUE: locked, or edit anyway; ABORT: open the file read-only.
Status lock_file_for_editing(Editor& ed, const std::string& name);
// Removes every lock file of this editor; FALSE when one could not be removed.
Status release_all_locks(Editor& ed);

// The lock directory and lock file of a name.
std::string lock_directory(Editor& ed, const std::string& name);
std::string lock_file_name(Editor& ed, const std::string& name);
// "" when the lock file was created; else a text that starts with
// "LOCK ERROR -- " or names the current owner.
std::string write_lock_file(Editor& ed, const std::string& name);
std::string remove_lock_file(Editor& ed, const std::string& name);

} // namespace kavro
