#pragma once
// The language-server client: servers started per language and project
// root, the documents they were given, and the requests in flight. It
// never waits for a server while keys are typed: what servers send is read
// when the editor is idle, and a command that needs an answer waits only
// until the next key.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsp/framing.h"
#include "lsp/protocol.h"
#include "text/status.h"
#include "text/undo.h"

namespace kavro {

struct Editor;
struct Buffer;
struct Line;
class ServerProcesses;

struct LspServerConfig {
    std::string name;
    std::vector<std::string> command;  // the program and its arguments
    std::vector<std::string> patterns; // file names it serves: "*.c", "Makefile"
    std::vector<std::string> roots;    // names that mark a project's root
    bool missing = false;              // could not be started: said once
};

struct LspDocument;

struct LspReply {
    bool arrived = false;
    bool lost = false; // the server ended before it answered
    LspMessage message;
};

struct LspServer {
    enum State { STARTING, READY, ENDED };
    size_t config = 0;
    std::string root;     // a folder, with no trailing '/'
    int process = -1;
    State state = STARTING;
    MessageReader reader;
    bool utf8 = false;    // positions count bytes of UTF-8; else UTF-16 code units
    std::string name, capabilities;
    int64_t next_id = 1;
    int64_t initialize_id = 0;
    int restarts = 0;
    std::vector<std::string> held; // sent once initialized
    std::map<int64_t, std::shared_ptr<LspReply>> pending;
    std::string log;      // its standard error and log messages
};

struct LspDocument {
    Buffer* buffer = nullptr;
    LspServer* server = nullptr;
    std::string path, uri, language;
    int64_t version = 0;       // the version last sent
    uint64_t edits = 0;        // changes seen; a reply fits while it is unchanged
    bool whole = false;        // the whole text goes with the next change
    std::vector<LspChange> changes;
    size_t change_bytes = 0;
    int64_t size = 0;          // of the text, about
    std::chrono::steady_clock::time_point last_sent{};
    // What was known of the file on disk when last looked at: a save
    // changes it while the buffer counts as unchanged (didSave).
    int64_t disk_mtime = 0, disk_size = 0;
    std::vector<LspDiagnostic> diagnostics;
};

struct LspClient : ChangeObserver {
    explicit LspClient(Editor& e) : ed(e) {}
    ~LspClient() override;
    void changed(TextCore&, Buffer& b, const TextChange& change) override;
    void cleared(TextCore&, Buffer& b) override;
    void renumbered(TextCore&, Buffer& b) override;

    Editor& ed;
    std::vector<LspServerConfig> configs;
    std::vector<std::unique_ptr<LspServer>> servers;
    std::vector<std::unique_ptr<LspDocument>> documents;
    std::vector<Buffer*> refused; // buffers no server takes, so not asked again
};

LspClient& lsp_client(Editor& ed);
// Defines (or redefines) a server: its command line, the file names it
// serves and the root markers, each blank-separated.
Status lsp_define_server(Editor& ed, const std::string& name, const std::string& command,
                         const std::string& patterns, const std::string& roots);

// The idle point: reads what servers sent, gives new visible buffers to
// their servers (unless `shown` is false: a host that shows nothing, whose
// buffers go to a server only when a command asks for one) and sends the
// changes gathered. The milliseconds after which it wants to be called
// again, or -1.
int lsp_idle(Editor& ed, bool shown = true);
// Moves bytes and handles what arrived, waiting at most wait_ms.
void lsp_poll(Editor& ed, int wait_ms);
// Leaving: shutdown and exit for every server.
void lsp_shutdown(Editor& ed);
void lsp_free(Editor& ed);

// The current buffer's document, given to its server now if need be; null
// (and said why when `say`) when no server takes it.
LspDocument* lsp_document(Editor& ed, bool say);
// Sends a request about a document's text as it stands; the reply fills in
// when it comes.
std::shared_ptr<LspReply> lsp_send_request(Editor& ed, LspDocument& doc, const std::string& method,
                                           const std::string& params);
// Waits for a reply until a key is typed (on a live terminal) or the time
// set runs out; TRUE when it came and still fits the document.
Status lsp_await(Editor& ed, LspDocument& doc, const std::shared_ptr<LspReply>& reply, uint64_t edits);

// Positions: point as the server counts, and a server position as a line
// and a byte offset of a buffer (the line clamped to the text).
LspPosition lsp_point_position(Editor& ed, const LspServer& s);
Line* lsp_line_at(Buffer* b, const LspServer& s, LspPosition p, int32_t& offset);
// file:// addresses.
std::string lsp_file_uri(const std::string& path);
std::string lsp_uri_path(const std::string& uri);

} // namespace kavro
