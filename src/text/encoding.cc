#include "text/encoding.h"

#include "text/chars.h"
#include "text/records.h"

namespace kavro {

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
    if (!ts.encoding_by_file)
        return;
    FileEncoding encoding(ts);
    for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next)
        encoding.line(line_view(lp));
    set_buffer_utf8(ts, b, encoding.utf8());
}

void FileEncoding::line(std::string_view text)
{
    if (!watching_)
        return;
    if (first_) {
        first_ = false;
        bom_ = text.starts_with("\xEF\xBB\xBF");
    }
    if (valid_ && !bom_)
        valid_ = valid_utf8(text);
}

} // namespace kavro
