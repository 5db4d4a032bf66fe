#include <gtest/gtest.h>

#include <vector>

#include "commands/fences.h"
#include "commands/text_fixture.h"

namespace kavro::testing {
namespace {

// Passes everything to the headless terminal and records the sleeps.
class SleepRecorder : public Terminal {
public:
    explicit SleepRecorder(HeadlessTerminal& t) : t_(t) {}
    int get_char() override { return t_.get_char(); }
    void put_char(int c) override { t_.put_char(c); }
    void flush() override { t_.flush(); }
    void move(int row, int col) override { t_.move(row, col); }
    void erase_eol() override { t_.erase_eol(); }
    void erase_eop() override { t_.erase_eop(); }
    void beep() override { t_.beep(); }
    void reverse(int on) override { t_.reverse(on); }
    void set_fore(int c) override { t_.set_fore(c); }
    void set_back(int c) override { t_.set_back(c); }
    int screen_create(Editor& ed, Screen& s) override { return t_.screen_create(ed, s); }
    Status sleep(int ms) override
    {
        sleeps.push_back(ms);
        return Status::True;
    }
    std::vector<int> sleeps;

private:
    HeadlessTerminal& t_;
};

class Fences : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        ed.term.ops = &recorder;
    }
    void TearDown() override { ed.term.ops = &term; }
    SleepRecorder recorder{term};
};

struct Scenario {
    const char* before;
    const char* keys;
    const char* after;
    int bells;
};

TEST_F(Fences, GotoMatchingFence)
{
    const Scenario cases[] = {
        {"|(a(b)c)", "M-^F", "(a(b)c|)", 0},
        {"(a(b)c|)", "M-^F", "|(a(b)c)", 0},
        {"x[|[y]]", "M-^F", "x[[y|]]", 0},
        {"{\n  [x]\n|}", "M-^F", "|{\n  [x]\n}", 0},   // across lines, to the buffer's start
        {"a|{\n}", "M-^F", "a{\n|}", 0},               // to the buffer's last character
        {"|(ab", "M-^F", "|(ab", 1},                   // no match forward
        {"ab|)", "M-^F", "ab|)", 1},                   // no match backward
        {"a|b", "M-^F", "a|b", 1},                     // not a fence
        {"ab|", "M-^F", "ab|", 1},                     // a line end is no fence
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(c.before);
        set_text(c.before);
        term.bells = 0;
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
        EXPECT_EQ(term.bells, c.bells);
    }
}

TEST_F(Fences, ClosingFencesAndHashIndentInCMode)
{
    const Scenario cases[] = {
        {"\tif (x) {\n\t\tfoo;\n\t\t|", "}", "\tif (x) {\n\t\tfoo;\n\t}|", 0},
        {"\tif (x) {\n\t\tfoo;\n|", "}", "\tif (x) {\n\t\tfoo;\n\t}|", 0}, // indents up to the brace's line
        {"\tx {\n    |", "}", "\tx {\n        }|", 0}, // less than a tab stop away: spaces
        // A brace that begins its line takes the indentation of the line before.
        {"  if (x)\n{\n\tfoo;\n\t|", "}", "  if (x)\n{\n\tfoo;\n  }|", 0},
        // The brace may be the buffer's first character.
        {"{\n\tfoo;\n\t|", "}", "{\n\tfoo;\n}|", 0},
        {"f(a,\n\t|", ")", "f(a,\n)|", 0},
        {"{ a }\n\t|", "}", "{ a }\n\t}|", 0},      // no open brace: as typed
        {"\tx {\n\ta|", "}", "\tx {\n\ta}|", 0},   // text before point: as typed
        {"{\n\t|", "^U 2 }", "{\n}}|", 0},
        {"\t  |", "#", "#|", 0},
        {"x |", "#", "x #|", 0},
        {"\t|", "^U 3 #", "#|", 0}, // one "#" whatever the count
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(c.before);
        set_text(c.before);
        set_modes(MODE_CMODE);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
    }
}

TEST_F(Fences, OutsideCModeFencesAreTypedAsIs)
{
    set_text("{\n\t\t|");
    run("} #");
    EXPECT_EQ(picture(), "{\n\t\t}#|");
    EXPECT_TRUE(recorder.sleeps.empty());
}

TEST_F(Fences, FlashShowsAVisibleMatchForTheFencePause)
{
    ed.term.pause_ms = 250;
    set_text("(a\n[b|");
    set_modes(MODE_CMODE);
    run("] )");
    EXPECT_EQ(picture(), "(a\n[b])|"); // point is back after the flash
    EXPECT_EQ(recorder.sleeps, (std::vector<int>{250, 250}));

    recorder.sleeps.clear();
    run(")"); // no match
    EXPECT_TRUE(recorder.sleeps.empty());
}

TEST_F(Fences, FlashLooksOnlyAtTextInTheWindow)
{
    set_text("(\na\n)|");
    set_modes(MODE_CMODE);
    TextWindow* w = ed.current_window();
    w->top_line = ed.current_buffer()->first_line()->next;
    ASSERT_EQ(flash_matching_fence(ed, ')'), Status::True);
    EXPECT_TRUE(recorder.sleeps.empty());
    w->top_line = ed.current_buffer()->first_line();
    ASSERT_EQ(flash_matching_fence(ed, ')'), Status::True);
    EXPECT_EQ(recorder.sleeps.size(), 1u);
}

} // namespace
} // namespace kavro::testing
