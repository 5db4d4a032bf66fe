// Point movement and marks in the current window.
#include "editor/movement.h"

#include "editor/editor.h"
#include "window_records.h"

namespace kavro::testing {
namespace {

using Movement = WindowRecordsTest;
using P = std::pair<int, int>;

TEST_F(Movement, CharactersStopAtBothEndsOfTheBuffer)
{
    load({"ab", "c"});
    EXPECT_EQ(run(forward_character, true, 3), Status::True);
    EXPECT_EQ(point(), P(2, 0));
    EXPECT_TRUE(win()->flags & WIN_MOVE);
    EXPECT_EQ(run(forward_character), Status::True); // end of the last line
    EXPECT_EQ(run(forward_character), Status::True); // onto the end of the buffer
    EXPECT_EQ(point(), P(3, 0));
    EXPECT_EQ(run(forward_character), Status::False);
    EXPECT_EQ(point(), P(3, 0));

    EXPECT_EQ(run(forward_character, true, -2), Status::True); // negative goes backward
    EXPECT_EQ(point(), P(2, 0));
    // Only three steps lie before point. The move reports False for the other seven but keeps the
    // three it made.
    EXPECT_EQ(run(backward_character, true, 10), Status::False);
    EXPECT_EQ(point(), P(1, 0));

    // The moves above crossed lines and set WIN_MOVE, so it is cleared to see what the next one
    // does.
    win()->flags = 0;
    EXPECT_EQ(run(backward_character, true, -1), Status::True);
    EXPECT_EQ(point(), P(1, 1));
    EXPECT_EQ(win()->flags & WIN_MOVE, 0) << "a move inside a line sets no flag";
}

TEST_F(Movement, LineEndsAndFileEnds)
{
    load({"hello", "x"});
    put_point(1, 2);
    run(end_of_line);
    EXPECT_EQ(point(), P(1, 5));
    run(beginning_of_line);
    EXPECT_EQ(point(), P(1, 0));
    run(end_of_file);
    EXPECT_EQ(point(), P(3, 0));
    run(beginning_of_file);
    EXPECT_EQ(point(), P(1, 0));
}

TEST(OffsetForGoal, Table)
{
    // The expected offset is that of the character covering the goal column. In "a\x01z" the
    // control character covers columns 1 and 2, so goal 2 gives offset 1 and goal 3 gives z at
    // offset 2. With disphigh each \xE9 covers three columns, 0 to 2 and 3 to 5, so goal 4 falls
    // in the second.
    struct Case {
        std::string text;
        int goal, hardtab, offset;
        bool disphigh = false;
    } cases[] = {
        {"\tabc", 10, 8, 3}, // the tab covers columns 0 to 7; c is on column 10
        {"\tabc", 3, 8, 0},  // inside the tab
        {"abc", 1, 8, 1},
        {"abc", 9, 8, 3}, // short line: its end
        {"", 5, 8, 0},
        {"a\x01z", 2, 8, 1}, // a control character is two columns wide
        {"a\x01z", 3, 8, 2},
        {"\tb", 2, 0, 1}, // no tab stops: a tab counts as a control character
        {"\xE9\xE9zz", 4, 8, 4},       // bytes above 127 are one column each
        {"\xE9\xE9zz", 4, 8, 1, true}, // shown escaped they are three: the goal is in the second
        {"\x89z", 3, 8, 0, true},        // a high tab is shown as four columns
        {"\x89z", 4, 8, 1, true},
    };
    for (const Case& c : cases) {
        HeadlessTerminal term;
        Editor ed(term, term);
        ed.vars.target = c.goal;
        ed.vars.hardtab = c.hardtab;
        ed.vars.disphigh = c.disphigh;
        // A Line keeps its characters in the same block as the record, so the block is sized for
        // both and has to outlive lp.
        std::vector<char> block(sizeof(Line) + c.text.size());
        auto* lp = reinterpret_cast<Line*>(block.data());
        lp->make(static_cast<int32_t>(c.text.size()));
        std::copy(c.text.begin(), c.text.end(), lp->text());
        EXPECT_EQ(offset_for_goal(ed, lp), c.offset) << "goal " << c.goal << " in \"" << c.text << "\"";
    }
}

TEST_F(Movement, RunOfLineMovesKeepsTheGoalColumn)
{
    load({"abcdefgh", "ab", "abcdefgh", "\tabc"});
    put_point(1, 6);
    EXPECT_EQ(run(next_line), Status::True);
    EXPECT_EQ(point(), P(2, 2));
    EXPECT_EQ(run(next_line), Status::True);
    EXPECT_EQ(point(), P(3, 6)) << "the short line in between does not lower the goal";
    EXPECT_EQ(ed.vars.target, 6);

    // A move of another kind ends the run: the next line move takes a new goal.
    run(backward_character);
    // The step back left point on (3, 5), so the new goal is 5 and two lines up give (1, 5).
    run(previous_line, true, 2);
    EXPECT_EQ(point(), P(1, 5));

    // The run is set up by hand: CF_LINE in the last command's flags makes next_line use the
    // stored goal 10 and not point's column 0. In "\tabc" the tab covers columns 0 to 7, so column
    // 10 is c at offset 3.
    ed.vars.target = 10;
    ed.loop.last_command_flags = CF_LINE;
    ed.loop.this_command_flags = 0;
    put_point(3, 0);
    next_line(ed, false, 1);
    EXPECT_EQ(point(), P(4, 3));
    EXPECT_TRUE(ed.loop.this_command_flags & CF_LINE);
}

TEST_F(Movement, LineMovesAtTheEnds)
{
    load({"one", "two"});
    EXPECT_EQ(run(previous_line), Status::False);
    put_point(2, 1);
    EXPECT_EQ(run(next_line), Status::True) << "the end of the buffer can be reached";
    EXPECT_EQ(point(), P(3, 0));
    EXPECT_EQ(run(next_line), Status::False);
    // Two lines lie above and five are asked for, yet the result is True: a line move that got
    // part of the way succeeds, unlike a character move.
    EXPECT_EQ(run(previous_line, true, 5), Status::True);
    EXPECT_EQ(point(), P(1, 0));
    EXPECT_EQ(run(next_line, true, -1), Status::False) << "negative runs the other way";
}

TEST_F(Movement, GotoLine)
{
    load(numbered_lines(5));
    put_point(4, 2);
    EXPECT_EQ(run(goto_line, true, 3), Status::True);
    EXPECT_EQ(point(), P(3, 0));
    EXPECT_EQ(run(goto_line, true, 99), Status::True);
    EXPECT_EQ(point(), P(6, 0)) << "beyond the last line: the end of the buffer";
    // Lines count from 1, so zero and negative numbers are refused and point stays where it was.
    EXPECT_EQ(run(goto_line, true, 0), Status::False);
    EXPECT_EQ(run(goto_line, true, -4), Status::False);
    EXPECT_EQ(point(), P(6, 0));
}

TEST_F(Movement, PageSizeFollowsRowsOverlapAndModeLines)
{
    load(numbered_lines(100), 21); // one window of 20 rows
    ASSERT_EQ(win()->rows, 20);
    EXPECT_EQ(run(next_page), Status::True);
    EXPECT_EQ(win()->top_line, line(19));
    EXPECT_EQ(point(), P(19, 0));
    EXPECT_TRUE(win()->flags & WIN_HARD);
    // With an argument the count is in lines and not in pages: 19 + 5 = 24.
    run(next_page, true, 5);
    EXPECT_EQ(win()->top_line, line(24));
    // Without mode lines a page gains a row: 20 + 1 with no overlap is 21, and 24 - 21 = 3.
    ed.vars.modeflag = false;
    ed.vars.overlap = 0;
    run(previous_page);
    EXPECT_EQ(win()->top_line, line(3));
    run(previous_page);
    EXPECT_EQ(win()->top_line, line(1)) << "stops at the first line";
    ed.vars.overlap = 50;
    run(next_page);
    EXPECT_EQ(win()->top_line, line(2)) << "a page is at least one line";
    run(next_page, true, 1000);
    EXPECT_EQ(win()->top_line, buf->header);
    run(next_page, true, -3);
    EXPECT_EQ(win()->top_line, line(98));
}

TEST_F(Movement, ParagraphsByBlankLinesAndLeadCharacters)
{
    load({"One two", "three.", "", "Four", "  five six", "seven", ".fmt", "eight"});
    EXPECT_EQ(run(next_paragraph), Status::True);
    EXPECT_EQ(point(), P(2, 6));
    run(next_paragraph);
    EXPECT_EQ(point(), P(4, 4)) << "an indented line starts a paragraph";
    run(next_paragraph);
    EXPECT_EQ(point(), P(8, 5)) << "$fmtlead is empty";
    // From the end of the buffer's text this goes to the start of the indented paragraph, at its
    // first character after the two blanks.
    run(previous_paragraph);
    EXPECT_EQ(point(), P(5, 2));
    run(previous_paragraph);
    EXPECT_EQ(point(), P(4, 0));
    run(previous_paragraph, true, 5);
    EXPECT_EQ(point(), P(1, 0));

    ed.vars.fmtlead = ".";
    put_point(5, 3);
    run(next_paragraph);
    EXPECT_EQ(point(), P(6, 5)) << "a line led by $fmtlead ends the paragraph";
    put_point(8, 2);
    run(previous_paragraph);
    EXPECT_EQ(point(), P(8, 0)) << "the line after a $fmtlead line starts one";

    ed.vars.paralead = "";
    put_point(4, 0);
    run(next_paragraph, true, -1);
    EXPECT_EQ(point(), P(1, 0));
    run(next_paragraph, true, 2);
    EXPECT_EQ(point(), P(6, 5));

    // A huge count ends as soon as the end is reached.
    run(next_paragraph, true, INT32_MAX);
    EXPECT_EQ(point(), P(8, 5));
    run(previous_paragraph, true, INT32_MAX);
    EXPECT_EQ(point(), P(1, 0));
}

TEST_F(Movement, MarksNumberedModuloSixteen)
{
    load({"abc", "def"});
    put_point(2, 1);
    // 17 modulo 16 is mark 1, and 16 below is mark 0.
    run(set_mark, true, 17);
    EXPECT_EQ(win()->mark_lines[1], line(2));
    EXPECT_EQ(win()->mark_offsets[1], 1);
    EXPECT_EQ(ed.vars.lastmesg, "[Mark 1 set]");
    put_point(1, 3);
    run(set_mark, true, 16);
    EXPECT_EQ(win()->mark_lines[0], line(1));
    // In C++ -1 % 16 is -1, which would index before the mark arrays, so a negative number has to
    // be brought up into 0 to 15.
    EXPECT_EQ(mark_number(true, -1), 15);

    // Point and mark trade places, so a second exchange brings both back to where they were.
    EXPECT_EQ(run(exchange_point_and_mark, true, 1), Status::True);
    EXPECT_EQ(point(), P(2, 1));
    EXPECT_EQ(run(exchange_point_and_mark, true, 1), Status::True);
    EXPECT_EQ(point(), P(1, 3));
    EXPECT_EQ(win()->mark_lines[1], line(2));

    EXPECT_EQ(run(goto_mark, true, 1), Status::True);
    EXPECT_EQ(point(), P(2, 1));
    run(remove_mark, true, 1);
    EXPECT_EQ(ed.vars.lastmesg, "[Mark 1 removed]");
    EXPECT_EQ(run(goto_mark, true, 1), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "No mark 1 in this window");
    // A command that finds no such mark reports it and leaves point alone.
    EXPECT_EQ(run(exchange_point_and_mark, true, 5), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "No mark 5 in this window");
    EXPECT_EQ(point(), P(2, 1));
}

} // namespace
} // namespace kavro::testing
