#pragma once
// The state each line of a buffer starts in, for its syntax: two bytes per
// line, known for a prefix of the buffer's lines and computed lazily, only
// as far down as a row is drawn. An edit marks its line; lexing again from
// there stops at the first line whose start state comes out as before.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "syntax/syntax.h"
#include "text/records.h"
#include "text/undo.h"

namespace kavro {

// An array of start states with a gap at the last edit, so that inserting
// or removing lines costs their distance from the edit before, not the
// length of the buffer.
class StateArray {
public:
    size_t size() const { return data_.size() - gap_len_; }
    uint16_t get(size_t i) const { return data_[i < gap_at_ ? i : i + gap_len_]; }
    void set(size_t i, uint16_t v) { data_[i < gap_at_ ? i : i + gap_len_] = v; }
    void push_back(uint16_t v) { insert(size(), 1, v); }
    void insert(size_t at, size_t n, uint16_t v);
    void erase(size_t at, size_t n);
    void clear();
    // Gives back the gap and every spare word: two bytes a line exactly.
    void compact();
    size_t bytes() const { return data_.capacity() * sizeof(uint16_t); }

private:
    void move_gap(size_t at, size_t room);
    std::vector<uint16_t> data_;
    size_t gap_at_ = 0, gap_len_ = 0;
};

// A state word: 0 unknown, else (state + 1) | (remembered word << 8).
struct BufferSyntax {
    std::shared_ptr<const Syntax> syntax;
    StateArray starts; // starts.get(k): the state word line k + 1 starts in
    std::vector<int32_t> dirty; // sorted: lines whose end state is not checked since an edit
    std::vector<std::string> remembered; // remembered words, numbered from 1
    std::unordered_map<std::string, uint8_t> remembered_numbers;
    uint64_t lexed = 0; // lines lexed so far (for the tests and benchmarks)
    // Where the known states end (the line after the last one known), kept
    // so that going on from there walks no lines; forgotten at any change.
    const Line* next_line = nullptr;
    int32_t next_number = 0;
    // Rows drawn from a guessed start state: the idle point works out the
    // exact states as far as the windows show and draws them again.
    bool provisional = false;
    int32_t guess_line = 0;  // the line the guess below is for
    uint16_t guess_word = 0; // its guessed start state word (0: none)
    // Points to go on lexing from in the last long line lexed whole (line
    // point_line, from start state word point_start): a change near its
    // end lexes from the last point before the change, not the whole line.
    // The roles of its coloured part are kept with them: they hold while a
    // point at or past that part's end does.
    int32_t point_line = 0;
    uint16_t point_start = 0;
    std::vector<LexPoint> points;
    std::vector<uint8_t> point_roles;
    void reset();
};

// The syntaxes and the buffers' states. Syntaxes are named; a file name
// pattern or a first line chooses one, whose file is read when first used.
struct SyntaxStore : ChangeObserver {
    std::unordered_map<std::string, std::shared_ptr<const Syntax>> syntaxes;
    std::unordered_map<const Buffer*, BufferSyntax> buffers;
    std::unordered_set<const Buffer*> undecided; // choose-syntax waits for their first line
    // Choice by file name: a suffix ".c", a whole base name "Makefile"; and by a first line's start or word.
    std::vector<std::pair<std::string, std::string>> by_name;  // (pattern, syntax)
    std::vector<std::pair<std::string, std::string>> by_first; // (text, syntax)
    std::unordered_set<std::string> loading; // syntaxes whose files are being read
    std::unique_ptr<Syntax> building; // the syntax being defined
    std::string building_state; // the state its rules go to
    std::string building_file;  // the file defining it
    int32_t long_line = 16384; // bytes of a line coloured; the rest is drawn in the window's colours
    std::array<int32_t, ROLE_COUNT> colors{};

    SyntaxStore();
    void changed(TextCore& ed, Buffer& b, const TextChange& change) override;
    void cleared(TextCore& ed, Buffer& b) override;
    void renumbered(TextCore& ed, Buffer& b) override;
};

// The buffer's syntax states; null when it has no syntax.
BufferSyntax* buffer_syntax(SyntaxStore& s, const Buffer* b);
// Gives the buffer a syntax (null: none); its states start afresh.
void set_buffer_syntax(SyntaxStore& s, const Buffer* b, std::shared_ptr<const Syntax> syn);
void forget_buffer_syntax(SyntaxStore& s, const Buffer* b);

// Bytes a redraw lexes to reach the start of a row at most; past that the
// row is drawn from a guess and the idle point goes on.
constexpr size_t SYNTAX_DRAW_BUDGET = 64 << 10;
// Bytes one slice of the idle point lexes.
constexpr size_t SYNTAX_IDLE_SLICE = 1 << 20;

// Lexes line lp (number n) of buffer b: its roles into `roles` (the first
// `guard` bytes; may be null) and records the state the next line starts
// in. Returns true when that state differs from the one known before (the
// lines below must be drawn again). Reaching the line's start state costs
// at most `budget` bytes of lexing (taken from it); when that is not enough
// the line is lexed from a guessed state and bs.provisional is set. A line
// longer than the guard is lexed only as far as it is coloured until a
// line below needs its end state.
bool lex_buffer_line(BufferSyntax& bs, Buffer* b, const Line* lp, int32_t n, uint8_t* roles, size_t guard,
                     size_t& budget);
// The state word line n starts in, computing from the last known line for
// at most `budget` bytes (taken from it; `must` lexes one line at least).
// 0 when the budget runs out first.
uint16_t line_start_state(BufferSyntax& bs, Buffer* b, int32_t n, size_t& budget, bool must);

} // namespace kavro
