#pragma once
// Start-up: the first records, the command line, and the run of command
// loops that ends when an exit is confirmed. editor_main is all three.
#include <string>

#include "text/status.h"

namespace kavro {

struct Buffer;
struct Editor;

// Creates "main", "[Buffers]", "[Screens]", "[Undos]" and the screen "MAIN",
// loads the default bindings and sets the hooks. On failure the editor
// requests its own exit with status 1 and false is returned.
bool editor_init(Editor& ed);
// editor_init, then the command line and the start-up file: everything
// editor_main does before its first command loop.
void editor_start(Editor& ed, int argc, const char* const* argv);
// Runs command loops until an exit survives $exithook; returns the exit status.
int editor_run(Editor& ed);

// A buffer for a file that is read when the buffer is first shown: its
// name comes from the file name, made unique. Null when it cannot be made.
Buffer* create_file_buffer(Editor& ed, const std::string& file_name, uint32_t modes);

} // namespace kavro
