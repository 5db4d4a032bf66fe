#include <gtest/gtest.h>

#include "commands/char_commands.h"
#include "commands/text_fixture.h"
#include "display/display.h"
#include "editor/bindings.h"
#include "text/kill_ring.h"

namespace kavro::testing {
namespace {

class CharCommands : public TextTest {};

// Before picture, keys, after picture.
struct Scenario {
    const char* before;
    const char* keys;
    const char* after;
};

#define RUN_SCENARIOS(cases)                                                                             \
    for (const Scenario& c : cases) {                                                                      \
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);                                              \
        set_text(c.before);                                                                                \
        run(c.keys);                                                                                       \
        EXPECT_EQ(picture(), c.after);                                                                     \
    }

TEST_F(CharCommands, TransposeSwapsBeforePointOrTheLastTwoAtTheEnd)
{
    const Scenario cases[] = {
        {"ab|", "^T", "ba|"},
        {"a|bc", "^T", "b|ac"},
        {"|abc", "^T", "|abc"}, // offset 0 fails
        {"a|", "^T", "a|"},     // one character: nothing before it
        {"x\n|", "^T", "x\n|"}, // empty line
    };
    RUN_SCENARIOS(cases);
}

TEST_F(CharCommands, TransposeIsUndoneAsOneCommand)
{
    set_text("ab|");
    run("^T ^Z");
    EXPECT_EQ(text(), "ab");
}

TEST_F(CharCommands, OpenLineKeepsPoint)
{
    const Scenario cases[] = {
        {"ab|cd", "^O", "ab|\ncd"},
        {"ab|cd", "^U 3 ^O", "ab|\n\n\ncd"},
        {"ab|cd", "^U 0 ^O", "ab|cd"},
        {"ab|cd", "^U - 1 ^O", "ab|cd"},
    };
    RUN_SCENARIOS(cases);
}

TEST_F(CharCommands, HandleTabAndSoftTabs)
{
    const Scenario cases[] = {
        {"a|", "^I", "a\t|"},
        {"a|", "^U 4 ^I", "a|"},                 // sets $softtab, inserts nothing
        {"a|", "^U 4 ^I ^I", "a   |"},           // to the next multiple of 4
        {"abcd|", "^U 4 ^I ^I", "abcd    |"},    // a full soft tab at a stop
        {"a|", "^U 4 ^I ^U 0 ^I ^I", "a\t|"},    // 0 switches back to real tabs
        {"a|", "^U - 2 ^I", "a|"},
    };
    RUN_SCENARIOS(cases);
}

TEST_F(CharCommands, HandleTabArgumentSetsSoftTab)
{
    set_text("|");
    run("^U 4 ^I");
    EXPECT_EQ(ed.vars.softtab, 4);
    run("^U 0 ^I");
    EXPECT_EQ(ed.vars.softtab, 0);
}

TEST_F(CharCommands, NewlineAndIndentCopiesIndentation)
{
    const Scenario cases[] = {
        {"  ab|", "^J", "  ab\n  |"},
        {"\t  ab|", "^J", "\t  ab\n\t  |"},
        {"      x|", "^J", "      x\n      |"},
        {"x|", "^U 2 ^J", "x\n\n|"},
    };
    RUN_SCENARIOS(cases);

    ed.vars.hardtab = 4;
    set_text("        x|"); // 8 columns of blanks become two tabs of 4
    run("^J");
    EXPECT_EQ(picture(), "        x\n\t\t|");
    ed.vars.hardtab = 0;
    set_text("\t  x|"); // without stops the scan ends at the tab
    run("^J");
    EXPECT_EQ(picture(), "\t  x\n|");
}

TEST_F(CharCommands, NewlineInCMode)
{
    const Scenario cases[] = {
        // A brace followed by blanks: they go, the new line is indented one level deeper.
        {"\tif (x) {   |", "RET", "\tif (x) {\n\t\t|"},
        {"\tfoo;|", "RET", "\tfoo;\n\t|"},
        // Text after point: a plain break, no indentation.
        {"\tfoo(|bar);", "RET", "\tfoo(\n|bar);"},
        // The reference is the nearest non-empty line above.
        {"  a\n\n|", "RET", "  a\n\n\n  |"},
        // With an argument, plain line breaks.
        {"\tx {|", "^U 2 RET", "\tx {\n\n|"},
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(c.before);
        set_text(c.before);
        set_modes(MODE_CMODE);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
    }
}

TEST_F(CharCommands, NewlinePastTheFillColumnRunsTheWrapHook)
{
    ASSERT_EQ(set_hook_by_name(ed, HOOK_WRAP, "beginning-of-line"), Status::True);
    ed.vars.fillcol = 5;
    const Scenario cases[] = {
        {"abcdefg|", "RET", "\n|abcdefg"},
        {"abcde|fg", "RET", "abcde\n|fg"}, // at the fill column: no wrap
    };
    for (const Scenario& c : cases) {
        set_text(c.before);
        set_modes(MODE_WRAP);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
    }
    set_text("abcdefg|");
    set_modes(0);
    run("RET");
    EXPECT_EQ(picture(), "abcdefg\n|");
}

TEST_F(CharCommands, CModeBraceUsesSoftTabs)
{
    set_text("x {|");
    set_modes(MODE_CMODE);
    ed.vars.softtab = 4;
    run("RET");
    EXPECT_EQ(picture(), "x {\n    |");
}

TEST_F(CharCommands, DeleteBlankLines)
{
    const Scenario cases[] = {
        {"a|b\n\n\n\nc", "^X^O", "ab\n|c"},
        {"ab\n\n|\n\ncd", "^X^O", "ab\n|cd"},   // from inside the run, all of it
        {"\n\n|\nab", "^X^O", "\n|ab"},          // a run at the top keeps one blank line
        {"ab\n\n\n|", "^X^O", "ab[eob]"},         // a run at the end
        {"ab|\n  \ncd", "^X^O", "ab|\n  \ncd"},  // a line of blanks is not blank
        {"ab|\ncd", "^X^O", "ab|\ncd"},
    };
    RUN_SCENARIOS(cases);
}

TEST_F(CharCommands, DeleteCharacters)
{
    const Scenario cases[] = {
        {"a|bc", "^D", "a|c"},
        {"ab|\ncd", "^D", "ab|cd"},          // a line end counts as one
        {"ab|c", "^H", "a|c"},
        {"ab\n|cd", "^H", "ab|cd"},
        {"abc|de", "^U 2 ^H", "a|de"},
        {"a|bcd", "^U - 2 ^H", "a|d"},       // negative: the other direction
        {"abc|d", "^U - 2 ^D", "a|d"},
        {"|ab", "^H", "|ab"},                // nothing before point
        {"abc|", "^U 5 ^H", "|abc"},         // the move back fails: nothing deleted
    };
    RUN_SCENARIOS(cases);
}

TEST_F(CharCommands, DeletionWithAnArgumentIsAKill)
{
    set_text("abc|def");
    run("^D");
    EXPECT_EQ(kill_text(ed), "");
    run("^U 2 ^D ^U 1 ^H");
    EXPECT_EQ(picture(), "ab|");
    EXPECT_EQ(kill_text(ed), "cef"); // one run, one slot, in text order
}

TEST_F(CharCommands, KillToEndOfLine)
{
    struct Case {
        const char* before;
        const char* keys;
        const char* after;
        const char* killed;
    } cases[] = {
        {"ab|cd\nef", "^K", "ab|\nef", "cd"},
        {"ab|\nef", "^K", "ab|ef", "\r"},
        {"ab|cd\nef", "^U 0 ^K", "|cd\nef", "ab"},
        {"ab|cd\nef\ngh", "^U 1 ^K", "ab|ef\ngh", "cd\r"},
        {"ab|cd\nef\ngh", "^U 2 ^K", "ab|gh", "cd\ref\r"},
        {"ab\ncd\ne|f", "^U - 1 ^K", "ab\n|f", "cd\re"},
        {"ab\ncd\ne|f", "^U - 2 ^K", "|f", "ab\rcd\re"},
        // Counts that reach past the buffer delete nothing.
        {"ab\nc|d", "^U 2 ^K", "ab\nc|d", ""},
        {"ab\nc|d", "^U - 2 ^K", "ab\nc|d", ""},
        // A run of kills fills one slot.
        {"a|b\ncd", "^K ^K ^K", "a|", "b\rcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        set_text(c.before);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
        EXPECT_EQ(kill_text(ed), c.killed);
    }
}

TEST_F(CharCommands, KillsSeparatedByAnotherCommandUseTwoSlots)
{
    set_text("|ab\ncd");
    run("^K ^N ^A ^K");
    EXPECT_EQ(kill_text(ed), "cd");
}

TEST_F(CharCommands, KillToEndOfLineIsUndoneWithPoint)
{
    set_text("ab|cd");
    run("^K ^Z");
    EXPECT_EQ(picture(), "ab|cd");
}

TEST_F(CharCommands, QuoteCharacterInsertsTheKeyLiterally)
{
    const Scenario cases[] = {
        {"a|", "^Q ^A", "a\x01|"},
        {"a|", "^U 3 ^Q ^M", "a\r\r\r|"},
        {"a|", "^Q FN1", "aF1|"}, // a function key as its text form
        {"a|", "^U 0 ^Q x", "a|"},
    };
    RUN_SCENARIOS(cases);
}

TEST_F(CharCommands, ViewModeRefusesEveryChange)
{
    const char* keys[] = {"^T", "^O", "RET", "^J", "^X^O", "^D", "^H", "^K", "^Q x", "^X^D", "^X^E", "^X^T"};
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        set_text("ab|\n\n\ncd");
        set_modes(MODE_VIEW);
        run(k);
        EXPECT_EQ(picture(), "ab|\n\n\ncd");
        EXPECT_EQ(message(), "[Key illegal in VIEW mode]");
    }
}

TEST_F(CharCommands, BufferPosition)
{
    set_text("");
    run("^X=");
    EXPECT_EQ(message(), "Line 1/1 Col 0/0 Char 0/0 (0%) char = 0xD (13)");
    set_text("ab\n\tc|d\nef");
    run("^X=");
    EXPECT_EQ(message(), "Line 2/4 Col 9/10 Char 5/10 (50%) char = 0x64 (100)");
}

TEST_F(CharCommands, InsertAndOverwriteString)
{
    // The string ends with ESC, so RETURN is part of it and breaks the line.
    set_text("ab|cd");
    term.keys("x RET y ESC");
    EXPECT_EQ(insert_string(ed, true, -2), Status::True);
    EXPECT_EQ(picture(), "abx\nyx\ny|cd");

    set_text("ab|cdef");
    term.keys("XY ESC");
    EXPECT_EQ(overwrite_string(ed, false, 1), Status::True);
    EXPECT_EQ(picture(), "abXY|ef");

    set_text("ab|");
    term.keys("ESC"); // an empty answer
    EXPECT_EQ(insert_string(ed, false, 1), Status::False);
    EXPECT_EQ(picture(), "ab|");
}

TEST_F(CharCommands, WriteMessageAndClearMessageLine)
{
    set_text("");
    term.keys("hello RET");
    EXPECT_EQ(write_message(ed, false, 1), Status::True);
    update_display(ed, 0);
    EXPECT_EQ(message(), "hello");
    EXPECT_EQ(clear_message_line(ed, false, 1), Status::True);
    update_display(ed, 0);
    EXPECT_EQ(message(), "");
}

} // namespace
} // namespace kavro::testing
