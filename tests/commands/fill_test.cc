#include <gtest/gtest.h>

#include "commands/text_fixture.h"
#include "commands/words.h"
#include "text/kill_ring.h"

namespace kavro::testing {
namespace {

class Fill : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // At column 10 two three-letter words fit (7 characters) but a third would make 11, so the
        // cases break after every second word.
        ed.vars.fillcol = 10;
    }
};

TEST_F(Fill, FillsTheParagraphAndKeepsPointOnItsCharacter)
{
    // In the fourth case the lines join to "aaa bbb ccc ddd eee fff" and break again in pairs;
    // point stays before the second 'c' of "ccc" although that word moves to another line.
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"aaa bbb| ccc ddd", "aaa bbb|\nccc ddd"},
        {"aaa bbb ccc d|dd", "aaa bbb\nccc d|dd"},
        {"|abcdefghijklmno pqr", "|abcdefghijklmno\npqr"}, // a long word stays whole
        {"aaa\nbbb c|cc\nddd eee fff", "aaa bbb\nc|cc ddd\neee fff"},
        {"a  b\nc|", "a  b c|"}, // blanks stay, each line end becomes one
        {"|aaa bbb ccc ddd\n\nnext one", "|aaa bbb\nccc ddd\n\nnext one"},
        {"first\n\n|xxx yyy zzz www", "first\n\n|xxx yyy\nzzz www"},
        {"x\n|", "x\n|"},
        {"|\naaa bbb ccc ddd", "|\naaa bbb\nccc ddd"},     // point before the paragraph
        {"aaa bbb ccc ddd\n|", "aaa bbb\nccc ddd\n|"},     // and after it
        {"aaa bbb ccc ddd\n\n  |", "aaa bbb\nccc ddd\n\n  |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        set_text(c.before);
        run("M-Q");
        EXPECT_EQ(picture(), c.after);
    }
}

TEST_F(Fill, UndoBringsTheParagraphBack)
{
    set_text("aaa\nbbb ccc ddd eee\n|fff\n\nlast");
    // One undo must take back the joining and the breaking together, not one line at a time.
    run("M-Q");
    EXPECT_EQ(text(), "aaa bbb\nccc ddd\neee fff\n\nlast");
    run("^Z");
    EXPECT_EQ(text(), "aaa\nbbb ccc ddd eee\nfff\n\nlast");
    set_text("x\n\naaa bbb|\nccc ddd"); // the last paragraph of the buffer
    run("M-Q");
    EXPECT_EQ(text(), "x\n\naaa bbb\nccc ddd");
    run("^Z");
    EXPECT_EQ(text(), "x\n\naaa bbb\nccc ddd");
}

TEST_F(Fill, Refusals)
{
    set_text("aaa bbb ccc ddd|");
    ed.vars.fillcol = 0;
    run("M-Q");
    EXPECT_EQ(message(), "No fill column set");
    ed.vars.fillcol = 10;
    set_modes(MODE_VIEW);
    run("M-Q");
    EXPECT_EQ(message(), "[Key illegal in VIEW mode]");
    EXPECT_EQ(text(), "aaa bbb ccc ddd");

    // No room for the joined text: nothing is lost.
    set_modes(0);
    std::string long_line(3000, 'x');
    set_text(long_line + " y|");
    ed.store.fail_alloc = [](size_t n) { return n > 3000; };
    run("M-Q");
    ed.store.fail_alloc = nullptr;
    EXPECT_TRUE(term.error_boxes.empty()); // no question that ends the editor
    EXPECT_EQ(message(), "[OUT OF MEMORY]");
    EXPECT_EQ(text(), long_line + " y");

    // Memory runs out while the new lines go in, and stays short while the
    // command is undone: the old paragraph is still there, whole.
    for (const char* before : {"aaa bbb\nccc| ddd eee\nfff ggg\n\nafter", "x\n\naaa bbb\nccc| ddd eee\nfff ggg"}) {
        SCOPED_TRACE(before);
        set_text(before);
        const std::string whole = text();
        ed.vars.fillcol = 8;
        int lines = 0; // the second new line and every one after it fail
        ed.store.fail_alloc = [&](size_t n) { return n < 200 && ++lines > 1; };
        run("M-Q");
        ed.store.fail_alloc = nullptr;
        EXPECT_EQ(text(), whole);
        EXPECT_EQ(message(), "[OUT OF MEMORY]");
        run("M-Q");
        EXPECT_EQ(text().find("ccc ddd\neee fff"), whole.find("ccc ddd"));
        run("^Z");
        EXPECT_EQ(text(), whole);
    }
}

TEST_F(Fill, KillParagraph)
{
    // In the kill text a line end is '\r'. The first kill takes the blank line after the paragraph
    // too, hence the two at its end; with a count of 2 the ring's latest entry is the second
    // paragraph alone. Undo restores the text but leaves the kill ring as it is.
    const char* text_before = "p1 a\np1| b\n\np2 a\n\np3";
    struct Case {
        const char* keys;
        const char* after;
        const char* killed;
    } cases[] = {
        {"M-^W", "p2 a\n\np3", "p1 a\rp1 b\r\r"},
        {"^U 2 M-^W", "p3", "p2 a\r\r"}, // each paragraph its own kill
        {"^U 0 M-^W", "p1 a\np1 b\n\np2 a\n\np3", ""},
        {"M-^W ^Z", "p1 a\np1 b\n\np2 a\n\np3", "p1 a\rp1 b\r\r"},
        {"^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U M-^W", "", "p3\r"}, // a huge count ends
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        set_text(text_before);
        run("M-^Y"); // an empty kill ring
        run(c.keys);
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(kill_text(ed), c.killed);
    }
}

} // namespace
} // namespace kavro::testing
