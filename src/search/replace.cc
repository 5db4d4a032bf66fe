// replace-string and query-replace-string.
#include "search/replace.h"

#include <algorithm>
#include <array>

#include <climits>
#include <optional>

#include "display/display.h"
#include "editor/editor.h"
#include "text/chars.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/movement.h"
#include "search/pattern.h"
#include "search/search.h"
#include "text/line_edit.h"
#include "text/undo.h"
#include "text/word_chars.h"

namespace kavro {

Status replace_at_point(Editor& ed, long count, const std::string& text, bool use_compiled)
{
    SearchState& s = ed.search;
    if (count > 0) {
        Status st = delete_chars(ed, count, false);
        if (st != Status::True) {
            message_write(ed, "%%ERROR while deleting");
            return st;
        }
    }
    long inserted = 0;
    Status st = Status::True;
    if (use_compiled && s.replace_magic && (ed.current_buffer()->modes & MODE_MAGIC)) {
        for (const ReplacePiece& piece : s.replace_elements) {
            const std::string* part = &piece.text;
            if (piece.kind == REP_MATCH)
                part = &s.match;
            else if (piece.kind == REP_GROUP)
                part = piece.group <= s.group_count ? &s.group_texts[static_cast<size_t>(piece.group)] : nullptr;
            if (!part || part->empty())
                continue;
            st = insert_string(ed, *part);
            if (st != Status::True)
                break;
            inserted += static_cast<long>(part->size());
        }
    } else {
        st = insert_string(ed, text);
        if (st == Status::True)
            inserted = static_cast<long>(text.size());
    }
    s.inserted_length = inserted;
    return st;
}

namespace {

// Whether the text of length characters from the position takes in the
// line end of the buffer's last line, so that nothing follows it.
bool reaches_buffer_end(const Buffer* b, SearchPos pos, long length)
{
    const Line* lp = pos.line;
    long left = length - (lp->used - pos.offset);
    while (left > 0 && lp != b->header) {
        if (lp->next == b->header)
            return true;
        lp = lp->next;
        left -= lp->used + 1;
    }
    return false;
}

// Text in its printed form from a message column, control characters in
// caret form; cut with a '$' where it would pass the limit.
std::string printed(const Editor& ed, const std::string& text, int column, int limit)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t next = ed.store.utf8 ? char_next(text, at, true) : at + 1;
        unsigned char c = static_cast<unsigned char>(text[at]);
        std::string_view ch(text.data() + at, next - at);
        // A UTF-8 character whole, by its width.
        int width = next > at + 1 || (ed.store.utf8 && c >= 0x80) ? text_width(ed, ch) : (c < 32 || c == 127) ? 2 : 1;
        if (column + width > limit) {
            out.push_back('$');
            break;
        }
        if (width == 2 && next == at + 1 && (c < 32 || c == 127)) {
            out.push_back('^');
            out.push_back(static_cast<char>(c ^ 0x40));
        } else {
            out.append(ch);
        }
        column += width;
        at = next;
    }
    return out;
}

// Mouse movement is not reported while the command runs.
struct PagingGuard {
    Editor& ed;
    bool saved;
    explicit PagingGuard(Editor& e) : ed(e), saved(e.display.paging) { e.display.paging = true; }
    ~PagingGuard() { ed.display.paging = saved; }
};

struct LastSubstitution {
    bool valid = false;
    SearchPos after;
    long inserted = 0;
    std::string text;
    long length = 0;
};

// The answer to "Replace ... with ...?": one of y l ! n u . ^G (7).
int ask(Editor& ed)
{
    SearchState& s = ed.search;
    std::string question = "Replace '" + printed(ed, s.match, 9, 64) + "' with '";
    question += printed(ed, expand_replacement(ed), text_width(ed, question), 120) + "'? ";
    message_write(ed, "%s", question);
    bool redraw = true;
    for (;;) {
        if (redraw) {
            if (ed.vars.posflag)
                mark_all_mode_lines(ed);
            update_display(ed, 0);
        }
        int c = get_key_raw(ed) & 0xFF;
        clear_message_line(ed);
        switch (c) {
        case ' ':
        case 'y':
        case 'Y': return 'y';
        case 'l':
        case 'L': return 'l';
        case 'n':
        case 'N': return 'n';
        case 'u':
        case 'U': return 'u';
        case '!':
        case '.':
        case 7: return c;
        case '?': break;
        default: ring_bell(ed); break;
        }
        message_write(ed, "(Y)es, (N)o, (!)Do rest, (U)ndo last, (^G)Abort, (.)Abort back, (?)Help: ");
        redraw = false;
    }
}

// Point is at an occurrence of a plain pattern that holds no line end.
// Replaces it and the later occurrences on its line, at most limit in all,
// with one deletion and one insertion, so that a long line with many
// occurrences is not shifted once per occurrence. What it does is what
// replacing them one by one does, since the inserted text is never
// searched again. count tells how many were replaced; out is room for the
// new text, kept from line to line.
Status replace_on_line(Editor& ed, long limit, long& count, std::string& out)
{
    SearchState& s = ed.search;
    TextWindow* w = ed.current_window();
    const Line* lp = w->dot_line;
    const long m = static_cast<long>(s.pattern.size());
    const long start = w->dot_offset;
    // Without MAGIC pieces the replacement is the same for every occurrence.
    const bool fixed = !s.replace_magic || !(ed.current_buffer()->modes & MODE_MAGIC);
    long at = start;
    long end = start;
    out.clear();
    count = 0;
    long last_piece = 0;
    while (count < limit) {
        if (fixed) {
            out += s.replacement;
            last_piece = static_cast<long>(s.replacement.size());
        } else {
            s.match.assign(lp->text() + at, static_cast<size_t>(m));
            s.group_texts[0] = s.match;
            std::string piece = expand_replacement(ed);
            out += piece;
            last_piece = static_cast<long>(piece.size());
        }
        ++count;
        end = at + m;
        long next = find_literal(ed, lp->text(), end, lp->used, s.forward_table);
        // In UTF-8 text an occurrence inside a character (an e under its accent) is none.
        while (next >= 0 && ed.store.utf8 &&
               !(on_char_boundary(line_view(lp), static_cast<size_t>(next), true) &&
                 on_char_boundary(line_view(lp), static_cast<size_t>(next + m), true)))
            next = find_literal(ed, lp->text(), next + 1, lp->used, s.forward_table);
        if (next < 0 || count >= limit)
            break;
        out.append(lp->text() + end, static_cast<size_t>(next - end));
        at = next;
    }
    if (fixed) { // the last occurrence is the match left behind
        s.match.assign(lp->text() + at, static_cast<size_t>(m));
        s.group_texts[0] = s.match;
    }
    Status st = Status::True;
    if (out.empty()) {
        st = delete_chars(ed, end - start, false);
        if (st != Status::True) {
            message_write(ed, "%%ERROR while deleting");
            return st;
        }
    } else {
        st = replace_chars(ed, static_cast<int32_t>(end - start), out);
    }
    s.inserted_length = last_piece;
    return st;
}

// After replace_on_line, when the rest of point's line holds no occurrence:
// finds the next occurrence in the lines after it and leaves it as the scan
// leaves a match (point at its start, marks 10 and 11 around it); false when
// no later line holds one.
bool next_line_occurrence(Editor& ed)
{
    SearchState& s = ed.search;
    TextWindow* w = ed.current_window();
    SearchPos start;
    if (!find_literal_forward(ed, s.forward_table, {w->dot_line->next, 0}, start))
        return false;
    const int32_t m = static_cast<int32_t>(s.pattern.size());
    w->mark_lines[10] = start.line;
    w->mark_offsets[10] = start.offset;
    w->mark_lines[11] = start.line;
    w->mark_offsets[11] = start.offset + m;
    w->flags |= WIN_MOVE;
    w->dot_line = start.line;
    w->dot_offset = start.offset;
    s.match_start = start;
    s.match_length = m;
    return true; // replace_on_line stores the match text
}

// Whether a MAGIC pattern's matches on a line can all be found in the line
// as it was before any of them is replaced: nothing in it looks at the
// text before the match (the start of the line, the edges of words), and
// the replacement adds no line end.
bool magic_by_lines(Editor& ed)
{
    SearchState& s = ed.search;
    if (!(ed.current_buffer()->modes & MODE_MAGIC) || &search_list(ed, SEARCH_FORWARD) != &s.magic_forward)
        return false;
    for (const PatternElement& e : s.magic_forward) {
        int kind = e.kind & PAT_KIND_MASK;
        if (kind == PAT_BOL || kind == PAT_WORD_START || kind == PAT_WORD_END)
            return false;
    }
    return expand_replacement(ed).find('\r') == std::string::npos &&
           std::all_of(s.replace_elements.begin(), s.replace_elements.end(),
                       [](const ReplacePiece& p) { return p.kind != REP_LITERAL || p.text.find('\r') == std::string::npos; });
}

// The match left by the scan lies within point's line and takes something.
bool within_line(const SearchState& s)
{
    return s.match_length > 0 && s.match_start.offset + s.match_length <= s.match_start.line->used;
}

// What the scan finds on one line after a match, with one matcher made for
// the whole line instead of one per match.
class LineMatches {
public:
    explicit LineMatches(Editor& ed) : ed_(ed), matcher_(ed, search_list(ed, SEARCH_FORWARD), SEARCH_FORWARD)
    {
        filter_ = matcher_.first_chars(0, first_);
    }
    // The first match from offset `from` of lp on, as the scan would find
    // it (groups and match text saved). False when there is none on lp
    // before its end, or the first one takes its line end or nothing: the
    // scan is then left to find it.
    bool next(Line* lp, int32_t from)
    {
        SearchState& s = ed_.search;
        const std::string_view text = line_view(lp);
        for (int32_t off = from; off <= lp->used; ++off) {
            int c = off < lp->used ? lp->at(off) : '\r';
            if (filter_ && !first_[static_cast<size_t>(c)])
                continue;
            SearchPos pos{lp, off};
            long length = 0;
            if (!matcher_.match(0, pos, length, off))
                continue;
            if (ed_.store.utf8 && !(on_char_boundary(text, static_cast<size_t>(off), true) &&
                                    (pos.line != lp || on_char_boundary(text, static_cast<size_t>(pos.offset), true))))
                continue;
            s.match_start = {lp, off};
            s.match_length = length;
            if (!within_line(s))
                return false;
            save_match(ed_);
            return true;
        }
        return false;
    }

private:
    Editor& ed_;
    Matcher matcher_;
    std::array<bool, 256> first_{};
    bool filter_ = false;
};

// Point is at a MAGIC match within its line: it and the later matches on
// the line, at most limit in all, are replaced with the line rebuilt once,
// so that a long line of many matches costs one pass. count tells how
// many, and `more` whether the scan may find more after the new text.
Status replace_magic_line(Editor& ed, long limit, long& count, bool& more, std::string& out)
{
    SearchState& s = ed.search;
    TextWindow* w = ed.current_window();
    Line* lp = s.match_start.line;
    const int32_t start = s.match_start.offset;
    int32_t end = start + static_cast<int32_t>(s.match_length);
    out = expand_replacement(ed);
    long last_piece = static_cast<long>(out.size());
    count = 1;
    more = count < limit;
    LineMatches matches(ed);
    while (count < limit && matches.next(lp, end)) {
        out.append(lp->text() + end, static_cast<size_t>(s.match_start.offset - end));
        std::string piece = expand_replacement(ed);
        out += piece;
        last_piece = static_cast<long>(piece.size());
        end = s.match_start.offset + static_cast<int32_t>(s.match_length);
        ++count;
    }
    more = count < limit;
    w->dot_line = lp;
    w->dot_offset = start;
    Status st = replace_chars(ed, end - start, out);
    s.inserted_length = last_piece;
    return st;
}

// What a pattern looks at behind a place: whether it is at the start of a
// line (^), whether a word character goes before it there (\< and \>).
constexpr int BEHIND_LINE_START = 1;
constexpr int BEHIND_WORD = 2;

// What a pattern looks at before a match: the BEHIND_ bits.
int looks_behind(Editor& ed)
{
    SearchState& s = ed.search;
    if (&search_list(ed, SEARCH_FORWARD) == &s.plain_forward)
        return 0;
    int behind = 0;
    for (const PatternElement& e : s.magic_forward) {
        int kind = e.kind & PAT_KIND_MASK;
        if (kind == PAT_BOL)
            behind |= BEHIND_LINE_START;
        else if (kind == PAT_WORD_START || kind == PAT_WORD_END)
            behind |= BEHIND_WORD;
    }
    return behind;
}

// Point is at a match that takes something. It and the matches after it
// that begin on the line where the one before ended, at most limit in all,
// are replaced with one deletion and one insertion: replacing a line end
// one match at a time joins the lines one by one, and each join copies the
// line grown so far. The text is what replacing them one by one makes: the
// inserted text is never searched again, and the scan after a match finds
// in the text as it was what it finds after its replacement, except where
// the pattern looks behind (the BEHIND_ bits of behind) and the end of the
// match looks other than the end of its replacement: the run stops there. count tells
// how many; at_end is set when the last of them took in the buffer's last
// line end; out is room for the new text.
Status replace_joined_run(Editor& ed, int behind, long limit, long& count, bool& at_end, std::string& out)
{
    SearchState& s = ed.search;
    Buffer* b = ed.current_buffer();
    TextWindow* w = ed.current_window();
    const SearchPos start = s.match_start;
    const bool magic = &search_list(ed, SEARCH_FORWARD) == &s.magic_forward;
    std::optional<LineMatches> line_matches;
    // The new text of every match before the last and the text between
    // them; the characters they take from start on; where out ends on its line.
    out.clear();
    long length = 0;
    size_t column = static_cast<size_t>(start.offset);
    auto add = [&](std::string_view text) {
        out += text;
        size_t line_end = text.rfind('\r');
        column = line_end == std::string_view::npos ? column + text.size() : text.size() - line_end - 1;
    };
    // Where a match ends, `length` characters from `at` on.
    auto after = [](SearchPos at, long length) {
        while (length > at.line->used - at.offset) {
            length -= at.line->used - at.offset + 1;
            at = {at.line->next, 0};
        }
        at.offset += static_cast<int32_t>(length);
        return at;
    };
    // The last match of the run: its new text and its length (the search
    // state holds it at the top of the loop).
    std::string piece = expand_replacement(ed);
    long piece_of = s.match_length;
    count = 1;
    for (;;) {
        at_end = reaches_buffer_end(b, s.match_start, s.match_length);
        if (at_end || count >= limit)
            break;
        const SearchPos end = after(s.match_start, s.match_length); // where the scan goes on
        if (behind) {
            // The end of the new text, where point would be after the replacements.
            size_t line_end = piece.rfind('\r');
            size_t at = line_end == std::string::npos ? column + piece.size() : piece.size() - line_end - 1;
            int before = at == 0             ? -1
                         : !piece.empty()   ? static_cast<unsigned char>(piece.back())
                         : !out.empty()     ? static_cast<unsigned char>(out.back())
                                            : start.line->at(start.offset - 1);
            int was = end.offset > 0 ? end.line->at(end.offset - 1) : -1;
            if (((behind & BEHIND_LINE_START) && (at == 0) != (end.offset == 0)) ||
                ((behind & BEHIND_WORD) && (before >= 0 && is_word_char(ed, before)) != (was >= 0 && is_word_char(ed, was))))
                break;
        }
        // A MAGIC match within the line is found with one matcher for the
        // line; one that takes a line end, or lies on a later line, by the scan.
        bool found = false;
        if (magic) {
            if (!line_matches)
                line_matches.emplace(ed);
            found = line_matches->next(end.line, end.offset);
        }
        if (!found) {
            w->dot_line = end.line;
            w->dot_offset = end.offset;
            found = scan(ed, search_list(ed, SEARCH_FORWARD), SEARCH_FORWARD, false, 1) == Status::True;
        }
        // A match on a later line leaves the lines between as they are: the
        // run ends, and the caller's scan finds that match again. So does
        // one that takes nothing, which ends the replacing.
        if (!found || s.match_start.line != end.line || s.match_length == 0)
            break;
        const int32_t between = s.match_start.offset - end.offset;
        add(piece);
        add(std::string_view(end.line->text() + end.offset, static_cast<size_t>(between)));
        length += piece_of + between;
        piece = expand_replacement(ed);
        piece_of = s.match_length;
        ++count;
    }
    // The matches before the last in one deletion and one insertion ...
    w->dot_line = start.line;
    w->dot_offset = start.offset;
    w->flags |= WIN_MOVE;
    if (count > 1) {
        Status st = replace_at_point(ed, length, out, false);
        if (st != Status::True)
            return st;
    }
    // ... and the last one as the scan finds it and replacing one by one
    // leaves it: point at its start, the match marks around it.
    const SearchPos at{w->dot_line, w->dot_offset};
    const SearchPos end = after(at, piece_of);
    w->mark_lines[10] = at.line;
    w->mark_offsets[10] = at.offset;
    w->mark_lines[11] = end.line;
    w->mark_offsets[11] = end.offset;
    s.match_start = at;
    s.match_length = piece_of;
    return replace_at_point(ed, piece_of, piece, false);
}

} // namespace

Status replace_run(Editor& ed, bool query, bool f, int n)
{
    SearchState& s = ed.search;
    Buffer* b = ed.current_buffer();
    TextWindow* w = ed.current_window();
    if (b->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    if (f && n < 0)
        return Status::False;
    Status st = read_pattern(ed, query ? "Query replace " : "Replace ", true);
    if (st != Status::True)
        return st;
    st = read_pattern(ed, "with ", false);
    if (st == Status::Abort)
        return st;
    if ((b->modes & MODE_MAGIC) && s.magic_forward.empty() && compile_search(ed) != Status::True)
        return Status::False;

    PagingGuard paging(ed);
    // Without asking, a plain pattern and replacement without line ends are
    // replaced a whole line at a time.
    const bool by_lines = &search_list(ed, SEARCH_FORWARD) == &s.plain_forward && !s.pattern.empty() &&
                          s.pattern.find('\r') == std::string::npos &&
                          s.replacement.find('\r') == std::string::npos;
    const bool by_line_walk = by_lines && bytewise(ed, s.pattern);
    const bool magic_lines = !by_lines && magic_by_lines(ed);
    const int behind = by_lines ? 0 : looks_behind(ed);
    std::string line_text; // the new text of a line replaced by lines
    SearchPos origin{w->dot_line, w->dot_offset};
    long matches = 0;
    long substitutions = 0;
    // Set when the occurrence took in the last line end: whatever pattern
    // found it, nothing is left after it to search, and replacing that line
    // end must not make text that is found again and again.
    bool at_buffer_end = false;
    LastSubstitution last;
    auto finish = [&]() {
        message_write(ed, "%D substitutions", substitutions);
        return Status::True;
    };
    // A change that starts on the origin's line may free that line: the
    // origin then becomes the start of the line after its predecessor.
    auto keep_origin = [&](auto&& change) {
        bool at_origin_line = w->dot_line == origin.line;
        Line* before_origin = origin.line->prev;
        Status changed = change();
        if (at_origin_line)
            origin = {before_origin->next, 0};
        return changed;
    };
    for (;;) {
        if ((f && matches >= n) || at_buffer_end)
            return finish();
        if (query)
            undo_record(ed, UNDO_CMND, 0, 0);
        if (scan(ed, search_list(ed, SEARCH_FORWARD), SEARCH_FORWARD, false, 1) != Status::True)
            return finish();
        ++matches;
        at_buffer_end = reaches_buffer_end(b, s.match_start, s.match_length);

        int answer = 'y';
        while (query) {
            answer = ask(ed);
            if (answer != 'u')
                break;
            if (!last.valid) {
                ring_bell(ed);
                continue;
            }
            // Take back the last substitution and ask about it again.
            w->dot_line = last.after.line;
            w->dot_offset = last.after.offset;
            last.valid = false;
            backward_character(ed, true, static_cast<int>(last.inserted));
            st = keep_origin([&] { return replace_at_point(ed, last.inserted, last.text, false); });
            if (st != Status::True)
                return st;
            --substitutions;
            backward_character(ed, true, static_cast<int>(last.length));
            s.match_start = {w->dot_line, w->dot_offset};
            s.match_length = last.length;
            save_match(ed);
            at_buffer_end = false; // it is searched for again
            break;
        }
        if (answer == 'u')
            continue;
        if (answer == 7 || answer == '.') {
            if (answer == '.') {
                w->dot_line = origin.line;
                w->dot_offset = origin.offset;
                w->flags |= WIN_MOVE;
            }
            message_write(ed, "Aborted!");
            return Status::False;
        }
        if (answer == 'n') {
            forward_character(ed, false, 1);
            continue;
        }
        if (answer == '!')
            query = false;

        // Replace this occurrence.
        if (!query && by_lines) {
            // Line by line; where find_literal finds what the scan would,
            // the later lines are looked through here without the scan.
            for (;;) {
                long count = 0;
                // Where find_literal would pass over an occurrence of the
                // other case, the scan finds each one.
                const long limit = !by_line_walk ? 1 : f ? n - matches + 1 : LONG_MAX;
                st = keep_origin([&] { return replace_on_line(ed, limit, count, line_text); });
                if (st != Status::True)
                    return st;
                matches += count - 1;
                substitutions += count;
                if (!by_line_walk)
                    break;
                if (f && matches >= n)
                    return finish();
                if (!next_line_occurrence(ed))
                    return finish();
                ++matches;
            }
            continue;
        }
        if (!query && magic_lines && within_line(s)) {
            long count = 0;
            const long limit = f ? n - matches + 1 : LONG_MAX;
            bool more = false;
            st = keep_origin([&] { return replace_magic_line(ed, limit, count, more, line_text); });
            if (st != Status::True)
                return st;
            matches += count - 1;
            substitutions += count;
            if (!more)
                return finish();
            continue;
        }
        if (!query && !by_lines && s.match_length > 0) {
            long count = 0;
            const long limit = f ? n - matches + 1 : LONG_MAX;
            st = keep_origin([&] { return replace_joined_run(ed, behind, limit, count, at_buffer_end, line_text); });
            if (st != Status::True)
                return st;
            matches += count - 1;
            substitutions += count;
            continue;
        }
        std::string replaced = s.match;
        long replaced_length = s.match_length;
        st = keep_origin([&] { return replace_at_point(ed, s.match_length, s.replacement, true); });
        if (st != Status::True)
            return st;
        ++substitutions;
        if (query) {
            if (answer == 'l')
                return finish();
            last = {true, {w->dot_line, w->dot_offset}, s.inserted_length, std::move(replaced), replaced_length};
            continue;
        }
        if (s.match_length == 0) {
            message_write(ed, "Empty string replaced, stopping.");
            return Status::False;
        }
    }
}

Status replace_string(Editor& ed, bool f, int n) { return replace_run(ed, false, f, n); }

Status query_replace_string(Editor& ed, bool f, int n) { return replace_run(ed, true, f, n); }

} // namespace kavro
