// Incremental search. Rubout replays every key typed so far from the
// starting point, so the search never has to remember where it has been.
#include "search/isearch.h"

#include <vector>

#include "display/display.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/movement.h"
#include "editor/prompt.h"
#include "search/pattern.h"
#include "search/search.h"
#include "text/chars.h"

namespace kavro {

namespace {

// Tested before a key is added, so the record can reach 255 keys.
constexpr size_t MAX_RECORD = 254;

enum KeyRole { ROLE_NONE, ROLE_FORWARD, ROLE_REVERSE, ROLE_RUBOUT };

// One search from its first key to its last. The constructor turns display paging on and the
// destructor puts the old setting back, whichever return ends run.
class ISearch {
public:
    explicit ISearch(Editor& ed) : ed_(ed), saved_paging_(ed.display.paging) { ed.display.paging = true; }
    ~ISearch() { ed_.display.paging = saved_paging_; }
    Status run(int dir);

private:
    KeyCode read_key();
    KeyRole role(KeyCode k);
    void prompt();
    Status search_again();
    Status extend(std::string_view typed);
    void echo(int c);

    Editor& ed_;
    bool saved_paging_;
    // The keys taken so far, a prefix and its second key joined as one entry. The terminator is
    // not recorded.
    std::vector<KeyCode> record_;
    // Index of the next recorded key to replay, or -1 while keys come from the user.
    long replay_ = -1;
    std::string saved_;
    bool saved_utf8_ = false;
    // Puts back the pattern that was there before, in its own encoding.
    void restore_pattern()
    {
        set_search_pattern(ed_, saved_);
        ed_.search.pattern_utf8 = saved_utf8_;
    }
    // Bytes of the pattern typed in this search. While it is 0, the pattern in the search state is
    // still the one from before.
    size_t typed_ = 0;
    int dir_ = SEARCH_FORWARD;
    int column_ = 0;
};

// Replayed keys come straight from the record, without redrawing or being recorded again; when
// they run out, the same call goes on to read a live key. A full record acts as if the terminator
// had been typed.
KeyCode ISearch::read_key()
{
    if (replay_ >= 0) {
        if (replay_ < static_cast<long>(record_.size()))
            return record_[static_cast<size_t>(replay_++)];
        replay_ = -1;
    }
    if (ed_.vars.posflag)
        mark_all_mode_lines(ed_);
    update_display(ed_, 0);
    if (record_.size() > MAX_RECORD) {
        message_write(ed_, "? command too long");
        return ed_.vars.isterm;
    }
    KeyCode k = get_key(ed_);
    if (ends_terminated_string(k, ed_.vars.isterm))
        return ed_.vars.isterm;
    const KeyBinding* b = find_binding(ed_, k);
    if (b && b->kind == BIND_COMMAND && (b->command == meta_prefix || b->command == ctlx_prefix)) {
        KeyCode prefix = b->command == meta_prefix ? KEY_META : KEY_CTLX;
        KeyCode second = get_key(ed_);
        // The second key's character is folded to upper case and its other bits are kept, so a
        // prefixed key is looked up alike for either case of the letter.
        k = (second & ~0xFF) | to_upper(ed_.store, second & 0xFF) | prefix;
    }
    record_.push_back(k);
    return k;
}

// The key is judged by the command bound to it, so a rebound search key keeps its part here.
// Unbound keys, and keys bound to something other than a command, have no role.
KeyRole ISearch::role(KeyCode k)
{
    const KeyBinding* b = find_binding(ed_, k);
    if (!b || b->kind != BIND_COMMAND)
        return ROLE_NONE;
    CommandFunction fn = b->command;
    if (fn == search_forward || fn == hunt_forward || fn == incremental_search)
        return ROLE_FORWARD;
    if (fn == search_reverse || fn == hunt_backward || fn == reverse_incremental_search)
        return ROLE_REVERSE;
    // The rubout command sits in the command layer above; it is known by its name.
    if (fn == find_command("delete-previous-character"))
        return ROLE_RUBOUT;
    return ROLE_NONE;
}

void ISearch::prompt()
{
    column_ = ed_.macro.from_macro ? 0 : prompt_with_terminator(ed_, "ISearch: ", ed_.search.pattern, ed_.vars.isterm);
}

void ISearch::echo(int c)
{
    if (ed_.macro.from_macro)
        return;
    move_cursor(ed_, ed_.term.rows, column_);
    column_ += echo_char(ed_, c);
}

Status ISearch::search_again()
{
    // run edits the pattern in place, so it is handed to set_search_pattern before scan reads the
    // plain forward or reverse form.
    set_search_pattern(ed_, ed_.search.pattern);
    const SearchState& s = ed_.search;
    Status st = scan(ed_, dir_ == SEARCH_FORWARD ? s.plain_forward : s.plain_reverse, dir_, dir_ == SEARCH_FORWARD, 1);
    if (st != Status::True)
        ring_bell(ed_);
    return st;
}

// Tries to keep the present match before searching anew. Going forward, point stands after the
// match and only the new bytes are compared; in reverse it stands at the match's start, so the
// whole pattern is compared from there. pos is a copy, so after a mismatch search_again starts
// from an unmoved point.
Status ISearch::extend(std::string_view typed)
{
    Buffer* b = ed_.current_buffer();
    TextWindow* w = ed_.current_window();
    SearchState& s = ed_.search;
    SearchPos pos{w->dot_line, w->dot_offset};
    if (dir_ == SEARCH_FORWARD) {
        // The typed character (all its bytes) must follow the match, and
        // end where a character of the text ends.
        std::string seen;
        for (size_t i = 0; i < typed.size(); ++i) {
            int at = next_char(b, pos, SEARCH_FORWARD);
            if (at < 0)
                return search_again();
            seen.push_back(static_cast<char>(at));
        }
        bool same = typed.size() == 1 ? chars_equal(ed_, static_cast<unsigned char>(seen[0]), static_cast<unsigned char>(typed[0]))
                                      : units_equal(ed_, seen, typed);
        // A typed 'e' must not match the 'e' of an accented letter made of two code points: pos
        // would then stop inside a character. At the header line there is no text to test.
        if (!same || (pos.line != b->header && !on_char_boundary(line_view(pos.line), static_cast<size_t>(pos.offset), ed_.store.utf8)))
            return search_again();
        w->dot_line = pos.line;
        w->dot_offset = pos.offset;
        w->flags |= WIN_MOVE;
        w->mark_lines[11] = pos.line;
        w->mark_offsets[11] = pos.offset;
        // The match grows by the bytes seen in the buffer, not those typed, as the two may differ
        // in case. Group 0 is kept equal to the match.
        s.match_length += static_cast<long>(seen.size());
        s.match += seen;
        s.group_texts[0] = s.match;
        return Status::True;
    }
    for (char ch : s.pattern) {
        int at = next_char(b, pos, SEARCH_FORWARD);
        if (at < 0 || !chars_equal(ed_, at, static_cast<unsigned char>(ch)))
            return search_again();
    }
    return Status::True;
}

// The outer loop starts over after a rubout and the inner one handles a key at a time. A
// terminator or a foreign command key gives True and leaves point where the search got to; the
// abort key gives False and takes point back to the origin.
Status ISearch::run(int dir)
{
    SearchState& s = ed_.search;
    TextWindow* w = ed_.current_window();
    const int start_dir = dir;
    dir_ = dir;
    char32_t lacking = 0;
    pattern_here(ed_, lacking); // one with no form here stays as it was, to be typed anew
    saved_ = s.pattern;
    saved_utf8_ = s.pattern_utf8;
    const SearchPos origin{w->dot_line, w->dot_offset};
    discard_search(ed_);
    for (;;) { // (re)start
        prompt();
        bool succeeding = true;
        typed_ = 0;
        bool restart = false;
        while (!restart) {
            KeyCode k = read_key();
            int c = key_to_char(k);
            if (k == ed_.vars.isterm) {
                set_search_pattern(ed_, s.pattern);
                return Status::True;
            }
            if (k == ed_.loop.abort_key) {
                w->dot_line = origin.line;
                w->dot_offset = origin.offset;
                w->flags |= WIN_MOVE;
                update_display(ed_, 0);
                set_search_pattern(ed_, s.pattern);
                return Status::False;
            }
            if (is_unicode_key(k)) {
                // A UTF-8 character: its bytes join the pattern, echoed as one.
                std::string bytes = utf8_encode(key_code_point(k));
                // Cutting to typed_ drops the old pattern when the first character arrives, as
                // typed_ is then 0; later it changes nothing.
                s.pattern.resize(typed_);
                s.pattern += bytes;
                typed_ += bytes.size();
                if (typed_ > static_cast<size_t>(MAX_PATTERN)) {
                    message_write(ed_, "? Search string too long");
                    restore_pattern();
                    return Status::False;
                }
                if (!ed_.macro.from_macro) {
                    move_cursor(ed_, ed_.term.rows, column_);
                    message_put_text(ed_, bytes);
                    column_ += text_width(ed_, bytes);
                    ed_.term.ops->flush();
                }
                // Once a pattern is not found, a longer one cannot be either, so more characters
                // only ring the bell until a search key or a rubout changes matters.
                if (succeeding)
                    succeeding = extend(bytes) == Status::True;
                else
                    ring_bell(ed_);
                continue;
            }
            if (k == ed_.loop.quote_key) {
                k = read_key();
                c = key_to_char(k) & 0xFF;
                if (c == '\n' && ed_.vars.isterm == (KEY_CTRL | 'M'))
                    c = '\r'; // a line end, which Enter no longer types
            } else if (!((k > 0 && k <= 255) || c == '\t' || c == '\r')) {
                KeyRole r = role(k);
                if (r == ROLE_FORWARD || r == ROLE_REVERSE) {
                    dir_ = r == ROLE_FORWARD ? SEARCH_FORWARD : SEARCH_REVERSE;
                    // A search key before any character takes over the previous pattern. Counting
                    // it as typed makes later characters extend it instead of replacing it.
                    if (typed_ == 0) {
                        typed_ = s.pattern.size();
                        if (!ed_.macro.from_macro) {
                            move_cursor(ed_, ed_.term.rows, column_);
                            column_ = echo_string(ed_, s.pattern, column_, 64);
                        }
                    }
                    succeeding = search_again() == Status::True;
                    continue;
                }
                if (r == ROLE_RUBOUT) {
                    // The rubout itself is in the record, so fewer than two keys means there is
                    // nothing to take back, and the search ends.
                    if (record_.size() < 2)
                        return Status::True;
                    // Drops the rubout and the key before it: after a, b, rubout the three entries
                    // shrink to one, and only a is replayed.
                    record_.resize(record_.size() - 2);
                    // A quoted character took two keys. Its quote key goes as well, or it would
                    // quote the next key typed.
                    if (!record_.empty() && record_.back() == ed_.loop.quote_key)
                        record_.pop_back();
                    w->dot_line = origin.line;
                    w->dot_offset = origin.offset;
                    w->flags |= WIN_MOVE;
                    dir_ = start_dir;
                    // Needed before the replay, since a search key at its start must find the old
                    // pattern again, as it did the first time.
                    restore_pattern();
                    replay_ = 0;
                    restart = true;
                    continue;
                }
                push_back_key(ed_, k); // the command loop runs it next
                set_search_pattern(ed_, s.pattern);
                return Status::True;
            }
            // A pattern character.
            s.pattern.resize(typed_);
            s.pattern.push_back(static_cast<char>(c));
            if (++typed_ > static_cast<size_t>(MAX_PATTERN)) {
                message_write(ed_, "? Search string too long");
                restore_pattern();
                return Status::False;
            }
            echo(c);
            if (succeeding) {
                char ch = static_cast<char>(c);
                succeeding = extend(std::string_view(&ch, 1)) == Status::True;
            }
            else
                ring_bell(ed_);
        }
    }
}

Status run_isearch(Editor& ed, int dir)
{
    // The ISearch object is gone at the end of this statement, so paging is back to its old
    // setting before the message line is touched.
    Status s = ISearch(ed).run(dir);
    if (s == Status::True)
        clear_message_line(ed);
    else
        message_write(ed, "[search failed]");
    return s;
}

} // namespace

Status incremental_search(Editor& ed, bool, int) { return run_isearch(ed, SEARCH_FORWARD); }

Status reverse_incremental_search(Editor& ed, bool, int)
{
    // Done before run notes its origin, so the search and any replay start from the earlier
    // position.
    backward_character(ed, true, 1);
    return run_isearch(ed, SEARCH_REVERSE);
}

} // namespace kavro
