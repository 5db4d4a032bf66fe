// A language server for the tests: it keeps the text it is sent, applying
// each change as a server must, and answers from it. Its first argument
// chooses how it misbehaves:
//   normal     answers everything
//   silent     answers nothing (initialize included)
//   garbage    writes bytes that are no message before each answer
//   huge       answers hover with 50 MB of text
//   reorder    answers an earlier request again before each answer
//   die        ends when the first request after initialize comes
//   bytewise   writes its output one byte at a time
//   utf16      counts columns in UTF-16 code units
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

using json = nlohmann::json;

namespace {

// Set once by main(). An unknown name matches none of the comparisons below and so acts as normal.
std::string mode = "normal";
// The text of each document by its uri. Nothing removes an entry, and looking up an unknown uri
// makes an empty one.
std::map<std::string, std::string> docs;
int saves = 0;

void write_all(const std::string& out)
{
    // The pause after each opening brace gives the reader time to wake with only part of a message
    // in hand.
    if (mode == "bytewise") {
        for (char c : out) {
            (void)!::write(1, &c, 1);
            if (c == '{')
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return;
    }
    size_t done = 0;
    // A pipe may take fewer bytes than offered, so the loop goes on from done.
    while (done < out.size()) {
        ssize_t n = ::write(1, out.data() + done, out.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// The length counts the bytes of the body, so é counts as two. dump() throws on strings that are
// not UTF-8, so the texts sent back must be UTF-8.
void send(const json& j)
{
    std::string body = j.dump();
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // Two header blocks without a usable length, each closed by an empty line, so a reader can
    // drop them and still find the real header. Notifications get them too.
    if (mode == "garbage")
        out = "this is not a header\r\n\r\nContent-Length: x\r\n\r\n" + out;
    // Out of order: an answer to an earlier request (long answered or
    // given up) comes before each one.
    if (mode == "reorder" && j.contains("id") && !j.contains("method") && j["id"].is_number() && j["id"] != 1) {
        // The answer to id 3 is preceded by one to id 2, whose "stale" would show if the client
        // took answers by arrival and not by id.
        json stale = {{"jsonrpc", "2.0"}, {"id", j["id"].get<long>() - 1}, {"result", {{"contents", "stale"}}}};
        std::string b = stale.dump();
        // Written directly, since send() would put a stale answer before this one as well, and so
        // on down to id 1.
        write_all("Content-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b);
    }
    write_all(out);
}

// A line and a column (bytes, or UTF-16 units) as an offset in the text.
size_t offset_of(const std::string& text, const json& pos)
{
    long line = pos.value("line", 0L), col = pos.value("character", 0L);
    // Stepping past each line end leaves i on the first byte of the wanted line, or at the end of
    // a text with fewer lines.
    size_t i = 0;
    for (long l = 0; l < line && i < text.size(); ++i)
        if (text[i] == '\n')
            ++l;
    if (mode != "utf16")
        return std::min(text.size(), i + static_cast<size_t>(col));
    long units = 0;
    // The lead byte tells a character's length, and a four-byte character is two units: in "é😀"
    // column 3 comes after 2 + 4 bytes, at offset 6.
    while (i < text.size() && text[i] != '\n' && units < col) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        units += len == 4 ? 2 : 1;
        i += static_cast<size_t>(len);
    }
    return i;
}

json position_of(const std::string& text, size_t off)
{
    long line = 0;
    size_t start = 0;
    for (size_t i = 0; i < off && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    long col = static_cast<long>(off - start);
    if (mode == "utf16") {
        col = 0;
        // Continuation bytes are skipped, so a character counts at its lead byte: two units from
        // 0xF0 up, otherwise one.
        for (size_t i = start; i < off; ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                col += static_cast<unsigned char>(text[i]) >= 0xF0 ? 2 : 1;
    }
    return {{"line", line}, {"character", col}};
}

// Grows from off both ways, so an offset just behind a word still finds it; with no word character
// on either side the result is empty. off must not exceed the text size.
std::string word_at(const std::string& text, size_t off)
{
    auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    size_t a = off, b = off;
    while (a > 0 && is_word(text[a - 1]))
        --a;
    while (b < text.size() && is_word(text[b]))
        ++b;
    return text.substr(a, b - a);
}

// Runs after each open or change and sends the full list, which replaces the one before. A text
// without "bad" sends an empty list, and that clears the old errors.
void publish(const std::string& uri)
{
    const std::string& text = docs[uri];
    json list = json::array();
    for (size_t at = text.find("bad"); at != std::string::npos; at = text.find("bad", at + 1))
        list.push_back({{"range", {{"start", position_of(text, at)}, {"end", position_of(text, at + 3)}}},
                        {"severity", 1},
                        {"message", "bad is not allowed"}});
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", uri}, {"diagnostics", list}}}});
}

void answer(const json& m)
{
    std::string method = m.value("method", "");
    // The conditional yields a temporary, which the const reference keeps alive until answer()
    // returns.
    const json& params = m.contains("params") ? m["params"] : json::object();
    json id = m.contains("id") ? m["id"] : json();
    auto reply = [&](const json& result) { send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}); };
    if (method == "initialize") {
        json caps = {{"hoverProvider", true}, {"definitionProvider", true}, {"textDocumentSync", 2}};
        // UTF-16 is the protocol's default, so that mode names no encoding; the others must name
        // UTF-8 because their columns are bytes.
        if (mode != "utf16")
            caps["positionEncoding"] = "utf-8";
        reply({{"capabilities", caps}, {"serverInfo", {{"name", "fake"}}}});
        return;
    }
    if (method == "textDocument/didOpen") {
        std::string uri = params["textDocument"]["uri"];
        docs[uri] = params["textDocument"]["text"];
        publish(uri);
        return;
    }
    if (method == "textDocument/didChange") {
        std::string uri = params["textDocument"]["uri"];
        std::string& text = docs[uri];
        // Changes apply in order, each range being read against the text the change before it
        // left.
        for (const json& c : params["contentChanges"]) {
            if (!c.contains("range")) {
                text = c["text"];
                continue;
            }
            size_t a = offset_of(text, c["range"]["start"]), b = offset_of(text, c["range"]["end"]);
            // An end at or before the start inserts at a; the plain difference would wrap round to
            // a huge length.
            text.replace(a, b > a ? b - a : 0, c["text"].get<std::string>());
        }
        publish(uri);
        return;
    }
    if (method == "textDocument/didSave") {
        ++saves;
        return;
    }
    if (method == "fake/saves") {
        reply(saves);
        return;
    }
    if (method == "shutdown") {
        reply(nullptr);
        return;
    }
    if (method == "exit")
        std::exit(0);
    if (id.is_null())
        return; // other notifications
    // Stands after initialize, fake/saves and shutdown, which are therefore still answered in this
    // mode.
    if (mode == "die")
        std::exit(3);
    std::string uri = params.contains("textDocument") ? params["textDocument"].value("uri", "") : "";
    const std::string& text = docs[uri];
    size_t at = params.contains("position") ? offset_of(text, params["position"]) : 0;
    if (method == "fake/text") {
        reply(text);
    } else if (method == "textDocument/hover") {
        if (mode == "huge")
            reply({{"contents", std::string(50u << 20, 'h')}});
        else
            reply({{"contents", {{"kind", "plaintext"}, {"value", "int " + word_at(text, at)}}}});
    } else if (method == "textDocument/definition") {
        std::string w = word_at(text, at);
        // Takes the first "int " followed by the word, even as the start of a longer name; def + 4
        // steps over "int " to the name.
        size_t def = text.find("int " + w);
        if (def == std::string::npos)
            reply(json::array());
        else
            reply({{{"uri", uri}, {"range", {{"start", position_of(text, def + 4)}, {"end", position_of(text, def + 4)}}}}});
    } else if (method == "textDocument/completion") {
        reply({{"isIncomplete", false}, {"items", {{{"label", "alpha"}}, {{"label", "alphabet"}}, {{"label", "beta"}}}}});
    } else if (method == "textDocument/rename") {
        std::string w = word_at(text, at);
        json edits = json::object();
        // Edits go to every document held, not just the one asked about, and all positions refer
        // to the texts before any edit. The check for an empty word matters, as find() would match
        // it without ever moving on.
        for (const auto& [u, t] : docs) {
            json list = json::array();
            for (size_t p = t.find(w); !w.empty() && p != std::string::npos; p = t.find(w, p + w.size()))
                list.push_back({{"range", {{"start", position_of(t, p)}, {"end", position_of(t, p + w.size())}}},
                                {"newText", params.value("newName", "")}});
            edits[u] = list;
        }
        reply({{"changes", edits}});
    } else {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32601}, {"message", "unknown method " + method}}}});
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        mode = argv[1];
#ifdef _WIN32
    _setmode(0, _O_BINARY); // the framing counts bytes: no line-end translation
    _setmode(1, _O_BINARY);
#endif
    std::string in;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(0, buf, sizeof buf);
        // The end of the input ends the server, so it goes away with its client even without an
        // exit message.
        if (n <= 0)
            return 0;
        in.append(buf, static_cast<size_t>(n));
        // One read may bring several messages or part of one; what is incomplete stays in the
        // buffer for the next read.
        for (;;) {
            size_t end = in.find("\r\n\r\n");
            if (end == std::string::npos)
                break;
            // Reads the number behind the first colon, so Content-Length has to be the first
            // header.
            size_t len = std::stoul(in.substr(in.find(':') + 1, end));
            if (in.size() < end + 4 + len)
                break;
            json m = json::parse(in.substr(end + 4, len), nullptr, false);
            in.erase(0, end + 4 + len);
            // The message is already removed from the buffer here. A silent server thus keeps
            // draining its input, but ignores exit too and ends only when that input closes.
            if (mode == "silent" || m.is_discarded())
                continue;
            answer(m);
        }
    }
}
