#pragma once
// State of the file layer, of file locking and of the cipher.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>


namespace kavro {

class FileSystem;

// Status values of the file layer.
enum FileIoStatus { FIO_SUCCESS = 0, FIO_NOT_FOUND = 1, FIO_EOF = 2, FIO_ERROR = 3, FIO_NO_MEMORY = 4 };

// What file_io_state tells the host: no file open, reading, writing.
enum FileIoState { FILE_IDLE = 0, FILE_READING = 1, FILE_WRITING = 2 };

constexpr int MAX_LOCKS = 256;
constexpr size_t LINE_BUFFER_START = 128;

struct FileState {
    // Takes the place of the host's file system when set (fault tests).
    FileSystem* file_system = nullptr;
    // The help file last used by help-engine.
    std::string help_engine_file;
    // The full names of the files named on the command line: under -r the
    // only files that may be written.
    std::vector<std::string> named_files;

    // The one open file.
    int fd = -1;
    int file_io_state = FILE_IDLE;
    bool binary = false;   // write exactly $lterm after each line
    bool at_eof = false;   // the last line had no line end; the next read reports the end
    bool crypting = false; // the file belongs to a buffer in CRYPT mode
    const char* line_end = nullptr; // without $lterm, what ends each written line (null: the platform's)
    // The lines read so far that ended in CR LF, and in a line feed alone.
    long long crlf_lines = 0;
    long long lf_lines = 0;
    int busy_countdown = 0;

    // The line being read: a growable buffer, none between files.
    char* line_buffer = nullptr;
    size_t line_buffer_size = 0;
    // Read-ahead and write-behind blocks between the layer and the file system
    // (of block_size bytes, none between files; its bytes are not cleared).
    char* block = nullptr;
    size_t block_size = 0;
    size_t block_pos = 0;
    size_t block_end = 0;
    bool read_failed = false;
    bool write_failed = false;


    // Files whose last write by a file command failed (a script ends with 1).
    std::vector<std::string> failed_writes;

    // Names of the files this editor has locked, in locking order, and
    // which lock folder and lock file each one made (device and inode), so
    // that only those are ever removed.
    std::vector<std::string> lock_table;
    struct LockIdentity {
        uint64_t folder_device = 0, folder_inode = 0, file_device = 0, file_inode = 0;
    };
    std::vector<LockIdentity> lock_identities;
    // A word about the lock just taken (a stale one taken over), shown again
    // once the file is read, where the read's own message would hide it.
    std::string lock_note;

    // The cipher.
    int32_t crypt_key_state = 0;
    int32_t crypt_salt = 0;

    FileState() = default;
    FileState(const FileState&) = delete;
    FileState& operator=(const FileState&) = delete;
    ~FileState();
};

} // namespace kavro
