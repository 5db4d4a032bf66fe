#include "text/undo.h"

#include <algorithm>
#include <new>

#include "text/line_edit.h"
#include "text/text_core.h"

namespace kavro {

namespace {

bool recording(const TextCore& ed) { return ed.vars.undoflag && !ed.undo.undo_in_progress; }

// Unlinks the newest entry of b's history and hands it over.
UndoEntry* pop_newest(Buffer* b)
{
    UndoEntry* e = b->undo_list;
    if (!e)
        return nullptr;
    b->undo_list = e->next;
    if (e->next) {
        e->next->newer = nullptr;
        e->next->oldest = e->oldest;
    }
    --b->undo_count;
    e->next = nullptr;
    return e;
}

std::string pad_left(std::string s, size_t width)
{
    if (s.size() < width)
        s.insert(0, width - s.size(), ' ');
    return s;
}

std::string pad_right(std::string s, size_t width)
{
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s;
}

std::string char_text(unsigned char c)
{
    if (c < 0x20)
        return key_to_text(KEY_CTRL | (c + 0x40));
    if (c == 0x7F)
        return key_to_text(KEY_CTRL | '?');
    return std::string(1, static_cast<char>(c));
}

constexpr const char* kind_names[] = {"", "CMND  ", "DELC  ", "INSC  ", "DSTR  ", "ISTR  ", "REPC  ", "CPOS  "};

// Inserts count copies of c, a 0x0D as line ends.
Status reinsert(TextCore& ed, int32_t count, unsigned char c)
{
    if (c != '\r')
        return insert_chars(ed, count, c);
    for (int32_t i = 0; i < count; ++i) {
        Status s = insert_newline(ed);
        if (!ok(s))
            return s;
    }
    return Status::True;
}

} // namespace

UndoEntry* undo_record_at(TextCore& ed, int kind, int32_t line, int32_t offset, int32_t count, int c,
                          std::string_view text)
{
    Buffer* b = ed.store.current_buffer;
    if (!recording(ed) || !b)
        return nullptr;
    // Entries come from the system allocator, never from editor_alloc, so
    // recording cannot set off a reclaim.
    if (ed.store.fail_alloc && ed.store.fail_alloc(sizeof(UndoEntry) + text.size()))
        return nullptr;
    auto* e = new (std::nothrow) UndoEntry;
    if (!e)
        return nullptr;
    e->kind = kind;
    e->line = line;
    e->offset = offset;
    e->count = count;
    if (kind == UNDO_DELC || kind == UNDO_INSC || kind == UNDO_REPC)
        e->data.assign(1, static_cast<char>(c));
    else if (kind == UNDO_DSTR)
        e->data.assign(text.substr(0, static_cast<size_t>(count)));
    e->end_line = line;
    e->end_offset = offset + count;
    UndoEntry* head = b->undo_list;
    e->next = head;
    if (head) {
        head->newer = e;
        e->oldest = head->oldest;
    } else {
        e->oldest = e;
    }
    b->undo_list = e;
    ++b->undo_count;
    return e;
}

void undo_record(TextCore& ed, int kind, int32_t count, int c, std::string_view text)
{
    Buffer* b = ed.store.current_buffer;
    TextWindow* w = ed.store.current_window;
    if (!recording(ed) || !b || !w)
        return;
    UndoEntry* head = b->undo_list;
    if (kind == UNDO_CMND && head && head->kind == UNDO_CMND)
        return; // boundaries do not pile up
    int32_t line = line_number(b, w->dot_line);
    if (kind == UNDO_INSC && head && head->kind == UNDO_INSC && head->end_line == line &&
        head->end_offset == w->dot_offset) {
        // A run of insertions is one entry, positioned at its first.
        head->count += count;
        head->end_offset += count;
        return;
    }
    undo_record_at(ed, kind, line, w->dot_offset, count, c, text);
}

void undo_record_newline(TextCore& ed, int32_t line, int32_t offset)
{
    Buffer* b = ed.store.current_buffer;
    if (!recording(ed) || !b)
        return;
    UndoEntry* e = b->undo_list;
    if (e && e->kind == UNDO_INSC && e->end_line == line && e->end_offset == offset)
        ++e->count;
    else
        e = undo_record_at(ed, UNDO_INSC, line, offset, 1, '\r');
    if (e) {
        e->end_line = line + 1;
        e->end_offset = 0;
    }
}

void undo_clear(TextCore&, Buffer* b)
{
    while (UndoEntry* e = pop_newest(b))
        delete e;
    b->undo_count = 0;
}

bool undo_drop_oldest(Buffer* b)
{
    UndoEntry* head = b->undo_list;
    if (!head)
        return false;
    UndoEntry* old = head->oldest;
    if (old == head) {
        b->undo_list = nullptr;
    } else {
        old->newer->next = nullptr;
        head->oldest = old->newer;
    }
    delete old;
    --b->undo_count;
    return true;
}

Status undo_one(TextCore& ed)
{
    if (!ed.vars.undoflag)
        return Status::False;
    Buffer* b = ed.store.current_buffer;
    TextWindow* w = ed.store.current_window;
    // Unlinked first: a reclaim during the replay must not free it.
    UndoEntry* e = pop_newest(b);
    if (!e)
        return Status::True;
    ed.undo.undo_in_progress = true;
    Line* lp = line_at_number(b, e->line);
    w->dot_line = lp;
    w->dot_offset = lp == b->header ? 0 : std::min(std::max(e->offset, 0), lp->used);
    w->flags |= WIN_MOVE;
    Status s = Status::False;
    unsigned char c = e->data.empty() ? 0 : static_cast<unsigned char>(e->data[0]);
    switch (e->kind) {
    case UNDO_CMND:
    case UNDO_CPOS:
        s = Status::True;
        break;
    case UNDO_DELC:
        s = reinsert(ed, e->count, c);
        break;
    case UNDO_INSC:
    case UNDO_ISTR:
        s = delete_chars(ed, e->count, false);
        break;
    case UNDO_DSTR:
        s = insert_string(ed, e->data);
        break;
    case UNDO_REPC:
        s = delete_chars(ed, 1, false);
        if (ok(s))
            s = reinsert(ed, e->count, c);
        break;
    default:
        break;
    }
    delete e;
    ed.undo.undo_in_progress = false;
    return s;
}

std::string undo_entry_text(const UndoEntry& e)
{
    std::string s = pad_left(std::to_string(e.line), 7);
    s += '/';
    s += pad_right(std::to_string(e.offset), 6);
    s += ' ';
    s += pad_right(std::to_string(e.count), 3);
    s += ' ';
    s += e.kind >= UNDO_CMND && e.kind <= UNDO_CPOS ? kind_names[e.kind] : "????  ";
    unsigned char c = e.data.empty() ? 0 : static_cast<unsigned char>(e.data[0]);
    if (e.kind == UNDO_DELC || e.kind == UNDO_INSC || e.kind == UNDO_REPC) {
        s += char_text(c);
    } else if (e.kind == UNDO_DSTR) {
        s += '"';
        s.append(e.data, 0, 19);
        if (e.data.size() >= 19)
            s += '+';
        s += '"';
    }
    return s;
}

std::vector<std::string> undo_list_lines(const Buffer* b)
{
    std::vector<std::string> lines = {"           Line/Pos  REP   Type  Data",
                                      "           --------  ---   ----  ----"};
    int32_t counter = b->undo_count;
    for (const UndoEntry* e = b->undo_list; e; e = e->next)
        lines.push_back(pad_left(std::to_string(counter--), 7) + " " + undo_entry_text(*e));
    return lines;
}

} // namespace kavro
