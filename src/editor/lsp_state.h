#pragma once
// The language-server client's state. Its servers, documents and requests
// live in the client (src/lsp), made at its first use.
#include <cstdint>
#include <string>

namespace kavro {

struct LspClient;

struct LspState {
    LspClient* client = nullptr;
    int diagnostics = 0;            // $lspdiags: errors and warnings of the current buffer
    int64_t max_size = 32ll << 20;  // $lspmaxsize: larger files are not given to a server
    int timeout_ms = 5000;          // $lsptimeout: how long a command waits for its answer
    std::string reply;              // $lspreply: the result of the last lsp-request
};

} // namespace kavro
