/*
 * Runs the commands that turn tabs into blanks, blanks into tabs, and trim line ends. The lines
 * come from a count or, without one, from the region, and each result is read back as a picture
 * with point.
 */
#include <gtest/gtest.h>

#include "commands/tab_commands.h"
#include "commands/text_fixture.h"

namespace kavro::testing {
namespace {

class TabCommands : public TextTest {};

TEST_F(TabCommands, DetabEntabAndTrimByCount)
{
    // A tab reaches to the next multiple of hardtab: after "a" it becomes 7 blanks at 8 and 3 at
    // 4. In the last row point's offset 3 is the trim limit for both lines, so each keeps one
    // blank.
    struct Case {
        int hardtab;
        const char* before;
        const char* keys;
        const char* after;
    } cases[] = {
        {8, "|a\tb\n\tc\nx", "^U 2 ^X^D", "a       b\n        c\n|x"},
        {4, "|a\tb", "^U 1 ^X^D", "a   b[eob]"},
        {8, "x\n|\tab", "^U - 2 ^X^D", "|x\n        ab"}, // upward
        {8, "|        text", "^U 1 ^X^E", "\ttext[eob]"},
        {8, "|ab      x", "^U 1 ^X^E", "ab\tx[eob]"},
        {8, "|abcdefg x", "^U 1 ^X^E", "abcdefg x[eob]"}, // one blank before the stop stays
        {8, "|abcdefg  x", "^U 1 ^X^E", "abcdefg  x[eob]"},
        {8, "|abcdefgh        ", "^U 1 ^X^E", "abcdefgh        [eob]"}, // trailing blanks stay
        {8, "|a\t b", "^U 1 ^X^E", "a\t b[eob]"},
        {4, "|        x", "^U 1 ^X^E", "\t\tx[eob]"},
        {8, "|a  \nb \t\nc", "^U 3 ^X^T", "a\nb\nc[eob]"},
        {8, "ab |  \ncd  ", "^U 2 ^X^T", "ab \ncd [eob]"}, // never before point, on every line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        ed.vars.hardtab = c.hardtab;
        set_text(c.before);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
    }
}

// Mark and point both sit at offset 1, yet their lines are converted whole; the third line keeps
// its tab and receives point.
TEST_F(TabCommands, RegionGivesTheLines)
{
    set_text("\ta\n\t|b\n\tc");
    TextWindow* w = ed.current_window();
    w->mark_lines[0] = ed.current_buffer()->first_line();
    w->mark_offsets[0] = 1;
    run("^X^D");
    EXPECT_EQ(picture(), "        a\n        b\n|\tc");

    set_text("\ta|");
    w->mark_lines[0] = nullptr; // no region: nothing to do
    run("^X^D");
    EXPECT_EQ(picture(), "\ta|");
    EXPECT_EQ(message(), "No mark set in this window");
}

TEST_F(TabCommands, TabsWithoutStopsCannotConvert)
{
    // With no stops there is no width to convert by, so text and point must stay as they were.
    ed.vars.hardtab = 0;
    for (const char* keys : {"^U 1 ^X^D", "^U 1 ^X^E"}) {
        set_text("|\ta  ");
        run(keys);
        EXPECT_EQ(picture(), "|\ta  ");
    }
}

TEST_F(TabCommands, TrimIsUndone)
{
    set_text("|ab  \ncd \t");
    run("^U 2 ^X^T");
    EXPECT_EQ(text(), "ab\ncd");
    // One undo restores both trimmed lines.
    run("^Z");
    EXPECT_EQ(text(), "ab  \ncd \t");
}

} // namespace
} // namespace kavro::testing
