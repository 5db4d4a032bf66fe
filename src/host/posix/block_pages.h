#pragma once
// Line blocks straight from the system, their pages in place at once.
#include "text/line_blocks.h"

namespace kavro {

class PosixBlockPages : public BlockPages {
public:
    char* take(size_t bytes) override;
    void give_back(char* block, size_t bytes) override;
};

} // namespace kavro
