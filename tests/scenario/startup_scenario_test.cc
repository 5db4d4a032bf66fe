/*
 * Starts the editor on a headless terminal with command-line arguments and checks what the user
 * then finds on the screen, in the buffers and on disk. A test first writes its files into a fresh
 * temporary folder, passes their paths to start, types keys through run and reads the outcome
 * back. The folder is removed after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fixture.h"
#include "support/temp_dir.h"

namespace kavro::testing {
namespace {

namespace fs = std::filesystem;

// SetUp only makes the folder; start is left to the tests, because files and search folders have
// to be in place before it.
class StartupScenario : public EditorTest {
protected:
    void SetUp() override
    {
        dir = kavro::testing::make_temp_dir("kavro-start-");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& content)
    {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

TEST_F(StartupScenario, QuickExitSavesChangedBuffersAndLeaves)
{
    std::string a = write("a.txt", "one\n");
    std::string b = write("b.txt", "two\n");
    start({a, b});
    EXPECT_EQ(text(), "one");
    // The x goes into a.txt, then ^XX moves on to b.txt for the y, so quick exit finds two changed
    // buffers to save.
    run("x ^XX y");
    EXPECT_EQ(text(), "ytwo");
    run("M-Z");
    EXPECT_TRUE(exited());
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(read(a), "xone\n");
    EXPECT_EQ(read(b), "ytwo\n");
    ASSERT_FALSE(term.message_history.empty());
    EXPECT_EQ(term.message_history[0], "[Saving " + a + "]");
    EXPECT_FALSE(fs::exists(dir / "_xlk" / "a.txt")); // locks are given back on the way out
}

TEST_F(StartupScenario, FilesNamedOnTheCommandLineAreReadWhenFirstShown)
{
    std::string a = write("a.txt", "alpha\nbeta\n");
    std::string b = write("b.txt", "gamma\n");
    start({"-v", a, b});
    EXPECT_EQ(text(), "alpha\nbeta");
    EXPECT_TRUE(ed.current_buffer()->modes & MODE_VIEW);
    // The buffer exists by name, but its file has not been read; switching to it below does that.
    EXPECT_EQ(buffer("b.txt")->active, 0);
    EXPECT_EQ(text("b.txt"), "");
    run("^XB b.txt RET");
    EXPECT_EQ(text(), "gamma");
    // Shows that -v also holds for a file read long after start-up.
    run("x");
    EXPECT_EQ(message(), "[Key illegal in VIEW mode]");
    EXPECT_EQ(text(), "gamma");
}

TEST_F(StartupScenario, GotoLineAndPositionFromTheCommandLine)
{
    // Without these two commands -g and -p have nothing to check, so the test is skipped.
    if (!find_command("goto-line") || !find_command("forward-character"))
        GTEST_SKIP();
    std::string a = write("a.txt", "alpha\nbeta\ngamma\n");
    start({"-g2", "-p3", a});
    EXPECT_EQ(ed.current_window()->dot_line->str(), "beta");
    // -p counts characters from 1 while offsets count from 0, so -p3 is offset 2.
    EXPECT_EQ(ed.current_window()->dot_offset, 2);
}

TEST_F(StartupScenario, HelpShowsTheHelpFileReadOnlyInANewWindow)
{
    write("kavro.hlp", "Help text\n");
    // Set before start, with the closing slash that a search folder needs.
    term.search_dirs = {dir.string() + "/"};
    start();
    run("M-?");
    EXPECT_EQ(ed.current_buffer()->buffer_name, "kavro.hlp");
    EXPECT_EQ(text(), "Help text");
    EXPECT_TRUE(ed.current_buffer()->modes & MODE_VIEW);
    EXPECT_TRUE(ed.current_buffer()->flags & BUF_HIDDEN);
    EXPECT_NE(ed.current_screen()->first_window->next, nullptr); // the window was split
    EXPECT_FALSE(fs::exists(dir / "_xlk")); // read without a lock
}

} // namespace
} // namespace kavro::testing
