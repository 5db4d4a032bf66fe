// Replacing characters on a line in one step: the same text, points,
// marks, history and changes told as deleting them and inserting the new
// text, whether the line keeps its length, shrinks, grows in its room or
// into a new line.
#include <gtest/gtest.h>

#include "text/edit_records.h"
#include "text/line_edit.h"
#include "text/undo.h"

namespace kavro::testing {
namespace {

using Lines = std::vector<std::string>;

// Every change as the observer is told of it, in one line each.
class ChangeLog : public ChangeObserver {
public:
    void changed(TextCore&, Buffer&, const TextChange& c) override
    {
        entries.push_back(std::to_string(c.kind) + " " + std::to_string(c.line) + "/" + std::to_string(c.offset) +
                          " " + std::to_string(c.count) + " " + std::to_string(c.c) + " '" + std::string(c.text) +
                          "'");
    }
    void cleared(TextCore&, Buffer&) override { entries.push_back("cleared"); }
    void renumbered(TextCore&, Buffer&) override { entries.push_back("renumbered"); }
    std::vector<std::string> entries;
};

class ReplaceChars : public EditRecordsTest {
protected:
    struct Outcome {
        Status status;
        Lines text;
        std::vector<std::string> positions; // every point, mark and top line as line/offset
        std::vector<std::string> history;
        std::vector<std::string> told;
        std::vector<std::string> errors;
        std::string message;
        uint8_t w1_flags, w2_flags, buffer_flags;
        bool numbers_exact;
    };

    // Loads the lines, puts point (w1) on line 2 at offset, w2's point and
    // marks of both windows at the given offsets of line 2 (and one mark on
    // line 1), and runs the change; with starve, no memory is had meanwhile.
    template <class Change>
    Outcome run_on(const Lines& start, int offset, const std::vector<int>& spots, Change change, bool starve = false)
    {
        load(start);
        ChangeLog log;
        ed.undo.observer = &log;
        at(w1, 2, offset);
        at(w2, 2, spots[0]);
        w2->top_line = line(2);
        for (size_t i = 1; i < spots.size(); ++i) {
            TextWindow* w = i % 2 ? w1 : w2;
            w->mark_lines[i] = line(2);
            w->mark_offsets[i] = spots[i];
        }
        w1->mark_lines[0] = line(1);
        w1->mark_offsets[0] = 1;
        line_number(buf, line(2)); // the cache sits on the changed line
        w1->flags = w2->flags = 0;
        buf->flags = 0;
        Outcome out;
        if (starve)
            ed.store.fail_alloc = [](size_t) { return true; };
        out.status = change();
        ed.store.fail_alloc = nullptr;
        ed.undo.observer = nullptr;
        out.text = lines();
        auto where = [&](const Line* lp, int32_t off) {
            return lp ? std::to_string(counted_number(buf, lp)) + "/" + std::to_string(off) : std::string("-");
        };
        for (TextWindow* w : {w1, w2}) {
            out.positions.push_back(where(w->dot_line, w->dot_offset));
            out.positions.push_back(where(w->top_line, 0));
            for (int i = 0; i < NMARKS; ++i)
                out.positions.push_back(where(w->mark_lines[i], w->mark_offsets[i]));
        }
        out.history = undo_list_lines(buf);
        out.told = log.entries;
        out.errors = term.error_boxes;
        out.message = term.message_line();
        out.w1_flags = w1->flags;
        out.w2_flags = w2->flags;
        out.buffer_flags = buf->flags;
        out.numbers_exact = true;
        for (int k = 1; k <= static_cast<int>(out.text.size()) + 1; ++k)
            out.numbers_exact &= line_number(buf, line(k)) == counted_number(buf, line(k));
        term.error_boxes.clear();
        return out;
    }

    // Both ways of making the change, with or without memory for it.
    Outcome in_two_steps(const Lines& start, int offset, const std::vector<int>& spots, int n,
                         const std::string& text, bool starve = false)
    {
        return run_on(
            start, offset, spots,
            [&] {
                Status s = delete_chars(ed, n, false);
                return ok(s) ? insert_string(ed, text) : s;
            },
            starve);
    }
    Outcome in_one_step(const Lines& start, int offset, const std::vector<int>& spots, int n,
                        const std::string& text, bool starve = false)
    {
        return run_on(start, offset, spots, [&] { return replace_chars(ed, n, text); }, starve);
    }
};

TEST_F(ReplaceChars, AsADeletionThenAnInsertion)
{
    const std::string long_line(40, 'x');
    const struct {
        Lines start;
        int offset, n;
        std::string text;
    } cases[] = {
        {{"ab", "the cat sat", "cd"}, 4, 3, "dog"},       // the same length
        {{"ab", "the cat sat", "cd"}, 4, 3, "o"},         // shorter
        {{"ab", "the cat sat", "cd"}, 4, 3, "tigers"},    // longer, into a new line
        {{"ab", "the cat sat", "cd"}, 0, 11, "whole"},    // the whole line
        {{"ab", "the cat sat", "cd"}, 8, 3, "stood up"},  // at the line's end
        {{"ab", "the cat sat"}, 0, 1, "T"},               // on the last line
        {{"ab", long_line, "cd"}, 10, 20, "y"},           // leaves room that a later growth uses
        {{"ab", long_line, "cd"}, 39, 1, std::string(300, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start[1] + " at " + std::to_string(c.offset) + ": " + std::to_string(c.n) + " by " + c.text);
        const int used = static_cast<int>(c.start[1].size());
        // Before, at, inside, at the end of and after the replaced characters.
        std::vector<int> spots = {c.offset, 0, c.offset, c.offset + c.n / 2, c.offset + c.n, used};
        if (c.offset > 0)
            spots.push_back(c.offset - 1);
        for (bool undo : {true, false}) {
            ed.vars.undoflag = undo;
            Outcome two_steps = in_two_steps(c.start, c.offset, spots, c.n, c.text);
            Outcome one_step = in_one_step(c.start, c.offset, spots, c.n, c.text);
            EXPECT_EQ(one_step.status, two_steps.status);
            EXPECT_EQ(one_step.text, two_steps.text);
            EXPECT_EQ(one_step.positions, two_steps.positions);
            EXPECT_EQ(one_step.history, two_steps.history);
            EXPECT_EQ(one_step.told, two_steps.told);
            EXPECT_EQ(one_step.w1_flags, two_steps.w1_flags);
            EXPECT_EQ(one_step.w2_flags, two_steps.w2_flags);
            EXPECT_EQ(one_step.buffer_flags, two_steps.buffer_flags);
            EXPECT_TRUE(one_step.numbers_exact);
            if (undo) {
                // And undoing it gives the line back.
                ASSERT_EQ(undo_one(ed), Status::True);
                ASSERT_EQ(undo_one(ed), Status::True);
                EXPECT_EQ(lines(), c.start);
            }
        }
        ed.vars.undoflag = true;
        // Without memory for the grown line nothing is deleted, recorded or
        // told (two steps would delete and then fail); with room in the line
        // it goes as in two steps.
        Outcome two_steps = in_two_steps(c.start, c.offset, spots, c.n, c.text, true);
        Outcome one_step = in_one_step(c.start, c.offset, spots, c.n, c.text, true);
        EXPECT_EQ(one_step.status, two_steps.status);
        if (one_step.status == Status::True) {
            EXPECT_EQ(one_step.text, two_steps.text);
            EXPECT_EQ(one_step.positions, two_steps.positions);
            EXPECT_EQ(one_step.told, two_steps.told);
            EXPECT_EQ(one_step.errors, two_steps.errors);
            EXPECT_EQ(one_step.message, two_steps.message);
        } else {
            Outcome untouched = run_on(c.start, c.offset, spots, [] { return Status::False; }, true);
            EXPECT_EQ(one_step.text, c.start);
            EXPECT_EQ(one_step.positions, untouched.positions);
            EXPECT_EQ(one_step.history, untouched.history);
            EXPECT_TRUE(one_step.told.empty());
            EXPECT_EQ(one_step.message, "%Can not insert string");
        }
    }
}

} // namespace
} // namespace kavro::testing
