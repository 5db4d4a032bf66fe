#pragma once
// The encoding of each buffer. The character rules read TextStore::utf8,
// the encoding of the text at hand, which holds the encoding of one buffer:
// the current one, handed it by the places that make a buffer current
// (take_encoding), or while the display draws a window, the buffer of that
// window (EncodingOf). Text is kept as bytes in either encoding, so the
// encoding only says how the bytes read.
#include <string_view>

#include "text/text_store.h"

namespace kavro {

bool buffer_utf8(const TextStore& ts, const Buffer* b);
void set_buffer_utf8(TextStore& ts, Buffer* b, bool utf8);
// The encoding at hand becomes b's; the buffer that held it keeps its own.
void take_encoding(TextStore& ts, Buffer* b);
// b is going away: its encoding is held for no one.
void forget_encoding(TextStore& ts, const Buffer* b);
// Where files choose their encoding, b's text chooses b's as a file's would.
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

// Watches the lines of a file as they are read, for the encoding the
// buffer takes: with ts.encoding_by_file UTF-8 when the text is valid UTF-8
// or begins with a byte order mark (a file not there or not read counts as
// valid), else 8-bit; without it ts.default_utf8.
class FileEncoding {
public:
    explicit FileEncoding(const TextStore& ts) : watching_(ts.encoding_by_file), utf8_(ts.default_utf8) {}
    void line(std::string_view text);
    bool utf8() const { return watching_ ? bom_ || valid_ : utf8_; }

private:
    bool watching_;
    bool utf8_;
    bool first_ = true;
    bool bom_ = false;
    bool valid_ = true;
};

} // namespace kavro
