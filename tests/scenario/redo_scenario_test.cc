// Redo: the changes the undos just before took away come back, in order,
// through the real command loop (screens as grids: '|' before the cursor).
#include "support/fixture.h"
#include "text/undo.h"

namespace kavro::testing {
namespace {

class RedoScenario : public EditorTest {
protected:
    RedoScenario() : EditorTest(30, 6) {}
    void SetUp() override
    {
        init();
        run("M-x bind-to-key RET redo RET M-_");
    }
    std::string screen() const { return term.screen_text_with_cursor(); }
};

TEST_F(RedoScenario, RedoAfterUndoGivesBackEachGroupInOrder)
{
    type("one two");
    run("RET");
    type("three");
    run("M-b M-d"); // delete "three"
    ASSERT_EQ(text(), "one two\n");
    run("^Z ^Z ^Z");
    EXPECT_EQ(text(), "");
    run("M-_");
    EXPECT_EQ(text(), "one two");
    run("M-_");
    EXPECT_EQ(text(), "one two\nthree");
    run("M-_");
    EXPECT_EQ(screen(), "one two\n"
                        "|\n"
                        "\n"
                        "\n"
                        "=*== () == main ==============\n");
    run("M-_"); // nothing more to redo
    EXPECT_EQ(text(), "one two\n");
    // Undo and redo again, across a count.
    run("^U 2 ^Z");
    EXPECT_EQ(text(), "one two");
    run("^U 2 M-_");
    EXPECT_EQ(text(), "one two\n");
}

TEST_F(RedoScenario, AnyOtherChangeEndsWhatCanBeRedone)
{
    type("abc");
    run("^Z");
    ASSERT_EQ(ed.current_buffer()->redo_count > 0, true);
    run("^F"); // moving point changes nothing
    ASSERT_EQ(ed.current_buffer()->redo_count > 0, true);
    type("x");
    run("M-_");
    EXPECT_EQ(text(), "x");
    EXPECT_EQ(ed.current_buffer()->redo_count, 0);
}

// Kill and yank, a replacement in place and joined lines come back as they
// were made; undo after redo takes them away again.
TEST_F(RedoScenario, RedoCoversEveryKindOfChange)
{
    type("alpha beta");
    run("RET");
    type("gamma");
    const std::string made = text();
    run("^A ^K ^P ^A M-u ^N ^H ^Y M-<"); // kill, upper-case a word, join, yank
    const std::string edited = text();
    ASSERT_NE(edited, made);
    for (int i = 0; i < 6; ++i)
        run("^Z");
    for (int i = 0; i < 6; ++i)
        run("M-_");
    EXPECT_EQ(text(), edited);
    run("^Z ^Z ^Z ^Z ^Z ^Z M-_ M-_ M-_ M-_ M-_ M-_ ^Z M-_");
    EXPECT_EQ(text(), edited);
}

TEST_F(RedoScenario, ListUndosShowsWhatCanBeRedone)
{
    type("ab");
    run("^Z ^XU");
    EXPECT_EQ(text("[Undos]"), "           Line/Pos  REP   Type  Data\n"
                               "           --------  ---   ----  ----\n"
                               "      1       1/0      1   CMND  \n"
                               "\n"
                               "           Redo, next first\n"
                               "      3       1/0      1   CMND  \n"
                               "      2       1/0      1   DELC  ^M\n"
                               "      1       1/0      2   DSTR  \"ab\"");
}

} // namespace
} // namespace kavro::testing
