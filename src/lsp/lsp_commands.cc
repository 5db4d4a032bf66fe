/*
 * Turns editor commands into questions for a language server, and the answers into jumps, listings
 * and edits. A request command takes the current document from lsp_document, sends through ask,
 * which waits for the reply, and lets the result_ functions read it. Locations go through place_of
 * into 1-based places, which are either visited at once or written as listing lines that
 * listed_place reads back when lsp_definition runs inside a listing. Text changes from a server go
 * through apply_edits, which works on the current buffer and window, so the right buffer has to be
 * current before it is called.
 */
#include "lsp/lsp_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "commands/region.h"
#include "commands/tags.h"
#include "editor/buffers.h"
#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "editor/windows.h"
#include "files/file_commands.h"
#include "lsp/client.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

// These names are also how in_listing recognises a listing, so a listing shown under another name
// does not get the jump in lsp_definition.
const char* const REFERENCES = "[References]";
const char* const DIAGNOSTICS = "[Diagnostics]";

// The protocol counts severities from 1 (error) to 4 (hint). The clamp keeps the index inside the
// table whatever comes in: 0 reads as "error" and 9 as "hint".
const char* severity_name(int s)
{
    static const char* const names[] = {"error", "warning", "note", "hint"};
    return names[std::clamp(s, 1, 4) - 1];
}

// Sets point without checking it: the caller must pass a line of the current window's buffer, not
// its header, and an offset from 0 to the line's used bytes.
void place_point(Editor& ed, Line* lp, int32_t offset)
{
    TextWindow* w = ed.current_window();
    w->dot_line = lp;
    w->dot_offset = offset;
    w->flags |= WIN_MOVE;
}

// Opens a file (or stays in the buffer that holds it) and goes to a line
// and a byte offset, both counted from 1.
Status visit(Editor& ed, const std::string& path, int64_t line, int64_t column)
{
    // The file is looked up only when the current buffer does not hold it already; if it cannot be
    // opened, point is not moved.
    if (ed.current_buffer()->file_name != path && !ok(find_file_buffer(ed, path, true)))
        return Status::False;
    Buffer* b = ed.current_buffer();
    // The line number may come from a server or from the text of a listing, so it is brought into
    // the 32-bit range before the cast.
    Line* lp = line_at_number(b, static_cast<int32_t>(std::clamp<int64_t>(line, 1, INT32_MAX)));
    // The header is the list's sentinel, not a line of text. A number past the end lands on the
    // last line instead, and if that is the header too, the buffer has no lines and the visit
    // still counts as done.
    if (lp == b->header)
        lp = b->last_line();
    if (lp == b->header)
        return Status::True;
    // The column becomes a 0-based offset within the line: in a line of 10 bytes, column 1 gives
    // 0, column 50 gives 10 and column 0 gives 0.
    place_point(ed, lp, static_cast<int32_t>(std::clamp<int64_t>(column - 1, 0, lp->used)));
    return Status::True;
}

// A location of a server as "path:line:column", both from 1, in bytes.
struct Place {
    std::string path;
    int64_t line = 1, column = 1;
};

// Server positions count from 0, so both numbers go up by one. A server that is not on UTF-8
// counts UTF-16 units: in "é = x" the x is at character 4 but at byte 5, hence column 6. When no
// active buffer holds the file, the column keeps the server's count, which equals the byte count
// as long as the text before it is ASCII.
Place place_of(Editor& ed, const LspServer& s, const LspLocation& loc)
{
    Place p;
    p.path = lsp_uri_path(loc.uri);
    p.line = loc.range.start.line + 1;
    p.column = loc.range.start.character + 1;
    if (!s.utf8) {
        // The file's buffer, when there is one, turns code units into bytes.
        for (Buffer* b = ed.store.buffer_list; b; b = b->next)
            if (b->file_name == p.path && b->active) {
                int32_t off = 0;
                lsp_line_at(b, s, loc.range.start, off);
                p.column = off + 1;
                break;
            }
    }
    return p;
}

// "path:line:column: text" at point in a listing: the place it names.
bool listed_place(Editor& ed, Place& p)
{
    const Line* lp = ed.current_window()->dot_line;
    std::string text = lp->str();
    // The path may hold ':' itself: the line and column are the two numbers
    // after it.
    size_t pos = 0;
    while ((pos = text.find(':', pos)) != std::string::npos) {
        char* end = nullptr;
        long line = std::strtol(text.c_str() + pos + 1, &end, 10);
        // When strtol finds no number it leaves end at its starting point, so this test tells a
        // missing number from a real 0.
        if (end != text.c_str() + pos + 1 && *end == ':') {
            char* end2 = nullptr;
            long col = std::strtol(end + 1, &end2, 10);
            if (end2 != end + 1 && *end2 == ':') {
                p.path = text.substr(0, pos);
                p.line = line;
                p.column = col;
                return true;
            }
        }
        ++pos;
    }
    return false;
}

// Goes by the buffer's name alone. The "[Servers]" listing is not among them, since its lines name
// no places.
bool in_listing(Editor& ed)
{
    const std::string& name = ed.current_buffer()->buffer_name;
    return name == REFERENCES || name == DIAGNOSTICS;
}

// The window is changed last, so a failure while the list is being filled returns before anything
// is shown.
Status show_listing(Editor& ed, const char* name, const std::vector<std::string>& lines)
{
    Buffer* list = nullptr;
    if (Status s = empty_list_buffer(ed, name, list); !ok(s))
        return s;
    for (const std::string& line : lines)
        if (!ok(append_line(ed, list, line)))
            return Status::False;
    return show_buffer_in_window(ed, list);
}

// The text of a line for a listing, without its leading blanks. Only buffers already in memory are
// searched and no file is read, so a reference in a file that is not open is listed with its place
// and no text.
std::string line_text(Editor& ed, const std::string& path, int64_t line)
{
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        if (b->file_name == path && b->active) {
            Line* lp = line_at_number(b, static_cast<int32_t>(std::clamp<int64_t>(line, 1, INT32_MAX)));
            if (lp != b->header) {
                std::string t = lp->str();
                size_t first = t.find_first_not_of(" \t");
                // A line of nothing but blanks has no first character to start from; substr with
                // npos would throw.
                return first == std::string::npos ? std::string() : t.substr(first);
            }
        }
    return "";
}

// Asks the current document's server and waits for the answer.
Status ask(Editor& ed, const std::string& method, const std::string& params, LspDocument*& doc, LspReply& out)
{
    // The edit count is read before the request goes out and is handed to the wait, so it stands
    // for the text the question was asked about and not for what the text has become since.
    uint64_t edits = doc->edits;
    std::shared_ptr<LspReply> reply = lsp_send_request(ed, *doc, method, params);
    Status s = lsp_await(ed, *doc, reply, edits);
    // The caller's reply is filled only on success; otherwise it keeps what it held and the status
    // of the wait is passed on.
    if (ok(s))
        out = *reply;
    return s;
}

// The same about point, as most requests are.
Status ask_at_point(Editor& ed, const std::string& method, LspDocument*& doc, LspReply& out)
{
    // Point is read at the moment of asking, so a command that wants another position has to move
    // point first.
    return ask(ed, method, position_params(doc->uri, lsp_point_position(ed, *doc->server)), doc, out);
}

// Makes each line end a single carriage return before the text goes to insert_text. The newline of
// a CR LF pair stands in for both bytes, so "a\r\nb\n" becomes "a\rb\r" and a pair does not turn
// into two breaks.
std::string newline_as_cr(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    return out;
}

// Applies a server's edits to the current buffer, last first so that the
// earlier positions still hold.
Status apply_edits(Editor& ed, const LspServer& s, std::vector<LspTextEdit> edits, bool keep_point = true)
{
    // Tested before anything is touched, so a view-mode buffer is refused whole and not after some
    // of the edits.
    if (ed.current_buffer()->modes & MODE_VIEW)
        return ed.text_refuse_view_mode();
    std::stable_sort(edits.begin(), edits.end(), [](const LspTextEdit& a, const LspTextEdit& b) {
        if (a.range.start.line != b.range.start.line)
            return a.range.start.line > b.range.start.line;
        return a.range.start.character > b.range.start.character;
    });
    Buffer* b = ed.current_buffer();
    TextWindow* w = ed.current_window();
    // Point is remembered by line number and not by pointer, since the edits below may remove the
    // line it is on.
    int32_t keep_line = line_number(b, w->dot_line);
    int32_t keep_offset = w->dot_offset;
    for (const LspTextEdit& e : edits) {
        int32_t start_off = 0, end_off = 0;
        // Positions are resolved inside the loop, against the text as the edits so far have left
        // it, because line pointers found beforehand might no longer be good.
        Line* start = lsp_line_at(b, s, e.range.start, start_off);
        Line* end = lsp_line_at(b, s, e.range.end, end_off);
        if (start == b->header)
            continue;
        int32_t start_n = line_number(b, start), end_n = line_number(b, end);
        if (end_n < start_n || (end_n == start_n && end_off < start_off))
            continue; // a range that runs backwards is left alone
        long count = 0;
        // delete_chars wants a length, so the range is turned into a count in which each line end
        // is one. From offset 2 of a 6-byte line to offset 3 of the next: 6 - 2 + 1 is 5 for the
        // rest of the line and its end, plus 3 makes 8.
        if (start == end) {
            count = end_off - start_off;
        } else {
            count = start->used - start_off + 1;
            for (const Line* lp = start->next; lp != end && lp != b->header; lp = lp->next)
                count += lp->used + 1;
            count += end_off;
        }
        // Deleting and inserting both work at point, so point goes to the start of the range
        // first. A replacement is the deletion followed by an insertion at the same spot; an edit
        // with an empty range only inserts, and one with empty text only deletes.
        place_point(ed, start, start_off);
        if (count > 0 && !ok(delete_chars(ed, count, false)))
            return Status::False;
        if (!e.text.empty() && !ok(insert_text(ed, newline_as_cr(e.text))))
            return Status::False;
    }
    // Completion asks for this, so that point stays where the edit left it and typing can go on
    // from there.
    if (!keep_point)
        return Status::True;
    Line* lp = line_at_number(b, std::max(keep_line, 1));
    if (lp == b->header)
        lp = b->last_line();
    if (lp != b->header)
        place_point(ed, lp, std::min(keep_offset, static_cast<int32_t>(lp->used)));
    return Status::True;
}

Status jump_to(Editor& ed, const Place& p)
{
    // Called while point is still at the place being left; the arrival is recorded only when the
    // visit worked.
    tag_jump_start(ed);
    Status s = visit(ed, p.path, p.line, p.column);
    if (ok(s))
        tag_jump_arrived(ed);
    return s;
}

// The diagnostics of the current document in text order.
std::vector<LspDiagnostic> sorted_diagnostics(LspDocument& d)
{
    // Sorts a copy, so the document's own list stays in the order the server sent. Diagnostics
    // with the same start keep that order among themselves.
    std::vector<LspDiagnostic> list = d.diagnostics;
    std::stable_sort(list.begin(), list.end(), [](const LspDiagnostic& a, const LspDiagnostic& b) {
        if (a.range.start.line != b.range.start.line)
            return a.range.start.line < b.range.start.line;
        return a.range.start.character < b.range.start.character;
    });
    return list;
}

// Goes to the nearest diagnostic strictly after or before point, without wrapping round. With
// diagnostics at 3:0, 3:8 and 7:2 and point at 3:8, forward finds 7:2 and backward finds 3:0. One
// that starts exactly at point is passed over, which is what lets a repeated command move on.
Status move_to_diagnostic(Editor& ed, bool forward)
{
    LspDocument* d = lsp_document(ed, true);
    if (!d)
        return Status::False;
    std::vector<LspDiagnostic> list = sorted_diagnostics(*d);
    if (list.empty()) {
        message_write(ed, "[No diagnostics]");
        return Status::False;
    }
    LspPosition at = lsp_point_position(ed, *d->server);
    auto before = [](LspPosition a, LspPosition b) {
        return a.line < b.line || (a.line == b.line && a.character < b.character);
    };
    const LspDiagnostic* found = nullptr;
    if (forward) {
        for (const LspDiagnostic& x : list)
            if (before(at, x.range.start)) {
                found = &x;
                break;
            }
    } else {
        // The list is in ascending order, so walking it from the back meets the closest one above
        // point first.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (before(it->range.start, at)) {
                found = &*it;
                break;
            }
    }
    if (!found) {
        message_write(ed, forward ? "[No more diagnostics below]" : "[No more diagnostics above]");
        return Status::False;
    }
    int32_t off = 0;
    // The position is turned into a byte offset by the server's own way of counting. If it falls
    // on the header, point stays put but the message is still shown.
    Line* lp = lsp_line_at(d->buffer, *d->server, found->range.start, off);
    if (lp != d->buffer->header)
        place_point(ed, lp, off);
    message_write(ed, "%s: %s", severity_name(found->severity), found->message);
    return Status::True;
}

} // namespace

Status lsp_define_server_command(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    std::string name, command, patterns, roots;
    // The first three answers are required: the chain stops at the first prompt that does not
    // succeed, and nothing is defined.
    if (!ok(prompt_reply(ed, "Server name: ", name, 64)) || !ok(prompt_reply(ed, "Command: ", command, 1024)) ||
        !ok(prompt_reply(ed, "Files: ", patterns, 1024)))
        return Status::False;
    Status s = prompt_reply(ed, "Root markers: ", roots, 1024);
    // Root markers are optional. Only an abort stops here; any other unsuccessful reply goes on
    // with what was read.
    if (s == Status::Abort)
        return s;
    return lsp_define_server(ed, name, command, patterns, roots);
}

Status lsp_definition(Editor& ed, bool f, int n)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    // Inside a listing the command follows the line at point and asks no server, so the same
    // command leads from a listing to the source.
    if (in_listing(ed)) {
        Place p;
        if (!listed_place(ed, p)) {
            message_write(ed, "[No place on this line]");
            return Status::False;
        }
        return jump_to(ed, p);
    }
    // The other commands pass true here and give up without a document; this one passes false
    // because it has the tags file to fall back on.
    LspDocument* d = lsp_document(ed, false);
    if (!d)
        return tag_word(ed, f, n); // no server: the tags file
    LspReply r;
    if (!ok(ask_at_point(ed, "textDocument/definition", d, r)))
        return Status::False;
    std::vector<LspLocation> found = result_locations(r.message);
    if (found.empty()) {
        message_write(ed, "[No definition found]");
        return Status::False;
    }
    // A server may name several definitions; the first one it lists is taken.
    return jump_to(ed, place_of(ed, *d->server, found.front()));
}

Status lsp_references(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    LspDocument* d = lsp_document(ed, true);
    if (!d)
        return Status::False;
    LspReply r;
    if (!ok(ask(ed, "textDocument/references", references_params(d->uri, lsp_point_position(ed, *d->server)), d,
                r)))
        return Status::False;
    std::vector<LspLocation> found = result_locations(r.message);
    if (found.empty()) {
        message_write(ed, "[No references found]");
        return Status::False;
    }
    std::vector<std::string> lines;
    for (const LspLocation& loc : found) {
        Place p = place_of(ed, *d->server, loc);
        // The shape "path:line:column: text" is what listed_place parses, so the two have to
        // change together.
        lines.push_back(p.path + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
                        line_text(ed, p.path, p.line));
    }
    message_write(ed, "[%d references]", static_cast<int>(found.size()));
    return show_listing(ed, REFERENCES, lines);
}

Status lsp_hover(Editor& ed, bool, int)
{
    LspDocument* d = lsp_document(ed, true);
    if (!d)
        return Status::False;
    LspReply r;
    if (!ok(ask_at_point(ed, "textDocument/hover", d, r)))
        return Status::False;
    std::string text = result_hover(r.message);
    // Trailing newlines and blanks go first, so that a one-line answer ending in a newline is
    // still shown on the message line and not in a pop-up.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (text.empty()) {
        message_write(ed, "[Nothing known here]");
        return Status::False;
    }
    // The trimmed text is kept here whichever way it is then shown.
    ed.lsp.reply = text;
    size_t nl = text.find('\n');
    if (nl == std::string::npos) {
        message_write(ed, "%s", text);
        return Status::True;
    }
    // Several lines: shown in a pop-up of their own.
    Buffer* pop = nullptr;
    if (Status s = empty_list_buffer(ed, "[Hover]", pop); !ok(s))
        return s;
    size_t pos = 0;
    // The text is not empty and does not end in a newline, so pos passes size() right after the
    // last line. "a\n\nb" gives the three lines "a", "" and "b"; the empty one in the middle is
    // kept.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        if (!ok(append_line(ed, pop, text.substr(pos, end - pos))))
            return Status::False;
        pos = end + 1;
    }
    return ed.up.show_buffer_paged(ed, pop);
}

Status lsp_complete(Editor& ed, bool, int)
{
    if (ed.current_buffer()->modes & MODE_VIEW)
        return ed.text_refuse_view_mode();
    LspDocument* d = lsp_document(ed, true);
    if (!d)
        return Status::False;
    LspReply r;
    if (!ok(ask_at_point(ed, "textDocument/completion", d, r)))
        return Status::False;
    std::vector<LspCompletion> items = result_completions(r.message);
    if (items.empty()) {
        message_write(ed, "[No completions]");
        return Status::False;
    }
    // Items may share a label, as overloads do. Each label is offered once, in the server's order,
    // and the first item carrying it is the one used later.
    std::vector<std::string> names;
    for (const LspCompletion& c : items)
        if (std::find(names.begin(), names.end(), c.label) == names.end())
            names.push_back(c.label);
    // The word before point is what the choice replaces.
    TextWindow* w = ed.current_window();
    // Walks back from point over word bytes: in "foo.ba" with point at 6 it stops at 4, and "ba"
    // is what was typed. Bytes from 0x80 up count as part of a word, so the walk does not stop
    // inside a UTF-8 letter.
    int32_t start = w->dot_offset;
    auto word_byte = [](unsigned char c) { return c == '_' || std::isalnum(c) || c >= 0x80; };
    while (start > 0 && word_byte(w->dot_line->at(start - 1)))
        --start;
    std::string typed(w->dot_line->text() + start, static_cast<size_t>(w->dot_offset - start));
    std::string choice;
    Status s = prompt_complete_from(ed, "Complete", names, typed, choice);
    if (!ok(s))
        return s;
    // Stays null when the answer matches none of the labels; the answer itself is then inserted as
    // it was entered.
    const LspCompletion* item = nullptr;
    for (const LspCompletion& c : items)
        if (c.label == choice) {
            item = &c;
            break;
        }
    // An edit from the server carries its own range, which takes the place of the word found
    // above: the server may want to replace more or less than that word.
    if (item && item->has_edit) {
        std::vector<LspTextEdit> e = {item->edit};
        return apply_edits(ed, *d->server, e, false);
    }
    place_point(ed, w->dot_line, start);
    if (w->dot_offset != start)
        return Status::False;
    // With nothing typed there is nothing to delete, and the choice is simply inserted at point.
    if (typed.size() && !ok(delete_chars(ed, static_cast<long>(typed.size()), false)))
        return Status::False;
    return insert_text(ed, item ? item->insert : choice);
}

Status lsp_next_diagnostic(Editor& ed, bool, int) { return move_to_diagnostic(ed, true); }
Status lsp_previous_diagnostic(Editor& ed, bool, int) { return move_to_diagnostic(ed, false); }

// Lists the diagnostics in text order, one to a line, for listed_place to read. Having none counts
// as success here, whereas the commands that move between diagnostics fail.
Status lsp_diagnostics(Editor& ed, bool, int)
{
    LspDocument* d = lsp_document(ed, true);
    if (!d)
        return Status::False;
    std::vector<LspDiagnostic> list = sorted_diagnostics(*d);
    if (list.empty()) {
        message_write(ed, "[No diagnostics]");
        return Status::True;
    }
    std::vector<std::string> lines;
    for (const LspDiagnostic& x : list) {
        LspLocation loc{d->uri, x.range};
        Place p = place_of(ed, *d->server, loc);
        std::string m = x.message;
        // A message may run over several lines, but an entry must stay on one: a second line would
        // carry no place of its own.
        std::replace(m.begin(), m.end(), '\n', ' ');
        lines.push_back(p.path + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
                        severity_name(x.severity) + ": " + m);
    }
    return show_listing(ed, DIAGNOSTICS, lines);
}

Status lsp_rename(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    LspDocument* d = lsp_document(ed, true);
    if (!d)
        return Status::False;
    std::string name;
    if (Status s = prompt_reply(ed, "New name: ", name, 256); !ok(s))
        return s;
    LspReply r;
    LspServer* server = d->server;
    if (!ok(ask(ed, "textDocument/rename", rename_params(d->uri, lsp_point_position(ed, *server), name), d, r)))
        return Status::False;
    auto changes = result_workspace_edit(r.message);
    if (changes.empty()) {
        message_write(ed, "[Nothing to rename]");
        return Status::False;
    }
    // Applying the edits makes one file after another current, so the buffer the command started
    // in is noted and returned to at the end.
    Buffer* home = ed.current_buffer();
    int edits = 0, files = 0;
    Status result = Status::True;
    for (auto& [uri, list] : changes) {
        std::string path = lsp_uri_path(uri);
        // A URI that yields no path cannot be opened as a file and is passed over without being
        // counted.
        if (path.empty())
            continue;
        // apply_edits works on the current buffer, so the file has to be current first. A file
        // that cannot be opened makes the final status False, but the remaining files are still
        // changed.
        if (ed.current_buffer()->file_name != path && !ok(find_file_buffer(ed, path, true))) {
            result = Status::False;
            continue;
        }
        if (!ok(apply_edits(ed, *server, list)))
            result = Status::False;
        edits += static_cast<int>(list.size());
        ++files;
    }
    if (ed.current_buffer() != home)
        switch_to_buffer(ed, home);
    message_write(ed, "[Renamed: %d changes in %d files]", edits, files);
    return result;
}

Status lsp_format(Editor& ed, bool f, int)
{
    LspDocument* d = lsp_document(ed, true);
    if (!d)
        return Status::False;
    std::string params;
    if (f) {
        Region region;
        if (!ok(get_editable_region(ed, region)))
            return Status::False;
        TextWindow* w = ed.current_window();
        // lsp_point_position reads point, so point is moved to each end of the region in turn to
        // learn its position. The old place is put back before the request is sent.
        Line* keep_line = w->dot_line;
        int32_t keep_offset = w->dot_offset;
        goto_region_start(ed, region);
        LspRange range;
        range.start = lsp_point_position(ed, *d->server);
        // The end: walk the region's size from its start.
        Line* lp = region.start_line;
        // left counts from the start of the line and not of the region, hence the added offset. A
        // region of 12 from offset 3 of a 10-byte line begins with 15; the line and its end take
        // 11, and the region ends at offset 4 of the next line.
        long left = region.size + region.start_offset;
        while (lp != d->buffer->header && left > lp->used) {
            left -= lp->used + 1;
            lp = lp->next;
        }
        place_point(ed, lp == d->buffer->header ? d->buffer->last_line() : lp,
                    static_cast<int32_t>(std::max<long>(0, std::min<long>(left, lp->used))));
        range.end = lsp_point_position(ed, *d->server);
        place_point(ed, keep_line, keep_offset);
        // A soft tab width above 0 means indenting with that many spaces; otherwise the server is
        // told to use tabs, 8 columns wide.
        params = formatting_params(d->uri, ed.vars.softtab > 0 ? ed.vars.softtab : 8, ed.vars.softtab > 0, &range);
        LspReply r;
        if (!ok(ask(ed, "textDocument/rangeFormatting", params, d, r)))
            return Status::False;
        return apply_edits(ed, *d->server, result_edits(r.message));
    }
    params = formatting_params(d->uri, ed.vars.softtab > 0 ? ed.vars.softtab : 8, ed.vars.softtab > 0, nullptr);
    LspReply r;
    if (!ok(ask(ed, "textDocument/formatting", params, d, r)))
        return Status::False;
    std::vector<LspTextEdit> edits = result_edits(r.message);
    // No edits means the server would change nothing. That is reported as success, so it can be
    // told from a request that failed.
    if (edits.empty()) {
        message_write(ed, "[Already formatted]");
        return Status::True;
    }
    return apply_edits(ed, *d->server, edits);
}

// Lists each configuration with its command and file patterns, then each server with its root,
// state, document count and log. It sends no request, so it also works when no server runs.
Status lsp_status(Editor& ed, bool, int)
{
    LspClient& c = lsp_client(ed);
    std::vector<std::string> lines;
    for (const LspServerConfig& cfg : c.configs) {
        std::string cmd;
        for (const std::string& w : cfg.command)
            cmd += (cmd.empty() ? "" : " ") + w;
        std::string files;
        for (const std::string& p : cfg.patterns)
            files += (files.empty() ? "" : " ") + p;
        lines.push_back(cfg.name + ": " + cmd + (cfg.missing ? "  (not available)" : "") + "  for " + files);
    }
    if (c.configs.empty())
        lines.push_back("No language servers are defined (lsp-define-server).");
    for (const auto& s : c.servers) {
        // Indexed by the state's value, so the order of the words has to follow that of the state
        // enum.
        static const char* const states[] = {"starting", "running", "ended"};
        int docs = 0;
        // The comparison adds 1 for each document attached to this server.
        for (const auto& d : c.documents)
            docs += d->server == s.get();
        lines.push_back("");
        lines.push_back(c.configs[s->config].name + " in " + s->root + ": " + states[s->state] + ", " +
                        std::to_string(docs) + " files" + (s->utf8 ? ", UTF-8 columns" : ", UTF-16 columns") +
                        (s->restarts ? ", restarted " + std::to_string(s->restarts) + " times" : ""));
        if (!s->name.empty())
            lines.push_back("  server: " + s->name);
        if (!s->capabilities.empty())
            lines.push_back("  offers: " + s->capabilities);
        if (!s->log.empty()) {
            lines.push_back("  log:");
            size_t pos = 0;
            std::string log = s->log;
            // Stopping at pos < size() drops the empty piece after a final newline: "ab\n" gives
            // one line, not two.
            while (pos < log.size()) {
                size_t end = log.find('\n', pos);
                if (end == std::string::npos)
                    end = log.size();
                lines.push_back("    " + log.substr(pos, end - pos));
                pos = end + 1;
            }
        }
    }
    return show_listing(ed, "[Servers]", lines);
}

Status lsp_request_command(Editor& ed, bool, int)
{
    std::string method, params;
    if (Status s = prompt_reply(ed, "Method: ", method, 256); !ok(s))
        return s;
    // Params may be left blank, so only an abort ends the command; blank ones become an empty
    // object below.
    if (Status s = prompt_reply(ed, "Params: ", params, 65536); s == Status::Abort)
        return s;
    if (params.empty())
        params = "{}";
    // Tested before with_document, which hands back text it cannot read as an object unchanged and
    // would not report a mistake.
    if (!is_json(params)) {
        message_write(ed, "[The params are not JSON]");
        return Status::False;
    }
    LspDocument* d = lsp_document(ed, true);
    if (!d)
        return Status::False;
    LspReply r;
    // Fills in the document and point where the user left them out, so "{}" is enough for a
    // request that needs only those.
    params = with_document(params, d->uri, lsp_point_position(ed, *d->server));
    if (!ok(ask(ed, method, params, d, r)))
        return Status::False;
    // The result is stored as JSON text and not displayed by this command.
    ed.lsp.reply = result_json(r.message);
    return Status::True;
}

} // namespace kavro
