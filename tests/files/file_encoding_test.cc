// Each buffer has an encoding of its own. Where files choose theirs (the
// Windows host), a file of valid UTF-8 or with a byte order mark reads as
// UTF-8 and any other as 8-bit; elsewhere a file takes the editor's. The
// text is kept as bytes either way, so a file is written as it was read.
#include <string>

#include "files/file_commands.h"
#include "files/file_test_support.h"
#include "files/journal_test_support.h"
#include "support/temp_dir.h"
#include "text/encoding.h"

namespace kavro::testing {
namespace {

class FileEncoding : public EditorTest {
protected:
    // 28 columns: the mode lines end before the file's folder.
    explicit FileEncoding(bool by_file = true) : EditorTest(28, 9), dir(make_temp_dir("kavro-encoding-").string() + "/")
    {
        // As the Windows host starts: UTF-8, files choosing their own.
        ed.store.utf8 = true;
        ed.store.encoding_by_file = by_file;
        init();
    }
    ~FileEncoding() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + name; }
    void find(const std::string& name) { run("^X^F " + path(name) + " RET"); }
    bool utf8_of(const std::string& buffer_name) { return buffer_utf8(ed.store, buffer(buffer_name)); }
    std::string screen() const { return term.screen_text_with_cursor(); }

    std::string dir;
};

class FileEncodingFromEditor : public FileEncoding {
protected:
    FileEncodingFromEditor() : FileEncoding(false) {}
};

TEST_F(FileEncoding, AFileChoosesByItsBytes)
{
    struct Case {
        const char* what;
        std::string bytes; // null: no such file
        bool utf8;
    };
    const Case cases[] = {
        {"ASCII", "plain\ntext\n", true},
        {"UTF-8", "caf\xC3\xA9\n\xE2\x82\xAC\n", true},
        {"Latin-1", "caf\xE9\n", false},
        {"a stray byte on the last line", "caf\xC3\xA9\nok\nend\x80", false},
        {"a cut sequence", "caf\xC3\n", false},
        {"a byte order mark", "\xEF\xBB\xBFna\xC3\xAFve\n", true},
        {"a byte order mark and Latin-1", "\xEF\xBB\xBF" "caf\xE9\n", true},
        {"a byte order mark alone", "\xEF\xBB\xBF", true},
        {"empty", "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "f" + std::to_string(++n) + ".txt";
        write_bytes(path(name), c.bytes);
        find(name);
        EXPECT_EQ(ed.store.utf8, c.utf8);
        EXPECT_EQ(utf8_of(name), c.utf8);
        run("^X^W " + path("copy") + " RET y");
        EXPECT_EQ(read_bytes(path("copy")), c.bytes + (c.bytes.empty() || c.bytes.back() == '\n' ? "" : "\n"));
    }
    // A new file takes UTF-8; $encoding then sets the buffer's.
    find("new.txt");
    EXPECT_TRUE(ed.store.utf8);
    run("M-x set RET $encoding RET 8BIT RET");
    EXPECT_FALSE(utf8_of("new.txt"));
    EXPECT_TRUE(utf8_of("f2.txt"));
}

// One window on a UTF-8 file, one on a Latin-1 file: each is shown, typed
// into, changed in case and saved in its own encoding.
TEST_F(FileEncoding, TwoBuffersInTwoEncodings)
{
    write_bytes(path("u.txt"), "caf\xC3\xA9\n");
    write_bytes(path("l.txt"), "caf\xE9\n");
    find("u.txt");
    run("^X2");
    find("l.txt");
    EXPECT_EQ(screen(), "|caf\xE9\n"
                        "\n"
                        "\n"
                        "==== () 8BIT == l.txt == Fi$\n"
                        "caf\xC3\xA9\n"
                        "\n"
                        "\n"
                        "---- () UTF-8 -- u.txt -- F$\n"
                        "[Read 1 line]");
    // Typed as the host hands it over: a byte in 8-bit text, UTF-8 in UTF-8 text.
    run("^E");
    type("\xFC");
    run("M-< M-U ^XO ^E");
    type("\xC3\xBC");
    run("M-< M-U");
    EXPECT_EQ(screen(), "CAF\xC9\xDC\n"
                        "\n"
                        "\n"
                        "-*-- () 8BIT -- l.txt -- Fi$\n"
                        "CAF\xC3\x89\xC3\x9C|\n"
                        "\n"
                        "\n"
                        "=*== () UTF-8 == u.txt == F$\n"
                        "");
    run("^X^S ^XO ^X^S");
    EXPECT_EQ(read_bytes(path("u.txt")), "CAF\xC3\x89\xC3\x9C\n");
    EXPECT_EQ(read_bytes(path("l.txt")), "CAF\xC9\xDC\n");
}

// Names are UTF-8 where files choose their encoding, so an 8-bit buffer's
// mode line still shows its accented name as one character each.
TEST_F(FileEncoding, AnEightBitBufferShowsItsNameInUtf8)
{
    write_bytes(path("\xC3\xA9.txt"), "caf\xE9\n");
    find("\xC3\xA9.txt");
    EXPECT_FALSE(ed.store.utf8);
    std::string rows = screen();
    size_t at = rows.find("=="), end = rows.find('\n', at);
    EXPECT_EQ(rows.substr(at, end - at), "==== () 8BIT == \xC3\xA9.txt == Fi$");
}

TEST_F(FileEncoding, AByteOrderMarkStaysWhereItWas)
{
    const std::string bom = "\xEF\xBB\xBF";
    write_bytes(path("b.txt"), bom + "na\xC3\xAFve\r\nsecond\r\n");
    find("b.txt");
    EXPECT_TRUE(ed.store.utf8);
    EXPECT_EQ(screen(), "|\\uFEFFna\xC3\xAFve\n"
                        "second\n"
                        "\n"
                        "\n"
                        "\n"
                        "\n"
                        "\n"
                        "==== () UTF-8 == b.txt == F$\n"
                        "[Read 2 lines, CR LF]");
    run("^E");
    type("!");
    run("^X^S");
    EXPECT_EQ(read_bytes(path("b.txt")), bom + "na\xC3\xAFve!\r\nsecond\r\n");
}

// Without the file's choice, a file takes the editor's encoding, and
// $encoding changes the current buffer's and that of buffers made later;
// a buffer whose encoding differs says so on its mode line.
TEST_F(FileEncodingFromEditor, AFileTakesTheEditorsEncoding)
{
    write_bytes(path("l.txt"), "caf\xE9\n");
    write_bytes(path("u.txt"), "caf\xC3\xA9\n");
    find("l.txt");
    EXPECT_TRUE(ed.store.utf8);
    run("M-x set RET $encoding RET 8BIT RET");
    run("^X2");
    find("u.txt");
    EXPECT_FALSE(ed.store.utf8);
    run("M-x set RET $encoding RET UTF-8 RET");
    EXPECT_EQ(screen(), "|caf\xC3\xA9\n"
                        "\n"
                        "\n"
                        "==== () == u.txt == File: /$\n"
                        "caf\xE9\n"
                        "\n"
                        "\n"
                        "---- () 8BIT -- l.txt -- Fi$\n"
                        "");
    run("^XO");
    EXPECT_FALSE(ed.store.utf8);
    EXPECT_TRUE(utf8_of("u.txt"));
}

// $encoding in a start-up file holds for the files named before it too,
// which are read only after it ran.
class StartupEncoding : public EditorTest {
protected:
    StartupEncoding() : dir(make_temp_dir("kavro-encoding-").string() + "/") { ed.store.utf8 = true; }
    ~StartupEncoding() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(StartupEncoding, AStartupFileSetsTheEncodingOfTheFilesNamed)
{
    write_bytes(dir + "l.txt", "caf\xE9\n");
    write_bytes(dir + "init.cmd", "set $encoding 8BIT\n");
    start({dir + "l.txt", "@" + dir + "init.cmd"});
    EXPECT_EQ(ed.current_buffer()->buffer_name, "l.txt");
    EXPECT_FALSE(ed.store.utf8);
    EXPECT_EQ(screen().substr(0, screen().find('\n')), "caf\xE9"); // the byte, not its escape
}

// A journal recovered into a buffer of its own reads as its file does.
class RecoveredEncoding : public JournalTest {};

TEST_F(RecoveredEncoding, ARecoveredCopyTakesTheEncodingOfItsFile)
{
    edit_and_crash("caf\xE9\n", "^E \xFC");
    JournalSession s(store);
    s.ed.store.utf8 = s.ed.store.encoding_by_file = true;
    s.term.answer(false); // kept aside
    s.start({path("f.txt")});
    EXPECT_FALSE(s.ed.store.utf8);
    s.run("^XB other RET");
    EXPECT_TRUE(s.ed.store.utf8);
    s.run("M-x recover-journal RET " + kept_name() + " RET");
    EXPECT_EQ(s.buffer()->buffer_name, "f.txt.recovered");
    EXPECT_EQ(s.text(), "caf\xE9\xFC");
    EXPECT_FALSE(s.ed.store.utf8);
}

} // namespace
} // namespace kavro::testing
