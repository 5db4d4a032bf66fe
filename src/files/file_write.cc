// Writing the current buffer: in place, appending, or by safe save through
// a temporary file, with an optional backup.
#include <cstring>
#include <exception>
#include <vector>

#include "display/display.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/file_system.h"
#include "editor/message_line.h"
#include "files/crypt.h"
#include "files/file_commands.h"
#include "files/file_io.h"
#include "files/file_names.h"
#include "files/journal.h"

namespace kavro {

namespace {

// Memory running out while a file is written (std::bad_alloc on its way to
// the end of the command) leaves no temporary file, and no new file, behind.
struct WriteUnwind {
    Editor& ed;
    FileSystem& sys;
    const std::string& temp;
    std::string fresh; // a new file the write makes
    bool held = false;  // the signals that end the program wait
    int exceptions = std::uncaught_exceptions();
    ~WriteUnwind()
    {
        if (std::uncaught_exceptions() <= exceptions)
            return;
        try {
            if (ed.files.fd >= 0) {
                sys.close(ed.files.fd);
                ed.files.fd = -1;
                ed.files.file_io_state = FILE_IDLE;
            }
            if (!temp.empty())
                sys.unlink(temp);
            else if (!fresh.empty())
                sys.unlink(fresh);
            sys.release_temporary();
            if (held)
                sys.release_signals();
            journal_after_rewrite(ed, false);
            ed.term.ops->key_open();
        } catch (...) {
        }
    }
};

// The macro language's generator (minimal standard, Schrage's form) on $seed.
int32_t next_random(Editor& ed)
{
    int32_t s = ed.vars.seed;
    s = 16807 * (s % 127773) - 2836 * (s / 127773);
    if (s <= 0)
        s += 2147483647;
    ed.vars.seed = s;
    return s;
}

// The file a name stands for: a symbolic link is followed to its target, so
// that saving replaces the target and the link stays a link.
std::string link_target(Editor& ed, FileSystem& sys, const std::string& name)
{
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        FileInfo info;
        if (sys.stat(path, info, false) < 0 || !info.is_link)
            return path;
        std::string target;
        if (sys.readlink(path, target) < 0)
            return path;
        path = !target.empty() && target[0] == '/' ? target : dir_part(ed, path) + target;
    }
    return path;
}

// Opens a new temporary file beside the target, exclusively and private
// until it is complete; "" when none can be made, with `refused` set when
// the folder takes no new file. A signal that ends the program while it
// exists removes it.
std::string open_temporary(Editor& ed, FileSystem& sys, const std::string& target, bool& refused)
{
    refused = false;
    std::string dir = dir_part(ed, target);
    for (int tries = 0; tries < 1000; ++tries) {
        std::string temp = dir + std::to_string(next_random(ed) & 0xFFFF);
        if (!file_name_fits(ed, temp))
            return "";
        FileInfo info;
        if (sys.stat(temp, info, false) == 0)
            continue;
        sys.guard_temporary(temp);
        if (open_for_writing(ed, temp, "w", true) == FIO_SUCCESS)
            return temp;
        sys.release_temporary();
        if (sys.last_error_kind() != FS_EXISTS) {
            refused = sys.last_error_kind() == FS_ACCESS;
            return "";
        }
    }
    return "";
}

// Copies what is left of one open file into another.
bool copy_bytes(FileSystem& sys, int from, int to)
{
    std::vector<char> block(1 << 16);
    for (;;) {
        long n = sys.read(from, block.data(), block.size());
        if (n == 0)
            return true;
        if (n < 0 || sys.write(to, block.data(), static_cast<size_t>(n)) != n)
            return false;
    }
}

// Writes the complete temporary file into the file where it stands, so
// that every name of a file with several links sees the new text.
bool copy_into_place(FileSystem& sys, const std::string& temp, const std::string& target)
{
    FileInfo ti;
    if (sys.stat(temp, ti, false) < 0)
        return false;
    int in = sys.open(temp, OPEN_READ);
    if (in < 0)
        return false;
    int out = sys.open_in_place(target);
    bool ok = out >= 0 && sys.reserve(out, ti.size) == 0 && copy_bytes(sys, in, out) &&
              sys.set_size(out, ti.size) == 0 && sys.sync(out) == 0;
    if (out >= 0 && sys.close(out) < 0)
        ok = false;
    sys.close(in);
    return ok;
}

// A backup that is a copy of the old file, not another name for it: the
// old file's own bytes are about to be written over. The copy is made under
// a new name and then takes the backup's, so that the previous backup is
// there until a whole one replaces it.
bool copy_to_backup(Editor& ed, FileSystem& sys, const std::string& target, const std::string& backup)
{
    int in = sys.open(target, OPEN_READ);
    if (in < 0)
        return false;
    std::string copy;
    int out = -1;
    for (int tries = 0; tries < 1000 && out < 0; ++tries) {
        copy = dir_part(ed, backup) + std::to_string(next_random(ed) & 0xFFFF);
        out = sys.open(copy, OPEN_CREATE_EXCL, 0600);
        if (out < 0 && sys.last_error_kind() != FS_EXISTS)
            break;
    }
    bool ok = out >= 0 && copy_bytes(sys, in, out) && sys.sync(out) == 0;
    if (out >= 0 && sys.close(out) < 0)
        ok = false;
    sys.close(in);
    ok = ok && sys.rename(copy, backup) == 0;
    if (!ok && out >= 0)
        sys.unlink(copy);
    return ok;
}

// The folder refuses to let a new file take the name: a sticky folder
// holding another user's file, or a file mounted over its name.
bool rename_refused(FileSystem& sys)
{
    FsError e = sys.last_error_kind();
    return e == FS_ACCESS || e == FS_BUSY;
}

// Gives the complete temporary file the old file's owner and permissions.
void copy_owner_and_mode(FileSystem& sys, int fd, const FileInfo& old)
{
    uint32_t mode = old.mode;
    if (sys.set_owner(fd, old.uid, old.gid) < 0 && sys.set_owner(fd, static_cast<uint32_t>(-1), old.gid) < 0)
        mode &= ~06000u; // set-id bits only with the old owner
    sys.set_mode(fd, mode);
}

// The line end the current buffer is written with.
const char* written_line_end(Editor& ed, FileSystem& sys)
{
    Buffer* b = ed.current_buffer();
    return !ed.vars.lterm.empty() ? ed.vars.lterm.c_str() : b->line_end ? b->line_end : sys.text_line_end();
}

// The bytes the current buffer makes in its file, so that room for them can
// be reserved before an old file is written over.
int64_t written_size(Editor& ed, FileSystem& sys)
{
    Buffer* b = ed.current_buffer();
    int64_t per_line = static_cast<int64_t>(std::strlen(written_line_end(ed, sys)));
    int64_t size = 0;
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next)
        size += lp->used + per_line;
    return size;
}

// Before the text goes into the file `name` where it stands, a complete
// copy of it: the journal's, or for an encrypted buffer (never journaled
// in clear) the enciphered bytes the file is about to hold. Its path, or "".
std::string keep_copy_before_rewrite(Editor& ed, FileSystem& sys, const std::string& name)
{
    Buffer* b = ed.current_buffer();
    if (!(b->modes & MODE_CRYPT))
        return journal_before_rewrite(ed, b, name);
    if (!journal_store(ed) || b->crypt_key.empty())
        return "";
    const char* end = written_line_end(ed, sys);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(written_size(ed, sys)));
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next) {
        bytes.append(lp->text(), static_cast<size_t>(lp->used));
        bytes += end; // outside the cipher's characters: enciphered whole, as line by line
    }
    crypt_with_key(ed, *b, bytes.data(), bytes.size());
    return journal_keep_encrypted(ed, name, bytes);
}

} // namespace

Status write_buffer(Editor& ed, const std::string& name, const char* mode)
{
    if (!file_name_fits(ed, name))
        return Status::False;
    FileSystem* sys = file_system(ed);
    if (!sys) {
        message_write(ed, "Cannot open file for writing");
        return Status::False;
    }
    run_buffer_hook(ed, HOOK_WRITE);
    bool appending = mode[0] == 'a';
    std::string target = appending ? name : link_target(ed, *sys, name);
    FileInfo old;
    bool exists = sys->stat(target, old, true) == 0 && !old.is_dir;
    // A file the user may not write is not replaced, although its folder
    // would let a new file take its name.
    if (exists && !sys->may_write(target)) {
        message_write(ed, "File is write-protected");
        return Status::False;
    }
    // A device or a pipe is written where it stands: renaming a new file
    // over it would put a plain file in its place.
    bool safe = ed.vars.ssave != 0 && exists && !appending && !old.is_special;

    Status s = prepare_encryption(ed);
    if (s != Status::True)
        return s;
    ed.term.ops->key_close();

    std::string temp;
    WriteUnwind unwind{ed, *sys, temp, exists || appending ? std::string() : name};
    std::string note; // how the file was written, when not as asked
    if (safe) {
        bool refused = false;
        temp = open_temporary(ed, *sys, target, refused);
        if (temp.empty() && refused) {
            // A writable file in a folder that takes no new file.
            safe = false;
            note = " in place: the folder is write-protected";
        } else if (temp.empty()) {
            message_write(ed, "%s", cannot_open_message(sys).c_str());
            ed.term.ops->key_open();
            return Status::False;
        }
    }

    // Without safe save an existing file is written where it stands, but
    // only once the room for the new text is reserved: a full disk must not
    // cost the old text. Meanwhile a journal holds the whole text (also
    // with journaling off: see journal_before_rewrite), and the signals that
    // end the program wait until the file is whole.
    Buffer* b = ed.current_buffer();
    bool in_place = exists && !safe && !appending;
    int64_t size = in_place ? written_size(ed, *sys) : 0;
    std::string journal = in_place && !old.is_special ? keep_copy_before_rewrite(ed, *sys, name) : "";
    bool held = in_place || (appending && exists);
    if (held)
        sys->hold_signals();
    unwind.held = held;
    auto give_up = [&] {
        if (held)
            sys->release_signals();
        ed.term.ops->key_open();
        return Status::False;
    };
    if (in_place) {
        if (open_for_rewriting(ed, target, size) != FIO_SUCCESS)
            return give_up();
    } else if (!safe && open_for_writing(ed, name, mode) != FIO_SUCCESS) {
        return give_up();
    }

    message_write(ed, "[Writing...]");
    ed.files.line_end = b->line_end; // the line end the file was read with
    int count = 0;
    FileIoStatus fio = FIO_SUCCESS;
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next) {
        fio = write_line(ed, lp->text(), static_cast<size_t>(lp->used));
        if (fio != FIO_SUCCESS)
            break;
        if (++count % 1000 == 0) {
            try {
                message_progress(ed, "[Writing file... (%d lines)]", count);
            } catch (const std::bad_alloc&) {
                // no progress shown: the file being written matters more
            }
        }
    }
    if (fio == FIO_SUCCESS && in_place)
        fio = end_file_at(ed, size);
    if (fio == FIO_SUCCESS && (safe || in_place)) {
        fio = sync_file(ed); // on the disk before its journal goes
        if (fio == FIO_SUCCESS && safe)
            copy_owner_and_mode(*sys, open_file_handle(ed), old);
    }
    if (close_file(ed) != FIO_SUCCESS)
        fio = FIO_ERROR;
    if (fio != FIO_SUCCESS) {
        if (safe) {
            sys->unlink(temp); // the old file is untouched
            sys->release_temporary();
        } else if (!exists) {
            sys->unlink(name); // a new file that could not be written is not left behind
        } else if (appending) {
            // What was appended in part is cut off again.
            int fd = sys->open_in_place(name);
            bool cut = fd >= 0 && sys->set_size(fd, old.size) == 0;
            if (fd >= 0)
                sys->close(fd);
            message_write(ed, cut ? "Write I/O error: nothing was appended to %s"
                                  : "Write I/O error: %s ends in part of the text",
                          name.c_str());
        } else {
            // The room was there, yet the writing failed: the file may be
            // cut short, and the buffer no longer matches it.
            b->flags |= BUF_CHANGED;
            mark_all_mode_lines(ed);
            if (journal.empty())
                message_write(ed, "Write I/O error: the file may be cut short; the buffer keeps its text");
            else if (b->modes & MODE_CRYPT)
                message_write(ed, "Write I/O error: the file may be cut short; its text is kept, encrypted, in %s",
                              journal.c_str());
            else
                message_write(ed, "Write I/O error: the file may be cut short; its text is kept in %s",
                              journal.c_str());
        }
        journal_after_rewrite(ed, false);
        return give_up();
    }

    if (in_place)
        journal_after_rewrite(ed, true); // the file is whole
    std::string m = "[Wrote " + std::to_string(count) + " line" + (count > 1 ? "s" : "") + note;
    bool failed = false;
    // A file with several names is written into place from the complete
    // temporary file, so that every name sees the new text.
    bool copy_in = safe && old.links > 1;
    if (safe && !copy_in) {
        // The rename replaces the old file in one step, so it need not be
        // removed first; a backup is a second name for the old file.
        bool moved_away = false;
        std::string backup = backup_name(target);
        if (ed.vars.ssave == 2) {
            FileInfo bi;
            if (sys->stat(backup, bi, false) == 0 && sys->unlink(backup) < 0) {
                failed = true;
            } else if (sys->link(target, backup) < 0) {
                failed = sys->rename(target, backup) < 0;
                moved_away = !failed;
            }
        }
        if (!failed)
            failed = sys->rename(temp, target) < 0;
        if (failed && rename_refused(*sys)) {
            // The folder lets no new file take the name: the text goes into
            // the file itself, from the complete copy.
            failed = false;
            copy_in = true;
            note = " in place: the folder does not let a new file replace it";
            m = "[Wrote " + std::to_string(count) + " line" + (count > 1 ? "s" : "") + note;
        }
        if ((failed || copy_in) && moved_away)
            sys->rename(backup, target);
    }
    if (copy_in) {
        // The complete temporary file stays until the file is whole (no
        // signal removes it now), the signals that end the program wait
        // till then, and the journal holds the whole text against a crash.
        sys->hold_signals();
        sys->release_temporary();
        keep_copy_before_rewrite(ed, *sys, name);
        if (ed.vars.ssave == 2)
            failed = !copy_to_backup(ed, *sys, target, backup_name(target));
        if (!failed)
            failed = !copy_into_place(*sys, temp, target);
        if (!failed)
            sys->unlink(temp);
        journal_after_rewrite(ed, !failed);
    }
    if (failed)
        m += ", saved as " + temp;
    if (safe)
        sys->release_temporary();
    if (copy_in)
        sys->release_signals();
    if (held)
        sys->release_signals();
    m += "]";
    message_write(ed, "%s", m.c_str());
    ed.term.ops->key_open();
    return to_status(!failed);
}

void remember_disk_state(Editor& ed, Buffer* b)
{
    FileSystem* sys = file_system(ed);
    FileInfo info;
    b->disk_stamp = FileStamp{};
    if (!sys || b->file_name.empty())
        return;
    b->disk_stamp.known = true;
    if (sys->stat(b->file_name, info, true) < 0)
        return;
    b->disk_stamp.exists = true;
    b->disk_stamp.device = info.device;
    b->disk_stamp.inode = info.inode;
    b->disk_stamp.mtime_ns = info.mtime_ns;
    b->disk_stamp.size = info.size;
}

bool changed_on_disk(Editor& ed, const Buffer* b)
{
    FileSystem* sys = file_system(ed);
    const FileStamp& was = b->disk_stamp;
    if (!sys || !was.known || b->file_name.empty())
        return false;
    FileInfo now;
    bool exists = sys->stat(b->file_name, now, true) == 0;
    if (exists != was.exists)
        return true;
    return exists && (now.device != was.device || now.inode != was.inode || now.mtime_ns != was.mtime_ns ||
                      now.size != was.size);
}

} // namespace kavro
