#pragma once
// The language-server messages the client sends and reads, as plain
// values. The JSON library is used here and nowhere else.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// Zero-based; `character` counts in the units the server and the client
// agreed on (bytes of UTF-8, or UTF-16 code units).
struct LspPosition {
    int64_t line = 0;
    int64_t character = 0;
};
struct LspRange {
    LspPosition start, end;
};
struct LspLocation {
    std::string uri;
    LspRange range;
};
struct LspDiagnostic {
    LspRange range;
    int severity = 1; // 1 error, 2 warning, 3 information, 4 hint
    std::string message;
};
struct LspTextEdit {
    LspRange range;
    std::string text;
};
struct LspCompletion {
    std::string label;  // what the list shows
    std::string insert; // what goes into the text (replacing `edit.range` when has_edit)
    bool has_edit = false;
    LspTextEdit edit;
};
// One change of a document for didChange: a range and its new text, or
// the whole text when `whole`.
struct LspChange {
    bool whole = false;
    LspRange range;
    std::string text;
};

// A message from a server, parsed.
struct LspMessage {
    enum Kind { RESPONSE, NOTIFICATION, REQUEST, INVALID } kind = INVALID;
    int64_t id = 0;       // RESPONSE and REQUEST (a request id that is a string counts as 0: `id_text` keeps it)
    std::string id_text;  // the request id as JSON, to answer with
    std::string method;   // NOTIFICATION and REQUEST
    std::string error;    // RESPONSE: the error message, empty when it succeeded
    std::shared_ptr<const void> json; // the parsed message, for the readers below
};

// False when the body is not a JSON-RPC message (`why` tells).
bool parse_message(std::string_view body, LspMessage& m, std::string& why);

// Messages to send (bodies, without the framing).
std::string lsp_request(int64_t id, std::string_view method, std::string_view params_json);
std::string lsp_notification(std::string_view method, std::string_view params_json);
std::string lsp_response(std::string_view id_json, std::string_view result_json);
// Param objects.
std::string initialize_params(int64_t pid, const std::string& root_uri);
std::string did_open_params(const std::string& uri, const std::string& language, int64_t version,
                            std::string_view text);
std::string did_change_params(const std::string& uri, int64_t version, const std::vector<LspChange>& changes);
std::string document_params(const std::string& uri);
std::string position_params(const std::string& uri, LspPosition p);
std::string references_params(const std::string& uri, LspPosition p);
std::string rename_params(const std::string& uri, LspPosition p, const std::string& new_name);
std::string formatting_params(const std::string& uri, int tab_size, bool spaces, const LspRange* range);
std::string cancel_params(int64_t id);
// A JSON string literal for any bytes (bytes that are not UTF-8 become U+FFFD).
void append_json_string(std::string& out, std::string_view s);
// True when the text is one JSON value (a macro's params).
bool is_json(std::string_view text);
// A macro's params object with the document and point added where it
// names neither ("{}" asks about point).
std::string with_document(std::string_view params, const std::string& uri, LspPosition p);

// Readers of what a message holds.
std::string result_json(const LspMessage& m);            // the result as JSON text
bool server_wants_utf8(const LspMessage& m);            // initialize: positionEncoding is utf-8
std::string server_capabilities(const LspMessage& m);   // initialize: the capability names offered
std::string server_name(const LspMessage& m);           // initialize: serverInfo.name
std::vector<LspLocation> result_locations(const LspMessage& m);
std::string result_hover(const LspMessage& m);
std::vector<LspCompletion> result_completions(const LspMessage& m);
std::vector<LspTextEdit> result_edits(const LspMessage& m); // formatting
// rename: the edits of each document.
std::vector<std::pair<std::string, std::vector<LspTextEdit>>> result_workspace_edit(const LspMessage& m);
// publishDiagnostics: the document and its diagnostics.
bool notification_diagnostics(const LspMessage& m, std::string& uri, std::vector<LspDiagnostic>& out);
// window/showMessage and window/logMessage: the text.
std::string notification_text(const LspMessage& m);

} // namespace kavro
