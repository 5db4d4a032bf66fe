#pragma once
// The id of a process that has ended and been reaped, as a crashed
// editor's lock holds it (-1 when no process could be started).
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavro::testing {

inline pid_t ended_process_id()
{
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace kavro::testing
