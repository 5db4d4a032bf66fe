#include "text/undo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <new>
#include <utility>

#include "text/line_edit.h"
#include "text/text_core.h"
#include "text/window_numbers.h"

namespace kavro {

namespace {

bool recording(const TextCore& ed)
{
    return undo_records(ed) && ed.store.current_buffer != ed.undo.given_up;
}

// While an undo replays an entry, the two histories of the buffer trade
// places, so that what the replay changes is recorded, by the rules of any
// change, as the redo history; a redo replays from there and records into
// the undo history.
void swap_histories(Buffer* b)
{
    std::swap(b->undo_history, b->redo_history);
    std::swap(b->undo_count, b->redo_count);
}

void drop_redo(Buffer* b);

// A change of the text other than a replay ends what can be redone.
void end_redo(const TextCore& ed, Buffer* b, int kind)
{
    if (ed.undo.replay == UndoState::NONE && kind != UNDO_CMND && kind != UNDO_CPOS && b->redo_history)
        drop_redo(b);
}

} // namespace

// The history keeps each entry as a few bytes: a flag byte (the kind in its
// low bits), the numbers as variable-length integers, the character or the
// text where the kind has one, and the record's length again at its end, so
// that it can be read from either end. A deletion followed by an insertion
// at the same place (a substitution) is one record holding both entries.
struct UndoChunk {
    char* data = nullptr;
    size_t cap = 0;
    size_t begin = 0; // the oldest record starts here
    size_t end = 0;   // the newest record ends here
};

struct UndoHistory {
    std::deque<UndoChunk> chunks; // oldest first
    int64_t dropped = 0;  // entries given up from the old end
    int64_t commands = 0; // UNDO_CMND records, the group boundaries
    ~UndoHistory()
    {
        for (UndoChunk& c : chunks)
            delete[] c.data;
    }
};

namespace {

constexpr size_t CHUNK_BYTES = 64 * 1024;
constexpr uint8_t REC_KIND = 0x07;
constexpr uint8_t REC_SUBST = 0x08; // an insertion at the same place follows the deletion
constexpr uint8_t REC_END = 0x10;   // the newest entry ends elsewhere than after its count
constexpr uint8_t REC_DATA = 0x20;  // a character or a text is kept

// One record: one entry, or a deletion and the insertion after it.
struct Record {
    uint8_t flags = 0;
    int32_t line = 0;
    int32_t offset = 0;
    int32_t count = 0;
    std::string data;
    int32_t inserted = 0; // with REC_SUBST: the insertion's count
    int32_t end_line = 0; // with REC_END
    int32_t end_offset = 0;

    int kind() const { return flags & REC_KIND; }
    int entries() const { return flags & REC_SUBST ? 2 : 1; }
};

uint32_t zigzag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
int32_t unzigzag(uint32_t v) { return static_cast<int32_t>((v >> 1) ^ (0u - (v & 1))); }

char* put_varint(char* out, uint32_t v)
{
    while (v >= 0x80) {
        *out++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<char>(v);
    return out;
}

uint32_t get_varint(const char*& p)
{
    uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
        uint8_t byte = static_cast<uint8_t>(*p++);
        v |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return v;
    }
}

// The most bytes a record needs besides its text.
constexpr size_t RECORD_FIXED = 1 + 7 * 5 + 5;

// Writes the record's length after its body (body bytes from out on);
// the record's whole length. Highest bits first, lowest last: read
// backwards, every byte but the first written says more follow.
size_t put_tail(char* out, size_t body)
{
    size_t tail = 1;
    while (body + tail >= (size_t(1) << (7 * tail)))
        ++tail;
    size_t total = body + tail;
    char* p = out + body;
    for (size_t i = tail; i-- > 0;) {
        uint8_t b = static_cast<uint8_t>((total >> (7 * i)) & 0x7F);
        *p++ = static_cast<char>(i == tail - 1 ? b : (b | 0x80));
    }
    return total;
}

// Writes the record at out (room for RECORD_FIXED bytes and its text),
// with data as its text; its length. The length is written again last, so
// that it reads backwards.
size_t encode_to(const Record& r, std::string_view data, char* out)
{
    char* p = out;
    *p++ = static_cast<char>(r.flags);
    p = put_varint(p, zigzag(r.line));
    p = put_varint(p, zigzag(r.offset));
    p = put_varint(p, zigzag(r.count));
    if (r.flags & REC_DATA) {
        size_t n = r.kind() == UNDO_DSTR ? data.size() : 1;
        if (r.kind() == UNDO_DSTR)
            p = put_varint(p, static_cast<uint32_t>(n));
        std::memcpy(p, data.data(), n);
        p += n;
    }
    if (r.flags & REC_SUBST)
        p = put_varint(p, zigzag(r.inserted));
    if (r.flags & REC_END) {
        p = put_varint(p, zigzag(r.end_line));
        p = put_varint(p, zigzag(r.end_offset));
    }
    return put_tail(out, static_cast<size_t>(p - out));
}

size_t encode_to(const Record& r, char* out) { return encode_to(r, r.data, out); }

size_t encoded_room(const Record& r, std::string_view data)
{
    return RECORD_FIXED + ((r.flags & REC_DATA) ? (r.kind() == UNDO_DSTR ? data.size() : 1) : 0);
}

Record decode(const char* p, const char** end = nullptr, bool with_data = true)
{
    Record r;
    r.flags = static_cast<uint8_t>(*p++);
    r.line = unzigzag(get_varint(p));
    r.offset = unzigzag(get_varint(p));
    r.count = unzigzag(get_varint(p));
    if (r.flags & REC_DATA) {
        size_t n = r.kind() == UNDO_DSTR ? get_varint(p) : 1;
        if (with_data)
            r.data.assign(p, n);
        p += n;
    }
    if (r.flags & REC_SUBST)
        r.inserted = unzigzag(get_varint(p));
    if (r.flags & REC_END) {
        r.end_line = unzigzag(get_varint(p));
        r.end_offset = unzigzag(get_varint(p));
    }
    if (end)
        *end = p;
    return r;
}

// The length of the record that ends at end (read backwards).
size_t length_before(const char* end)
{
    size_t total = 0;
    int shift = 0;
    const char* p = end;
    for (;;) {
        uint8_t b = static_cast<uint8_t>(*--p);
        total |= static_cast<size_t>(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80))
            return total;
    }
}

// The record's length when read from its start.
size_t length_after(const char* start)
{
    const char* p = nullptr;
    decode(start, &p, false);
    size_t body = static_cast<size_t>(p - start);
    size_t tail = 1;
    while (body + tail >= (size_t(1) << (7 * tail)))
        ++tail;
    return body + tail;
}

// The two entries of a substitution record, or its one entry.
UndoEntry newer_entry(const Record& r)
{
    UndoEntry e;
    if (r.flags & REC_SUBST) {
        e.kind = UNDO_ISTR;
        e.count = r.inserted;
    } else {
        e.kind = r.kind();
        e.count = r.count;
        e.data = r.data;
    }
    e.line = r.line;
    e.offset = r.offset;
    e.end_line = r.flags & REC_END ? r.end_line : r.line;
    e.end_offset = r.flags & REC_END ? r.end_offset : r.offset + e.count;
    return e;
}

UndoEntry older_entry(const Record& r)
{
    UndoEntry e;
    e.kind = r.kind();
    e.line = r.line;
    e.offset = r.offset;
    e.count = r.count;
    e.data = r.data;
    e.end_line = r.line;
    e.end_offset = r.offset + r.count;
    return e;
}

bool history_empty(const Buffer* b) { return !b->undo_history || b->undo_history->chunks.empty(); }

// Room for a new chunk of the history: the spare an undo's playback took
// before the entry played, or new memory; with ed, older groups of entries
// are given up while memory runs short, and at the last the reserve is
// taken, which ends the command.
bool add_chunk(TextCore* ed, Buffer* b, size_t cap)
{
    if (ed && ed->undo.spare && ed->undo.spare_cap >= cap) {
        try {
            b->undo_history->chunks.push_back(UndoChunk{ed->undo.spare, ed->undo.spare_cap, 0, 0});
            ed->undo.spare = nullptr;
            ed->undo.spare_cap = 0;
            return true;
        } catch (const std::bad_alloc&) {
        }
    }
    for (;;) {
        bool refused = ed && ed->store.fail_alloc && ed->store.fail_alloc(cap);
        UndoChunk c;
        c.cap = cap;
        c.data = refused ? nullptr : new (std::nothrow) char[cap];
        if (c.data) {
            try {
                b->undo_history->chunks.push_back(c);
                return true;
            } catch (const std::bad_alloc&) {
                delete[] c.data;
            }
        }
        if (ed && undo_give_up_oldest_group(*ed))
            continue;
        if (!ed || !ed->undo.reserve || cap > CHUNK_BYTES)
            return false;
        // The last of the memory: the command stops here and is undone.
        c.cap = CHUNK_BYTES;
        c.data = ed->undo.reserve;
        try {
            b->undo_history->chunks.push_back(c);
        } catch (const std::bad_alloc&) {
            return false;
        }
        ed->undo.reserve = nullptr;
        undo_note_out_of_memory(*ed);
        return true;
    }
}

// Appends a record with data as its text; false when no memory could be
// had for it.
bool push_record(TextCore* ed, Buffer* b, const Record& r, std::string_view data)
{
    size_t room = encoded_room(r, data);
    if (!b->undo_history) {
        b->undo_history = new (std::nothrow) UndoHistory;
        if (!b->undo_history)
            return false;
    }
    std::deque<UndoChunk>& chunks = b->undo_history->chunks;
    if (chunks.empty() || chunks.back().cap - chunks.back().end < room) {
        if (!add_chunk(ed, b, std::max(CHUNK_BYTES, room)))
            return false;
    }
    UndoChunk& c = b->undo_history->chunks.back();
    c.end += encode_to(r, data, c.data + c.end);
    if (r.kind() == UNDO_CMND)
        ++b->undo_history->commands;
    return true;
}

bool push_record(TextCore* ed, Buffer* b, const Record& r) { return push_record(ed, b, r, r.data); }

// The newest record is a deletion of text at line/offset: it becomes a
// substitution whose insertion counts `inserted`, rewritten where it lies
// (its text is not copied). False when it is not such a deletion, or when
// its chunk has no room for the longer record.
bool make_newest_substitution(Buffer* b, int32_t line, int32_t offset, int32_t inserted)
{
    UndoChunk& c = b->undo_history->chunks.back();
    const size_t start = c.end - length_before(c.data + c.end);
    char* const record = c.data + start;
    if (static_cast<uint8_t>(*record) != (UNDO_DSTR | REC_DATA))
        return false;
    const char* body_end = nullptr;
    Record head = decode(record, &body_end, false);
    if (head.line != line || head.offset != offset)
        return false;
    size_t body = static_cast<size_t>(body_end - record);
    if (c.cap - start < body + 5 + 5)
        return false; // the varint and the longest tail
    *record = static_cast<char>(head.flags | REC_SUBST);
    body = static_cast<size_t>(put_varint(record + body, zigzag(inserted)) - record);
    c.end = start + put_tail(record, body);
    return true;
}

Record newest_record(const Buffer* b)
{
    const UndoChunk& c = b->undo_history->chunks.back();
    return decode(c.data + c.end - length_before(c.data + c.end));
}

// The newest record without its text.
Record newest_header(const Buffer* b)
{
    const UndoChunk& c = b->undo_history->chunks.back();
    return decode(c.data + c.end - length_before(c.data + c.end), nullptr, false);
}

void pop_record(Buffer* b)
{
    std::deque<UndoChunk>& chunks = b->undo_history->chunks;
    UndoChunk& c = chunks.back();
    c.end -= length_before(c.data + c.end);
    if ((static_cast<uint8_t>(c.data[c.end]) & REC_KIND) == UNDO_CMND)
        --b->undo_history->commands;
    if (c.end == c.begin) {
        delete[] c.data;
        chunks.pop_back();
    }
}

void give_up_history(TextCore& ed, Buffer* b);

// Replaces the newest record (of the same kind), where it lies when it
// fits there. When the updated record cannot be stored, the change it
// records has no entry: the history goes (of an undo's playback, what can
// be redone), as for any change that finds no room for its entry.
void replace_newest(TextCore& ed, Buffer* b, const Record& updated)
{
    UndoChunk& c = b->undo_history->chunks.back();
    const size_t start = c.end - length_before(c.data + c.end);
    if (c.cap - start >= encoded_room(updated, updated.data)) {
        c.end = start + encode_to(updated, c.data + start);
        return;
    }
    pop_record(b);
    if (!push_record(&ed, b, updated))
        give_up_history(ed, b);
}

// Unlinks the newest entry of b's history, allocating nothing: of a
// substitution the insertion goes, and the deletion stays where it was.
void drop_newest(Buffer* b)
{
    UndoChunk& c = b->undo_history->chunks.back();
    const size_t start = c.end - length_before(c.data + c.end);
    char* const record = c.data + start;
    const uint8_t flags = static_cast<uint8_t>(*record);
    if (flags & REC_SUBST) {
        // The body without the insertion's count and the end, which follow the text.
        const char* p = record + 1;
        for (int i = 0; i < 3; ++i)
            get_varint(p);
        p += (flags & REC_KIND) == UNDO_DSTR ? get_varint(p) : 1;
        *record = static_cast<char>(flags & ~(REC_SUBST | REC_END));
        c.end = start + put_tail(record, static_cast<size_t>(p - record));
    } else {
        pop_record(b);
    }
    --b->undo_count;
}

// Unlinks the newest entry of b's history and hands it over.
bool pop_newest(TextCore&, Buffer* b, UndoEntry& e)
{
    if (history_empty(b))
        return false;
    e = newer_entry(newest_record(b));
    drop_newest(b);
    return true;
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

void tell(TextCore& ed, const TextChange& change)
{
    if (!ed.store.current_buffer)
        return;
    window_numbers_change(ed, *ed.store.current_buffer, change);
    if (ed.undo.observer)
        ed.undo.observer->changed(ed, *ed.store.current_buffer, change);
}

// The change an entry of undo_record_at stands for, as the observer sees it.
void tell_entry(TextCore& ed, int kind, int32_t line, int32_t offset, int32_t count, int c, std::string_view text)
{
    if (!ed.undo.observer && kind != UNDO_DELC)
        return;
    TextChange change;
    change.line = line;
    change.offset = offset;
    change.count = count;
    change.c = c;
    change.text = text;
    switch (kind) {
    case UNDO_DSTR: change.kind = TextChange::DELETE; break;
    case UNDO_DELC: change.kind = TextChange::JOIN; break;
    default: return; // a string insertion was told piece by piece
    }
    tell(ed, change);
}

bool record_entry(TextCore& ed, int kind, int32_t line, int32_t offset, int32_t count, int c, std::string_view text)
{
    Buffer* b = ed.store.current_buffer;
    if (!recording(ed) || !b)
        return false;
    end_redo(ed, b, kind);
    // An insertion where the newest entry deleted: one record for both.
    if (kind == UNDO_ISTR && !history_empty(b) && make_newest_substitution(b, line, offset, count)) {
        ++b->undo_count;
        return true;
    }
    if (kind == UNDO_ISTR && !history_empty(b) && newest_header(b).flags == (UNDO_DSTR | REC_DATA)) {
        Record head = newest_record(b);
        if (head.line == line && head.offset == offset) {
            Record both = head;
            both.flags |= REC_SUBST;
            both.inserted = count;
            pop_record(b);
            if (!push_record(&ed, b, both)) {
                if (!push_record(&ed, b, head))
                    give_up_history(ed, b);
                else
                    give_up_history(ed, b); // the insertion has no entry
                ed.undo.redo_lost |= ed.undo.replay == UndoState::UNDO;
                return false;
            }
            ++b->undo_count;
            return true;
        }
    }
    Record r;
    r.flags = static_cast<uint8_t>(kind & REC_KIND);
    r.line = line;
    r.offset = offset;
    r.count = count;
    if (kind == UNDO_DELC || kind == UNDO_INSC || kind == UNDO_REPC) {
        r.flags |= REC_DATA;
        r.data.assign(1, static_cast<char>(c));
    } else if (kind == UNDO_DSTR) {
        r.flags |= REC_DATA;
        text = text.substr(0, static_cast<size_t>(std::max(count, 0)));
    }
    if (!push_record(&ed, b, r, kind == UNDO_DSTR ? text : std::string_view(r.data))) {
        give_up_history(ed, b); // the change goes ahead without its entry
        ed.undo.redo_lost |= ed.undo.replay == UndoState::UNDO;
        return false;
    }
    ++b->undo_count;
    return true;
}

void drop_redo(Buffer* b)
{
    delete b->redo_history;
    b->redo_history = nullptr;
    b->redo_count = 0;
}

} // namespace

// The record of a change, or the news of it, could not be made for want of
// memory: the history goes, and the change is made all the same.
static void recording_failed(TextCore& ed)
{
    if (ed.store.current_buffer)
        give_up_history(ed, ed.store.current_buffer);
}

bool undo_record_at(TextCore& ed, int kind, int32_t line, int32_t offset, int32_t count, int c, std::string_view text)
try {
    tell_entry(ed, kind, line, offset, count, c, text);
    return record_entry(ed, kind, line, offset, count, c, text);
} catch (const std::bad_alloc&) {
    recording_failed(ed);
    return false;
}

void undo_record(TextCore& ed, int kind, int32_t count, int c, std::string_view text)
try {
    Buffer* b = ed.store.current_buffer;
    TextWindow* w = ed.store.current_window;
    if (!b || !w)
        return;
    bool told = kind == UNDO_INSC || kind == UNDO_DSTR || kind == UNDO_REPC;
    int32_t line = 0; // 0: not counted yet
    if (told && ed.undo.observer) {
        line = line_number(b, w->dot_line);
        TextChange change;
        change.line = line;
        change.offset = w->dot_offset;
        change.count = count;
        change.c = c;
        change.text = text;
        if (kind == UNDO_INSC) {
            change.kind = TextChange::INSERT;
            if (w->dot_line == b->header)
                --change.count; // the new line's end is not text
        } else if (kind == UNDO_DSTR) {
            change.kind = TextChange::DELETE;
        } else {
            change.kind = TextChange::REPLACE;
            change.c = text.empty() ? c : static_cast<unsigned char>(text[0]);
            change.text = {};
        }
        tell(ed, change);
    }
    if (!recording(ed))
        return;
    end_redo(ed, b, kind);
    // Only a boundary and an insertion look at the newest entry.
    UndoEntry head;
    bool has_head = (kind == UNDO_CMND || kind == UNDO_INSC) && !history_empty(b);
    if (has_head)
        head = newer_entry(newest_header(b)); // its text is not needed here
    if (kind == UNDO_CMND && has_head && head.kind == UNDO_CMND)
        return; // boundaries do not pile up
    if (line == 0)
        line = line_number(b, w->dot_line);
    if (kind == UNDO_CMND && ed.undo.replay == UndoState::NONE && ed.undo.observer)
        ed.undo.observer->history(ed, *b, HISTORY_GROUP, line, w->dot_offset);
    if (kind == UNDO_INSC && has_head && head.kind == UNDO_INSC && head.end_line == line &&
        head.end_offset == w->dot_offset) {
        // A run of insertions is one entry, positioned at its first.
        Record old = newest_record(b);
        Record grown = old;
        grown.count += count;
        if (grown.flags & REC_END)
            grown.end_offset += count;
        replace_newest(ed, b, grown);
        return;
    }
    record_entry(ed, kind, line, w->dot_offset, count, c, kind == UNDO_DSTR ? text : std::string_view{});
} catch (const std::bad_alloc&) {
    recording_failed(ed);
}

void undo_record_substitution(TextCore& ed, int32_t line, int32_t offset, std::string_view deleted,
                              std::string_view inserted)
{
    Buffer* b = ed.store.current_buffer;
    if (!b || !ed.store.current_window)
        return;
    if (ed.undo.observer) {
        // Each as undo_record tells it: a failure gives up the history.
        auto told = [&ed](const TextChange& change) {
            try {
                tell(ed, change);
            } catch (const std::bad_alloc&) {
                recording_failed(ed);
            }
        };
        TextChange change;
        change.line = line;
        change.offset = offset;
        change.kind = TextChange::DELETE;
        change.count = static_cast<int32_t>(deleted.size());
        change.text = deleted;
        change.replacement = inserted;
        told(change);
        change.kind = TextChange::INSERT;
        change.count = static_cast<int32_t>(inserted.size());
        change.c = static_cast<unsigned char>(inserted[0]);
        change.text = inserted;
        change.replacement = deleted;
        told(change);
    }
    try {
        if (!recording(ed))
            return;
        end_redo(ed, b, UNDO_DSTR);
        Record r;
        r.flags = UNDO_DSTR | REC_DATA | REC_SUBST;
        r.line = line;
        r.offset = offset;
        r.count = static_cast<int32_t>(deleted.size());
        r.inserted = static_cast<int32_t>(inserted.size());
        if (!push_record(&ed, b, r, deleted)) {
            give_up_history(ed, b); // the change goes ahead without its entries
            ed.undo.redo_lost |= ed.undo.replay == UndoState::UNDO;
            return;
        }
        b->undo_count += 2;
    } catch (const std::bad_alloc&) {
        recording_failed(ed);
    }
}

void undo_record_newline(TextCore& ed, int32_t line, int32_t offset)
try {
    TextChange change;
    change.kind = TextChange::NEWLINE;
    change.line = line;
    change.offset = offset;
    change.count = 1;
    change.c = '\r';
    tell(ed, change);
    Buffer* b = ed.store.current_buffer;
    if (!recording(ed) || !b)
        return;
    end_redo(ed, b, UNDO_INSC);
    UndoEntry e;
    if (undo_newest(b, e) && e.kind == UNDO_INSC && e.end_line == line && e.end_offset == offset) {
        Record old = newest_record(b);
        Record grown = old;
        ++grown.count;
        grown.flags |= REC_END;
        grown.end_line = line + 1;
        grown.end_offset = 0;
        replace_newest(ed, b, grown);
    } else if (record_entry(ed, UNDO_INSC, line, offset, 1, '\r', {})) {
        undo_set_newest_end(ed, b, line + 1, 0);
    }
} catch (const std::bad_alloc&) {
    recording_failed(ed);
}

void undo_record_lines(TextCore& ed, int32_t line, const Line* first, const Line* end)
try {
    int64_t inserted = 0;
    int32_t lines = 0;
    for (const Line* lp = first; lp != end; lp = lp->next) {
        inserted += lp->used + 1;
        ++lines;
    }
    if (lines == 0)
        return;
    TextChange change;
    change.kind = TextChange::LINES;
    change.line = line;
    change.count = lines;
    change.first = first;
    tell(ed, change);
    if (inserted > INT32_MAX)
        undo_clear(ed, ed.store.current_buffer); // too long for one entry
    else
        record_entry(ed, UNDO_ISTR, line, 0, static_cast<int32_t>(inserted), 0, {});
} catch (const std::bad_alloc&) {
    recording_failed(ed);
}

void undo_record_unlink(TextCore& ed, int32_t line, int32_t lines, std::string_view text)
try {
    TextChange change;
    change.kind = TextChange::UNLINK;
    change.line = line;
    change.count = lines;
    tell(ed, change);
    record_entry(ed, UNDO_DSTR, line, 0, static_cast<int32_t>(text.size()), 0, text);
} catch (const std::bad_alloc&) {
    recording_failed(ed);
}

void undo_note_cleared(TextCore& ed, Buffer* b)
{
    if (b)
        window_numbers_forget(ed, *b);
    if (ed.undo.observer && b)
        ed.undo.observer->cleared(ed, *b);
}

void undo_note_renumbered(TextCore& ed, Buffer* b)
{
    if (b)
        window_numbers_forget(ed, *b);
    if (ed.undo.observer && b)
        ed.undo.observer->renumbered(ed, *b);
}

bool undo_newest(const Buffer* b, UndoEntry& e)
{
    if (history_empty(b))
        return false;
    e = newer_entry(newest_record(b));
    return true;
}

void undo_set_newest_end(TextCore& ed, Buffer* b, int32_t end_line, int32_t end_offset)
try {
    if (history_empty(b))
        return;
    Record old = newest_record(b);
    UndoEntry e = newer_entry(old);
    e.end_line = end_line;
    e.end_offset = end_offset;
    Record updated = old;
    updated.flags &= static_cast<uint8_t>(~REC_END);
    int32_t count = old.flags & REC_SUBST ? old.inserted : old.count;
    if (end_line != e.line || end_offset != e.offset + count) {
        updated.flags |= REC_END;
        updated.end_line = end_line;
        updated.end_offset = end_offset;
    }
    replace_newest(ed, b, updated);
} catch (const std::bad_alloc&) {
    recording_failed(ed);
}

std::vector<UndoEntry> undo_entries(const Buffer* b)
{
    std::vector<UndoEntry> out;
    if (history_empty(b))
        return out;
    const std::deque<UndoChunk>& chunks = b->undo_history->chunks;
    for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) {
        size_t end = c->end;
        while (end > c->begin) {
            size_t len = length_before(c->data + end);
            Record r = decode(c->data + end - len);
            out.push_back(newer_entry(r));
            if (r.flags & REC_SUBST)
                out.push_back(older_entry(r));
            end -= len;
        }
    }
    return out;
}

namespace {

// Every record names a line `by` further down; false when memory ran
// out, the history then as it was.
bool shift_history(Buffer* b, int32_t by)
{
    if (history_empty(b) || by == 0)
        return true;
    // Numbers change their length: the records are written anew, beside.
    Buffer shifted;
    bool done = true;
    try {
        for (UndoChunk& c : b->undo_history->chunks)
            for (size_t at = c.begin; at < c.end && done; at += length_after(c.data + at)) {
                Record r = decode(c.data + at);
                r.line += by;
                r.end_line += by;
                done = push_record(nullptr, &shifted, r);
            }
    } catch (const std::bad_alloc&) {
        done = false;
    }
    if (done) {
        shifted.undo_history->dropped = b->undo_history->dropped;
        std::swap(b->undo_history, shifted.undo_history);
    }
    delete shifted.undo_history;
    shifted.undo_history = nullptr;
    return done;
}

} // namespace

bool undo_shift_lines(Buffer* b, int32_t by)
{
    bool done = shift_history(b, by);
    swap_histories(b);
    done = done && shift_history(b, by);
    swap_histories(b);
    if (!done) {
        // Older entries without the newer ones would undo the wrong text.
        delete b->undo_history;
        b->undo_history = nullptr;
        b->undo_count = 0;
        ++b->undo_epoch;
        drop_redo(b);
    }
    return done;
}

void undo_clear(TextCore&, Buffer* b)
{
    delete b->undo_history;
    b->undo_history = nullptr;
    b->undo_count = 0;
    ++b->undo_epoch;
    drop_redo(b);
}

bool undo_drop_oldest(Buffer* b)
{
    if (history_empty(b)) {
        if (!b->redo_history)
            return false;
        drop_redo(b); // what can be redone goes before the last of the history
        return true;
    }
    std::deque<UndoChunk>& chunks = b->undo_history->chunks;
    UndoChunk& c = chunks.front();
    // Nothing is allocated here: memory is given back while none is left.
    size_t len = length_after(c.data + c.begin);
    Record r = decode(c.data + c.begin, nullptr, false);
    c.begin += len;
    ++b->undo_history->dropped;
    if (r.kind() == UNDO_CMND)
        --b->undo_history->commands;
    if (r.flags & REC_SUBST) {
        // The deletion goes; the insertion after it stays, in the room the
        // record had (it needs less).
        Record rest = r;
        rest.flags = static_cast<uint8_t>(UNDO_ISTR | (r.flags & REC_END));
        rest.count = r.inserted;
        rest.data.clear();
        char bytes[RECORD_FIXED];
        size_t n = encode_to(rest, bytes);
        c.begin -= n;
        std::memcpy(c.data + c.begin, bytes, n);
    }
    if (c.begin == c.end) {
        delete[] c.data;
        chunks.pop_front();
    }
    --b->undo_count;
    return true;
}

namespace {

// An entry as it lies in its record: its text is not copied, so that
// playing it back takes no memory of the undo layer's own.
struct EntryView {
    int kind = 0;
    int32_t line = 0;
    int32_t offset = 0;
    int32_t count = 0;
    std::string_view data;
};

EntryView view_of(const UndoEntry& e) { return {e.kind, e.line, e.offset, e.count, e.data}; }

// The text a record keeps, where it lies.
std::string_view record_data(const char* record)
{
    const uint8_t flags = static_cast<uint8_t>(*record);
    if (!(flags & REC_DATA))
        return {};
    const char* p = record + 1;
    for (int i = 0; i < 3; ++i)
        get_varint(p);
    size_t n = (flags & REC_KIND) == UNDO_DSTR ? get_varint(p) : 1;
    return {p, n};
}

// The record's newer entry, or with older its older one (of a substitution).
EntryView view_entry(const char* record, bool older)
{
    Record r = decode(record, nullptr, false);
    if ((r.flags & REC_SUBST) && !older)
        return {UNDO_ISTR, r.line, r.offset, r.inserted, {}};
    return {r.kind(), r.line, r.offset, r.count, record_data(record)};
}

const char* newest_record_start(const Buffer* b)
{
    const UndoChunk& c = b->undo_history->chunks.back();
    return c.data + c.end - length_before(c.data + c.end);
}

// Plays an entry back: its change undone, point where it was.
Status replay_entry(TextCore& ed, const EntryView& e)
{
    Buffer* b = ed.store.current_buffer;
    TextWindow* w = ed.store.current_window;
    Line* lp = line_at_number(b, e.line);
    w->dot_line = lp;
    w->dot_offset = lp == b->header ? 0 : std::min(std::max(e.offset, 0), int32_t{lp->used});
    w->flags |= WIN_MOVE;
    Status s = Status::False;
    unsigned char c = e.data.empty() ? 0 : static_cast<unsigned char>(e.data[0]);
    switch (e.kind) {
    case UNDO_CMND:
    case UNDO_CPOS:
        s = Status::True;
        break;
    case UNDO_DELC:
        s = reinsert(ed, e.count, c);
        break;
    case UNDO_INSC:
    case UNDO_ISTR:
        s = delete_chars(ed, e.count, false);
        break;
    case UNDO_DSTR:
        s = insert_string(ed, e.data);
        break;
    case UNDO_REPC:
        if (e.count == 1 && lp != b->header && w->dot_offset < lp->used && !(b->modes & MODE_VIEW)) {
            // The byte is put back where it stands, as a replacement of its
            // own, so that undoing a change of many characters on a long
            // line does not shift the rest of the line once per character.
            // Point ends after it, as a deletion and an insertion leave it.
            const char old = static_cast<char>(c);
            replace_in_place(ed, std::string_view(&old, 1));
            mark_buffer_changed(ed, WIN_EDIT);
            ++w->dot_offset;
            s = Status::True;
            break;
        }
        s = delete_chars(ed, 1, false);
        if (ok(s))
            s = reinsert(ed, e.count, c);
        break;
    default:
        break;
    }
    return s;
}

Status replay_entry(TextCore& ed, const UndoEntry& e) { return replay_entry(ed, view_of(e)); }

// Plays the newest entry of b's history back from where it lies, and then
// unlinks it; nothing of the undo layer is allocated on the way. While it
// plays, nothing is recorded in b's history, and a reclaim never takes its
// newest group, so the record stays in place.
bool replay_newest(TextCore& ed, Buffer* b)
{
    if (history_empty(b))
        return false;
    if (!ok(replay_entry(ed, view_entry(newest_record_start(b), false))))
        return false;
    drop_newest(b);
    return true;
}

int64_t serial(const Buffer* b) { return b->undo_count + (b->undo_history ? b->undo_history->dropped : 0); }

// The room goes back to the system before a rollback, so that its changes
// find the memory they need.
void give_back_room(TextCore& ed)
{
    if (!ed.undo.room)
        return;
    delete[] ed.undo.room;
    ed.undo.room = nullptr;
    ed.undo.granted = UndoState::ROOM_BYTES;
}

// The room in hand again; false when memory does not allow it.
bool take_room(TextCore& ed)
{
    ed.undo.granted = 0;
    if (!ed.undo.room && !(ed.store.fail_alloc && ed.store.fail_alloc(UndoState::ROOM_BYTES)))
        ed.undo.room = new (std::nothrow) char[UndoState::ROOM_BYTES];
    return ed.undo.room != nullptr;
}

// The most bytes that the records of an entry's playback can take, with
// the text as it stands before it plays.
size_t playback_record_bytes(TextCore& ed, const EntryView& e)
{
    const size_t count = static_cast<size_t>(std::max(e.count, 0));
    switch (e.kind) {
    case UNDO_CMND:
    case UNDO_CPOS:
        return 0;
    case UNDO_DSTR:
        return 2 * RECORD_FIXED; // one string insertion
    case UNDO_DELC:
        return RECORD_FIXED * (2 + count);
    case UNDO_REPC:
        return RECORD_FIXED * (4 + count) + 1;
    default: {
        // A deletion: the piece of each line it takes and each line end;
        // a short one need not look.
        if (count <= 64)
            return count + 2 * RECORD_FIXED * (count + 2);
        Buffer* b = ed.store.current_buffer;
        const Line* lp = line_at_number(b, e.line);
        int64_t left = count;
        int32_t o = std::max(e.offset, 0);
        size_t bytes = 2 * RECORD_FIXED;
        while (left > 0 && lp != b->header) {
            const int64_t k = std::min<int64_t>(left, std::max(lp->used - o, 0));
            bytes += 2 * RECORD_FIXED + static_cast<size_t>(k);
            left -= k + 1;
            lp = lp->next;
            o = 0;
        }
        return bytes;
    }
    }
}

// Room for records of `bytes` in all in b's history (the playback's
// record), taken before the entry plays, so that its record is never lost
// on the way: in the newest chunk, or as the spare that add_chunk takes.
// False when memory does not allow it.
bool playback_record_room(TextCore& ed, Buffer* b, size_t bytes)
{
    if (!b->undo_history) {
        try {
            b->undo_history = new UndoHistory;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    const std::deque<UndoChunk>& chunks = b->undo_history->chunks;
    if (!chunks.empty() && chunks.back().cap - chunks.back().end >= bytes)
        return true;
    const size_t cap = std::max(CHUNK_BYTES, bytes);
    UndoState& u = ed.undo;
    if (u.spare && u.spare_cap >= cap)
        return true;
    delete[] u.spare;
    u.spare = nullptr;
    u.spare_cap = 0;
    for (;;) {
        bool refused = ed.store.fail_alloc && ed.store.fail_alloc(cap);
        if (char* p = refused ? nullptr : new (std::nothrow) char[cap]) {
            u.spare = p;
            u.spare_cap = cap;
            return true;
        }
        if (!undo_give_up_oldest_group(ed))
            break;
    }
    // The chunk kept in hand: an undo's record needs no more to be undone.
    if (!u.reserve || cap > CHUNK_BYTES)
        return false;
    u.spare = std::exchange(u.reserve, nullptr);
    u.spare_cap = CHUNK_BYTES;
    return true;
}

// The spare goes when the playback ends.
void drop_spare(TextCore& ed)
{
    delete[] ed.undo.spare;
    ed.undo.spare = nullptr;
    ed.undo.spare_cap = 0;
}

// No memory is left to record a change of b: its history goes, and nothing
// more is recorded for it until the outermost command ends.
void give_up_history(TextCore& ed, Buffer* b)
{
    if (ed.undo.replay == UndoState::UNDO) {
        // An undo's playback records for redo: only that record is lost.
        ed.undo.redo_lost = true;
        return;
    }
    undo_clear(ed, b);
    if (ed.undo.guard_depth > 0)
        ed.undo.given_up = b; // and the command says so when it ends
}

// Whether the oldest group of b's history is not its newest one: a group
// boundary follows its first record.
bool has_spare_group(const Buffer* b)
{
    if (history_empty(b))
        return false;
    const UndoChunk& c = b->undo_history->chunks.front();
    bool first_is_boundary = (static_cast<uint8_t>(c.data[c.begin]) & REC_KIND) == UNDO_CMND;
    return b->undo_history->commands > (first_is_boundary ? 1 : 0);
}

int front_kind(const Buffer* b)
{
    const UndoChunk& c = b->undo_history->chunks.front();
    return static_cast<uint8_t>(c.data[c.begin]) & REC_KIND;
}

// Undoes the guarded command's entries; false when the text could not be
// put back.
bool roll_back(TextCore& ed, const UndoGuard& g)
{
    Buffer* b = g.buffer;
    if (serial(b) < g.serial)
        return true; // the command undid entries; it made none of its own
    const bool saved = ed.undo.undo_in_progress;
    ed.undo.undo_in_progress = true;
    bool done = true;
    while (serial(b) > g.serial) {
        if (!replay_newest(ed, b)) {
            done = false;
            break;
        }
    }
    // A run of insertions the command continued: its new end goes again.
    UndoEntry head;
    if (done && g.head_insertion && undo_newest(b, head) && head.kind == UNDO_INSC && head.count > g.head_count) {
        TextWindow* w = ed.store.current_window;
        Line* lp = line_at_number(b, g.head_end_line);
        w->dot_line = lp;
        w->dot_offset = lp == b->header ? 0 : std::min(std::max(g.head_end_offset, 0), int32_t{lp->used});
        done = ok(delete_chars(ed, head.count - g.head_count, false));
        if (done) {
            Record old = newest_record(b);
            Record shrunk = old;
            shrunk.count = g.head_count;
            shrunk.flags &= static_cast<uint8_t>(~REC_END);
            shrunk.end_line = g.head_end_line;
            shrunk.end_offset = g.head_end_offset;
            if (g.head_end_line != shrunk.line || g.head_end_offset != shrunk.offset + shrunk.count)
                shrunk.flags |= REC_END;
            replace_newest(ed, b, shrunk);
        }
    }
    ed.undo.undo_in_progress = saved;
    return done;
}

} // namespace

void undo_note_out_of_memory(TextCore& ed) { ed.undo.out_of_memory = true; }

bool undo_records(const TextCore& ed)
{
    // With undo off a command still records its own changes, so that it
    // can be refused whole; they go when it ends.
    return (ed.vars.undoflag || ed.undo.guard_depth > 0) && !ed.undo.undo_in_progress;
}

Status refuse_for_memory(TextCore& ed)
{
    if (ed.undo.guard_depth > 0) {
        undo_note_out_of_memory(ed); // the command's end says so
    } else {
        try {
            ed.text_message("[OUT OF MEMORY]");
        } catch (const std::bad_alloc&) {
        }
    }
    return Status::False;
}

void undo_give_up(TextCore& ed, Buffer* b) { give_up_history(ed, b); }

bool undo_give_up_oldest_group(TextCore& ed)
{
    // What can be redone goes first.
    Buffer* redo = nullptr;
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        if (b->redo_history && (!redo || b->last_use < redo->last_use))
            redo = b;
    if (redo) {
        drop_redo(redo);
        return true;
    }
    Buffer* best = nullptr;
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        if (has_spare_group(b) && (!best || b->last_use < best->last_use))
            best = b;
    if (!best)
        return false;
    // The first record, then every one up to the next boundary.
    undo_drop_oldest(best);
    while (!history_empty(best) && front_kind(best) != UNDO_CMND)
        undo_drop_oldest(best);
    return true;
}

void undo_guard_begin(TextCore& ed, UndoGuard& g)
{
    Buffer* b = ed.store.current_buffer;
    g.buffer = b;
    g.outer_out_of_memory = ed.undo.out_of_memory;
    g.changes = ed.undo.changes;
    g.undo_in_progress = ed.undo.undo_in_progress;
    g.replay = ed.undo.replay;
    ed.undo.out_of_memory = false;
    ++ed.undo.guard_depth;
    if (!b)
        return;
    g.epoch = b->undo_epoch;
    g.serial = serial(b);
    // Its text is not copied: a command begins without taking memory.
    UndoEntry head;
    if (!history_empty(b))
        head = newer_entry(newest_header(b));
    g.head_insertion = head.kind == UNDO_INSC;
    if (g.head_insertion) {
        g.head_count = head.count;
        g.head_end_line = head.end_line;
        g.head_end_offset = head.end_offset;
    }
}

Status undo_guard_end(TextCore& ed, const UndoGuard& g, Status s)
{
    ed.undo.undo_in_progress = g.undo_in_progress;
    ed.undo.replay = g.replay;
    bool put_back = true;
    bool quiet = false;
    const bool outermost = --ed.undo.guard_depth == 0;
    static_assert(UndoState::RESERVE_BYTES == CHUNK_BYTES);
    bool gave_up = false;
    if (outermost && ed.undo.given_up) {
        if (buffer_in_list(ed, ed.undo.given_up))
            undo_clear(ed, ed.undo.given_up); // what was recorded since is half a command
        ed.undo.given_up = nullptr;
        gave_up = true;
    }
    if (ed.undo.out_of_memory) {
        Buffer* b = g.buffer;
        bool can = b && buffer_in_list(ed, b) && b == ed.store.current_buffer && b->undo_epoch == g.epoch &&
                   (serial(b) > g.serial || g.head_insertion);
        // Without the command's whole record, what it changed stays. A
        // command that emptied the buffer itself (reading a file) has said
        // what it read.
        put_back = can || ed.undo.changes == g.changes;
        quiet = !put_back && b && buffer_in_list(ed, b) && b->undo_epoch != g.epoch && !gave_up &&
                ed.undo.given_up != b && !g.threw;
        if (can) {
            give_back_room(ed);
            try {
                put_back = roll_back(ed, g);
            } catch (const std::bad_alloc&) {
                put_back = false;
            }
            ed.undo.granted = 0;
            if (!put_back) {
                undo_clear(ed, b); // the history no longer fits the text
                gave_up = true;
            }
        }
        if (b && buffer_in_list(ed, b))
            drop_redo(b); // a redo cut short took entries from it
    }
    if (outermost && !ed.vars.undoflag)
        for (Buffer* b = ed.store.buffer_list; b; b = b->next)
            if (b->undo_history || b->redo_history)
                undo_clear(ed, b); // recorded for the command alone
    // In hand again for the next command, when memory allows.
    if (outermost && !ed.undo.reserve && !(ed.store.fail_alloc && ed.store.fail_alloc(CHUNK_BYTES)))
        ed.undo.reserve = new (std::nothrow) char[CHUNK_BYTES]; // for the next command
    if (outermost)
        take_room(ed);
    const bool failed = ed.undo.out_of_memory;
    ed.undo.out_of_memory = g.outer_out_of_memory;
    if ((failed || gave_up) && !quiet) {
        // Showing the message takes memory too; without it the status tells.
        try {
            ed.text_message(!put_back && gave_up ? "[OUT OF MEMORY, the command stopped part way, undo history given up]"
                            : !put_back                   ? "[OUT OF MEMORY, the command stopped part way]"
                            : gave_up                     ? "[OUT OF MEMORY, undo history given up]"
                                                          : "[OUT OF MEMORY]");
        } catch (const std::bad_alloc&) {
        }
    }
    return failed ? Status::False : s;
}

Status undo_group(TextCore& ed)
{
    if (!ed.vars.undoflag)
        return Status::False;
    Buffer* b = ed.store.current_buffer;
    if (history_empty(b))
        return Status::True;
    // The room that the playback's rollback would take.
    if (!take_room(ed)) {
        undo_note_out_of_memory(ed);
        return Status::False;
    }
    // The entries are played back while the history stays as it is; the
    // changes of the playback go to a history of their own, so that a
    // playback that runs out of memory is undone in its turn.
    UndoHistory* kept = b->undo_history;
    const int32_t kept_count = b->undo_count;
    const uint32_t kept_epoch = b->undo_epoch;
    const uint64_t changes = ed.undo.changes;
    b->undo_history = nullptr;
    b->undo_count = 0;
    const bool saved = ed.undo.undo_in_progress;
    ed.undo.undo_in_progress = false;
    // What the playback changes is what a redo puts back.
    const UndoState::Replay saved_replay = ed.undo.replay;
    ed.undo.replay = UndoState::UNDO;
    ed.undo.redo_lost = false;
    int32_t played = 0;
    Status s = Status::True;
    bool first = true;
    try {
        for (auto c = kept->chunks.rbegin(); c != kept->chunks.rend() && s == Status::True; ++c) {
            size_t end = c->end;
            while (end > c->begin && s == Status::True) {
                size_t len = length_before(c->data + end);
                const char* record = c->data + end - len;
                const EntryView halves[2] = {view_entry(record, false), view_entry(record, true)};
                const int entries = static_cast<uint8_t>(*record) & REC_SUBST ? 2 : 1;
                for (int i = 0; i < entries; ++i) {
                    if (!first && halves[i].kind == UNDO_CMND) {
                        s = Status::Abort; // the group's end: not a failure
                        break;
                    }
                    first = false;
                    const size_t bytes = playback_record_bytes(ed, halves[i]);
                    if (bytes > 0 && !playback_record_room(ed, b, bytes)) {
                        undo_note_out_of_memory(ed);
                        s = Status::False;
                        break;
                    }
                    s = replay_entry(ed, halves[i]);
                    if (s != Status::True)
                        break;
                    ++played;
                }
                end -= len;
            }
        }
    } catch (const std::bad_alloc&) {
        undo_note_out_of_memory(ed);
        s = Status::False;
    }
    if (s == Status::Abort)
        s = Status::True;
    drop_spare(ed);
    ed.undo.replay = saved_replay;
    // Only the playback's own record can have been given up.
    const bool record_lost = ed.undo.given_up == b || ed.undo.redo_lost;
    if (record_lost)
        ed.undo.given_up = nullptr;
    bool restored = !record_lost;
    if (s != Status::True) {
        // Back to where the undo began, from the playback's own record.
        ed.undo.undo_in_progress = true;
        give_back_room(ed);
        try {
            while (restored && !history_empty(b))
                restored = replay_newest(ed, b);
        } catch (const std::bad_alloc&) {
            restored = false;
        }
        ed.undo.granted = 0;
    }
    UndoHistory* played_back = b->undo_history;
    const int32_t played_count = b->undo_count;
    b->undo_history = kept;
    b->undo_count = kept_count;
    b->undo_epoch = kept_epoch; // giving up the playback's record left the history as it was
    if (s == Status::True && played_back && !record_lost && !ed.undo.redo_lost) {
        // The playback's record goes on the redo history, chunk by chunk.
        if (!b->redo_history)
            b->redo_history = std::exchange(played_back, nullptr);
        else
            try {
                while (!played_back->chunks.empty()) {
                    b->redo_history->chunks.push_back(played_back->chunks.front());
                    played_back->chunks.pop_front();
                }
                b->redo_history->commands += played_back->commands;
            } catch (const std::bad_alloc&) {
                drop_redo(b);
            }
        if (b->redo_history)
            b->redo_count += played_count;
    } else if (s == Status::True) {
        drop_redo(b); // a redo history with a hole would redo elsewhere
    }
    delete played_back;
    ed.undo.undo_in_progress = saved;
    if (s != Status::True && !restored) {
        undo_clear(ed, b);
        try {
            ed.text_message("[OUT OF MEMORY, the undo stopped part way, undo history given up]");
        } catch (const std::bad_alloc&) {
        }
        return Status::False;
    }
    if (s == Status::True)
        for (int32_t i = 0; i < played; ++i)
            drop_newest(b);
    else
        ed.undo.changes = changes; // put back as it was: no change to speak of
    return s;
}

Status undo_one(TextCore& ed)
{
    if (!ed.vars.undoflag)
        return Status::False;
    Buffer* b = ed.store.current_buffer;
    // Unlinked first: a reclaim during the replay must not free it.
    UndoEntry e;
    if (!pop_newest(ed, b, e))
        return Status::True;
    // What the replay changes is recorded as the redo history.
    swap_histories(b);
    ed.undo.replay = UndoState::UNDO;
    ed.undo.redo_lost = false;
    Status s = Status::False;
    try {
        s = replay_entry(ed, e);
    } catch (const std::bad_alloc&) {
        ed.undo.replay = UndoState::NONE;
        swap_histories(b); // the histories go back to their places
        drop_redo(b);
        throw;
    }
    ed.undo.replay = UndoState::NONE;
    swap_histories(b);
    if (ed.undo.redo_lost)
        drop_redo(b); // a redo history with a hole would redo elsewhere
    return s;
}

Status redo_one(TextCore& ed)
{
    if (!ed.vars.undoflag)
        return Status::False;
    Buffer* b = ed.store.current_buffer;
    UndoEntry e;
    swap_histories(b);
    bool had = false;
    try {
        had = pop_newest(ed, b, e);
    } catch (const std::bad_alloc&) {
        swap_histories(b); // the histories stay in their places
        throw;
    }
    swap_histories(b);
    if (!had)
        return Status::True;
    ed.undo.replay = UndoState::REDO;
    Status s = replay_entry(ed, e);
    ed.undo.replay = UndoState::NONE;
    return s;
}

bool redo_newest(const Buffer* b, UndoEntry& e)
{
    if (!b->redo_history || b->redo_history->chunks.empty())
        return false;
    Buffer view; // the redo history seen as a history of its own
    view.undo_history = b->redo_history;
    bool had = undo_newest(&view, e);
    view.undo_history = nullptr;
    return had;
}

void undo_end_group(TextCore& ed)
{
    Buffer* b = ed.store.current_buffer;
    if (!b || !ed.vars.undoflag)
        return;
    swap_histories(b);
    ed.undo.replay = UndoState::UNDO;
    ed.undo.redo_lost = false;
    undo_record(ed, UNDO_CMND, 1, 0); // gives up nothing but what can be redone
    ed.undo.replay = UndoState::NONE;
    swap_histories(b);
    if (ed.undo.redo_lost)
        drop_redo(b);
}

void undo_tell_history(TextCore& ed, int news)
{
    if (ed.undo.observer && ed.store.current_buffer)
        ed.undo.observer->history(ed, *ed.store.current_buffer, news, 0, 0);
}

void undo_begin_recorded_replay(TextCore& ed, bool redo)
{
    Buffer* b = ed.store.current_buffer;
    if (!b || !ed.vars.undoflag || ed.undo.replay != UndoState::NONE)
        return;
    if (redo)
        swap_histories(b);
    // The group as an undo (a redo) takes it: up to the boundary that begins the one before.
    UndoEntry e;
    bool had = pop_newest(ed, b, e);
    while (had && undo_newest(b, e) && e.kind != UNDO_CMND)
        had = pop_newest(ed, b, e);
    if (!redo)
        ed.undo.redo_lost = false;
    swap_histories(b); // an undo's changes go to the redo history, a redo's to the undo history
    ed.undo.replay = redo ? UndoState::REDO : UndoState::UNDO;
}

void undo_end_recorded_replay(TextCore& ed)
{
    Buffer* b = ed.store.current_buffer;
    UndoState::Replay was = ed.undo.replay;
    if (!b || was == UndoState::NONE)
        return;
    ed.undo.replay = UndoState::NONE;
    if (was == UndoState::UNDO) {
        swap_histories(b);
        if (ed.undo.redo_lost)
            drop_redo(b);
        undo_end_group(ed);
    }
}

std::string undo_entry_text(const UndoEntry& e, bool utf8)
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
        if (utf8 && c >= 0x80) {
            s += "\\x";
            s += "0123456789ABCDEF"[c >> 4];
            s += "0123456789ABCDEF"[c & 15];
        } else {
            s += char_text(c);
        }
    } else if (e.kind == UNDO_DSTR) {
        s += '"';
        size_t cut = std::min<size_t>(e.data.size(), 19);
        while (utf8 && cut > 0 && cut < e.data.size() && (static_cast<unsigned char>(e.data[cut]) & 0xC0) == 0x80)
            --cut;
        s.append(e.data, 0, cut);
        if (e.data.size() >= 19)
            s += '+';
        s += '"';
    }
    return s;
}

std::vector<std::string> undo_list_lines(const Buffer* b, bool utf8)
{
    std::vector<std::string> lines = {"           Line/Pos  REP   Type  Data",
                                      "           --------  ---   ----  ----"};
    int32_t counter = b->undo_count;
    for (const UndoEntry& e : undo_entries(b))
        lines.push_back(pad_left(std::to_string(counter--), 7) + " " + undo_entry_text(e, utf8));
    if (b->redo_count > 0) {
        lines.push_back("");
        lines.push_back("           Redo, next first");
        Buffer view;
        view.undo_history = b->redo_history;
        counter = b->redo_count;
        for (const UndoEntry& e : undo_entries(&view))
            lines.push_back(pad_left(std::to_string(counter--), 7) + " " + undo_entry_text(e, utf8));
        view.undo_history = nullptr;
    }
    return lines;
}

} // namespace kavro
