#pragma once
// Undo: every change is recorded per buffer, newest entry first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/records.h"
#include "text/status.h"

namespace kavro {

// One entry of a buffer's history, as the history hands it out. The
// history itself keeps its entries packed (see undo.cc).
struct UndoEntry {
    int32_t kind = 0;
    int32_t line = 0;
    int32_t offset = 0;
    int32_t count = 0;
    std::string data;
    // Where an insertion entry's text ends, so that only an insertion that
    // continues it is merged into it.
    int32_t end_line = 0;
    int32_t end_offset = 0;
};

enum UndoKind {
    UNDO_CMND = 1, // a command binding ran: a group boundary
    UNDO_DELC = 2, // a line end was deleted
    UNDO_INSC = 3, // characters were inserted
    UNDO_DSTR = 4, // characters were deleted
    UNDO_ISTR = 5, // a string was inserted
    UNDO_REPC = 6, // a character was replaced in place
    UNDO_CPOS = 7, // a command wants its starting position restored
};

struct UndoState {
    bool undo_in_progress = false; // nothing is recorded while set
};

// The history of one buffer: packed entries, oldest first, in a chain of
// chunks. Defined in undo.cc.
struct UndoHistory;

// Records an entry for the current buffer at point.
void undo_record(TextCore& ed, int kind, int32_t count, int c, std::string_view text = {});
// The same at a given line number and offset (used by the primitives, which
// know the line number already or record a position other than point).
// Returns true when an entry was recorded.
bool undo_record_at(TextCore& ed, int kind, int32_t line, int32_t offset, int32_t count, int c,
                    std::string_view text = {});
// Records the insertion of one line end at point (line number `line`).
void undo_record_newline(TextCore& ed, int32_t line, int32_t offset);
void undo_clear(TextCore& ed, Buffer* b);
// The entries of the buffer's history, newest first.
std::vector<UndoEntry> undo_entries(const Buffer* b);
// The newest entry; false when the history is empty.
bool undo_newest(const Buffer* b, UndoEntry& e);
// Moves where the newest entry's text ends.
void undo_set_newest_end(Buffer* b, int32_t end_line, int32_t end_offset);
// Every entry names a line `by` further down.
void undo_shift_lines(Buffer* b, int32_t by);
// Frees the oldest entry of the buffer's history; false when it had none.
bool undo_drop_oldest(Buffer* b);
// Undoes the newest entry of the current buffer.
Status undo_one(TextCore& ed);
// The list-undos line of one entry (without the counter column).
std::string undo_entry_text(const UndoEntry& e);
// The list-undos listing of a buffer's history: two heading lines, then one
// line per entry, newest first.
std::vector<std::string> undo_list_lines(const Buffer* b);


} // namespace kavro
