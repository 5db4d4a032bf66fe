// The start-up file and the help file that come with the editor, run and
// shown on a headless editor as an installed copy finds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/bindings.h"
#include "editor/buffers.h"
#include "text/line_edit.h"
#include "app/startup.h"
#include "files/file_lock.h"
#include "macro/exec.h"
#include "support/fixture.h"
#include "support/temp_dir.h"
#include "tools/help_command_list.h"

namespace kavro::testing {
namespace {

namespace fs = std::filesystem;

// Keeps its closing slash because file names are appended to it directly.
const std::string data_dir = std::string(KAVRO_SOURCE_DIR) + "/data/";

// Binary mode keeps line ends as they are on disk. A file that can't be opened gives an empty
// string, which callers have to check.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points the editor at the shipped data folder and at an empty temporary HOME. SetUp does not
// start the editor, so each test can choose between init, start and an Editor of its own once
// these paths are set.
class ShippedFiles : public EditorTest {
protected:
    void SetUp() override
    {
        dir = kavro::testing::make_temp_dir("kavro-shipped-");
        // As installed: the data folder is one of the fixed folders, HOME has nothing.
        term.search_dirs = {data_dir};
        term.environment = {{"HOME", dir.string()}};
    }
    void TearDown() override
    {
        // The base class finishes first, while the files the editor worked on still exist; the
        // folder goes last.
        EditorTest::TearDown();
        fs::remove_all(dir);
    }
    std::string write(const std::string& name, const std::string& content)
    {
        std::string path = (dir / name).string();
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Every report that stopped a macro begins with '%'.
    std::vector<std::string> macro_errors() const
    {
        // The message line holds just the latest message, so earlier reports have to be picked out
        // of the history.
        std::vector<std::string> out;
        for (const std::string& m : term.message_history)
            if (!m.empty() && m[0] == '%')
                out.push_back(m);
        if (!message().empty() && message()[0] == '%')
            out.push_back(message());
        return out;
    }
    std::string bound(const std::string& key) { return binding_name(ed, find_binding(ed, text_to_key(key))); }
    fs::path dir;
};

TEST_F(ShippedFiles, TheStartUpFileRunsWithoutErrorsAndKeepsTheDefaultKeys)
{
    init();
    int defaults = binding_count(ed);
    ASSERT_EQ(execute_macro_file(ed, data_dir + "kavro.rc"), Status::True) << term.message_history.back();
    EXPECT_EQ(macro_errors(), std::vector<std::string>{});
    EXPECT_EQ(ed.macro.storing_procedure, false);

    struct Added {
        const char* key;
        const char* command;
    } added[] = {
        {"M-^?", "delete-previous-word"}, {"^_", "undo"}, {"M-%", "query-replace-string"},
        {"M-{", "previous-paragraph"},    {"M-}", "next-paragraph"}, {"^]", "lsp-definition"},
        {"M-*", "re-tag-word"},           {"M-,", "back-from-tag-word"}, {"M-^I", "lsp-complete"}, {"M-_", "redo"},
        {"M-I", "lsp-hover"},             {"M-J", "lsp-next-diagnostic"}, {"M-^J", "lsp-previous-diagnostic"},
        {"MS!", "[kavro-open-dropped]"},
    };
    for (const Added& a : added)
        EXPECT_EQ(bound(a.key), a.command) << a.key;
    // F10 opens the menu bar the file turns on; every other key of the
    // default table still runs its own command.
    EXPECT_EQ(bound("F10"), "open-menu");
    EXPECT_TRUE(ed.menus.bar);
    for (int i = 0; i < default_binding_count; ++i) {
        const DefaultBinding& d = default_bindings[i];
        KeyBinding* b = find_binding(ed, text_to_key(d.key));
        ASSERT_NE(b, nullptr) << d.key;
        if (std::string(d.key) != "F10") {
            EXPECT_EQ(b->command, find_command(d.command)) << d.key;
        }
    }
    EXPECT_EQ(binding_count(ed), defaults + static_cast<int>(std::size(added))); // nothing else was bound
}

// The drop key opens the files the host listed in "Dropped files" after the
// screen's name, one after the other; a name that cannot be read is named
// and the others still open.
TEST_F(ShippedFiles, TheDropKeyOpensTheDroppedFiles)
{
    start();
    std::string one = write("one.txt", "first\n"), two = write("two.txt", "second\n");
    fs::create_directories(dir / "folder");
    Buffer* list = find_buffer(ed, "Dropped files", true, BUF_HIDDEN);
    ASSERT_NE(list, nullptr);
    for (const std::string& line : {std::string("main"), one, (dir / "folder").string(), two})
        append_line(ed, list, line);
    list->dot_line = list->first_line();
    list->dot_offset = 0;
    KeyBinding* drop = find_binding(ed, text_to_key("MS!"));
    ASSERT_NE(drop, nullptr);
    execute_binding(ed, *drop, false, 1);
    EXPECT_EQ(ed.current_buffer()->file_name, two);
    EXPECT_EQ(text(), "second");
    Buffer* first = find_buffer(ed, "one.txt", false, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->file_name, one);
}

// The read hook gives C-family files CMODE, and text, Markdown and README
// files soft wrap.
TEST_F(ShippedFiles, FilesGetCModeOrSoftWrapByTheirName)
{
    start();
    struct Case {
        const char* name;
        bool cmode;
        bool wrap = false;
    } cases[] = {
        {"prog.c", true},          {"prog.h", true},         {"lib.cc", true},       {"lib.cpp", true},
        {"lib.cxx", true},         {"lib.hpp", true},        {"lib.hh", true},       {"Main.java", true},
        {"app.js", true},          {"app.ts", true},         {"App.cs", true},       {"main.go", true},
        {"main.rs", true},         {"OLD.C", true},          {"notes.txt", false, true}, {"data.json", false},
        {"Makefile", false},       {"c", false},             {"x.rc", false},        {"lib.cpp.orig", false},
        {"src.c/README", false, true}, {"a.c|h", false},     {"NOTES.TXT", false, true}, {"guide.md", false, true},
        {"README.md", false, true}, {"readme", false, true}, {"README.c", true},     {"notes.txt.orig", false},
        {"md", false},             {"READMEs", false},
    };
    fs::create_directories(dir / "src.c");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write(c.name, "int x;\n");
        run("^X^F " + path + " RET");
        ASSERT_EQ(ed.current_buffer()->file_name, path);
        EXPECT_EQ((ed.current_buffer()->modes & MODE_CMODE) != 0, c.cmode);
        EXPECT_EQ(ed.current_buffer()->softwrap, c.wrap);
    }
    EXPECT_EQ(macro_errors(), std::vector<std::string>{});
}

// With the shipped file Enter ends a search or replace string, ESC still
// does, and ^Q ^J types a line end; incremental search ends with either.
TEST_F(ShippedFiles, SearchStringsEndWithEnterOrEsc)
{
    init();
    ASSERT_EQ(execute_macro_file(ed, data_dir + "kavro.rc"), Status::True);
    type("one two\nthree two");
    run("M-<");
    run("^S two RET");
    EXPECT_EQ(ed.current_window()->dot_offset, 7);
    run("^S two ESC");
    EXPECT_EQ(ed.current_window()->dot_offset, 9);
    run("M-< ^S o ^Q ^J t RET"); // "o", a line end, "t"
    EXPECT_EQ(ed.current_window()->dot_offset, 1);
    EXPECT_EQ(ed.search.pattern, "o\rt");
    run("M-< M-R two RET 2 RET");
    EXPECT_EQ(text(), "one 2\nthree 2");
    run("M-< ^XS thr RET");
    EXPECT_EQ(ed.current_window()->dot_offset, 3);
    run("M-< ^XS one ESC");
    EXPECT_EQ(ed.current_window()->dot_offset, 3);
    EXPECT_EQ(macro_errors(), std::vector<std::string>{});
}

// The shipped file sets $hjump to a quarter of the width: a window 80
// wide moves sideways by 20 columns when point leaves it, beside the line
// numbers.
TEST_F(ShippedFiles, AWindowMovesSidewaysByAQuarterOfTheWidth)
{
    start();
    EXPECT_EQ(ed.vars.hjump, 20);
    std::string longline;
    for (int i = 0; i < 200; ++i)
        longline += static_cast<char>('a' + i % 26);
    type(longline + "\nshort");
    // The screen: the menu bar, the two lines under their numbers, the mode line and the message line.
    auto screen = [](const std::string& one, const std::string& two, const std::string& mode,
                     const std::string& message) {
        std::string out = " File  Edit  Search  Execute  Miscellaneous  Screen  Help\n 1 " + one + "\n 2" + two;
        out += std::string(20, '\n');
        mode.size() < 80 ? out += mode + std::string(80 - mode.size(), '=') : out += mode;
        return out + "\n" + message;
    };
    run("M-< ^U 76 ^F"); // column 76 is the last of the 77 beside the numbers
    EXPECT_EQ(term.screen_text_with_cursor(),
              screen(longline.substr(20, 56) + "|" + longline.substr(76, 20) + "$", "", "=*== [<20]() == main ",
                     "Arg: 76"));
    run("^U 20 ^F"); // to column 96: one jump more
    EXPECT_EQ(term.screen_text_with_cursor(),
              screen(longline.substr(40, 56) + "|" + longline.substr(96, 20) + "$", "", "=*== [<40]() == main ",
                     "Arg: 20"));
    run("^U 66 ^B"); // to column 30, left of the window: back by a jump
    EXPECT_EQ(term.screen_text_with_cursor(),
              screen(longline.substr(20, 10) + "|" + longline.substr(30, 66) + "$", "", "=*== [<20]() == main ",
                     "Arg: 66"));
    run("^A");
    EXPECT_EQ(term.screen_text_with_cursor(),
              screen("|" + longline.substr(0, 76) + "$", " short", "=*== () == main ", ""));
}

TEST_F(ShippedFiles, TheGreetingShowsBeforeTheFirstKeyUnlessAReportMatters)
{
    std::string greeting = "[Kavrowrite: F10 opens the menus, F1 shows the help, ^X^C leaves]";
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {{}, greeting},
        {{write("notes.txt", "one\ntwo\n")}, greeting},    // over "[Read 2 lines]"
        {{(dir / "new.txt").string()}, "[New file]"},        // a report that matters stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no file" : c.args[0]);
        HeadlessTerminal t(80, 24);
        t.search_dirs = term.search_dirs;
        t.environment = term.environment;
        Editor e(t, t);
        t.attach(e);
        std::vector<const char*> argv{"kavro"};
        for (const std::string& a : c.args)
            argv.push_back(a.c_str());
        editor_start(e, static_cast<int>(argv.size()), argv.data());
        run_hook(e, HOOK_CMD); // as the command loop does before the first key
        EXPECT_EQ(e.vars.lastmesg, c.shown);
        // Only once, and the hook it replaced is back.
        e.vars.lastmesg = "";
        run_hook(e, HOOK_CMD);
        EXPECT_EQ(e.vars.lastmesg, "");
        EXPECT_EQ(binding_name(e, &e.bindings.hooks[HOOK_CMD]), "nop");
        release_all_locks(e);
    }
}

TEST_F(ShippedFiles, TheHelpFileListsEveryCommandWithItsDefaultKeys)
{
    std::string help = read_file(data_dir + "kavro.hlp");
    ASSERT_FALSE(help.empty());
    // The list is what the tables give; run build/kavro_help_commands data/kavro.hlp to bring it up to date.
    EXPECT_EQ(help_list::rebuild_help_file(help), help);
    help_list::HelpFile h = help_list::parse_help_file(help);
    EXPECT_EQ(h.headings, help_list::command_headings());
    for (int i = 0; i < command_count; ++i) {
        const auto& text = h.text[command_table[i].name];
        ASSERT_FALSE(text.empty()) << command_table[i].name;
        // The placeholder marks a command whose description has not been written yet.
        EXPECT_NE(text[0], "    (to be described)") << command_table[i].name;
    }
    std::istringstream lines(help);
    std::string line;
    // getline drops the line end, so the limit counts text alone: 79 characters fit on an
    // 80-column terminal.
    for (int n = 1; std::getline(lines, line); ++n)
        EXPECT_LE(line.size(), 79u) << "line " << n << ": " << line;
}

TEST_F(ShippedFiles, HelpShowsTheShippedHelpFileReadOnly)
{
    start();
    for (const char* key : {"F1", "M-?"}) {
        SCOPED_TRACE(key);
        // ^X1 goes back to a single window first, so both keys open the help from the same layout.
        run(std::string("^X1 ") + key);
        EXPECT_EQ(ed.current_buffer()->buffer_name, "kavro.hlp");
        EXPECT_EQ(ed.current_window()->dot_line->str(), "                        Kavrowrite: the help file");
        EXPECT_TRUE(ed.current_buffer()->modes & MODE_VIEW);
        run("x");
        EXPECT_EQ(message(), "[Key illegal in VIEW mode]");
    }
}

} // namespace
} // namespace kavro::testing
