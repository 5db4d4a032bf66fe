#include "files/file_io.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "editor/editor.h"
#include "editor/file_system.h"
#include "editor/message_line.h"
#include "files/crypt.h"

namespace kavro {

namespace {

constexpr size_t BLOCK_SIZE = 1 << 20;
// A regular file is read in blocks of its size and one byte (so that the end
// shows at the next read), at least this and at most BLOCK_SIZE.
constexpr size_t SMALL_BLOCK_SIZE = 4096;
// Lines are counted in 32 bits; a longer line cannot be held.
constexpr size_t MAX_LINE = INT32_MAX;

// Doubles the size until the request fits: a request for three times the present size gives four
// times. When memory runs out, the old buffer and its size stay in place.
bool grow_line_buffer(Editor& ed, size_t want)
{
    FileState& fs = ed.files;
    size_t size = fs.line_buffer_size ? fs.line_buffer_size : LINE_BUFFER_START;
    while (size < want)
        size *= 2;
    void* p = editor_realloc(ed, fs.line_buffer, size);
    if (!p)
        return false;
    fs.line_buffer = static_cast<char*>(p);
    fs.line_buffer_size = size;
    return true;
}

// The block of n bytes; what it held is not kept, nor are its new bytes
// cleared. Memory running out throws, as for any allocation.
void size_block(FileState& fs, size_t n)
{
    if (fs.block && fs.block_size == n)
        return;
    delete[] fs.block;
    fs.block = nullptr;
    fs.block_size = 0;
    fs.block = new char[n];
    fs.block_size = n;
}

void free_block(FileState& fs)
{
    delete[] fs.block;
    fs.block = nullptr;
    fs.block_size = 0;
}

void reset_layer(FileState& fs)
{
    fs.fd = -1;
    fs.file_io_state = FILE_IDLE;
    fs.at_eof = false;
    fs.read_failed = false;
    fs.write_failed = false;
    fs.block_pos = fs.block_end = 0;
    fs.crlf_lines = fs.lf_lines = 0;
}

FileIoStatus flush_block(Editor& ed)
{
    FileState& fs = ed.files;
    if (fs.block_end == 0 || fs.write_failed)
        return fs.write_failed ? FIO_ERROR : FIO_SUCCESS;
    long w = file_system(ed)->write(fs.fd, fs.block, fs.block_end);
    fs.block_end = 0;
    if (w < 0) {
        fs.write_failed = true;
        return FIO_ERROR;
    }
    return FIO_SUCCESS;
}

} // namespace

FileState::~FileState()
{
    editor_free(line_buffer);
    delete[] block;
}

// A file system set in ed.files takes precedence over the one of the host.
FileSystem* file_system(Editor& ed) { return ed.files.file_system ? ed.files.file_system : ed.host.file_system(); }

FileIoStatus open_for_reading(Editor& ed, const std::string& name)
{
    FileSystem* sys = file_system(ed);
    FileState& fs = ed.files;
    // Sized to the file, before it is open: memory may run out.
    size_t block = BLOCK_SIZE;
    FileInfo info;
    if (sys && sys->stat(name, info, true) == 0 && !info.is_dir && !info.is_special && info.size >= 0 &&
        static_cast<uint64_t>(info.size) < BLOCK_SIZE)
        block = std::max(SMALL_BLOCK_SIZE, static_cast<size_t>(info.size) + 1);
    size_block(fs, block);
    int fd = sys ? sys->open(name, OPEN_READ) : -1;
    if (fd < 0)
        return FIO_NOT_FOUND;
    reset_layer(fs);
    fs.fd = fd;
    fs.file_io_state = FILE_READING;
    return FIO_SUCCESS;
}

std::string cannot_open_message(FileSystem* sys)
{
    // A disk with room for bytes but none for another file is out of inodes.
    if (sys && sys->last_error_kind() == FS_NO_SPACE)
        return "Cannot open file for writing: the disk has no room for a new file";
    return "Cannot open file for writing";
}

FileIoStatus open_for_writing(Editor& ed, const std::string& name, const char* mode, bool exclusive)
{
    FileSystem* sys = file_system(ed);
    FileState& fs = ed.files;
    OpenMode how = exclusive ? OPEN_CREATE_EXCL : (mode[0] == 'a' ? OPEN_APPEND : OPEN_WRITE);
    size_block(fs, BLOCK_SIZE); // before a file is made: memory may run out
    int fd = sys ? sys->open(name, how, exclusive ? 0600 : 0666) : -1;
    if (fd < 0) {
        if (!exclusive) // the caller of an exclusive open tries again or says why
            message_write(ed, "%s", cannot_open_message(sys).c_str());
        return FIO_ERROR;
    }
    reset_layer(fs);
    fs.fd = fd;
    fs.file_io_state = FILE_WRITING;
    fs.binary = !ed.vars.lterm.empty();
    return FIO_SUCCESS;
}

FileIoStatus open_for_rewriting(Editor& ed, const std::string& name, int64_t size)
{
    FileSystem* sys = file_system(ed);
    size_block(ed.files, BLOCK_SIZE); // before the file is touched: memory may run out
    int fd = sys ? sys->open_in_place(name) : -1;
    if (fd < 0) {
        message_write(ed, "Cannot open file for writing");
        return FIO_ERROR;
    }
    if (sys->reserve(fd, size) < 0) {
        sys->close(fd);
        message_write(ed, "Write I/O error");
        return FIO_ERROR;
    }
    reset_layer(ed.files);
    ed.files.fd = fd;
    ed.files.file_io_state = FILE_WRITING;
    ed.files.binary = !ed.vars.lterm.empty();
    return FIO_SUCCESS;
}

// The waiting bytes go out before the size is set, so that they cannot lengthen the file
// afterwards. Setting write_failed lets close_file report the failure too.
FileIoStatus end_file_at(Editor& ed, int64_t size)
{
    if (flush_block(ed) != FIO_SUCCESS || file_system(ed)->set_size(ed.files.fd, size) < 0) {
        ed.files.write_failed = true;
        message_write(ed, "Write I/O error");
        return FIO_ERROR;
    }
    return FIO_SUCCESS;
}

FileIoStatus read_line(Editor& ed, size_t& length)
{
    FileState& fs = ed.files;
    length = 0;
    if (fs.at_eof)
        return FIO_EOF;
    // One long line must not keep a large buffer for the rest of the file.
    if (fs.line_buffer_size > LINE_BUFFER_START) {
        editor_free(fs.line_buffer);
        fs.line_buffer = nullptr;
        fs.line_buffer_size = 0;
    }
    if (!fs.line_buffer && !grow_line_buffer(ed, LINE_BUFFER_START))
        return FIO_NO_MEMORY;
    FileSystem* sys = file_system(ed);
    size_t n = 0;
    bool consumed = false; // some byte of the file was taken
    bool ended = false;    // a line feed was found
    for (;;) {
        if (fs.block_pos == fs.block_end) {
            long r = sys->read(fs.fd, fs.block, fs.block_size);
            if (r <= 0) {
                fs.read_failed = r < 0;
                break;
            }
            fs.block_pos = 0;
            fs.block_end = static_cast<size_t>(r);
        }
        const char* from = fs.block + fs.block_pos;
        size_t avail = fs.block_end - fs.block_pos;
        const void* nl = std::memchr(from, '\n', avail);
        size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) : avail;
        if (n + take + 1 > MAX_LINE)
            return FIO_NO_MEMORY;
        if (n + take + 1 > fs.line_buffer_size && !grow_line_buffer(ed, n + take + 1))
            return FIO_NO_MEMORY;
        std::memcpy(fs.line_buffer + n, from, take);
        n += take;
        consumed = consumed || take > 0 || nl;
        fs.block_pos += take;
        if (nl) {
            ++fs.block_pos;
            ended = true;
            break;
        }
    }
    // CR LF, LF and CR CR LF all end a line the same way.
    if (ended)
        ++(n > 0 && fs.line_buffer[n - 1] == '\r' ? fs.crlf_lines : fs.lf_lines);
    while (n > 0 && (fs.line_buffer[n - 1] == '\r' || fs.line_buffer[n - 1] == '\n'))
        --n;
    if (!ended) {
        if (fs.read_failed) {
            message_write(ed, "File read error");
            return FIO_ERROR;
        }
        if (!consumed)
            return FIO_EOF;
        fs.at_eof = true;
    }
    fs.line_buffer[n] = '\0';
    if (fs.crypting)
        crypt_text(ed, fs.line_buffer, n); // the whole line: a zero byte in it is text
    length = n;
    return FIO_SUCCESS;
}

FileIoStatus write_line(Editor& ed, const char* text, size_t length)
{
    FileState& fs = ed.files;
    if (fs.write_failed)
        return FIO_ERROR;
    const std::string& lterm = ed.vars.lterm;
    const char* end = fs.binary ? lterm.c_str() : fs.line_end ? fs.line_end : file_system(ed)->text_line_end();
    // Most lines fit the block whole, their line end a byte or two.
    if (!fs.crypting && end[0] && (!end[1] || !end[2]) && fs.block_size - fs.block_end >= length + 2) {
        char* dest = fs.block + fs.block_end;
        if (length)
            std::memcpy(dest, text, length);
        dest[length] = end[0];
        if (end[1])
            dest[length + 1] = end[1];
        fs.block_end += length + (end[1] ? 2 : 1);
    } else {
        size_t end_len = std::strlen(end);
        auto put = [&](const char* p, size_t len, bool crypt) {
            while (len > 0) {
                if (fs.block_end == fs.block_size && flush_block(ed) != FIO_SUCCESS)
                    return false;
                size_t k = std::min(len, fs.block_size - fs.block_end);
                char* dest = fs.block + fs.block_end;
                std::memcpy(dest, p, k);
                if (crypt)
                    crypt_text(ed, dest, k);
                fs.block_end += k;
                p += k;
                len -= k;
            }
            return true;
        };
        if (!put(text, length, fs.crypting) || !put(end, end_len, false)) {
            message_write(ed, "Write I/O error");
            return FIO_ERROR;
        }
    }
    if (--fs.busy_countdown < 0) {
        ed.host.busy_tick(1);
        fs.busy_countdown = 10;
    }
    return FIO_SUCCESS;
}

FileIoStatus sync_file(Editor& ed)
{
    FileState& fs = ed.files;
    if (flush_block(ed) != FIO_SUCCESS) {
        message_write(ed, "Write I/O error");
        return FIO_ERROR;
    }
    if (file_system(ed)->sync(fs.fd) < 0) {
        message_write(ed, "Write I/O error");
        return FIO_ERROR;
    }
    return FIO_SUCCESS;
}

int open_file_handle(Editor& ed) { return ed.files.fd; }

FileIoStatus close_file(Editor& ed)
{
    FileState& fs = ed.files;
    if (fs.fd < 0)
        return FIO_SUCCESS;
    FileSystem* sys = file_system(ed);
    bool failed = false;
    if (fs.file_io_state == FILE_WRITING) {
        bool was_failed = fs.write_failed;
        if (flush_block(ed) != FIO_SUCCESS && !was_failed) {
            message_write(ed, "Write I/O error");
            failed = true;
        }
    }
    if (sys->close(fs.fd) < 0 && !failed && !fs.write_failed) {
        if (fs.file_io_state == FILE_WRITING)
            message_write(ed, "Error closing file");
        failed = true;
    }
    editor_free(fs.line_buffer);
    fs.line_buffer = nullptr;
    fs.line_buffer_size = 0;
    free_block(fs);
    bool write_failed = fs.write_failed;
    reset_layer(fs);
    fs.crypting = false;
    fs.line_end = nullptr;
    return failed || write_failed ? FIO_ERROR : FIO_SUCCESS;
}

} // namespace kavro
