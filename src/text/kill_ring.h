#pragma once
// The kill ring keeps 16 kills, each as a chain of 250-character chunks.
#include <array>
#include <string>

#include "text/status.h"

namespace kavro {

constexpr int KILL_SLOTS = 16;
constexpr int KILL_CHUNK = 250;

struct KillChunk {
    KillChunk* next = nullptr;
    char text[KILL_CHUNK];
};

struct KillSlot {
    KillChunk* first_chunk = nullptr;
    KillChunk* last_chunk = nullptr;
    int front_free = 0;         // room left for prepending at the start of first_chunk
    int last_used = KILL_CHUNK; // characters used in last_chunk; full means the next append starts a chunk
    // The encoding of the text: that of the buffer it was killed in (a kill
    // in the other encoding starts a slot of its own).
    bool utf8 = false;
};

struct KillRing {
    KillRing() = default;
    ~KillRing();
    KillRing(const KillRing&) = delete;
    KillRing& operator=(const KillRing&) = delete;

    std::array<KillSlot, KILL_SLOTS> slots{};
    int kill_index = 0;
    int yank_length = 0; // characters the last repetition of the last yank inserted
    // Busy countdowns of appending, prepending and clearing.
    int append_countdown = 0;
    int prepend_countdown = 0;
    int clear_countdown = 0;
};

// A line end travels through the ring as 0x0D.
Status kill_append(TextCore& ed, int c);
Status kill_prepend(TextCore& ed, int c);
void kill_clear(TextCore& ed);
void kill_next_slot(TextCore& ed);
// The rule every kill command follows: a new slot unless the previous
// command was a kill too (in text of the same encoding), and CF_KILL for
// the next command.
void kill_start(TextCore& ed);
// The text of the current slot, in the slot's encoding.
std::string kill_text(const TextCore& ed);
bool kill_text_utf8(const TextCore& ed);


} // namespace kavro
