// The buffers' line start states: kept in step with every change through
// the undo layer's change observer, and computed on demand.
#include "syntax/line_states.h"

#include <algorithm>
#include <cstring>

#include "text/line_edit.h"

namespace kavro {

void StateArray::move_gap(size_t at, size_t room)
{
    if (gap_len_ < room) {
        // A sixteenth more each time: two bytes a line is the budget.
        size_t more = std::max(room, data_.size() / 16 + 64);
        data_.reserve(data_.size() + more);
        data_.insert(data_.begin() + static_cast<std::ptrdiff_t>(gap_at_ + gap_len_), more, 0);
        gap_len_ += more;
    }
    if (at < gap_at_) {
        std::memmove(&data_[at + gap_len_], &data_[at], (gap_at_ - at) * sizeof(uint16_t));
    } else if (at > gap_at_) {
        std::memmove(&data_[gap_at_], &data_[gap_at_ + gap_len_], (at - gap_at_) * sizeof(uint16_t));
    }
    gap_at_ = at;
}

void StateArray::insert(size_t at, size_t n, uint16_t v)
{
    move_gap(at, n);
    std::fill_n(data_.begin() + static_cast<std::ptrdiff_t>(gap_at_), n, v);
    gap_at_ += n;
    gap_len_ -= n;
}

void StateArray::erase(size_t at, size_t n)
{
    move_gap(at, 0);
    gap_len_ += n;
}

void StateArray::clear()
{
    data_.clear();
    data_.shrink_to_fit();
    gap_at_ = gap_len_ = 0;
}

void StateArray::compact()
{
    move_gap(size(), 0);
    data_.resize(size());
    data_.shrink_to_fit();
    gap_len_ = 0;
}

void BufferSyntax::reset()
{
    next_line = nullptr;
    guess_line = 0;
    starts.clear();
    dirty.clear();
    remembered.clear();
    remembered_numbers.clear();
    point_line = 0;
    points.clear();
    point_roles.clear();
}

SyntaxStore::SyntaxStore()
{
    // Dark colours of the 16 (1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan), which read on light and dark themes alike.
    colors = {7, 6, 2, 3, 4, 5, 5, 5, 9, 1, 4, 3, 2, 1,
              // line numbers in yellow, a server's errors in light red, warnings in light yellow
              3, 9, 11};
}

BufferSyntax* buffer_syntax(SyntaxStore& s, const Buffer* b)
{
    auto it = s.buffers.find(b);
    return it == s.buffers.end() || !it->second.syntax ? nullptr : &it->second;
}

void set_buffer_syntax(SyntaxStore& s, const Buffer* b, std::shared_ptr<const Syntax> syn)
{
    s.undecided.erase(b);
    if (!syn) {
        s.buffers.erase(b);
        return;
    }
    BufferSyntax& bs = s.buffers[b];
    bs.reset();
    bs.syntax = std::move(syn);
}

void forget_buffer_syntax(SyntaxStore& s, const Buffer* b)
{
    s.buffers.erase(b);
    s.undecided.erase(b);
}

namespace {

void add_dirty(BufferSyntax& bs, int32_t line)
{
    if (line < 1 || static_cast<size_t>(line) > bs.starts.size())
        return; // below the known lines: nothing there to check
    auto it = std::lower_bound(bs.dirty.begin(), bs.dirty.end(), line);
    if (it == bs.dirty.end() || *it != line)
        bs.dirty.insert(it, line);
}

// Lines from `from` on are now numbered `by` further down.
void shift_dirty(BufferSyntax& bs, int32_t from, int32_t by)
{
    for (int32_t& d : bs.dirty)
        if (d >= from)
            d = std::max(from, d + by);
    bs.dirty.erase(std::unique(bs.dirty.begin(), bs.dirty.end()), bs.dirty.end());
}

uint16_t state_word(BufferSyntax& bs, uint16_t state, const std::string& remembered)
{
    uint16_t number = 0;
    if (!remembered.empty()) {
        auto it = bs.remembered_numbers.find(remembered);
        if (it != bs.remembered_numbers.end()) {
            number = it->second;
        } else if (bs.remembered.size() < 255) {
            bs.remembered.push_back(remembered);
            number = static_cast<uint16_t>(bs.remembered.size());
            bs.remembered_numbers.emplace(remembered, static_cast<uint8_t>(number));
        }
    }
    return static_cast<uint16_t>((state + 1) | (number << 8));
}

uint16_t initial_word() { return 1; }

} // namespace

void SyntaxStore::changed(TextCore&, Buffer& b, const TextChange& c)
{
    if (BufferSyntax* bs = buffer_syntax(*this, &b)) {
        bs->next_line = nullptr;
        bs->guess_line = 0;
        size_t known = bs->starts.size();
        bool in_line = c.kind == TextChange::INSERT || c.kind == TextChange::DELETE || c.kind == TextChange::REPLACE;
        if (in_line && c.line == bs->point_line) {
            // The points whose lexing looked at the changed bytes go.
            size_t at = static_cast<size_t>(std::max(c.offset, 0));
            while (!bs->points.empty() && bs->points.back().reach > at)
                bs->points.pop_back();
        } else if (!in_line && c.line <= bs->point_line) {
            bs->point_line = 0; // its number or its text changed
            bs->points.clear();
        }
        switch (c.kind) {
        case TextChange::INSERT:
        case TextChange::DELETE:
        case TextChange::REPLACE:
            add_dirty(*bs, c.line);
            break;
        case TextChange::NEWLINE:
            if (static_cast<size_t>(c.line) < known)
                bs->starts.insert(static_cast<size_t>(c.line), 1, 0);
            shift_dirty(*bs, c.line + 1, 1);
            add_dirty(*bs, c.line);
            break;
        case TextChange::JOIN:
            if (static_cast<size_t>(c.line) < known)
                bs->starts.erase(static_cast<size_t>(c.line), 1);
            shift_dirty(*bs, c.line + 1, -1);
            add_dirty(*bs, c.line);
            break;
        case TextChange::LINES:
            if (c.line >= 1 && static_cast<size_t>(c.line) < known)
                bs->starts.insert(static_cast<size_t>(c.line), static_cast<size_t>(c.count), 0);
            shift_dirty(*bs, c.line, c.count);
            add_dirty(*bs, c.line);
            break;
        case TextChange::UNLINK:
            if (c.line >= 1 && static_cast<size_t>(c.line) < known)
                bs->starts.erase(static_cast<size_t>(c.line),
                                 std::min(static_cast<size_t>(c.count), known - static_cast<size_t>(c.line)));
            shift_dirty(*bs, c.line + 1, -c.count);
            add_dirty(*bs, c.line);
            break;
        }
    }
}

void SyntaxStore::cleared(TextCore&, Buffer& b)
{
    if (BufferSyntax* bs = buffer_syntax(*this, &b))
        bs->reset();
}

void SyntaxStore::renumbered(TextCore&, Buffer& b)
{
    if (BufferSyntax* bs = buffer_syntax(*this, &b))
        bs->reset();
}

namespace {

// A line's start, in state word w.
LexPoint start_point(const BufferSyntax& bs, uint16_t w)
{
    LexPoint from;
    from.state = static_cast<uint16_t>((w & 0xFF) - 1);
    uint8_t number = static_cast<uint8_t>(w >> 8);
    if (number > 0 && number <= bs.remembered.size())
        from.remembered = bs.remembered[number - 1u];
    return from;
}

// Lexes line lp from state word w: whole, or (`colours_only`) as far as it is coloured.
LexResult lex_from_word(BufferSyntax& bs, const Line* lp, uint16_t w, bool colours_only, uint8_t* roles,
                        size_t guard)
{
    LexPoint from = start_point(bs, w);
    ++bs.lexed;
    return lex_line(*bs.syntax, std::string_view(lp->text(), static_cast<size_t>(lp->used)), from.state,
                    from.remembered, roles, guard, colours_only);
}

// Lines this long keep points to go on lexing from, this far apart.
constexpr int32_t POINTS_FROM = 64 << 10;
constexpr size_t POINT_EVERY = 4 << 10;

// The roles of the coloured part of line n (lp, from state word w): kept
// with its points while a point at or past that part's end holds.
void colour_part(BufferSyntax& bs, const Line* lp, int32_t n, uint16_t w, uint8_t* roles, size_t guard)
{
    size_t shown = std::min(guard, static_cast<size_t>(lp->used));
    bool points_hold = n == bs.point_line && w == bs.point_start && !bs.points.empty() && bs.points.back().at >= shown;
    if (points_hold && bs.point_roles.size() == shown) {
        std::copy(bs.point_roles.begin(), bs.point_roles.end(), roles);
        return;
    }
    lex_from_word(bs, lp, w, true, roles, guard);
    if (points_hold)
        bs.point_roles.assign(roles, roles + shown);
}

// Lexes line n, whose start state is known, whole. A long line goes on
// from the last point that still holds, its coloured part's roles kept
// while they do: typing at its end lexes what follows the last point.
LexResult lex_whole(BufferSyntax& bs, const Line* lp, int32_t n, uint8_t* roles, size_t guard)
{
    uint16_t w = bs.starts.get(static_cast<size_t>(n - 1));
    if (lp->used < POINTS_FROM)
        return lex_from_word(bs, lp, w, false, roles, guard);
    ++bs.lexed;
    if (bs.point_line != n || bs.point_start != w) {
        bs.point_line = n;
        bs.point_start = w;
        bs.points.clear();
        bs.point_roles.clear();
    }
    std::string_view text(lp->text(), static_cast<size_t>(lp->used));
    size_t shown = roles ? std::min(guard, text.size()) : 0;
    if (roles) {
        if (bs.points.empty() || bs.points.back().at < shown) { // lexed from the start, the roles with it
            bs.points.clear();
            LexResult r = lex_line_from(*bs.syntax, text, start_point(bs, w), bs.points, POINT_EVERY, roles, guard);
            bs.point_roles.assign(roles, roles + shown);
            return r;
        }
        colour_part(bs, lp, n, w, roles, guard);
    }
    LexPoint from = bs.points.empty() ? start_point(bs, w) : bs.points.back();
    return lex_line_from(*bs.syntax, text, from, bs.points, POINT_EVERY);
}

// Lexes line lp (number n, whose start state is known) and records where the
// next line starts; true when that differs from what was known.
bool lex_known(BufferSyntax& bs, const Line* lp, int32_t n, uint8_t* roles, size_t guard)
{
    LexResult r = lex_whole(bs, lp, n, roles, guard);
    uint16_t end = state_word(bs, r.state, r.remembered);
    auto it = std::lower_bound(bs.dirty.begin(), bs.dirty.end(), n);
    if (it != bs.dirty.end() && *it == n)
        bs.dirty.erase(it);
    size_t next = static_cast<size_t>(n);
    if (next == bs.starts.size()) {
        bs.starts.push_back(end);
        return false;
    }
    if (next > bs.starts.size())
        return false;
    if (bs.starts.get(next) == end)
        return false;
    bs.starts.set(next, end);
    add_dirty(bs, n + 1); // the lines after it were lexed from the old state
    return true;
}

} // namespace

namespace {

// Takes the cost of lexing line l from the budget; false when the budget
// cannot pay for it (`must` pays for one line whatever it costs).
bool pay(size_t& budget, bool& must, const Line* l)
{
    size_t cost = static_cast<size_t>(l->used) + 1;
    if (cost > budget) {
        if (!must)
            return false;
        budget = 0;
    } else {
        budget -= cost;
    }
    must = false;
    return true;
}

// Line k, leaving the buffer's line-number cache where it was (at the rows
// being drawn, far from the lines lexed perhaps).
const Line* line_of(BufferSyntax& bs, Buffer* b, int32_t k)
{
    if (bs.next_line && bs.next_number == k)
        return bs.next_line;
    Line* kept = b->number_line;
    int32_t value = b->number_value;
    const Line* l = line_at_number(b, k);
    if (kept) {
        b->number_line = kept;
        b->number_value = value;
    }
    return l;
}

} // namespace

uint16_t line_start_state(BufferSyntax& bs, Buffer* b, int32_t n, size_t& budget, bool must)
{
    if (bs.starts.size() == 0)
        bs.starts.push_back(initial_word());
    // Lines above whose end state is not checked: lex down from each until
    // the states come out as they were, or up to this line.
    while (!bs.dirty.empty() && bs.dirty.front() < n) {
        if (budget == 0 && !must)
            return 0;
        int32_t k = bs.dirty.front();
        const Line* l = line_of(bs, b, k);
        if (l == b->header) { // past the last line: nothing left to check
            bs.dirty.erase(std::lower_bound(bs.dirty.begin(), bs.dirty.end(), k), bs.dirty.end());
            break;
        }
        while (k < n && l != b->header) {
            if (!pay(budget, must, l))
                return 0;
            bool changed = lex_known(bs, l, k, nullptr, 0);
            ++k;
            l = l->next;
            if (!changed && (bs.dirty.empty() || bs.dirty.front() > k))
                break;
        }
        if (k >= n)
            break;
    }
    if (static_cast<size_t>(n) > bs.starts.size()) {
        if (budget == 0 && !must)
            return 0;
        int32_t k = static_cast<int32_t>(bs.starts.size());
        const Line* l = line_of(bs, b, k);
        bool paid = true;
        while (k < n && l != b->header && (paid = pay(budget, must, l))) {
            lex_known(bs, l, k, nullptr, 0);
            ++k;
            l = l->next;
        }
        bs.next_line = l;
        bs.next_number = k;
        if (l == b->header)
            bs.starts.compact(); // every line is known: the store keeps no spare
        if (!paid)
            return 0;
    }
    return static_cast<size_t>(n) <= bs.starts.size() ? bs.starts.get(static_cast<size_t>(n - 1)) : initial_word();
}

namespace {

// A start state for line lp (number n) when the exact one is far off: the
// state known before for it when there is one (what the row showed before
// an edit above), or else the state the syntax's first state comes to over
// the few hundred lines above it (no line longer than the guard among them).
uint16_t guess_start(BufferSyntax& bs, Buffer* b, const Line* lp, int32_t n, size_t guard)
{
    if (bs.guess_line == n && bs.guess_word)
        return bs.guess_word;
    if (static_cast<size_t>(n) <= bs.starts.size())
        return bs.starts.get(static_cast<size_t>(n - 1));
    constexpr int GUESS_LINES = 300;
    constexpr size_t GUESS_BYTES = 32 << 10;
    const Line* l = lp;
    size_t bytes = 0;
    for (int back = 0; back < GUESS_LINES && l->prev != b->header; ++back) {
        const Line* p = l->prev;
        bytes += static_cast<size_t>(p->used);
        if (static_cast<size_t>(p->used) > guard || bytes > GUESS_BYTES)
            break;
        l = p;
    }
    LexResult r;
    for (; l != lp; l = l->next) {
        ++bs.lexed;
        r = lex_line(*bs.syntax, std::string_view(l->text(), static_cast<size_t>(l->used)), r.state, r.remembered,
                     nullptr, 0);
    }
    return state_word(bs, r.state, r.remembered);
}

} // namespace

bool lex_buffer_line(BufferSyntax& bs, Buffer* b, const Line* lp, int32_t n, uint8_t* roles, size_t guard,
                     size_t& budget)
{
    size_t used = static_cast<size_t>(lp->used);
    uint16_t w = line_start_state(bs, b, n, budget, false);
    if (!w) {
        // Drawn from a guess for now; the rows below go on from where it ends.
        w = guess_start(bs, b, lp, n, guard);
        bs.provisional = true;
        LexResult r = lex_from_word(bs, lp, w, used > guard, roles, guard);
        bs.guess_line = n + 1;
        bs.guess_word = used <= guard ? state_word(bs, r.state, r.remembered) : 0;
        return false;
    }
    bool dirty = !bs.dirty.empty() && bs.dirty.front() <= n;
    // A line whose end state is known needs lexing only as far as it is
    // coloured; so does a long line whose end state no line below has
    // needed yet (it is lexed whole when one does).
    if ((static_cast<size_t>(n) < bs.starts.size() && !dirty) ||
        (used > guard && static_cast<size_t>(n) >= bs.starts.size())) {
        if (roles)
            colour_part(bs, lp, n, w, roles, guard);
        return false;
    }
    return lex_known(bs, lp, n, roles, guard);
}

} // namespace kavro
