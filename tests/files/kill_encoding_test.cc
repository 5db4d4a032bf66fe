// Text killed in a buffer of one encoding and yanked into a buffer of the
// other is turned into the encoding it goes to, through the host's 8-bit
// code page (Latin-1 here); a character that has no 8-bit form refuses the
// whole yank. Both files are then saved as they were read.
#include <string>

#include "files/file_test_support.h"
#include "macro/eval.h"
#include "editor/text_commands.h"
#include "support/temp_dir.h"
#include "text/encoding.h"
#include "text/kill_ring.h"

namespace kavro::testing {
namespace {

class KillEncoding : public EditorTest {
protected:
    KillEncoding() : EditorTest(40, 9), dir(make_temp_dir("kavro-kill-encoding-").string() + "/")
    {
        ed.store.utf8 = true;
        init();
    }
    ~KillEncoding() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + name; }
    // A new file of that encoding becomes current.
    void new_file(const std::string& name, bool utf8)
    {
        run("^X^F " + path(name) + " RET");
        run(std::string("M-x set RET $encoding RET ") + (utf8 ? "UTF-8" : "8BIT") + " RET");
    }
    // Types the text, line ends as RET, and kills it all as one kill.
    void type_and_kill(const std::string& text)
    {
        for (size_t at = 0;;) {
            size_t end = text.find('\n', at);
            type(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos)
                break;
            run("RET");
            at = end + 1;
        }
        run("M-. M-< ^W");
    }

    std::string dir;
};

TEST_F(KillEncoding, AYankTakesTheEncodingOfTheBufferItGoesTo)
{
    struct Case {
        const char* what;
        bool from_utf8, to_utf8;
        std::string killed;
        std::string yanked; // as the buffer it goes to holds it; empty: refused
        std::string message;
    };
    const Case cases[] = {
        {"é to 8-bit", true, false, "caf\xC3\xA9", "caf\xE9", ""},
        {"lines to 8-bit", true, false, "\xC3\xA9t\xC3\xA9\nna\xC3\xAFve", "\xE9t\xE9\nna\xEFve", ""},
        {"€ has no Latin-1 byte", true, false, "5 \xE2\x82\xAC", "", "[No 8-bit form for U+20AC]"},
        {"Ω has none either", true, false, "caf\xC3\xA9 \xCE\xA9", "", "[No 8-bit form for U+3A9]"},
        {"a stray byte stays the byte", true, false, "a\x80" "b\xC3\xA9", "a\x80" "b\xE9", ""},
        {"8-bit to UTF-8", false, true, "caf\xE9 \xFF\xA0", "caf\xC3\xA9 \xC3\xBF\xC2\xA0", ""},
        {"ASCII to 8-bit", true, false, "plain\ttext", "plain\ttext", ""},
        {"ASCII to UTF-8", false, true, "plain\ttext", "plain\ttext", ""},
        {"UTF-8 to UTF-8", true, true, "\xE2\x82\xAC\xCE\xA9", "\xE2\x82\xAC\xCE\xA9", ""},
        {"8-bit to 8-bit", false, false, "\x80\xE9", "\x80\xE9", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string from = "from" + std::to_string(++n), to = "to" + std::to_string(n);
        new_file(from, c.from_utf8);
        type_and_kill(c.killed);
        new_file(to, c.to_utf8);
        type("[");
        run("^Y");
        EXPECT_EQ(message(), c.message);
        type("]");
        EXPECT_EQ(text(to), "[" + c.yanked + "]");
        run("^X^S");
        EXPECT_EQ(read_bytes(path(to)), "[" + c.yanked + "]\n");
        EXPECT_EQ(buffer_utf8(ed.store, buffer(to)), c.to_utf8);
    }
}

// Kills in a row join into one slot only in the same encoding: a kill in a
// buffer of the other encoding, in the same run of kills (a macro's), starts
// a slot of its own.
TEST_F(KillEncoding, KillsJoinOnlyInOneEncoding)
{
    new_file("u", true);
    type_and_kill("caf\xC3\xA9");
    new_file("l", false);
    ed.loop.last_command_flags = CF_KILL;
    kill_start(ed);
    kill_append(ed, '\xE9');
    EXPECT_EQ(kill_text(ed), "\xE9");
    EXPECT_FALSE(kill_text_utf8(ed));
    cycle_ring(ed, true, 1);
    EXPECT_EQ(kill_text(ed), "caf\xC3\xA9");
    EXPECT_TRUE(kill_text_utf8(ed));
}

// The remembered search and replacement strings travel as kills do: given
// in a UTF-8 buffer and used again in an 8-bit one, they are carried into
// its encoding, or refused when they have no form there.
TEST_F(KillEncoding, ARememberedSearchAndReplacementTakeTheBuffersEncoding)
{
    new_file("u", true);
    type("caf\xC3\xA9");
    run("M-< M-R \xC3\xA9 ESC \xC3\xBC ESC");
    EXPECT_EQ(text("u"), "caf\xC3\xBC");
    new_file("l", false);
    type("caf\xE9");
    run("M-< M-R ESC ESC");
    EXPECT_EQ(text("l"), "caf\xFC");
    run("^X^S");
    EXPECT_EQ(read_bytes(path("l")), "caf\xFC\n");

    run("^X^F " + path("u") + " RET ^S \xCE\xA9 ESC");
    run("^X^F " + path("l") + " RET M-< M-x hunt-forward RET");
    EXPECT_EQ(message(), "[No 8-bit form for U+3A9]");
    run("^S ESC");
    EXPECT_EQ(message(), "[No 8-bit form for U+3A9]");
    run("^S \xFC ESC");
    EXPECT_EQ(text("l"), "caf\xFC");
    EXPECT_EQ(ed.current_window()->dot_offset, 4);
}

// The host's code page, where it has one, is the one the text goes through.
struct Windows1252Euro : EightBitCode {
    char32_t character(unsigned char b) const override { return b == 0x80 ? U'\u20AC' : b; }
    int byte(char32_t cp) const override { return cp == U'\u20AC' ? 0x80 : cp < 0x100 && cp != 0x80 ? int(cp) : -1; }
};

TEST_F(KillEncoding, TheHostsCodePageCarriesTheText)
{
    Windows1252Euro code;
    term.code_page = &code;
    new_file("u", true);
    type_and_kill("5 \xE2\x82\xAC");
    new_file("l", false);
    run("^Y");
    EXPECT_EQ(text("l"), "5 \x80");
    run("^Y");
    run("M-. M-< M-W");
    run("^X^F " + path("u") + " RET ^Y");
    EXPECT_EQ(text("u"), "5 \xE2\x82\xAC" "5 \xE2\x82\xAC");
    run("^X^S ^X^F " + path("l") + " RET ^X^S");
    EXPECT_EQ(read_bytes(path("u")), "5 \xE2\x82\xAC" "5 \xE2\x82\xAC\n");
    EXPECT_EQ(read_bytes(path("l")), "5 \x80" "5 \x80\n");
}

// yank-pop steps over a kill the buffer cannot hold: the text yanked
// before stays, and the next step replaces it.
TEST_F(KillEncoding, YankPopAcrossEncodings)
{
    new_file("u", true);
    type_and_kill("caf\xC3\xA9");
    type_and_kill("\xCE\xA9");
    type_and_kill("plain");
    new_file("l0", false);
    run("^Y M-y");
    EXPECT_EQ(message(), "[No 8-bit form for U+3A9]");
    EXPECT_EQ(text("l0"), "plain");
    new_file("l", false);
    // The ring stays at the kill it stepped to; back to the newest one.
    run("^U -1 M-x cycle-ring RET ^Y M-y M-y");
    EXPECT_EQ(text("l"), "caf\xE9");
    // A kill of 8-bit text goes the other way, and $kill reads as the buffer would hold it.
    run("M-. M-< ^W");
    run("^X^F " + path("u") + " RET");
    run("M-x set RET $encoding RET UTF-8 RET");
    run("^Y");
    EXPECT_EQ(text("u"), "caf\xC3\xA9");
    EXPECT_EQ(env_variable_value(ed, "kill"), "caf\xC3\xA9");
    run("^X^S ^X^F " + path("l") + " RET ^X^S");
    EXPECT_EQ(read_bytes(path("u")), "caf\xC3\xA9\n");
    EXPECT_EQ(read_bytes(path("l")), "\n");
}

} // namespace
} // namespace kavro::testing
