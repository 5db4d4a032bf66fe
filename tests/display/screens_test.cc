// Screens: creating, switching, listing, renaming and deleting them, shown
// as whole terminals (a '|' stands before the cursor; the last row is the
// message line).
#include "display/screens.h"
#include "editor/movement.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class ScreenScenario : public EditorTest {
protected:
    explicit ScreenScenario(int cols = 30, int rows = 6) : EditorTest(cols, rows) {}
    void SetUp() override
    {
        init();
        ed.vars.popflag = false; // listings go into a window
        insert_string(ed, "alpha\rbeta\rgamma");
        beginning_of_file(ed, false, 1);
        run("");
    }
    std::string screen() const { return term.screen_text_with_cursor(); }
    // The screen without the message line.
    std::string text_rows() const
    {
        std::string s = screen();
        return s.substr(0, s.rfind('\n'));
    }
    // The screen names from the front.
    std::string order() const
    {
        std::string out;
        for (Screen* s = ed.store.screen_list; s; s = s->next)
            out += (out.empty() ? "" : " ") + s->name;
        return out;
    }
};

TEST_F(ScreenScenario, FindCreatesAndSwitchesEachScreenKeepingItsOwnWindows)
{
    run("^N M-x find-screen RET two RET");
    EXPECT_EQ(order(), "two MAIN");
    EXPECT_EQ(screen(), "alpha\n"
                        "|beta\n"
                        "gamma\n"
                        "\n"
                        "=*== () == main ==============\n"
                        "[Switched to screen two]");
    run("^N M-x find-screen RET three RET ^N");
    EXPECT_EQ(order(), "three two MAIN");
    EXPECT_EQ(ed.store.current_buffer->window_count, 3);

    // Cycling brings the last screen to the front: every screen in turn, each
    // with its own point.
    run("F4");
    EXPECT_EQ(order(), "MAIN three two");
    EXPECT_EQ(screen(), "alpha\n"
                        "|beta\n"
                        "gamma\n"
                        "\n"
                        "=*== () == main ==============\n"
                        "[Switched to screen MAIN]");
    run("F4");
    EXPECT_EQ(order(), "two MAIN three");
    run("F4");
    EXPECT_EQ(order(), "three two MAIN");
    EXPECT_EQ(screen(), "alpha\n"
                        "beta\n"
                        "gamma\n"
                        "|\n"
                        "=*== () == main ==============\n"
                        "[Switched to screen three]");

    // The front screen's own name: nothing happens, nothing is shown.
    run("M-x find-screen RET three RET");
    EXPECT_EQ(order(), "three two MAIN");
    EXPECT_EQ(message(), "");
}

TEST_F(ScreenScenario, TheFrontScreenAloneIsShownAndDrawnAfreshWhenItReturns)
{
    run("M-x find-screen RET two RET ^X2 ^Xb other RET");
    type("text of other");
    run("F4");
    EXPECT_EQ(screen(), "|alpha\n"
                        "beta\n"
                        "gamma\n"
                        "\n"
                        "=*== () == main ==============\n"
                        "[Switched to screen MAIN]");
    // Changes to a buffer shown by a screen behind stay behind.
    type("new ");
    run("F4");
    EXPECT_EQ(screen(), "text of other|\n"
                        "=*== () == other =============\n"
                        "new alpha\n"
                        "beta\n"
                        "-*-- () -- main --------------\n"
                        "[Switched to screen two]");
}

TEST_F(ScreenScenario, RenameAndDeleteRefuseWhatTheyCannotDo)
{
    run("M-x find-screen RET two RET");
    struct Case {
        const char* keys;
        const char* message;
    } cases[] = {
        {"M-x rename-screen RET MAIN RET", "[Screen name already in use]"},
        {"M-x rename-screen RET two RET", "[Screen name already in use]"},
        {"M-x delete-screen RET none RET", "[No such screen]"},
        {"M-x delete-screen RET two RET", "%Can't delete current screen"},
        {"M-x find-screen RET ^G", "[Aborted]"},
    };
    for (const Case& c : cases) {
        run(c.keys);
        EXPECT_EQ(message(), c.message) << c.keys;
        EXPECT_EQ(order(), "two MAIN") << c.keys;
    }
    run("M-x rename-screen RET second RET");
    EXPECT_EQ(order(), "second MAIN");
    run("M-x delete-screen RET MAIN RET");
    EXPECT_EQ(order(), "second");
    EXPECT_EQ(ed.current_buffer()->window_count, 1);
}

TEST_F(ScreenScenario, DeletingTheLastWindowOnABufferLeavesItThatWindowsPointAndMarks)
{
    run("M-x find-screen RET two RET ^Xb other RET");
    type("one\rtwo\rthree");
    run("^P ^F M-. ^F F4 M-x delete-screen RET two RET");
    Buffer* other = buffer("other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->window_count, 0);
    EXPECT_EQ(other->dot_line->str(), "three");
    EXPECT_EQ(other->dot_offset, 1);
    EXPECT_EQ(other->mark_lines[0], other->dot_line);
    EXPECT_EQ(other->mark_offsets[0], 0);
    // The next window on the buffer starts there.
    run("^Xb other RET");
    EXPECT_EQ(text_rows(), "one\n"
                           "two\n"
                           "t|hree\n"
                           "\n"
                           "=*== () == other =============");
}

class ScreenListing : public ScreenScenario {
protected:
    ScreenListing() : ScreenScenario(80, 24) {}
};

TEST_F(ScreenListing, ListsEveryScreenWithTheBuffersOfItsWindows)
{
    // A long name is cut to 15 characters with the first buffer right after
    // it; a buffer in two windows shows twice; a line that would pass 78
    // characters goes on under the first buffer.
    std::string longb(30, 'b');
    run("M-x find-screen RET a-screen-of-twenty RET ^X2 ^X2 ^Xb " + longb + " RET");
    std::string longc(30, 'c');
    run("^Xo ^Xb " + longc + " RET");
    run("M-x find-screen RET x RET ^X2 A-B");
    EXPECT_EQ(text("[Screens]"), "Screen         Buffers\n"
                                 "------         -------\n"
                                 "x              " + longc + " " + longc + "\n" +
                                 "a-screen-of-twe" + longb + " " + longc + "\n" +
                                 "               main\n"
                                 "MAIN           main");
    EXPECT_EQ(ed.current_screen()->first_window->next->buffer, buffer("[Screens]"));
}

} // namespace
} // namespace kavro::testing
