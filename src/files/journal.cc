// The journal of unsaved changes: records, batches, replay and its life
// beside the file commands.
//
// A journal is the bytes "KAVROJ1\n" followed by frames, one per write:
// a 32-bit length, a 32-bit check of the payload, and the payload, which
// is a run of records. The first record tells what the journal starts
// from: the text of a file (its size and hash, checked before replaying)
// or an empty text followed by the whole text as lines. A frame cut short
// by a crash or a power cut fails its check, and replay stops before it.
#include "files/journal.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "editor/editor.h"
#include "editor/journal_store.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "editor/windows.h"
#include "files/crypt.h"
#include "files/file_commands.h"
#include "text/encoding.h"
#include "text/line_edit.h"
#include "text/text_store.h"

namespace kavro {

namespace {

constexpr char MAGIC[] = "KAVROJ1\n";
constexpr size_t MAGIC_SIZE = sizeof MAGIC - 1;
constexpr const char* JOURNAL_SUFFIX = ".kj";
constexpr const char* KEPT_SUFFIX = ".kept";
// The exact bytes an encrypted buffer is writing into its file where it
// stands, kept until the file is whole: such a text is never journaled.
constexpr const char* ENCRYPTED_COPY_SUFFIX = "-write.kx";

enum Record : char {
    REC_HEADER = 'H',
    REC_INSERT = 'I',
    REC_COPIES = 'C',
    REC_NEWLINE = 'N',
    REC_DELETE = 'D',
    REC_JOIN = 'J',
    REC_REPLACE = 'R',
    REC_LINES = 'L',
    REC_UNLINK = 'U',
    REC_PATCH = 'P', // a deletion and an insertion of the same length at one place: only the bytes that differ
    // The same as a patch, its line counted from the last patch's line in
    // the frame, a run of no bytes standing for the last run's bytes again.
    REC_PATCH_NEAR = 'Q',
    // The undo history's shape, so that a recovered buffer can be undone
    // and redone as the original: a group boundary at a place, and the
    // changes of an undo or a redo of one group, up to REC_REPLAY_END.
    REC_GROUP = 'G',
    REC_UNDO_GROUP = 'u',
    REC_REDO_GROUP = 'r',
    REC_REPLAY_END = 'e',
};

bool is_history_record(char rec)
{
    return rec == REC_GROUP || rec == REC_UNDO_GROUP || rec == REC_REDO_GROUP || rec == REC_REPLAY_END;
}
enum Base : char { BASE_FILE = 'F', BASE_EMPTY = 'E' };

// A record's fixed part is put together here and appended at once.
struct RecordBuffer {
    char bytes[64];
    size_t n = 0;
    void byte(char c) { bytes[n++] = c; }
    void varint(uint64_t v)
    {
        while (v >= 0x80) {
            bytes[n++] = static_cast<char>(v | 0x80);
            v >>= 7;
        }
        bytes[n++] = static_cast<char>(v);
    }
};

void put_varint(std::string& out, uint64_t v)
{
    RecordBuffer r;
    r.varint(v);
    out.append(r.bytes, r.n);
}

void put_fixed(std::string& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(v >> (8 * i));
}

void put_bytes(std::string& out, std::string_view s)
{
    put_varint(out, s.size());
    out.append(s);
}

struct Reader {
    Reader(const char* from, const char* to) : p(from), end(to) {}
    const char* p;
    const char* end;
    bool ok = true;
    // Within the frame read: the line of the last patch and its last run.
    int64_t patch_line = 0;
    std::string_view last_run;

    bool at_end() const { return p >= end; }
    uint64_t varint()
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p >= end) {
                ok = false;
                return 0;
            }
            auto c = static_cast<unsigned char>(*p++);
            v |= uint64_t{c & 0x7Fu} << shift;
            if (!(c & 0x80))
                return v;
        }
        ok = false;
        return 0;
    }
    int32_t number()
    {
        uint64_t v = varint();
        if (v > INT32_MAX)
            ok = false;
        return ok ? static_cast<int32_t>(v) : 0;
    }
    uint64_t fixed(int bytes)
    {
        if (end - p < bytes) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t{static_cast<unsigned char>(*p++)} << (8 * i);
        return v;
    }
    char byte()
    {
        if (p >= end) {
            ok = false;
            return 0;
        }
        return *p++;
    }
    std::string_view bytes()
    {
        uint64_t n = varint();
        if (!ok || n > static_cast<uint64_t>(end - p)) {
            ok = false;
            return {};
        }
        std::string_view s(p, static_cast<size_t>(n));
        p += n;
        return s;
    }
};

// A fast 64-bit hash; it guards against damage and mix-ups, not attacks.
// A text's hash chains it over the lines in order, from HASH_START; its
// size counts a line end for each.
constexpr uint64_t HASH_START = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t K1 = 0x9E3779B97F4A7C15ull;
constexpr uint64_t K2 = 0xC2B2AE3D27D4EB4Full;

uint64_t finish(uint64_t h)
{
    h ^= h >> 33;
    h *= K2;
    h ^= h >> 29;
    return h;
}

uint64_t hash_bytes(const char* p, size_t n, uint64_t seed)
{
    uint64_t h = seed ^ (n * K1);
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * K1;
        h ^= h >> 31;
        p += 8;
        n -= 8;
    }
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w ^ (uint64_t{n} << 56)) * K2;
    return finish(h);
}

// Lines that are in the buffer already but not yet in its journal.
struct Skip {
    const Line* first = nullptr;
    int32_t count = 0;
};

// Every line of the buffer in order, the ones narrowed away included.
template <class F> void for_each_whole_line(const Buffer* b, F f, Skip skip = {})
{
    for (const Line* lp = b->narrow_top; lp; lp = lp->next)
        f(lp);
    for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next) {
        if (lp == skip.first) {
            for (int32_t i = 0; i < skip.count && lp != b->header; ++i)
                lp = lp->next;
            if (lp == b->header)
                break;
        }
        f(lp);
    }
    for (const Line* lp = b->narrow_bottom; lp; lp = lp->next)
        f(lp);
}

uint64_t text_hash(const Buffer* b, int64_t& size, Skip skip)
{
    uint64_t h = HASH_START;
    size = 0;
    for_each_whole_line(
        b,
        [&](const Line* lp) {
            h = hash_bytes(lp->text(), static_cast<size_t>(lp->used), h);
            size += lp->used + 1;
        },
        skip);
    return h;
}

void forget_base_hash(BufferJournal& j)
{
    if (j.hash_next) {
        j.hash_next = nullptr;
        j.base_hashed = false;
    }
}

// Goes on with the base text's hash from hash_next over at most `budget`
// bytes (all of them when negative), passing over the lines of skip; true
// when it is whole. The buffer is not narrowed (see base_hash_slice).
bool continue_base_hash(const Buffer& b, BufferJournal& j, int64_t budget, Skip skip = {})
{
    uint64_t h = j.base_hash;
    int64_t size = j.base_size;
    const Line* lp = j.hash_next;
    for (int64_t done = 0; lp != b.header && (budget < 0 || done < budget); lp = lp->next) {
        if (lp == skip.first) {
            for (int32_t i = 0; i < skip.count && lp != b.header; ++i)
                lp = lp->next;
            if (lp == b.header)
                break;
        }
        h = hash_bytes(lp->text(), static_cast<size_t>(lp->used), h);
        size += lp->used + 1;
        done += lp->used + 1;
    }
    j.base_hash = h;
    j.base_size = size;
    j.hash_next = lp == b.header ? nullptr : lp;
    j.base_hashed = !j.hash_next;
    return j.base_hashed;
}

// The base text's hash is to be taken at the idle points from the first line.
void begin_base_hash(const Buffer& b, BufferJournal& j)
{
    j.base_hashed = false;
    j.base_hash = HASH_START;
    j.base_size = 0;
    j.hash_next = b.first_line();
    if (b.narrow_top || b.narrow_bottom)
        j.hash_next = nullptr; // hashed whole when the journal starts
    else if (j.hash_next == b.header)
        continue_base_hash(b, j, -1); // no lines: whole at once
}

bool journaled(const Buffer& b)
{
    if ((b.flags & BUF_HIDDEN) || (b.modes & MODE_CRYPT)) // an encrypted text never goes to disk in clear
        return false;
    if (!b.file_name.empty())
        return true;
    return !b.buffer_name.empty() && b.buffer_name[0] != '[';
}

std::string key_of(const Buffer& b) { return b.file_name.empty() ? "=" + b.buffer_name : b.file_name; }

// The same as key == key_of(b), without making a string on every change.
bool key_is(const std::string& key, const Buffer& b)
{
    if (!b.file_name.empty())
        return key == b.file_name;
    return !key.empty() && key[0] == '=' && key.compare(1, std::string::npos, b.buffer_name) == 0;
}

std::string name_for_key(const std::string& key)
{
    return key[0] == '=' ? journal_name_for_buffer(key.substr(1)) : journal_name_for_file(key);
}

constexpr char SESSION_MARK = '~'; // never in an encoded name

std::string with_session(const std::string& name, const std::string& session)
{
    if (session.empty())
        return name;
    return name.substr(0, name.size() - 3) + SESSION_MARK + session + JOURNAL_SUFFIX;
}

const std::string& session_of(Editor& ed, JournalStore& store)
{
    if (!ed.journal.session)
        ed.journal.session = store.session();
    return *ed.journal.session;
}

// The name this editor journals a key under: each editor has its own.
std::string own_name(Editor& ed, JournalStore& store, const std::string& key)
{
    return with_session(name_for_key(key), session_of(ed, store));
}

bool ends_with(const std::string& s, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

BufferJournal& journal_of(JournalState& js, const Buffer& b)
{
    auto& slot = js.journals[&b];
    if (!slot)
        slot = std::make_unique<BufferJournal>();
    return *slot;
}

BufferJournal* find_journal(JournalState& js, const Buffer& b)
{
    auto it = js.journals.find(&b);
    return it == js.journals.end() ? nullptr : it->second.get();
}

// True when the journal of that name is one of this editor's own.
bool own_journal(const JournalState& js, const std::string& name)
{
    for (auto& [buffer, j] : js.journals)
        if (j->name == name)
            return true;
    return false;
}

// The store a journal command works on; none, said so, where there is
// none or under -r.
JournalStore* store_for_command(Editor& ed)
{
    if (ed.loop.restricted) {
        refuse_restricted(ed);
        return nullptr;
    }
    JournalStore* st = journal_store(ed);
    if (!st)
        message_write(ed, "[No journals here]");
    return st;
}

// Closes the journal and removes its file: the changes in it are saved or given up.
void drop(JournalStore* store, BufferJournal& j)
{
    if (store) {
        if (j.handle >= 0)
            store->close(j.handle);
        if (!j.name.empty())
            store->remove(j.name);
    }
    j.handle = -1;
    j.name.clear();
    j.key.clear();
    j.pending.clear();
    j.header_written = false;
    j.unsynced = false;
    j.broken = false;
    j.hidden_above = -1;
}

std::string kept_name(JournalStore& store, const std::string& name)
{
    std::string base = ends_with(name, JOURNAL_SUFFIX) ? name.substr(0, name.size() - 3) : name;
    base += "." + store.stamp();
    std::string kept = base + KEPT_SUFFIX;
    for (int n = 2; !store.modified_text(kept).empty(); ++n)
        kept = base + "-" + std::to_string(n) + KEPT_SUFFIX;
    return kept;
}

// Moves a journal aside under a name with the time in it; the new name, or "" when it stays.
std::string keep_aside(JournalStore& store, const std::string& name)
{
    std::string kept = kept_name(store, name);
    return store.rename(name, kept) ? kept : "";
}

void fail(Editor& ed, JournalStore& store, BufferJournal& j)
{
    message_write(ed, "[Cannot write the journal: %s]", store.error().c_str());
    if (j.handle >= 0)
        store.close(j.handle);
    j.handle = -1;
    j.pending.clear();
    j.broken = true;
}

// The frame is gathered where it is written from: the file's first bytes
// when it is new, room for the length and the check, then the records.
constexpr size_t FRAME_HEAD = 8;

size_t frame_at(const BufferJournal& j) { return j.header_written ? 0 : MAGIC_SIZE; }

void begin_frame(BufferJournal& j)
{
    j.deletion_at = std::string::npos;
    j.patch_line = 0;
    j.last_run_size = 0;
    j.pending.clear();
    if (!j.header_written)
        j.pending.assign(MAGIC, MAGIC_SIZE);
    j.pending.append(FRAME_HEAD, '\0');
}

bool has_records(const BufferJournal& j) { return j.pending.size() > frame_at(j) + FRAME_HEAD; }

void encode(std::string& out, const TextChange& c, int32_t line);

// The deletion kept back in case an insertion of as much follows it goes
// into the journal as it is.
void put_deletion(BufferJournal& j)
{
    if (j.deletion_at == std::string::npos)
        return;
    j.deletion_at = std::string::npos;
    TextChange d;
    d.kind = TextChange::DELETE;
    d.offset = j.deletion_offset;
    d.count = static_cast<int32_t>(j.deleted.size());
    encode(j.pending, d, j.deletion_line);
}

// The group boundary kept back goes in before what follows it, after the
// deletion kept back.
void put_group(BufferJournal& j)
{
    if (!j.group_pending)
        return;
    put_deletion(j);
    j.group_pending = false;
    RecordBuffer r;
    r.byte(REC_GROUP);
    r.varint(static_cast<uint64_t>(j.group_line));
    r.varint(static_cast<uint64_t>(j.group_offset));
    j.pending.append(r.bytes, r.n);
}

// Fills in the frame's length and check, once its records are complete.
void seal_frame(BufferJournal& j)
{
    size_t at = frame_at(j);
    size_t n = j.pending.size() - at - FRAME_HEAD;
    uint64_t check = hash_bytes(j.pending.data() + at + FRAME_HEAD, n, 0);
    for (int i = 0; i < 4; ++i) {
        j.pending[at + static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i));
        j.pending[at + 4 + static_cast<size_t>(i)] = static_cast<char>(check >> (8 * i));
    }
}

void write_pending(Editor& ed, JournalStore& store, BufferJournal& j)
{
    if (!j.broken && !j.pending.empty())
        put_deletion(j);
    if (j.broken || !has_records(j))
        return;
    if (j.handle < 0) {
        j.handle = store.open(j.name);
        if (j.handle < 0) {
            fail(ed, store, j);
            return;
        }
    }
    seal_frame(j);
    if (!store.append(j.handle, j.pending.data(), j.pending.size())) {
        fail(ed, store, j);
        return;
    }
    j.header_written = true;
    begin_frame(j);
    j.unsynced = true;
}

void put_lines(std::string& out, int32_t line, int32_t count, const Line* first)
{
    out += REC_LINES;
    put_varint(out, static_cast<uint64_t>(line));
    put_varint(out, static_cast<uint64_t>(count));
    for (const Line* lp = first; count-- > 0; lp = lp->next)
        put_bytes(out, std::string_view(lp->text(), static_cast<size_t>(lp->used)));
}

// Starts the buffer's journal afresh under `key`: the text it starts from
// is the file's, unchanged since it was read or saved, or else the whole
// text goes into the journal.
void start(Editor& ed, JournalStore& store, const Buffer& b, BufferJournal& j, const std::string& key,
           Skip skip = {})
{
    std::string old_name = j.handle >= 0 || j.header_written ? j.name : "";
    if (j.handle >= 0)
        store.close(j.handle);
    j.handle = -1;
    j.key = key;
    j.name = own_name(ed, store, key);
    j.header_written = false;
    j.unsynced = false;
    j.hidden_above = -1;
    begin_frame(j);
    // A journal an earlier run left under this name is not written over.
    if (j.name != old_name && !store.modified_text(j.name).empty()) {
        std::string kept = keep_aside(store, j.name);
        if (!kept.empty())
            message_write(ed, "[An older journal was kept as %s]", kept.c_str());
    }
    std::string& out = j.pending;
    out += REC_HEADER;
    put_bytes(out, key);
    if (!j.base_file.empty() && j.base_file == b.file_name) {
        if (j.hash_next && !b.narrow_top && !b.narrow_bottom)
            continue_base_hash(b, j, -1, skip); // what the idle point did not finish
        int64_t size = j.base_size;
        uint64_t hash = j.base_hash;
        if (!j.base_hashed)
            hash = text_hash(&b, size, skip);
        out += BASE_FILE;
        put_varint(out, static_cast<uint64_t>(size));
        put_fixed(out, hash, 8);
    } else {
        out += BASE_EMPTY;
        uint64_t count = 0;
        for_each_whole_line(&b, [&](const Line*) { ++count; }, skip);
        if (count > 0) {
            out += REC_LINES;
            put_varint(out, 1);
            put_varint(out, count);
            for_each_whole_line(
                &b, [&](const Line* lp) { put_bytes(out, std::string_view(lp->text(), static_cast<size_t>(lp->used))); },
                skip);
        }
    }
    j.hash_next = nullptr;
    if (!old_name.empty() && old_name != j.name) {
        // The new journal is on disk before the old one goes.
        write_pending(ed, store, j);
        store.remove(old_name);
    }
}

int32_t hidden_above(const Buffer& b, BufferJournal& j)
{
    if (!(b.flags & BUF_NARROWED))
        return 0;
    if (j.hidden_above < 0) {
        j.hidden_above = 0;
        for (const Line* lp = b.narrow_top; lp; lp = lp->next)
            ++j.hidden_above;
    }
    return j.hidden_above;
}

void encode(std::string& out, const TextChange& c, int32_t line)
{
    RecordBuffer r;
    auto position = [&](char rec) {
        r.byte(rec);
        r.varint(static_cast<uint64_t>(line));
        r.varint(static_cast<uint64_t>(c.offset));
    };
    switch (c.kind) {
    case TextChange::INSERT:
        if (c.text.empty()) {
            position(REC_COPIES);
            r.varint(static_cast<uint64_t>(c.count));
            r.byte(static_cast<char>(c.c));
        } else {
            position(REC_INSERT);
            r.varint(c.text.size());
            out.append(r.bytes, r.n);
            out.append(c.text);
            return;
        }
        break;
    case TextChange::NEWLINE: position(REC_NEWLINE); break;
    case TextChange::DELETE:
        position(REC_DELETE);
        r.varint(static_cast<uint64_t>(c.count));
        break;
    case TextChange::JOIN: position(REC_JOIN); break;
    case TextChange::REPLACE:
        position(REC_REPLACE);
        r.byte(static_cast<char>(c.c));
        break;
    case TextChange::LINES: put_lines(out, line, c.count, c.first); return;
    case TextChange::UNLINK:
        r.byte(REC_UNLINK);
        r.varint(static_cast<uint64_t>(line));
        r.varint(static_cast<uint64_t>(c.count));
        break;
    }
    out.append(r.bytes, r.n);
}

// The runs of bytes where text differs from old (of the same length); a
// run goes on over a lone equal byte, which costs less than a new run.
// The first place at or after i where the two texts differ (n when none),
// eight bytes at a time.
size_t first_difference(const char* a, const char* b, size_t i, size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
                return i + static_cast<size_t>(std::countr_zero(x ^ y) / 8);
        }
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

template <class F> void for_each_run(std::string_view old, std::string_view text, F f)
{
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        i = first_difference(text.data(), old.data(), i, n);
        if (i >= n)
            break;
        size_t k = i + 1;
        while (k < n && (text[k] != old[k] || (k + 1 < n && text[k + 1] != old[k + 1])))
            ++k;
        f(i, k);
        i = k;
    }
}

uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// Puts a patch in the place of the deletion of old and the insertion of
// `text` (of the same length) at line/offset: since runs are apart by two
// equal bytes or more, it is never much larger than the insertion alone,
// and a replace-all's runs, each the same text, take two bytes each.
void patch(BufferJournal& j, int32_t line, int32_t offset, std::string_view old, std::string_view text)
{
    std::string& out = j.pending;
    RecordBuffer r;
    r.byte(REC_PATCH_NEAR);
    r.varint(zigzag(int64_t{line} - j.patch_line));
    r.varint(static_cast<uint64_t>(offset));
    const size_t runs_at = out.size() + r.n;
    r.byte(0); // the number of runs, filled in below while it fits one byte
    out.append(r.bytes, r.n);
    j.patch_line = line;
    size_t runs = 0, last_end = 0;
    for_each_run(old, text, [&](size_t from, size_t to) {
        const size_t n = to - from;
        const char* bytes = text.data() + from;
        const bool again = n == j.last_run_size && std::memcmp(bytes, j.last_run, n) == 0;
        RecordBuffer head;
        head.varint(from - last_end);
        head.varint(again ? 0 : n);
        if (!again) {
            j.last_run_size = n <= sizeof j.last_run ? static_cast<uint8_t>(n) : 0;
            std::memcpy(j.last_run, bytes, j.last_run_size);
        }
        if (!again && n <= sizeof head.bytes - head.n) { // a short run goes in with its head
            std::memcpy(head.bytes + head.n, bytes, n);
            head.n += n;
            out.append(head.bytes, head.n);
        } else {
            out.append(head.bytes, head.n);
            if (!again)
                out.append(bytes, n);
        }
        last_end = to;
        ++runs;
    });
    if (runs < 0x80) {
        out[runs_at] = static_cast<char>(runs);
        return;
    }
    // Many runs: the count takes more bytes, so the runs move up.
    std::string body = out.substr(runs_at + 1);
    out.resize(runs_at);
    put_varint(out, runs);
    out += body;
}

// ---- Reading a journal back ----

struct Parsed {
    bool header_ok = false;
    std::string key;
    char base = 0;
    uint64_t base_size = 0;
    uint64_t base_hash = 0;
    std::vector<std::string_view> payloads; // the records of every whole frame, the header's first
    size_t good_end = 0;                     // bytes up to the end of the last whole frame
    size_t changes = 0;                      // records after the header
};

size_t count_records(std::string_view payload, bool& ok);

Parsed parse(const std::string& bytes)
{
    Parsed p;
    if (bytes.size() < MAGIC_SIZE || bytes.compare(0, MAGIC_SIZE, MAGIC) != 0)
        return p;
    size_t at = MAGIC_SIZE;
    while (bytes.size() - at >= 8) {
        Reader r{bytes.data() + at, bytes.data() + bytes.size()};
        uint64_t len = r.fixed(4);
        uint64_t check = r.fixed(4);
        if (len > bytes.size() - at - 8)
            break;
        const char* payload = bytes.data() + at + 8;
        if ((hash_bytes(payload, len, 0) & 0xFFFFFFFFu) != check)
            break;
        p.payloads.emplace_back(payload, static_cast<size_t>(len));
        at += 8 + len;
        p.good_end = at;
    }
    if (p.payloads.empty())
        return p;
    Reader r{p.payloads[0].data(), p.payloads[0].data() + p.payloads[0].size()};
    if (r.byte() != REC_HEADER)
        return p;
    p.key = std::string(r.bytes());
    p.base = r.byte();
    if (p.base == BASE_FILE) {
        p.base_size = r.varint();
        p.base_hash = r.fixed(8);
    } else if (p.base != BASE_EMPTY) {
        return p;
    }
    if (!r.ok || p.key.empty())
        return p;
    p.header_ok = true;
    p.payloads[0] = std::string_view(r.p, static_cast<size_t>(r.end - r.p));
    bool ok = true;
    for (std::string_view s : p.payloads)
        p.changes += count_records(s, ok);
    if (p.base == BASE_EMPTY && p.changes > 0 && !p.payloads[0].empty() && p.payloads[0][0] == REC_LINES)
        --p.changes; // the text the journal starts with is no change
    return p;
}

// Skips one record; false at a record that cannot be read.
bool skip_record(Reader& r)
{
    char rec = r.byte();
    switch (rec) {
    case REC_INSERT: r.varint(), r.varint(), r.bytes(); break;
    case REC_COPIES: r.varint(), r.varint(), r.varint(), r.byte(); break;
    case REC_NEWLINE:
    case REC_JOIN: r.varint(), r.varint(); break;
    case REC_DELETE: r.varint(), r.varint(), r.varint(); break;
    case REC_REPLACE: r.varint(), r.varint(), r.byte(); break;
    case REC_UNLINK: r.varint(), r.varint(); break;
    case REC_GROUP: r.varint(), r.varint(); break;
    case REC_UNDO_GROUP:
    case REC_REDO_GROUP:
    case REC_REPLAY_END: break;
    case REC_PATCH: {
        r.varint(), r.varint();
        uint64_t runs = r.varint();
        for (uint64_t i = 0; i < runs && r.ok; ++i)
            r.varint(), r.bytes();
        break;
    }
    case REC_PATCH_NEAR: {
        r.varint(), r.varint();
        uint64_t runs = r.varint();
        for (uint64_t i = 0; i < runs && r.ok; ++i) {
            r.varint();
            if (uint64_t n = r.varint(); n > static_cast<uint64_t>(r.end - r.p))
                r.ok = false;
            else
                r.p += n;
        }
        break;
    }
    case REC_LINES: {
        r.varint();
        uint64_t n = r.varint();
        for (uint64_t i = 0; i < n && r.ok; ++i)
            r.bytes();
        break;
    }
    default: return false;
    }
    return r.ok;
}

size_t count_records(std::string_view payload, bool& ok)
{
    Reader r{payload.data(), payload.data() + payload.size()};
    size_t n = 0;
    while (!r.at_end() && ok) {
        bool change = !is_history_record(*r.p);
        ok = skip_record(r);
        n += ok && change;
    }
    return n;
}

// Puts point at line/offset of the current buffer; false when there is no such place.
bool go_to(Editor& ed, int32_t line, int32_t offset)
{
    Buffer* b = ed.current_buffer();
    TextWindow* w = ed.current_window();
    if (line < 1 || offset < 0)
        return false;
    Line* lp = line_at_number(b, line);
    if (lp == b->header) {
        if (offset != 0 || line != line_number(b, b->header))
            return false;
    } else if (offset > lp->used) {
        return false;
    }
    w->dot_line = lp;
    w->dot_offset = offset;
    w->flags |= WIN_MOVE;
    return true;
}

// Inserts a whole line before the line that holds point (at offset 0).
bool insert_line(Editor& ed, std::string_view text)
{
    Buffer* b = ed.current_buffer();
    TextWindow* w = ed.current_window();
    if (w->dot_line == b->header) {
        if (!ok(text.empty() ? insert_newline(ed) : insert_bytes(ed, text)))
            return false;
        w->dot_line = b->header;
        w->dot_offset = 0;
        return true;
    }
    return ok(insert_bytes(ed, text)) && ok(insert_newline(ed));
}

bool insert_lines(Editor& ed, Reader& r, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        std::string_view text = r.bytes();
        if (!r.ok || !insert_line(ed, text))
            return false;
    }
    return true;
}

// Replays one record; false when it does not fit the text.
bool apply(Editor& ed, Reader& r)
{
    Buffer* b = ed.current_buffer();
    TextWindow* w = ed.current_window();
    char rec = r.byte();
    switch (rec) { // the history's records change no text: they never fail to fit
    case REC_UNDO_GROUP:
    case REC_REDO_GROUP: undo_begin_recorded_replay(ed, rec == REC_REDO_GROUP); return true;
    case REC_REPLAY_END: undo_end_recorded_replay(ed); return true;
    default: break;
    }
    int32_t line = 0;
    if (rec == REC_PATCH_NEAR) {
        int64_t at = r.patch_line + unzigzag(r.varint());
        if (at < 1 || at > INT32_MAX)
            return false;
        line = static_cast<int32_t>(at);
        r.patch_line = at;
    } else {
        line = r.number();
    }
    if (rec == REC_GROUP) {
        int32_t offset = r.number();
        if (r.ok && ed.undo.replay == UndoState::NONE && go_to(ed, line, offset))
            undo_record(ed, UNDO_CMND, 1, 0);
        return r.ok;
    }
    if (rec == REC_LINES) {
        uint64_t count = r.varint();
        return r.ok && go_to(ed, line, 0) && insert_lines(ed, r, count);
    }
    if (rec == REC_UNLINK) {
        int32_t count = r.number();
        if (!r.ok || count < 1 || !go_to(ed, line, 0) || w->dot_line == b->header)
            return false;
        long total = 0;
        const Line* lp = w->dot_line;
        for (int32_t i = 0; i < count; ++i, lp = lp->next) {
            if (lp == b->header)
                return false;
            total += lp->used + 1;
        }
        return ok(delete_chars(ed, total, false));
    }
    int32_t offset = r.number();
    if (!r.ok || !go_to(ed, line, offset))
        return false;
    Line* lp = w->dot_line;
    switch (rec) {
    case REC_INSERT: {
        std::string_view text = r.bytes();
        return r.ok && ok(insert_bytes(ed, text));
    }
    case REC_COPIES: {
        int32_t count = r.number();
        char c = r.byte();
        return r.ok && ok(insert_chars(ed, count, static_cast<unsigned char>(c)));
    }
    case REC_NEWLINE: return ok(insert_newline(ed));
    case REC_DELETE: {
        int32_t count = r.number();
        return r.ok && lp != b->header && count <= lp->used - offset && ok(delete_chars(ed, count, false));
    }
    case REC_JOIN: return lp != b->header && offset == lp->used && ok(join_lines(ed));
    case REC_REPLACE: {
        char c = r.byte();
        return r.ok && lp != b->header && offset < lp->used && ok(delete_chars(ed, 1, false)) &&
               ok(insert_chars(ed, 1, static_cast<unsigned char>(c)));
    }
    case REC_PATCH:
    case REC_PATCH_NEAR: {
        uint64_t runs = r.varint();
        int64_t at = offset;
        for (uint64_t i = 0; i < runs; ++i) {
            uint64_t skip = r.varint();
            std::string_view bytes = r.bytes();
            if (rec == REC_PATCH_NEAR && r.ok && bytes.empty()) {
                bytes = r.last_run; // the last run's bytes again
                if (bytes.empty())
                    return false;
            }
            r.last_run = bytes;
            lp = w->dot_line;
            if (!r.ok || lp == b->header || skip > static_cast<uint64_t>(lp->used) ||
                at + static_cast<int64_t>(skip) + static_cast<int64_t>(bytes.size()) > lp->used)
                return false;
            at += static_cast<int64_t>(skip);
            w->dot_offset = static_cast<int32_t>(at);
            if (!ok(delete_chars(ed, static_cast<long>(bytes.size()), false)) || !ok(insert_bytes(ed, bytes)))
                return false;
            at += static_cast<int64_t>(bytes.size());
        }
        return r.ok;
    }
    default: return false;
    }
}

std::string name_encoded(const std::string& s)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // Long paths keep their end, where the file's own name is, and a hash of the whole.
    if (out.size() > 200) {
        char tail[17];
        uint64_t h = hash_bytes(s.data(), s.size(), 0);
        for (int i = 0; i < 16; ++i)
            tail[i] = hex[(h >> (4 * (15 - i))) & 15];
        tail[16] = 0;
        out = std::string(tail) + "-" + out.substr(out.size() - 150);
    }
    return out;
}

// Replays the records onto the current buffer; the number applied, and
// whether they all fitted.
size_t replay(Editor& ed, const Parsed& p, bool& fits)
{
    size_t applied = 0;
    fits = true;
    ed.journal.replaying = true;
    for (std::string_view payload : p.payloads) {
        Reader r{payload.data(), payload.data() + payload.size()};
        while (fits && !r.at_end()) {
            bool change = !is_history_record(*r.p);
            if ((fits = apply(ed, r)) && change)
                ++applied;
        }
        if (!fits)
            break;
    }
    undo_end_recorded_replay(ed); // a journal cut short in an undo's changes
    ed.journal.replaying = false;
    // The text a journal without a file starts with is no change.
    if (applied > 0 && p.base == BASE_EMPTY && !p.payloads[0].empty() && p.payloads[0][0] == REC_LINES)
        --applied;
    return applied;
}

// True when the journal's name is one that an editor gives the key's journal.
bool names_key(const std::string& name, const std::string& key)
{
    std::string plain = name_for_key(key);
    std::string stem = plain.substr(0, plain.size() - 3) + SESSION_MARK;
    return name == plain || (name.size() > stem.size() + 3 && name.compare(0, stem.size(), stem) == 0 &&
                             ends_with(name, JOURNAL_SUFFIX) && name.find(SESSION_MARK, stem.size()) == std::string::npos);
}

// True when the name is one that an editor gives an encrypted copy of the file `key`.
bool names_encrypted_copy(const std::string& name, const std::string& key)
{
    std::string plain = name_for_key(key);
    std::string stem = plain.substr(0, plain.size() - 3) + SESSION_MARK;
    return name.size() > stem.size() + std::strlen(ENCRYPTED_COPY_SUFFIX) && name.compare(0, stem.size(), stem) == 0 &&
           ends_with(name, ENCRYPTED_COPY_SUFFIX) && name.find(SESSION_MARK, stem.size()) == std::string::npos;
}

// The file's name in the name of its journal or copy ("" for a buffer's).
std::string name_decoded(const std::string& name)
{
    std::string encoded = name.substr(0, std::min(name.find(SESSION_MARK), name.rfind('.')));
    if (encoded.empty() || encoded[0] == '=')
        return "";
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            out += static_cast<char>(digit(encoded[i + 1]) * 16 + digit(encoded[i + 2]));
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

// The journals of this key that wait for recovery, the newest first: none
// of this editor's own, none that a running editor holds.
template <class F> std::vector<std::string> newest_first_not_in_use(JournalStore& st, F wanted)
{
    std::vector<std::pair<std::string, std::string>> found; // when, name
    for (const std::string& name : st.list()) {
        if (wanted(name) && !st.in_use(name))
            found.emplace_back(st.modified_text(name), name);
    }
    std::sort(found.begin(), found.end(), std::greater<>());
    std::vector<std::string> names;
    for (auto& [when, name] : found)
        names.push_back(name);
    return names;
}

std::vector<std::string> waiting_journals(Editor& ed, JournalStore& st, const std::string& key)
{
    return newest_first_not_in_use(
        st, [&](const std::string& name) { return names_key(name, key) && !own_journal(ed.journal, name); });
}

// Tells of journals of the file that wait while journaling is off, which
// would otherwise be passed over without a word.
void name_waiting_journals(Editor& ed, const Buffer& b)
{
    JournalStore* st = journal_store(ed);
    if (!st)
        return;
    if (!waiting_journals(ed, *st, key_of(b)).empty())
        message_write(ed, "[Unsaved text of this file waits in a journal: -R or M-X list-journals]");
}

// The encrypted copies of the file that wait, the newest first: none that
// a running editor writes.
std::vector<std::string> waiting_encrypted_copies(Editor& ed, JournalStore& st, const std::string& key)
{
    return newest_first_not_in_use(st, [&](const std::string& name) {
        return names_encrypted_copy(name, key) && name != ed.journal.rewrite_copy;
    });
}

// Puts the text of an encrypted copy, deciphered with the buffer's key, in
// the place of the current buffer's text, in lines as reading the file
// makes them. The copy stays until the file is saved whole.
Status restore_encrypted_copy(Editor& ed, Buffer* b, JournalStore& st, const std::string& name)
{
    std::string bytes;
    if (!st.read(name, bytes)) {
        message_write(ed, "[Cannot read %s: %s]", (st.folder() + name).c_str(), st.error().c_str());
        return Status::False;
    }
    Status s = clear_buffer(ed, b);
    if (s != Status::True)
        return s;
    crypt_with_key(ed, *b, bytes.data(), bytes.size());
    go_to(ed, 1, 0);
    size_t crlf = 0, lf = 0;
    bool fits = true;
    for (size_t at = 0; at < bytes.size() && fits;) {
        size_t nl = bytes.find('\n', at);
        size_t n = (nl == std::string::npos ? bytes.size() : nl) - at;
        if (nl != std::string::npos)
            ++(n > 0 && bytes[at + n - 1] == '\r' ? crlf : lf);
        while (n > 0 && bytes[at + n - 1] == '\r')
            --n;
        fits = insert_line(ed, std::string_view(bytes.data() + at, n));
        at = nl == std::string::npos ? bytes.size() : nl + 1;
    }
    wipe_secret(bytes);
    b->line_end = crlf > 0 && lf == 0 ? "\r\n" : lf > 0 && crlf == 0 ? "\n" : nullptr;
    b->flags |= BUF_CHANGED;
    mark_all_mode_lines(ed);
    go_to(ed, 1, 0);
    if (!fits) {
        message_write(ed, "[Cannot recover all of %s]", (st.folder() + name).c_str());
        return Status::False;
    }
    std::vector<std::string>& kept = ed.journal.rewrite_kept;
    if (std::find(kept.begin(), kept.end(), name) == kept.end())
        kept.push_back(name);
    return Status::True;
}

// Names the newest encrypted copy of the file that waits; where the buffer
// has its key and a journal would be offered, offers to recover it.
void offer_encrypted_copy(Editor& ed, Buffer* b, const std::string& file)
{
    JournalStore* st = journal_store(ed);
    if (!st || (b->flags & BUF_HIDDEN))
        return;
    std::vector<std::string> copies = waiting_encrypted_copies(ed, *st, file);
    if (copies.empty())
        return;
    const std::string& copy = copies[0];
    JournalState& js = ed.journal;
    // A buffer opened read-only keeps its text: recover-journal takes the copy aside.
    if ((b->modes & MODE_CRYPT) && !(b->modes & MODE_VIEW) && !b->crypt_key.empty() &&
        (js.enabled || js.recover_without_asking) && b == ed.current_buffer() &&
        (js.recover_without_asking ||
         ed.host.ask_yes_no(ed, "Recover the text from its encrypted copy of " + st->modified_text(copy)) == 1) &&
        restore_encrypted_copy(ed, b, *st, copy) == Status::True) {
        message_write(ed, "[Recovered the whole text from its encrypted copy, which goes once the file is saved]");
        return;
    }
    message_write(ed, "[The whole text waits, encrypted, in %s]", (st->folder() + copy).c_str());
}

// A new current buffer for a recovered text, named after the file or
// buffer (`bname` becomes its name, "notes.txt.recovered"); null, said so,
// when there can be none.
Buffer* new_recovery_buffer(Editor& ed, std::string& bname)
{
    bname = bname.substr(0, MAX_BUFFER_NAME - 10) + ".recovered";
    make_unique_buffer_name(ed, bname);
    Buffer* b = find_buffer(ed, bname, true, 0);
    if (!b || switch_to_buffer(ed, b) != Status::True) {
        message_write(ed, "Cannot create buffer");
        return nullptr;
    }
    return b;
}

// Reads an encrypted copy into a new buffer of its own in CRYPT mode,
// asking for the key as reading an encrypted file does.
Status recover_encrypted_aside(Editor& ed, JournalStore& st, const std::string& name)
{
    std::string of = name_decoded(name);
    std::string bname = of.empty() ? std::string("encrypted") : make_buffer_name(ed, of);
    Buffer* b = new_recovery_buffer(ed, bname);
    if (!b)
        return Status::False;
    b->modes |= MODE_CRYPT;
    mark_all_mode_lines(ed);
    Status s = prepare_encryption(ed);
    ed.files.crypting = false;
    if (s != Status::True)
        return s;
    s = restore_encrypted_copy(ed, b, st, name);
    if (s == Status::True)
        message_write(ed, "[Recovered the whole text into %s; the copy goes once the file is saved]", bname.c_str());
    return s;
}

// Replays a journal into a new buffer of its own, from the file's text as
// it is now (or the text the journal holds): the file and its buffer are
// never touched. The journal goes once the buffer's own journal holds it.
Status recover_aside(Editor& ed, JournalStore& st, const std::string& name)
{
    if (ends_with(name, ENCRYPTED_COPY_SUFFIX))
        return recover_encrypted_aside(ed, st, name);
    std::string bytes;
    if (!st.read(name, bytes)) {
        message_write(ed, "[Cannot read the journal %s: %s]", name.c_str(), st.error().c_str());
        return Status::False;
    }
    Parsed p = parse(bytes);
    if (!p.header_ok) {
        message_write(ed, "[The journal %s is damaged]", name.c_str());
        return Status::False;
    }
    bool of_file = p.key[0] != '=';
    std::string bname = (of_file ? make_buffer_name(ed, p.key) : p.key.substr(1));
    Buffer* b = new_recovery_buffer(ed, bname);
    if (!b)
        return Status::False;
    bool changed_since = false;
    if (of_file && p.base == BASE_FILE) {
        if (insert_file_here(ed, p.key) != Status::True) {
            message_write(ed, "[Cannot read %s, whose text the changes were made to]", p.key.c_str());
            return Status::False;
        }
        encoding_from_text(ed.store, b); // as the file reads
        int64_t size = 0;
        changed_since = journal_text_hash(b, size) != p.base_hash || static_cast<uint64_t>(size) != p.base_size;
    }
    bool fits = true;
    size_t applied = replay(ed, p, fits);
    b->flags |= BUF_CHANGED;
    mark_all_mode_lines(ed);
    // The buffer's own journal starts afresh with its whole text.
    BufferJournal& j = journal_of(ed.journal, *b);
    drop(&st, j);
    j.base_file.clear();
    journal_flush(ed, true);
    if (fits && !changed_since && !j.name.empty() && !j.broken)
        st.remove(name);
    if (!fits)
        message_write(ed, "[Recovered %d of %d changes into %s: the rest do not fit the text]",
                      static_cast<int>(applied), static_cast<int>(p.changes), bname.c_str());
    else if (changed_since)
        message_write(ed, "[Recovered %d changes into %s onto a file changed since: check the text]",
                      static_cast<int>(applied), bname.c_str());
    else
        message_write(ed, "[Recovered %d changes into %s]", static_cast<int>(applied), bname.c_str());
    return to_status(fits);
}

} // namespace

JournalStore* journal_store(Editor& ed) { return ed.journal.store ? ed.journal.store : ed.host.journal_store(); }

std::string journal_name_for_file(const std::string& full_path, const std::string& session)
{
    return with_session(name_encoded(full_path) + JOURNAL_SUFFIX, session);
}

std::string journal_name_for_buffer(const std::string& buffer_name, const std::string& session)
{
    return with_session("=" + name_encoded(buffer_name) + JOURNAL_SUFFIX, session);
}

uint64_t journal_text_hash(const Buffer* b, int64_t& size) { return text_hash(b, size, {}); }

JournalState::~JournalState() = default;

void JournalState::changed(TextCore&, Buffer& b, const TextChange& change)
{
    if (!editor)
        return;
    Editor& ed = *editor;
    if (replaying) {
        if (BufferJournal* j = find_journal(*this, b))
            forget_base_hash(*j); // the text is no longer the one hashed
        return;
    }
    if (&b != last_buffer || !last_journal) {
        last_journal = &journal_of(*this, b);
        last_buffer = &b;
    }
    BufferJournal& j = *last_journal;
    if (j.patched) {
        j.patched = false;
        if (change.kind == TextChange::INSERT && !change.replacement.empty() && change.line == j.patched_line &&
            change.offset == j.patched_offset && change.text.size() == j.patched_size)
            return; // journaled with its deletion
    }
    JournalStore* st = enabled ? journal_store(ed) : nullptr;
    if (!st || !journaled(b)) {
        j.base_file.clear(); // changes the journal does not see
        j.base_hashed = false;
        j.hash_next = nullptr;
        return;
    }
    if (j.broken) {
        j.hash_next = nullptr;
        return;
    }
    // A buffer that is given another name moves to its new journal at the
    // idle point (journal_flush), not at every change.
    if (j.name.empty()) {
        // Whole lines are told of once they are linked in already.
        Skip skip;
        if (change.kind == TextChange::LINES)
            skip = {change.first, change.count};
        j.group_pending = false;
        start(ed, *st, b, j, key_of(b), skip);
    }
    if (j.pending.empty())
        begin_frame(j);
    put_group(j);
    if (j.replay_pending) {
        j.pending += j.replay_pending;
        j.replay_pending = 0;
    }
    int32_t line = change.line + hidden_above(b, j);
    if (change.kind == TextChange::INSERT && !change.text.empty() && j.deletion_at != std::string::npos &&
        j.deletion_line == line && j.deletion_offset == change.offset && j.deleted.size() == change.text.size()) {
        j.deletion_at = std::string::npos;
        patch(j, line, change.offset, j.deleted, change.text);
    } else {
        put_deletion(j);
        if (change.kind == TextChange::DELETE && !change.text.empty() &&
            change.replacement.size() == change.text.size()) {
            // A replacement of as much: the patch at once, without a copy
            // of the deleted text.
            patch(j, line, change.offset, change.text, change.replacement);
            j.patched = true;
            j.patched_line = change.line;
            j.patched_offset = change.offset;
            j.patched_size = change.replacement.size();
        } else if (change.kind == TextChange::DELETE) {
            // Kept back for a moment: an insertion of as much at the same
            // place (a replacement) is journaled as the bytes that differ.
            j.deletion_at = 0;
            j.deletion_line = line;
            j.deletion_offset = change.offset;
            j.deleted.assign(change.text);
        } else {
            encode(j.pending, change, line);
        }
    }
    if (j.pending.size() > JOURNAL_BATCH_LIMIT)
        write_pending(ed, *st, j);
}

void JournalState::cleared(TextCore&, Buffer& b)
{
    if (!editor)
        return;
    Editor& ed = *editor;
    auto it = journals.find(&b);
    if (it == journals.end())
        return;
    drop(journal_store(ed), *it->second);
    journals.erase(it);
    last_buffer = nullptr;
    last_journal = nullptr;
}

// The history's news goes into a journal already started, among its
// changes; the boundary before the first change of a journal is not needed.
void JournalState::history(TextCore&, Buffer& b, int news, int32_t line, int32_t offset)
{
    if (!editor || replaying || !enabled)
        return;
    BufferJournal* j = &b == last_buffer ? last_journal : find_journal(*this, b);
    if (!j && news != HISTORY_GROUP && journaled(b))
        j = &journal_of(*this, b);
    if (!j || j->broken || !journaled(b))
        return;
    if (j->name.empty()) { // not started: an undo's changes may start it
        j->replay_pending = news == HISTORY_UNDO ? REC_UNDO_GROUP : news == HISTORY_REDO ? REC_REDO_GROUP : 0;
        return;
    }
    if (news == HISTORY_GROUP) {
        j->group_pending = true;
        j->group_line = line + hidden_above(b, *j);
        j->group_offset = offset;
        return;
    }
    if (j->pending.empty())
        begin_frame(*j);
    put_group(*j);
    put_deletion(*j);
    RecordBuffer r;
    switch (news) {
    case HISTORY_UNDO: r.byte(REC_UNDO_GROUP); break;
    case HISTORY_REDO: r.byte(REC_REDO_GROUP); break;
    default: r.byte(REC_REPLAY_END); break;
    }
    j->pending.append(r.bytes, r.n);
}

void JournalState::renumbered(TextCore&, Buffer& b)
{
    if (BufferJournal* j = find_journal(*this, b)) {
        j->hidden_above = -1;
        forget_base_hash(*j); // narrowed or widened: its lines are linked anew
    }
}

void journal_flush(Editor& ed, bool sync)
{
    JournalState& js = ed.journal;
    JournalStore* st = journal_store(ed);
    if (!js.enabled || !st)
        return;
    // A changed buffer without a journal was changed past the primitives
    // (a filter's output, changes made while journaling was off): its
    // journal starts with its whole text. A renamed one moves.
    for (Buffer* b = ed.store.buffer_list; b; b = b->next) {
        if (!journaled(*b))
            continue;
        BufferJournal* j = find_journal(js, *b);
        bool changed = b->flags & BUF_CHANGED;
        if (changed && (!j || (j->name.empty() && !j->broken))) {
            j = &journal_of(js, *b);
            j->base_file.clear();
            start(ed, *st, *b, *j, key_of(*b));
        } else if (j && !j->name.empty() && !j->broken && !key_is(j->key, *b)) {
            start(ed, *st, *b, *j, key_of(*b));
        }
    }
    for (auto& [buffer, j] : js.journals) {
        write_pending(ed, *st, *j);
        if (sync && j->unsynced && j->handle >= 0) {
            if (!st->sync(j->handle))
                fail(ed, *st, *j);
            j->unsynced = false;
        }
    }
    if (sync)
        js.last_sync = std::chrono::steady_clock::now();
}

// A slice of the base hashes under way, lines enough for a few
// milliseconds, so that a key typed meanwhile waits for no more; true when
// some are left.
bool base_hash_slice(Editor& ed)
{
    int64_t budget = ed.journal.hash_slice;
    bool left = false;
    for (Buffer* b = ed.store.buffer_list; b && budget > 0; b = b->next) {
        BufferJournal* j = find_journal(ed.journal, *b);
        if (!j || !j->hash_next)
            continue;
        // Only for the file's text as read or saved, while its journal waits to start.
        if (j->base_file != b->file_name || !j->name.empty() || b->narrow_top || b->narrow_bottom) {
            forget_base_hash(*j);
            continue;
        }
        int64_t before = j->base_size;
        left |= !continue_base_hash(*b, *j, budget);
        budget -= j->base_size - before;
    }
    return left;
}

int journal_idle(Editor& ed)
{
    JournalState& js = ed.journal;
    if (!js.enabled || !journal_store(ed))
        return -1;
    const bool hashing = base_hash_slice(ed);
    journal_flush(ed, false);
    bool unsynced = false;
    for (auto& [buffer, j] : js.journals)
        unsynced |= j->unsynced;
    if (hashing)
        return 0; // back for the next slice once no key waits
    if (!unsynced)
        return -1;
    using namespace std::chrono;
    auto since = duration_cast<milliseconds>(steady_clock::now() - js.last_sync).count();
    if (since >= 1000) {
        journal_flush(ed, true);
        return -1;
    }
    return static_cast<int>(1000 - since);
}

void journal_file_read(Editor& ed, Buffer* b, const std::string& name, bool whole)
{
    BufferJournal& j = journal_of(ed.journal, *b);
    j.base_file = whole ? name : "";
    j.base_hashed = false;
    j.hash_next = nullptr;
    if (whole && !b->file_name.empty())
        offer_encrypted_copy(ed, b, b->file_name);
    if (!ed.journal.enabled && journaled(*b) && whole)
        name_waiting_journals(ed, *b);
    if (!ed.journal.enabled || !journaled(*b) || !whole)
        return;
    begin_base_hash(*b, j);
    journal_offer_buffer(ed, b);
}

void journal_offer_buffer(Editor& ed, Buffer* b)
{
    JournalStore* st = journal_store(ed);
    if (!ed.journal.enabled || !st || !journaled(*b))
        return;
    bool recovered = false;
    for (const std::string& name : waiting_journals(ed, *st, key_of(*b))) {
        std::string when = st->modified_text(name);
        std::string bytes;
        if (when.empty() || !st->read(name, bytes))
            continue;
        Parsed p = parse(bytes);
        // One that starts from its whole text holds it even without a change
        // since: the file may have been cut while it was written.
        if (p.header_ok && p.changes == 0 && p.base == BASE_FILE) {
            st->remove(name); // nothing unsaved in it
            continue;
        }
        if (!p.header_ok) { // cut off before its first whole write: nothing to replay
            std::string kept = keep_aside(*st, name);
            message_write(ed, "[A damaged journal was kept as %s]", (st->folder() + kept).c_str());
            continue;
        }
        // The changes of two editors are never put together on one text.
        if (recovered) {
            std::string kept = keep_aside(*st, name);
            message_write(ed, "[Another editor's unsaved changes were kept in %s]",
                          (st->folder() + (kept.empty() ? name : kept)).c_str());
            continue;
        }
        if (!ed.journal.recover_without_asking &&
            ed.host.ask_yes_no(ed, "Recover unsaved changes from " + when) != 1) {
            std::string kept = keep_aside(*st, name);
            if (kept.empty())
                message_write(ed, "[Unsaved changes left in %s]", (st->folder() + name).c_str());
            else
                message_write(ed, "[Unsaved changes kept in %s]", (st->folder() + kept).c_str());
            continue;
        }
        // A buffer opened read-only (another editor holds the file) keeps
        // its text: the changes go into a buffer of their own.
        if (b->modes & MODE_VIEW)
            recovered = recover_aside(ed, *st, name) == Status::True;
        else
            recovered = journal_recover(ed, b, name) == Status::True;
    }
    // Offered at the start for the buffer without a file: the journals of
    // other such buffers are never asked about, so they are pointed to.
    if (b->file_name.empty() && !recovered) {
        int others = 0;
        for (const std::string& name : st->list())
            others += name[0] == '=' && ends_with(name, JOURNAL_SUFFIX) && !names_key(name, key_of(*b)) &&
                      !own_journal(ed.journal, name) && !st->in_use(name);
        if (others > 0)
            message_write(ed, "[Unsaved changes of %d other buffer%s wait: M-X list-journals]", others,
                          others > 1 ? "s" : "");
    }
}

Status journal_recover(Editor& ed, Buffer* b, const std::string& name)
{
    JournalStore* st = journal_store(ed);
    if (!st)
        return Status::False;
    std::string bytes;
    if (!st->read(name, bytes)) {
        message_write(ed, "[Cannot read the journal %s]", name.c_str());
        return Status::False;
    }
    auto refuse = [&](const char* why) {
        std::string kept = keep_aside(*st, name);
        message_write(ed, "[%s: the journal is kept as %s]", why, (st->folder() + (kept.empty() ? name : kept)).c_str());
        return Status::False;
    };
    Parsed p = parse(bytes);
    if (!p.header_ok)
        return refuse("The journal is damaged");
    if (p.base == BASE_FILE) {
        int64_t size = 0;
        uint64_t hash = journal_text_hash(b, size);
        if (static_cast<uint64_t>(size) != p.base_size || hash != p.base_hash)
            return refuse("The file has changed since the journal began");
    } else if (b->first_line() != b->header || b->narrow_top || b->narrow_bottom) {
        Status s = clear_buffer(ed, b); // the journal holds the whole text
        if (s != Status::True)
            return s;
    }
    bool fits = true;
    replay(ed, p, fits);
    if (!fits)
        return refuse("The journal does not fit the text");

    // The buffer goes on in the same journal; a torn end is cut off first.
    BufferJournal& j = journal_of(ed.journal, *b);
    drop(nullptr, j);
    j.base_file.clear();
    if (p.good_end < bytes.size() && !st->replace(name, bytes.substr(0, p.good_end)))
        j.broken = true;
    j.key = p.key == key_of(*b) ? p.key : key_of(*b);
    j.name = name;
    j.header_written = true;
    if (j.key != p.key)
        j.name.clear(); // a journal of another name: the next change starts afresh
    // It becomes this editor's own journal, under this editor's name.
    std::string own = own_name(ed, *st, j.key);
    if (!j.name.empty() && j.name != own && st->modified_text(own).empty() && st->rename(j.name, own))
        j.name = own;
    // Held open from now on, so that no other editor offers it meanwhile.
    if (!j.name.empty() && !j.broken)
        j.handle = st->open(j.name);
    if (p.base == BASE_EMPTY && p.changes == 0)
        message_write(ed, "[Recovered the whole text]"); // kept while it was written into its file
    else
        message_write(ed, "[Recovered %d changes]", static_cast<int>(p.changes));
    return Status::True;
}

void journal_close(Editor& ed)
{
    JournalStore* st = journal_store(ed);
    for (auto& [buffer, j] : ed.journal.journals)
        if (j->handle >= 0 && st) {
            st->close(j->handle);
            j->handle = -1;
        }
}

void journal_saved(Editor& ed, Buffer* b, const std::string& name, bool whole)
{
    BufferJournal& j = journal_of(ed.journal, *b);
    drop(journal_store(ed), j);
    // A copy that a failed write into the file left is no longer needed.
    std::vector<std::string>& kept = ed.journal.rewrite_kept;
    for (auto it = kept.begin(); whole && it != kept.end();)
        if ((names_key(*it, name) || names_encrypted_copy(*it, name)) && journal_store(ed)) {
            journal_store(ed)->remove(*it);
            it = kept.erase(it);
        } else {
            ++it;
        }
    j.base_file = whole ? name : "";
    // The text is hashed at the idle points after the write, not on the next keystroke.
    j.base_hashed = false;
    j.hash_next = nullptr;
    if (whole && ed.journal.enabled && journaled(*b))
        begin_base_hash(*b, j);
}

namespace {

// The journal that holds, for a write into the file `key` alone, the text
// the buffer writes (its lines as they stand), whole from an empty text.
std::string text_journal(const Buffer& b, const std::string& key)
{
    BufferJournal j;
    begin_frame(j);
    std::string& out = j.pending;
    out += REC_HEADER;
    put_bytes(out, key);
    out += BASE_EMPTY;
    uint64_t count = 0;
    for (const Line* lp = b.first_line(); lp != b.header; lp = lp->next)
        ++count;
    if (count > 0) {
        out += REC_LINES;
        put_varint(out, 1);
        put_varint(out, count);
        for (const Line* lp = b.first_line(); lp != b.header; lp = lp->next)
            put_bytes(out, std::string_view(lp->text(), static_cast<size_t>(lp->used)));
    }
    seal_frame(j);
    return std::move(j.pending);
}

// The name of that journal: beside this editor's own for the file, never it.
std::string rewrite_copy_name(Editor& ed, JournalStore& st, const std::string& key)
{
    return with_session(name_for_key(key), session_of(ed, st) + "-write");
}

std::string encrypted_copy_name(Editor& ed, JournalStore& st, const std::string& key)
{
    std::string name = rewrite_copy_name(ed, st, key);
    return name.substr(0, name.size() - std::strlen(JOURNAL_SUFFIX)) + ".kx";
}

} // namespace

void journal_after_rewrite(Editor& ed, bool whole)
{
    JournalState& js = ed.journal;
    JournalStore* st = journal_store(ed);
    if (js.rewrite_copy.empty() || !st)
        return;
    if (js.rewrite_handle >= 0)
        st->close(js.rewrite_handle);
    js.rewrite_handle = -1;
    if (whole)
        st->remove(js.rewrite_copy);
    else if (std::find(js.rewrite_kept.begin(), js.rewrite_kept.end(), js.rewrite_copy) == js.rewrite_kept.end())
        js.rewrite_kept.push_back(js.rewrite_copy);
    js.rewrite_copy.clear();
}

namespace {

// Keeps the bytes under that name for a write alone, synced and held while it lasts.
std::string keep_for_write(Editor& ed, JournalStore& st, const std::string& copy, const std::string& bytes)
{
    JournalState& js = ed.journal;
    journal_after_rewrite(ed, false);
    if (!st.replace(copy, bytes)) {
        message_write(ed, "[Cannot write the journal: %s]", st.error().c_str());
        return "";
    }
    js.rewrite_copy = copy;
    js.rewrite_handle = st.open(copy);
    return st.folder() + copy;
}

} // namespace

std::string journal_keep_encrypted(Editor& ed, const std::string& name, const std::string& bytes)
{
    JournalStore* st = journal_store(ed);
    return st ? keep_for_write(ed, *st, encrypted_copy_name(ed, *st, name), bytes) : "";
}

std::string journal_before_rewrite(Editor& ed, Buffer* b, const std::string& name)
{
    JournalStore* st = journal_store(ed);
    if (!st || !journaled(*b))
        return "";
    BufferJournal& j = journal_of(ed.journal, *b);
    if (!ed.journal.enabled || j.broken || name != b->file_name)
        return keep_for_write(ed, *st, rewrite_copy_name(ed, *st, name), text_journal(*b, name));
    // Started afresh from an empty text, the journal holds the whole text
    // and no longer depends on the file it is about to replace.
    j.base_file.clear();
    j.base_hashed = false;
    start(ed, *st, *b, j, key_of(*b));
    if (has_records(j)) {
        // The live journal of the same name is replaced in one step.
        seal_frame(j);
        if (!st->replace(j.name, j.pending)) {
            fail(ed, *st, j);
            return "";
        }
        j.header_written = true;
        begin_frame(j);
    } else if (j.handle >= 0 && !st->sync(j.handle)) { // moved to a new name, and written there
        fail(ed, *st, j);
    }
    j.unsynced = false;
    return j.broken ? "" : st->folder() + j.name;
}

void journal_leave(Editor& ed)
{
    JournalStore* st = journal_store(ed);
    for (auto& [buffer, j] : ed.journal.journals)
        drop(st, *j);
}

void journal_enable(Editor& ed, bool on)
{
    if (!on)
        journal_leave(ed);
    ed.journal.enabled = on;
}

Status list_journals(Editor& ed, bool, int)
{
    JournalStore* st = store_for_command(ed);
    if (!st)
        return Status::False;
    std::vector<std::string> lines = {"Journals in " + st->folder(), ""};
    for (const std::string& name : st->list()) {
        bool waiting = ends_with(name, JOURNAL_SUFFIX);
        if (ends_with(name, ENCRYPTED_COPY_SUFFIX)) {
            std::string state = name == ed.journal.rewrite_copy ? "this session" : st->in_use(name) ? "in use" : "waiting";
            std::string line = st->modified_text(name) + "  " + state;
            line.resize(std::max<size_t>(line.size() + 2, 36), ' ');
            lines.push_back(line + name_decoded(name) + "  (encrypted copy)  " + name);
            continue;
        }
        if (!waiting && !ends_with(name, KEPT_SUFFIX))
            continue;
        std::string bytes;
        if (!st->read(name, bytes))
            continue;
        Parsed p = parse(bytes);
        std::string of = p.header_ok ? (p.key[0] == '=' ? "buffer " + p.key.substr(1) : p.key) : "(damaged)";
        std::string state = own_journal(ed.journal, name) ? "this session" : st->in_use(name) ? "in use" : waiting ? "waiting" : "kept";
        std::string line = st->modified_text(name) + "  " + state;
        line.resize(std::max<size_t>(line.size() + 2, 36), ' ');
        line += of + "  (" + std::to_string(p.changes) + " changes)  " + name;
        lines.push_back(line);
    }
    if (lines.size() == 2)
        lines.push_back("(none)");
    else
        lines.push_back("M-X recover-journal on a line recovers it into a buffer of its own.");
    Buffer* list = nullptr;
    if (Status s = empty_list_buffer(ed, "[Journals]", list); !ok(s))
        return s;
    for (const std::string& line : lines)
        if (!ok(append_line(ed, list, line)))
            return Status::False;
    return show_buffer_in_window(ed, list);
}

Status recover_journal(Editor& ed, bool, int)
{
    JournalStore* st = store_for_command(ed);
    if (!st)
        return Status::False;
    // In the list of journals, the one on point's line is offered.
    std::string offered;
    if (ed.current_buffer()->buffer_name == "[Journals]") {
        std::string line = ed.current_window()->dot_line->str();
        size_t at = line.rfind("  ");
        if (at != std::string::npos && line.find(' ', at + 2) == std::string::npos)
            offered = line.substr(at + 2);
    }
    std::string name;
    Status s = prompt_reply(ed, offered.empty() ? "Recover journal: " : "Recover journal[" + offered + "]: ", name, 256);
    if (s == Status::Abort)
        return s;
    if (name.empty())
        name = offered;
    if (name.empty())
        return Status::False;
    if (own_journal(ed.journal, name)) {
        message_write(ed, "[That journal is this session's own]");
        return Status::False;
    }
    if (st->in_use(name)) {
        message_write(ed, "[That journal is in use by another editor]");
        return Status::False;
    }
    return recover_aside(ed, *st, name);
}

} // namespace kavro
