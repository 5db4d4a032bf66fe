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

void BufferSyntax::reset()
{
    starts.clear();
    dirty.clear();
    remembered.clear();
    remembered_numbers.clear();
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
        size_t known = bs->starts.size();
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

// Lexes line lp (number n, whose start state is known) and records where the
// next line starts; true when that differs from what was known.
// Lexes the first `length` bytes of line n, whose start state is known.
LexResult lex_from_start(BufferSyntax& bs, const Line* lp, int32_t n, size_t length, uint8_t* roles, size_t guard)
{
    uint16_t w = bs.starts.get(static_cast<size_t>(n - 1));
    uint8_t number = static_cast<uint8_t>(w >> 8);
    std::string_view remembered;
    if (number > 0 && number <= bs.remembered.size())
        remembered = bs.remembered[number - 1u];
    ++bs.lexed;
    return lex_line(*bs.syntax, std::string_view(lp->text(), length), static_cast<uint16_t>((w & 0xFF) - 1),
                    remembered, roles, guard);
}

bool lex_known(BufferSyntax& bs, const Line* lp, int32_t n, uint8_t* roles, size_t guard)
{
    LexResult r = lex_from_start(bs, lp, n, static_cast<size_t>(lp->used), roles, guard);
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

uint16_t line_start_state(BufferSyntax& bs, Buffer* b, const Line* lp, int32_t n)
{
    if (bs.starts.size() == 0)
        bs.starts.push_back(initial_word());
    // Lines above whose end state is not checked: lex down from each until
    // the states come out as they were, or up to this line.
    while (!bs.dirty.empty() && bs.dirty.front() < n) {
        int32_t k = bs.dirty.front();
        const Line* l = line_at_number(b, k);
        if (l == b->header) { // past the last line: nothing left to check
            bs.dirty.erase(std::lower_bound(bs.dirty.begin(), bs.dirty.end(), k), bs.dirty.end());
            break;
        }
        while (k < n && l != b->header) {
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
        int32_t k = static_cast<int32_t>(bs.starts.size());
        const Line* l = line_at_number(b, k);
        while (k < n && l != b->header) {
            lex_known(bs, l, k, nullptr, 0);
            ++k;
            l = l->next;
        }
    }
    (void)lp;
    return static_cast<size_t>(n) <= bs.starts.size() ? bs.starts.get(static_cast<size_t>(n - 1)) : initial_word();
}

bool lex_buffer_line(BufferSyntax& bs, Buffer* b, const Line* lp, int32_t n, uint8_t* roles, size_t guard)
{
    line_start_state(bs, b, lp, n);
    if (static_cast<size_t>(n) > bs.starts.size()) {
        if (roles)
            std::memset(roles, ROLE_NONE, std::min(guard, static_cast<size_t>(lp->used)));
        return false;
    }
    // A line whose end state is known needs lexing only as far as it is coloured.
    if (static_cast<size_t>(n) < bs.starts.size() && (bs.dirty.empty() || bs.dirty.front() > n)) {
        if (roles)
            lex_from_start(bs, lp, n, std::min(guard, static_cast<size_t>(lp->used)), roles, guard);
        return false;
    }
    return lex_known(bs, lp, n, roles, guard);
}

} // namespace kavro
