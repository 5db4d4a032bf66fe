// Lock files beside the files being edited.
#include "files/file_lock.h"

#include "files/file_commands.h"

#include "file_test_support.h"

namespace kavro::testing {
namespace {

// Locks are taken on names in a scratch directory, and the tests look at the lock file's bytes,
// the editor's lock table, the message and the directory listing. User, host and time are fixed,
// so the lock text can be compared exactly. A lock that cannot be made does not stop the edit: the
// request still returns True, and the message tells of the failure. A lock held by another owner
// leads to a question instead.
class FileLock : public FileTest {
protected:
    FileLock()
    {
        term.environment = {{"USER", "me"}, {"HOST", "box"}};
        term.time_text = "Mon Dec 21 11:13:43 2026";
    }
    // Runs before the base destructor removes the directory, while the editor and the lock files
    // are still there.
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
    EXPECT_EQ(read_bytes(path("_xlk/a.c")), "0\nme\nbox\nMon Dec 21 11:13:43 2026\n");
    EXPECT_EQ(release_all_locks(ed), Status::True);
    EXPECT_EQ(dir_names(), (std::vector<std::string>{"a.c", "b.c"})) << "the lock directory goes with its last lock";
    EXPECT_TRUE(ed.files.lock_table.empty());
}

TEST_F(FileLock, AnotherOwnerIsAskedAbout)
{
    write_bytes(path("a.c"), "x\n");
    std::filesystem::create_directory(path("_xlk"));
    // The space, CR and tab after the names must be trimmed, so that the question reads "j@pc7".
    write_bytes(path("_xlk/a.c"), "0\nj \r\npc7\t\nTue Dec 22 09:00:00 2026\n");

    term.answer(false);
    ASSERT_EQ(read_into_buffer(ed, path("a.c"), true), Status::True);
    EXPECT_EQ(term.questions.back(), "File in use by j@pc7 at Tue Dec 22 09:00:00 2026, overide?");
    EXPECT_TRUE(cur()->modes & MODE_VIEW) << "declining opens the file read-only";
    EXPECT_EQ(text(), "x");

    // Clears the read-only mode left by the first answer; otherwise the check after the second
    // read would see the old flag.
    cur()->modes &= ~MODE_VIEW;
    term.answer(true);
    ASSERT_EQ(read_into_buffer(ed, path("a.c"), true), Status::True);
    EXPECT_FALSE(cur()->modes & MODE_VIEW);
    EXPECT_TRUE(ed.files.lock_table.empty()) << "editing anyway takes no lock";
    // The space after "j" is still there, so the file was not rewritten in trimmed form.
    EXPECT_EQ(read_bytes(path("_xlk/a.c")).substr(0, 4), "0\nj ") << "the other lock stays";
}

TEST_F(FileLock, AnOwnerTextBeginningWithLockIsAnError)
{
    std::filesystem::create_directory(path("_xlk"));
    // The owner line starts with LOCK, as the lock error messages do, so the text is shown as an
    // error and no question is asked.
    write_bytes(path("_xlk/a.c"), "0\nLOCKSMITH\nh\nt\n");
    EXPECT_EQ(lock_file_for_editing(ed, path("a.c")), Status::True);
    EXPECT_TRUE(term.questions.empty());
    EXPECT_EQ(ed.vars.lastmesg.rfind("LOCKSMITH@h at t - Error # ", 0), 0u) << ed.vars.lastmesg;
}

TEST_F(FileLock, APlantedLinkIsNotFollowed)
{
    std::filesystem::create_directory(path("elsewhere"));
    std::filesystem::create_directory_symlink(path("elsewhere"), path("_xlk"));
    EXPECT_EQ(lock_file_for_editing(ed, path("a.c")), Status::True);
    EXPECT_TRUE(ed.files.lock_table.empty());
    EXPECT_EQ(ed.vars.lastmesg.rfind("LOCK ERROR -- ", 0), 0u) << ed.vars.lastmesg;
    // A lock directory that is a symbolic link is refused, so nothing may appear in the directory
    // it points to.
    EXPECT_TRUE(std::filesystem::is_empty(path("elsewhere")));
}

TEST_F(FileLock, ALockThatCannotBeWrittenLeavesNoLockDirectory)
{
    FaultFileSystem faults;
    ed.files.file_system = &faults;
    write_bytes(path("a.c"), "x\n");
    // The first round refuses to create the lock file, the second lets it be created but has no
    // room for its text. Both must give the same message and take away the lock directory made for
    // the attempt.
    for (bool full : {false, true}) {
        faults.fail_create = !full;
        faults.disk_full = full;
        EXPECT_EQ(lock_file_for_editing(ed, path("a.c")), Status::True);
        EXPECT_EQ(ed.vars.lastmesg.rfind("LOCK ERROR -- Can not open lock file - Error # ", 0), 0u) << ed.vars.lastmesg;
        EXPECT_EQ(dir_names(), std::vector<std::string>{"a.c"});
        EXPECT_TRUE(ed.files.lock_table.empty());
    }
    // The fault object ends with this test body, but the fixture's destructor still releases locks
    // through the editor, so the pointer must be reset first.
    ed.files.file_system = nullptr;
}

TEST_F(FileLock, AMissingDirectoryIsReported)
{
    EXPECT_EQ(lock_file_for_editing(ed, path("no/such/a.c")), Status::True);
    // Error 2 is ENOENT, the system's number for a missing file or directory.
    EXPECT_EQ(ed.vars.lastmesg.rfind("LOCK ERROR -- No such file or directory - Error # 2", 0), 0u)
        << ed.vars.lastmesg;
}

TEST_F(FileLock, LockNamesFollowTheFileName)
{
    EXPECT_EQ(lock_file_name(ed, "/w/a.c"), "/w/_xlk/a.c");
    EXPECT_EQ(lock_file_name(ed, "a.c"), "./_xlk/a.c");
}

} // namespace
} // namespace kavro::testing
