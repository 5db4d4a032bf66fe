// The line editing primitives: text, capacity, and every window's point,
// marks and top line when the text changes under them.
#include <random>

#include "editor/editor.h"
#include "text/edit_records.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

using Lines = std::vector<std::string>;

class LineEditTest : public EditRecordsTest {};

TEST_F(LineEditTest, CapacityGrowsInStepsOfSixteen)
{
    load({"0123456789"});
    EXPECT_EQ(line(1)->size(), 10);
    at(w1, 1, 10);
    ASSERT_EQ(insert_chars(ed, 1, 'a'), Status::True);
    EXPECT_EQ(line(1)->size(), 16);
    ASSERT_EQ(insert_chars(ed, 7, 'b'), Status::True);
    EXPECT_EQ(line(1)->size(), 32);
    EXPECT_EQ(lines(), Lines{"0123456789abbbbbbb"});
    EXPECT_EQ(w1->dot_offset, 18);

    // Typing into an empty buffer makes a first line of capacity 16.
    load({});
    ASSERT_EQ(insert_chars(ed, 1, 'x'), Status::True);
    EXPECT_EQ(lines(), Lines{"x"});
    EXPECT_EQ(line(1)->size(), 16);
    EXPECT_EQ(w1->dot_line, line(1));
    EXPECT_EQ(w1->dot_offset, 1);
}

// A line remembers at most 255 characters of room beyond its text. After a
// large deletion the rest of the room is forgotten, never overstated: text
// put back into it, by typing or by joining, is kept whole.
TEST_F(LineEditTest, RoomLeftByALargeDeletionIsNeverOverstated)
{
    std::string tail(600, 't');
    load({std::string(1000, 'a'), tail});
    at(w1, 1, 100);
    ASSERT_EQ(delete_chars(ed, 900, false), Status::True);
    EXPECT_EQ(line(1)->used, 100);
    EXPECT_EQ(line(1)->size(), 355);
    ASSERT_EQ(insert_chars(ed, 200, 'b'), Status::True); // fits the known room
    EXPECT_EQ(line(1)->size(), 355);
    ASSERT_EQ(insert_chars(ed, 100, 'c'), Status::True); // needs a new line
    EXPECT_GE(line(1)->size(), 400);
    ASSERT_EQ(join_lines(ed), Status::True);
    EXPECT_EQ(lines(), Lines{std::string(100, 'a') + std::string(200, 'b') + std::string(100, 'c') + tail});
    EXPECT_GE(line(1)->size(), line(1)->used);
}

TEST_F(LineEditTest, InsertionMovesPointsAndMarksAfterIt)
{
    load({"abcdef", "xyz"});
    at(w1, 1, 3);
    at(w2, 1, 3); // exactly at the insertion: stays before the text
    w2->mark_lines[0] = line(1);
    w2->mark_offsets[0] = 3;
    w2->mark_lines[1] = line(1);
    w2->mark_offsets[1] = 5;
    w1->mark_lines[2] = line(2);
    w1->mark_offsets[2] = 2;
    Line* old = line(1);
    ASSERT_EQ(insert_chars(ed, 2, '-'), Status::True);
    EXPECT_EQ(lines(), (Lines{"abc--def", "xyz"}));
    EXPECT_NE(line(1), old); // grown into a new line
    for (TextWindow* w : {w1, w2}) {
        EXPECT_EQ(w->dot_line, line(1));
        EXPECT_EQ(w->top_line, line(1));
    }
    EXPECT_EQ(w1->dot_offset, 5);
    EXPECT_EQ(w2->dot_offset, 3);
    EXPECT_EQ(w2->mark_lines[0], line(1));
    EXPECT_EQ(w2->mark_offsets[0], 3);
    EXPECT_EQ(w2->mark_offsets[1], 7);
    EXPECT_EQ(w1->mark_lines[2], line(2));
    EXPECT_EQ(w1->mark_offsets[2], 2);
    EXPECT_EQ(w1->flags & WIN_HARD, WIN_HARD); // two windows show the buffer
    EXPECT_TRUE(buf->flags & BUF_CHANGED);
}

TEST_F(LineEditTest, ChangeFlagsOfASingleWindow)
{
    load({"abc"});
    w2->buffer = nullptr; // only w1 shows the buffer
    buf->window_count = 1;
    ASSERT_EQ(insert_chars(ed, 1, 'x'), Status::True);
    EXPECT_EQ(w1->flags, WIN_EDIT | WIN_MODE);
    w1->flags = 0;
    ASSERT_EQ(insert_chars(ed, 1, 'y'), Status::True);
    EXPECT_EQ(w1->flags, WIN_EDIT);
    EXPECT_EQ(w2->flags, 0);
}

TEST_F(LineEditTest, NewlineSplitsAndMovesWhatFollows)
{
    load({"abcdef"});
    at(w1, 1, 2);
    at(w2, 1, 4);
    w2->mark_lines[3] = line(1);
    w2->mark_offsets[3] = 1;
    Line* old = line(1);
    ASSERT_EQ(insert_newline(ed), Status::True);
    EXPECT_EQ(lines(), (Lines{"ab", "cdef"}));
    EXPECT_EQ(line(2), old);
    EXPECT_EQ(w1->dot_line, line(2));
    EXPECT_EQ(w1->dot_offset, 0);
    EXPECT_EQ(w2->dot_line, line(2));
    EXPECT_EQ(w2->dot_offset, 2);
    EXPECT_EQ(w2->mark_lines[3], line(1));
    EXPECT_EQ(w2->mark_offsets[3], 1);
    EXPECT_EQ(w1->top_line, line(1));

    // At the end of the buffer a newline adds an empty last line.
    at(w1, 0, 0);
    ASSERT_EQ(insert_newline(ed), Status::True);
    EXPECT_EQ(lines(), (Lines{"ab", "cdef", ""}));
    EXPECT_EQ(w1->dot_line, buf->header);
}

TEST_F(LineEditTest, ForwardDeletionOverALineEndJoins)
{
    // Both ways of joining: the second line fits the first's capacity, or not.
    for (bool fits : {true, false}) {
        load({"abc", "defg"});
        if (fits) {
            at(w1, 1, 3);
            ASSERT_EQ(insert_chars(ed, 1, 'X'), Status::True); // capacity 16
            ASSERT_EQ(delete_chars(ed, -1, false), Status::True);
        }
        at(w1, 1, 3);
        at(w2, 2, 2);
        w2->top_line = line(2);
        w1->mark_lines[0] = line(2);
        w1->mark_offsets[0] = 4;
        ASSERT_EQ(delete_chars(ed, 2, false), Status::True);
        EXPECT_EQ(lines(), Lines{"abcefg"}) << fits;
        EXPECT_EQ(w2->dot_line, line(1));
        EXPECT_EQ(w2->dot_offset, 4); // 2 + 3, then one deleted before it
        EXPECT_EQ(w2->top_line, line(1));
        EXPECT_EQ(w1->mark_lines[0], line(1));
        EXPECT_EQ(w1->mark_offsets[0], 6);
        EXPECT_EQ(w1->dot_offset, 3);
    }
}

TEST_F(LineEditTest, BackwardDeletionPullsLaterPositionsBack)
{
    load({"abcdefgh"});
    at(w1, 1, 5);
    at(w2, 1, 7);
    w2->mark_lines[0] = line(1);
    w2->mark_offsets[0] = 3;
    ASSERT_EQ(delete_chars(ed, -3, false), Status::True);
    EXPECT_EQ(lines(), Lines{"abfgh"});
    EXPECT_EQ(w1->dot_offset, 2);
    EXPECT_EQ(w2->dot_offset, 4);
    EXPECT_EQ(w2->mark_offsets[0], 2);

    // Over a line end, and past the start of the buffer.
    load({"ab", "cd"});
    at(w1, 2, 1);
    EXPECT_EQ(delete_chars(ed, -5, false), Status::False);
    EXPECT_EQ(lines(), Lines{"d"});
    EXPECT_EQ(w1->dot_line, line(1));
    EXPECT_EQ(w1->dot_offset, 0);
}

TEST_F(LineEditTest, LineEndOfTheLastLine)
{
    load({"abc", ""});
    at(w1, 2, 0);
    ASSERT_EQ(delete_chars(ed, 1, false), Status::True);
    EXPECT_EQ(lines(), Lines{"abc"});
    EXPECT_EQ(w1->dot_line, buf->header);
    EXPECT_EQ(w2->dot_line, line(1)); // w2 was on the first line
    EXPECT_EQ(delete_chars(ed, 1, false), Status::False); // on the header

    at(w1, 1, 3);
    EXPECT_EQ(join_lines(ed), Status::True);
    EXPECT_EQ(lines(), Lines{"abc"});
}

TEST_F(LineEditTest, LineFreeMovesEveryReferenceToTheNextLine)
{
    load({"one", "two", "three"});
    Buffer* other = add_buffer("other", {"x", "y", "z"});
    at(w1, 3, 0);
    at(w2, 2, 2);
    w2->top_line = line(2);
    w1->mark_lines[5] = line(2);
    w1->mark_offsets[5] = 1;
    Line* three = line(3);
    line_free(ed, buf, line(2));
    EXPECT_EQ(lines(), (Lines{"one", "three"}));
    EXPECT_EQ(w2->dot_line, three);
    EXPECT_EQ(w2->dot_offset, 0);
    EXPECT_EQ(w2->top_line, three);
    EXPECT_EQ(w1->mark_lines[5], three);
    EXPECT_EQ(w1->mark_offsets[5], 0);
    EXPECT_EQ(line_number(buf, three), 2);
    EXPECT_EQ(buf->line_count, 2);
    // A buffer no window shows keeps its point and marks itself: they move too.
    Line* y = other->first_line()->next;
    Line* z = y->next;
    other->dot_line = y;
    other->dot_offset = 1;
    other->mark_lines[1] = y;
    other->mark_offsets[1] = 1;
    line_free(ed, other, y);
    EXPECT_EQ(buffer_text(other), "x\nz");
    EXPECT_EQ(other->dot_line, z);
    EXPECT_EQ(other->dot_offset, 0);
    EXPECT_EQ(other->mark_lines[1], z);
    EXPECT_EQ(other->mark_offsets[1], 0);
    EXPECT_EQ(other->line_count, 2);
    EXPECT_EQ(w1->dot_line, three); // main's windows are not its
}

TEST_F(LineEditTest, ViewModeRefusesEveryChange)
{
    load({"abc", "def"});
    buf->modes |= MODE_VIEW;
    at(w1, 1, 1);
    EXPECT_EQ(insert_chars(ed, 1, 'x'), Status::False);
    EXPECT_EQ(insert_newline(ed), Status::False);
    EXPECT_EQ(insert_string(ed, "xy"), Status::False);
    EXPECT_EQ(delete_chars(ed, 1, false), Status::False);
    EXPECT_EQ(delete_chars(ed, -1, false), Status::False);
    EXPECT_EQ(join_lines(ed), Status::False);
    EXPECT_EQ(overwrite_char(ed, 'x'), Status::False);
    EXPECT_EQ(lines(), (Lines{"abc", "def"}));
    EXPECT_FALSE(buf->flags & BUF_CHANGED);
    EXPECT_EQ(buf->undo_count, 0);
}

TEST_F(LineEditTest, StringsAndOverwriting)
{
    load({"abcdef"});
    at(w1, 1, 2);
    ASSERT_EQ(insert_string(ed, "12\r34"), Status::True);
    EXPECT_EQ(lines(), (Lines{"ab12", "34cdef"}));
    EXPECT_EQ(w1->dot_offset, 2);
    ASSERT_EQ(overwrite_text(ed, "XY\rZ"), Status::True);
    EXPECT_EQ(lines(), (Lines{"ab12", "34XY", "Zf"}));

    // A tab is replaced only at its last position ($hardtab 8).
    load({"a\tb"});
    at(w1, 1, 1);
    ASSERT_EQ(overwrite_char(ed, 'x'), Status::True);
    EXPECT_EQ(lines(), Lines{"ax\tb"});
    load({"1234567\tb"});
    at(w1, 1, 7);
    ASSERT_EQ(overwrite_char(ed, 'x'), Status::True);
    EXPECT_EQ(lines(), Lines{"1234567xb"});
    // At the end of the line overwriting appends.
    at(w1, 1, 9);
    ASSERT_EQ(overwrite_char(ed, 'z'), Status::True);
    EXPECT_EQ(lines(), Lines{"1234567xbz"});
}

TEST_F(LineEditTest, AppendLineAndLineText)
{
    load({"x"});
    Buffer* list = add_buffer("list", {});
    EXPECT_EQ(list->dot_line, list->header);
    ASSERT_EQ(append_line(ed, list, std::string(200, 'q')), Status::True);
    EXPECT_EQ(list->dot_line, list->first_line());
    EXPECT_EQ(list->first_line()->size(), 200);
    EXPECT_FALSE(list->flags & BUF_CHANGED);

    load({std::string(200, 'q'), "short"});
    EXPECT_EQ(current_line_text(ed), std::string(127, 'q'));
    at(w1, 2, 3);
    EXPECT_EQ(current_line_text(ed), "short");
    at(w1, 0, 0);
    EXPECT_EQ(current_line_text(ed), "");
}

TEST_F(LineEditTest, ReplaceCurrentLine)
{
    load({"one", "two", "three"});
    at(w1, 2, 2);
    ASSERT_EQ(replace_current_line(ed, "TWO"), Status::True);
    EXPECT_EQ(lines(), (Lines{"one", "TWO", "three"}));
    EXPECT_EQ(w1->dot_line, line(2));
    EXPECT_EQ(w1->dot_offset, 0);
    EXPECT_EQ(kill_text(ed), "two\r");

    // The last line is replaced without an empty line appearing below it.
    at(w1, 3, 1);
    ASSERT_EQ(replace_current_line(ed, "THREE"), Status::True);
    EXPECT_EQ(lines(), (Lines{"one", "TWO", "THREE"}));
    EXPECT_EQ(w1->dot_line, line(3));
    EXPECT_EQ(w1->dot_offset, 0);
}

TEST_F(LineEditTest, InsertSpaceLeavesPointBeforeTheBlanks)
{
    load({"ab"});
    at(w1, 1, 1);
    ASSERT_EQ(insert_space(ed, true, 3), Status::True);
    EXPECT_EQ(lines(), Lines{"a   b"});
    EXPECT_EQ(w1->dot_offset, 1);
}

TEST_F(LineEditTest, FailedAllocationChangesNothing)
{
    load({"0123456789"});
    at(w1, 1, 10);
    ed.store.fail_alloc = [](size_t) { return true; };
    EXPECT_EQ(insert_chars(ed, 1, 'x'), Status::False);
    EXPECT_EQ(insert_newline(ed), Status::False);
    ed.store.fail_alloc = nullptr;
    EXPECT_EQ(lines(), Lines{"0123456789"});
    EXPECT_EQ(buf->undo_count, 0);
    // A message, not a box that asks to end the editor (in batch mode it
    // would take the script's next key).
    EXPECT_TRUE(term.error_boxes.empty());
}

// Line numbers from the cache stay those of counting through any mix of edits.
TEST_F(LineEditTest, LineNumbersMatchCountingAfterRandomEdits)
{
    Lines start;
    for (int i = 0; i < 60; ++i)
        start.push_back(std::string(static_cast<size_t>(i % 7), 'a' + i % 26));
    load(start);
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 3000; ++step) {
        int count = static_cast<int>(lines().size());
        int k = count ? 1 + pick(count + 1) : 0; // count + 1 is the header
        Line* lp = k > count ? buf->header : line(k);
        w1->dot_line = lp;
        w1->dot_offset = lp == buf->header ? 0 : pick(lp->used + 1);
        switch (pick(5)) {
        case 0: insert_chars(ed, 1 + pick(3), 'x'); break;
        case 1: insert_newline(ed); break;
        case 2: delete_chars(ed, 1 + pick(4), false); break;
        case 3: delete_chars(ed, -1 - pick(4), false); break;
        case 4: if (lp != buf->header && lp->next != buf->header) line_free(ed, buf, lp->next); break;
        }
        Line* probe = line(1 + pick(static_cast<int>(lines().size()) + 1));
        ASSERT_EQ(line_number(buf, probe), counted_number(buf, probe)) << "step " << step;
        ASSERT_EQ(line_number(buf, w1->dot_line), counted_number(buf, w1->dot_line)) << "step " << step;
        int n = 1 + pick(static_cast<int>(lines().size()) + 2);
        Line* found = line_at_number(buf, n);
        ASSERT_EQ(found, n > static_cast<int>(lines().size()) ? buf->header : line(n));
    }
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

// Through the command loop: a second window on the same buffer follows the
// changes made in the first and is redrawn.
class TwoWindowScenario : public EditorTest {
protected:
    TwoWindowScenario() : EditorTest(30, 12) {}
    void SetUp() override { init(); }
};

TEST_F(TwoWindowScenario, OtherWindowFollowsTheText)
{
    type("alpha\rbeta\rgamma");
    run("^X2 M-< ^N ^E"); // the upper window is current, at the end of "beta"
    TextWindow* upper = ed.current_window();
    TextWindow* lower = upper->next;
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(lower->buffer, upper->buffer);
    Line* gamma = lower->dot_line; // the lower window stayed on the last line
    ASSERT_EQ(gamma->str(), "gamma");
    run("^D ^B ^B RET");
    EXPECT_EQ(text(), "alpha\nbe\ntagamma");
    EXPECT_EQ(lower->dot_line->str(), "tagamma");
    EXPECT_EQ(lower->dot_offset, 7); // its point stayed at the end of "gamma"
    EXPECT_EQ(term.row_text(5), "alpha");
    EXPECT_EQ(term.row_text(6), "be");
    EXPECT_EQ(term.row_text(7), "tagamma");
}

} // namespace
} // namespace kavro::testing
