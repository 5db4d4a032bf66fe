#pragma once
// Moving text between files and buffers: the buffer-level routines and the
// file commands.
#include <string>

#include "text/status.h"

namespace kavro {

struct Buffer;
struct Editor;

// Switches to the buffer of a file, reading it into a new buffer if none has it.
Status find_file_buffer(Editor& ed, std::string name, bool lock);
// Replaces the current buffer's text by the file.
Status read_into_buffer(Editor& ed, const std::string& name, bool lock);
// Inserts the file as whole lines before the line that holds point.
Status insert_file_here(Editor& ed, const std::string& name);
// Writes the whole current buffer; mode "w" or "a".
Status write_buffer(Editor& ed, const std::string& name, const char* mode);
// Notes what the buffer's file is like on disk now (after reading or writing it).
void remember_disk_state(Editor& ed, Buffer* b);
// True when the buffer's file was changed, made or removed by someone else
// since the buffer last read or wrote it.
bool changed_on_disk(Editor& ed, const Buffer* b);
// The buffer name for a file name, and making a buffer name unique.
std::string make_buffer_name(Editor& ed, const std::string& file_name);
void make_unique_buffer_name(Editor& ed, std::string& name);
// A new buffer named after the file (made unique), or null without memory.
Buffer* new_file_buffer(Editor& ed, const std::string& file_name);
// True when the file can be opened for reading.
bool file_exists(Editor& ed, const std::string& name);

// Commands.
Status find_file(Editor& ed, bool f, int n);
Status view_file(Editor& ed, bool f, int n);
Status read_file(Editor& ed, bool f, int n);
Status insert_file(Editor& ed, bool f, int n);
Status write_file(Editor& ed, bool f, int n);
Status append_file(Editor& ed, bool f, int n);
Status save_file(Editor& ed, bool f, int n);
Status change_file_name(Editor& ed, bool f, int n);
Status show_files(Editor& ed, bool f, int n);

} // namespace kavro
