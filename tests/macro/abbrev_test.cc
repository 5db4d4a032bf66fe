/*
 * Checks abbreviation expansion while typing, and the commands that add, delete, list, save and
 * reload the table. Each test starts with teh standing for the and with the abbreviation mode bit
 * set on the current buffer. Results are read back as buffer text or through the &abbrev function.
 */
#include <gtest/gtest.h>

#include "macro/abbrev.h"
#include "macro_fixture.h"

namespace kavro::testing {
namespace {

class AbbrevTest : public MacroTest {
protected:
    void SetUp() override
    {
        MacroTest::SetUp();
        define_abbrev(ed, "teh", "the");
        ed.current_buffer()->modes |= MODE_ABBREV;
    }
};

TEST_F(AbbrevTest, TypedWordsExpandWhenTheWordEnds)
{
    // The first teh expands at its space and tehx is another word; the last teh stays pending
    // until ^E ends it.
    type("teh tehx teh");
    run("^E"); // a command key ends the word too
    EXPECT_EQ(text(), "the tehx the");
    // With abquick set, the final teh expands on its h, with no closing character.
    ed.vars.abquick = true;
    type(" xteh");
    EXPECT_EQ(text(), "the tehx the xteh") << "the word typed in a row is xteh";
    type(" teh");
    EXPECT_EQ(text(), "the tehx the xteh the");
}

TEST_F(AbbrevTest, NothingExpandsInViewModeOrWithoutTheMode)
{
    ed.current_buffer()->modes &= ~MODE_ABBREV;
    type("teh ");
    EXPECT_EQ(text(), "teh ");
    ed.current_buffer()->modes |= MODE_ABBREV;
    // Noting the letters directly leaves a complete word pending without touching the text, so
    // view mode alone must stop the expansion.
    note_typed_char(ed, 't');
    note_typed_char(ed, 'e');
    note_typed_char(ed, 'h');
    ed.current_buffer()->modes |= MODE_VIEW;
    expand_abbrev(ed);
    EXPECT_EQ(text(), "teh ");
}

TEST_F(AbbrevTest, TableCommandsKeepNameOrder)
{
    ASSERT_EQ(run_command_line(ed, "add-abbrev b bee"), Status::True);
    ASSERT_EQ(run_command_line(ed, "add-abbrev a " + std::string(40, 'x')), Status::True);
    // The numeric argument itself becomes the expansion.
    ASSERT_EQ(run_command_line(ed, "5 add-abbrev c"), Status::True);
    // Adding an existing name replaces its value.
    ASSERT_EQ(run_command_line(ed, "add-abbrev teh thee"), Status::True);
    EXPECT_EQ(eval("&abbrev c"), "5");
    EXPECT_EQ(eval("&abbrev teh"), "thee");
    EXPECT_EQ(eval("&abbrev zz"), "");
    EXPECT_EQ(run_command_line(ed, "delete-abbrev b"), Status::True);
    EXPECT_EQ(run_command_line(ed, "delete-abbrev b"), Status::False);

    ASSERT_EQ(run_command_line(ed, "describe-abbrevs"), Status::True);
    EXPECT_EQ(text("Abbreviation list"), "a                   " + std::string(40, 'x') +
                                             "\nc                   5\nteh                 thee");

    Buffer* saved = find_buffer(ed, "saved", true, 0);
    switch_to_buffer(ed, saved);
    ASSERT_EQ(run_command_line(ed, "insert-abbrevs"), Status::True);
    // Names and expansions alternate line by line, the layout define-abbrevs reads back below.
    EXPECT_EQ(text(), "a\n" + std::string(40, 'x') + "\nc\n5\nteh\nthee");
    ASSERT_EQ(run_command_line(ed, "kill-abbrevs"), Status::True);
    EXPECT_EQ(eval("&abbrev teh"), "");
    ASSERT_EQ(run_command_line(ed, "define-abbrevs saved"), Status::True);
    EXPECT_EQ(eval("&abbrev a"), std::string(32, 'x')) << "values read back are cut to 32";
    EXPECT_EQ(eval("&abbrev teh"), "thee");
}

} // namespace
} // namespace kavro::testing
