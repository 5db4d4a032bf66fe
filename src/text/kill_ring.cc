/*
 * Stores killed text a character at a time in the chunk chain of the current slot, which grows at
 * either end, and joins the chunks into one string when the text is read. kill_start decides
 * whether a command goes on in that slot or moves to the next, so it has to run before the
 * characters of a kill are added.
 */
#include "text/kill_ring.h"

#include "text/line_edit.h"
#include "text/text_core.h"

namespace kavro {

namespace {

// A tick sets the countdown to 10, so the next ten calls only count down to 0 and the eleventh
// ticks again.
void busy_step(TextCore& ed, int& countdown)
{
    if (--countdown < 0) {
        ed.text_busy_tick(1);
        countdown = 10;
    }
}

KillChunk* new_chunk(TextCore& ed, int& countdown)
{
    KillChunk* k = editor_new<KillChunk>(ed);
    if (!k) {
        ed.text_message("%%Out of memory");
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

Status kill_append(TextCore& ed, int c)
{
    KillSlot& s = ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)];
    // An empty slot counts as full, so its first append comes through here too.
    if (s.last_used >= KILL_CHUNK) {
        KillChunk* k = new_chunk(ed, ed.kill.append_countdown);
        if (!k)
            return Status::False;
        if (!s.first_chunk) {
            s.first_chunk = k;
            s.utf8 = ed.store.utf8;
        } else {
            s.last_chunk->next = k;
        }
        s.last_chunk = k;
        s.last_used = 0;
    }
    s.last_chunk->text[s.last_used++] = static_cast<char>(c);
    return Status::True;
}

Status kill_prepend(TextCore& ed, int c)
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
            // The chunk fills from its end towards its start, so nothing is free behind the text
            // and a later append must start another chunk.
            s.last_used = KILL_CHUNK;
            s.utf8 = ed.store.utf8;
        }
        s.front_free = KILL_CHUNK;
    }
    s.first_chunk->text[--s.front_free] = static_cast<char>(c);
    return Status::True;
}

void kill_clear(TextCore& ed)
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

// After slot 15 comes slot 0; the kill that the slot reached still held is freed.
void kill_next_slot(TextCore& ed)
{
    ed.kill.kill_index = (ed.kill.kill_index + 1) % KILL_SLOTS;
    kill_clear(ed);
}

void kill_start(TextCore& ed)
{
    // A kill joins the one before only when both are in the same encoding.
    const KillSlot& s = ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)];
    if (!(ed.loop.last_command_flags & CF_KILL) || (s.first_chunk && s.utf8 != ed.store.utf8))
        kill_next_slot(ed);
    ed.loop.this_command_flags |= CF_KILL;
}

std::string kill_text(const TextCore& ed)
{
    const KillSlot& s = ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)];
    std::string out;
    for (const KillChunk* k = s.first_chunk; k; k = k->next) {
        // Only the outer chunks can be partly filled, and one chunk may be both: three characters
        // prepended to an empty slot leave front_free at 247 and last_used at 250, which gives 3
        // characters.
        int from = k == s.first_chunk ? s.front_free : 0;
        int to = k == s.last_chunk ? s.last_used : KILL_CHUNK;
        out.append(k->text + from, static_cast<size_t>(to - from));
    }
    return out;
}

bool kill_text_utf8(const TextCore& ed) { return ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)].utf8; }

} // namespace kavro
