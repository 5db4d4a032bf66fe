#pragma once
// Lines read from files are packed into large blocks: a separate allocation
// per line would cost about as much again as its text. A block is given back
// when its last line is released.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavro {

struct TextCore;
struct Line;

struct LineBlock {
    char* base = nullptr;
    size_t size = 0;
    size_t used = 0;
    int32_t live = 0; // lines of the block not yet released
};

struct LineBlocks {
    std::vector<LineBlock> blocks; // in address order
    size_t carving = 0;            // index of the block new lines come from, when has_carving
    bool has_carving = false;
    size_t hint = 0;               // index of the block last released from, tried first
    LineBlocks() = default;
    LineBlocks(const LineBlocks&) = delete;
    LineBlocks& operator=(const LineBlocks&) = delete;
    ~LineBlocks();
};

// A new unlinked line with size = used = n, as line_alloc makes, packed
// into a block; null (after the out-of-memory box) when memory runs out.
Line* line_alloc_packed(TextCore& ed, int32_t n);
// Gives back the memory of a line, packed or not. Every line is freed here.
void line_release(TextCore& ed, Line* lp);

} // namespace kavro
