// The MAGIC pattern compiler with search and replace on a small buffer.
// Input: a flags byte, then the pattern, the replacement, the buffer text
// and the answers to query-replace, separated by zero bytes. The text is
// typed in, or read from a file, whose lines lie back to back in memory.
//
// Plain patterns are checked against a naive search of the same text:
// every hunt forward and backward lands where it should, and replacing
// without asking gives the naively replaced text. Whatever the pattern,
// a match is the text where it stands, and undo gives back the text.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "files/file_commands.h"
#include "search/pattern.h"
#include "search/replace.h"
#include "search/search.h"
#include "text/line_edit.h"
#include "text/text_store.h"
#include "text/undo.h"
#include "support/fuzz_editor.h"

namespace {

using namespace kavro;

// The buffer as the search reads it: each line followed by a line end (13).
std::string search_text(const Buffer* b)
{
    std::string t;
    for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next)
        t.append(lp->text(), static_cast<size_t>(lp->used)).push_back('\r');
    return t;
}

long index_of(const Buffer* b, const Line* at, long offset)
{
    long i = 0;
    for (const Line* lp = b->first_line(); lp != at; lp = lp->next) {
        if (lp == b->header)
            std::abort(); // a position outside the buffer
        i += lp->used + 1;
    }
    return i + offset;
}

bool equal_at(const Editor& ed, const std::string& t, long i, const std::string& p)
{
    if (i < 0 || i + static_cast<long>(p.size()) > static_cast<long>(t.size()))
        return false;
    for (size_t k = 0; k < p.size(); ++k)
        if (!chars_equal(ed, static_cast<unsigned char>(t[static_cast<size_t>(i) + k]), static_cast<unsigned char>(p[k])))
            return false;
    return true;
}

void check_match(Editor& ed)
{
    const SearchState& s = ed.search;
    if (text_from(ed.current_buffer(), s.match_start, s.match_length) != s.match)
        std::abort(); // the match text is not the text where the match stands
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 2048)
        return 0;
    const uint8_t flags = data[0];
    auto parts = fuzz::split_input(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                                   std::string_view("\0", 1), 4);
    while (parts.size() < 4)
        parts.push_back({});
    std::string pattern(parts[0].substr(0, MAX_PATTERN));
    std::string replacement(parts[1].substr(0, MAX_PATTERN));
    std::string text(parts[2]);
    std::string answers(parts[3]);
    if (pattern.empty())
        return 0;

    const bool from_file = flags & 8;
    std::map<std::string, std::string> files;
    if (from_file)
        files["/work/in.txt"] = text;
    fuzz::FuzzEditor fe({}, files);
    Editor& ed = fe.ed;
    Buffer* b = ed.current_buffer();
    if (from_file) {
        if (read_into_buffer(ed, "/work/in.txt", false) != Status::True)
            std::abort(); // an existing file did not read
    } else {
        for (char& c : text)
            if (c == '\n')
                c = '\r';
        insert_string(ed, text);
    }
    undo_clear(ed, b);
    const std::string original = search_text(b);
    b->modes |= (flags & 1 ? MODE_MAGIC : 0) | (flags & 2 ? MODE_EXACT : 0);

    set_search_pattern(ed, pattern);
    set_replace_pattern(ed, replacement);
    if (b->modes & MODE_MAGIC) {
        if (compile_search(ed) != Status::True)
            return 0;
        compile_replace(ed);
    }
    const bool plain = &search_list(ed, SEARCH_FORWARD) == &ed.search.plain_forward;
    TextWindow* w = ed.current_window();
    const std::string t = search_text(b);
    const long m = static_cast<long>(pattern.size());

    // Forward from the start, every match in turn.
    w->dot_line = b->first_line();
    w->dot_offset = 0;
    long from = 0;
    for (int i = 0; i < 64; ++i) {
        long expected = -1;
        if (plain)
            for (long k = from; k + m <= static_cast<long>(t.size()); ++k)
                if (equal_at(ed, t, k, pattern)) {
                    expected = k;
                    break;
                }
        Status s = hunt_forward(ed, false, 1);
        if (s == Status::True)
            check_match(ed);
        if (plain && (s == Status::True) != (expected >= 0))
            std::abort(); // found where nothing is, or missed a match
        if (s != Status::True)
            break;
        long at = index_of(b, w->dot_line, w->dot_offset);
        if (plain && at != expected + m)
            std::abort(); // point is not after the first match
        from = at;
    }
    // Backward from the end.
    w->dot_line = b->header->prev;
    w->dot_offset = w->dot_line == b->header ? 0 : w->dot_line->used;
    from = index_of(b, w->dot_line, w->dot_offset);
    for (int i = 0; i < 64; ++i) {
        long expected = -1;
        if (plain && from != 0)
            for (long k = from - m; k >= 0; --k)
                if (equal_at(ed, t, k, pattern)) {
                    expected = k;
                    break;
                }
        Status s = hunt_backward(ed, false, 1);
        if (s == Status::True)
            check_match(ed);
        if (plain && (s == Status::True) != (expected >= 0))
            std::abort();
        if (s != Status::True)
            break;
        long at = index_of(b, w->dot_line, w->dot_offset);
        if (plain && at != expected)
            std::abort(); // point is not at the nearest match before
        from = at;
    }

    // Replace from the start; the ESCs take the pattern and replacement as set.
    w->dot_line = b->first_line();
    w->dot_offset = 0;
    ed.loop.last_command_flags = 0;
    undo_record(ed, UNDO_CMND, 0, 0);
    const bool query = flags & 4;
    fe.term.raw("\x1b\x1b" + (query ? answers : std::string()));
    Status s = query ? query_replace_string(ed, false, 1) : replace_string(ed, false, 1);
    if (plain && !ed.search.replace_magic && !query && s == Status::True && pattern.find('\r') == std::string::npos) {
        std::string expected;
        for (size_t k = 0; k < t.size();) {
            if (equal_at(ed, t, static_cast<long>(k), pattern)) {
                expected += replacement;
                k += pattern.size();
            } else {
                expected += t[k++];
            }
        }
        if (search_text(b) != expected)
            std::abort(); // replacing gave another text than replacing each occurrence
    }
    // Undo gives back the text before the replacing.
    for (int i = 0; i < 1000 && undo(ed, false, 1) == Status::True; ++i) {
    }
    if (search_text(b) != original)
        std::abort(); // undo did not give back the text
    return 0;
}
