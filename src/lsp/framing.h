#pragma once
// The framing of language-server messages: a header block ending in an
// empty line, whose Content-Length gives the size of the JSON body.
#include <cstddef>
#include <string>
#include <string_view>

namespace kavro {

// A body with its header, ready to send.
std::string frame_message(std::string_view body);

// Takes a server's output in pieces of any size and hands out whole bodies.
class MessageReader {
public:
    // The largest body taken; a bigger one is skipped and reported.
    static constexpr size_t MAX_BODY = 64u << 20;

    void feed(std::string_view bytes) { pending_.append(bytes); }
    enum Result { NONE, MESSAGE, FAULT };
    // The next whole body, MESSAGE; NONE until more is fed; FAULT with the
    // reason when the stream cannot be read (the reader then skips to the
    // next header it can make sense of).
    Result next(std::string& body, std::string& fault);
    size_t buffered() const { return pending_.size(); }

private:
    std::string pending_;
    size_t skip_ = 0; // bytes of a refused body still to pass over
};

} // namespace kavro
