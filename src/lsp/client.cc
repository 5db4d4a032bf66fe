/*
 * Keeps language servers in step with the editor's buffers: it starts a server for a file, sends
 * it the text and later edits, and turns what it sends back into marks, log text and replies.
 * Edits arrive through the observer methods of LspClient, which queue them on an LspDocument;
 * lsp_idle sends them on and reads the servers' output. A server holds back messages while
 * STARTING, exchanges them once READY and drops them when ENDED. Requests pair lsp_send_request
 * with lsp_await, which polls until the reply is in. lsp_shutdown needs the client, so it has to
 * run before lsp_free.
 */
#include "lsp/client.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "editor/editor.h"
#include "editor/file_system.h"
#include "editor/message_line.h"
#include "editor/server_processes.h"
#include "files/file_names.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

using Clock = std::chrono::steady_clock;

// Changes are sent at most this often while typing goes on.
constexpr int CHANGE_INTERVAL_MS = 40;
// A server that ends is started again this many times.
constexpr int MAX_RESTARTS = 3;
// What a server's log keeps.
constexpr size_t LOG_LIMIT = 256 * 1024;

ServerProcesses* processes(Editor& ed) { return ed.host.server_processes(); }

// Splits at spaces and tabs, except between quotes of either kind, which are dropped: run "a b"c
// gives run and a bc. An empty pair of quotes gives an empty word, an open quote runs to the end
// of the text, and a backslash is an ordinary character.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        std::string w;
        char quote = 0;
        while (i < text.size() && (quote || (text[i] != ' ' && text[i] != '\t'))) {
            char c = text[i++];
            if (quote && c == quote)
                quote = 0;
            else if (!quote && (c == '"' || c == '\''))
                quote = c;
            else
                w += c;
        }
        out.push_back(w);
    }
    return out;
}

// A file name pattern: '*' stands for any characters, '?' for one.
bool name_matches(const char* p, const char* s)
{
    for (; *p; ++p, ++s) {
        if (*p == '*') {
            // Each possible length for the star is tried, from nothing up to the whole rest, by
            // matching what follows it. For *.cc and a.b.cc the rest .cc fails at the first dot
            // and fits at the second.
            for (const char* t = s;; ++t) {
                if (name_matches(p + 1, t))
                    return true;
                if (!*t)
                    return false;
            }
        }
        if (!*s || (*p != '?' && *p != *s))
            return false;
    }
    return !*s;
}

std::string base_name(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // A file directly under the root has the root as its folder, not an empty name; a name without
    // a slash has ".". find_root relies on these two to end its climb.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string language_of(const std::string& path, const std::string& server)
{
    static const struct {
        const char* ext;
        const char* id;
    } table[] = {{".c", "c"},          {".h", "c"},          {".cc", "cpp"},        {".cpp", "cpp"},
                 {".cxx", "cpp"},      {".hh", "cpp"},       {".hpp", "cpp"},       {".hxx", "cpp"},
                 {".py", "python"},    {".rs", "rust"},      {".go", "go"},         {".js", "javascript"},
                 {".ts", "typescript"}, {".sh", "shellscript"}, {".json", "json"}, {".md", "markdown"}};
    size_t dot = path.rfind('.');
    // The dot must come after the first character of the file name, so /src/.h, with its slash at
    // 4 and its dot at 5, has no extension. Without a slash rfind gives npos, and adding 1 wraps
    // it to 0, which keeps the test right.
    if (dot != std::string::npos && dot > path.rfind('/') + 1)
        for (const auto& e : table)
            if (path.compare(dot, std::string::npos, e.ext) == 0)
                return e.id;
    // An extension outside the table makes the server's configured name serve as the language.
    return server;
}

// The project root: the nearest folder up from the file holding one of the
// markers, else the file's own folder.
std::string find_root(Editor& ed, const LspServerConfig& c, const std::string& path)
{
    std::string start = folder_of(path);
    FileSystem* fs = ed.host.file_system();
    if (!fs)
        return start;
    // Each folder is tested before the climb goes on, the topmost one too. If no marker turns up,
    // the answer is the folder the search began in, not the last one looked at.
    for (std::string dir = start;;) {
        for (const std::string& marker : c.roots) {
            FileInfo info;
            if (fs->stat(dir == "/" ? "/" + marker : dir + "/" + marker, info, true) == 0)
                return dir;
        }
        if (dir == "/" || dir == ".")
            return start;
        dir = folder_of(dir);
    }
}

int64_t text_size(const Buffer* b)
{
    int64_t n = 0;
    // One byte is added for each line's end, just as buffer_text writes one after each line, the
    // last included; the reserve there depends on the two agreeing.
    for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next)
        n += lp->used + 1;
    return n;
}

// Whether the text is larger than limit; it counts no further than that.
bool larger_than(const Buffer* b, int64_t limit)
{
    int64_t n = 0;
    for (const Line* lp = b->first_line(); lp != b->header && n <= limit; lp = lp->next)
        n += lp->used + 1;
    return n > limit;
}

std::string buffer_text(const Buffer* b)
{
    std::string out;
    out.reserve(static_cast<size_t>(text_size(b)));
    for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next) {
        out.append(lp->text(), static_cast<size_t>(lp->used));
        out += '\n';
    }
    return out;
}

// Compares addresses only and never follows b, so it may be asked about a buffer that has already
// been freed.
bool buffer_exists(Editor& ed, const Buffer* b)
{
    for (Buffer* x = ed.store.buffer_list; x; x = x->next)
        if (x == b)
            return true;
    return false;
}

void note_log(LspServer& s, std::string_view text)
{
    s.log.append(text);
    // Once over the limit the log is cut to its newest half, so that the cut is not needed again
    // at each message: 262145 bytes lose the first 131073 and keep 131072.
    if (s.log.size() > LOG_LIMIT)
        s.log.erase(0, s.log.size() - LOG_LIMIT / 2);
}

void send(Editor& ed, LspServer& s, const std::string& body)
{
    if (s.state == LspServer::ENDED)
        return;
    // A server may be sent nothing but the initialize request until it has answered it. Messages
    // wait in held, in order, and handle_message sends them afterwards.
    if (s.state == LspServer::STARTING) {
        s.held.push_back(body);
        return;
    }
    processes(ed)->send(s.process, frame_message(body));
}

// Goes past the holding in send, for the messages of the handshake itself, the answers to a
// server's own requests and the parting messages of lsp_shutdown.
void send_now(Editor& ed, LspServer& s, const std::string& body) { processes(ed)->send(s.process, frame_message(body)); }

void send_open(Editor& ed, LspDocument& d)
{
    // The whole text goes out, so changes still queued are already in it and must be dropped, or
    // the server would apply them twice.
    d.version = 1;
    d.whole = false;
    d.changes.clear();
    d.change_bytes = 0;
    std::string text = buffer_text(d.buffer);
    d.size = static_cast<int64_t>(text.size());
    send(ed, *d.server, lsp_notification("textDocument/didOpen", did_open_params(d.uri, d.language, 1, text)));
    d.last_sent = Clock::now();
}

bool start_server(Editor& ed, LspServer& s, const LspServerConfig& c)
{
    std::string why;
    s.process = processes(ed)->start(c.command, s.root, why);
    if (s.process < 0) {
        s.state = LspServer::ENDED;
        return false;
    }
    s.state = LspServer::STARTING;
    // A restart comes through here too: half-read output, held messages and open requests of the
    // former process must not reach the new one. next_id goes on counting, so numbers are not used
    // twice.
    s.reader = MessageReader{};
    s.held.clear();
    s.pending.clear();
    s.initialize_id = s.next_id++;
    send_now(ed, s, lsp_request(s.initialize_id, "initialize", initialize_params(0, lsp_file_uri(s.root))));
    return true;
}

void update_count(Editor& ed)
{
    int n = 0;
    if (ed.lsp.client)
        for (auto& d : ed.lsp.client->documents)
            if (d->buffer == ed.current_buffer())
                for (const LspDiagnostic& x : d->diagnostics)
                    n += x.severity <= 2;
    // Mode lines are redrawn only when the number differs, as this runs at each idle moment.
    if (n != ed.lsp.diagnostics) {
        ed.lsp.diagnostics = n;
        ed.up.mark_all_mode_lines(ed);
    }
}

// The display's copy of a document's diagnostics, in lines and bytes.
void set_marks(Editor& ed, const LspDocument& d)
{
    std::vector<LspMark> marks;
    Buffer* b = d.buffer;
    for (const LspDiagnostic& x : d.diagnostics) {
        int32_t start_off = 0, end_off = 0;
        Line* first = lsp_line_at(b, *d.server, x.range.start, start_off);
        Line* last = lsp_line_at(b, *d.server, x.range.end, end_off);
        // lsp_line_at gives the header only for a buffer without lines, where there is nothing to
        // mark.
        if (first == b->header)
            continue;
        int32_t line = line_number(b, first);
        int32_t end_line = last == b->header ? line : std::max(line, line_number(b, last));
        // A range of many lines is marked on its first few.
        end_line = std::min(end_line, line + 64);
        for (int32_t n = line; n <= end_line; ++n) {
            LspMark m;
            m.line = n;
            m.start = n == line ? start_off : 0;
            m.end = n == end_line && last != b->header ? end_off : INT32_MAX;
            if (m.end <= m.start)
                m.end = m.start + 1; // an empty range marks one character
            m.severity = static_cast<uint8_t>(x.severity);
            marks.push_back(m);
        }
    }
    // Marks are put in line order for the display; the stable sort leaves those of one line in the
    // order the server sent them.
    std::stable_sort(marks.begin(), marks.end(), [](const LspMark& a, const LspMark& c) { return a.line < c.line; });
    // A buffer has at most one entry: new marks replace the old ones as a whole, and an empty list
    // takes them away.
    for (LspBufferMarks& m : ed.lsp.marks)
        if (m.buffer == b) {
            m.marks = std::move(marks);
            return;
        }
    ed.lsp.marks.push_back({b, std::move(marks)});
}

void clear_marks(Editor& ed, const Buffer* b)
{
    std::erase_if(ed.lsp.marks, [b](const LspBufferMarks& m) { return m.buffer == b; });
}

void answer_request(Editor& ed, LspServer& s, const LspMessage& m)
{
    // The client offers no requests of its own to servers: each is answered
    // with an empty result, which servers take as "nothing to do".
    std::string result = m.method == "workspace/configuration" ? "[]" : "null";
    // Sent at once even while the server is starting, since send would hold the answer back and
    // the server may wait for it before it finishes its own start.
    send_now(ed, s, lsp_response(m.id_text, result));
}

void handle_message(Editor& ed, LspServer& s, const LspMessage& m)
{
    LspClient& c = *ed.lsp.client;
    if (m.kind == LspMessage::RESPONSE) {
        // The answer to initialize is recognised by its number. It tells what the server can do
        // and whether columns are counted in bytes, and it ends the holding of messages.
        if (s.state == LspServer::STARTING && m.id == s.initialize_id) {
            if (!m.error.empty()) {
                message_write(ed, "[%s refused to start: %s]", c.configs[s.config].name, m.error);
                s.state = LspServer::ENDED;
                return;
            }
            s.utf8 = server_wants_utf8(m);
            s.capabilities = server_capabilities(m);
            s.name = server_name(m);
            s.state = LspServer::READY;
            send_now(ed, s, lsp_notification("initialized", "{}"));
            // The held messages follow the initialized notification in the order they were made,
            // so a document is opened before its changes arrive.
            std::vector<std::string> held = std::move(s.held);
            s.held.clear();
            for (const std::string& body : held)
                send_now(ed, s, body);
            return;
        }
        auto it = s.pending.find(m.id);
        if (it == s.pending.end())
            return; // cancelled, or never asked: dropped
        // The reply is shared with the caller waiting in lsp_await, who sees arrived at its next
        // turn; taking it out of pending does not destroy it.
        it->second->arrived = true;
        it->second->message = m;
        s.pending.erase(it);
        return;
    }
    if (m.kind == LspMessage::REQUEST) {
        answer_request(ed, s, m);
        return;
    }
    if (m.method == "textDocument/publishDiagnostics") {
        std::string uri;
        std::vector<LspDiagnostic> list;
        if (!notification_diagnostics(m, uri, list))
            return;
        // The file is looked up among the documents of this server only, by its URI as sent in
        // didOpen. Diagnostics for a file that is not open here are dropped.
        for (auto& d : c.documents)
            if (d->server == &s && d->uri == uri) {
                d->diagnostics = std::move(list);
                set_marks(ed, *d);
                for (TextWindow* w = ed.store.window_list; w; w = w->next)
                    if (w->buffer == d->buffer)
                        w->flags |= WIN_HARD;
                break;
            }
        update_count(ed);
    } else if (m.method == "window/showMessage") {
        message_write(ed, "[%s: %s]", c.configs[s.config].name, notification_text(m));
    } else if (m.method == "window/logMessage") {
        note_log(s, notification_text(m) + "\n");
    }
}

// A server that ended: its documents go to a new one, a few times.
void server_ended(Editor& ed, LspServer& s, int status)
{
    LspClient& c = *ed.lsp.client;
    const LspServerConfig& cfg = c.configs[s.config];
    processes(ed)->stop(s.process);
    s.process = -1;
    s.state = LspServer::ENDED;
    // Whoever waits in lsp_await sees lost and stops, instead of waiting until the time runs out.
    for (auto& p : s.pending)
        p.second->lost = true;
    s.pending.clear();
    // With a limit of 3 a server is started again after its first, second and third end, and the
    // fourth one is final.
    if (s.restarts >= MAX_RESTARTS) {
        message_write(ed, "[%s ended (status %d) and is not started again]", cfg.name, status);
        return;
    }
    ++s.restarts;
    message_write(ed, "[%s ended (status %d); starting it again]", cfg.name, status);
    if (!start_server(ed, s, cfg))
        return;
    // The new process knows no documents, so each is opened again with its present text. The
    // server is STARTING, so these messages are held until it has answered initialize.
    for (auto& d : c.documents)
        if (d->server == &s)
            send_open(ed, *d);
}

void read_server(Editor& ed, LspServer& s)
{
    if (s.process < 0)
        return;
    std::string output, errors;
    ServerProcesses* p = processes(ed);
    p->receive(s.process, output, errors);
    if (!errors.empty())
        note_log(s, errors);
    if (!output.empty())
        s.reader.feed(output);
    // A single read may bring several messages or part of one; the loop takes the complete ones,
    // and the reader keeps the rest for the next time.
    for (;;) {
        std::string body, fault;
        MessageReader::Result r = s.reader.next(body, fault);
        if (r == MessageReader::NONE)
            break;
        if (r == MessageReader::FAULT) {
            note_log(s, "[unreadable output: " + fault + "]\n");
            continue;
        }
        LspMessage m;
        std::string why;
        if (!parse_message(body, m, why)) {
            note_log(s, "[unreadable message: " + why + "]\n");
            continue;
        }
        handle_message(ed, s, m);
        if (s.process < 0)
            return;
    }
    // The process is checked only after its output has been handled, so the last messages of a
    // server that just ended still count.
    int status = 0;
    if (!p->running(s.process, &status))
        server_ended(ed, s, status);
}

void flush_changes(Editor& ed, LspDocument& d)
{
    if (!d.whole && d.changes.empty())
        return;
    // The text cannot be taken as a whole from a narrowed buffer, so the queue is left untouched
    // and a later call tries again.
    if (d.buffer->flags & BUF_NARROWED)
        return; // sent whole once widened
    // The protocol wants a version that grows with each change; send_open starts it at 1.
    ++d.version;
    std::vector<LspChange> changes;
    if (d.whole) {
        LspChange all;
        all.whole = true;
        all.text = buffer_text(d.buffer);
        d.size = static_cast<int64_t>(all.text.size());
        changes.push_back(std::move(all));
    } else {
        changes = std::move(d.changes);
    }
    // A vector that was moved from has no promised content, so it is cleared before new changes
    // are added.
    d.changes.clear();
    d.change_bytes = 0;
    d.whole = false;
    send(ed, *d.server, lsp_notification("textDocument/didChange", did_change_params(d.uri, d.version, changes)));
    d.last_sent = Clock::now();
}

LspDocument* find_document(LspClient& c, const Buffer* b)
{
    for (auto& d : c.documents)
        if (d->buffer == b)
            return d.get();
    return nullptr;
}

void close_document(Editor& ed, LspClient& c, LspDocument* d, bool say_close)
{
    // d->buffer may be freed already when lsp_idle calls this, so it is used here only to compare
    // addresses. d itself is destroyed by the last line, and callers must not use it afterwards.
    clear_marks(ed, d->buffer);
    if (say_close && d->server->state != LspServer::ENDED)
        send(ed, *d->server, lsp_notification("textDocument/didClose", document_params(d->uri)));
    std::erase_if(c.documents, [d](const std::unique_ptr<LspDocument>& x) { return x.get() == d; });
}

// Gives a buffer to the server that takes its file; null when none does.
LspDocument* attach(Editor& ed, Buffer* b, bool say)
{
    LspClient& c = lsp_client(ed);
    // A restricted editor runs no program; an encrypted text is never sent.
    if (b->file_name.empty() || (b->modes & MODE_CRYPT) || ed.loop.restricted)
        return nullptr;
    std::string name = base_name(b->file_name);
    size_t which = c.configs.size();
    // The first configuration with a fitting pattern wins; which stays at the size of the list as
    // long as none has been found.
    for (size_t i = 0; i < c.configs.size() && which == c.configs.size(); ++i)
        for (const std::string& p : c.configs[i].patterns)
            if (name_matches(p.c_str(), name.c_str())) {
                which = i;
                break;
            }
    if (which == c.configs.size()) {
        if (say)
            message_write(ed, "[No language server for %s]", name);
        return nullptr;
    }
    LspServerConfig& cfg = c.configs[which];
    if (cfg.missing) {
        if (say)
            message_write(ed, "[Language server %s is not available]", cfg.name);
        return nullptr;
    }
    if (!processes(ed)) {
        if (say)
            message_write(ed, "[No language servers on this host]");
        return nullptr;
    }
    if (larger_than(b, ed.lsp.max_size)) {
        // Said even when say is false. lsp_idle then enters the buffer among the refused ones, so
        // the message does not come back at each idle moment.
        message_write(ed, "[%s is larger than $lspmaxsize: not given to %s]", name, cfg.name);
        return nullptr;
    }
    std::string path = full_path_name(ed, b->file_name);
    std::string root = find_root(ed, cfg, path);
    LspServer* server = nullptr;
    // Files of one project share a server: the same configuration and the same root. An ended
    // server is passed over and a new one is started.
    for (auto& s : c.servers)
        if (s->config == which && s->root == root && s->state != LspServer::ENDED)
            server = s.get();
    if (!server) {
        auto s = std::make_unique<LspServer>();
        s->config = which;
        s->root = root;
        if (!start_server(ed, *s, cfg)) {
            // A command that could not be started is not tried again for each buffer; the mark
            // lasts until lsp_define_server replaces the configuration.
            cfg.missing = true;
            message_write(ed, "[Cannot start language server %s]", cfg.command.empty() ? cfg.name : cfg.command[0]);
            return nullptr;
        }
        server = s.get();
        c.servers.push_back(std::move(s));
    }
    auto d = std::make_unique<LspDocument>();
    d->buffer = b;
    d->server = server;
    // The name is kept as the buffer has it, for lsp_idle to notice a buffer that now holds
    // another file; the URI is made from the full path.
    d->path = b->file_name;
    d->uri = lsp_file_uri(path);
    d->language = language_of(path, cfg.name);
    // The stamp of the file as it is now, so that only a later write is reported as a save.
    d->disk_mtime = b->disk_stamp.mtime_ns;
    d->disk_size = b->disk_stamp.size;
    LspDocument* doc = d.get();
    c.documents.push_back(std::move(d));
    send_open(ed, *doc);
    return doc;
}

bool refused(LspClient& c, Buffer* b) { return std::find(c.refused.begin(), c.refused.end(), b) != c.refused.end(); }

} // namespace

LspClient::~LspClient() = default;

void LspClient::changed(TextCore&, Buffer& b, const TextChange& ch)
{
    LspDocument* d = find_document(*this, &b);
    if (!d)
        return;
    // Counted before the early returns below, since lsp_await uses the number to tell whether the
    // text changed while it waited, however the change is sent.
    ++d->edits;
    if (d->whole)
        return;
    if (!d->server->utf8) {
        d->whole = true; // columns in UTF-16 need the line's text: the whole text goes
        return;
    }
    LspChange c;
    // The editor counts lines from 1, the protocol from 0. Changes are applied one after another,
    // each range meaning the text as the earlier ones left it, so their order must be kept.
    int64_t l = ch.line - 1;
    LspPosition at{l, ch.offset};
    c.range = {at, at};
    switch (ch.kind) {
    case TextChange::INSERT:
        c.text = ch.text.empty() ? std::string(static_cast<size_t>(std::max(ch.count, 0)), static_cast<char>(ch.c))
                                 : std::string(ch.text);
        // On the buffer's end an insertion makes a line, with its line end.
        if (ed.current_window()->buffer == &b && ed.current_window()->dot_line == b.header)
            c.text += '\n';
        break;
    case TextChange::NEWLINE: c.text = "\n"; break;
    case TextChange::DELETE: c.range.end.character = ch.offset + ch.count; break;
    case TextChange::JOIN: c.range.end = {l + 1, 0}; break;
    case TextChange::REPLACE:
        c.range.end.character = ch.offset + 1;
        c.text = std::string(1, static_cast<char>(ch.c));
        break;
    case TextChange::LINES: {
        // New lines go in at the start of line l as an empty range with text, each with its line
        // end.
        c.range = {{l, 0}, {l, 0}};
        const Line* lp = ch.first;
        for (int32_t i = 0; i < ch.count && lp; ++i, lp = lp->next) {
            c.text.append(lp->text(), static_cast<size_t>(lp->used));
            c.text += '\n';
        }
        break;
    }
    case TextChange::UNLINK: c.range = {{l, 0}, {l + ch.count, 0}}; break;
    }
    // The 64 stands for the wrapping each change needs in the message, so many tiny changes add up
    // as well.
    d->change_bytes += c.text.size() + 64;
    d->size += static_cast<int64_t>(c.text.size());
    d->changes.push_back(std::move(c));
    // So many changes at once (a replace-all) go cheaper as the whole text.
    if (d->change_bytes > std::max<size_t>(1u << 20, static_cast<size_t>(d->size / 2))) {
        d->whole = true;
        d->changes.clear();
        d->change_bytes = 0;
    }
}

void LspClient::cleared(TextCore&, Buffer& b)
{
    if (LspDocument* d = find_document(*this, &b)) {
        ++d->edits;
        // There is no range to describe such a change with, so the queued ones are dropped and the
        // next flush sends the whole text.
        d->whole = true;
        d->changes.clear();
        d->change_bytes = 0;
    }
}

void LspClient::renumbered(TextCore& t, Buffer& b) { cleared(t, b); }

LspClient& lsp_client(Editor& ed)
{
    if (!ed.lsp.client) {
        ed.lsp.client = new LspClient(ed);
        // The client is made at first need and registered as an observer at once; from then on
        // edits reach changed and cleared. lsp_free takes it out again.
        ed.observers.add(ed.lsp.client);
    }
    return *ed.lsp.client;
}

Status lsp_define_server(Editor& ed, const std::string& name, const std::string& command,
                         const std::string& patterns, const std::string& roots)
{
    LspServerConfig cfg;
    cfg.name = name;
    cfg.command = words(command);
    cfg.patterns = words(patterns);
    cfg.roots = words(roots);
    if (name.empty() || cfg.command.empty() || cfg.patterns.empty()) {
        message_write(ed, "[A server needs a name, a command and the files it serves]");
        return Status::False;
    }
    LspClient& c = lsp_client(ed);
    for (LspServerConfig& old : c.configs)
        if (old.name == name) {
            // The entry is replaced in its place, because servers refer to their configuration by
            // its index. A server that is already running goes on, and the new command is used at
            // its next start.
            old = std::move(cfg);
            c.refused.clear();
            return Status::True;
        }
    c.configs.push_back(std::move(cfg));
    // Buffers turned away earlier may fit the new configuration, so they are given another chance.
    c.refused.clear();
    return Status::True;
}

void lsp_poll(Editor& ed, int wait_ms)
{
    LspClient* c = ed.lsp.client;
    ServerProcesses* p = processes(ed);
    if (!c || !p || c->servers.empty())
        return;
    p->pump(wait_ms);
    for (size_t i = 0; i < c->servers.size(); ++i)
        read_server(ed, *c->servers[i]);
}

// Returns how many milliseconds the caller may wait before calling again, or -1 when nothing here
// needs a wake-up.
int lsp_idle(Editor& ed, bool shown)
{
    LspClient* c = ed.lsp.client;
    if (!c || c->configs.empty() || !processes(ed))
        return -1;
    // Documents whose buffer went away or now holds another file.
    for (size_t i = 0; i < c->documents.size();) {
        LspDocument* d = c->documents[i].get();
        // This test must come first: only when the buffer still exists may its file name be read.
        bool gone = !buffer_exists(ed, d->buffer);
        if (gone || d->buffer->file_name != d->path) {
            close_document(ed, *c, d, true);
            // The entry at i is gone and the next one has moved into its place, so i stays.
            continue;
        }
        ++i;
    }
    // A freed buffer's address may be given to a new one, which would then be refused without
    // having been looked at.
    std::erase_if(c->refused, [&](Buffer* b) { return !buffer_exists(ed, b); });
    // The buffers on show are given to their servers.
    for (TextWindow* w = shown ? ed.store.window_list : nullptr; w; w = w->next) {
        Buffer* b = w->buffer;
        if (!b || find_document(*c, b) || refused(*c, b))
            continue;
        if (!attach(ed, b, false))
            c->refused.push_back(b);
    }
    lsp_poll(ed, 0);
    int wait = -1;
    auto now = Clock::now();
    for (auto& d : c->documents) {
        if (!d->whole && d->changes.empty())
            continue;
        // With 40 ms between sendings, a document last sent 25 ms ago asks for a wake-up in 15 ms,
        // while one sent 40 ms ago or longer goes out now.
        auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - d->last_sent).count();
        if (since >= CHANGE_INTERVAL_MS) {
            flush_changes(ed, *d);
        } else {
            int left = CHANGE_INTERVAL_MS - static_cast<int>(since);
            wait = wait < 0 ? left : std::min(wait, left);
        }
    }
    // A buffer written to its file since: the server hears of it.
    for (auto& d : c->documents) {
        const FileStamp& st = d->buffer->disk_stamp;
        if (st.mtime_ns == d->disk_mtime && st.size == d->disk_size)
            continue;
        d->disk_mtime = st.mtime_ns;
        d->disk_size = st.size;
        if (st.known && st.exists && !(d->buffer->flags & BUF_CHANGED)) {
            // Changes still queued go first, so that the server has the saved text when it hears
            // of the save.
            flush_changes(ed, *d);
            send(ed, *d->server, lsp_notification("textDocument/didSave", document_params(d->uri)));
        }
    }
    update_count(ed);
    // While a server works, its output is looked for now and then even
    // where the host cannot wake on it.
    for (auto& s : c->servers)
        if (s->state == LspServer::STARTING || !s->pending.empty())
            wait = wait < 0 ? 50 : std::min(wait, 50);
    return wait;
}

LspDocument* lsp_document(Editor& ed, bool say)
{
    Buffer* b = ed.current_buffer();
    LspClient& c = lsp_client(ed);
    if (LspDocument* d = find_document(c, b)) {
        if (d->server->state != LspServer::ENDED)
            return d;
        if (say)
            message_write(ed, "[Language server %s has ended]", c.configs[d->server->config].name);
        return nullptr;
    }
    LspDocument* d = attach(ed, b, say);
    // A silent try that failed is noted, so that lsp_idle does not repeat it; when the user asked,
    // the message is enough.
    if (!d && !say)
        c.refused.push_back(b);
    return d;
}

std::shared_ptr<LspReply> lsp_send_request(Editor& ed, LspDocument& doc, const std::string& method,
                                           const std::string& params)
{
    // The server must have the present text, or the positions in the request and in its answer
    // would belong to an older one.
    flush_changes(ed, doc);
    LspServer& s = *doc.server;
    int64_t id = s.next_id++;
    auto reply = std::make_shared<LspReply>();
    // Entered before sending, so that the answer finds its place whenever it is read.
    s.pending[id] = reply;
    send(ed, s, lsp_request(id, method, params));
    return reply;
}

Status lsp_await(Editor& ed, LspDocument& doc, const std::shared_ptr<LspReply>& reply, uint64_t edits)
{
    LspServer* s = doc.server;
    Buffer* b = doc.buffer;
    // Copied, since the messages below need it after waiting, when the document may have changed
    // or gone.
    const std::string name = ed.lsp.client->configs[s->config].name;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ed.lsp.timeout_ms, 0));
    bool live = ed.host.input_is_live();
    // Gives up on the request. Without its entry in pending, a late answer is dropped by
    // handle_message. The server is told only when it is READY; while it is starting, the request
    // may still be held and has not been seen.
    auto forget = [&] {
        for (auto it = s->pending.begin(); it != s->pending.end(); ++it)
            if (it->second == reply) {
                if (s->state == LspServer::READY)
                    send(ed, *s, lsp_notification("$/cancelRequest", cancel_params(it->first)));
                s->pending.erase(it);
                break;
            }
    };
    while (!reply->arrived) {
        if (reply->lost) {
            message_write(ed, "[%s ended before it answered]", name);
            return Status::False;
        }
        if (live && ed.host.typeahead()) {
            forget(); // a key typed meanwhile wins
            return Status::False;
        }
        if (Clock::now() >= deadline) {
            forget();
            message_write(ed, "[%s did not answer]", name);
            return Status::False;
        }
        // Output is read in steps of up to 10 ms, so a key, the end of the server and the deadline
        // are noticed soon.
        lsp_poll(ed, 10);
    }
    // The document may have gone with its buffer while waiting.
    LspDocument* still = find_document(*ed.lsp.client, b);
    // The order matters: doc may be read only once it is known to be still the document of this
    // buffer. An answer for an older text is refused, as its positions may no longer fit.
    if (still != &doc || doc.edits != edits) {
        message_write(ed, "[The answer of %s came after the text changed]", name);
        return Status::False;
    }
    if (!reply->message.error.empty()) {
        message_write(ed, "[%s: %s]", name, reply->message.error);
        return Status::False;
    }
    return Status::True;
}

void lsp_shutdown(Editor& ed)
{
    LspClient* c = ed.lsp.client;
    ServerProcesses* p = processes(ed);
    if (!c || !p)
        return;
    // Only a server that is ready is asked to leave; one still starting is
    // stopped at once, as waiting for it would only hold up the exit.
    std::vector<const LspServer*> asked;
    for (auto& s : c->servers) {
        if (s->state != LspServer::READY)
            continue;
        // These requests get no entry in pending, as nobody reads the answers.
        send_now(ed, *s, lsp_request(s->next_id++, "shutdown", "null"));
        send_now(ed, *s, lsp_notification("exit", "null"));
        asked.push_back(s.get());
    }
    // A moment for them to go on their own.
    auto deadline = Clock::now() + std::chrono::milliseconds(300);
    // Waits at most 300 ms and ends sooner when all the asked servers are gone. Output is read and
    // thrown away meanwhile, so that a server does not hang on a full pipe instead of leaving.
    while (!asked.empty()) {
        bool any = false;
        for (const LspServer* s : asked)
            if (s->process >= 0 && p->running(s->process, nullptr))
                any = true;
        if (!any || Clock::now() >= deadline)
            break;
        p->pump(10);
        std::string drop_out, drop_err;
        for (auto& s : c->servers)
            if (s->process >= 0)
                p->receive(s->process, drop_out, drop_err);
    }
    // Whatever is still running is stopped, including servers that were never asked. A process of
    // -1 then keeps read_server from touching it.
    for (auto& s : c->servers) {
        if (s->process >= 0)
            p->stop(s->process);
        s->process = -1;
        s->state = LspServer::ENDED;
    }
}

void lsp_free(Editor& ed)
{
    // Taken out of the observers before it is deleted, or the next edit would call an object that
    // is gone.
    if (ed.lsp.client)
        ed.observers.remove(ed.lsp.client);
    delete ed.lsp.client;
    ed.lsp.client = nullptr;
    ed.lsp.marks.clear();
}

LspPosition lsp_point_position(Editor& ed, const LspServer& s)
{
    TextWindow* w = ed.current_window();
    LspPosition p;
    p.line = line_number(w->buffer, w->dot_line) - 1;
    p.character = w->dot_offset;
    if (!s.utf8) {
        const Line* lp = w->dot_line;
        int64_t units = 0;
        for (int32_t i = 0; i < w->dot_offset && i < lp->used;) {
            unsigned char c = lp->at(i);
            // The first byte of a UTF-8 character tells its length; a stray continuation byte
            // counts as one character. Characters of four bytes take two UTF-16 units, others one:
            // after characters of 1, 2 and 4 bytes, offset 7 becomes column 4.
            int len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            units += len == 4 ? 2 : 1;
            i += len;
        }
        p.character = units;
    }
    return p;
}

Line* lsp_line_at(Buffer* b, const LspServer& s, LspPosition p, int32_t& offset)
{
    Line* lp = line_at_number(b, static_cast<int32_t>(std::min<int64_t>(p.line + 1, INT32_MAX)));
    // A line past the end is taken as the end of the last line, since a server's position may be
    // ahead of the text. Only an empty buffer gives back the header, with offset 0.
    if (lp == b->header) {
        lp = b->last_line();
        offset = lp == b->header ? 0 : lp->used;
        return lp;
    }
    if (s.utf8) {
        // A column past the end of the line is cut to the line's length.
        offset = static_cast<int32_t>(std::min<int64_t>(p.character, lp->used));
        return lp;
    }
    int64_t units = 0;
    int32_t i = 0;
    // The reverse of the count in lsp_point_position. A column in the middle of a surrogate pair
    // moves past the whole character: column 1 before a four-byte character gives offset 4. The
    // cut to used protects against a character broken off at the line's end.
    while (i < lp->used && units < p.character) {
        unsigned char c = lp->at(i);
        int len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        units += len == 4 ? 2 : 1;
        i = std::min<int32_t>(int32_t{lp->used}, i + len);
    }
    offset = i;
    return lp;
}

std::string lsp_file_uri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c))
            out += static_cast<char>(c);
        else {
            // Other bytes are written as a percent sign and two hex digits, byte by byte, so a
            // space, 0x20, becomes %20 and a colon, 0x3A, becomes %3A.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string lsp_uri_path(const std::string& uri)
{
    // Other schemes have no path on this machine and give an empty string, which callers must
    // expect.
    if (uri.compare(0, 7, "file://") != 0)
        return "";
    std::string out;
    for (size_t i = 7; i < uri.size(); ++i) {
        // Both digits are checked before std::stoi, which would throw on anything else. A percent
        // sign without two hex digits after it is kept as an ordinary character.
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

} // namespace kavro
