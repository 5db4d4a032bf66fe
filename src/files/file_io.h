#pragma once
// The file layer: one open file at a time, read and written line by line,
// with line-end handling, the cipher and error reports.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "editor/file_state.h"

namespace kavro {

struct Editor;
class FileSystem;

// The file system in use: the test override, else the host's.
FileSystem* file_system(Editor& ed);

FileIoStatus open_for_reading(Editor& ed, const std::string& name);
// "Cannot open file for writing", with the cause where it is worth naming.
std::string cannot_open_message(FileSystem* sys);
// mode "w" or "a"; exclusive creates a new file only (mode 0600), and its
// failure is not reported.
FileIoStatus open_for_writing(Editor& ed, const std::string& name, const char* mode, bool exclusive = false);
// Opens an existing file for writing over it where it stands, with room
// for `size` bytes reserved first; a refusal ("Write I/O error") leaves the
// file untouched.
FileIoStatus open_for_rewriting(Editor& ed, const std::string& name, int64_t size);
// Writes out what is pending and cuts the file at `size` bytes.
FileIoStatus end_file_at(Editor& ed, int64_t size);
// The line's bytes are in ed.files.line_buffer, `length` of them, followed by a zero byte.
FileIoStatus read_line(Editor& ed, size_t& length);
// The same line as read_line gives, but where it lies whole in the read-ahead
// block `text` points there, valid until the next read; else at line_buffer.
inline FileIoStatus read_line_view(Editor& ed, const char*& text, size_t& length);
FileIoStatus write_line(Editor& ed, const char* text, size_t length);
// Flushes what is written to the disk before it is closed.
FileIoStatus sync_file(Editor& ed);
FileIoStatus close_file(Editor& ed);
// The descriptor of the open file, for setting its owner and mode.
int open_file_handle(Editor& ed);

// Most lines lie whole in the block: the loop that reads a file finds them here.
inline FileIoStatus read_line_view(Editor& ed, const char*& text, size_t& length)
{
    FileState& fs = ed.files;
    if (!fs.at_eof && !fs.crypting && fs.block_pos < fs.block_end) {
        const char* from = fs.block + fs.block_pos;
        size_t avail = fs.block_end - fs.block_pos;
        if (const void* nl = std::memchr(from, '\n', avail)) {
            size_t n = static_cast<size_t>(static_cast<const char*>(nl) - from);
            fs.block_pos += n + 1;
            // CR LF, LF and CR CR LF all end a line the same way.
            if (n > 0 && from[n - 1] == '\r')
                ++fs.crlf_lines;
            else
                ++fs.lf_lines;
            while (n > 0 && from[n - 1] == '\r')
                --n;
            text = from;
            length = n;
            return FIO_SUCCESS;
        }
    }
    FileIoStatus s = read_line(ed, length);
    text = fs.line_buffer;
    return s;
}

} // namespace kavro
