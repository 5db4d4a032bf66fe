/*
 * Drives the word commands through key strings and compares a picture of the buffer before and
 * after, where | is point and @ is the mark. Most tests are tables of such cases: the text is
 * loaded, the keys run and the new picture is checked, along with the kill text or the message
 * line where the command touches them. Some checks call end_of_word, wrap_word and is_word_char
 * directly, to reach arguments and results that keys do not show. Variables and modes are set on
 * the shared ed in the middle of a test, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include "commands/region_fixture.h"
#include "commands/words.h"
#include "text/kill_ring.h"

namespace kavro::testing {
namespace {

class Words : public RegionTest {
protected:
    // Runs each case from its before picture and compares the after picture.
    template <class C> void scenarios(const C& cases)
    {
        for (const auto& c : cases) {
            // The tables share one loop, so the trace names the case that failed.
            SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
            set_region(c.before);
            run(c.keys);
            EXPECT_EQ(picture(), c.after);
        }
    }
};

struct Scenario {
    const char* before;
    const char* keys;
    const char* after;
};

TEST_F(Words, WordCharacters)
{
    set_text("foo_bar2 foo-bar");
    EXPECT_TRUE(is_word_char(ed, '_'));
    EXPECT_TRUE(is_word_char(ed, '7'));
    EXPECT_TRUE(is_word_char(ed, 0xE9)); // a Latin-1 letter
    EXPECT_FALSE(is_word_char(ed, '-'));
    run("M-<");
    run("M-F");
    EXPECT_EQ(picture(), "foo_bar2 |foo-bar");
    // The hyphen is no word character, so point passes "foo" and the hyphen and stops at the b
    // that starts the next word.
    run("M-F");
    EXPECT_EQ(picture(), "foo_bar2 foo-|bar");

    // A list in wchars replaces the built-in rule instead of adding to it: capitals and the
    // underscore are not listed and stop counting.
    ed.vars.wchars = "abcdefghijklmnopqrstuvwxyz";
    set_text("|Foo Bar");
    run("M-F");
    EXPECT_EQ(picture(), "F|oo Bar"); // F is no longer a word character
    EXPECT_FALSE(is_word_char(ed, '_'));
}

TEST_F(Words, Motion)
{
    // A picture ending in | has point at the end of the last line; [eob] means point has gone past
    // that line to the end of the buffer.
    const Scenario cases[] = {
        {"|one two three", "M-F", "one |two three"},
        {"o|ne two three", "^U 2 M-F", "one two |three"},
        {"one two th|ree", "M-B", "one two |three"},
        {"one two |three", "^U 2 M-B", "|one two three"},
        {"one |two\nthree", "^U - 1 M-F", "|one two\nthree"},
        {"one\n  |two", "M-B", "|one\n  two"},
        {"one two|", "M-F", "one two[eob]"}, // runs to the end and fails
    };
    scenarios(cases);

    set_text("|one two  three");
    // With false the motion stops right behind the word, at column 7 here, and not at the start of
    // the next one.
    EXPECT_EQ(end_of_word(ed, false, 2), Status::True);
    EXPECT_EQ(picture(), "one two|  three");
    EXPECT_EQ(end_of_word(ed, true, -1), Status::True);
    EXPECT_EQ(picture(), "one |two  three");
}

TEST_F(Words, CaseChanges)
{
    const Scenario cases[] = {
        {"|hello world", "M-U", "HELLO| world"},
        {"|HELLO WORLD", "^U 2 M-L", "hello world|"},
        {"|hELLO wORLD", "^U 2 M-C", "Hello World|"},
        {"x |, abc", "M-C", "x , Abc|"},
        {"|hello", "^U - 1 M-U", "|hello"},
        {"|hello world", "M-U ^Z", "hello world[eob]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        set_text(c.before);
        run(c.keys);
        // Only the text is compared after ^Z, so the case says nothing about where point lands;
        // the suffix is added just to match the table.
        if (std::string(c.keys).ends_with("^Z"))
            EXPECT_EQ(text() + "[eob]", c.after);
        else
            EXPECT_EQ(picture(), c.after);
    }
}

TEST_F(Words, DeleteNextAndPrevious)
{
    // A count of 0 kills only the rest of the word and leaves the blanks, while a positive count
    // also takes the blanks up to the next word.
    struct Case {
        const char* before;
        const char* keys;
        const char* after;
        const char* killed; // line ends as 0x0D
    } cases[] = {
        {"|one two three", "^U 2 M-D", "|three", "one two "},
        {"|one two three", "^U 0 M-D", "| two three", "one"},
        {"on|e \t two", "M-D", "on|two", "e \t "},
        {"on|e, two", "M-D", "on|, two", "e"}, // only blanks follow the word
        {"one\n\n|  two\nthree", "^U 2 M-D", "one\n\n|", "  two\rthree"},
        {"foo bar |", "M-^H", "foo |", "bar "},
        {"bar |", "M-^H", "|", "bar "},        // the word starts the buffer
        {"one two |three", "^U 2 M-^H", "|three", "one two "},
        {"a, b|", "^U 2 M-^H", "|", "a, b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        set_text(c.before);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
        // Several words make one kill in buffer order, backwards too: ^U 2 M-^H yields "one two ",
        // not "two one ".
        EXPECT_EQ(kill_text(ed), c.killed);
    }
}

TEST_F(Words, DeleteErrorsChangeNothing)
{
    // M-^H refuses a count of 0, which M-D accepts as "to the end of the word"; M-D in turn
    // refuses a negative count.
    const Scenario cases[] = {
        {"one |  ", "M-D", "one |  "},        // no word ahead
        {"  |one", "M-^H", "  |one"},         // no word behind
        {"|one", "M-^H", "|one"},
        {"|one", "^U - 1 M-D", "|one"},
        {"one |", "^U 0 M-^H", "one |"},
    };
    scenarios(cases);
    set_text("a b|");
    set_modes(MODE_VIEW);
    run("M-^H");
    EXPECT_EQ(message(), "[Key illegal in VIEW mode]");
    EXPECT_EQ(picture(), "a b|");
}

TEST_F(Words, WrapWord)
{
    const Scenario cases[] = {
        {"aaa bbb|", "", "aaa\nbbb|"},
        {"aaa bbb| ccc", "", "aaa\nbbb| ccc"},
        {"aaabbb|", "", "aaabbb\n|"}, // no blank: broken at the end of the line
        {"x\naaabbb|", "", "x\naaabbb\n|"},
        {" aaabbb|", "", " aaabbb\n|"}, // a leading blank is no place to break
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(c.before);
        set_text(c.before);
        EXPECT_EQ(wrap_word(ed, false, 1), Status::True);
        EXPECT_EQ(picture(), c.after);
    }
    // Typing past the fill column in WRAP mode wraps through the hook.
    ed.vars.fillcol = 10;
    set_text("|");
    set_modes(MODE_WRAP);
    // "the quick" is 9 columns wide and " brown" would make it 15, past 10, so the blank before
    // "brown" becomes the line end. "brown fox" is 9 again and stays whole.
    type("the quick brown fox");
    EXPECT_EQ(text(), "the quick\nbrown fox");
}

TEST_F(Words, CountWords)
{
    set_region("@a b\ncd|");
    run("M-^C");
    // The line end counts as a character: 4 letters, a blank and a line end make 6, and 6 / 3
    // words gives 2.00.
    EXPECT_EQ(message(), "Words 3 Chars 6 Lines 2 Avg chars/word 2.00");
    set_region("|@x");
    run("M-^C");
    // With no words the average is reported as 0.00, so the division by zero words must be
    // avoided.
    EXPECT_EQ(message(), "Words 0 Chars 0 Lines 1 Avg chars/word 0.00");
    set_region("x|");
    run("M-^C");
    EXPECT_EQ(message(), "No mark set in this window");
}

} // namespace
} // namespace kavro::testing
