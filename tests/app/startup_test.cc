/*
 * Checks how the editor starts: its first buffers, window and screen, the handling of command-line
 * arguments, the lookup of startup files and the help commands. Tests that care about file lookup
 * call files() first, which replaces the terminal's readable check with a fixed set of paths and
 * logs each path asked for. They then call start() or a lookup function directly and compare the
 * log, so both the result and the order of the looks are verified.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include "app/command_loop.h"
#include "app/startup.h"
#include "macro/startup_files.h"
#include "support/fixture.h"

namespace kavro::testing {
namespace {

class StartupTest : public EditorTest {
protected:
    // Only these paths exist; every look is logged.
    void files(std::set<std::string> names)
    {
        // Each call also empties the log, so a check on looked covers only the lookups made since.
        existing = std::move(names);
        looked.clear();
        term.readable = [this](const std::string& p) {
            looked.push_back(p);
            return existing.count(p) > 0;
        };
    }
    std::set<std::string> existing;
    std::vector<std::string> looked;
};

TEST_F(StartupTest, InitMakesTheFirstRecords)
{
    start();
    EXPECT_EQ(ed.current_buffer()->buffer_name, "main");
    EXPECT_EQ(ed.current_window()->buffer, ed.current_buffer());
    EXPECT_EQ(ed.current_screen()->name, "MAIN");
    EXPECT_EQ(ed.current_window()->rows, term.height() - 2); // text rows, then mode line, then message line
    for (const char* name : {"[Buffers]", "[Screens]", "[Undos]"}) {
        ASSERT_NE(buffer(name), nullptr) << name;
        EXPECT_TRUE(buffer(name)->flags & BUF_HIDDEN);
    }
    EXPECT_EQ(binding_name(ed, &ed.bindings.hooks[HOOK_EXIT]), "nop");
}

TEST_F(StartupTest, NoScreenMeansExitWithStatusOne)
{
    struct NoScreens : HeadlessTerminal {
        // Zero reports that no screen could be created, so editor_main must return 1.
        int screen_create(Editor&, Screen&) override { return 0; }
    } host;
    Editor e(host, host);
    host.attach(e);
    const char* argv[] = {"kavro"};
    EXPECT_EQ(editor_main(e, 1, argv), 1);
}

TEST_F(StartupTest, FileArgumentsMakeUnreadBuffersWithTheirModes)
{
    files({});
    ed.vars.gflags = 0; // keep "main" current, files unread
    // Mode options hold for the names after them: the first a.txt comes before -v, dir/b.txt gets
    // view mode, and -C switches it off again for the second a.txt.
    start({"a.txt", "-v", "dir/b.txt", "-C", "a.txt", " ", "-zq"});
    EXPECT_EQ(ed.current_buffer()->buffer_name, "main");
    Buffer* a = buffer("a.txt");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->active, 0);
    EXPECT_EQ(a->modes & MODE_VIEW, 0u);
    ASSERT_NE(buffer("b.txt"), nullptr);
    EXPECT_TRUE(buffer("b.txt")->modes & MODE_VIEW);
    ASSERT_NE(buffer("a.txt0"), nullptr); // the second a.txt got a unique name
    EXPECT_EQ(buffer("a.txt0")->modes & MODE_VIEW, 0u);
    // Only the tail and the presence of "a.txt" are checked, so a directory may stand in front of
    // the stored name.
    EXPECT_EQ(a->file_name.back(), 't');
    EXPECT_NE(a->file_name.find("a.txt"), std::string::npos);
}

TEST_F(StartupTest, AFileNameTooLongIsRefusedNotCut)
{
    files({});
    ed.vars.gflags = 0;
    // The path has 310 characters. The argument after it must still get its buffer.
    std::string deep = "/" + std::string(300, 'd') + "/long.txt";
    start({deep.c_str(), "short.txt"});
    EXPECT_EQ(buffer("long.txt"), nullptr);
    EXPECT_NE(buffer("short.txt"), nullptr);
}

TEST_F(StartupTest, FirstFileBecomesCurrentAndMainGoes)
{
    // Here gflags is not set to 0, so the first file is made current and becomes active even
    // though it is missing, while the second stays unread with active 0.
    start({"missing-file.txt", "other.txt"});
    EXPECT_EQ(ed.current_buffer()->buffer_name, "missing-file.txt");
    EXPECT_EQ(ed.current_buffer()->active, 1);
    EXPECT_EQ(buffer("main"), nullptr);
    EXPECT_EQ(buffer("other.txt")->active, 0);
}

TEST_F(StartupTest, SearchAndGotoTogetherDoNeither)
{
    // The pattern is stored although the search itself is refused.
    start({"-sfoo", "-g3"});
    EXPECT_EQ(message(), "[Can not search and goto at the same time!]");
    EXPECT_EQ(ed.search.pattern, "foo");
}

TEST_F(StartupTest, BogusGotoIsReported)
{
    // The goto option needs the goto-line command, so without it the test is skipped instead of
    // failing.
    if (!find_command("goto-line"))
        GTEST_SKIP();
    start({"+0"});
    EXPECT_EQ(message(), "[Bogus goto argument]");
}

TEST_F(StartupTest, RestrictedOption)
{
    start({"-r"});
    EXPECT_TRUE(ed.loop.restricted);
}

TEST_F(StartupTest, FileSearchOrderAlongThePath)
{
    files({});
    term.environment = {{"HOME", "/home/u"}, {"PATH", "/opt/bin::/usr/local/bin/"}};
    term.search_dirs = {"/etc/kavro/", ""};
    EXPECT_EQ(find_file_on_path(ed, "kavro.rc", true), "");
    // The order is HOME, the current folder, the three PATH entries, then the two search_dirs. An
    // empty entry, as between the two colons, yields the bare name, and a trailing slash is not
    // doubled.
    EXPECT_EQ(looked, (std::vector<std::string>{"/home/u/kavro.rc", "kavro.rc", "/opt/bin/kavro.rc", "kavro.rc",
                                                "/usr/local/bin/kavro.rc", "/etc/kavro/kavro.rc", "kavro.rc"}));
    looked.clear();
    EXPECT_EQ(find_file_on_path(ed, "kavro.hlp", false), "");
    EXPECT_EQ(looked.front(), "kavro.hlp"); // HOME only with the home flag

    files({"/opt/bin/kavro.rc", "kavro.rc"});
    EXPECT_EQ(find_file_on_path(ed, "kavro.rc", true), "kavro.rc"); // the current folder comes before PATH
    files({"/opt/bin/kavro.rc"});
    EXPECT_EQ(find_file_on_path(ed, "kavro.rc", true), "/opt/bin/kavro.rc");

    // A name with a directory part is looked for only there.
    files({"/opt/bin/x/kavro.rc"});
    EXPECT_EQ(find_file_on_path(ed, "x/kavro.rc", true), "");
    EXPECT_EQ(looked, (std::vector<std::string>{"x/kavro.rc"}));
}

TEST_F(StartupTest, TheDefaultStartupFileIsNotTakenFromTheCurrentFolder)
{
    files({"kavro.rc", "/home/u/kavro.rc"});
    // Both PATH entries are relative, the empty one and "bin", so neither may supply the default
    // startup file.
    term.environment = {{"PATH", ":bin"}};
    start();
    EXPECT_TRUE(looked.empty()); // no absolute candidate without HOME
    term.environment = {{"HOME", "/home/u"}};
    looked.clear();
    // The fourth argument admits only absolute candidates: the bare kavro.rc exists too but is not
    // even looked at.
    EXPECT_EQ(find_file_on_path(ed, "kavro.rc", true, true), "/home/u/kavro.rc");
    // Without the home flag no absolute candidate is left, so this call adds nothing to the log
    // checked next.
    EXPECT_EQ(find_file_on_path(ed, "kavro.rc", false, true), "");
    EXPECT_EQ(looked, (std::vector<std::string>{"/home/u/kavro.rc"}));
}

TEST_F(StartupTest, StartupFileNamesGetTheirExtension)
{
    // The extension .cmd is added to "init" but not to "init.x", which already has one. An empty
    // name stands for kavro.rc.
    files({});
    run_startup_file(ed, "init");
    EXPECT_EQ(looked.front(), "init.cmd");
    looked.clear();
    run_startup_file(ed, "init.x");
    EXPECT_EQ(looked.front(), "init.x");
    looked.clear();
    EXPECT_EQ(run_startup_file(ed, ""), Status::True); // missing is not an error
    EXPECT_EQ(looked.front(), "kavro.rc");
}

TEST_F(StartupTest, CommandLineStartupFilesReplaceTheDefault)
{
    files({});
    start({"@init"});
    EXPECT_EQ(looked.front(), "init.cmd");
    EXPECT_EQ(std::count(looked.begin(), looked.end(), "kavro.rc"), 0); // @ succeeded, even unfound
}

TEST_F(StartupTest, HelpWithoutAHelpFile)
{
    files({});
    start();
    run("M-?");
    EXPECT_EQ(message(), "[Help file is not online]");
}

TEST_F(StartupTest, HelpEngineShowsTheFileAtTheKey)
{
    std::string path = std::string(KAVRO_BINARY_DIR) + "/help-engine-test.hlp";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // editor opens the file.
    std::ofstream(path) << "Contents\nsearch-forward: finds text\nyank: inserts a kill\n";
    start();
    term.keys("M-X help-engine RET");
    // The path is sent as plain text, because keys() reads its string as key names. The RET that
    // starts the next run() ends this answer.
    term.type(path);
    run("RET yank RET");
    Buffer* b = ed.current_buffer();
    EXPECT_EQ(b->buffer_name, "help-engine-test.hlp");
    EXPECT_TRUE(b->modes & MODE_VIEW);
    EXPECT_EQ(ed.current_window()->dot_line->str(), "yank: inserts a kill");
    // The expected name is 20 characters long, and only that tail is compared, whatever directory
    // comes before it.
    EXPECT_EQ(ed.files.help_engine_file.substr(ed.files.help_engine_file.size() - 20), "help-engine-test.hlp");

    // An empty file answer keeps the help file remembered before.
    run("M-X help-engine RET RET");
    EXPECT_EQ(ed.files.help_engine_file.substr(ed.files.help_engine_file.size() - 20), "help-engine-test.hlp");
    std::remove(path.c_str());
}

} // namespace
} // namespace kavro::testing
