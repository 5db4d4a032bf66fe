#pragma once
// The journal: every change of a buffer with unsaved text is appended to a
// journal file, so that after a crash, a kill or a power cut the changes can
// be replayed onto the text they started from. Changes are gathered in
// memory and written in one piece when the editor waits for input; the
// disk is asked to keep them at most about once a second.
#include <cstdint>
#include <string>

#include "editor/journal_state.h"
#include "text/status.h"

namespace kavro {

JournalStore* journal_store(Editor& ed);
// The journal's name in the store for a file's full path or a buffer name,
// as the editor of that session names it.
std::string journal_name_for_file(const std::string& full_path, const std::string& session = "");
std::string journal_name_for_buffer(const std::string& buffer_name, const std::string& session = "");

// The idle point: writes what was gathered, one write per journal, and asks
// the disk to keep it when the last time was a second ago or more. Returns
// the milliseconds after which it wants to be called again (-1: no need).
int journal_idle(Editor& ed);
// Writes and keeps everything now (before the editor ends abnormally, in tests).
void journal_flush(Editor& ed, bool sync);

// The hash of a text as the journal keeps it: journal_hash_line over its
// lines in order, from JOURNAL_HASH_START; the size counts a line end each.
struct TextHash {
    uint64_t hash = 0;
    int64_t size = 0;
};
constexpr uint64_t JOURNAL_HASH_START = 0xC2B2AE3D27D4EB4Full;
uint64_t journal_hash_line(uint64_t h, const char* text, size_t n);

// A file was read into the buffer: `whole` when the buffer holds exactly its
// text, whose hash was taken as it was read when `hash` is given. When a
// journal waits for the file, offers to recover it.
void journal_file_read(Editor& ed, Buffer* b, const std::string& name, bool whole, const TextHash* hash = nullptr);
// The buffer was written to a file and counts as unchanged: its journal goes.
// `whole` when the file now holds exactly the buffer's text.
void journal_saved(Editor& ed, Buffer* b, const std::string& name, bool whole);
// The buffer's text is about to be written into the file `name` where it
// stands: the text goes to a journal first, on disk before this returns, so
// that a file cut by a crash, a kill or a failure is no obstacle to
// recovering it. With journaling on and the buffer's own file, its journal
// starts afresh with the whole text; else a journal of that file holds the
// text for the write alone (journaling off, as in batch mode, or another
// file), and the next start on the file offers or names it. The journal's
// path, or "" when the text cannot be journaled (an encrypted buffer: see
// journal_keep_encrypted).
std::string journal_before_rewrite(Editor& ed, Buffer* b, const std::string& name);
// The same for an encrypted buffer, whose text never goes to disk in clear:
// `bytes`, exactly what the file `name` is about to hold, enciphered, are
// kept as its copy (`<file>~<pid>-write.kx` in the journal folder, the
// user's alone), which the next start on the file names or, with the key,
// offers to recover. The copy's path, or "" when it could not be kept.
std::string journal_keep_encrypted(Editor& ed, const std::string& name, const std::string& bytes);
// The write that journal_before_rewrite began has ended: a journal made for
// it alone goes when the file is whole, and stays when not.
void journal_after_rewrite(Editor& ed, bool whole);
// Offers to recover the journal of a buffer without a file.
void journal_offer_buffer(Editor& ed, Buffer* b);
// Leaving after the user agreed to lose the unsaved changes: every journal goes.
void journal_leave(Editor& ed);
// Closes the journal files and leaves them where they are (the editor ends).
void journal_close(Editor& ed);
// $journal: switching journaling on or off.
void journal_enable(Editor& ed, bool on);

// Recovers the waiting journal `name` into buffer b (whose text was just
// read). TRUE when replayed; otherwise the journal is kept aside, said so.
Status journal_recover(Editor& ed, Buffer* b, const std::string& name);

// The 64-bit hash of a buffer's text, as the journal keeps it.
uint64_t journal_text_hash(const Buffer* b, int64_t& size);

// Commands.
Status list_journals(Editor& ed, bool f, int n);
// Replays a waiting or kept journal into a buffer of its own, never over its file.
Status recover_journal(Editor& ed, bool f, int n);

} // namespace kavro
