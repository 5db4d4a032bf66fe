// Names that hold no text to read: files that may not be read, loops of
// links, folders, pipes. None is taken for a new file, and none is written
// over without a word.
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_commands.h"
#include "macro/exec.h"
#include "text/line_edit.h"

#include "file_test_support.h"
#include "support/unprivileged.h"

namespace kavro::testing {
namespace {

class PlainFiles : public FileTest {};

// Each is refused with the reason, for reading, inserting and writing, and
// no pipe is ever opened (which would wait for a writer or a reader).
TEST_F(PlainFiles, Refused)
{
    struct Case {
        const char* what;
        const char* name;
        const char* reason;
        bool asks;            // a save asks before writing over what was not read (else it is refused)
        bool saves_after_yes; // a plain file whose text was not read is written once the user agrees
    } cases[] = {
        {"a file that may not be read", "wo.txt", "Permission denied", true, true},
        {"a loop of links", "loop", "Too many levels of symbolic links", true, false},
        {"a folder that may not be searched", "closed/f.txt", "Permission denied", true, false},
        {"a folder", "folder", "it is a folder", false, false},
        {"a pipe", "pipe", "not a plain file", false, false},
    };
    std::string why;
    bool ran = run_unprivileged(dir, [&] {
        write_bytes(path("wo.txt"), "precious\n");
        ASSERT_EQ(::chmod(path("wo.txt").c_str(), 0200), 0);
        ASSERT_EQ(::symlink("loop", path("loop").c_str()), 0);
        ASSERT_EQ(::mkdir(path("closed").c_str(), 0700), 0);
        write_bytes(path("closed/f.txt"), "kept\n");
        ASSERT_EQ(::chmod(path("closed").c_str(), 0600), 0);
        ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
        ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            cur()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
            std::string said = "[Cannot read " + path(c.name) + ": " + c.reason + "]";
            EXPECT_EQ(read_into_buffer(ed, path(c.name), false), Status::False);
            EXPECT_EQ(ed.vars.lastmesg, said);
            EXPECT_EQ(text(), "");
            EXPECT_EQ(insert_file_here(ed, path(c.name)), Status::False);
            EXPECT_EQ(ed.vars.lastmesg, said);

            insert_string(ed, "X");
            term.questions.clear();
            EXPECT_EQ(save_file(ed, false, 1), Status::False) << "declined, or not a plain file";
            if (c.asks)
                EXPECT_EQ(term.questions, std::vector<std::string>{"The file's text was never read; write over it"});
            else
                EXPECT_EQ(ed.vars.lastmesg, "[Cannot write " + path(c.name) + ": " + c.reason + "]");
            if (c.saves_after_yes) {
                term.answer(true);
                EXPECT_EQ(save_file(ed, false, 1), Status::True);
                ::chmod(path(c.name).c_str(), 0600);
                EXPECT_EQ(read_bytes(path(c.name)), "X\n");
            }
        }
        ::chmod(path("closed").c_str(), 0700);
        EXPECT_EQ(read_bytes(path("closed/f.txt")), "kept\n");
        EXPECT_TRUE(std::filesystem::is_empty(path("folder")));

        // write-file and append-file onto a pipe with no reader, or a folder, say why at once.
        for (const char* command : {"write-file", "append-file"})
            for (const char* name : {"pipe", "folder"}) {
                SCOPED_TRACE(std::string(command) + " " + name);
                EXPECT_EQ(run_command_line(ed, std::string(command) + " \"" + path(name) + "\""), Status::False);
                EXPECT_EQ(ed.vars.lastmesg.rfind("[Cannot write " + path(name) + ": ", 0), 0u) << ed.vars.lastmesg;
            }
        EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
        EXPECT_TRUE(std::filesystem::is_fifo(path("pipe")));
    }, why);
    if (!ran)
        GTEST_SKIP() << why;
}

// A name that is not there is still a new file, and a link to a plain file is read.
TEST_F(PlainFiles, ANewFileAndALinkToAFileAreRead)
{
    write_bytes(path("real.txt"), "real\n");
    ASSERT_EQ(::symlink("real.txt", path("link").c_str()), 0);
    EXPECT_EQ(read_into_buffer(ed, path("link"), false), Status::True);
    EXPECT_EQ(text(), "real");
    EXPECT_EQ(read_into_buffer(ed, path("new.txt"), false), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "[New file]");
    insert_string(ed, "n");
    EXPECT_EQ(save_file(ed, false, 1), Status::True);
    EXPECT_TRUE(term.questions.empty());
    EXPECT_EQ(read_bytes(path("new.txt")), "n\n");
}

} // namespace
} // namespace kavro::testing
