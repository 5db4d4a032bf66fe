/*
 * Drives the region commands by keys or direct calls and compares the buffer with expected
 * pictures. The table tests share one path: set_region turns a picture into text, point and mark
 * 0, run feeds the keys, and picture or text reads the result back. The Narrowing tests start from
 * one ten-line buffer and also look at marks, flags and a second window. Line breaks are \n in
 * pictures but \r in region and kill text.
 */
#include <gtest/gtest.h>

#include "commands/region.h"
#include "commands/region_fixture.h"
#include "text/kill_ring.h"

namespace kavro::testing {
namespace {

class RegionCommands : public RegionTest {};

struct Scenario {
    const char* before; // '|' point, '@' mark 0
    const char* keys;
    const char* after;
};


TEST_F(RegionCommands, RegionTextAndLineCount)
{
    struct Case {
        const char* picture;
        const char* text;
        long lines;
        const char* point_after; // point after region_line_count
    } cases[] = {
        {"ab|cd@ef", "cd", 1, "ab|cdef"},
        {"ab@cd|ef", "cd", 1, "ab|cdef"},
        {"abc|@def", "", 1, "abc|def"},
        {"|@abc", "", 0, "|abc"},
        {"abc|def\nmiddle\nxyzzy@w", "def\rmiddle\rxyzzy", 3, "abc|def\nmiddle\nxyzzyw"},
        {"@abc\ndef\nghi|", "abc\rdef\rghi", 3, "|abc\ndef\nghi"},
        {"|abc\n@def", "abc\r", 1, "|abc\ndef"}, // ending at offset 0 leaves that line out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        set_region(c.picture);
        Region r;
        ASSERT_EQ(get_region(ed, r), Status::True);
        EXPECT_EQ(region_to_string(r), c.text);
        // A line break counts as one character: "def\rmiddle\rxyzzy" has 3 + 1 + 6 + 1 + 5 = 16.
        EXPECT_EQ(r.size, static_cast<long>(std::string(c.text).size()));
        // Called after the region is read, because it moves point to the region's start:
        // "ab@cd|ef" becomes "ab|cdef".
        EXPECT_EQ(region_line_count(ed), c.lines);
        EXPECT_EQ(picture(), c.point_after);
    }
}

TEST_F(RegionCommands, RegionValueIsCutAndFailsWithoutMark)
{
    set_region("@" + std::string(300, 'x') + "|");
    EXPECT_EQ(region_value(ed), std::string(127, 'x'));
    // Without '@' set_region clears mark 0, so there is no region to take a value from.
    set_region("ab|c");
    EXPECT_EQ(region_value(ed), "ERROR");
    EXPECT_EQ(message(), "No mark set in this window");
}

TEST_F(RegionCommands, KillCopyAndCaseScenarios)
{
    // In the M-W row the region is "b\nc"; ^E moves point to the end of "ab" and ^Y inserts the
    // copy there, giving "abb\nc" with point after it.
    const Scenario cases[] = {
        {"ab|cd@ef", "^W", "ab|ef"},
        {"ab@cd|ef", "^W ^Y", "abcd|ef"},
        {"a|b\ncd\ne@f", "^W", "a|f"},
        {"a|b\nc@d", "M-W ^E ^Y", "abb\nc|\ncd"}, // copy leaves text and point
        {"h|ello wor@ld", "^X^U", "h|ELLO WORld"},
        {"H@ELLO\nWO|RLD", "^X^L", "Hello\nwo|RLD"},
        {"h|ello wor@ld", "^X^U ^Z", "hello world"},
        {"|abc", "^W", "|abc"}, // no mark
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        set_region(c.before);
        run(c.keys);
        // Rows that end in undo have no '|' in their after text, so they compare the text alone
        // and leave point's final place open.
        if (std::string(c.keys).ends_with("^Z"))
            EXPECT_EQ(text(), c.after);
        else
            EXPECT_EQ(picture(), c.after);
    }
}

TEST_F(RegionCommands, KillsRunIntoOneSlotAndUndo)
{
    set_region("one |two@ three");
    run("^W");
    EXPECT_EQ(kill_text(ed), "two");
    // set_text, called by set_region, zeroes last_command_flags, so the ^W above does not count as
    // the previous command and this copy does not add to "two".
    set_region("one |two\nthree@ four");
    run("M-W");
    EXPECT_EQ(message(), "[region copied]");
    EXPECT_EQ(kill_text(ed), "two\rthree");
    // Two copies are expected, not three: this M-W starts the slot afresh and the ^W right after
    // it appends.
    run("M-W ^W");
    EXPECT_EQ(kill_text(ed), "two\rthreetwo\rthree"); // a copy and a kill in a run fill one slot
    EXPECT_EQ(text(), "one  four");
    run("^Z");
    EXPECT_EQ(text(), "one two\nthree four");
}

TEST_F(RegionCommands, ViewModeRefusesChangesButCopies)
{
    for (const char* keys : {"^W", "^X^U", "M-)", "M-("}) {
        SCOPED_TRACE(keys);
        set_region("\ta|b@c");
        // Set after the refill. From the second pass on the buffer is already in VIEW mode, which
        // set_text lifts around its insert and then restores.
        set_modes(MODE_VIEW);
        run(keys);
        EXPECT_EQ(picture(), "\ta|bc");
        EXPECT_EQ(message(), "[Key illegal in VIEW mode]");
    }
    run("M-W");
    EXPECT_EQ(message(), "[region copied]");
}

TEST_F(RegionCommands, IndentAndUndent)
{
    // A count sets how many tabs are added or removed per line, and removal stops when the leading
    // tabs run out: "^U 3 M-(" on two tabs takes two. With MODE_CMODE a line starting with '#'
    // stays put, while an empty line still gets its tabs. Point ends on the line after the last
    // one handled, or at the end of the buffer.
    struct Case {
        uint32_t modes;
        const char* before;
        const char* keys;
        const char* after;
    } cases[] = {
        {MODE_CMODE, "|#include\nint x;\n\nfoo\n@end", "^U 2 M-)", "#include\n\t\tint x;\n\t\t\n\t\tfoo\n|end"},
        {0, "|#x\n@y", "M-)", "\t#x\n|y"},
        {0, "a|b\n@c", "M-)", "\tab\n|c"},
        {0, "|\t\tab\n  cd\n\tef@", "M-(", "\tab\n  cd\nef[eob]"},
        {0, "|\t\tx@", "^U 3 M-(", "x[eob]"},
        {0, "|  x\n\t y@", "M-(", "  x\n y[eob]"}, // spaces stay
        {0, "|ab\ncd@", "M-) ^Z", "ab\ncd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        set_region(c.before);
        // Replaces the whole mode word, so MODE_CMODE from the first row does not carry over to
        // the "#x" row.
        set_modes(c.modes);
        run(c.keys);
        if (std::string(c.keys).ends_with("^Z"))
            EXPECT_EQ(text(), c.after);
        else
            EXPECT_EQ(picture(), c.after);
    }
}

class Narrowing : public RegionTest {
protected:
    // Ten lines l1 to l10, the region from offset 0 of l5 to offset 0 of l8.
    void SetUp() override
    {
        // Must come first: it initialises the editor whose current buffer set_region fills.
        RegionTest::SetUp();
        set_region("l1\nl2\nl3\nl4\n|l5\nl6\nl7\n@l8\nl9\nl10");
    }
    const std::string all = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10";
};

TEST_F(Narrowing, KeepsTheFullLinesOfTheRegionAndWidensBack)
{
    TextWindow* w = ed.current_window();
    w->mark_lines[3] = w->dot_line->next; // a mark inside the region
    run("^X<");
    EXPECT_EQ(message(), "[Buffer is narrowed]");
    EXPECT_EQ(text(), "l5\nl6\nl7");
    EXPECT_EQ(picture(), "|l5\nl6\nl7");
    // Mark 0 was on l8, now hidden, and mark 3 on l6, still shown; both are expected at the start
    // of the first shown line.
    EXPECT_EQ(mark_place(0), "1:0");
    EXPECT_EQ(mark_place(3), "1:0");
    EXPECT_TRUE(ed.current_buffer()->flags & BUF_NARROWED);
    run("^N ^E M-.");
    run("^X>");
    EXPECT_EQ(message(), "[Buffer is widened]");
    EXPECT_EQ(text(), all);
    EXPECT_EQ(picture(), "l1\nl2\nl3\nl4\nl5\nl6|\nl7\nl8\nl9\nl10");
    EXPECT_EQ(mark_place(0), "6:2");
    EXPECT_FALSE(ed.current_buffer()->flags & BUF_NARROWED);
}

TEST_F(Narrowing, PartLinesAndRefusals)
{
    const Scenario cases[] = {
        {"l1\nl|2\nl3\nl@4\nl5", "^X<", "|l2\nl3"},       // the part-covered far line is hidden
        {"l1\n|l2\nl3@", "^X<", "|l2"},                   // the far line is only partly covered
        {"l1\n@l2\nl3", "M-> ^X<", "|l2\nl3"},            // to the end: nothing hidden below
        {"l1\nl|2@\nl3", "^X<", "l1\n|l2\nl3"},           // not one full line
        {"l1\n|l2\nl3\n@l4", "^X< ^X<", "|l2\nl3"},      // already narrowed
        {"l1\n|l2", "^X>", "l1\n|l2"},                    // not narrowed
        {"l1\n|l2\n@l3\nl4", "^X< M-> ^X>", "l1\nl2\n|l3\nl4"}, // point at the end goes to the hidden line
    };
    // Paired with the rows above by index, so a new row needs its message at the same position.
    const char* messages[] = {"[Buffer is narrowed]", "[Buffer is narrowed]", "[Buffer is narrowed]", "%Must narrow at least 1 full line",
                              "%This buffer is already narrowed", "%This buffer is not narrowed",
                              "[Buffer is widened]"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Scenario& c = cases[i];
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        set_region(c.before);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
        EXPECT_EQ(message(), messages[i]);
        // Widens again before the next row; it follows the message check because it puts up a
        // message of its own.
        run("^X>");
    }
}

TEST_F(Narrowing, EveryWindowOnTheBufferMovesAndUndoStaysInPlace)
{
    run("^X2");
    TextWindow* other = ed.current_window();
    run("^XO");
    ASSERT_NE(other, ed.current_window());
    run("^X<");
    // The window that did not run the command must follow too, or it could keep a top line or
    // point among the hidden lines.
    EXPECT_EQ(other->dot_line, ed.current_buffer()->first_line());
    EXPECT_EQ(other->top_line, ed.current_buffer()->first_line());
    // An edit made while narrowed is undone at its own place after widening.
    run("^N X ^X>");
    EXPECT_EQ(text(), "l1\nl2\nl3\nl4\nl5\nXl6\nl7\nl8\nl9\nl10");
    run("^Z");
    EXPECT_EQ(text(), all);
}

TEST_F(Narrowing, ClearingTheBufferDropsTheHiddenLines)
{
    run("^X<");
    ed.current_buffer()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
    ASSERT_EQ(clear_buffer(ed, ed.current_buffer()), Status::True); // as reading a file does
    EXPECT_FALSE(ed.current_buffer()->flags & BUF_NARROWED);
    // If the hidden lines had survived the clearing, widening would bring l1 to l4 and l8 to l10
    // back around "new".
    run("new ^X>");
    EXPECT_EQ(text(), "new");
    EXPECT_EQ(message(), "%This buffer is not narrowed");
}

} // namespace
} // namespace kavro::testing
