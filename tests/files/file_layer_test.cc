// Reading and writing files line by line: line ends, long lines, any bytes.
#include "files/file_commands.h"
#include "files/file_io.h"

#include "file_test_support.h"

namespace kavro::testing {
namespace {

using FileLayer = FileTest;

struct RoundTrip {
    const char* what;
    std::string in;  // the file as read
    std::string out; // the file as written back
    std::string lterm;
};

// Where in and out differ, the write only added the line end missing from the last line:
// "one\ntwo" comes back as "one\ntwo\n".
TEST_F(FileLayer, RoundTripsAreByteExact)
{
    std::string long1(40000, 'x');
    std::string long2(1000000, 'y');
    // A NUL in the middle of the line: code that took it for the end of a string would keep
    // 500,000 characters of the 1,000,000.
    long2[500000] = '\0';
    // The length is given because the literal holds a NUL; built from the pointer alone, the
    // string would stop after "a" and lose the other six bytes.
    std::string bytes("a\0b\x80\xff\xe9z", 7);
    const RoundTrip cases[] = {
        {"40,000 characters", long1 + "\nend\n", long1 + "\nend\n", ""},
        {"1,000,000 characters", "a\n" + long2 + "\n", "a\n" + long2 + "\n", ""},
        {"NUL bytes and bytes above 127", bytes + "\n" + bytes + "\n", bytes + "\n" + bytes + "\n", ""},
        {"last line without a line end", "one\ntwo", "one\ntwo\n", ""},
        {"CR LF as $lterm", "one\r\n\r\ntwo\r\n", "one\r\n\r\ntwo\r\n", "\r\n"},
        {"empty file", "", "", ""},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(path("in"), c.in);
        ed.vars.lterm = c.lterm;
        ASSERT_EQ(read_into_buffer(ed, path("in"), false), Status::True);
        ASSERT_EQ(write_buffer(ed, path("out"), "w"), Status::True);
        // Compared inside EXPECT_TRUE so that a failure prints a size; EXPECT_EQ would print both
        // strings, up to a million characters each.
        EXPECT_TRUE(read_bytes(path("out")) == c.out) << "written " << read_bytes(path("out")).size() << " bytes";
        EXPECT_EQ(ed.files.file_io_state, FILE_IDLE);
    }
}

// Without $lterm a file whose every line ends in CR LF is written back so,
// in place or through a new file, and the read message says it; any other
// file gets the platform's line end.
TEST_F(FileLayer, AFileKeepsTheLineEndItWasReadWith)
{
    std::string longer(3 << 20, 'z'); // longer than a read-ahead block
    // One bare LF is enough to lose the CR LF form, so the mixed file has both lines written with
    // "\n". A last line with no end at all does not count against CR LF, and gains one.
    struct Case {
        const char* what;
        std::string in;
        const char* message;
        std::string out;
    } cases[] = {
        {"CR LF", "one\r\n\r\ntwo\r\n", "[Read 3 lines, CR LF]", "one\r\n\r\ntwo\r\n"},
        {"CR LF, the last line without one", "one\r\ntwo", "[Read 2 lines, CR LF]", "one\r\ntwo\r\n"},
        {"CR LF after a line longer than a block", longer + "\r\nend\r\n", "[Read 2 lines, CR LF]",
         longer + "\r\nend\r\n"},
        {"mixed", "one\r\ntwo\n", "[Read 2 lines]", "one\ntwo\n"},
        {"LF", "one\ntwo\n", "[Read 2 lines]", "one\ntwo\n"},
        {"one line without a line end", "one", "[Read 1 line]", "one\n"},
    };
    for (const Case& c : cases) {
        for (int ssave : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + ", $ssave " + std::to_string(ssave));
            ed.vars.ssave = ssave;
            // Written anew for each $ssave value, since the pass before has overwritten it: the
            // mixed file would by then hold only LF ends.
            write_bytes(path("f"), c.in);
            ASSERT_EQ(read_into_buffer(ed, path("f"), false), Status::True);
            EXPECT_EQ(ed.vars.lastmesg, c.message);
            ASSERT_EQ(write_buffer(ed, path("f"), "w"), Status::True);
            EXPECT_TRUE(read_bytes(path("f")) == c.out) << "written " << read_bytes(path("f")).size() << " bytes";
            ASSERT_EQ(write_buffer(ed, path("copy"), "w"), Status::True);
            EXPECT_TRUE(read_bytes(path("copy")) == c.out) << "another file gets the same line end";
        }
    }
    // $lterm, when set, is written whatever the file had.
    write_bytes(path("f"), "one\r\n");
    ASSERT_EQ(read_into_buffer(ed, path("f"), false), Status::True);
    // Set after the read, so it is the write that must look at it: the buffer came from a CR LF
    // file and still goes out as "one\n".
    ed.vars.lterm = "\n";
    ASSERT_EQ(write_buffer(ed, path("f"), "w"), Status::True);
    EXPECT_EQ(read_bytes(path("f")), "one\n");
}

TEST_F(FileLayer, LineEndsAreRemovedWhateverTheirForm)
{
    // A run of CRs before a LF goes as a whole ("crcrlf\r\r\n" gives "crcrlf"), and so does a CR
    // that ends the file with no LF after it.
    write_bytes(path("f"), "crlf\r\nlf\ncrcrlf\r\r\n\nlast\r");
    ASSERT_EQ(read_into_buffer(ed, path("f"), false), Status::True);
    EXPECT_EQ(text(), "crlf\nlf\ncrcrlf\n\nlast");
    EXPECT_EQ(ed.vars.lastmesg, "[Read 5 lines]");
    for (Line* lp = cur()->first_line(); lp != cur()->header; lp = lp->next)
        EXPECT_EQ(lp->size(), lp->used) << "lines are made with exactly their length";
}

TEST_F(FileLayer, ReadReportsCountsAndNewFiles)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "[Read 0 line]"}, {"a\n", "[Read 1 line]"}, {"a\nb\n", "[Read 2 lines]"}};
    for (auto [content, message] : cases) {
        write_bytes(path("f"), content);
        EXPECT_EQ(read_into_buffer(ed, path("f"), false), Status::True);
        EXPECT_EQ(ed.vars.lastmesg, message);
    }
    // False here means that there is no such file: the buffer still takes the name, and loses the
    // two lines left by the last case.
    EXPECT_EQ(read_into_buffer(ed, path("missing"), false), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "[New file]");
    EXPECT_EQ(cur()->file_name, path("missing"));
    EXPECT_EQ(text(), "");
}

TEST_F(FileLayer, ProgressEveryThousandLines)
{
    std::string content;
    for (int i = 0; i < 2500; ++i)
        content += "line\n";
    write_bytes(path("f"), content);
    std::vector<std::string> shown;
    // Collects the messages in order for an exact comparison, so an extra progress line fails the
    // test too. The 500 lines after the second thousand show up only in the closing count.
    term.on_message = [&](const std::string& m) { shown.push_back(m); };
    read_into_buffer(ed, path("f"), false);
    write_buffer(ed, path("g"), "w");
    std::vector<std::string> want = {"[Reading file]", "[Reading file... (1000 lines)]",
                                     "[Reading file... (2000 lines)]", "[Read 2500 lines]", "[Writing...]",
                                     "[Writing file... (1000 lines)]", "[Writing file... (2000 lines)]",
                                     "[Wrote 2500 lines]"};
    EXPECT_EQ(shown, want);
}

TEST_F(FileLayer, OneLongLineDoesNotKeepALargeBuffer)
{
    write_bytes(path("f"), std::string(5000, 'a') + "\nb\n");
    // Calls the reading functions themselves, because the size of line_buffer has to be seen
    // between two lines, before close_file gives it up.
    ASSERT_EQ(open_for_reading(ed, path("f")), FIO_SUCCESS);
    size_t len = 0;
    EXPECT_EQ(read_line(ed, len), FIO_SUCCESS);
    EXPECT_EQ(len, 5000u);
    EXPECT_EQ(read_line(ed, len), FIO_SUCCESS);
    EXPECT_EQ(ed.files.line_buffer_size, LINE_BUFFER_START);
    EXPECT_EQ(read_line(ed, len), FIO_EOF);
    EXPECT_EQ(close_file(ed), FIO_SUCCESS);
    EXPECT_EQ(ed.files.line_buffer, nullptr);
}

// Read blocks are sized to the file: files whose ends fall around the
// block sizes, with a line across the end of a block, read back whole.
TEST_F(FileLayer, FilesAroundTheBlockSizesReadWhole)
{
    for (size_t size : {size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{35000}, (size_t{1} << 20) - 1,
                        size_t{1} << 20, (size_t{1} << 20) + 1, (size_t{3} << 20) + 7}) {
        std::string content;
        // Line i holds i % 97 copies of letter i % 26, so lengths run from 0 to 96 and the pair
        // repeats only after 97 * 26 = 2522 lines.
        for (size_t i = 0; content.size() < size; ++i)
            content += std::string(i % 97, static_cast<char>('a' + i % 26)) + "\n";
        // The loop can overshoot, so the content is cut to size, perhaps inside a line. The last
        // byte then becomes a line end, because text() leaves out the final one and the comparison
        // adds it back.
        content.resize(size);
        content.back() = '\n';
        write_bytes(path("f"), content);
        SCOPED_TRACE(size);
        ASSERT_EQ(read_into_buffer(ed, path("f"), false), Status::True);
        EXPECT_EQ(text() + "\n", content);
    }
}

TEST_F(FileLayer, RunningOutOfMemoryKeepsTheLinesReadSoFar)
{
    std::string content;
    for (int i = 0; i < 40000; ++i)
        content += std::string(40, static_cast<char>('a' + i % 26)) + "\n";
    write_bytes(path("f"), content);
    // The second large block of lines cannot be had.
    int blocks = 0;
    // Only requests of 1 MiB or more are counted, as && skips ++blocks for smaller ones. The first
    // such request succeeds and later ones fail, while small ones go on working.
    ed.store.fail_alloc = [&](size_t bytes) { return bytes >= (1u << 20) && ++blocks > 1; };
    EXPECT_EQ(read_into_buffer(ed, path("f"), false), Status::True);
    ed.store.fail_alloc = nullptr;
    std::string got = text() + "\n";
    EXPECT_GT(got.size(), 1000u);
    EXPECT_LT(got.size(), content.size());
    // What was kept must be the start of the file and end on a whole line: after half a line, the
    // "\n" added to got would not match.
    EXPECT_EQ(content.compare(0, got.size(), got), 0);
    // The read returned True although lines are missing, so this flag and the message are what
    // tell of it.
    EXPECT_TRUE(cur()->flags & BUF_TRUNCATED);
    EXPECT_EQ(ed.vars.lastmesg.rfind("[OUT OF MEMORY, Read ", 0), 0u) << ed.vars.lastmesg;
    EXPECT_EQ(ed.files.file_io_state, FILE_IDLE);
}

TEST_F(FileLayer, OverlongNamesAreRefusedNotCut)
{
    std::string name = dir + std::string(300, 'n');
    EXPECT_EQ(read_into_buffer(ed, name, false), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "File name too long");
    EXPECT_EQ(write_buffer(ed, name, "w"), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "File name too long");
    // Nothing may appear in the folder: a name cut to fit would have made a file under a name
    // nobody gave.
    EXPECT_EQ(dir_names(), std::vector<std::string>{});
}

} // namespace
} // namespace kavro::testing
