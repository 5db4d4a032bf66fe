// Writing over an existing file: no fault may cost the old file, and the
// new one keeps what the old one carried.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/crypt.h"
#include "files/file_commands.h"
#include "files/file_io.h"
#include "files/file_names.h"
#include "text/line_edit.h"

#include "file_test_support.h"
#include "support/memory_journal_store.h"
#include "support/unprivileged.h"

namespace kavro::testing {
namespace {

// These tests write a two-line buffer over files that already exist and check what remains on
// disk, in the buffer and in the message line. The fixture plugs a fault-injecting file system
// into the editor, so a test arms one fault, calls write_buffer or save_file and then reads the
// folder back. $ssave picks the route: 0 writes the file where it stands, 1 goes through a
// temporary file, and 2 also keeps the old file as a backup. Tests on permissions, pipes, links
// and signals use real files, because the outcome rests on what the system does with them.
class SafeSave : public FileTest {
protected:
    // The editor keeps a pointer to this member, so a test changes faults by assigning to it and
    // the editor sees the new settings at its next call.
    SafeSave() { ed.files.file_system = &faults; }

    // The current buffer holds "new" and "text".
    void fill()
    {
        // Lines are added to whatever the buffer already holds, so a test that fills twice has to
        // clear in between. Saved, the two lines make the 9 bytes "new\ntext\n".
        append_line(ed, cur(), "new");
        append_line(ed, cur(), "text");
    }

    FaultFileSystem faults;
};

// One row of the fault table. The arm member is a plain function pointer, so the lambdas in the
// table can capture nothing and work only on the object they are given.
struct Fault {
    const char* what;
    void (*arm)(FaultFileSystem&);
    const char* message; // what the user is told
    bool temp_kept;      // the text stays in the temporary file
};

// Runs each fault under both safe modes, ten saves in all. The old bytes must survive each one,
// and the folder shows whether a temporary file was left.
TEST_F(SafeSave, EveryFaultLeavesTheOldFileIntact)
{
    const Fault faults_table[] = {
        {"disk full", [](FaultFileSystem& f) { f.disk_full = true; }, "Write I/O error", false},
        {"a write fails", [](FaultFileSystem& f) { f.fail_write_at = 1; }, "Write I/O error", false},
        {"flush to disk fails", [](FaultFileSystem& f) { f.fail_sync = true; }, "Write I/O error", false},
        {"closing fails", [](FaultFileSystem& f) { f.fail_close = true; }, "Error closing file", false},
        {"rename fails", [](FaultFileSystem& f) { f.fail_rename = true; }, "saved as", true},
    };
    // The buffer is filled once for all ten saves, so a failed save must also leave the buffer's
    // text usable for the next one.
    fill();
    for (int mode : {1, 2}) {
        for (const Fault& fault : faults_table) {
            SCOPED_TRACE(std::string(fault.what) + ", $ssave " + std::to_string(mode));
            write_bytes(path("notes.txt"), "old\n");
            // Clears the fault of the previous pass; without this the faults would pile up and a
            // later row could fail for an earlier row's reason.
            faults = FaultFileSystem{};
            fault.arm(faults);
            ed.vars.ssave = mode;
            EXPECT_EQ(write_buffer(ed, path("notes.txt"), "w"), Status::False);
            EXPECT_EQ(read_bytes(path("notes.txt")), "old\n");
            EXPECT_NE(ed.vars.lastmesg.find(fault.message), std::string::npos) << ed.vars.lastmesg;
            // Listed before the kept temporary file is removed, so the list shows what the save
            // itself left.
            std::vector<std::string> left = dir_names();
            if (fault.temp_kept) {
                // The text is kept in the temporary file the message names.
                std::string temp = ed.vars.lastmesg.substr(ed.vars.lastmesg.find(dir));
                // The message goes on for one character after the path; dropping it leaves a name
                // that can be opened.
                temp.pop_back();
                EXPECT_EQ(read_bytes(temp), "new\ntext\n");
                std::filesystem::remove(temp);
            } else {
                EXPECT_EQ(left, std::vector<std::string>{"notes.txt"}) << "no temporary file is left";
            }
            // With mode 2 a failed rename may come after the backup was made. Removing a name that
            // is not there is no error, so this serves the other passes too.
            std::filesystem::remove(path("notes.tx@"));
        }
    }
}

// With $ssave 0 the old text is overwritten directly, so the moment of failure matters: a failed
// write may already have damaged the file, while a refusal beforehand leaves it whole.
TEST_F(SafeSave, WithoutSafeSaveAFailedWriteIsReported)
{
    fill();
    ed.vars.ssave = 0;
    faults.fail_write_at = 1;
    write_bytes(path("f"), "old\n");
    EXPECT_EQ(write_buffer(ed, path("f"), "w"), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "Write I/O error: the file may be cut short; the buffer keeps its text");
    EXPECT_TRUE(cur()->flags & BUF_CHANGED) << "the buffer no longer matches its file";
    faults.fail_write_at = 0;
    // A full disk refuses the room before the old text is written over.
    write_bytes(path("f"), "the old text, longer than the new\n");
    // The old file has 34 bytes and the new text only 9, yet the save is still refused: the room
    // is asked for even when the file would shrink.
    faults.disk_full = true;
    EXPECT_EQ(write_buffer(ed, path("f"), "w"), Status::False);
    // The whole message is compared, so it must not warn of a file cut short when nothing was
    // written.
    EXPECT_EQ(ed.vars.lastmesg, "Write I/O error");
    EXPECT_EQ(read_bytes(path("f")), "the old text, longer than the new\n");
    EXPECT_EQ(dir_names(), std::vector<std::string>{"f"});
    faults.disk_full = false;
    // Written where it stands, cut to the new length.
    EXPECT_EQ(write_buffer(ed, path("f"), "w"), Status::True);
    // Without the cut to 9 bytes, the last 25 bytes of the old text would still follow the new.
    EXPECT_EQ(read_bytes(path("f")), "new\ntext\n");
    faults.fail_create = true; // writing in place needs no new file in the directory
    EXPECT_EQ(write_buffer(ed, path("f"), "w"), Status::True);
    EXPECT_EQ(read_bytes(path("f")), "new\ntext\n");
    EXPECT_EQ(write_buffer(ed, "/dev/null", "w"), Status::True) << "a device has no room to reserve";
}

// While a file is written where it stands, a complete copy of its text is
// kept: with journaling off too (batch mode), a journal; for an encrypted
// buffer, which is never journaled, the enciphered bytes the file is to
// hold, and the clear text goes nowhere. A failure names the copy, which
// stays until the file is saved whole; a write that ends whole leaves none.
TEST_F(SafeSave, AFailedWriteInPlaceLeavesAWholeCopyNamedUntilTheFileIsSavedWhole)
{
    struct Case {
        const char* what;
        bool crypt;
        const char* suffix;
        const char* message;
    } cases[] = {
        {"journaling off", false, "-write.kj", "Write I/O error: the file may be cut short; its text is kept in /state/kavro/%2F"},
        {"encrypted", true, "-write.kx",
         "Write I/O error: the file may be cut short; its text is kept, encrypted, in /state/kavro/%2F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryJournalStore store;
        store.track_use = true;
        ed.journal.store = &store;
        ed.journal.enabled = false;
        // Drops the previous case's lines; otherwise fill would add to them and the file would
        // hold four lines.
        clear_buffer(ed, cur());
        fill();
        cur()->file_name = path("f");
        if (c.crypt) {
            // The loop itself does not take this mode off again; with the encrypted case last, no
            // clear-text case runs after it.
            cur()->modes |= MODE_CRYPT;
            set_buffer_key(ed, cur(), "secret");
        }
        ed.vars.ssave = 0;
        write_bytes(path("f"), "old\n");
        cur()->disk_stamp = FileStamp{}; // the file as read, not as the last case left it
        faults = FaultFileSystem{};
        faults.fail_write_at = 1;
        EXPECT_EQ(write_buffer(ed, path("f"), "w"), Status::False);
        // Stops the test here if there is no copy, since the next line takes the first entry
        // without looking.
        ASSERT_EQ(store.files.size(), 1u);
        const std::string name = store.files.begin()->first;
        EXPECT_TRUE(name.ends_with(c.suffix)) << name;
        // Only the start is compared, because the rest of the copy's name depends on the test's
        // folder.
        EXPECT_EQ(ed.vars.lastmesg.rfind(c.message, 0), 0u) << ed.vars.lastmesg;
        // Taken by value: the successful save below empties the store, and the encrypted case
        // still compares these bytes with the file afterwards.
        const std::string copy = store.files[name];
        if (c.crypt) {
            // The two lines with their line ends are 3 + 1 + 4 + 1 = 9 bytes, so enciphering adds
            // no header or padding.
            EXPECT_EQ(copy.size(), 9u);
            EXPECT_EQ(copy.find("new"), std::string::npos);
            EXPECT_EQ(copy.find("text"), std::string::npos);
        } else {
            EXPECT_NE(copy.find("text"), std::string::npos) << "the whole text";
        }
        EXPECT_FALSE(store.in_use(name)) << "offered or named at the next start";
        faults.fail_write_at = 0;
        EXPECT_EQ(save_file(ed, false, 1), Status::True);
        if (c.crypt)
            EXPECT_EQ(read_bytes(path("f")), copy) << "the bytes the file was to hold";
        else
            EXPECT_EQ(read_bytes(path("f")), "new\ntext\n");
        EXPECT_TRUE(store.files.empty()) << "saved whole: the copy goes";
        // The store ends with this pass while the editor lives on, so the pointer must not outlast
        // it.
        ed.journal.store = nullptr;
    }
}

TEST_F(SafeSave, APipeIsWrittenWhereItStandsAndStaysAPipe)
{
    fill();
    std::string pipe = path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A non-blocking open for reading returns at once though nobody writes yet. The reader has to
    // be there before the saves, since opening a pipe for writing otherwise waits or fails.
    int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (int mode : {1, 2}) {
        ed.vars.ssave = mode;
        EXPECT_EQ(write_buffer(ed, pipe, "w"), Status::True) << "$ssave " << mode;
    }
    // Both saves stay queued in the pipe while the reader is open, 9 bytes each, so one read of up
    // to 64 bytes collects all 18.
    char got[64];
    ssize_t n = ::read(reader, got, sizeof got);
    ::close(reader);
    // A failed read gives -1, which as a size would be enormous; it is turned into an empty string
    // and the comparison fails plainly.
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "new\ntext\nnew\ntext\n");
    struct stat st;
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "a safe save renamed a plain file over the pipe";
    EXPECT_EQ(dir_names(), std::vector<std::string>{"pipe"}) << "no temporary file or backup is left";
}

TEST_F(SafeSave, ModeTwoKeepsTheOldFileAsBackup)
{
    fill();
    ed.vars.ssave = 2;
    write_bytes(path("notes.txt"), "first\n");
    // A backup from an earlier save is in the way and must be replaced by the file's latest old
    // text.
    write_bytes(path("notes.tx@"), "stale\n");
    ASSERT_EQ(write_buffer(ed, path("notes.txt"), "w"), Status::True);
    EXPECT_EQ(ed.vars.lastmesg, "[Wrote 2 lines]");
    EXPECT_EQ(read_bytes(path("notes.txt")), "new\ntext\n");
    EXPECT_EQ(read_bytes(path("notes.tx@")), "first\n");
    EXPECT_EQ(dir_names(), (std::vector<std::string>{"notes.tx@", "notes.txt"}));
}

TEST_F(SafeSave, PermissionsAndLinksSurvive)
{
    fill();
    ed.vars.ssave = 1;
    for (mode_t mode : {0600, 0755, 0640}) {
        write_bytes(path("f"), "old\n");
        ::chmod(path("f").c_str(), mode);
        ASSERT_EQ(write_buffer(ed, path("f"), "w"), Status::True);
        struct stat st;
        ::stat(path("f").c_str(), &st);
        // The mask removes the file type bits that stat returns along with the permissions.
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    // Only root may give a file to another owner, so this part runs for root alone.
    if (::getuid() == 0) {
        ::chown(path("f").c_str(), 1234, 5678);
        ASSERT_EQ(write_buffer(ed, path("f"), "w"), Status::True);
        struct stat st;
        ::stat(path("f").c_str(), &st);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    std::filesystem::create_directory(path("real"));
    write_bytes(path("real/target"), "old\n");
    // The link's target is relative to the folder holding the link, not to the working directory.
    std::filesystem::create_symlink("real/target", path("link"));
    // Saving through the link must change the target; a rename onto the link's own name would turn
    // it into a plain file.
    ASSERT_EQ(write_buffer(ed, path("link"), "w"), Status::True);
    EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
    EXPECT_EQ(read_bytes(path("real/target")), "new\ntext\n");
    EXPECT_EQ(std::filesystem::directory_iterator(path("real"))->path().filename(), "target");
}

TEST_F(SafeSave, TheTemporaryFileIsPrivateUntilComplete)
{
    fill();
    ed.vars.ssave = 1;
    write_bytes(path("f"), "old\n");
    ::chmod(path("f").c_str(), 0644);
    // Look at the temporary file while its first block is written.
    struct Spy : FaultFileSystem {
        std::string dir;
        uint32_t seen = 0;
        // Looks before passing the write on, when the temporary file exists but is not yet
        // complete. If no such file is found, seen stays 0 and the check below fails.
        long write(int fd, const char* buf, size_t n) override
        {
            for (auto& e : std::filesystem::directory_iterator(dir))
                if (e.path().filename() != "f")
                    seen = static_cast<uint32_t>(std::filesystem::status(e).permissions());
            return FaultFileSystem::write(fd, buf, n);
        }
    } spy;
    // A local struct cannot reach the fixture's members, so it gets its own copy of the folder
    // name.
    spy.dir = dir;
    ed.files.file_system = &spy;
    ASSERT_EQ(write_buffer(ed, path("f"), "w"), Status::True);
    EXPECT_EQ(spy.seen, 0600u);
}

// Files the user may not write are not replaced, whatever the folder
// allows; a writable file in a folder that takes no new file is written in
// place, and the message says so.
TEST_F(SafeSave, ProtectedFilesAndFolders)
{
    struct Case {
        const char* what;
        mode_t file_mode;
        mode_t dir_mode;
        int ssave;
        Status status;
        const char* message; // the message holds this
        const char* after;   // the file afterwards
    } cases[] = {
        {"write-protected file", 0444, 0755, 0, Status::False, "File is write-protected", "old\n"},
        {"write-protected file", 0444, 0755, 1, Status::False, "File is write-protected", "old\n"},
        {"write-protected file", 0444, 0755, 2, Status::False, "File is write-protected", "old\n"},
        {"read-only folder", 0644, 0555, 1, Status::True, "[Wrote 2 lines in place: the folder is write-protected]",
         "new\ntext\n"},
        {"read-only folder", 0644, 0555, 2, Status::True, "[Wrote 2 lines in place: the folder is write-protected]",
         "new\ntext\n"},
        {"read-only folder", 0644, 0555, 0, Status::True, "[Wrote 2 lines]", "new\ntext\n"},
    };
    fill();
    ed.files.file_system = nullptr;
    std::string why;
    // Root passes over permission bits, so the cases run without its rights. Where that cannot be
    // arranged, the test is skipped with the reason.
    bool ran = run_unprivileged(dir, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", $ssave " + std::to_string(c.ssave));
            // The mode is printed in decimal: 0444 with $ssave 1 gives d2921/, and 0644 gives
            // d4201/. Each pair of mode and $ssave occurs once, so no two cases share a folder.
            std::string sub = path(std::string("d") + std::to_string(c.file_mode) + std::to_string(c.ssave) + "/");
            ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
            // The file is made while the folder is still writable; the two modes are set only
            // afterwards.
            write_bytes(sub + "f.txt", "old\n");
            ::chmod((sub + "f.txt").c_str(), c.file_mode);
            ::chmod(sub.c_str(), c.dir_mode);
            ed.vars.ssave = c.ssave;
            EXPECT_EQ(write_buffer(ed, sub + "f.txt", "w"), c.status);
            EXPECT_NE(ed.vars.lastmesg.find(c.message), std::string::npos) << ed.vars.lastmesg;
            EXPECT_EQ(read_bytes(sub + "f.txt"), c.after);
            size_t names = static_cast<size_t>(std::distance(std::filesystem::directory_iterator(sub), {}));
            EXPECT_EQ(names, 1u) << "no temporary file or backup is left";
            ::chmod(sub.c_str(), 0755);
        }
    }, why);
    if (!ran)
        GTEST_SKIP() << why;
}

TEST_F(SafeSave, WhatASaveKeepsAndWhatItLeavesBehind)
{
    fill();
    struct Case {
        const char* what;
        int ssave;
        void (*arm)(FaultFileSystem&);
        Status status;
        const char* message;
    } cases[] = {
        {"two links", 1, [](FaultFileSystem&) {}, Status::True, "[Wrote 2 lines]"},
        {"two links, with a backup", 2, [](FaultFileSystem&) {}, Status::True, "[Wrote 2 lines]"},
        {"two links, copying fails", 1, [](FaultFileSystem& f) { f.fail_write_at = 2; }, Status::False, ", saved as "},
        {"folder takes no new file", 1, [](FaultFileSystem& f) { f.fail_create = true; }, Status::True,
         "[Wrote 2 lines in place: the folder is write-protected]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty folder, since the copying failure leaves its temporary
        // file behind and the exact listing below would count it.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        write_bytes(path("h1.txt"), "old\n");
        // The label decides whether the second link is made, so rewording a label that starts with
        // "two links" changes what its case tests.
        bool links = std::string(c.what).starts_with("two links");
        if (links)
            std::filesystem::create_hard_link(path("h1.txt"), path("h2.txt"));
        struct stat before;
        ::stat(path("h1.txt").c_str(), &before);
        faults = FaultFileSystem{};
        c.arm(faults);
        ed.vars.ssave = c.ssave;
        EXPECT_EQ(write_buffer(ed, path("h1.txt"), "w"), c.status);
        EXPECT_NE(ed.vars.lastmesg.find(c.message), std::string::npos) << ed.vars.lastmesg;
        // In the copying case the first write fills the temporary file and the second, into the
        // linked file, fails. The linked file may then be damaged, so only the temporary one is
        // checked.
        if (c.status != Status::True) {
            // The temporary file named in the message is the safe copy.
            std::string temp = ed.vars.lastmesg.substr(ed.vars.lastmesg.find(dir));
            temp.pop_back();
            EXPECT_EQ(read_bytes(temp), "new\ntext\n");
            continue;
        }
        EXPECT_EQ(read_bytes(path("h1.txt")), "new\ntext\n");
        struct stat after;
        ::stat(path("h1.txt").c_str(), &after);
        if (links) {
            // The same inode shows that the text was written into the existing file; a rename
            // would have left h2.txt with the old text.
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file keeps its links";
            EXPECT_EQ(read_bytes(path("h2.txt")), "new\ntext\n");
        }
        std::vector<std::string> want = {"h1.txt"};
        // The listing is compared in order, and '@' sorts before 't', so the backup goes in front
        // of h1.txt.
        if (c.ssave == 2)
            want.insert(want.begin(), "h1.tx@");
        if (links)
            want.push_back("h2.txt");
        EXPECT_EQ(dir_names(), want);
        if (c.ssave == 2) {
            EXPECT_EQ(read_bytes(path("h1.tx@")), "old\n");
        }
    }

    // A new file that cannot be written is not left behind, empty or cut.
    faults = FaultFileSystem{};
    faults.disk_full = true;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EXPECT_EQ(write_buffer(ed, path("fresh.txt"), "w"), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "Write I/O error");
    EXPECT_EQ(dir_names(), std::vector<std::string>{});
}

// A signal that ends the program in the middle of a safe save takes the
// partial temporary file with it; the old file stays as it was.
TEST_F(SafeSave, ASignalDuringASaveLeavesNoTemporaryFile)
{
    fill();
    struct Raiser : FaultFileSystem {
        int sig = 0;
        // The real write comes first, so the temporary file already holds data when the signal
        // arrives.
        long write(int fd, const char* buf, size_t n) override
        {
            long r = FaultFileSystem::write(fd, buf, n);
            ::raise(sig);
            return r;
        }
    } raiser;
    ed.files.file_system = &raiser;
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        for (int mode : {1, 2}) {
            write_bytes(path("f"), "old\n");
            raiser.sig = sig;
            ed.vars.ssave = mode;
            // The save runs in a child process that must die of the signal itself, not merely
            // exit. The folder is on disk, so the parent can inspect what the child left.
            EXPECT_EXIT(write_buffer(ed, path("f"), "w"), ::testing::KilledBySignal(sig), "");
            EXPECT_EQ(dir_names(), std::vector<std::string>{"f"});
            EXPECT_EQ(read_bytes(path("f")), "old\n");
        }
    }
    // The raiser is a local of this test, so the editor is pointed back at the fixture's file
    // system before it goes away.
    ed.files.file_system = &faults;
}

TEST_F(SafeSave, BackupNames)
{
    // A three-letter extension gives up its last letter to '@', while a shorter one has it
    // appended. Without an extension, readme simply gains '@' but makefile1 gains ".@". The dot in
    // dir.d belongs to the folder and does not count as an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a.tx@"},          {"a.c", "a.c@"},         {"readme", "readme@"},
        {"makefile1", "makefile1.@"}, {"dir.d/readme", "dir.d/readme@"}, {"/x/notes.txt", "/x/notes.tx@"},
    };
    for (auto [name, backup] : cases)
        EXPECT_EQ(backup_name(name), backup) << name;
}

} // namespace
} // namespace kavro::testing
