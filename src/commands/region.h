#pragma once
// The region: the text between point and mark 0 of the current window.
#include <cstdint>

#include "core/records.h"
#include "core/status.h"

namespace kavro {

struct Editor;

struct Region {
    Line* start_line = nullptr;
    int32_t start_offset = 0;
    long size = 0; // characters, each line end counting one
};

// Fills r; "No mark set in this window" and false without a mark.
Status get_region(Editor& ed, Region& r);
// The number of lines the region touches (0 without a region, and for an
// empty region at offset 0); point moves to the start of the region.
long region_line_count(Editor& ed);

} // namespace kavro
