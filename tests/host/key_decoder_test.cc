#include "host/tty/key_decoder.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

using namespace std::string_literals;

// Everything the decoder delivers, keys as they are and pastes as [text].
std::string decode_all(KeyDecoder& d, const std::string& in, bool timed_out = false)
{
    d.feed(in);
    std::string out;
    for (const InputEvent& e : d.decode(timed_out))
        out += e.paste ? "[" + e.bytes + "]" : e.bytes;
    return out;
}

std::string spec_key(int f, char c) { return "\0"s + static_cast<char>(f) + c; }

TEST(KeyDecoder, SpecialKeysWithModifiers)
{
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"\x1b[A", spec_key(0x08, 'P')},        {"\x1b[B", spec_key(0x08, 'N')},
        {"\x1b[C", spec_key(0x08, 'F')},        {"\x1b[D", spec_key(0x08, 'B')},
        {"\x1bOA", spec_key(0x08, 'P')},        {"\x1bOH", spec_key(0x08, '<')},
        {"\x1b[H", spec_key(0x08, '<')},        {"\x1b[F", spec_key(0x08, '>')},
        {"\x1b[1~", spec_key(0x08, '<')},       {"\x1b[4~", spec_key(0x08, '>')},
        {"\x1b[7~", spec_key(0x08, '<')},       {"\x1b[8~", spec_key(0x08, '>')},
        {"\x1b[2~", spec_key(0x08, 'C')},       {"\x1b[3~", spec_key(0x08, 'D')},
        {"\x1b[5~", spec_key(0x08, 'Z')},       {"\x1b[6~", spec_key(0x08, 'V')},
        {"\x1bOP", spec_key(0x08, '1')},        {"\x1bOS", spec_key(0x08, '4')},
        {"\x1b[11~", spec_key(0x08, '1')},      {"\x1b[15~", spec_key(0x08, '5')},
        {"\x1b[17~", spec_key(0x08, '6')},      {"\x1b[21~", spec_key(0x08, '0')},
        {"\x1b[23~", spec_key(0x08, '-')},      {"\x1b[24~", spec_key(0x08, '=')},
        {"\x1b[[A", spec_key(0x08, '1')},       {"\x1b[[E", spec_key(0x08, '5')},
        {"\x1b[1;2A", spec_key(0x28, 'P')},     {"\x1b[1;3B", spec_key(0x48, 'N')},
        {"\x1b[1;5C", spec_key(0x09, 'F')},     {"\x1b[1;6D", spec_key(0x29, 'B')},
        {"\x1b[1;9H", spec_key(0x48, '<')},     {"\x1b[1;8F", spec_key(0x69, '>')},
        {"\x1b[3;5~", spec_key(0x09, 'D')},     {"\x1b[6;3~", spec_key(0x48, 'V')},
        {"\x1b[1;5P", spec_key(0x09, '1')},     {"\x1b[24;2~", spec_key(0x28, '=')},
        {"\x1bO5A", spec_key(0x09, 'P')},       {"\x1b\x1b[A", spec_key(0x48, 'P')},
        {"\x1b[Z", "\0\x20\x09"s},
    };
    for (const Case& c : cases) {
        KeyDecoder d;
        EXPECT_EQ(decode_all(d, c.in), c.out) << testing::PrintToString(c.in);
        EXPECT_FALSE(d.incomplete());
    }
}

TEST(KeyDecoder, PlainBytesEscapeAndNoise)
{
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"abc\x18\x03", "abc\x18\x03"},
        {"\x1bx", "\x1bx"},             // ESC x: meta-prefix and then x
        {"\x1b\x1b", ""},               // waits: a sequence may follow
        {"\x00"s, "\0\0\0"s},           // Ctrl+@ takes the three-byte shape
        {"\x1b[<0;5;7M", ""},           // mouse reports are not keys yet
        {"\x1b[99~q", "q"},             // an unknown key is dropped
        {"\x1b[I\x1b[O", ""},           // focus reports
    };
    for (const Case& c : cases) {
        KeyDecoder d;
        EXPECT_EQ(decode_all(d, c.in), c.out) << testing::PrintToString(c.in);
    }
}

TEST(KeyDecoder, EscapeWaitsForTheDelay)
{
    KeyDecoder d;
    EXPECT_EQ(decode_all(d, "\x1b"), "");
    EXPECT_TRUE(d.incomplete());
    EXPECT_EQ(decode_all(d, "", true), "\x1b"); // a lone ESC is ESC
    EXPECT_FALSE(d.incomplete());

    // A sequence split over two reads is one key.
    EXPECT_EQ(decode_all(d, "\x1b[1;"), "");
    EXPECT_EQ(decode_all(d, "5A"), spec_key(0x09, 'P'));

    // ESC then [ after the delay: the two keys they are.
    EXPECT_EQ(decode_all(d, "\x1b["), "");
    EXPECT_EQ(decode_all(d, "", true), "\x1b[");
}

TEST(KeyDecoder, Utf8InputOfLatin1)
{
    KeyDecoder d(true);
    EXPECT_EQ(decode_all(d, "caf\xc3\xa9 \xc2\xa0"), "caf\xe9 \xa0");
    EXPECT_EQ(decode_all(d, "\xe2\x82\xac"), ""); // beyond Latin-1: refused, not replaced
    EXPECT_EQ(d.take_refused(), std::vector<long>{0x20ac});
    EXPECT_EQ(decode_all(d, "\xe9x"), "\xe9x");     // not UTF-8: the byte itself
    EXPECT_EQ(decode_all(d, "\xc3"), "");
    EXPECT_TRUE(d.incomplete());
    EXPECT_EQ(decode_all(d, "\xbc"), "\xfc");
    // An overlong or surrogate form is no character: its bytes are keys of
    // their own, and never a bare zero byte that would start a key shape.
    for (const char* bytes : {"\xe0\x80\x80", "\xf0\x80\x80\x80", "\xe0\x81\x81", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
        EXPECT_EQ(decode_all(d, bytes), bytes);
    EXPECT_TRUE(d.take_refused().empty());

    KeyDecoder latin1;
    EXPECT_EQ(decode_all(latin1, "\xc3\xa9"), "\xc3\xa9");
}

TEST(KeyDecoder, Utf8InputForUtf8TextPassesWhole)
{
    KeyDecoder d(true);
    d.set_text_utf8(true);
    EXPECT_EQ(decode_all(d, "caf\xc3\xa9 \xe2\x82\xac"), "caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(decode_all(d, "\xe6\x97"), ""); // the rest of the character is awaited
    EXPECT_TRUE(d.incomplete());
    EXPECT_EQ(decode_all(d, "\xa5x"), "\xe6\x97\xa5x");
    EXPECT_EQ(decode_all(d, "\xe9x"), "\xe9x"); // not UTF-8: the byte itself
    EXPECT_EQ(decode_all(d, "\x1b[200~\xf0\x9f\x91\x8d\x1b[201~"), "[\xf0\x9f\x91\x8d]");
    EXPECT_TRUE(d.take_refused().empty());

    // 8-bit text: a paste holding a character without an 8-bit form is refused whole.
    d.set_text_utf8(false);
    EXPECT_EQ(decode_all(d, "\x1b[200~a\xc3\xa9\xe6\x97\xa5\x1b[201~"), "");
    EXPECT_EQ(d.take_refused(), std::vector<long>{0x65e5});
}

TEST(KeyDecoder, BracketedPasteIsKeptApart)
{
    KeyDecoder d(true);
    EXPECT_EQ(decode_all(d, "a\x1b[200~x\x18\x03\r\ny\x1b[201~b"), "a[x\x18\x03\r\ny]b");

    // Split anywhere, the end marker included; ESC inside is text.
    EXPECT_EQ(decode_all(d, "\x1b[200~one\x1b"), "");
    EXPECT_TRUE(d.in_paste());
    EXPECT_FALSE(d.incomplete());
    EXPECT_EQ(decode_all(d, "[A two \xc3"), "");
    EXPECT_EQ(decode_all(d, "\xa9\x1b[20"), "");
    EXPECT_EQ(decode_all(d, "1~\x1b[A"), "[one\x1b[A two \xe9]" + spec_key(0x08, 'P'));
    EXPECT_FALSE(d.in_paste());

    // A paste without its end marker ends when the host gives up waiting:
    // a kept start of the marker is text, and the keys after it are keys.
    EXPECT_EQ(decode_all(d, "\x1b[200~lost\x1b[20"), "");
    d.end_paste();
    EXPECT_FALSE(d.in_paste());
    EXPECT_EQ(decode_all(d, "\x07\x18\x03"), "[lost\x1b[20]\x07\x18\x03");
}

TEST(KeyDecoder, SgrMouseReports)
{
    KeyDecoder d;
    d.feed("a\x1b[<0;5;7M\x1b[<50;6;7M\x1b[<2;1;1m\x1b[<65;3;3M\x1b[<1;2Mb");
    std::vector<InputEvent> e = d.decode(false);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].bytes, "a");
    EXPECT_TRUE(e[1].mouse && e[1].report.press && e[1].report.button == 0);
    EXPECT_EQ(e[1].report.col, 4);
    EXPECT_EQ(e[1].report.row, 6);
    EXPECT_TRUE(e[2].report.motion && e[2].report.ctrl && !e[2].report.shift && e[2].report.button == 2);
    EXPECT_TRUE(e[3].report.release && !e[3].report.press && e[3].report.button == 2);
    EXPECT_TRUE(e[4].report.wheel && !e[4].report.press);
    EXPECT_EQ(e[5].bytes, "b"); // the malformed report before it is dropped
}

// The terminal's reports of itself come apart from the keys around them;
// keys of the kitty protocol come as the editor's shapes, and one broken
// or unknown is dropped.
TEST(KeyDecoder, TerminalReportsAndKittyKeys)
{
    KeyDecoder d;
    d.feed("a\x1b[Ib\x1b[O\x1b[?2026;2$y\x1b[?2026;0$y\x1b[?1u");
    std::vector<TerminalReport> reports;
    std::string keys;
    for (const InputEvent& e : d.decode(false)) {
        if (e.terminal != NO_REPORT)
            reports.push_back(e.terminal);
        keys += e.bytes;
    }
    EXPECT_EQ(keys, "ab");
    EXPECT_EQ(reports,
              (std::vector<TerminalReport>{FOCUS_IN, FOCUS_OUT, SYNC_KNOWN, SYNC_UNKNOWN, KITTY_KEYS_KNOWN}));

    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"\x1b[27u", "\x1b"},                {"\x1b[27;3u", "\x1b\x1b"},
        {"\x1b[13u", "\r"},                  {"\x1b[13;5u", spec_key(0x09, 'M')},
        {"\x1b[13;2u", spec_key(0x20, '\r')}, {"\x1b[9;5u", spec_key(0x09, 'I')},
        {"\x1b[9;6u", spec_key(0x29, 'I')},   {"\x1b[105;5u", spec_key(0x01, 'i')},
        {"\x1b[97;5u", "\x01"},               {"\x1b[97;6u", spec_key(0x21, 'A')},
        {"\x1b[97;7u", "\x1b\x01"},  {"\x1b[120;3u", "\x1bx"},
        {"\x1b[32;5u", "\0\0\0"s},            {"\x1b[97:65;5u", "\x01"},
        {"\x1b[57399u", ""},                  {"\x1b[u", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_all(d, c.in), c.out) << testing::PrintToString(c.in);
}

} // namespace
} // namespace kavro
