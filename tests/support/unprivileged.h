#pragma once
// Permission bits bind every user but root, and the tests run as root in
// CI. A test of them runs its part as the user "nobody" there: in a child
// process that gives up root for good.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace kavro::testing {

// Runs body as a user whom permission bits bind: in this process when the
// tests do not run as root, else in a child process that has become
// "nobody" and been given `dir`. Failures in the child are printed there
// and fail the test here. False, with the reason in `why`, when no such
// user can be had: the caller skips.
inline bool run_unprivileged(const std::string& dir, const std::function<void()>& body, std::string& why)
{
    if (::geteuid() != 0) {
        body();
        return true;
    }
    const passwd* pw = ::getpwnam("nobody");
    if (!pw) {
        why = "running as root and there is no user \"nobody\" to test permissions as";
        return false;
    }
    uid_t uid = pw->pw_uid;
    gid_t gid = pw->pw_gid;
    if (::chown(dir.c_str(), uid, gid) != 0) {
        why = "cannot give the scratch directory to \"nobody\"";
        return false;
    }
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
        bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
                       ::setuid(0) != 0;
        if (!dropped)
            ::_exit(77);
        if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0)
            ::_exit(78);
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        why = "cannot start a process for \"nobody\"";
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        why = "running as root and cannot become \"nobody\" to test permissions";
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 78) {
        why = "\"nobody\" cannot reach the scratch directory (a directory above it is closed to other users)";
        return false;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as \"nobody\" failed (its failures are printed above)";
    return true;
}

} // namespace kavro::testing
