#include "text/line_blocks.h"

#include <algorithm>
#include <new>

#include "text/line_edit.h"
#include "text/text_core.h"

namespace kavro {

namespace {

constexpr size_t BLOCK_BYTES = size_t(1) << 20;
// Longer lines are allocated on their own, so no block is mostly one line.
constexpr size_t PACK_LIMIT = 4096;

size_t packed_size(int32_t n)
{
    size_t bytes = sizeof(Line) + static_cast<size_t>(n);
    return (bytes + alignof(Line) - 1) & ~(alignof(Line) - 1);
}

// The block that holds p, or end().
std::vector<LineBlock>::iterator block_of(LineBlocks& lb, const void* p)
{
    const char* c = static_cast<const char*>(p);
    auto it = std::upper_bound(lb.blocks.begin(), lb.blocks.end(), c,
                               [](const char* v, const LineBlock& b) { return v < b.base; });
    if (it == lb.blocks.begin())
        return lb.blocks.end();
    --it;
    return c < it->base + it->size ? it : lb.blocks.end();
}

void* carve(TextCore& ed, size_t bytes)
{
    LineBlocks& lb = ed.line_blocks;
    auto it = lb.carving ? block_of(lb, lb.carving) : lb.blocks.end();
    if (it == lb.blocks.end() || it->size - it->used < bytes) {
        char* base = static_cast<char*>(editor_alloc(ed, BLOCK_BYTES));
        if (!base)
            return nullptr;
        LineBlock nb{base, BLOCK_BYTES, 0, 0};
        it = lb.blocks.insert(std::upper_bound(lb.blocks.begin(), lb.blocks.end(), nb,
                                               [](const LineBlock& a, const LineBlock& b) { return a.base < b.base; }),
                              nb);
        lb.carving = base;
    }
    void* p = it->base + it->used;
    it->used += bytes;
    ++it->live;
    return p;
}

} // namespace

LineBlocks::~LineBlocks()
{
    for (LineBlock& b : blocks)
        editor_free(b.base);
}

Line* line_alloc_packed(TextCore& ed, int32_t n)
{
    if (n < 0 || static_cast<size_t>(n) > PACK_LIMIT)
        return line_alloc(ed, n);
    if (--ed.store.alloc_countdown < 0) {
        ed.text_busy_tick(1);
        ed.store.alloc_countdown = 10;
    }
    void* p = carve(ed, packed_size(n));
    if (!p) {
        ed.text_error("%%Out of memory");
        return nullptr;
    }
    Line* lp = new (p) Line;
    lp->next = lp->prev = lp;
    lp->size = lp->used = n;
    return lp;
}

void line_release(TextCore& ed, Line* lp)
{
    LineBlocks& lb = ed.line_blocks;
    auto it = lb.blocks.empty() ? lb.blocks.end() : block_of(lb, lp);
    if (it == lb.blocks.end()) {
        editor_free(lp);
        return;
    }
    if (--it->live > 0)
        return;
    if (it->base == lb.carving) {
        it->used = 0; // carving starts over in the emptied block
        return;
    }
    editor_free(it->base);
    lb.blocks.erase(it);
}

} // namespace kavro
