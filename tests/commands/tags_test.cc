#include <gtest/gtest.h>

#include "commands/tags.h"
#include "files/file_commands.h"
#include "files/file_names.h"
#include "files/file_test_support.h"
#include "search/search.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class Tags : public FileTest {
protected:
    void SetUp() override
    {
        write_bytes(path("tags"), "dup\ta.c\t/^int dup;$/\n"
                                  "dup\tb.c\t/^long dup;$/\n"
                                  "dupe\ta.c\t/^int dupe;$/\n"
                                  "gone\ta.c\t/^int gone;$/\n"
                                  "local\tcaller.c\t/^static int local;$/\n"
                                  "main\tprog.c\t/^int main()$/\n"
                                  "p\tprog.c\t/^char *p = \"a\\\\\\\\b\\/c\";$/\n");
        write_bytes(path("prog.c"), "#include <x>\n\nint main()\n{\n}\nchar *p = \"a\\\\b/c\";\n");
        write_bytes(path("a.c"), "int dupe;\nint dup;\n");
        write_bytes(path("b.c"), "long dup;\n");
        write_bytes(path("caller.c"), "static int local;\n  main();\n  local = 1;\n");
        ASSERT_EQ(find_file_buffer(ed, path("caller.c"), false), Status::True);
        set_search_pattern(ed, "kept");
    }

    // Point to line n (from 1), offset o.
    void go(int32_t n, int32_t o)
    {
        TextWindow* w = ed.current_window();
        w->dot_line = line_at_number(cur(), n);
        w->dot_offset = o;
    }
    // Runs a command, the answer (if any) queued for its prompt.
    Status command(CommandFunction fn, const std::string& answer = "")
    {
        if (!answer.empty())
            term.keys(answer + " RET");
        return fn(ed, false, 1);
    }
    std::string place()
    {
        const TextWindow* w = ed.current_window();
        return base_name(ed, cur()->file_name) + ":" + std::to_string(line_number(cur(), w->dot_line)) + ":" +
               std::to_string(w->dot_offset);
    }
};

TEST_F(Tags, TagWordVisitsTheDefinitionAndComesBack)
{
    cur()->modes |= MODE_MAGIC;
    go(2, 4); // in the middle of "main"
    command(tag_word);
    EXPECT_EQ(place(), "prog.c:3:4");
    EXPECT_EQ(ed.search.pattern, "kept");
    EXPECT_EQ(cur()->modes & (MODE_EXACT | MODE_MAGIC), 0u);
    command(back_from_tag_word);
    EXPECT_EQ(place(), "caller.c:2:4");
    EXPECT_EQ(cur()->modes & MODE_MAGIC, MODE_MAGIC);

    // Escapes in the pattern; a second lookup reuses the indexed file.
    go(1, 6);
    command(tag_word, "p");
    EXPECT_EQ(place(), "prog.c:6:6");
    ASSERT_TRUE(ed.tags.tags_list);
    EXPECT_FALSE(ed.tags.tags_list->next);
}

TEST_F(Tags, TagInTheSameFileSetsTheMark)
{
    go(3, 3);
    command(tag_word);
    EXPECT_EQ(place(), "caller.c:1:11");
    command(back_from_tag_word);
    EXPECT_EQ(place(), "caller.c:3:3");
}

TEST_F(Tags, ReTagFindsTheNextEntryForTheWord)
{
    go(1, 6);
    command(tag_word, "dup");
    EXPECT_EQ(place(), "a.c:2:4");
    command(re_tag_word);
    EXPECT_EQ(place(), "b.c:1:5");
    command(re_tag_word);
    EXPECT_EQ(message(), "[No additional tag entry for 'dup' found]");
    EXPECT_EQ(place(), "b.c:1:5");
}

TEST_F(Tags, Failures)
{
    struct Case {
        CommandFunction fn;
        const char* answer;
        const char* message;
    } cases[] = {
        {tag_word, "zzz", "[No tag entry for 'zzz' found]"},
        {tag_word, "9x", "[No tag entry for '9x' found]"},
        {tag_word, "mai", "[No tag entry for 'mai' found]"},
        {tag_word, "gone", "[Failed to tag 'gone']"},
        {re_tag_word, "", "[Failed to tag 'gone']"}, // nothing more after a failure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        go(1, 6); // on a blank: the word is asked for
        EXPECT_EQ(command(c.fn, c.answer), Status::False);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(place(), "caller.c:1:6");
        EXPECT_EQ(ed.search.pattern, "kept");
    }

    ed.loop.restricted = true;
    command(tag_word);
    EXPECT_EQ(message(), "[That command is RESTRICTED]");

    ed.loop.restricted = false;
    write_bytes(path("sub/x.c"), "");
    std::filesystem::create_directories(path("sub"));
    write_bytes(path("sub/x.c"), "main\n");
    ASSERT_EQ(find_file_buffer(ed, path("sub/x.c"), false), Status::True);
    command(tag_word);
    EXPECT_EQ(message(), "[Sorry, can't find any 'tags']");
}

} // namespace
} // namespace kavro::testing
