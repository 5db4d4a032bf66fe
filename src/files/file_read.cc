// Reading files into buffers, finding the buffer of a file, buffer names.
#include <cstdint>
#include <cstring>

#include "display/display.h"
#include "display/screens.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/file_system.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "editor/windows.h"
#include "files/crypt.h"
#include "files/file_commands.h"
#include "files/file_io.h"
#include "files/file_lock.h"
#include "files/file_names.h"
#include "files/journal.h"
#include "files/plain_files.h"
#include "text/encoding.h"
#include "text/line_blocks.h"
#include "text/line_edit.h"
#include "text/text_store.h"
#include "text/undo.h"

namespace kavro {

namespace {

// Reads the open file's lines, handing each new Line to `link`; the status
// that ended the loop, and the count.
template <class Link> FileIoStatus read_lines(Editor& ed, const char* progress, int& count, Link link)
{
    count = 0;
    FileIoStatus s;
    size_t len = 0;
    const char* text = nullptr;
    // The text may point into the read-ahead block and is valid only until the next read, so it is
    // copied into the Line before the loop goes round.
    while ((s = read_line_view(ed, text, len)) == FIO_SUCCESS) {
        Line* lp = ed.line_blocks.carve_quickly(static_cast<int32_t>(len));
        // The quick carve can come back empty-handed; only when the second allocator fails too
        // does reading stop, with the lines linked so far kept.
        if (!lp)
            lp = line_alloc_packed(ed, static_cast<int32_t>(len));
        if (!lp) {
            s = FIO_NO_MEMORY;
            break;
        }
        std::memcpy(lp->text(), text, len);
        link(lp);
        if (++count % 1000 == 0)
            message_progress(ed, progress, count);
    }
    return s;
}

// "[I/O ERROR, OUT OF MEMORY, Read 3 lines]" and its likes; ", CR LF"
// (or ", LF") ends it when every line of a file read ended so, unlike the
// platform's line end.
std::string summary(Buffer* b, FileIoStatus s, const char* verb, int count, const char* kept_end = "")
{
    std::string m = "[";
    if (s == FIO_ERROR)
        m += "I/O ERROR, ";
    if (s == FIO_NO_MEMORY)
        m += "OUT OF MEMORY, ";
    if (s == FIO_ERROR || s == FIO_NO_MEMORY)
        b->flags |= BUF_TRUNCATED;
    m += verb + std::to_string(count) + " line" + (count > 1 ? "s" : "") + kept_end + "]";
    return m;
}

} // namespace

Status read_into_buffer(Editor& ed, const std::string& name, bool lock)
{
    if (!file_name_fits(ed, name))
        return Status::False;
    bool view_after = lock && lock_file_for_editing(ed, name) == Status::Abort;
    Buffer* b = ed.current_buffer();
    Status s = clear_buffer(ed, b);
    if (s != Status::True)
        return s;
    b->flags &= static_cast<uint8_t>(~(BUF_HIDDEN | BUF_CHANGED | BUF_UNREAD));
    b->file_name = name;
    b->line_end = nullptr;
    run_buffer_hook(ed, HOOK_READ);
    s = prepare_encryption(ed);
    if (s != Status::True)
        return s;
    ed.term.ops->key_close();

    // Only a name that is not there makes a new file; one that is there but
    // holds no text to read is named with the reason.
    bool missing = false;
    std::string unreadable = unreadable_reason(ed, name, missing);
    FileIoStatus fio = unreadable.empty() ? open_for_reading(ed, name) : FIO_ERROR;
    if (fio == FIO_NOT_FOUND && !missing)
        unreadable = last_failure_text(ed);
    int count = 0;
    if (!unreadable.empty()) {
        b->flags |= BUF_UNREAD;
        fio = FIO_ERROR;
        message_write(ed, "[Cannot read %s: %s]", name.c_str(), unreadable.c_str());
    } else if (fio == FIO_NOT_FOUND) {
        message_write(ed, "[New file]");
    } else {
        message_write(ed, "[Reading file]");
        Line* header = b->header;
        fio = read_lines(ed, "[Reading file... (%d lines)]", count, [b, header](Line* lp) {
            lp->next = header;
            lp->prev = header->prev;
            header->prev->next = lp;
            header->prev = lp;
            ++b->line_count;
        });
        // Written back with the line end it was read with.
        const FileState& fs = ed.files;
        b->line_end = fs.crlf_lines > 0 && fs.lf_lines == 0   ? "\r\n"
                      : fs.lf_lines > 0 && fs.crlf_lines == 0 ? "\n"
                                                              : nullptr;
        FileSystem* sys = file_system(ed);
        bool unusual = b->line_end && sys && std::strcmp(b->line_end, sys->text_line_end()) != 0;
        const char* kept_end = !unusual ? "" : b->line_end[0] == '\r' ? ", CR LF" : ", LF";
        close_file(ed);
        encoding_from_text(ed.store, b); // where files choose their encoding
        b->number_line = nullptr; // lines were linked past the line primitives
        message_write(ed, "%s", summary(b, fio, "Read ", count, kept_end).c_str());
    }

    ed.term.ops->key_open();
    remember_disk_state(ed, b);
    show_from_first_line(ed, b);
    if (b->window_count == 0) {
        b->dot_line = b->first_line();
        b->dot_offset = 0;
    }
    if (view_after) {
        b->modes |= MODE_VIEW;
        mark_all_mode_lines(ed);
    }
    if (!ed.files.lock_note.empty()) {
        message_write(ed, "%s", ed.files.lock_note.c_str());
        ed.files.lock_note.clear();
    }
    bool whole = (fio == FIO_EOF || fio == FIO_NOT_FOUND || fio == FIO_SUCCESS) && !(b->flags & BUF_TRUNCATED);
    journal_file_read(ed, b, name, whole);
    return to_status(fio != FIO_NOT_FOUND && fio != FIO_ERROR);
}

Status insert_file_here(Editor& ed, const std::string& name)
{
    if (!file_name_fits(ed, name))
        return Status::False;
    Buffer* b = ed.current_buffer();
    TextWindow* w = ed.current_window();
    b->flags |= BUF_CHANGED;
    b->flags &= static_cast<uint8_t>(~BUF_HIDDEN);
    bool missing = false;
    std::string unreadable = unreadable_reason(ed, name, missing);
    if (unreadable.empty() && !missing && open_for_reading(ed, name) != FIO_SUCCESS)
        unreadable = last_failure_text(ed);
    if (missing || !unreadable.empty()) {
        if (missing)
            message_write(ed, "[No such file]");
        else
            message_write(ed, "[Cannot read %s: %s]", name.c_str(), unreadable.c_str());
        return Status::False;
    }
    message_write(ed, "[Inserting file]");
    Status s = prepare_encryption(ed);
    if (s != Status::True) {
        close_file(ed);
        return s;
    }
    // The marks on point's line end up at the start of that line, after the
    // inserted text, like point.
    Line* held = w->dot_line;
    bool on_held[NMARKS];
    for (int i = 0; i < NMARKS; ++i)
        on_held[i] = w->mark_lines[i] == held;
    Line* at = held->prev;
    Line* before = at;
    int32_t first_number = line_number(b, held);
    int count = 0;
    FileIoStatus fio = read_lines(ed, "[Inserting file... (%d lines)]", count, [&at, b](Line* lp) {
        lp->prev = at;
        lp->next = at->next;
        at->next->prev = lp;
        at->next = lp;
        at = lp;
        ++b->line_count;
    });
    close_file(ed);
    b->number_line = nullptr; // the lines after the insertion have new numbers
    // The inserted lines go into the undo history as one inserted string, so
    // that undo takes them back and the older entries keep their lines.
    undo_record_lines(ed, first_number, before->next, held);
    for (int i = 0; i < NMARKS; ++i)
        if (on_held[i])
            w->mark_offsets[i] = 0;
    message_write(ed, "%s", summary(b, fio, "Inserted ", count).c_str());
    w->dot_line = held;
    w->dot_offset = 0;
    w->flags |= WIN_HARD | WIN_MODE;
    static_cast<Position&>(*b) = static_cast<Position&>(*w);
    return to_status(fio != FIO_ERROR);
}

std::string make_buffer_name(Editor& ed, const std::string& file_name)
{
    std::string name = base_name(ed, file_name);
    // Anything from the first ';' on is dropped: "a.txt;3" gives "a.txt".
    name = name.substr(0, name.find(';'));
    if (name.size() > MAX_BUFFER_NAME)
        name.resize(MAX_BUFFER_NAME);
    return name;
}

Buffer* new_file_buffer(Editor& ed, const std::string& file_name)
{
    std::string name = make_buffer_name(ed, file_name);
    make_unique_buffer_name(ed, name);
    return find_buffer(ed, name, true, 0);
}

// Changes the name in place until no buffer has it; a free name is left as it is. "notes" becomes
// "notes0", then "notes1"; after "notes9" comes "notes90", as a final 9 is not counted up.
void make_unique_buffer_name(Editor& ed, std::string& name)
{
    while (find_buffer(ed, name, false, 0)) {
        char last = name.empty() ? '\0' : name.back();
        if (last >= '0' && last <= '8') {
            ++name.back();
        } else if (name.size() < MAX_BUFFER_NAME) {
            name += '0';
        } else {
            // A full-length name: count on a shortened one.
            std::string base = name.substr(0, MAX_BUFFER_NAME - 8);
            for (long k = 0;; ++k) {
                name = base + std::to_string(k);
                if (!find_buffer(ed, name, false, 0))
                    return;
            }
        }
    }
}

bool file_exists(Editor& ed, const std::string& name)
{
    FileSystem* sys = file_system(ed);
    FileInfo info;
    if (!sys || sys->stat(name, info, true) != 0)
        return false;
    if (info.is_special)
        return true; // a pipe is never opened to see whether it is there
    int fd = sys->open(name, OPEN_READ);
    if (fd < 0)
        return false;
    sys->close(fd);
    return true;
}

// The name comes by value because it may be folded here; the folded form is also what the buffer
// stores and later searches compare.
Status find_file_buffer(Editor& ed, std::string name, bool lock)
{
    if (!file_name_fits(ed, name))
        return Status::False;
    // Only where names ignore case may a name be folded; elsewhere another
    // case names another file.
    if (FileSystem* sys = file_system(ed); sys && sys->names_ignore_case())
        for (char& c : name)
            c = static_cast<char>(to_lower(ed.store, static_cast<unsigned char>(c)));

    for (Buffer* b = ed.store.buffer_list; b; b = b->next) {
        if ((b->flags & BUF_HIDDEN) || b->file_name != name)
            continue;
        Status s = switch_to_buffer(ed, b);
        if (s != Status::True)
            return s;
        // Another program changed the file meanwhile: its version may be read.
        if (b->active && changed_on_disk(ed, b) && file_exists(ed, name) &&
            ed.host.ask_yes_no(ed, "File changed on disk; read it again"))
            return read_into_buffer(ed, name, lock);
        TextWindow* w = ed.current_window();
        Line* top = w->dot_line;
        // Puts point about mid-window: with 20 rows the top line is 10 lines above it, or the
        // first line of the buffer if that is nearer.
        for (int i = w->rows / 2; i > 0 && top->prev != b->header; --i)
            top = top->prev;
        w->top_line = top;
        w->flags |= WIN_HARD | WIN_MODE;
        message_write(ed, "[Old buffer]");
        return Status::True;
    }

    std::string bname = make_buffer_name(ed, name);
    // A typed name is checked again by the loop, so answering with another taken name brings a new
    // question. An empty answer accepts the name in brackets, and a macro gets that name without
    // being asked.
    while (find_buffer(ed, bname, false, 0)) {
        std::string unique = bname;
        make_unique_buffer_name(ed, unique);
        if (ed.macro.from_macro) {
            bname = unique;
            break;
        }
        std::string answer;
        Status s = prompt_reply(ed, "Buffer name[" + unique + "]: ", answer, MAX_BUFFER_NAME + 1);
        if (s == Status::Abort)
            return s;
        bname = s == Status::True && !answer.empty() ? answer.substr(0, MAX_BUFFER_NAME) : unique;
    }
    Buffer* b = find_buffer(ed, bname, true, 0);
    if (!b) {
        message_write(ed, "Cannot create buffer");
        return Status::False;
    }
    // The screen is named after the buffer and switched to first, so that the switch to the buffer
    // below happens there.
    if (ed.vars.newscreen) {
        Screen* screen = find_screen_by_name(ed, bname);
        if (!screen)
            screen = create_screen(ed, bname, b);
        switch_to_screen(ed, screen, false);
    }
    Status s = switch_to_buffer(ed, b);
    if (s != Status::True)
        return s;
    return read_into_buffer(ed, name, lock);
}

} // namespace kavro
