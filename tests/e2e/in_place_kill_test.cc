// kavro --batch, without a journal, killed with SIGKILL in the middle of
// writing a file where it stands ($ssave 0, a file with a second name, a
// folder that takes no new file): the file is cut, but the whole text is
// in a journal that the next start on the file names, and -R brings back;
// for an encrypted file, the enciphered bytes it was to hold, never the
// clear text, which -R with the key brings back.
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
    bool crypt = false;             // an encrypted file (-ksecret among the args)
};

// The bytes of the text as an encrypted file holds it, written by kavro.
std::string encrypted(const TempDir& dir, const std::string& text)
{
    dir.write("clear.txt", text);
    Run r = run_kavro(dir, {"--batch", "clear.txt"}, "\x1bxadd-mode\rcrypt\r\x18\x17" "enciphered\rsecret\r\x18\x03");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string bytes = dir.read("enciphered");
    std::filesystem::remove(dir.file("clear.txt"));
    std::filesystem::remove(dir.file("enciphered"));
    return bytes;
}

void kill_mid_write_then_recover(const TempDir& dir, const Case& c)
{
    // More than one block of writing (a megabyte).
    std::string old_text;
    for (int i = 0; i < 4000; ++i)
        old_text += "line " + std::to_string(i) + " of the old text " + std::string(700, 'o') + "\n";
    std::string new_text = "X" + old_text;
    if (c.crypt) {
        const std::string clear = new_text;
        new_text = encrypted(dir, clear);
        old_text = encrypted(dir, old_text);
        ASSERT_EQ(new_text.size(), clear.size());
        ASSERT_EQ(new_text.find("of the old text"), std::string::npos);
    }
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
    if (c.crypt) {
        // The copy holds the bytes of the encrypted file, never the clear text.
        EXPECT_TRUE(left[0].ends_with("-write.kx")) << left[0];
        std::string copy = dir.read(".local/state/kavro/" + left[0]);
        EXPECT_TRUE(copy == new_text) << "the encrypted bytes the file was to hold";
        struct stat cs {};
        ASSERT_EQ(::stat(dir.file(".local/state/kavro/" + left[0]).c_str(), &cs), 0);
        EXPECT_EQ(cs.st_mode & 0777, 0600u);
    } else {
        EXPECT_TRUE(left[0].ends_with("-write.kj")) << left[0];
    }

    // The next start on the file names the journal...
    Run named = run_kavro(dir, {"--batch", "--size", "200x10", c.file}, "");
    EXPECT_EQ(named.status, 0) << named.err;
    // (A message holds 127 characters: the copy's long name is in full in the list below.)
    const std::string waits = c.crypt ? "[The whole text waits, encrypted, in " + dir.file(".local/state/kavro/%2F")
                                      : "[Unsaved text of this file waits in a journal: -R or M-X list-journals]";
    EXPECT_NE(named.err.find(waits), std::string::npos) << named.err;
    Run listed = run_kavro(dir, {"--batch", "--size", "200x10", "--dump-screen", c.file}, "\x1bxlist-journals\r");
    EXPECT_NE(listed.out_screen.find(left[0]), std::string::npos) << listed.out_screen;
    // ... and -R brings the text back; saving it ends the journal.
    std::vector<std::string> recover_args = {"--batch", "-R", c.file};
    if (c.crypt)
        recover_args.insert(recover_args.begin() + 2, "-ksecret");
    Run recovered = run_kavro(dir, recover_args, "\x18\x13\x18\x03");
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_NE(recovered.err.find(c.crypt ? "[Recovered the whole text from its encrypted copy" : "[Recovered the whole text]"),
              std::string::npos)
        << recovered.err;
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
        {"$ssave 0, encrypted", "notes.txt", {"--batch", "-i$ssave", "0", "-ksecret"}, false, false, true},
        {"a second name, encrypted", "notes.txt", {"--batch", "-ksecret"}, true, false, true},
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
