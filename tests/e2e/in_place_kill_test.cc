// kavro --batch, without a journal, killed with SIGKILL in the middle of
// writing a file where it stands ($ssave 0, a file with a second name, a
// folder that takes no new file): the file is cut, but the whole text is
// in a journal that the next start on the file names, and -R brings back.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/pty_harness.h"
#include "support/unprivileged.h"

namespace kavro::e2e {
namespace {

struct Run {
    int status = -1; // the exit status, or 1000 + the signal that ended it
    std::string err;
    std::string out_screen; // standard output
};

// Runs kavro in dir with the keys as its standard input, and more of the
// environment; waits for it however it ends.
Run run_kavro(const TempDir& dir, const std::vector<std::string>& args, const std::string& keys,
              const std::vector<std::string>& more_env = {})
{
    dir.write("keys", keys);
    std::vector<std::string> env = test_environment(dir.path());
    env.insert(env.end(), more_env.begin(), more_env.end());
    Run r;
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open(dir.file("keys").c_str(), O_RDONLY);
        int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || err < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(err, 2) < 0 || ::dup2(out, 1) < 0)
            ::_exit(125);
        exec_program(kavro_binary(), args, dir.path(), env);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    r.err = dir.read("err");
    r.out_screen = dir.read("out");
    return r;
}

std::vector<std::string> journals(const TempDir& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir.file(".local/state/kavro"), ec))
        names.push_back(e.path().filename().string());
    return names;
}

struct Case {
    const char* what;
    std::string file;               // as named on the command line
    std::vector<std::string> args;  // before the file
    bool link = false;              // the file has a second name
    bool closed_folder = false;     // its folder takes no new file
};

void kill_mid_write_then_recover(const TempDir& dir, const Case& c)
{
    // More than one block of writing (a megabyte).
    std::string old_text;
    for (int i = 0; i < 4000; ++i)
        old_text += "line " + std::to_string(i) + " of the old text " + std::string(700, 'o') + "\n";
    const std::string new_text = "X" + old_text;
    if (c.closed_folder)
        std::filesystem::create_directories(dir.file("closed"));
    dir.write(c.file, old_text);
    if (c.link)
        std::filesystem::create_hard_link(dir.file(c.file), dir.file("link.txt"));
    if (c.closed_folder)
        ::chmod(dir.file("closed").c_str(), 0555);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(c.file).c_str(), &st), 0);

    // Killed by its first write into the file: the keys after the save never come.
    std::vector<std::string> args = c.args;
    args.push_back(c.file);
    Run killed = run_kavro(dir, args, "X\x18\x13\x18\x03",
                           {"LD_PRELOAD=" + std::string(KAVRO_BINARY_DIR) + "/libkavro_kill_mid_write.so",
                            "KAVRO_KILL_INODE=" + std::to_string(st.st_ino), "KAVRO_KILL_AFTER=1",
                            "ASAN_OPTIONS=verify_asan_link_order=0"});
    ASSERT_EQ(killed.status, 1000 + SIGKILL) << killed.err;
    std::string cut = dir.read(c.file);
    EXPECT_TRUE(cut != old_text && cut != new_text) << "the file holds neither text: " << cut.size() << " bytes";
    std::vector<std::string> left = journals(dir);
    ASSERT_EQ(left.size(), 1u) << "the whole text is in one journal";
    EXPECT_TRUE(left[0].ends_with("-write.kj")) << left[0];

    // The next start on the file names the journal...
    Run named = run_kavro(dir, {"--batch", c.file}, "");
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.err.find("[Unsaved text of this file waits in a journal: -R or M-X list-journals]"), std::string::npos)
        << named.err;
    Run listed = run_kavro(dir, {"--batch", "--size", "200x10", "--dump-screen", c.file}, "\x1bxlist-journals\r");
    EXPECT_NE(listed.out_screen.find(left[0]), std::string::npos) << listed.out_screen;
    // ... and -R brings the text back; saving it ends the journal.
    Run recovered = run_kavro(dir, {"--batch", "-R", c.file}, "\x18\x13\x18\x03");
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_NE(recovered.err.find("[Recovered the whole text]"), std::string::npos) << recovered.err;
    EXPECT_TRUE(dir.read(c.file) == new_text);
    if (c.link) {
        EXPECT_TRUE(dir.read("link.txt") == new_text);
    }
    EXPECT_TRUE(journals(dir).empty());
}

TEST(InPlaceKill, AKilledBatchWriteLeavesItsTextInAJournalTheNextStartFinds)
{
    const Case cases[] = {
        {"$ssave 0", "notes.txt", {"--batch", "-i$ssave", "0"}},
        {"a file with a second name", "notes.txt", {"--batch"}, true},
        {"a second name and $ssave 2", "notes.txt", {"--batch", "-i$ssave", "2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        kill_mid_write_then_recover(dir, c);
    }
}

// A folder that takes no new file binds every user but root.
TEST(InPlaceKill, AKilledWriteInAFolderThatTakesNoNewFileLeavesItsTextInAJournal)
{
    TempDir dir;
    std::string why;
    bool ran = testing::run_unprivileged(
        dir.path(), [&] { kill_mid_write_then_recover(dir, {"closed folder", "closed/notes.txt", {"--batch"}, false, true}); },
        why);
    if (!ran)
        GTEST_SKIP() << why;
}

} // namespace
} // namespace kavro::e2e
