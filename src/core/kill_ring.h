#pragma once
// The kill ring keeps 16 kills, each as a chain of 250-character chunks.
#include <array>

#include "core/status.h"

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
    int front_free = 0;
    int last_used = KILL_CHUNK;
};

struct KillRing {
    std::array<KillSlot, KILL_SLOTS> slots{};
    int kill_index = 0;
};

} // namespace kavro
