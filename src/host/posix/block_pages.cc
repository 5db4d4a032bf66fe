#include "host/posix/block_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kavro {

namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;

// Every page of the block in place now, in one call, rather than a fault
// for each; false where the system cannot.
bool populate(char* p, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    return ::madvise(p, bytes, MADV_POPULATE_WRITE) == 0;
#else
    (void)p;
    (void)bytes;
    return false;
#endif
}

} // namespace

char* PosixBlockPages::take(size_t bytes)
{
#ifdef MADV_HUGEPAGE
    // A block of whole huge pages sits on a huge page boundary and asks for
    // them: the kernel then fills 2 MB at a time, not 4 KB.
    if (bytes >= HUGE_PAGE && bytes % HUGE_PAGE == 0) {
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
        ::madvise(p, bytes, MADV_HUGEPAGE);
        if (populate(p, bytes))
            return p;
        ::munmap(p, bytes); // an older system: its pages as below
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
