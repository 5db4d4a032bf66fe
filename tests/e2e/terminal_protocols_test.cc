// The terminal protocols beyond the basic set, with the real kavro in a
// pseudo-terminal: synchronized output where the terminal answers for it,
// focus reports and the files checked again, the window title, suspending.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "e2e/pty_fixture.h"

namespace kavro::e2e {
namespace {

class TerminalProtocols : public PtyTest {
protected:
    // Waits until the output from byte `from` on holds the text.
    static bool output_after(PtySession& s, size_t from, const std::string& text)
    {
        return s.wait_for([&](const ScreenModel&) { return s.output().find(text, from) != std::string::npos; });
    }
    // The editor waits for a key: mouse reports are on and the title is sent.
    static bool waiting(const PtySession& s)
    {
        return s.output().find("\x1b[?1006h") != std::string::npos &&
               s.output().find("Kavrowrite\x1b\\") != std::string::npos;
    }
};

TEST_F(TerminalProtocols, UpdatesAreSynchronizedOnlyWhereTheTerminalKnowsTheMode)
{
    for (const char* answer : {"\x1b[?2026;2$y", "\x1b[?2026;0$y"}) {
        SCOPED_TRACE(testing::PrintToString(answer));
        dir.write("notes.txt", "text\n");
        auto s = start({"notes.txt"});
        ASSERT_TRUE(s->wait_for([&s](const ScreenModel&) { return waiting(*s); }));
        EXPECT_NE(s->output().find("\x1b[?2026$p"), std::string::npos); // the question
        EXPECT_EQ(s->output().find("\x1b[?2026h"), std::string::npos);
        s->send(answer);
        size_t from = s->output().size();
        s->send("x");
        ASSERT_TRUE(s->wait_text("xtext")) << s->screen.text();
        const bool known = answer[8] == '2';
        if (known) {
            ASSERT_TRUE(output_after(*s, from, "\x1b[?2026l"));
            // The update that draws the x goes out inside the mode.
            const std::string& out = s->output();
            size_t x = out.find('x', from);
            ASSERT_NE(x, std::string::npos);
            size_t begin = out.rfind("\x1b[?2026h", x);
            ASSERT_TRUE(begin != std::string::npos && begin >= from) << out.substr(from);
            EXPECT_GT(out.find("\x1b[?2026l", begin), x);
        } else {
            EXPECT_EQ(s->output().find("\x1b[?2026h", from), std::string::npos);
        }
        s->send("\x18\x03y"); // leaving without saving
        EXPECT_TRUE(WIFEXITED(s->wait_exit()));
    }
}

TEST_F(TerminalProtocols, TheTitleNamesTheBufferAndIsGivenBackOnLeaving)
{
    dir.write("notes.txt", "text\n");
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_for([&s](const ScreenModel&) { return waiting(*s); }));
    const std::string& out = s->output();
    size_t saved = out.find("\x1b[22;0t");
    size_t titled = out.find("\x1b]2;notes.txt - Kavrowrite\x1b\\");
    ASSERT_NE(saved, std::string::npos);
    ASSERT_NE(titled, std::string::npos) << out;
    EXPECT_LT(saved, titled); // the terminal's own title is kept first
    size_t from = out.size();
    s->send("\x18" "bmain\r");
    ASSERT_TRUE(output_after(*s, from, "\x1b]2;main - Kavrowrite\x1b\\")) << s->output();
    s->send("\x18\x03");
    EXPECT_TRUE(WIFEXITED(s->wait_exit()));
    EXPECT_NE(s->output().rfind("\x1b[23;0t"), std::string::npos); // and given back
    EXPECT_NE(s->output().rfind("\x1b[?1004l"), std::string::npos);
}

// On regaining the focus a file another program changed is read again: at
// once when the buffer has no changes, after a question when it has.
TEST_F(TerminalProtocols, RegainingTheFocusReadsAChangedFileAgain)
{
    dir.write("notes.txt", "old text\n");
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_text("old text")) << s->screen.text();
    EXPECT_NE(s->output().find("\x1b[?1004h"), std::string::npos);
    ASSERT_TRUE(s->wait_for([&s](const ScreenModel&) { return waiting(*s); }));
    s->send("\x1b[O"); // focus lost: nothing happens
    dir.write("notes.txt", "new text, longer\n");
    s->send("\x1b[I");
    ASSERT_TRUE(s->wait_text("new text, longer")) << s->screen.text();

    s->send("Z"); // a change of the buffer's own
    ASSERT_TRUE(s->wait_text("Znew text")) << s->screen.text();
    dir.write("notes.txt", "third text\n");
    s->send("\x1b[I");
    ASSERT_TRUE(s->wait_text("File changed on disk; read it again")) << s->screen.text();
    s->send("n");
    s->send("\x05"); // a key after the answer: the buffer is as it was
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.cursor_col() == 3 + 17; })) << s->screen.text();
    EXPECT_TRUE(s->screen.contains("Znew text")) << s->screen.text();
    size_t from = s->output().size();
    s->send("\x1b[I");
    ASSERT_TRUE(output_after(*s, from, "File changed on disk; read it again")) << s->output();
    s->send("y");
    ASSERT_TRUE(s->wait_text("third text")) << s->screen.text();
    s->send("\x18\x03");
    EXPECT_TRUE(WIFEXITED(s->wait_exit()));
}

// Where the terminal answers for the kitty keyboard protocol the keys come
// disambiguated: ESC alone at once, and keys the legacy sequences share
// reach codes of their own; the protocol is popped on leaving.
TEST_F(TerminalProtocols, TheKittyKeyboardProtocolWhereTheTerminalSpeaksIt)
{
    auto s = start({});
    ASSERT_TRUE(s->wait_for([&s](const ScreenModel&) { return waiting(*s); }));
    EXPECT_NE(s->output().find("\x1b[?u"), std::string::npos); // the question
    EXPECT_EQ(s->output().find("\x1b[>1u"), std::string::npos);
    size_t from = s->output().size();
    s->send("\x1b[?0u");
    ASSERT_TRUE(output_after(*s, from, "\x1b[>1u")) << s->output();
    struct Case {
        const char* bytes;
        const char* name;
    } cases[] = {
        {"\x1b[9;5u", "FN^I Not Bound"},          // Ctrl-Tab
        {"\x1b[13;5u", "FN^M Not Bound"},         // Ctrl-Enter
        {"\x1b[13;2u", "S-^M Not Bound"},         // Shift-Enter
        {"\x1b[105;5u", "^i Not Bound"},          // Ctrl-I, apart from Tab
        {"\x1b[97;6u", "S-^A Not Bound"},         // Ctrl-Shift-A
        {"\x1b[97;5u", "^A beginning-of-line"},   // Ctrl-A as ever
        {"\t", "^I handle-tab"},                  // Tab as ever
        {"\x1b[120;3u", "M-X execute-named-command"}, // Alt-x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->send(std::string("\x18?") + c.bytes);
        ASSERT_TRUE(s->wait_for(message_is(std::string(": describe-key ") + c.name))) << s->screen.text();
    }
    // ESC alone, with no wait after it: ESC then x is M-X.
    s->send("\x1b[27u");
    s->send("x");
    ASSERT_TRUE(s->wait_for(message_is(":"))) << s->screen.text(); // execute-named-command asks
    s->send("\x07\x18\x03");
    EXPECT_TRUE(WIFEXITED(s->wait_exit()));
    EXPECT_NE(s->output().rfind("\x1b[<u"), std::string::npos);
}

bool stopped(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
}

TEST_F(TerminalProtocols, SuspendGivesTheTerminalBackAndRedrawsOnReturn)
{
    dir.write("notes.txt", "text\n");
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_for([&s](const ScreenModel&) { return waiting(*s); }));
    size_t from = s->output().size();
    s->send("\x1bxsuspend-kavro\r");
    ASSERT_TRUE(output_after(*s, from, "\x1b[?1049l")) << s->output();
    ASSERT_TRUE(s->wait_for([&s](const ScreenModel&) { return stopped(s->pid()); }));
    from = s->output().size();
    ::kill(s->pid(), SIGCONT);
    ASSERT_TRUE(output_after(*s, from, "\x1b[?1049h")) << s->output();
    ASSERT_TRUE(s->wait_text("text")) << s->screen.text();
    s->send("x");
    ASSERT_TRUE(s->wait_text("xtext")) << s->screen.text(); // raw mode again
    s->send("\x18\x03y"); // leaving without saving
    EXPECT_TRUE(WIFEXITED(s->wait_exit()));
}

} // namespace
} // namespace kavro::e2e
