#pragma once
// The region: the text between point and mark 0 of the current window.
#include <cstdint>
#include <string>

#include "text/records.h"
#include "text/status.h"

namespace kavro {

struct Editor;

struct Region {
    Line* start_line = nullptr;
    int32_t start_offset = 0;
    long size = 0; // characters, each line end counting one
};

// Fills r; "No mark set in this window" and false without a mark.
Status get_region(Editor& ed, Region& r);
// The same for a command that changes the region: VIEW mode is refused first.
Status get_editable_region(Editor& ed, Region& r);
// The number of lines the region touches (0 without a region, and for an
// empty region at offset 0); point moves to the start of the region.
long region_line_count(Editor& ed);
// Point moves to the start of the region.
void goto_region_start(Editor& ed, const Region& r);
// The region's characters, line ends as 0x0D.
std::string region_to_string(const Region& r);
// The value of $region: its first 127 characters, or "ERROR" (after the
// failure message) when there is no region.
std::string region_value(Editor& ed);

// Commands.
Status kill_region(Editor& ed, bool f, int n);
Status copy_region(Editor& ed, bool f, int n);
Status case_region_lower(Editor& ed, bool f, int n);
Status case_region_upper(Editor& ed, bool f, int n);
Status indent_region(Editor& ed, bool f, int n);
Status undent_region(Editor& ed, bool f, int n);
Status narrow_to_region(Editor& ed, bool f, int n);
Status widen_from_region(Editor& ed, bool f, int n);

} // namespace kavro
