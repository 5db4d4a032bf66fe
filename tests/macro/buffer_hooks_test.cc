// The read and write hooks may do anything, switching buffers and windows
// included: the read or write goes on with its own buffer, and the window,
// its point and the current buffer agree when the hook returns.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/bindings.h"
#include "macro_fixture.h"
#include "support/temp_dir.h"

namespace kavro::testing {
namespace {

namespace fs = std::filesystem;

class BufferHookTest : public MacroTest {
protected:
    void SetUp() override
    {
        MacroTest::SetUp();
        dir = make_temp_dir("kavro-hooks-");
        write("a.txt", "line one\nline two\n");
        write("m.cmd", "set %ran yes\n");
    }
    void TearDown() override
    {
        MacroTest::TearDown();
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) { return (dir / name).string(); }
    void write(const std::string& name, const std::string& content)
    {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name)
    {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The current window shows the current buffer, and its point is on one of its lines.
    void expect_window_on(const std::string& name)
    {
        TextWindow* w = ed.current_window();
        ASSERT_EQ(ed.current_buffer(), w->buffer);
        EXPECT_EQ(w->buffer->buffer_name, name);
        bool found = w->dot_line == w->buffer->header;
        for (Line* lp = w->buffer->first_line(); lp != w->buffer->header && !found; lp = lp->next)
            found = lp == w->dot_line;
        EXPECT_TRUE(found) << "point is not in " << name;
        EXPECT_LE(w->dot_offset, w->dot_line->used);
    }
    fs::path dir;
};

TEST_F(BufferHookTest, ReadHookDuringExecuteFileSeesTheFileItReads)
{
    ASSERT_EQ(run_macro("store-procedure rh\n"
                        "set %line $curline\n"
                        "set %name $cbufname\n"
                        "search-forward zzz\n"
                        "!endm\n"
                        "set $readhook rh"),
              Status::True);
    ASSERT_EQ(run_command_line(ed, "find-file " + path("a.txt")), Status::True);
    run("^N ^F ^F");
    // The hook reads $curline and searches in the macro file's buffer, which
    // no window showed; the search ends at its end.
    EXPECT_EQ(run_command_line(ed, "execute-file " + path("m.cmd")), Status::True);
    EXPECT_EQ(var("ran"), "yes");
    EXPECT_EQ(var("name"), "m.cmd");
    EXPECT_EQ(var("line"), "1");
    expect_window_on("a.txt");
    EXPECT_EQ(eval("$curline"), "2");
    EXPECT_EQ(ed.current_window()->dot_offset, 2);
    EXPECT_EQ(ed.current_buffer()->window_count, 1);
}

TEST_F(BufferHookTest, ReadHookThatOpensAnotherFileLeavesTypingInTheFileRead)
{
    ASSERT_EQ(run_macro("store-procedure rh\n"
                        "set $readhook \"\"\n"
                        "find-file " +
                        path("new.txt") +
                        "\n"
                        "!endm\n"
                        "set $readhook rh"),
              Status::True);
    ASSERT_EQ(run_command_line(ed, "find-file " + path("a.txt")), Status::True);
    expect_window_on("a.txt");
    type("XYZ");
    run("^X^S");
    EXPECT_EQ(text("a.txt"), "XYZline one\nline two");
    EXPECT_EQ(read("a.txt"), "XYZline one\nline two\n");
    ASSERT_NE(buffer("new.txt"), nullptr);
    EXPECT_EQ(text("new.txt"), "");
    EXPECT_FALSE(buffer("new.txt")->flags & BUF_CHANGED);
    EXPECT_EQ(buffer("a.txt")->window_count, 1);
    EXPECT_EQ(buffer("new.txt")->window_count, 0);
}

TEST_F(BufferHookTest, WriteHookDuringQuickExitWorksOnTheBufferSaved)
{
    std::string words;
    for (int i = 0; i < 20; ++i)
        words += "word" + std::to_string(i) + " ";
    write("p.txt", "p " + words + "\n");
    write("q.txt", "q " + words + "\n");
    ASSERT_EQ(run_command_line(ed, "find-file " + path("p.txt")), Status::True);
    type("P");
    ASSERT_EQ(run_command_line(ed, "find-file " + path("q.txt")), Status::True);
    type("Q");
    ASSERT_EQ(run_macro("set $fillcol 40\nset $writehook fill-paragraph"), Status::True);
    // p.txt is saved while q.txt is in the window: each file is filled once.
    run("M-Z");
    EXPECT_TRUE(exited());
    for (const char* name : {"p.txt", "q.txt"}) {
        SCOPED_TRACE(name);
        std::string saved = read(name);
        EXPECT_EQ(saved.find(words), std::string::npos);
        std::istringstream lines(saved);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            EXPECT_LE(line.size(), 40u) << line;
        EXPECT_GT(count, 2);
    }
}

TEST_F(BufferHookTest, HooksThatMoveBetweenWindowsComeBackToTheirOwn)
{
    write("b.txt", "bee\n");
    ASSERT_EQ(run_command_line(ed, "find-file " + path("b.txt")), Status::True);
    run("^X2");
    ASSERT_EQ(run_command_line(ed, "find-file " + path("a.txt")), Status::True);
    run("^N");
    // The write hook goes to the other window, deletes it and types there;
    // the read hook splits the window it is given and leaves the other half.
    ASSERT_EQ(run_macro("store-procedure wh\nnext-window\ninsert-string X\ndelete-window\n!endm\n"
                        "store-procedure rh\nsplit-current-window\nnext-window\nnext-buffer\n!endm\n"
                        "set $writehook wh\nset $readhook rh"),
              Status::True);
    run("^X^W " + path("c.txt") + " RET");
    expect_window_on("a.txt");
    EXPECT_EQ(read("c.txt"), "line one\nline two\n");
    EXPECT_EQ(eval("$curline"), "2");
    EXPECT_EQ(run_command_line(ed, "execute-file " + path("m.cmd")), Status::True);
    EXPECT_EQ(var("ran"), "yes");
    expect_window_on("a.txt");
    int shown = 0;
    for (TextWindow* w = ed.current_screen()->first_window; w; w = w->next)
        shown += w->buffer == ed.current_buffer();
    EXPECT_EQ(ed.current_buffer()->window_count, shown);
}

// The buffer-exit hook runs before the switch: the switch happens in the
// window the hook left current, and every window's point stays in its own
// buffer, so that a search there ends.
TEST_F(BufferHookTest, BufferExitHookThatMovesToAnotherWindow)
{
    write("b.txt", "bee\n");
    ASSERT_EQ(run_command_line(ed, "find-file " + path("a.txt")), Status::True);
    run("^X2");
    ASSERT_EQ(run_macro("set $exbhook next-window"), Status::True);
    ASSERT_EQ(run_command_line(ed, "find-file " + path("b.txt")), Status::True);
    expect_window_on("b.txt");
    for (TextWindow* w = ed.current_screen()->first_window; w; w = w->next) {
        bool found = w->dot_line == w->buffer->header;
        for (Line* lp = w->buffer->first_line(); lp != w->buffer->header && !found; lp = lp->next)
            found = lp == w->dot_line;
        EXPECT_TRUE(found) << w->buffer->buffer_name;
    }
    run("^S zzz ESC");
    EXPECT_EQ(message(), "Not found");
}

} // namespace
} // namespace kavro::testing
