#include "host/posix/block_pages.h"

#include <sys/mman.h>

namespace kavro {

char* PosixBlockPages::take(size_t bytes)
{
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE; // every page now, in one call, rather than a fault for each
#endif
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}

void PosixBlockPages::give_back(char* block, size_t bytes) { ::munmap(block, bytes); }

} // namespace kavro
