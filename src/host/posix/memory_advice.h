#pragma once
// Hints to the kernel about the editor's own memory.
#include <cstddef>

namespace kavro {

// Asks for large pages behind an aligned block that will be filled whole (the
// blocks lines are read into): one page fault instead of hundreds, where the
// kernel grants them. Nothing happens where it does not.
void advise_large_pages(void* block, size_t bytes);

} // namespace kavro
