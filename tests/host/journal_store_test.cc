// The journal folder of the POSIX host: the user's alone, and no link in it
// is ever written through.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "editor/editor.h"
#include "files/file_test_support.h"
#include "files/journal.h"
#include "host/posix/posix_journal_store.h"

namespace kavro::testing {
namespace {

namespace fs = std::filesystem;

uint32_t mode_of(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The folder, made before the editor and kept until it is gone.
struct StateFolder {
    StateFolder()
        : state((fs::temp_directory_path() / ("kavro-state-" + std::to_string(::getpid()))).string()),
          store(state.c_str(), "/nonexistent")
    {
        fs::remove_all(state);
    }
    ~StateFolder() { fs::remove_all(state); }
    std::string state;
    PosixJournalStore store;
};

class JournalStoreTest : protected StateFolder, public FileTest {
protected:
    JournalStoreTest() : FileTest(false) {}
    std::string folder() const { return state + "/kavro/"; }
};

TEST(JournalFolder, ComesFromTheStateHomeOrTheHomeFolder)
{
    EXPECT_EQ(journal_folder("/x/state", "/home/u"), "/x/state/kavro/");
    EXPECT_EQ(journal_folder("/x/state/", "/home/u"), "/x/state/kavro/");
    EXPECT_EQ(journal_folder(nullptr, "/home/u"), "/home/u/.local/state/kavro/");
    EXPECT_EQ(journal_folder("relative", "/home/u"), "/home/u/.local/state/kavro/"); // only an absolute path counts
    EXPECT_EQ(journal_folder(nullptr, nullptr), "");
}

TEST_F(JournalStoreTest, TheFolderAndEveryJournalAreTheUsersAlone)
{
    int h = store.open("a.kj");
    ASSERT_GE(h, 0) << store.error();
    EXPECT_TRUE(store.append(h, "abc", 3));
    EXPECT_TRUE(store.append(h, "def", 3));
    EXPECT_TRUE(store.sync(h));
    store.close(h);
    EXPECT_EQ(mode_of(state), 0700u);
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(folder() + "a.kj"), 0600u);
    std::string bytes;
    ASSERT_TRUE(store.read("a.kj", bytes));
    EXPECT_EQ(bytes, "abcdef");
    EXPECT_FALSE(store.modified_text("a.kj").empty());
    EXPECT_TRUE(store.modified_text("b.kj").empty());

    EXPECT_TRUE(store.replace("a.kj", "xyz"));
    ASSERT_TRUE(store.read("a.kj", bytes));
    EXPECT_EQ(bytes, "xyz");
    EXPECT_EQ(mode_of(folder() + "a.kj"), 0600u);
    EXPECT_TRUE(store.rename("a.kj", "a.kept"));
    EXPECT_EQ(store.list(), std::vector<std::string>{"a.kept"});
    EXPECT_TRUE(store.remove("a.kept"));
    EXPECT_TRUE(store.list().empty());

    // A folder left open to others is closed again.
    ::chmod(folder().c_str(), 0755);
    h = store.open("c.kj");
    ASSERT_GE(h, 0) << store.error();
    store.close(h);
    EXPECT_EQ(mode_of(folder()), 0700u);
}

TEST_F(JournalStoreTest, NoLinkIsFollowed)
{
    write_bytes(path("victim"), "precious\n");
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    fs::create_symlink(path("victim"), folder() + "a.kj");
    EXPECT_LT(store.open("a.kj"), 0);
    std::string bytes;
    EXPECT_FALSE(store.read("a.kj", bytes));
    EXPECT_FALSE(store.modified_text("a.kj").empty()); // seen, so that it is never taken for a free name

    // A second name for another file is refused as well.
    fs::create_hard_link(path("victim"), folder() + "b.kj");
    EXPECT_LT(store.open("b.kj"), 0);
    EXPECT_EQ(read_bytes(path("victim")), "precious\n");

    // So is a folder that is a link.
    fs::remove_all(folder());
    fs::create_directories(path("elsewhere"));
    fs::create_directory_symlink(path("elsewhere"), folder().substr(0, folder().size() - 1));
    EXPECT_LT(store.open("a.kj"), 0);
    EXPECT_TRUE(fs::is_empty(path("elsewhere")));
    // Names never leave the folder.
    EXPECT_LT(store.open("../x.kj"), 0);
}

TEST_F(JournalStoreTest, AFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the folder to another user needs root";
    passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody";
    fs::create_directories(folder());
    ASSERT_EQ(::chown(folder().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_LT(store.open("a.kj"), 0);
    EXPECT_NE(store.error().find("not the user's own"), std::string::npos) << store.error();
}

// A journal is live while its editor holds it open; another user's journal
// planted in the folder is never read, so never replayed.
TEST_F(JournalStoreTest, AJournalIsInUseWhileOpenAndAnotherUsersIsNeverRead)
{
    int h = store.open("a~1.kj");
    ASSERT_GE(h, 0) << store.error();
    ASSERT_TRUE(store.append(h, "KAVROJ1\n", 8));
    EXPECT_TRUE(store.in_use("a~1.kj"));
    store.close(h);
    EXPECT_FALSE(store.in_use("a~1.kj")) << "the lock goes with the editor that held it";
    EXPECT_FALSE(store.in_use("none.kj"));
    std::string bytes;
    EXPECT_TRUE(store.read("a~1.kj", bytes));
    ASSERT_EQ(::mkfifo((folder() + "pipe.kj").c_str(), 0600), 0);
    EXPECT_FALSE(store.read("pipe.kj", bytes)) << "a pipe is no journal, and reading it does not wait";
    EXPECT_FALSE(store.in_use("pipe.kj"));

    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "only root can give a journal to another user";
    write_bytes(folder() + "planted.kj", "KAVROJ1\n");
    ASSERT_EQ(::chown((folder() + "planted.kj").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_FALSE(store.read("planted.kj", bytes));
    EXPECT_NE(store.error().find("not the user's own journal"), std::string::npos) << store.error();
}

// The editor with the real folder: a link planted at the journal's own
// path is moved aside, never written through, and editing goes on.
TEST_F(JournalStoreTest, AnEditorMovesALinkAtItsJournalAside)
{
    write_bytes(path("victim"), "precious\n");
    write_bytes(path("f.txt"), "abc\n");
    std::string name = journal_name_for_file(path("f.txt"), std::to_string(::getpid()));
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0700);
    fs::create_symlink(path("victim"), folder() + name);
    ed.journal.store = &store;
    ed.journal.enabled = true;
    start({path("f.txt")});
    EXPECT_TRUE(term.questions.empty()); // a link is no journal to recover
    type("typed");
    EXPECT_EQ(text(), "typedabc");
    EXPECT_EQ(read_bytes(path("victim")), "precious\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder() + name)));
    EXPECT_EQ(read_bytes(folder() + name).rfind("KAVROJ1\n", 0), 0u);
}

} // namespace
} // namespace kavro::testing
