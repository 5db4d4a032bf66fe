// Writing into a file where it stands ($ssave 0, hard links, a folder that
// refuses the rename, append-file): after a full disk, a refusal or a
// signal the file holds its old text or its new one, or the message names
// a complete copy.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "files/file_commands.h"
#include "files/file_io.h"
#include "files/file_names.h"
#include "text/line_edit.h"

#include "file_test_support.h"
#include "support/unprivileged.h"

namespace kavro::testing {
namespace {

// The ways a file is written where it stands.
struct Path {
    const char* what;
    int ssave;
    bool links;     // the file has a second name
    bool appending; // append-file
};

const Path paths[] = {
    {"$ssave 0", 0, false, false},
    {"$ssave 1", 1, false, false},
    {"$ssave 2", 2, false, false},
    {"hard links, $ssave 1", 1, true, false},
    {"hard links, $ssave 2", 2, true, false},
    {"append-file", 1, false, true},
};

class InPlace : public FileTest {
protected:
    InPlace() { ed.files.file_system = &faults; }

    // The current buffer holds `lines` lines of the same new text.
    void fill(int lines)
    {
        std::string line(99, 'n');
        for (int i = 0; i < lines; ++i)
            append_line(ed, cur(), line);
        new_text.clear();
        for (int i = 0; i < lines; ++i)
            new_text += line + "\n";
    }
    // The file f.txt holds old_text, with a second name and a previous backup where the path has them.
    void set_up(const std::string& folder, const Path& p)
    {
        write_bytes(folder + "f.txt", old_text);
        if (p.links)
            std::filesystem::create_hard_link(folder + "f.txt", folder + "link.txt");
        if (p.ssave == 2)
            write_bytes(folder + "f.tx@", "previous backup\n");
        ed.vars.ssave = p.ssave;
    }
    Status write(const std::string& folder, const Path& p)
    {
        return write_buffer(ed, folder + "f.txt", p.appending ? "a" : "w");
    }
    static std::vector<std::string> names_in(const std::string& folder)
    {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename() != "lost+found")
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::string> names_expected(const Path& p, std::vector<std::string> more = {})
    {
        std::vector<std::string> out = {"f.txt"};
        if (p.links)
            out.push_back("link.txt");
        if (p.ssave == 2)
            out.push_back("f.tx@");
        out.insert(out.end(), more.begin(), more.end());
        std::sort(out.begin(), out.end());
        return out;
    }

    FaultFileSystem faults;
    std::string old_text = std::string(2000, 'o') + "\n";
    std::string new_text;
};

// A small file system of its own, mounted for the test (as root only).
class SmallDisk {
public:
    SmallDisk(const std::string& kind, const std::string& at, const std::string& image) : at_(at)
    {
        std::filesystem::create_directories(at);
        std::string path_var = "PATH=/usr/sbin:/sbin:/usr/bin:/bin ";
        if (kind == "ext2") {
            // ext2 cannot allocate ahead: the room is taken by writing zeros.
            std::string make = path_var + "truncate -s 2M " + image + " && " + path_var + "mkfs.ext2 -q -F -m 0 " +
                               image + " >/dev/null 2>&1 && " + path_var + "mount -o loop " + image + " " + at +
                               " >/dev/null 2>&1";
            mounted_ = ::geteuid() == 0 && std::system(make.c_str()) == 0;
        } else {
            mounted_ = ::geteuid() == 0 && ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m,nr_inodes=64") == 0;
        }
        if (!mounted_)
            why_ = "cannot mount a small " + kind + " file system here (needs root and " +
                   (kind == "ext2" ? "a loop device)" : "tmpfs)");
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Fills what room is left with one file.
    static void fill_up(const std::string& name)
    {
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::fsync(fd);
        ::close(fd);
    }

private:
    std::string at_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(InPlace, ARealFullDiskCostsNoTextOnAnyPath)
{
    fill(400); // 40,000 bytes, the old file 2,001
    struct Disk {
        const char* kind;
        bool no_fallocate; // as if the file system could not allocate ahead
    } disks[] = {{"ext2", false}, {"tmpfs", false}, {"tmpfs", true}};
    std::string skipped;
    int tried = 0;
    for (const Disk& d : disks) {
        std::string at = path(std::string(d.kind) + (d.no_fallocate ? "-zeros" : "") + "/");
        SmallDisk disk(d.kind, at, path("image"));
        if (!disk.mounted()) {
            skipped += disk.why() + "; ";
            continue;
        }
        ++tried;
        for (const Path& p : paths) {
            SCOPED_TRACE(std::string(d.kind) + (d.no_fallocate ? " without fallocate, " : ", ") + p.what);
            for (const std::string& name : names_in(at))
                std::filesystem::remove(at + name);
            set_up(at, p);
            SmallDisk::fill_up(at + "filler");
            faults = FaultFileSystem{};
            faults.no_fallocate = d.no_fallocate;
            EXPECT_EQ(write(at, p), Status::False);
            EXPECT_NE(ed.vars.lastmesg.find("Write I/O error"), std::string::npos) << ed.vars.lastmesg;
            EXPECT_EQ(read_bytes(at + "f.txt"), old_text);
            if (p.ssave == 2) {
                EXPECT_EQ(read_bytes(at + "f.tx@"), "previous backup\n");
            }
            EXPECT_EQ(names_in(at), names_expected(p, {"filler"})) << "no temporary file is left";
            // With room again, the same write goes through.
            std::filesystem::remove(at + "filler");
            EXPECT_EQ(write(at, p), Status::True) << ed.vars.lastmesg;
            EXPECT_EQ(read_bytes(at + "f.txt"), p.appending ? old_text + new_text : new_text);
            if (p.links) {
                EXPECT_EQ(read_bytes(at + "link.txt"), read_bytes(at + "f.txt"));
            }
        }
    }
    if (tried == 0)
        GTEST_SKIP() << skipped;
    if (!skipped.empty())
        std::printf("note: %s\n", skipped.c_str());
}

// A disk without room for another file says so, on a real one where it can
// be had and through the fault layer everywhere.
TEST_F(InPlace, ADiskOutOfInodesSaysSo)
{
    fill(1);
    const char* said = "Cannot open file for writing: the disk has no room for a new file";
    faults.no_inodes = true;
    for (int ssave : {0, 1}) {
        SCOPED_TRACE(ssave);
        ed.vars.ssave = ssave;
        EXPECT_EQ(write_buffer(ed, path("new.txt"), "w"), Status::False);
        EXPECT_EQ(ed.vars.lastmesg, said);
    }
    write_bytes(path("f.txt"), old_text);
    EXPECT_EQ(write_buffer(ed, path("f.txt"), "w"), Status::False) << "a safe save needs a new file";
    EXPECT_EQ(ed.vars.lastmesg, said);
    EXPECT_EQ(read_bytes(path("f.txt")), old_text);
    faults.no_inodes = false;

    SmallDisk disk("tmpfs", path("disk/"), "");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    for (int i = 0; ::close(::open((path("disk/") + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0600)) == 0; ++i) {
    }
    std::filesystem::remove(path("disk/0"));
    write_bytes(path("disk/f.txt"), old_text); // the last inode
    ed.vars.ssave = 1;
    EXPECT_EQ(write_buffer(ed, path("disk/f.txt"), "w"), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, said);
    EXPECT_EQ(read_bytes(path("disk/f.txt")), old_text);
}

// TERM or HUP while the file itself is rewritten waits until it is whole:
// the program ends with the new text in the file, the complete temporary
// file gone, and a backup that is whole.
TEST_F(InPlace, ASignalWaitsUntilTheFileIsWhole)
{
    fill(2000); // more than one write
    struct Raiser : FaultFileSystem {
        int sig = 0;
        std::vector<int> in_place;
        int open(const std::string& path, OpenMode mode, uint32_t perms) override
        {
            int fd = FaultFileSystem::open(path, mode, perms);
            if (mode == OPEN_APPEND)
                in_place.push_back(fd);
            return fd;
        }
        int open_in_place(const std::string& path) override
        {
            int fd = FaultFileSystem::open_in_place(path);
            in_place.push_back(fd);
            return fd;
        }
        long write(int fd, const char* buf, size_t n) override
        {
            long r = FaultFileSystem::write(fd, buf, n);
            if (std::find(in_place.begin(), in_place.end(), fd) != in_place.end())
                ::raise(sig);
            return r;
        }
    } raiser;
    ed.files.file_system = &raiser;
    old_text = std::string(300000, 'o') + "\n"; // longer than the new text
    for (int sig : {SIGTERM, SIGHUP}) {
        for (const Path& p : paths) {
            if (p.ssave != 0 && !p.links)
                continue; // renamed into place in one step
            SCOPED_TRACE(std::string(p.what) + ", signal " + std::to_string(sig));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            set_up(dir, p);
            raiser.sig = sig;
            EXPECT_EXIT(write(dir, p), ::testing::KilledBySignal(sig), "");
            EXPECT_TRUE(read_bytes(path("f.txt")) == new_text) << read_bytes(path("f.txt")).size() << " bytes";
            if (p.ssave == 2) {
                EXPECT_EQ(read_bytes(path("f.tx@")), old_text);
            }
            EXPECT_EQ(names_in(dir), names_expected(p)) << "no temporary file is left";
        }
    }
    // An append is whole, too.
    write_bytes(path("a.txt"), "old\n");
    raiser.sig = SIGTERM;
    EXPECT_EXIT(write_buffer(ed, path("a.txt"), "a"), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(read_bytes(path("a.txt")) == "old\n" + new_text);
}

// A folder that lets no new file take the name (a sticky folder holding
// another user's file, a file mounted over its name) gets the text written
// into the file itself, from the complete copy, and the message says so.
TEST_F(InPlace, ARenameTheFolderRefusesWritesInPlace)
{
    fill(3);
    const char* said = "[Wrote 3 lines in place: the folder does not let a new file replace it]";
    faults.refuse_rename_to = path("f.txt");
    for (int ssave : {1, 2}) {
        SCOPED_TRACE(ssave);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Path p{"refused", ssave, false, false};
        set_up(dir, p);
        EXPECT_EQ(write(dir, p), Status::True);
        EXPECT_EQ(ed.vars.lastmesg, said);
        EXPECT_EQ(read_bytes(path("f.txt")), new_text);
        if (ssave == 2) {
            EXPECT_EQ(read_bytes(path("f.tx@")), old_text);
        }
        EXPECT_EQ(names_in(dir), names_expected(p)) << "no temporary file is left";
    }

    // For real: a file mounted over its name (as root only).
    ed.files.file_system = nullptr;
    std::string bind = path("bind/");
    std::filesystem::create_directories(bind);
    write_bytes(path("under.txt"), old_text);
    write_bytes(bind + "f.txt", "");
    if (::geteuid() == 0 &&
        ::mount(path("under.txt").c_str(), (bind + "f.txt").c_str(), nullptr, MS_BIND, nullptr) == 0) {
        ed.vars.ssave = 1;
        EXPECT_EQ(write_buffer(ed, bind + "f.txt", "w"), Status::True);
        EXPECT_EQ(ed.vars.lastmesg, said);
        EXPECT_EQ(read_bytes(path("under.txt")), new_text);
        EXPECT_EQ(names_in(bind), std::vector<std::string>{"f.txt"}) << "no temporary file is left";
        ::umount2((bind + "f.txt").c_str(), MNT_DETACH);
    }

    // For real: the user "nobody" saves root's writable file in a sticky folder.
    std::string sticky = path("sticky/");
    std::filesystem::create_directories(sticky);
    write_bytes(sticky + "f.txt", old_text);
    ::chmod((sticky + "f.txt").c_str(), 0666);
    ::chmod(sticky.c_str(), 01777);
    if (::geteuid() != 0)
        GTEST_SKIP() << "the sticky folder needs another user's file: run as root";
    std::string why;
    bool ran = run_unprivileged(dir, [&] {
        ed.vars.ssave = 1;
        EXPECT_EQ(write_buffer(ed, sticky + "f.txt", "w"), Status::True);
        EXPECT_EQ(ed.vars.lastmesg, said);
        EXPECT_EQ(read_bytes(sticky + "f.txt"), new_text);
        EXPECT_EQ(names_in(sticky), std::vector<std::string>{"f.txt"});
    }, why);
    if (!ran)
        GTEST_SKIP() << why;
}

// An append that the disk cannot take is cut off again.
TEST_F(InPlace, AFailedAppendLeavesTheFileAsItWas)
{
    fill(12000); // more than one block
    write_bytes(path("a.txt"), "old\n");
    faults.fail_write_at = 2; // the first block goes, the second does not
    EXPECT_EQ(write_buffer(ed, path("a.txt"), "a"), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "Write I/O error: nothing was appended to " + path("a.txt"));
    EXPECT_EQ(read_bytes(path("a.txt")), "old\n");
}

} // namespace
} // namespace kavro::testing
