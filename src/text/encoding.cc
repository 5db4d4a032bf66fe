/*
 * Keeps the encoding of a buffer in one of two places: in ts.utf8 while the buffer is
 * ts.encoding_owner, in its own utf8 field otherwise. Reads go through buffer_utf8, which picks
 * the place that counts.
 */
#include "text/encoding.h"

#include "text/chars.h"
#include "text/records.h"

namespace kavro {

namespace {

bool text_is_utf8(const Buffer* b)
{
    const Line* first = b->first_line();
    if (first != b->header && line_view(first).starts_with("\xEF\xBB\xBF"))
        return true; // a byte order mark
    for (const Line* lp = first; lp != b->header; lp = lp->next)
        if (!valid_utf8(line_view(lp)))
            return false;
    return true;
}

} // namespace

bool buffer_utf8(const TextStore& ts, const Buffer* b) { return b == ts.encoding_owner ? ts.utf8 : b->utf8; }

void set_buffer_utf8(TextStore& ts, Buffer* b, bool utf8)
{
    b->utf8 = utf8;
    if (b == ts.encoding_owner)
        ts.utf8 = utf8;
}

void take_encoding(TextStore& ts, Buffer* b)
{
    if (!b || b == ts.encoding_owner)
        return;
    // The old owner's own field may lag behind ts.utf8, so it is written back before ts.utf8 takes
    // b's value.
    if (ts.encoding_owner)
        ts.encoding_owner->utf8 = ts.utf8;
    ts.encoding_owner = b;
    ts.utf8 = b->utf8;
}

void forget_encoding(TextStore& ts, const Buffer* b)
{
    if (ts.encoding_owner == b)
        ts.encoding_owner = nullptr;
}

void encoding_from_text(TextStore& ts, Buffer* b)
{
    if (ts.encoding_by_file)
        set_buffer_utf8(ts, b, text_is_utf8(b));
}

} // namespace kavro
