// Syntax colouring on the headless terminal: the text grid and, beside it,
// a grid of colour letters (see HeadlessTerminal::color_rows).
#include <gtest/gtest.h>

#include <algorithm>

#include "display/display.h"
#include "macro/eval.h"
#include "macro/exec.h"
#include "macro/syntax_commands.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

const std::string data_dir = std::string(KAVRO_SOURCE_DIR) + "/data/";

class SyntaxColour : public EditorTest {
protected:
    SyntaxColour() : EditorTest(120, 12) {}
    void SetUp() override { term.search_dirs = {data_dir}; }
    // The buffer holds the text in the named syntax, shown from its top.
    void show(const std::string& syntax, const std::string& text)
    {
        start();
        std::string lines = text;
        std::replace(lines.begin(), lines.end(), '\n', '\r');
        ASSERT_EQ(insert_string(ed, lines), Status::True);
        run("M-<");
        ASSERT_EQ(use_syntax(ed, ed.current_buffer(), syntax), Status::True) << ::testing::PrintToString(term.message_history);
        update_display(ed, 1);
    }
    // The first n rows of text and of colours.
    std::vector<std::string> rows(size_t n) const
    {
        std::vector<std::string> all = term.screen_rows();
        all.resize(n);
        return all;
    }
    std::vector<std::string> colours(size_t n) const
    {
        std::vector<std::string> all = term.color_rows();
        all.resize(n);
        return all;
    }
};

TEST_F(SyntaxColour, CommentsStringsAndKeywordsOfC)
{
    show("c", "int x = 42; /* a \"b\"\n"
              "still */ char *s = \"/* no */\\\"\";\n"
              "// line \"q\"\n"
              "#include <stdio.h>\n"
              "#define A 1 \\\n"
              "  2\n"
              "return 'x' + '\\'';");
    EXPECT_EQ(rows(7), (std::vector<std::string>{
                           "int x = 42; /* a \"b\"",
                           "still */ char *s = \"/* no */\\\"\";",
                           "// line \"q\"",
                           "#include <stdio.h>",
                           "#define A 1 \\",
                           "  2",
                           "return 'x' + '\\'';",
                       }));
    EXPECT_EQ(colours(7), (std::vector<std::string>{
                              "bbb.....mm..cc.c.ccc",
                              "ccccc.cc.bbbb......ggg.gg.ggrrg",
                              "cc.cccc.ccc",
                              "mmmmmmmm.mmmmmmmmm",
                              "mmmmmmm.m.m.m",
                              "..m",
                              "yyyyyy.ggg...grrg",
                          }));
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

TEST_F(SyntaxColour, EveryShippedSyntaxLoadsAndColours)
{
    const char* const names[] = {"c",    "python", "sh",  "make", "cmake", "markdown", "diff", "json",
                                 "yaml", "ini",    "cmd", "rust", "go",    "js",       "html"};
    start();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        size_t messages = term.message_history.size();
        ASSERT_EQ(use_syntax(ed, ed.current_buffer(), name), Status::True)
            << ::testing::PrintToString(term.message_history);
        for (size_t i = messages; i < term.message_history.size(); ++i)
            ADD_FAILURE() << term.message_history[i];
        EXPECT_EQ(env_variable_value(ed, "syntax"), name);
    }
}

} // namespace
} // namespace kavro::testing
