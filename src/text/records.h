#pragma once
// The four records of the text store: Line, Buffer, TextWindow and Screen.
#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

// One line of text; the newline is implied, never stored. The text lives in
// the same block, right after the record (see line_alloc). A buffer's lines
// form a doubly linked ring through its header line, which holds no text.
// The record is packed: lines read from a file sit back to back in large
// blocks, and 21 bytes with no padding instead of 24 rounded up to 8 keep the
// store of a file of short lines well under half as large again as its text.
// Only the line primitives change used, through set_used, so that the room
// beyond it stays known. A field may sit at any address: copy it before
// binding it to a reference (std::min and std::max take references).
struct __attribute__((packed)) Line {
    Line* next;
    Line* prev;
    int32_t used;  // characters in use
    uint8_t slack; // room allocated beyond used, at most 255 of it known

    // Allocated capacity in characters, used <= size().
    int64_t size() const { return int64_t{used} + slack; }
    // A fresh line of n characters, all of its room in use.
    void make(int32_t n)
    {
        used = n;
        slack = 0;
    }
    // Sets used to n <= size(), keeping the room known.
    void set_used(int32_t n)
    {
        int64_t room = size() - n;
        assert(n >= 0 && room >= 0);
        slack = static_cast<uint8_t>(room > 255 ? 255 : room);
        used = n;
    }

    char* text() { return reinterpret_cast<char*>(this + 1); }
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }
    unsigned char at(int32_t i) const { return static_cast<unsigned char>(text()[i]); }
    std::string str() const { return std::string(text(), static_cast<size_t>(used)); }
};
// 21 bytes on a 64-bit host, 13 on a 32-bit one.
static_assert(sizeof(Line) == 2 * sizeof(Line*) + sizeof(int32_t) + sizeof(uint8_t), "the line record is packed");

constexpr int NMARKS = 16;

// Buffer flags.
constexpr uint8_t BUF_HIDDEN = 0x01;
constexpr uint8_t BUF_CHANGED = 0x02;
constexpr uint8_t BUF_TRUNCATED = 0x04;
constexpr uint8_t BUF_NARROWED = 0x08;
constexpr uint8_t BUF_UNREAD = 0x40; // the file exists but its text could not be read

// Mode bits, in the order of mode_names and of the letters "WCSEVOMYARB".
constexpr uint32_t MODE_WRAP = 0x001;
constexpr uint32_t MODE_CMODE = 0x002;
constexpr uint32_t MODE_SPELL = 0x004;
constexpr uint32_t MODE_EXACT = 0x008;
constexpr uint32_t MODE_VIEW = 0x010;
constexpr uint32_t MODE_OVER = 0x020;
constexpr uint32_t MODE_MAGIC = 0x040;
constexpr uint32_t MODE_CRYPT = 0x080;
constexpr uint32_t MODE_ASAVE = 0x100;
constexpr uint32_t MODE_REP = 0x200;
constexpr uint32_t MODE_ABBREV = 0x400;
constexpr int NUM_MODES = 11;
extern const char* const mode_names[NUM_MODES]; // "WRAP" ... "ABBREV"
extern const char mode_letters[NUM_MODES + 1];  // "WCSEVOMYARB"

// Limits of the name fields (characters, without the terminator).
constexpr int MAX_FILE_NAME = 255;
constexpr int MAX_BUFFER_NAME = 127;
constexpr int MAX_CRYPT_KEY = 127;

struct UndoHistory;

// Point and the 16 marks: owned by the windows while a buffer is shown, and
// saved in the buffer while no window shows it.
struct Position {
    Line* dot_line = nullptr;
    int32_t dot_offset = 0;
    std::array<Line*, NMARKS> mark_lines{};
    std::array<int32_t, NMARKS> mark_offsets{};
    int32_t first_column = 0;
};

// What a buffer's file was like on disk when it was last read or written,
// so that a change made meanwhile by another program is noticed.
struct FileStamp {
    bool known = false;  // the file was read or written
    bool exists = false; // it existed then
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t mtime_ns = 0;
    int64_t size = 0;
};

struct Buffer : Position {
    Buffer* next = nullptr;
    Line* header = nullptr;
    Line* narrow_top = nullptr;    // lines hidden above a narrowed region
    Line* narrow_bottom = nullptr; // lines hidden below a narrowed region
    uint8_t active = 1;            // 0: file_name still has to be read
    uint8_t window_count = 0;
    uint8_t exec_count = 0;
    uint8_t flags = 0;
    uint32_t modes = 0;
    bool softwrap = false; // long lines shown on several rows ($softwrap)
    bool utf8 = false;     // its text is UTF-8 (text/encoding.h)
    std::string file_name;
    FileStamp disk_stamp; // of file_name
    // The line end every line of its file was read with ("\r\n" or "\n"),
    // written back without $lterm; null when the lines differed, or none had one.
    const char* line_end = nullptr;
    std::string buffer_name;
    std::string crypt_key;
    int32_t param_count = -1;
    std::vector<std::string> param_names;
    UndoHistory* undo_history = nullptr; // null while empty
    int32_t undo_count = 0;
    uint32_t undo_epoch = 0; // counts the times the history was emptied
    UndoHistory* redo_history = nullptr; // what the undos just before took away
    int32_t redo_count = 0;
    int32_t last_use = 0;
    // Cached line number of one line, kept valid by the line primitives so
    // that the line number of point costs no walk from the top.
    Line* number_line = nullptr;
    int32_t number_value = 0;

    Line* first_line() const { return header->next; }
    Line* last_line() const { return header->prev; }
};

// Window flags: what the next display update must redo.
constexpr uint8_t WIN_FORCE = 0x01;
constexpr uint8_t WIN_MOVE = 0x02;
constexpr uint8_t WIN_EDIT = 0x04;
constexpr uint8_t WIN_HARD = 0x08;
constexpr uint8_t WIN_MODE = 0x10;
constexpr uint8_t WIN_COLOR = 0x20;

struct TextWindow : Position {
    TextWindow* next = nullptr; // next window of the same screen, top to bottom
    Buffer* buffer = nullptr;
    Line* top_line = nullptr;
    int32_t top_row = 0;   // screen row of the first text row
    int32_t rows = 0;      // text rows; the mode line is the row below them
    int32_t force_row = 0; // 0 middle, n > 0 row n from the top, n < 0 from the bottom
    uint8_t flags = 0;
    int32_t fore_color = 7;
    int32_t back_color = 0;
    int32_t gutter = 0;     // columns of line numbers at its left, as last drawn
    int32_t top_number = 0;           // the number of number_top, kept as lines come and go; 0 unknown
    const Line* number_top = nullptr; // the top line as last numbered
    // With soft wrap: the offset in top_line where its first shown row
    // starts, valid while offset_top is top_line; top_resync when the text
    // before it changed (or the row width did) and its row must be found again.
    int32_t top_offset = 0;
    const Line* offset_top = nullptr;
    int32_t top_width = 0; // the row width top_offset was found with
    bool top_resync = false;
};

struct VideoLine;

struct Screen {
    Screen* next = nullptr;
    TextWindow* first_window = nullptr;
    TextWindow* current_window = nullptr;
    std::string name;
    int32_t row_origin = 0;
    int32_t col_origin = 0;
    int32_t rows = 0; // number of the message-line row
    int32_t cols = 0;
    std::vector<VideoLine*> virtual_image;
    std::vector<VideoLine*> physical_image;
    void* host_window = nullptr;
};

} // namespace kavro
