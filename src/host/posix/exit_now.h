#pragma once
// The end of the program without taking the editor apart: the system takes
// its memory back in one sweep, where freeing a large file's millions of
// lines one by one costs about as much as reading them did. Builds that
// look for leaks take everything apart as usual (KAVRO_CHECK_LEAKS).

namespace kavro {

struct Editor;

// True when the program may end with exit_now.
constexpr bool may_exit_now()
{
#ifdef KAVRO_CHECK_LEAKS
    return false;
#else
    return true;
#endif
}

// Releases what the editor holds open, flushes the standard streams and
// ends the program with status.
[[noreturn]] void exit_now(Editor& ed, int status);

} // namespace kavro
