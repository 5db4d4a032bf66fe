/*
 * Keeps killed text in a ring of slots, each a chain of chunks that can grow at both ends, and
 * inserts it back into the buffer. kill_start chooses the slot that kill_append and kill_prepend
 * then fill, and yank reads the slot at kill_index through kill_text. cycle_ring moves kill_index
 * among the filled slots, which yank_pop uses to swap the text just yanked for another kill. The
 * CF_KILL and CF_YANK flags tell a command what the one before it did.
 */
#include "core/kill_ring.h"

#include "core/editor.h"
#include "core/line_edit.h"

namespace kavro {

namespace {

void busy_step(Editor& ed, int& countdown)
{
    // Starting from 10, ten calls pass quietly and the eleventh ticks and starts over.
    if (--countdown < 0) {
        ed.host.busy_tick(1);
        countdown = 10;
    }
}

KillChunk* new_chunk(Editor& ed, int& countdown)
{
    KillChunk* k = editor_new<KillChunk>(ed);
    if (!k) {
        message_write(ed, "%%Out of memory");
        return nullptr;
    }
    busy_step(ed, countdown);
    return k;
}

void free_chunks(KillSlot& s)
{
    while (s.first_chunk) {
        KillChunk* k = s.first_chunk;
        s.first_chunk = k->next;
        editor_delete(k);
    }
    s = KillSlot{};
}

} // namespace

KillRing::~KillRing()
{
    for (KillSlot& s : slots)
        free_chunks(s);
}

Status kill_append(Editor& ed, int c)
{
    KillSlot& s = ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)];
    // An empty slot has last_used at KILL_CHUNK, so its first append also allocates here. If that
    // fails, the slot keeps the text it had.
    if (s.last_used >= KILL_CHUNK) {
        KillChunk* k = new_chunk(ed, ed.kill.append_countdown);
        if (!k)
            return Status::False;
        if (!s.first_chunk)
            s.first_chunk = k;
        else
            s.last_chunk->next = k;
        s.last_chunk = k;
        s.last_used = 0;
    }
    s.last_chunk->text[s.last_used++] = static_cast<char>(c);
    return Status::True;
}

Status kill_prepend(Editor& ed, int c)
{
    KillSlot& s = ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)];
    if (s.front_free == 0) {
        KillChunk* k = new_chunk(ed, ed.kill.prepend_countdown);
        if (!k)
            return Status::False;
        if (s.first_chunk) {
            k->next = s.first_chunk;
            s.first_chunk = k;
        } else {
            s.first_chunk = s.last_chunk = k;
            // A chunk begun by prepending fills downward from index 249, so its text runs to the
            // chunk's end. Marking it full sends the next append to a new chunk.
            s.last_used = KILL_CHUNK;
        }
        s.front_free = KILL_CHUNK;
    }
    s.first_chunk->text[--s.front_free] = static_cast<char>(c);
    return Status::True;
}

void kill_clear(Editor& ed)
{
    KillSlot& s = ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)];
    while (s.first_chunk) {
        KillChunk* k = s.first_chunk;
        s.first_chunk = k->next;
        editor_delete(k);
        busy_step(ed, ed.kill.clear_countdown);
    }
    s = KillSlot{};
}

void kill_next_slot(Editor& ed)
{
    // Slot 15 is followed by slot 0, so once the ring is full the kill cleared here is the oldest.
    ed.kill.kill_index = (ed.kill.kill_index + 1) % KILL_SLOTS;
    kill_clear(ed);
}

void kill_start(Editor& ed)
{
    // Kills in a row collect in one slot; a new slot is taken only when the last command was not a
    // kill.
    if (!(ed.loop.last_command_flags & CF_KILL))
        kill_next_slot(ed);
    ed.loop.this_command_flags |= CF_KILL;
}

std::string kill_text(const Editor& ed)
{
    const KillSlot& s = ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)];
    std::string out;
    for (const KillChunk* k = s.first_chunk; k; k = k->next) {
        // Only the end chunks can be partly filled. 300 appended characters give 0 to 250 from the
        // first chunk and 0 to 50 from the last; a single chunk is cut at both ends.
        int from = k == s.first_chunk ? s.front_free : 0;
        int to = k == s.last_chunk ? s.last_used : KILL_CHUNK;
        out.append(k->text + from, static_cast<size_t>(to - from));
    }
    return out;
}

Status yank(Editor& ed, bool, int n)
{
    Buffer* b = ed.store.current_buffer;
    TextWindow* w = ed.store.current_window;
    if (b->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    if (n < 0)
        return Status::False;
    if (!ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)].first_chunk) {
        ed.kill.yank_length = 0;
        return Status::True;
    }
    std::string text = kill_text(ed);
    // The line before point is kept rather than point's own line, so the start can be found again
    // through its next link even if inserting replaces that line.
    Line* before = w->dot_line->prev;
    int32_t offset = w->dot_offset;
    for (int i = 0; i < n; ++i) {
        insert_text(ed, text);
        ed.kill.yank_length = static_cast<int>(text.size());
    }
    if (ed.vars.yankflag) {
        // Point goes back to the start of the yanked text.
        w->dot_line = before->next;
        w->dot_offset = offset;
        w->flags |= WIN_MOVE;
    }
    ed.loop.this_command_flags |= CF_YANK;
    return Status::True;
}

Status yank_pop(Editor& ed, bool f, int n)
{
    bool after_yank = (ed.loop.last_command_flags & CF_YANK) != 0;
    // Straight after a yank, a call without an argument goes one kill back. Otherwise, without an
    // argument, the ring stays put and this is a plain yank.
    if (after_yank && !f) {
        f = true;
        n = 1;
    }
    cycle_ring(ed, f, n);
    if (after_yank) {
        // With $yankflag point stands before the yanked text, else after it.
        long len = ed.kill.yank_length;
        delete_chars(ed, ed.vars.yankflag ? len : -len, false);
    }
    return yank(ed, false, 1);
}

Status cycle_ring(Editor& ed, bool f, int n)
{
    if (!f || n == 0)
        return Status::True;
    // Older kills lie backward; a negative count steps toward newer ones.
    int step = n > 0 ? KILL_SLOTS - 1 : 1;
    long times = n > 0 ? long{n} : -long{n};
    int filled = 0;
    for (const KillSlot& s : ed.kill.slots)
        filled += s.first_chunk != nullptr;
    if (filled == 0)
        return Status::True; // every step comes back to where it started
    // After the first step the walk repeats every `filled` steps.
    if (times > 1)
        times = 1 + (times - 1) % filled;
    // With 3 filled slots and n = 10, times becomes 1 + 9 % 3 = 1. The first step is kept apart
    // because it may start from an empty slot.
    for (long i = 0; i < times; ++i) {
        int start = ed.kill.kill_index;
        // Skips empty slots; when the current slot is the only filled one, the walk goes round and
        // ends on it.
        do
            ed.kill.kill_index = (ed.kill.kill_index + step) % KILL_SLOTS;
        while (!ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)].first_chunk && ed.kill.kill_index != start);
    }
    return Status::True;
}

Status delete_kill_ring(Editor& ed, bool, int)
{
    // Sixteen steps clear each slot once and bring kill_index back to where it began.
    for (int i = 0; i < KILL_SLOTS; ++i)
        kill_next_slot(ed);
    message_write(ed, "[Kill ring cleared]");
    return Status::True;
}

} // namespace kavro
