#pragma once
// Undo: every change is recorded per buffer, newest entry first.
#include <cstdint>
#include <new>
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

// A change of a buffer's text as the undo layer is told of it, before it is
// made, with the position counted in the buffer as it then stands.
struct TextChange {
    enum Kind {
        INSERT,  // `count` characters at line/offset: `text`, or copies of `c` when text is empty
        NEWLINE, // a line end at line/offset
        DELETE,  // `count` characters of line `line` from `offset` on, `text` being them
        JOIN,    // the line end of line `line`, whose length is `offset`
        REPLACE, // the character at line/offset becomes `c`
        LINES,   // `count` whole lines (`first` and those after it) were linked in before line `line`
        UNLINK,  // `count` whole lines from line `line` on are about to be unlinked
    };
    Kind kind = INSERT;
    int32_t line = 0; // from 1; one more than the number of lines on the buffer's end
    int32_t offset = 0;
    int32_t count = 0;
    int c = 0;
    std::string_view text;
    const Line* first = nullptr;
    // Of a replacement (undo_record_substitution): of its DELETE, the text
    // inserted in its place at once; of the INSERT told next, the text it
    // replaced. Empty for any other change.
    std::string_view replacement;
};

// Told of every change of a buffer's text, also while undo records nothing
// ($undoflag 0, an undo being replayed). The buffer is the current one.
class ChangeObserver {
public:
    virtual ~ChangeObserver() = default;
    virtual void changed(TextCore& ed, Buffer& b, const TextChange& change) = 0;
    // The buffer's text was emptied (cleared for a file read, a listing,
    // or its deletion).
    virtual void cleared(TextCore& ed, Buffer& b) = 0;
    // The buffer was narrowed or widened: its line numbers start elsewhere.
    virtual void renumbered(TextCore& ed, Buffer& b) = 0;
    // The history's own news (HISTORY_...): a group boundary recorded at
    // line/offset, an undo or a redo of one group beginning, its end.
    virtual void history(TextCore&, Buffer&, int /*news*/, int32_t /*line*/, int32_t /*offset*/) {}
};

enum HistoryNews { HISTORY_GROUP, HISTORY_UNDO, HISTORY_REDO, HISTORY_END };

struct UndoState {
    bool undo_in_progress = false; // nothing is recorded while set
    enum Replay { NONE, UNDO, REDO };
    Replay replay = NONE;  // what undo_one or redo_one is replaying
    bool redo_lost = false; // an undo's replay could not be recorded for redo
    ChangeObserver* observer = nullptr;
    // Memory ran out for good (no undo history was left to give up, or
    // std::bad_alloc) since the innermost command began.
    bool out_of_memory = false;
    // A buffer whose history was given up because no memory was left to
    // record a change: nothing more is recorded for it until the outermost
    // command ends, so that its history never holds half a command.
    Buffer* given_up = nullptr;
    int guard_depth = 0;
    uint64_t changes = 0; // text changes made, counted by mark_buffer_changed
    // A chunk of history kept in hand, so that the change during which
    // memory runs out can still be recorded and the command undone.
    static constexpr size_t RESERVE_BYTES = 64 * 1024; // one chunk
    char* reserve = new (std::nothrow) char[RESERVE_BYTES];
    // Memory given back before a command is undone, so that the undoing
    // finds some.
    static constexpr size_t ROOM_BYTES = 1024 * 1024;
    char* room = new (std::nothrow) char[ROOM_BYTES];
    // Of the room given back for a rollback, the bytes not yet taken again:
    // the allocator counts them as there even when the test hook would
    // refuse them, as the system would have them.
    size_t granted = 0;
    // Memory for the record of an undo's playback, taken before an entry
    // plays (see undo_group), which the record's next chunk takes.
    char* spare = nullptr;
    size_t spare_cap = 0;
    UndoState() = default;
    UndoState(const UndoState&) = delete;
    UndoState& operator=(const UndoState&) = delete;
    ~UndoState()
    {
        delete[] reserve;
        delete[] room;
        delete[] spare;
    }
};

// A command as a transaction (see run_transaction): where the history of
// the buffer current when it began stood then.
struct UndoGuard {
    Buffer* buffer = nullptr;
    uint32_t epoch = 0;
    int64_t serial = 0;
    // The newest entry, when an insertion that the command may extend.
    bool head_insertion = false;
    int32_t head_count = 0;
    int32_t head_end_line = 0;
    int32_t head_end_offset = 0;
    bool outer_out_of_memory = false;
    uint64_t changes = 0;
    bool undo_in_progress = false; // as it was, for a command ended by an exception
    bool threw = false;            // std::bad_alloc ended the command
    UndoState::Replay replay = UndoState::NONE; // as it was
};
void undo_guard_begin(TextCore& ed, UndoGuard& g);
// Ends the command that returned s: when memory ran out for good while it
// ran, its changes to the guarded buffer are undone and it fails with
// "[OUT OF MEMORY]"; when a history had to be given up, the message says so.
Status undo_guard_end(TextCore& ed, const UndoGuard& g, Status s);



// The history of one buffer: packed entries, oldest first, in a chain of
// chunks. Defined in undo.cc.
struct UndoHistory;

// An allocation failed for good.
void undo_note_out_of_memory(TextCore& ed);
// Whether a change is recorded now: with undo on, or (with it off) inside a
// command, for its own rollback alone; never while an undo replays.
bool undo_records(const TextCore& ed);
// A command that found no memory before it changed anything: it is refused
// whole, "[OUT OF MEMORY]" (said when the command ends, or at once outside
// one), and the result is FALSE.
Status refuse_for_memory(TextCore& ed);
// No memory is left to record a change of b: its history goes, and nothing
// more is recorded for it until the outermost command ends.
void undo_give_up(TextCore& ed, Buffer* b);
// Gives up the oldest group of entries (one command's) of the least
// recently used buffer that has a group to spare, never the newest group
// of a buffer: a history is only ever cut at a command boundary. False
// when no buffer has one.
bool undo_give_up_oldest_group(TextCore& ed);

// Records an entry for the current buffer at point. For an insertion
// (UNDO_INSC) `text` is the inserted text when it is not copies of c; for
// a replacement (UNDO_REPC) c is the old character and `text` the new one.
// An insertion on the buffer's end counts the line end of its new line too.
void undo_record(TextCore& ed, int kind, int32_t count, int c, std::string_view text = {});
// The same at a given line number and offset (used by the primitives, which
// know the line number already or record a position other than point).
// Returns true when an entry was recorded.
bool undo_record_at(TextCore& ed, int kind, int32_t line, int32_t offset, int32_t count, int c,
                    std::string_view text = {});
// Before `deleted` at line/offset of the current buffer is replaced by
// `inserted` (neither empty, neither with a line end): tells of it as a
// DELETE and an INSERT, and records it as those two entries, in one record.
void undo_record_substitution(TextCore& ed, int32_t line, int32_t offset, std::string_view deleted,
                              std::string_view inserted);
// Records the insertion of one line end at point (line number `line`).
void undo_record_newline(TextCore& ed, int32_t line, int32_t offset);
// Records whole lines linked in before line number `line`, from `first` to
// the line before `end`, as one inserted string.
void undo_record_lines(TextCore& ed, int32_t line, const Line* first, const Line* end);
// Records that `lines` whole lines from line number `line` on are about to
// be unlinked, as one deleted string: their text with 0x0D for each line
// end, the buffer's last line end left out.
void undo_record_unlink(TextCore& ed, int32_t line, int32_t lines, std::string_view text);
// The observer's other news.
void undo_note_cleared(TextCore& ed, Buffer* b);
void undo_note_renumbered(TextCore& ed, Buffer* b);
void undo_clear(TextCore& ed, Buffer* b);
// The entries of the buffer's history, newest first.
std::vector<UndoEntry> undo_entries(const Buffer* b);
// The newest entry; false when the history is empty.
bool undo_newest(const Buffer* b, UndoEntry& e);
// Moves where the newest entry's text ends.
void undo_set_newest_end(TextCore& ed, Buffer* b, int32_t end_line, int32_t end_offset);
// Every entry names a line `by` further down. False when memory ran out:
// the histories are then given up, and the caller says so.
bool undo_shift_lines(Buffer* b, int32_t by);
// Frees the oldest entry of the buffer's history; false when it had none.
bool undo_drop_oldest(Buffer* b);
// Undoes the newest entry of the current buffer.
Status undo_one(TextCore& ed);
// Undoes the newest group of entries (one command's) of the current
// buffer, whole or not at all: when memory runs out on the way, the text
// and the history are as they were, and the result is FALSE.
Status undo_group(TextCore& ed);
// Redoes the newest entry of the current buffer's redo history: the
// change the undo that recorded it took away.
Status redo_one(TextCore& ed);
// The newest entry of the redo history; false when it is empty.
bool redo_newest(const Buffer* b, UndoEntry& e);
// Ends one group of an undo: a boundary at point in the redo history.
void undo_end_group(TextCore& ed);
// Tells the observer that an undo (redo) of one group begins or ends.
void undo_tell_history(TextCore& ed, int news);
// For changes replayed from a record of them (a journal): those told
// between the two calls are an undo (a redo) of one group. The newest group
// leaves the undo (redo) history unplayed, and the changes are recorded as
// that group's replay would have recorded them.
void undo_begin_recorded_replay(TextCore& ed, bool redo);
void undo_end_recorded_replay(TextCore& ed);
// The list-undos line of one entry (without the counter column). In UTF-8
// text a byte of a character is shown as \xHH and a string is cut on a
// character's start, so that the listing is UTF-8 too.
std::string undo_entry_text(const UndoEntry& e, bool utf8 = false);
// The list-undos listing of a buffer's history: two heading lines, then one
// line per entry, newest first.
std::vector<std::string> undo_list_lines(const Buffer* b, bool utf8 = false);


// Runs f (returning a Status) as one command: when memory runs out for
// good in it, the text it changed is as it was before, nothing escapes as
// an exception, and the result is FALSE.
template <class F> Status run_transaction(TextCore& ed, F&& f)
{
    UndoGuard g;
    undo_guard_begin(ed, g);
    Status s = Status::False;
    try {
        s = f();
    } catch (const std::bad_alloc&) {
        s = Status::False;
        g.threw = true;
        undo_note_out_of_memory(ed);
    }
    return undo_guard_end(ed, g, s);
}

} // namespace kavro
