#pragma once
// The Unicode data built into the editor, for the builds without libutf8proc
// (the Windows build, or -DKAVRO_BUILTIN_UNICODE=ON), and the grapheme
// cluster rules that go with it. Only text/chars.cc uses it: the rest of the
// editor asks the character rules of text/chars.h. The numbers of the
// categories and boundary classes are those of libutf8proc, so the two
// sources of the data stay interchangeable.
#include <cstdint>

namespace kavro::unicode_data {

enum Category : uint8_t {
    CAT_CN, CAT_LU, CAT_LL, CAT_LT, CAT_LM, CAT_LO, CAT_MN, CAT_MC, CAT_ME, CAT_ND,
    CAT_NL, CAT_NO, CAT_PC, CAT_PD, CAT_PS, CAT_PE, CAT_PI, CAT_PF, CAT_PO, CAT_SM,
    CAT_SC, CAT_SK, CAT_SO, CAT_ZS, CAT_ZL, CAT_ZP, CAT_CC, CAT_CF, CAT_CS, CAT_CO,
};

// Grapheme cluster boundary classes.
enum Bound : uint8_t {
    BOUND_START, BOUND_OTHER, BOUND_CR, BOUND_LF, BOUND_CONTROL, BOUND_EXTEND,
    BOUND_L, BOUND_V, BOUND_T, BOUND_LV, BOUND_LVT, BOUND_REGIONAL_INDICATOR,
    BOUND_SPACINGMARK, BOUND_PREPEND, BOUND_ZWJ,
    // Classes of older Unicode versions, which no code point has any more.
    BOUND_E_BASE, BOUND_E_MODIFIER, BOUND_GLUE_AFTER_ZWJ, BOUND_E_BASE_GAZ,
    BOUND_EXTENDED_PICTOGRAPHIC,
    // Not a class of a code point: an emoji and the ZWJ after it, as the
    // state of a cluster.
    BOUND_EMOJI_ZWJ,
};

struct CharData {
    uint8_t category;   // Category
    uint8_t bound;      // Bound
    uint8_t width;      // cells: 0, 1 or 2
    uint8_t lower;      // 1 for a lower case letter
    uint8_t upper;      // 1 for an upper case letter
    int32_t upper_delta; // the upper case code point less this one
    int32_t lower_delta;
};

// The data of a code point; a value outside Unicode has that of an
// unassigned one, and maps to itself.
const CharData& char_data(int32_t cp);

// Whether a cluster may end between the two code points, from their
// classes alone.
bool grapheme_break(int32_t before, int32_t after);
// The same along a text: `state` starts at 0 for the first pair of a
// cluster walk and carries what the rules need of the code points before
// (a run of regional indicators, an emoji, extenders and a ZWJ).
bool grapheme_break_stateful(int32_t before, int32_t after, int32_t& state);

} // namespace kavro::unicode_data
