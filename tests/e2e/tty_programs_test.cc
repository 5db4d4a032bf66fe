// Programs started from the real kavro in a pseudo-terminal: a program that
// takes the terminal gets it in its normal mode, and the editor comes back.
#include <gtest/gtest.h>

#include "e2e/pty_harness.h"

namespace kavro::e2e {
namespace {

class TtyPrograms : public ::testing::Test {
protected:
    std::shared_ptr<PtySession> start()
    {
        dir.write("notes.txt", "first line\n");
        std::vector<std::string> env = test_environment(dir.path());
        env.push_back("PS1=shell> ");
        env.push_back("TMPDIR=" + dir.path());
        auto s = std::make_shared<PtySession>(std::vector<std::string>{"notes.txt"}, 24, 80, dir.path(), env);
        EXPECT_TRUE(s->running());
        EXPECT_TRUE(s->wait_text("first line")) << s->screen.text();
        return s;
    }
    // Waits until the output from here on holds the text.
    static bool output_after(PtySession& s, size_t from, const std::string& text)
    {
        return s.wait_for([&](const ScreenModel&) { return s.output().find(text, from) != std::string::npos; });
    }
    // Waits for the editor's screen to come back after a program.
    static bool editor_back(PtySession& s, size_t from)
    {
        return output_after(s, from, "\x1b[?1049h") &&
               s.wait_for([](const ScreenModel& m) { return m.row(1) == " 1 first line"; }); // below the shipped menu bar, lines numbered
    }
    void leave(PtySession& s, bool changed = false)
    {
        s.send(changed ? "\x18\x03y" : "\x18\x03");
        int status = s.wait_exit();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(same_modes(s.before, s.after));
        EXPECT_EQ(dir.read("notes.txt"), "first line\n");
    }
    TempDir dir;
};

TEST_F(TtyPrograms, AShellGetsTheTerminalAndTheEditorComesBack)
{
    auto s = start();
    size_t from = s->output().size();
    s->send("\x18" "C");
    ASSERT_TRUE(output_after(*s, from, "shell> ")) << s->output();
    // The shell echoes what is typed and works out the sum: the terminal is in its normal mode.
    s->send("echo sum-$((6*7))\r");
    ASSERT_TRUE(output_after(*s, from, "echo sum-$((6*7))\r\nsum-42\r\n")) << s->output();
    from = s->output().size();
    s->send("exit\r");
    ASSERT_TRUE(editor_back(*s, from)) << s->output();
    s->send("x");
    ASSERT_TRUE(s->wait_text("xfirst line")) << s->screen.text(); // raw mode: one key, no echo
    s->send("\x7f");                                                // delete it again
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.row(1) == " 1 first line"; })) << s->screen.text();
    leave(*s, true);
}

TEST_F(TtyPrograms, ShellCommandOutputStaysUntilAKeyAndPipeCommandFillsItsBuffer)
{
    auto s = start();
    size_t from = s->output().size();
    s->send("\x18!echo out-$((1+1))\r");
    ASSERT_TRUE(output_after(*s, from, "out-2\r\n")) << s->output();
    ASSERT_TRUE(output_after(*s, from, "[Hit any key to return to the editor]")) << s->output();
    from = s->output().size();
    s->send("q");
    ASSERT_TRUE(editor_back(*s, from)) << s->output();

    s->send("\x18@echo piped\r");
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.row(1) == " 1 piped"; })) << s->screen.text();
    leave(*s);
}

TEST_F(TtyPrograms, TheAbortKeyStopsWaitingForAProgram)
{
    auto s = start();
    s->send("\x18@sleep 300\r"); // far beyond the harness's guard time
    ASSERT_TRUE(s->wait_text("Waiting for other program to terminate...")) << s->screen.text();
    s->send("\x07");
    leave(*s); // within the guard time, long before the program ends
}

} // namespace
} // namespace kavro::e2e
