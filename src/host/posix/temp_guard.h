#pragma once
// The temporary file of a safe save, removed when a signal ends the program
// while it exists, so that no partial copy is left beside the file.
namespace kavro {

// Names the file (before it is made) and catches SIGTERM, SIGHUP and
// SIGINT until it is released. Where the host handles a signal itself, its
// handler still runs; one that ends the program calls
// remove_guarded_temporary_now() first.
void guard_temporary_file(const char* path);
void release_temporary_file();
// Removes the guarded file, if any; safe inside a signal handler. True
// when there was one to remove.
bool remove_guarded_temporary_now();

// SIGTERM, SIGHUP and SIGINT wait while a file is rewritten where it
// stands (blocked, the holds counted); a host that acts on such a signal
// later does not while end_signals_held().
void hold_end_signals();
void release_end_signals();
bool end_signals_held();

} // namespace kavro
