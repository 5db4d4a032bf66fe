#include "host/posix/block_pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace kavro {

namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;

// Whether the system gives huge pages to memory that asks for them: not
// where they are turned off ("[never]"), nor where it cannot tell.
bool huge_pages_on_request()
{
    int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[128] = {};
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 && !std::strstr(text, "[never]");
}

} // namespace

char* PosixBlockPages::take(size_t bytes)
{
#ifdef MADV_HUGEPAGE
    // A block of whole huge pages sits on a huge page boundary and asks for
    // them: the kernel then fills 2 MB at a fault, not 4 KB, each just
    // before its lines are written (still in the cache), and a block larger
    // than its lines need costs no memory beyond the page they end in.
    if (bytes >= HUGE_PAGE && bytes % HUGE_PAGE == 0 && huge_pages_ < 0)
        huge_pages_ = huge_pages_on_request() ? 1 : 0;
    if (bytes >= HUGE_PAGE && bytes % HUGE_PAGE == 0 && huge_pages_ == 1) {
        void* m = ::mmap(nullptr, bytes + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        char* raw = static_cast<char*>(m);
        uintptr_t at = reinterpret_cast<uintptr_t>(raw);
        char* p = raw + ((HUGE_PAGE - at % HUGE_PAGE) % HUGE_PAGE);
        if (p > raw)
            ::munmap(raw, static_cast<size_t>(p - raw));
        if (char* end = raw + bytes + HUGE_PAGE; p + bytes < end)
            ::munmap(p + bytes, static_cast<size_t>(end - (p + bytes)));
#ifdef MADV_POPULATE_WRITE
        // No huge pages here: every page now, in one call.
        if (::madvise(p, bytes, MADV_HUGEPAGE) != 0)
            ::madvise(p, bytes, MADV_POPULATE_WRITE);
#else
        ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
        return p;
    }
#endif
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE; // every page now, in one call, rather than a fault for each
#endif
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}

void PosixBlockPages::give_back(char* block, size_t bytes) { ::munmap(block, bytes); }

} // namespace kavro
