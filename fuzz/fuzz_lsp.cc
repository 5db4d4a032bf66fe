// A language server's output: the bytes are what a server writes, in
// pieces whose sizes the input also chooses. The client frames, parses and
// acts on whatever comes (answers, diagnostics, requests of the server's
// own) without a crash, and the buffer's text stays as it was.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/server_processes.h"
#include "app/startup.h"
#include "files/file_commands.h"
#include "lsp/client.h"
#include "lsp/lsp_commands.h"
#include "lsp/framing.h"
#include "lsp/protocol.h"
#include "support/fuzz_editor.h"
#include "text/line_edit.h"
#include "text/text_store.h"

namespace {

using namespace kavro;

// One server whose output is the fuzz input, given out a piece per pump.
class ScriptedServer : public ServerProcesses {
public:
    ScriptedServer(std::string_view output, std::string_view sizes) : output_(output), sizes_(sizes) {}
    int start(const std::vector<std::string>&, const std::string&, std::string&) override
    {
        return started_++ == 0 ? 0 : -1;
    }
    bool send(int, std::string_view bytes) override
    {
        sent += bytes.size();
        return true;
    }
    void receive(int, std::string& output, std::string& errors) override
    {
        size_t n = sizes_.empty() ? output_.size() : 1 + static_cast<unsigned char>(sizes_[k_++ % sizes_.size()]) * 64;
        n = std::min(n, output_.size());
        output.append(output_.substr(0, n));
        output_.remove_prefix(n);
        errors += "e";
    }
    bool running(int, int* status) override
    {
        if (status)
            *status = 1;
        return !output_.empty();
    }
    void stop(int) override {}
    bool pump(int) override { return !output_.empty(); }
    size_t sent = 0;

private:
    std::string_view output_, sizes_;
    size_t k_ = 0;
    int started_ = 0;
};

class ServerTerminal : public fuzz::FuzzTerminal {
public:
    using FuzzTerminal::FuzzTerminal;
    ServerProcesses* server_processes() override { return server; }
    ServerProcesses* server = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view in(reinterpret_cast<const char*>(data), size);
    // The first line chooses the piece sizes; the rest is the server's output.
    size_t nl = in.find('\n');
    std::string_view sizes = nl == std::string_view::npos ? std::string_view() : in.substr(0, std::min<size_t>(nl, 16));
    std::string_view output = nl == std::string_view::npos ? in : in.substr(nl + 1);

    // The first message a server sends answers initialize (id 1); the input
    // starts after it, so that the fuzzer works on what follows.
    std::string init = frame_message("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"capabilities\":{\"positionEncoding\":"
                                     "\"utf-8\",\"hoverProvider\":true}}}");
    std::string stream = init + std::string(output);
    ScriptedServer server(stream, sizes);
    fuzz::MemoryFileSystem files;
    files.files["/a.c"] = "int a;\nint b = a;\n\xc3\xa9 x\n";
    ServerTerminal term(files, 80, 24);
    term.server = &server;
    Editor ed(term, term);
    term.attach(ed);
    term.editor = &ed;
    ed.files.file_system = &files;
    editor_init(ed);
    lsp_define_server(ed, "s", "server", "*.c", "");
    find_file_buffer(ed, "/a.c", false);
    std::string before;
    for (Line* lp = ed.current_buffer()->first_line(); lp != ed.current_buffer()->header; lp = lp->next)
        before += lp->str() + "\n";
    ed.lsp.timeout_ms = 0;
    for (int round = 0; round < 64 && server.pump(0); ++round) {
        lsp_idle(ed);
        lsp_poll(ed, 0);
    }
    lsp_next_diagnostic(ed, false, 1);
    lsp_previous_diagnostic(ed, false, 1);
    lsp_diagnostics(ed, false, 1);
    lsp_status(ed, false, 1);
    find_file_buffer(ed, "/a.c", false);
    std::string after;
    for (Line* lp = ed.current_buffer()->first_line(); lp != ed.current_buffer()->header; lp = lp->next)
        after += lp->str() + "\n";
    if (after != before)
        std::abort(); // a server's output changed the text unasked
    lsp_shutdown(ed);
    return 0;
}
