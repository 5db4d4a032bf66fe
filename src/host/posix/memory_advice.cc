#include "host/posix/memory_advice.h"

#include <sys/mman.h>

namespace kavro {

void advise_large_pages(void* block, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    madvise(block, bytes, MADV_HUGEPAGE); // only a hint: a refusal changes nothing
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace kavro
