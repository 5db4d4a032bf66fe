#pragma once
// Status values returned by every command and most routines, and the
// command flags through which one command talks to the next.
#include <cstdint>

namespace kavro {

enum class Status : int {
    False = 0,  // failed or refused; a running macro stops
    True = 1,   // succeeded
    Abort = 2,  // aborted by the user
    BadMenu = 3 // a menu path or id that cannot be used (counts as failure)
};

inline bool ok(Status s) { return s == Status::True; }
inline Status to_status(bool b) { return b ? Status::True : Status::False; }

// Command flags, passed from one command to the next.
constexpr uint32_t CF_LINE = 0x01; // a run of vertical moves keeps its goal column
constexpr uint32_t CF_KILL = 0x02; // a run of kills appends to one kill-ring slot
constexpr uint32_t CF_HUNT = 0x04; // a run of hunts
constexpr uint32_t CF_YANK = 0x08; // the last command was a yank

struct Editor;
struct TextCore;
// Every command: f is true when the user gave an argument, n is the argument (1 when none).
using CommandFunction = Status (*)(Editor&, bool f, int n);

} // namespace kavro
