// The real kavro in a pseudo-terminal whose locale is UTF-8: a UTF-8 file
// shows as its characters, typed characters go in as their UTF-8 bytes.
#include <gtest/gtest.h>

#include "e2e/pty_fixture.h"

namespace kavro::e2e {
namespace {

// The test environment speaks UTF-8 (LC_ALL=C.UTF-8).
class Utf8Session : public PtyTest {};

const std::string first = "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"; // café 日本語
const std::string second = "e\xcc\x81 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xe9!";  // e + U+0301, a thumb with a skin tone, a lone 0xE9

TEST_F(Utf8Session, ShowsAUtf8FileAndSavesTypedCharactersAsUtf8)
{
    dir.write("notes.txt", first + "\n" + second + "\n");
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.utf8_row(1) == " 1 " + first; })) << s->screen.text();
    EXPECT_EQ(s->screen.utf8_cells(1), (std::vector<std::string>{" ", "1", " ", "c", "a", "f", "\xc3\xa9", " ", "\xe6\x97\xa5", "",
                                                                 "\xe6\x9c\xac", "", "\xe8\xaa\x9e", ""}));
    // The accent joins its letter, the emoji takes two cells, the stray byte shows escaped.
    EXPECT_EQ(s->screen.utf8_row(2), " 2 e\xcc\x81 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \\xE9!");

    s->send("\x05");                     // ^E: the end of the first line, after three wide characters
    s->send("\xc3\xaf" "\xe6\x97\xa5"); // ï and 日 as the terminal sends them
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) {
        return m.utf8_row(1) == " 1 " + first + "\xc3\xaf\xe6\x97\xa5" && m.cursor_row() == 1 && m.cursor_col() == 17;
    })) << s->screen.text() << s->screen.cursor_col();
    s->send("\x18\x13");
    ASSERT_TRUE(s->wait_text("[Wrote 2 lines]")) << s->screen.text();
    s->send("\x18\x03");
    EXPECT_TRUE(WIFEXITED(s->wait_exit()));
    EXPECT_EQ(dir.read("notes.txt"), first + "\xc3\xaf\xe6\x97\xa5\n" + second + "\n");
}

TEST_F(Utf8Session, In8BitTextACharacterWithoutAnEightBitFormIsRefused)
{
    dir.write("notes.txt", "x\n");
    auto s = start({"-i$encoding", "8BIT", "notes.txt"});
    ASSERT_TRUE(s->wait_text("notes.txt")) << s->screen.text();
    s->send("\xe6\x97\xa5");
    ASSERT_TRUE(s->wait_text("[No 8-bit form for U+65E5")) << s->screen.text();
    s->send("\xc3\xaf\x18\x13");
    ASSERT_TRUE(s->wait_text("[Wrote 1 line]")) << s->screen.text();
    s->send("\x18\x03");
    EXPECT_TRUE(WIFEXITED(s->wait_exit()));
    EXPECT_EQ(dir.read("notes.txt"), "\xefx\n"); // ï in Latin-1, and no '?'
}

// Before the first paint the editor asks the terminal how it draws emoji
// sequences and then places every later character where the terminal does;
// the EmojiWidths setting is taken instead of asking.
TEST_F(Utf8Session, EmojiWidthsFollowWhatTheTerminalDraws)
{
    const std::string thumb = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", heart = "\xe2\x9d\xa4\xef\xb8\x8f";
    dir.write("e.txt", "a" + thumb + "b" + heart + "c\n");
    struct Case {
        const char* what;
        ScreenModel::Emoji model;
        const char* setting; // in KAVRO.INI, or none
        int end_col;         // where the editor puts the cursor after the line (and the gutter of the shipped kavro.rc)
    } cases[] = {
        {"a terminal that adds up code points", ScreenModel::Emoji::CODE_POINTS, nullptr, 3 + 8},
        {"a terminal that knows clusters", ScreenModel::Emoji::CLUSTERS, nullptr, 3 + 7},
        {"the setting over the probe", ScreenModel::Emoji::CLUSTERS, "codepoints", 3 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(dir.file(".config/kavro"));
        dir.write(".config/kavro/KAVRO.INI", c.setting ? std::string("[Kavrowrite]\nEmojiWidths=") + c.setting + "\n" : "");
        auto s = start({"e.txt"});
        s->screen.emoji = c.model;
        ASSERT_TRUE(s->wait_text("e.txt")) << s->screen.text();
        s->send("\x05"); // ^E
        ASSERT_TRUE(s->wait_for([&](const ScreenModel& m) { return m.cursor_row() == 1 && m.cursor_col() == c.end_col; }))
            << s->screen.cursor_col();
        if (!c.setting) { // where the probe was followed, the terminal put the last letter just before the cursor
            std::vector<std::string> cells = s->screen.utf8_cells(1);
            ASSERT_EQ(cells.size(), static_cast<size_t>(c.end_col));
            EXPECT_EQ(cells.back(), "c");
        }
        s->send("\x18\x03");
        EXPECT_TRUE(WIFEXITED(s->wait_exit()));
    }
}

} // namespace
} // namespace kavro::e2e
