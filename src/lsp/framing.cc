/*
 * Puts a Content-Length header before outgoing bodies and cuts received bytes back into bodies.
 * Each call of next() yields at most one message or one fault from the bytes in pending_, so more
 * may be waiting until it returns NONE. What must survive between calls is in pending_ and in
 * skip_, the bytes of an oversized body still to be dropped. A fault removes the bytes it
 * concerns, so reading can go on.
 */
#include "lsp/framing.h"

#include <cctype>

namespace kavro {

std::string frame_message(std::string_view body)
{
    std::string m = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    m.append(body);
    return m;
}

namespace {

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The body size a header block names; -1 without a valid Content-Length.
long long content_length(std::string_view header)
{
    // The last Content-Length wins if it is repeated, but one bad value rejects the whole header.
    long long length = -1;
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find("\r\n", pos);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view line = header.substr(pos, end - pos);
        pos = end + 2;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || !same_name(line.substr(0, colon), "Content-Length"))
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        // Eighteen digits stay below 10^18, so n cannot overflow.
        if (value.empty() || value.size() > 18)
            return -1;
        long long n = 0;
        for (char c : value) {
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
        }
        length = n;
    }
    return length;
}

} // namespace

MessageReader::Result MessageReader::next(std::string& body, std::string& fault)
{
    // With skip_ at 100 and 30 bytes pending, 30 go and 70 are left for later calls.
    if (skip_) {
        size_t n = skip_ < pending_.size() ? skip_ : pending_.size();
        pending_.erase(0, n);
        skip_ -= n;
        if (skip_)
            return NONE;
    }
    size_t end = pending_.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (pending_.size() > 64 * 1024) { // no header is that long
            fault = "a header without an end";
            pending_.clear();
            return FAULT;
        }
        return NONE;
    }
    long long length = content_length(std::string_view(pending_).substr(0, end));
    if (length < 0) {
        fault = "a header without a valid Content-Length";
        // The body's length is unknown, so the search resumes right after the blank line.
        pending_.erase(0, end + 4);
        return FAULT;
    }
    size_t start = end + 4;
    if (static_cast<unsigned long long>(length) > MAX_BODY) {
        fault = "a message of " + std::to_string(length) + " bytes, over the limit";
        pending_.erase(0, start);
        skip_ = static_cast<size_t>(length);
        return FAULT;
    }
    // The header stays and is parsed again next time: "Content-Length: 5" needs 21 + 5 bytes
    // pending.
    if (pending_.size() - start < static_cast<size_t>(length))
        return NONE;
    body.assign(pending_, start, static_cast<size_t>(length));
    pending_.erase(0, start + static_cast<size_t>(length));
    return MESSAGE;
}

} // namespace kavro
