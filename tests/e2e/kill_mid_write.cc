// Loaded into kavro (LD_PRELOAD) by the in-place kill test: once a write
// into the file whose inode is KAVRO_KILL_INODE has taken it to
// KAVRO_KILL_AFTER bytes or more, the process is killed as kill -9 kills
// it, at that very point of the write and nowhere else.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

extern "C" ssize_t write(int fd, const void* buf, size_t n)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    static const char* inode = std::getenv("KAVRO_KILL_INODE");
    static const char* after = std::getenv("KAVRO_KILL_AFTER");
    ssize_t r = real(fd, buf, n);
    struct stat st {};
    if (r > 0 && inode && after && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_ino == std::strtoull(inode, nullptr, 10) && ::lseek(fd, 0, SEEK_CUR) >= std::strtoll(after, nullptr, 10))
        ::raise(SIGKILL);
    return r;
}
