#pragma once
// The language-server client's state. Its servers, documents and requests
// live in the client (src/lsp), made at its first use.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

struct Buffer;
struct LspClient;

// Where a server's diagnostics lie in a buffer, as the display draws them:
// a line (from 1) and the bytes start..end of it, each line of a range that
// spans several on its own. Sorted by line.
struct LspMark {
    int32_t line = 0;
    int32_t start = 0, end = 0;
    uint8_t severity = 1; // 1 error, 2 warning, 3 information, 4 hint
};
struct LspBufferMarks {
    const Buffer* buffer = nullptr;
    std::vector<LspMark> marks;
};

struct LspState {
    LspClient* client = nullptr;
    int diagnostics = 0;            // $lspdiags: errors and warnings of the current buffer
    int64_t max_size = 32ll << 20;  // $lspmaxsize: larger files are not given to a server
    int timeout_ms = 5000;          // $lsptimeout: how long a command waits for its answer
    std::string reply;              // $lspreply: the result of the last lsp-request
    std::vector<LspBufferMarks> marks;
};

// The marks of a buffer (null when it has none).
inline const std::vector<LspMark>* lsp_marks(const LspState& s, const Buffer* b)
{
    for (const LspBufferMarks& m : s.marks)
        if (m.buffer == b)
            return m.marks.empty() ? nullptr : &m.marks;
    return nullptr;
}

// The gravest severity marked on a line (0: none).
inline int lsp_line_severity(const std::vector<LspMark>& marks, int32_t line)
{
    auto it = std::lower_bound(marks.begin(), marks.end(), line,
                               [](const LspMark& m, int32_t l) { return m.line < l; });
    int worst = 0;
    for (; it != marks.end() && it->line == line; ++it)
        if (worst == 0 || it->severity < worst)
            worst = it->severity;
    return worst;
}

} // namespace kavro
