#include <gtest/gtest.h>

#include "commands/tags.h"
#include "files/file_commands.h"
#include "files/file_lock.h"
#include "files/file_names.h"
#include "files/file_test_support.h"
#include "search/search.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class TagsBase : public FileTest {
protected:
    // Runs a command, the answer (if any) queued for its prompt.
    Status command(CommandFunction fn, const std::string& answer = "")
    {
        if (!answer.empty())
            term.keys(answer + " RET");
        return fn(ed, false, 1);
    }
};

class Tags : public TagsBase {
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
    // No tags file in the folder or in any folder above it.
    namespace fs = std::filesystem;
    std::string lone = (fs::temp_directory_path() / ("kavro-no-tags-" + std::to_string(::getpid()))).string();
    fs::create_directories(lone + "/sub");
    write_bytes(lone + "/sub/x.c", "main\n");
    bool tags_above = false;
    for (fs::path p = fs::path(lone) / "sub"; !p.empty() && p != p.parent_path(); p = p.parent_path())
        tags_above = tags_above || fs::exists(p / "tags");
    tags_above = tags_above || fs::exists("/tags");
    ASSERT_EQ(find_file_buffer(ed, lone + "/sub/x.c", false), Status::True);
    go(1, 0);
    command(tag_word);
    if (!tags_above) {
        EXPECT_EQ(message(), "[Sorry, can't find any 'tags']");
    }
    release_all_locks(ed);
    fs::remove_all(lone);
}

// Tags files as universal-ctags writes them by default, for a tree indexed
// from its top, looked up from files anywhere below.
class TagsTree : public TagsBase {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(path("src/deep/er"));
        std::filesystem::create_directories(path("my dir"));
        std::filesystem::create_directories(path("near"));
        write_bytes(path("tags"),
                    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
                    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
                    "counter\tsrc/util.c\t4;\"\tv\ttyperef:typename:int\n"
                    "helper\tsrc/util.c\t/^static int helper(void)$/;\"\tf\ttyperef:typename:int\tfile:\n"
                    "here\tmain.c\t/^int here;$/;\"\tv\n"
                    "here\tsrc/util.c\t/^int here = 2;$/;\"\tv\n"
                    "here\tmain.c\t/^int here_too; \\/\\/ here$/;\"\tv\n"
                    "nowhere\tsrc/util.c\t99;\"\tv\n"
                    "path\tsrc/util.c\t/^char *path = \"a\\\\b\\/c\";$/;\"\tv\n"
                    "spaced\tmy dir/sp.c\t/^int spaced;$/;\"\tv\n");
        write_bytes(path("main.c"), "int here;\nint use = helper();\nint here_too; // here\n");
        write_bytes(path("src/util.c"),
                    "static int helper(void)\n{\n}\nint counter;\nint here = 2;\nchar *path = \"a\\b/c\";\n");
        write_bytes(path("src/deep/er/x.c"), "use helper counter\n");
        write_bytes(path("my dir/sp.c"), "int spaced;\n");
        write_bytes(path("near/tags"), "helper\tnear.c\t/^int helper;$/\n");
        write_bytes(path("near/near.c"), "int helper;\n");
    }
    void visit(const std::string& name, int32_t line, int32_t offset)
    {
        ASSERT_EQ(find_file_buffer(ed, path(name), false), Status::True);
        TextWindow* w = ed.current_window();
        w->dot_line = line_at_number(cur(), line);
        w->dot_offset = offset;
    }
    // The current file below the test folder, the line (from 1) and the offset of point.
    std::string place()
    {
        const TextWindow* w = ed.current_window();
        return cur()->file_name.substr(dir.size()) + ":" + std::to_string(line_number(cur(), w->dot_line)) + ":" +
               std::to_string(w->dot_offset);
    }
};

TEST_F(TagsTree, TheDefaultFormatOfUniversalCtagsFromAnyFolderBelow)
{
    struct Case {
        const char* from; // the file tag-word starts in, on a blank of its first line
        const char* word;
        const char* lands; // "" when the lookup fails
        const char* message;
    } cases[] = {
        // extension fields after ;" are dropped; names with a folder are relative to the tags file's folder
        {"main.c", "helper", "src/util.c:1:11", "[Tagging 'helper'...]"},
        {"src/deep/er/x.c", "helper", "src/util.c:1:11", "[Tagging 'helper'...]"}, // tags three folders up
        {"src/deep/er/x.c", "counter", "src/util.c:4:4", "[Tagging 'counter'...]"}, // a line-number address
        {"main.c", "path", "src/util.c:6:6", "[Tagging 'path'...]"},
        {"main.c", "spaced", "my dir/sp.c:1:4", "[Tagging 'spaced'...]"}, // a tab, not a blank, ends the name
        {"near/near.c", "helper", "near/near.c:1:4", "[Tagging 'helper'...]"}, // the nearest tags file counts
        {"main.c", "nowhere", "", "[Failed to tag 'nowhere']"}, // a line past the end
        {"main.c", "_TAG_FILE_FORMAT", "", "[No tag entry for '_TAG_FILE_FORMAT' found]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.word);
        visit(c.from, 1, 3);
        std::string start = place();
        EXPECT_EQ(command(tag_word, c.word), *c.lands ? Status::True : Status::False);
        EXPECT_EQ(place(), *c.lands ? c.lands : start);
        if (!*c.lands) {
            EXPECT_EQ(message(), c.message);
        }
        command(back_from_tag_word);
        EXPECT_EQ(place(), start);
    }
}

TEST_F(TagsTree, BackFromTagWordReturnsAfterReTagWordToo)
{
    struct Case {
        const char* from;
        int32_t line, offset;
        std::vector<std::string> jumps; // after tag-word, then after each re-tag-word
    } cases[] = {
        // the first jump stays in the file, the second leaves it
        {"main.c", 3, 20, {"main.c:1:4", "src/util.c:5:4", "main.c:3:4"}},
        // the first jump leaves the file, the second comes back into it
        {"src/util.c", 5, 3, {"main.c:1:4", "src/util.c:5:4", "main.c:3:4"}},
    };
    for (const Case& c : cases) {
        for (size_t stop = 0; stop < c.jumps.size(); ++stop) {
            SCOPED_TRACE(std::string(c.from) + " after " + std::to_string(stop) + " re-tag-words");
            visit(c.from, c.line, c.offset);
            std::string start = place();
            ASSERT_EQ(command(tag_word, "here"), Status::True);
            EXPECT_EQ(place(), c.jumps[0]);
            for (size_t k = 1; k <= stop; ++k) {
                ASSERT_EQ(command(re_tag_word), Status::True);
                EXPECT_EQ(place(), c.jumps[k]);
            }
            command(back_from_tag_word);
            EXPECT_EQ(place(), start);
        }
    }
}

} // namespace
} // namespace kavro::testing
