// Incremental search keys through the command loop.
#include <gtest/gtest.h>

#include "commands/text_fixture.h"
#include "editor/bindings.h"
#include "search/search.h"

namespace kavro::testing {
namespace {

class ISearch : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        ASSERT_EQ(add_binding(ed, text_to_key("A-S"), hunt_forward), Status::True);
    }
};

struct Scenario {
    const char* before;
    const char* keys;
    const char* after;
};

TEST_F(ISearch, Scenarios)
{
    const Scenario cases[] = {
        {"|xabd abc", "^XS a b ESC", "xab|d abc"}, // extends in place
        {"|xabd abc", "^XS a b c ESC", "xabd abc|"}, // searches again for the longer pattern
        {"|xaBd", "^XS A b ESC", "xaB|d"},
        {"|xabd", "^XS a b q z ^H ^H ESC", "xab|d"}, // rubout returns to the last place found
        {"|xabd", "^XS a b ^H ESC", "xa|bd"},
        {"|xab", "^XS ^H", "|xab"}, // rubout with nothing typed ends the search
        {"|ab abc ab", "^XS a b ^S ^R c ESC", "ab |abc ab"}, // the reverse key turns the direction
        {"|x\x01y", "^XS ^Q ^A y ESC", "x\x01y|"},
        {"|x\x01y", "^XS x ^Q ^A ^H ESC", "x|\x01y"}, // rubout takes the quote key too
        {"|ab cd", "^XS a b ^F", "ab |cd"},     // another command key ends the search and runs
        {"|ab cd", "^XS a b Right", "ab |cd"},
        {"|a\nb", "^XS a RET b ESC", "a\nb|"},
        {"|ab ab", "^XS a b ESC A-S", "ab ab|"}, // the typed pattern is the search pattern
        {"|xab", "^XS a b ^G", "|xab"},
        {"ab ab|", "^XR a b ESC", "ab |ab"},
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        ed.search = SearchState{};
        set_text(c.before);
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
    }
}

TEST_F(ISearch, SearchKeyWithNothingTypedReusesThePattern)
{
    set_search_pattern(ed, "ab");
    set_text("ab| ab ab");
    run("^XS ^XS ESC");
    EXPECT_EQ(picture(), "ab ab| ab");
    // In reverse, point first steps back, so the match ending at point is
    // not found again.
    set_text("ab ab ab|");
    run("^XR ^XR ESC");
    EXPECT_EQ(picture(), "ab |ab ab");
}

TEST_F(ISearch, SearchKeyWithNoPatternAtAllRingsAndStays)
{
    const Scenario cases[] = {
        {"ab\n|", "^XR ^R ESC", "ab|\n"}, // reverse-incremental-search first steps back
        {"|", "^XR ^R ESC", "[eob]"},
        {"a|b", "^XS ^S ESC", "a|b"},
        {"ab|", "^XS ^XR ESC", "ab|"},
        {"|ab", "^XR ^XR ^XS ESC", "|ab"},
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.keys);
        ed.search = SearchState{};
        set_text(c.before);
        int bells = term.bells;
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
        EXPECT_GT(term.bells, bells);
    }
}

TEST_F(ISearch, FailingCharactersRingAndOnlyEcho)
{
    set_text("|xabd");
    int bells = term.bells;
    run("^XS a q z ESC");
    EXPECT_EQ(term.bells, bells + 2);
    EXPECT_EQ(picture(), "xa|bd"); // still at the last place found
}

TEST_F(ISearch, ResultsAndMessages)
{
    set_text("|xab");
    run("^XS a b ^G");
    EXPECT_EQ(message(), "[search failed]");
    EXPECT_EQ(ed.search.pattern, "ab"); // as typed so far
    set_search_pattern(ed, "old");
    set_text("|" + std::string(200, 'a'));
    run("^XS " + std::string(128, 'a'));
    EXPECT_EQ(ed.search.pattern, "old");
    EXPECT_EQ(message(), "[search failed]");
}

// The command key that ends the search runs once, when the search is typed
// and when it is played back from a keyboard macro.
TEST_F(ISearch, EndingKeyRunsOnceInAKeyboardMacro)
{
    set_text("|ab ab ab ab");
    run("^X( ^XS a b ^F ^X) ^XE");
    EXPECT_EQ(picture(), "ab ab |ab ab");
}

} // namespace
} // namespace kavro::testing
