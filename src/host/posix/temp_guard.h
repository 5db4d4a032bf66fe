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
// Removes the guarded file, if any; safe inside a signal handler.
void remove_guarded_temporary_now();

} // namespace kavro
