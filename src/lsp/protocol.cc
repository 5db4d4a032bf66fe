/*
 * Translates between JSON-RPC text and the plain structs the commands work with. Outgoing, the
 * _params functions build the params, and lsp_request, lsp_notification and lsp_response put such
 * text into an envelope as it stands. Incoming, parse_message has to come first: it sorts the
 * message by kind and stores the parsed tree in it, and the result_ and notification_ functions
 * then pick their values out of that tree. The small readers answer a missing or mistyped member
 * with a null pointer or a default, so odd input ends as an empty result.
 */
#include "lsp/protocol.h"

#include <nlohmann/json.hpp>

namespace kavro {

using json = nlohmann::json;

namespace {

// Casts the stored pointer back, so the type must be the one parse_message put there. A message
// without a tree yields a shared null value, in which member finds nothing, and the readers need
// no test of their own.
const json& root(const LspMessage& m)
{
    static const json none;
    return m.json ? *static_cast<const json*>(m.json.get()) : none;
}

// The pointer leads into j and is good only as long as j is. Null means the key is absent or j is
// no object; a key whose value is JSON null still gives a pointer.
const json* member(const json& j, const char* key)
{
    if (!j.is_object())
        return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// Follows the keys inward and gives up at the first that is missing, including when a value on the
// way is not an object.
const json* path(const json& j, std::initializer_list<const char*> keys)
{
    const json* at = &j;
    for (const char* k : keys)
        if (!(at = member(*at, k)))
            return nullptr;
    return at;
}

// Servers may write whole numbers with a fraction, so 3.0 is taken as 3. Anything that is not a
// number, the string "5" included, gives the default.
int64_t integer(const json* j, int64_t dflt = 0)
{
    if (!j || !j->is_number())
        return dflt;
    if (j->is_number_integer())
        return j->get<int64_t>();
    return static_cast<int64_t>(j->get<double>());
}

std::string text(const json* j)
{
    return j && j->is_string() ? j->get<std::string>() : std::string();
}

// Writes compact JSON. With the replace handler, bytes that are not valid UTF-8 become U+FFFD; by
// default the library would throw, and the _params functions call this outside guarded.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

LspPosition position(const json* j)
{
    LspPosition p;
    if (j) {
        // Negative numbers are raised to 0, so the code that looks up lines and columns does not
        // meet them.
        p.line = std::max<int64_t>(0, integer(member(*j, "line")));
        p.character = std::max<int64_t>(0, integer(member(*j, "character")));
    }
    return p;
}

LspRange range(const json* j)
{
    LspRange r;
    if (j) {
        r.start = position(member(*j, "start"));
        r.end = position(member(*j, "end"));
    }
    return r;
}

json position_json(LspPosition p) { return json{{"line", p.line}, {"character", p.character}}; }
json range_json(const LspRange& r) { return json{{"start", position_json(r.start)}, {"end", position_json(r.end)}}; }

// A null result, a missing list or one that is not an array gives no edits. Elements that are not
// objects are skipped and the rest are kept in order.
std::vector<LspTextEdit> edits(const json* list)
{
    std::vector<LspTextEdit> out;
    if (!list || !list->is_array())
        return out;
    for (const json& e : *list) {
        if (!e.is_object())
            continue;
        out.push_back({range(member(e, "range")), text(member(e, "newText"))});
    }
    return out;
}

// A LocationLink has two target ranges; the selection range is preferred because it covers the
// name itself, while targetRange spans the whole definition. A null result is no object and adds
// nothing.
void add_location(std::vector<LspLocation>& out, const json& j)
{
    if (!j.is_object())
        return;
    // A Location, or a LocationLink.
    if (const json* uri = member(j, "uri"))
        out.push_back({text(uri), range(member(j, "range"))});
    else if (const json* target = member(j, "targetUri"))
        out.push_back({text(target), range(member(j, member(j, "targetSelectionRange") ? "targetSelectionRange"
                                                                                      : "targetRange"))});
}

// Hover contents: a string, a MarkedString, MarkupContent or a list of them.
void add_hover_text(std::string& out, const json& j)
{
    // An array's elements append themselves to out through the recursion, so piece stays empty for
    // the array itself. Pieces are joined by one newline and empty ones leave no gap: "int x"
    // followed by an object with the value "doc" gives "int x\ndoc".
    std::string piece;
    if (j.is_string())
        piece = j.get<std::string>();
    else if (j.is_object())
        piece = text(member(j, "value"));
    else if (j.is_array())
        for (const json& e : j)
            add_hover_text(out, e);
    if (!piece.empty()) {
        if (!out.empty())
            out += "\n";
        out += piece;
    }
}

// Runs a reader; nothing the library may throw on odd input leaves this module.
template <typename T, typename F> T guarded(F&& f)
{
    try {
        return f();
    } catch (...) {
        // The caller gets an empty string, an empty list or false, the same as when the member was
        // not there.
        return T{};
    }
}

} // namespace

// Tells the kinds apart by two members: a method with an id is a request, a method alone a
// notification, an id alone a response. A null id beside a method counts as no id. On failure why
// is set and m stays as freshly reset.
bool parse_message(std::string_view body, LspMessage& m, std::string& why)
{
    m = LspMessage{};
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // catches together with arrays and bare values.
    auto j = std::make_shared<json>(json::parse(body.begin(), body.end(), nullptr, false));
    if (j->is_discarded() || !j->is_object()) {
        why = "a message that is not a JSON object";
        return false;
    }
    const json* id = member(*j, "id");
    const json* method = member(*j, "method");
    if (method && !method->is_string()) {
        why = "a method that is not a string";
        return false;
    }
    if (id && !id->is_null()) {
        m.id = integer(id, 0);
        // An id may be a string, for which the numeric form is 0. The exact JSON is kept as well,
        // quotes included, in the form lsp_response expects for its id.
        m.id_text = dump(*id);
    }
    if (method) {
        m.method = method->get<std::string>();
        m.kind = id && !id->is_null() ? LspMessage::REQUEST : LspMessage::NOTIFICATION;
    } else if (id) {
        m.kind = LspMessage::RESPONSE;
        // An error without a message text becomes its code, such as "error -32601", so m.error is
        // not left empty when the response carries an error.
        if (const json* err = member(*j, "error")) {
            m.error = text(member(*err, "message"));
            if (m.error.empty())
                m.error = "error " + std::to_string(integer(member(*err, "code")));
        }
    } else {
        why = "a message without an id or a method";
        return false;
    }
    // The tree is handed over last. id and method point into it and stay good until here, and the
    // message owns it from now on.
    m.json = std::move(j);
    return true;
}

// The method is escaped, but the params go in as they are and must already be valid JSON. Empty
// params become {}: id 7 and "shutdown" give
// {"jsonrpc":"2.0","id":7,"method":"shutdown","params":{}}.
std::string lsp_request(int64_t id, std::string_view method, std::string_view params_json)
{
    std::string out = "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) + ",\"method\":";
    append_json_string(out, method);
    out += ",\"params\":";
    out += params_json.empty() ? std::string_view("{}") : params_json;
    out += "}";
    return out;
}

std::string lsp_notification(std::string_view method, std::string_view params_json)
{
    std::string out = "{\"jsonrpc\":\"2.0\",\"method\":";
    append_json_string(out, method);
    out += ",\"params\":";
    out += params_json.empty() ? std::string_view("{}") : params_json;
    out += "}";
    return out;
}

// Both arguments are JSON already, so a string id has to come with its quotes. An empty result is
// sent as null, because a successful response must have a result member.
std::string lsp_response(std::string_view id_json, std::string_view result_json)
{
    std::string out = "{\"jsonrpc\":\"2.0\",\"id\":";
    out += id_json;
    out += ",\"result\":";
    out += result_json.empty() ? std::string_view("null") : result_json;
    out += "}";
    return out;
}

// The capabilities tell the server which forms of answer the readers below can take: linkSupport
// allows LocationLink, and without snippetSupport completions come as plain text. UTF-8 is named
// first as the preferred position encoding.
std::string initialize_params(int64_t pid, const std::string& root_uri)
{
    json sync = {{"dynamicRegistration", false}, {"didSave", true}, {"willSave", false}};
    json caps = {
        {"general", {{"positionEncodings", {"utf-8", "utf-16"}}}},
        {"textDocument",
         {{"synchronization", sync},
          {"definition", {{"linkSupport", true}}},
          {"references", json::object()},
          {"hover", {{"contentFormat", {"plaintext"}}}},
          {"completion", {{"completionItem", {{"snippetSupport", false}}}}},
          {"rename", {{"prepareSupport", false}}},
          {"formatting", json::object()},
          {"rangeFormatting", json::object()},
          {"publishDiagnostics", {{"relatedInformation", false}}}}},
        {"window", {{"workDoneProgress", false}}},
        {"workspace", {{"configuration", false}, {"workspaceFolders", false}}},
        // The name servers used before positionEncodings came.
        {"offsetEncoding", {"utf-8", "utf-16"}},
    };
    // A pid that is not positive and an empty root are sent as null, which the protocol reads as
    // no parent process and no open folder.
    json p = {{"processId", pid > 0 ? json(pid) : json()},
              {"clientInfo", {{"name", "Kavrowrite"}}},
              {"rootUri", root_uri.empty() ? json() : json(root_uri)},
              {"capabilities", caps}};
    return dump(p);
}

// Appends s as a quoted JSON string, straight into out and without building a JSON value, since
// whole documents pass through here. The output is valid UTF-8 whatever bytes come in.
void append_json_string(std::string& out, std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    // Room for the text and its two quotes; escapes may still make the string grow further.
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            // The common run of plain characters in one piece.
            size_t j = i + 1;
            while (j < s.size()) {
                unsigned char d = static_cast<unsigned char>(s[j]);
                if (d < 0x20 || d >= 0x80 || d == '"' || d == '\\')
                    break;
                ++j;
            }
            out.append(s.data() + i, j - i);
            i = j;
            continue;
        }
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            ++i;
            continue;
        }
        // A whole UTF-8 sequence is copied; anything else becomes U+FFFD.
        int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        // Bytes from 0xF5 up would otherwise be taken for three-byte leads by the c >= 0xE0 test
        // above.
        if (c >= 0xF5)
            len = 0;
        bool whole = len > 0 && i + static_cast<size_t>(len) <= s.size();
        for (int k = 1; whole && k < len; ++k)
            whole = (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) == 0x80;
        // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one from 0xA0
        // up would encode a surrogate. Neither is valid UTF-8.
        if (whole && len == 3) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            whole = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
        }
        // The same for four bytes: 0xF0 with a second byte below 0x90 is overlong, and 0xF4 with
        // one from 0x90 up lies beyond U+10FFFF.
        if (whole && len == 4) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            whole = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
        }
        if (whole) {
            out.append(s.data() + i, static_cast<size_t>(len));
            i += static_cast<size_t>(len);
        } else {
            // Only one byte is passed over, so reading resumes at the very next one. A text cut
            // off after E2 82 ends in two replacement characters, one for each byte.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}

std::string did_open_params(const std::string& uri, const std::string& language, int64_t version,
                            std::string_view body)
{
    std::string out = "{\"textDocument\":{\"uri\":";
    append_json_string(out, uri);
    out += ",\"languageId\":";
    append_json_string(out, language);
    out += ",\"version\":" + std::to_string(version) + ",\"text\":";
    append_json_string(out, body);
    out += "}}";
    return out;
}

std::string did_change_params(const std::string& uri, int64_t version, const std::vector<LspChange>& changes)
{
    std::string out = "{\"textDocument\":{\"uri\":";
    append_json_string(out, uri);
    out += ",\"version\":" + std::to_string(version) + "},\"contentChanges\":[";
    bool first = true;
    // The order is kept, because the protocol applies each change to the text the one before it
    // produced.
    for (const LspChange& c : changes) {
        if (!first)
            out += ',';
        first = false;
        out += '{';
        // A change without a range means that its text replaces the whole document.
        if (!c.whole)
            out += "\"range\":" + dump(range_json(c.range)) + ",";
        out += "\"text\":";
        append_json_string(out, c.text);
        out += '}';
    }
    out += "]}";
    return out;
}

std::string document_params(const std::string& uri) { return dump(json{{"textDocument", {{"uri", uri}}}}); }

std::string position_params(const std::string& uri, LspPosition p)
{
    return dump(json{{"textDocument", {{"uri", uri}}}, {"position", position_json(p)}});
}

// Asks for the declaration as well, so it appears in the listing beside the uses.
std::string references_params(const std::string& uri, LspPosition p)
{
    return dump(json{{"textDocument", {{"uri", uri}}},
                     {"position", position_json(p)},
                     {"context", {{"includeDeclaration", true}}}});
}

std::string rename_params(const std::string& uri, LspPosition p, const std::string& new_name)
{
    return dump(json{{"textDocument", {{"uri", uri}}}, {"position", position_json(p)}, {"newName", new_name}});
}

// With r null no range is written, as the request for a whole document wants it; rangeFormatting
// needs one.
std::string formatting_params(const std::string& uri, int tab_size, bool spaces, const LspRange* r)
{
    json p = {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", tab_size}, {"insertSpaces", spaces}}}};
    if (r)
        p["range"] = range_json(*r);
    return dump(p);
}

std::string cancel_params(int64_t id) { return dump(json{{"id", id}}); }

bool is_json(std::string_view s) { return !json::parse(s.begin(), s.end(), nullptr, false).is_discarded(); }

// Adds textDocument and position only where they are absent, so what the user wrote wins. Valid
// JSON that is not an object, such as [1], has no place for them and is returned unchanged.
std::string with_document(std::string_view params, const std::string& uri, LspPosition p)
{
    return guarded<std::string>([&] {
        json j = json::parse(params.begin(), params.end(), nullptr, false);
        if (!j.is_object())
            return std::string(params);
        if (!j.contains("textDocument"))
            j["textDocument"] = {{"uri", uri}};
        if (!j.contains("position"))
            j["position"] = position_json(p);
        return dump(j);
    });
}

// A response without a result, such as an error, reads as "null", just like one whose result is
// null.
std::string result_json(const LspMessage& m)
{
    return guarded<std::string>([&] {
        const json* r = member(root(m), "result");
        return r ? dump(*r) : std::string("null");
    });
}

// False means UTF-16, the protocol's default when a server names no encoding. The older
// offsetEncoding is looked for both beside the capabilities and inside them.
bool server_wants_utf8(const LspMessage& m)
{
    return guarded<bool>([&] {
        const json* caps = path(root(m), {"result", "capabilities"});
        if (!caps)
            return false;
        if (text(member(*caps, "positionEncoding")) == "utf-8")
            return true;
        // The older name some servers answer with.
        return text(path(root(m), {"result", "offsetEncoding"})) == "utf-8" ||
               text(member(*caps, "offsetEncoding")) == "utf-8";
    });
}

std::string server_capabilities(const LspMessage& m)
{
    return guarded<std::string>([&] {
        std::string names;
        const json* caps = path(root(m), {"result", "capabilities"});
        if (!caps || !caps->is_object())
            return names;
        for (auto it = caps->begin(); it != caps->end(); ++it) {
            // An explicit false means not offered. Any other value, an object of options for
            // instance, is listed.
            if (it->is_boolean() && !it->get<bool>())
                continue;
            std::string name = it.key();
            // Shortens "hoverProvider" to "hover". The length test leaves a key that is just
            // "Provider" alone, which would otherwise become empty.
            if (name.size() > 8 && name.compare(name.size() - 8, 8, "Provider") == 0)
                name.resize(name.size() - 8);
            names += (names.empty() ? "" : " ") + name;
        }
        return names;
    });
}

std::string server_name(const LspMessage& m)
{
    return guarded<std::string>([&] { return text(path(root(m), {"result", "serverInfo", "name"})); });
}

std::vector<LspLocation> result_locations(const LspMessage& m)
{
    return guarded<std::vector<LspLocation>>([&] {
        std::vector<LspLocation> out;
        const json* r = member(root(m), "result");
        if (!r)
            return out;
        // The result may be one location, a list of them or null; all three end as a list, empty
        // for null.
        if (r->is_array())
            for (const json& e : *r)
                add_location(out, e);
        else
            add_location(out, *r);
        return out;
    });
}

std::string result_hover(const LspMessage& m)
{
    return guarded<std::string>([&] {
        std::string out;
        if (const json* c = path(root(m), {"result", "contents"}))
            add_hover_text(out, *c);
        return out;
    });
}

std::vector<LspCompletion> result_completions(const LspMessage& m)
{
    return guarded<std::vector<LspCompletion>>([&] {
        std::vector<LspCompletion> out;
        const json* r = member(root(m), "result");
        // The answer is either the list itself or an object holding it under "items".
        if (r && r->is_object())
            r = member(*r, "items");
        if (!r || !r->is_array())
            return out;
        for (const json& item : *r) {
            if (!item.is_object())
                continue;
            LspCompletion c;
            c.label = text(member(item, "label"));
            c.insert = text(member(item, "insertText"));
            if (const json* e = member(item, "textEdit"); e && e->is_object()) {
                c.has_edit = true;
                const json* rg = member(*e, "range");
                if (!rg)
                    rg = member(*e, "replace"); // an InsertReplaceEdit
                c.edit = {range(rg), text(member(*e, "newText"))};
                // An edit overrides insertText, so the label set below shows what the edit will
                // put in.
                c.insert = c.edit.text;
            }
            // The label is the last resort, for items that give neither an edit text nor an
            // insertText.
            if (c.insert.empty())
                c.insert = c.label;
            // The label may carry decorations around the name (clangd puts a
            // blank or a bullet before it); the list shows what is inserted.
            c.label = c.insert;
            // An item without any text could be neither shown nor inserted, so it is dropped.
            if (!c.label.empty())
                out.push_back(std::move(c));
        }
        return out;
    });
}

std::vector<LspTextEdit> result_edits(const LspMessage& m)
{
    return guarded<std::vector<LspTextEdit>>([&] { return edits(member(root(m), "result")); });
}

// Gathers the edits by file from both forms a workspace edit can take: the changes map, keyed by
// URI, and the documentChanges list.
std::vector<std::pair<std::string, std::vector<LspTextEdit>>> result_workspace_edit(const LspMessage& m)
{
    using Out = std::vector<std::pair<std::string, std::vector<LspTextEdit>>>;
    return guarded<Out>([&] {
        Out out;
        const json* r = member(root(m), "result");
        if (!r)
            return out;
        if (const json* changes = member(*r, "changes"); changes && changes->is_object())
            for (auto it = changes->begin(); it != changes->end(); ++it)
                out.emplace_back(it.key(), edits(&*it));
        // Entries without a textDocument, such as those that create or delete a file, carry no
        // text edits and are passed over.
        if (const json* docs = member(*r, "documentChanges"); docs && docs->is_array())
            for (const json& d : *docs)
                if (const json* uri = path(d, {"textDocument", "uri"}))
                    out.emplace_back(text(uri), edits(member(d, "edits")));
        return out;
    });
}

// Replaces out with the new list. An empty list is a valid report, by which the server withdraws
// its earlier diagnostics, so the return value depends on the URI and not on the number found.
bool notification_diagnostics(const LspMessage& m, std::string& uri, std::vector<LspDiagnostic>& out)
{
    return guarded<bool>([&] {
        const json* params = member(root(m), "params");
        if (!params)
            return false;
        uri = text(member(*params, "uri"));
        out.clear();
        const json* list = member(*params, "diagnostics");
        if (list && list->is_array())
            for (const json& d : *list) {
                if (!d.is_object())
                    continue;
                LspDiagnostic x;
                x.range = range(member(d, "range"));
                // Severity is optional in the protocol. A missing one, or one outside 1 to 4, is
                // treated as an error.
                x.severity = static_cast<int>(integer(member(d, "severity"), 1));
                if (x.severity < 1 || x.severity > 4)
                    x.severity = 1;
                x.message = text(member(d, "message"));
                out.push_back(std::move(x));
            }
        return !uri.empty();
    });
}

// Reads params.message, where the protocol's log and show-message notifications carry their text;
// empty when there is none.
std::string notification_text(const LspMessage& m)
{
    return guarded<std::string>([&] { return text(path(root(m), {"params", "message"})); });
}

} // namespace kavro
