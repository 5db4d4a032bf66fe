#include "text/line_blocks.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "text/line_edit.h"
#include "text/text_core.h"

namespace kavro {

namespace {

constexpr size_t BLOCK_BYTES = size_t(1) << 20;
constexpr size_t PACK_LIMIT = LineBlocks::PACK_LIMIT;
// Lines carved between two busy ticks.
constexpr int TICK_LINES = 4096;

bool holds(const LineBlock& b, const char* c) { return c >= b.base && c < b.base + b.size; }

// The index of the block that holds p, or blocks.size(). Lines are mostly
// released in the order they were read, so the block of the last release
// and the one after it are tried before a search.
size_t block_of(LineBlocks& lb, const void* p)
{
    const char* c = static_cast<const char*>(p);
    size_t n = lb.blocks.size();
    if (lb.hint < n && holds(lb.blocks[lb.hint], c))
        return lb.hint;
    if (lb.hint + 1 < n && holds(lb.blocks[lb.hint + 1], c))
        return ++lb.hint;
    auto it = std::upper_bound(lb.blocks.begin(), lb.blocks.end(), c,
                               [](const char* v, const LineBlock& b) { return v < b.base; });
    if (it == lb.blocks.begin())
        return n;
    --it;
    if (!holds(*it, c))
        return n;
    lb.hint = static_cast<size_t>(it - lb.blocks.begin());
    return lb.hint;
}

// A new block, giving up undo history while memory runs short.
char* new_block(TextCore& ed)
{
    LineBlocks& lb = ed.line_blocks;
    if (!lb.pages)
        return static_cast<char*>(editor_alloc(ed, BLOCK_BYTES));
    return static_cast<char*>(editor_alloc_with(ed, BLOCK_BYTES, [&lb](size_t n) -> void* { return lb.pages->take(n); }));
}

void free_block(LineBlocks& lb, LineBlock& b)
{
    if (lb.pages)
        lb.pages->give_back(b.base, b.size);
    else
        editor_free(b.base);
}

// Room for bytes in the block being carved, a new one when it has too
// little; false when memory runs out.
bool make_room(TextCore& ed, size_t bytes)
{
    LineBlocks& lb = ed.line_blocks;
    if (!lb.has_carving || lb.blocks[lb.carving].size - lb.blocks[lb.carving].used < bytes) {
        char* base = new_block(ed);
        if (!base)
            return false;
        LineBlock nb{base, BLOCK_BYTES, 0, 0};
        auto at = std::upper_bound(lb.blocks.begin(), lb.blocks.end(), nb,
                                   [](const LineBlock& a, const LineBlock& b) { return a.base < b.base; });
        std::vector<LineBlock>::iterator it;
        try {
            it = lb.blocks.insert(at, nb);
        } catch (const std::bad_alloc&) {
            free_block(lb, nb);
            return false;
        }
        lb.carving = static_cast<size_t>(it - lb.blocks.begin());
        lb.has_carving = true;
    }
    return true;
}

} // namespace

LineBlocks::~LineBlocks()
{
    for (LineBlock& b : blocks)
        free_block(*this, b);
}

Line* line_alloc_packed(TextCore& ed, int32_t n)
{
    if (n < 0 || static_cast<size_t>(n) > PACK_LIMIT)
        return line_alloc(ed, n);
    if (Line* lp = ed.line_blocks.carve_quickly(n))
        return lp;
    // A tick is due, or would be at the next carve.
    if (ed.line_blocks.tick_countdown <= 0) {
        ed.text_busy_tick(1);
        ed.line_blocks.tick_countdown = TICK_LINES;
    }
    if (!make_room(ed, LineBlocks::packed_size(n))) {
        out_of_memory(ed);
        return nullptr;
    }
    Line* lp = ed.line_blocks.carve_quickly(n); // the room is there and no tick is due
    assert(lp);
    return lp;
}

void line_release(TextCore& ed, Line* lp)
{
    columns_forget(ed, lp);
    LineBlocks& lb = ed.line_blocks;
    size_t i = lb.blocks.empty() ? 0 : block_of(lb, lp);
    if (i >= lb.blocks.size()) {
        editor_free(lp);
        return;
    }
    LineBlock& b = lb.blocks[i];
    if (--b.live > 0)
        return;
    if (lb.has_carving && i == lb.carving) {
        b.used = 0; // carving starts over in the emptied block
        return;
    }
    free_block(lb, b);
    lb.blocks.erase(lb.blocks.begin() + static_cast<std::ptrdiff_t>(i));
    if (lb.has_carving && lb.carving > i)
        --lb.carving;
    lb.hint = i; // the next block, now at the same index
}

} // namespace kavro
