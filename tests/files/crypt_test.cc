// The cipher of CRYPT buffers: exact, its own inverse, and used by the file layer.
#include "files/crypt.h"

#include "files/file_commands.h"
#include "files/file_lock.h"
#include "text/line_edit.h"

#include "file_test_support.h"

namespace kavro::testing {
namespace {

using Crypt = FileTest;

// The null call puts the cipher back to its starting state, so equal texts give equal bytes. The
// text is taken by value and enciphered in place in that copy.
std::string crypt_from_reset(Editor& ed, std::string s)
{
    crypt_text(ed, nullptr, 0);
    crypt_text(ed, s.data(), s.size());
    return s;
}

TEST_F(Crypt, EnciphersExactlyAndIsItsOwnInverse)
{
    // Files written elsewhere must read here: the cipher is fixed to the byte.
    EXPECT_EQ(crypt_from_reset(ed, "secret"), ",;?3,]");
    // The second text holds both ends of the printable range, space (32) and '~' (126), where a
    // slip in the wrap-around would show first.
    for (std::string text : {std::string("Hello, World!"), std::string(" ~{}|"), std::string(300, 'q')}) {
        std::string c = crypt_from_reset(ed, text);
        for (char ch : c)
            EXPECT_TRUE(ch >= 32 && ch <= 126);
        // Deciphering is the same call, but it works because the helper resets first: both passes
        // must start from the same state.
        EXPECT_EQ(crypt_from_reset(ed, c), text);
    }
}

TEST_F(Crypt, TabsAndHighBytesPassAndKeepTheState)
{
    crypt_text(ed, nullptr, 0);
    // These bytes lie outside 32..126. After five of them both state fields are still 0, so a byte
    // that passes unchanged must not advance the key either.
    std::string s = "\t\x80\xff\t\xe9";
    crypt_text(ed, s.data(), s.size());
    EXPECT_EQ(s, "\t\x80\xff\t\xe9");
    EXPECT_EQ(ed.files.crypt_key_state, 0);
    EXPECT_EQ(ed.files.crypt_salt, 0);
}

TEST_F(Crypt, PrepareKeepsTheStoredKeyAndStartsAfterIt)
{
    cur()->modes |= MODE_CRYPT;
    set_buffer_key(ed, cur(), "secret");
    EXPECT_EQ(cur()->crypt_key, ",;?3,]") << "the key is kept enciphered";
    ASSERT_EQ(prepare_encryption(ed), Status::True);
    EXPECT_TRUE(ed.files.crypting);
    EXPECT_EQ(cur()->crypt_key, ",;?3,]");
    std::string line = "Hello, World!";
    // There is no reset here: the expected bytes hold only if the stream goes on from the state
    // prepare_encryption left.
    crypt_text(ed, line.data(), line.size());
    EXPECT_EQ(line, ",O03:)[)~+9N\"");
}

TEST_F(Crypt, CryptBuffersRoundTripThroughTheirFile)
{
    Buffer* b = cur();
    b->modes |= MODE_CRYPT;
    set_buffer_key(ed, b, "secret");
    append_line(ed, b, "Hello, World!");
    append_line(ed, b, "\tline two ~");
    ASSERT_EQ(write_buffer(ed, path("c"), "w"), Status::True);
    EXPECT_EQ(read_bytes(path("c")), ",O03:)[)~+9N\"\n\tOF6SVg&NQR\n") << "one stream over the lines";
    EXPECT_FALSE(ed.files.crypting);

    Buffer* other = find_buffer(ed, "other", true, 0);
    ASSERT_EQ(switch_to_buffer(ed, other), Status::True);
    // Mode and key are set before the read, so that the lines are deciphered as they come in.
    other->modes |= MODE_CRYPT;
    set_buffer_key(ed, other, "secret");
    ASSERT_EQ(read_into_buffer(ed, path("c"), false), Status::True);
    EXPECT_EQ(text(), "Hello, World!\n\tline two ~");
}

// Every text round-trips, a zero byte in a line included: the line after
// it is deciphered whole, and so are the lines after that.
TEST_F(Crypt, LinesWithZeroBytesRoundTrip)
{
    const std::vector<std::string> cases[] = {
        {std::string("ab\0cd", 5), "next line"},
        {std::string("\0", 1), std::string("\0\0x", 3), "after"},
        {std::string("tail\0", 5), "", "z"},
    };
    for (const std::vector<std::string>& lines : cases) {
        // The first line is part of the name because the first two cases both have two lines; the
        // count alone would give them the same buffer.
        Buffer* b = find_buffer(ed, "w" + std::to_string(lines.size()) + lines[0], true, 0);
        ASSERT_EQ(switch_to_buffer(ed, b), Status::True);
        b->modes |= MODE_CRYPT;
        set_buffer_key(ed, b, "secret");
        std::string want;
        for (const std::string& l : lines) {
            append_line(ed, b, l);
            // The address test finds the first line, which gets no newline before it. The last
            // case gives "tail\0", a newline, the empty line, a newline and "z".
            want += (want.empty() && &l == &lines[0] ? "" : "\n") + l;
        }
        ASSERT_EQ(write_buffer(ed, path("z"), "w"), Status::True);
        Buffer* r = find_buffer(ed, "r" + std::to_string(lines.size()) + lines[0], true, 0);
        ASSERT_EQ(switch_to_buffer(ed, r), Status::True);
        r->modes |= MODE_CRYPT;
        set_buffer_key(ed, r, "secret");
        ASSERT_EQ(read_into_buffer(ed, path("z"), false), Status::True);
        EXPECT_EQ(text(), want);
    }
}

TEST_F(Crypt, AKeyIsAskedWithoutEchoAndNeverShown)
{
    Buffer* b = cur();
    b->modes |= MODE_CRYPT;
    append_line(ed, b, "x");
    // The key is queued before the write, which asks for it because the buffer has the mode but no
    // key yet.
    term.type("secret\r");
    ASSERT_EQ(write_buffer(ed, path("c"), "w"), Status::True);
    EXPECT_EQ(b->crypt_key, ",;?3,]");
    EXPECT_TRUE(ed.vars.disinp) << "echo is restored";
    EXPECT_EQ(term.screen_text().find("secret"), std::string::npos);
}

// Files named on the command line are read when first shown, with -k's key.
class CryptStart : public FileTest {
protected:
    // The test has to make its file first and then calls start() itself with its own arguments.
    CryptStart() : FileTest(false) {}
};

TEST_F(CryptStart, DashKReadsAnEncipheredFile)
{
    write_bytes(path("c.txt"), ",O03:)[)~+9N\"\n");
    start({"-ksecret", path("c.txt")});
    EXPECT_EQ(cur()->buffer_name, "c.txt");
    EXPECT_TRUE(cur()->modes & MODE_CRYPT);
    EXPECT_EQ(text(), "Hello, World!");
    EXPECT_EQ(cur()->crypt_key, ",;?3,]");
    release_all_locks(ed);
}

} // namespace
} // namespace kavro::testing
