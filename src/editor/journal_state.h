#pragma once
// The journal's state in the editor: one journal per buffer with unsaved
// changes (the routines are in files/journal.h).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "text/undo.h"

namespace kavro {

struct Editor;
class JournalStore;

// The journal of one buffer.
struct BufferJournal {
    std::string key;       // what the journal is named after: the file's full path, or "=" and the buffer name
    std::string name;      // the journal's name in the store; empty while none is started
    int handle = -1;       // open journal, or -1
    std::string pending;   // records not written yet
    bool header_written = false;
    bool unsynced = false; // written, but not yet asked to survive a power cut
    bool broken = false;   // writing failed: nothing more is journaled until the next save
    // The file whose text the buffer holds unchanged, as read or saved; empty when unknown.
    std::string base_file;
    // That text's hash and size, when they were taken as it was read or written.
    bool base_hashed = false;
    uint64_t base_hash = 0;
    int64_t base_size = 0;
    // While that hash is taken a slice at a time at the idle point: the
    // line it goes on from (base_hash and base_size hold it so far); null
    // when none is under way. Any change finishes or forgets it first.
    const Line* hash_next = nullptr;
    // Lines hidden above a narrowed buffer, -1 until counted.
    int32_t hidden_above = -1;
    // A deletion not journaled yet, kept back in case an insertion of as
    // much at the same place follows: deletion_at is npos when there is none.
    size_t deletion_at = std::string::npos;
    int32_t deletion_line = 0;
    int32_t deletion_offset = 0;
    std::string deleted;
    // A replacement journaled whole as a patch when its deletion was told:
    // the insertion told after it, of `patched_size` bytes at the place, is
    // in the journal already.
    bool patched = false;
    int32_t patched_line = 0;
    int32_t patched_offset = 0;
    size_t patched_size = 0;
    // Within the frame being put together: the line of the last patch and
    // the bytes of its last run (none when longer than the room here), which
    // the next patch refers to rather than repeats.
    int32_t patch_line = 0;
    uint8_t last_run_size = 0;
    char last_run[16] = {};
    // A group boundary of the undo history not journaled yet: it goes in
    // before the next change, so that a command that changes nothing
    // writes nothing.
    bool group_pending = false;
    int32_t group_line = 0;
    int32_t group_offset = 0;
    // An undo or a redo that began before the journal did (after a save):
    // its record goes in first when its changes start the journal.
    char replay_pending = 0;
};

struct JournalState : ChangeObserver {
    bool enabled = false;   // the host's choice, $journal at run time
    bool recover_without_asking = false;
    JournalStore* store = nullptr; // takes the place of the host's store when set (tests)
    bool replaying = false;
    // This editor's part of its journals' names, asked of the store once (tests set it).
    std::optional<std::string> session;
    std::chrono::steady_clock::time_point last_sync{};
    // Bytes of a text read or saved that one idle point hashes (tests make it small).
    int64_t hash_slice = 2 << 20;
    std::unordered_map<const Buffer*, std::unique_ptr<BufferJournal>> journals;
    // The copy of a text that is being written into its file where it
    // stands, when the buffer's own journal does not hold it (see
    // journal_before_rewrite), held open while the write lasts; and the
    // copies a failed write left, until their file is saved whole.
    std::string rewrite_copy;
    int rewrite_handle = -1;
    std::vector<std::string> rewrite_kept;
    // The journal of the buffer changed last, found without a look-up.
    const Buffer* last_buffer = nullptr;
    BufferJournal* last_journal = nullptr;

    // The editor that owns this state; the changes are told of through its TextCore.
    Editor* editor = nullptr;

    void changed(TextCore& core, Buffer& b, const TextChange& change) override;
    void cleared(TextCore& core, Buffer& b) override;
    void renumbered(TextCore& core, Buffer& b) override;
    void history(TextCore& core, Buffer& b, int news, int32_t line, int32_t offset) override;

    JournalState() = default;
    JournalState(const JournalState&) = delete;
    JournalState& operator=(const JournalState&) = delete;
    ~JournalState() override;
};

// Batches of more than this are written at once, without waiting for the idle point.
constexpr size_t JOURNAL_BATCH_LIMIT = 1 << 20;

} // namespace kavro
