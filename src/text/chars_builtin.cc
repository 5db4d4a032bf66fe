#include "text/chars_builtin.h"

namespace kavro::unicode_data {

namespace {

bool control(int c) { return c == BOUND_CR || c == BOUND_LF || c == BOUND_CONTROL; }

// The extended grapheme cluster rules between the class before (or the
// state that stands for the text before) and the class after.
bool breaks_between(int before, int after)
{
    if (before == BOUND_START)
        return true;
    if (before == BOUND_CR && after == BOUND_LF) // CR LF is one character
        return false;
    if (control(before) || control(after))
        return true;
    // The jamo of a Hangul syllable.
    if (before == BOUND_L && (after == BOUND_L || after == BOUND_V || after == BOUND_LV || after == BOUND_LVT))
        return false;
    if ((before == BOUND_LV || before == BOUND_V) && (after == BOUND_V || after == BOUND_T))
        return false;
    if ((before == BOUND_LVT || before == BOUND_T) && after == BOUND_T)
        return false;
    // Combining marks, joiners and spacing marks stay with what is before
    // them, a prepended character with what is after it.
    if (after == BOUND_EXTEND || after == BOUND_ZWJ || after == BOUND_SPACINGMARK || before == BOUND_PREPEND)
        return false;
    // An emoji joined by a ZWJ to the emoji before it (a family, a profession).
    if (before == BOUND_EMOJI_ZWJ && after == BOUND_EXTENDED_PICTOGRAPHIC)
        return false;
    // Two regional indicators make a flag; the walk breaks a longer run into pairs.
    if (before == BOUND_REGIONAL_INDICATOR && after == BOUND_REGIONAL_INDICATOR)
        return false;
    return true;
}

} // namespace

bool grapheme_break(int32_t before, int32_t after) { return breaks_between(char_data(before).bound, char_data(after).bound); }

bool grapheme_break_stateful(int32_t before, int32_t after, int32_t& state)
{
    int now = state == BOUND_START ? char_data(before).bound : state;
    int next = char_data(after).bound;
    bool at_break = breaks_between(now, next);
    if (now == BOUND_REGIONAL_INDICATOR && next == BOUND_REGIONAL_INDICATOR)
        state = BOUND_OTHER; // the flag is whole: a third indicator begins the next one
    else if (now == BOUND_EXTENDED_PICTOGRAPHIC && next == BOUND_EXTEND)
        state = BOUND_EXTENDED_PICTOGRAPHIC; // an emoji with its modifiers is still an emoji
    else if (now == BOUND_EXTENDED_PICTOGRAPHIC && next == BOUND_ZWJ)
        state = BOUND_EMOJI_ZWJ;
    else
        state = next;
    return at_break;
}

} // namespace kavro::unicode_data
