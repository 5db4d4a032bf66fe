#pragma once
// Lines read from files are packed into large blocks: a separate allocation
// per line would cost about as much again as its text. A block is given back
// when its last line is released.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "text/records.h"

namespace kavro {

struct TextCore;

// Where the blocks' memory comes from when not from the C heap. A host may
// hand out memory whose pages are already in place: one call for a block
// instead of a page fault for every page of it, which is most of the cost
// of reading a large file.
class BlockPages {
public:
    virtual ~BlockPages() = default;
    virtual char* take(size_t bytes) = 0;              // null when memory runs out
    virtual void give_back(char* block, size_t bytes) = 0;
};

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
    BlockPages* pages = nullptr;   // null: the C heap
    int tick_countdown = 0;        // lines carved until the next busy tick
    LineBlocks() = default;
    LineBlocks(const LineBlocks&) = delete;
    LineBlocks& operator=(const LineBlocks&) = delete;
    ~LineBlocks();

    // A new line of n characters from the block being carved, when it has
    // the room and no busy tick is due; else null, and line_alloc_packed
    // does the rest. The loop that reads a file calls this for every line.
    Line* carve_quickly(int32_t n)
    {
        if (!has_carving || --tick_countdown < 0)
            return nullptr;
        LineBlock& b = blocks[carving];
        size_t bytes = packed_size(n);
        if (n < 0 || static_cast<size_t>(n) > PACK_LIMIT || b.size - b.used < bytes) {
            ++tick_countdown;
            return nullptr;
        }
        Line* lp = new (b.base + b.used) Line;
        b.used += bytes;
        ++b.live;
        lp->next = lp->prev = lp;
        lp->make(n);
        return lp;
    }

    // The bytes of a packed line of n characters, its record first.
    static constexpr size_t packed_size(int32_t n)
    {
        size_t bytes = sizeof(Line) + static_cast<size_t>(n);
        return (bytes + alignof(Line) - 1) & ~(alignof(Line) - 1);
    }

    // Longer lines are allocated on their own, so no block is mostly one line.
    static constexpr size_t PACK_LIMIT = 4096;
};

// A new unlinked line with size = used = n, as line_alloc makes, packed
// into a block; null (after the out-of-memory box) when memory runs out.
Line* line_alloc_packed(TextCore& ed, int32_t n);
// Gives back the memory of a line, packed or not, and forgets its remembered
// columns (a new line may get its address). Every line is freed here.
void line_release(TextCore& ed, Line* lp);

} // namespace kavro
