#include <gtest/gtest.h>

#include "macro/values.h"
#include "macro_fixture.h"

namespace kavro::testing {
namespace {

TEST(MacroValues, IntegersAndTruth)
{
    // A plus may follow the minus but not the other way round, so "-+7" is -7 while "+-7" stops at
    // the second sign and gives 0. Values past the range wrap at 32 bits: 2147483648 becomes
    // INT32_MIN, and its negation is the same number.
    struct IntCase {
        const char* text;
        int32_t value;
    } ints[] = {{"12abc", 12}, {"-+7", -7}, {"+-7", 0}, {"  \t42", 42}, {"", 0}, {"x1", 0},
                {"2147483648", INT32_MIN}, {"-2147483648", INT32_MIN}};
    for (const IntCase& c : ints)
        EXPECT_EQ(string_to_int(c.text), c.value) << c.text;
    EXPECT_EQ(int_to_string(INT32_MIN), "-2147483648");

    // A capital T in first place is enough, whatever follows; otherwise the text counts as a
    // number and is true unless 0. A leading blank hides the T, so " TRUE" is false.
    for (const char* t : {"T", "TRUE", "Tx", "1", "Tomato", "2"})
        EXPECT_TRUE(string_truth(t)) << t;
    for (const char* f : {"true", "", "0", "FALSE", " TRUE", "Fred"})
        EXPECT_FALSE(string_truth(f)) << f;

    // The form alone is checked, not whether there are digits: empty text, a lone sign and a lone
    // point all pass, as do blanks around the number.
    for (const char* n : {"", "-", ".", " 12.5 ", "+3"})
        EXPECT_TRUE(is_number(n)) << n;
    for (const char* n : {"1.2.3", "12a", "--1"})
        EXPECT_FALSE(is_number(n)) << n;
}

TEST(MacroValues, TokensEndAtBlanksOrTheClosingQuote)
{
    std::string t;
    std::string_view line = "abc~tdef \"a b\"c ~~x~\" end~";
    size_t at = read_token(line, 0, t);
    EXPECT_EQ(t, "abc\tdef");
    at = read_token(line, at, t);
    // The opening quote stays on the token, where token_class finds it; the closing one is dropped
    // and ends the token even with no blank after it, so c comes next.
    EXPECT_EQ(t, "\"a b");
    EXPECT_EQ(token_class(t), TOK_STRING);
    at = read_token(line, at, t);
    EXPECT_EQ(t, "c");
    at = read_token(line, at, t);
    EXPECT_EQ(t, "~x\"");
    at = read_token(line, at, t);
    EXPECT_EQ(t, "end");
    EXPECT_EQ(at, line.size());
    read_token(line, at, t);
    EXPECT_EQ(t, "");

    // A long token is consumed whole but stored to the capacity.
    std::string long_line = std::string(300, 'x') + " next";
    // The returned position must lie behind all 300 characters. If reading stopped at the 127 that
    // are stored, the next token would be the rest of the x's.
    at = read_token(long_line, 0, t);
    EXPECT_EQ(t.size(), 127u);
    read_token(long_line, at, t);
    EXPECT_EQ(t, "next");
}

class MacroFunctions : public MacroTest {};

TEST_F(MacroFunctions, Results)
{
    // Some results show edge rules. Division cuts towards zero, so -7 by 2 gives -3 with remainder
    // -1. &mid moves a start beyond the end back to the last character, and &chr keeps the low
    // byte (321 - 256 = 65, "A"). &xlate ends the result at a character with no partner: with "el"
    // to "i", hello becomes "hi" and even the o is lost.
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"&add 2147483647 1", "-2147483648"},
        {"&ADD 1 2", "3"},
        {"&addx 1 2", "3"},
        {"&sub 10 &times 3 4", "-2"},
        {"&divide -7 2", "-3"},
        {"&mod -7 2", "-1"},
        {"&divide 1 0", "ERROR"},
        {"&neg -2147483648", "-2147483648"},
        {"&abs -5", "5"},
        {"&band 12 10", "8"},
        {"&bor 12 10", "14"},
        {"&bxor 12 10", "6"},
        {"&bnot 0", "-1"},
        {"&true 42", "TRUE"},
        {"&true 1", "FALSE"},
        {"&and T 0", "FALSE"},
        {"&or F 1", "TRUE"},
        {"&not FALSE", "TRUE"},
        {"&equal 007 7", "TRUE"},
        {"&less 1 2", "TRUE"},
        {"&greater 1 2", "FALSE"},
        {"&sless abc abd", "TRUE"},
        {"&sgreater b abc", "TRUE"},
        {"&sequal abc abc", "TRUE"},
        {"&mid abcdef 3 2", "cd"},
        {"&mid abc 9 5", "c"},
        {"&mid abc 0 2", "ab"},
        {"&right abc 5", "abc"},
        {"&right abcdef 2", "ef"},
        {"&left abc -1", ""},
        {"&left abcdef 2", "ab"},
        {"&length \"a b c\"", "5"},
        {"&reverse abc", "cba"},
        {"&trim \"ab  ~t\"", "ab"},
        {"&upper aBc", "ABC"},
        {"&lower AbC", "abc"},
        {"&ascii A", "65"},
        {"&ascii \"\"", "0"},
        {"&chr 321", "A"},
        {"&chr 0", ""},
        {"&xlate hello el ip", "hippo"},
        {"&xlate hello el i", "hi"},
        {"&sindex Hello LL", "3"},
        {"&sindex abc \"\"", "1"},
        {"&sindex abc x", "0"},
        {"&isnum \" 12.5 \"", "TRUE"},
        {"&isnum 12a", "FALSE"},
        {"&cat abc def", "abcdef"},
        {"&exist \"" KAVRO_SOURCE_DIR "/README.md\"", "TRUE"},
        {"&exist \"" KAVRO_SOURCE_DIR "/no such file\"", "FALSE"},
        {"&indirect \"$progname\"", "Kavrowrite"},
        {"&foo", "ERROR"},
        {"&add 1 !x", "ERROR"},
        {"$CURCOL", "ERROR"},
        {"$progname", "Kavrowrite"},
        {"$version", "4.00"},
        {"$wraphook", "wrap-word"},
        {"$cmdhook", "nop"},
        {"%never", "ERROR"},
        {"!if", "<none>"},
        {"*label", "<none>"},
        {"#nosuchbuffer", "<none>"},
        {"\"quoted text\"", "quoted text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.expression), c.value) << c.expression;

    // Function results are cut at 127 characters too: 100 a's leave room for 27 b's.
    EXPECT_EQ(eval("&cat " + std::string(100, 'a') + " " + std::string(100, 'b')),
              std::string(100, 'a') + std::string(27, 'b'));
    eval("&foo");
    EXPECT_EQ(message(), "%No such function as 'foo'");
    // With EXACT mode on, case counts in the search, so LL is no longer found in Hello.
    ed.current_buffer()->modes |= MODE_EXACT;
    EXPECT_EQ(eval("&sindex Hello LL"), "0");
}

TEST_F(MacroFunctions, RandomNumbersFollowTheSeed)
{
    EXPECT_EQ(eval("&rnd 100"), "8"); // (16807 mod 100) + 1
    // Read before the next &rnd, as the first call has stored 16807 as the new seed.
    EXPECT_EQ(eval("$seed"), "16807");
    EXPECT_EQ(eval("&rnd 0"), "0");
}

TEST_F(MacroFunctions, MarksOfTheCurrentWindow)
{
    // Lines count from 1, so 0 can stand for a missing mark; columns count from 0, so there it has
    // to be -1.
    EXPECT_EQ(eval("&mkline 3"), "0");
    EXPECT_EQ(message(), "No mark 3 in this window");
    EXPECT_EQ(eval("&mkcol 16"), "-1");
    insert_string(ed, "ab\tc\rxyz");
    TextWindow* w = ed.current_window();
    w->mark_lines[2] = ed.current_buffer()->first_line();
    // Offset 3 is just behind the tab in "ab\tc", and the tab runs to column 8.
    w->mark_offsets[2] = 3;
    EXPECT_EQ(eval("&mkcol 2"), "8");
    EXPECT_EQ(eval("&mkline 2"), "1");
}

} // namespace
} // namespace kavro::testing
