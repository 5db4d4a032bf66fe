// What users expect of an editor in their terminal, with the real kavro in a
// pseudo-terminal: the shipped start-up and help files, the mouse wheel,
// and the terminal's own colours.
#include <gtest/gtest.h>

#include <set>

#include "e2e/pty_fixture.h"

namespace kavro::e2e {
namespace {

class TerminalHabits : public PtyTest {
protected:
    // Mouse reports are asked for once the editor waits for a key.
    static bool mouse_on(const PtySession& s) { return s.output().find("\x1b[?1006h") != std::string::npos; }
    // Every SGR parameter sent from byte `from` on.
    static std::set<int> sgr_parameters(const std::string& out, size_t from = 0)
    {
        std::set<int> found;
        for (size_t at = out.find("\x1b[", from); at != std::string::npos; at = out.find("\x1b[", at + 2)) {
            size_t end = out.find_first_not_of("0123456789;", at + 2);
            if (end == std::string::npos || out[end] != 'm')
                continue;
            std::stringstream params(out.substr(at + 2, end - at - 2));
            std::string item;
            if (end == at + 2)
                found.insert(0); // ESC [ m resets all
            while (std::getline(params, item, ';'))
                found.insert(item.empty() ? 0 : std::stoi(item));
        }
        return found;
    }
    std::string numbered_lines(int n)
    {
        std::string text;
        for (int i = 1; i <= n; ++i)
            text += "line " + std::to_string(i) + "\n";
        return text;
    }
};

TEST_F(TerminalHabits, TheShippedStartUpFileGreetsAndGivesCFilesCMode)
{
    dir.write("prog.c", "int main()\n");
    auto s = start({"prog.c"});
    ASSERT_TRUE(s->wait_for(message_is("[Kavrowrite: F10 opens the menus, F1 shows the help, ^X^C leaves]"))) << s->screen.text();
    EXPECT_TRUE(s->screen.contains("(CMODE)")) << s->screen.text();
}

// Without a file the first screen is drawn before the greeting, which
// stays with the screen drawn under it.
TEST_F(TerminalHabits, TheGreetingShowsOnABareStart)
{
    auto s = start({});
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) {
        return m.find_row("main") >= 0 && m.row(m.rows() - 1) == "[Kavrowrite: F10 opens the menus, F1 shows the help, ^X^C leaves]";
    })) << s->screen.text();
    s->send("\x18\x03");
    EXPECT_TRUE(WIFEXITED(s->wait_exit()));
}

TEST_F(TerminalHabits, F1AndMetaQuestionMarkShowTheHelpReadOnly)
{
    for (const char* key : {"\x1bOP", "\x1b?"}) {
        SCOPED_TRACE(testing::PrintToString(key));
        dir.write("notes.txt", "text\n");
        auto s = start({"notes.txt"});
        ASSERT_TRUE(s->wait_text("text")) << s->screen.text();
        s->send(key);
        ASSERT_TRUE(s->wait_text("Kavrowrite: the help file")) << s->screen.text();
        EXPECT_TRUE(s->screen.contains("(VIEW)")) << s->screen.text();
        EXPECT_TRUE(s->screen.contains("notes.txt")) << s->screen.text(); // in a window of its own
        s->send("x");
        ASSERT_TRUE(s->wait_for(message_is("[Key illegal in VIEW mode]"))) << s->screen.text();
        s->send("\x18\x03");
        EXPECT_TRUE(WIFEXITED(s->wait_exit()));
    }
}

TEST_F(TerminalHabits, TheWheelScrollsTheWindowUnderThePointerByThreeLines)
{
    dir.write("notes.txt", numbered_lines(100));
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_for(row_is(1, " 1 line 1"))) << s->screen.text();
    ASSERT_TRUE(s->wait_for([&s](const ScreenModel&) { return mouse_on(*s); }));
    const std::string down = "\x1b[<65;10;5M", up = "\x1b[<64;10;5M";
    s->send(down);
    ASSERT_TRUE(s->wait_for(row_is(1, " 4 line 4"))) << s->screen.text();
    s->send(down + down);
    ASSERT_TRUE(s->wait_for(row_is(1, "10 line 10"))) << s->screen.text();
    s->send(up);
    ASSERT_TRUE(s->wait_for(row_is(1, " 7 line 7"))) << s->screen.text();

    // Two windows: the wheel over the lower one scrolls it and leaves the upper one current.
    s->send("\x18" "2");
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.find_row("notes.txt") < ROWS - 2; })) << s->screen.text();
    int lower = s->screen.find_row("notes.txt") + 1;
    std::string upper_top = s->screen.row(1), lower_top = s->screen.row(lower);
    int first = std::stoi(lower_top.substr(lower_top.find("line ") + 5)); // after the gutter
    s->send("\x1b[<65;10;" + std::to_string(lower + 3) + "M");
    const std::string shown = "line " + std::to_string(first + 3);
    ASSERT_TRUE(s->wait_for([&](const ScreenModel& m) {
        const std::string row = m.row(lower);
        return row.size() >= shown.size() && row.compare(row.size() - shown.size(), shown.size(), shown) == 0;
    })) << s->screen.text();
    EXPECT_EQ(s->screen.row(1), upper_top);
    EXPECT_LT(s->screen.cursor_row(), lower - 1) << s->screen.text(); // the cursor stays in the upper window
}

TEST_F(TerminalHabits, TextInTheDefaultColoursUsesTheTerminalsOwnAndSetColoursShow)
{
    dir.write("notes.txt", "some text\n");
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_text("some text")) << s->screen.text();
    ASSERT_TRUE(s->wait_for([&s](const ScreenModel&) { return mouse_on(*s); }));
    std::set<int> first = sgr_parameters(s->output());
    // The terminal's own colours: SGR 39 and 49, or 0, which resets all.
    EXPECT_TRUE((first.count(39) && first.count(49)) || first.count(0)) << testing::PrintToString(first);
    EXPECT_FALSE(first.count(37) || first.count(40)) << testing::PrintToString(first); // never forced grey on black

    s->mark();
    size_t from = s->output().size();
    s->send("\x18mRed\r\x18mblue\r\x0c"); // red text on blue for this window, then a redraw
    ASSERT_TRUE(s->wait_for([&s, from](const ScreenModel&) {
        std::set<int> p = sgr_parameters(s->output(), from);
        return p.count(31) && p.count(44);
    })) << testing::PrintToString(s->output().substr(from));
}

TEST_F(TerminalHabits, TheClipboardCommandsUseTheDesktopsClipboardProgram)
{
    // A stand-in for xclip keeps the clipboard in a file.
    std::filesystem::create_directories(dir.file("bin"));
    dir.write("bin/xclip", "#!/bin/sh\ncase \"$*\" in *-out*) cat '" + dir.file("clip") + "' ;; *) cat > '" +
                               dir.file("clip") + "' ;; esac\n");
    std::filesystem::permissions(dir.file("bin/xclip"), std::filesystem::perms::owner_all);
    std::vector<std::string> env = test_environment(dir.path());
    for (std::string& e : env)
        if (e.rfind("PATH=", 0) == 0)
            e = "PATH=" + dir.file("bin") + ":/usr/bin:/bin";
    env.push_back("DISPLAY=:0");
    dir.write("notes.txt", "copy me\n");
    auto s = std::make_shared<PtySession>(std::vector<std::string>{"notes.txt"}, ROWS, COLS, dir.path(), env);
    sessions.push_back(s);
    ASSERT_TRUE(s->wait_text("copy me")) << s->screen.text();
    s->send("\x1b \x05\x1b[2;5~"); // mark, end of line, ^Ins
    ASSERT_TRUE(s->wait_for(message_is("[region copied]"))) << s->screen.text();
    EXPECT_EQ(dir.read("clip"), "copy me");

    dir.write("clip", "from the desktop\r\nsecond");
    s->send("\x01\x1b[2;2~"); // start of line, S-Ins
    ASSERT_TRUE(s->wait_for(row_is(2, " 2 secondcopy me"))) << s->screen.text();
    EXPECT_EQ(s->screen.row(1), " 1 from the desktop"); // below the shipped menu bar, lines numbered
}

} // namespace
} // namespace kavro::e2e
