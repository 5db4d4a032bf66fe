#pragma once
// The encoding of each buffer. The character rules read TextStore::utf8,
// the encoding of the text at hand, which holds the encoding of one buffer:
// the current one, handed it by the places that make a buffer current
// (take_encoding), or while the display draws a window, the buffer of that
// window (EncodingOf). Text is kept as bytes in either encoding, so the
// encoding only says how the bytes read.
#include "text/text_store.h"

namespace kavro {

bool buffer_utf8(const TextStore& ts, const Buffer* b);
void set_buffer_utf8(TextStore& ts, Buffer* b, bool utf8);
// The encoding at hand becomes b's; the buffer that held it keeps its own.
void take_encoding(TextStore& ts, Buffer* b);
// b is going away: its encoding is held for no one.
void forget_encoding(TextStore& ts, const Buffer* b);
// Where files choose their encoding (ts.encoding_by_file), b's text
// chooses b's: UTF-8 when it is all valid UTF-8 (or empty) or begins with a
// byte order mark, else 8-bit.
void encoding_from_text(TextStore& ts, Buffer* b);

// The encoding at hand is b's while this lives.
class EncodingOf {
public:
    EncodingOf(TextStore& ts, const Buffer* b) : ts_(ts), saved_(ts.utf8) { ts.utf8 = buffer_utf8(ts, b); }
    ~EncodingOf() { ts_.utf8 = saved_; }
    EncodingOf(const EncodingOf&) = delete;
    EncodingOf& operator=(const EncodingOf&) = delete;

private:
    TextStore& ts_;
    bool saved_;
};

} // namespace kavro
