// Lock files beside the files being edited.
#include "files/file_lock.h"

#include <unistd.h>

#include "files/file_commands.h"

#include "file_test_support.h"
#include "support/ended_process.h"

namespace kavro::testing {
namespace {

class FileLock : public FileTest {
protected:
    // USER, HOST and the time are fixed so that the last three lines of a lock file can be
    // compared exactly; only the process id on the first varies.
    FileLock()
    {
        term.environment = {{"USER", "me"}, {"HOST", "box"}};
        term.time_text = "Mon Dec 21 11:13:43 2026";
    }
    // Runs before FileTest's destructor, while ed still exists, so that locks are released even
    // when a test stopped at a failed ASSERT.
    ~FileLock() override { release_all_locks(ed); }
};

TEST_F(FileLock, LockFileHoldsFourLinesAndGoesAtRelease)
{
    write_bytes(path("a.c"), "x\n");
    write_bytes(path("b.c"), "y\n");
    ASSERT_EQ(lock_file_for_editing(ed, path("a.c")), Status::True);
    ASSERT_EQ(lock_file_for_editing(ed, path("b.c")), Status::True);
    ASSERT_EQ(lock_file_for_editing(ed, path("a.c")), Status::True) << "one entry per name";
    EXPECT_EQ(ed.files.lock_table.size(), 2u);
    EXPECT_EQ(read_bytes(path("_xlk/a.c")), std::to_string(::getpid()) + "\nme\nbox\nMon Dec 21 11:13:43 2026\n");
    EXPECT_EQ(release_all_locks(ed), Status::True);
    EXPECT_EQ(dir_names(), (std::vector<std::string>{"a.c", "b.c"})) << "the lock directory goes with its last lock";
    EXPECT_TRUE(ed.files.lock_table.empty());
}

TEST_F(FileLock, AnotherOwnerIsAskedAbout)
{
    write_bytes(path("a.c"), "x\n");
    std::filesystem::create_directory(path("_xlk"));
    // The owner's lines carry a trailing blank, CR and tab, which the question must drop: "j \r"
    // and "pc7\t" become "j@pc7".
    write_bytes(path("_xlk/a.c"), "0\nj \r\npc7\t\nTue Dec 22 09:00:00 2026\n");

    term.answer(false);
    ASSERT_EQ(read_into_buffer(ed, path("a.c"), true), Status::True);
    EXPECT_EQ(term.questions.back(), "File in use by j@pc7 at Tue Dec 22 09:00:00 2026, overide?");
    EXPECT_TRUE(cur()->modes & MODE_VIEW) << "declining opens the file read-only";
    EXPECT_EQ(text(), "x");

    // Cleared by hand, so that the check after the second read shows what that read did and not
    // what the declined one left.
    cur()->modes &= ~MODE_VIEW;
    term.answer(true);
    ASSERT_EQ(read_into_buffer(ed, path("a.c"), true), Status::True);
    EXPECT_FALSE(cur()->modes & MODE_VIEW);
    EXPECT_TRUE(ed.files.lock_table.empty()) << "editing anyway takes no lock";
    EXPECT_EQ(read_bytes(path("_xlk/a.c")).substr(0, 4), "0\nj ") << "the other lock stays";
}

TEST_F(FileLock, AnOwnerTextBeginningWithLockIsAnError)
{
    std::filesystem::create_directory(path("_xlk"));
    // The owner text is put together as user@host at time, so this one starts with the same
    // letters as "LOCK ERROR" and is taken for an error: it is shown as a message, without a
    // question, and the call returns True.
    write_bytes(path("_xlk/a.c"), "0\nLOCKSMITH\nh\nt\n");
    EXPECT_EQ(lock_file_for_editing(ed, path("a.c")), Status::True);
    EXPECT_TRUE(term.questions.empty());
    EXPECT_EQ(ed.vars.lastmesg, "LOCKSMITH@h at t") << "no system error to number";
}

TEST_F(FileLock, APlantedLinkIsNotFollowed)
{
    std::filesystem::create_directory(path("elsewhere"));
    std::filesystem::create_directory_symlink(path("elsewhere"), path("_xlk"));
    // True does not mean that a lock is held: a lock that cannot be made is reported, and the call
    // still returns True. The empty table shows that none was taken.
    EXPECT_EQ(lock_file_for_editing(ed, path("a.c")), Status::True);
    EXPECT_TRUE(ed.files.lock_table.empty());
    EXPECT_EQ(ed.vars.lastmesg, "LOCK ERROR -- The lock folder " + path("_xlk") + " is a link: it is not followed");
    EXPECT_TRUE(std::filesystem::is_empty(path("elsewhere")));
}

// The first line holds the process id. A lock of this user on this machine
// whose process has ended is stale: it is taken over, with a word and no
// question. Any other lock is asked about (0 is what other editors write).
TEST_F(FileLock, AStaleLockIsTakenOverAndOthersAreAskedAbout)
{
    pid_t ended = ended_process_id();
    ASSERT_GT(ended, 0);
    std::string dead = std::to_string(ended), live = std::to_string(::getppid());
    // Taking over needs an ended process, the same user and the same machine. The first row meets
    // all three; each later row breaks just one.
    struct Case {
        std::string first_line, user, host;
        bool taken_over;
    } cases[] = {
        {dead, "me", "box", true},
        {live, "me", "box", false},   // its editor still runs
        {dead, "you", "box", false},  // another user's
        {dead, "me", "pc7", false},   // another machine's, whose processes are not seen
        {"0", "me", "box", false},    // an editor that writes no process id
    };
    write_bytes(path("a.c"), "x\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_line + " " + c.user + "@" + c.host);
        std::filesystem::create_directory(path("_xlk"));
        write_bytes(path("_xlk/a.c"), c.first_line + "\n" + c.user + "\n" + c.host + "\nTue Dec 22 09:00:00 2026\n");
        term.questions.clear();
        term.answer(false);
        Status s = lock_file_for_editing(ed, path("a.c"));
        if (c.taken_over) {
            EXPECT_EQ(s, Status::True);
            EXPECT_TRUE(term.questions.empty());
            EXPECT_EQ(ed.vars.lastmesg, "[Took over the lock of process " + dead + ", which has ended]");
            EXPECT_EQ(read_bytes(path("_xlk/a.c")).rfind(std::to_string(::getpid()) + "\nme\nbox\n", 0), 0u);
            // The lock taken over now counts as this editor's own, so releasing it removes the
            // file, and the folder too, though that was there before.
            EXPECT_EQ(release_all_locks(ed), Status::True);
            EXPECT_FALSE(std::filesystem::exists(path("_xlk")));
        } else {
            EXPECT_EQ(s, Status::Abort);
            EXPECT_EQ(term.questions.size(), 1u);
            EXPECT_TRUE(ed.files.lock_table.empty());
            std::filesystem::remove_all(path("_xlk"));
        }
    }
    // Reading the file, the word about the lock is what is left on the message line.
    std::filesystem::create_directory(path("_xlk"));
    write_bytes(path("_xlk/a.c"), dead + "\nme\nbox\nTue Dec 22 09:00:00 2026\n");
    ASSERT_EQ(read_into_buffer(ed, path("a.c"), true), Status::True);
    EXPECT_EQ(text(), "x");
    EXPECT_EQ(message(), "[Took over the lock of process " + dead + ", which has ended]");
}

// Unlocking removes only the lock folder and file this editor made: a
// folder swapped for a link to another (whose file has the same name), or
// a lock file swapped for another, is left as it is, and said so.
TEST_F(FileLock, UnlockingRemovesNothingButTheLockItMade)
{
    for (bool swap_folder : {true, false}) {
        SCOPED_TRACE(swap_folder ? "the folder swapped for a link" : "the lock file swapped");
        std::filesystem::remove_all(path("victim"));
        std::filesystem::remove_all(path("_old"));
        std::filesystem::create_directory(path("victim"));
        write_bytes(path("victim/notes.txt"), "precious\n");
        ASSERT_EQ(lock_file_for_editing(ed, path("notes.txt")), Status::True);
        // Checked because lock_file_for_editing returns True for a failed lock as well; without an
        // entry the release would have nothing to refuse.
        ASSERT_EQ(ed.files.lock_table.size(), 1u);
        if (swap_folder) {
            // The real lock lives on in _old, while its old path now leads to victim/notes.txt: a
            // removal that went by the path alone would delete that file.
            std::filesystem::rename(path("_xlk"), path("_old"));
            std::filesystem::create_directory_symlink(path("victim"), path("_xlk"));
        } else {
            write_bytes(path("_xlk/new"), "another's\n");
            // The rename puts a different file under the lock's name; writing into the lock file
            // itself would have kept the same file and changed only its contents.
            std::filesystem::rename(path("_xlk/new"), path("_xlk/notes.txt"));
        }
        EXPECT_EQ(release_all_locks(ed), Status::False);
        EXPECT_EQ(ed.vars.lastmesg.rfind("LOCK ERROR -- Not removed, the lock folder or file was replaced: ", 0), 0u)
            << ed.vars.lastmesg;
        EXPECT_EQ(read_bytes(path("victim/notes.txt")), "precious\n");
        EXPECT_EQ(read_bytes(path("_xlk/notes.txt")).empty(), false);
        // The entry goes even though the files stay, so a later release does not try them again.
        EXPECT_TRUE(ed.files.lock_table.empty());
        std::filesystem::remove_all(path("_xlk")); // a link goes, not what it points at
    }
}

TEST_F(FileLock, ALockThatCannotBeWrittenLeavesNoLockDirectory)
{
    FaultFileSystem faults;
    ed.files.file_system = &faults;
    write_bytes(path("a.c"), "x\n");
    // First the lock file cannot be created, then the disk is full. Either way the folder made for
    // it has to go again, and the message begins the same.
    for (bool full : {false, true}) {
        faults.fail_create = !full;
        faults.disk_full = full;
        EXPECT_EQ(lock_file_for_editing(ed, path("a.c")), Status::True);
        EXPECT_EQ(ed.vars.lastmesg.rfind("LOCK ERROR -- Can not open lock file - Error # ", 0), 0u) << ed.vars.lastmesg;
        EXPECT_EQ(dir_names(), std::vector<std::string>{"a.c"});
        EXPECT_TRUE(ed.files.lock_table.empty());
    }
    // Must be reset before the test body ends: faults is a local, and the fixture's destructor
    // still calls release_all_locks with ed.
    ed.files.file_system = nullptr;
}

TEST_F(FileLock, AMissingDirectoryIsReported)
{
    // The folder the file would be in is missing, so no lock folder can be made beside it; error 2
    // is ENOENT.
    EXPECT_EQ(lock_file_for_editing(ed, path("no/such/a.c")), Status::True);
    EXPECT_EQ(ed.vars.lastmesg.rfind("LOCK ERROR -- No such file or directory - Error # 2", 0), 0u)
        << ed.vars.lastmesg;
}

TEST_F(FileLock, LockNamesFollowTheFileName)
{
    // The lock folder lies beside the file. A name with no folder of its own is taken as one in
    // the current folder, hence the "./".
    EXPECT_EQ(lock_file_name(ed, "/w/a.c"), "/w/_xlk/a.c");
    EXPECT_EQ(lock_file_name(ed, "a.c"), "./_xlk/a.c");
}

} // namespace
} // namespace kavro::testing
