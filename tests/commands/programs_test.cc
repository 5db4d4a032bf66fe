// External programs, run for real through the shell of the POSIX hosts.
#include "commands/programs.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands/text_fixture.h"
#include "host/posix/process.h"
#include "macro/exec.h"
#include "text/text_store.h"

namespace kavro::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test its own scratch directory, with a "tmp" inside it that TMPDIR names. Temporary
// files land there, so temp_files can show whether a command left one behind, and TearDown removes
// the whole tree.
class Programs : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // A blank in the scratch names shows that the temporary files survive any name.
        char pattern[] = "/tmp/kavro programs XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        ASSERT_TRUE(mkdtemp(pattern));
        dir = pattern;
        fs::create_directory(dir + "/tmp");
        term.environment = {{"TMPDIR", dir + "/tmp"}};
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file that is missing reads as an empty string, so a comparison with expected text fails
    // instead of crashing.
    std::string read(const std::string& name)
    {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A default-constructed directory iterator is the end iterator, so the distance is the number
    // of entries.
    size_t temp_files() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir + "/tmp"), {})); }
    Buffer* command_buffer() { return find_buffer(ed, "command", false, 0); }

    std::string dir;
};

TEST_F(Programs, PipeCommandShowsTheOutputReadOnlyInCommand)
{
    // The shell's printf receives the two backslash sequences and writes two lines. The final line
    // feed ends the line "a" and does not add an empty one.
    run("^X@ printf SPC 'b\\na\\n' RET");
    ASSERT_EQ(ed.current_buffer(), command_buffer());
    EXPECT_EQ(text(), "b\na");
    Buffer* b = ed.current_buffer();
    EXPECT_TRUE(b->modes & MODE_VIEW);
    EXPECT_FALSE(b->flags & BUF_CHANGED);
    // The output passes through a temporary file, but the buffer must not take over that file's
    // name.
    EXPECT_EQ(b->file_name, "");
    EXPECT_EQ(temp_files(), 0u);
    ASSERT_EQ(term.launches.size(), 1u);
    EXPECT_TRUE(term.launches[0].wait);
    // The redirection target is quoted because the scratch directory's name holds blanks.
    EXPECT_NE(term.launches[0].line.find(" >\"" + dir + "/tmp/UE"), std::string::npos) << term.launches[0].line;

    // A second run replaces the output; one that writes nothing leaves it empty.
    run("^X@ true RET");
    EXPECT_EQ(text("command"), "");
    EXPECT_TRUE(b->modes & MODE_VIEW);
    EXPECT_FALSE(b->flags & BUF_CHANGED);
    EXPECT_EQ(temp_files(), 0u);
}

TEST_F(Programs, PipeCommandKeepsChangedOutputUnlessAllowed)
{
    // The output buffer is made by hand and flagged as changed, so the command has to ask first.
    // Refusal comes before the launch: the text stays and nothing has run.
    Buffer* out = find_buffer(ed, "command", true, 0);
    append_line(ed, out, "edited");
    out->flags |= BUF_CHANGED;
    run("^X@ echo SPC new RET");
    ASSERT_EQ(term.questions, std::vector<std::string>{"Discard changes"});
    EXPECT_EQ(text("command"), "edited");
    EXPECT_TRUE(term.launches.empty());

    term.answer(true);
    run("^X@ echo SPC new RET");
    EXPECT_EQ(text("command"), "new");
}

TEST_F(Programs, FilterBufferReplacesTheTextAndKeepsTheFileName)
{
    set_text("pear\napple\nfig");
    ed.current_buffer()->file_name = dir + "/fruit";
    // With the flag cleared the first filter asks nothing, which is why the later check finds
    // exactly one question. The filtered text counts as changed, so the second filter does ask.
    ed.current_buffer()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
    ed.vars.ssave = 2;
    run("^X# sort RET");
    EXPECT_EQ(text(), "apple\nfig\npear");
    EXPECT_EQ(ed.current_buffer()->file_name, dir + "/fruit");
    EXPECT_TRUE(ed.current_buffer()->flags & BUF_CHANGED);
    EXPECT_EQ(temp_files(), 0u);

    // Unsaved changes are discarded only when the user agrees.
    term.keys("^X#");
    type("tr a-z A-Z\r");
    ASSERT_EQ(term.questions, std::vector<std::string>{"Discard changes"});
    EXPECT_EQ(text(), "apple\nfig\npear");
    term.answer(true);
    term.keys("^X#");
    type("tr a-z A-Z\r");
    EXPECT_EQ(text(), "APPLE\nFIG\nPEAR");
    EXPECT_EQ(temp_files(), 0u);
    // The buffer keeps the name, but filtering does not write to that file.
    EXPECT_FALSE(fs::exists(dir + "/fruit"));
}

TEST_F(Programs, ProgramsRunInTheDirectoryOfTheBuffersFile)
{
    // The file itself need not exist; its directory is what counts. The ^U makes the command wait,
    // so "here" is complete when it is read.
    ed.current_buffer()->file_name = dir + "/notes.txt";
    run("^U ^X! echo SPC hi SPC > SPC here RET");
    EXPECT_EQ(read("here"), "hi\n");
    ASSERT_EQ(term.launches.size(), 1u);
    EXPECT_EQ(term.launches[0].directory, dir);
    EXPECT_TRUE(term.launches[0].wait);
    EXPECT_EQ(term.launches[0].line, "/bin/sh -c echo hi > here");

    // With the directory missing the command is refused before a launch, so the count stays at 1.
    ed.current_buffer()->file_name = dir + "/gone/notes.txt";
    run("^X! true RET");
    EXPECT_EQ(message(), "[No such directory]");
    EXPECT_EQ(term.launches.size(), 1u);
}

TEST_F(Programs, CommandLinesAndTheirLimit)
{
    // Launches are now recorded without being run, so made-up shells and programs will do.
    term.run_programs = false;
    // The option carries its own blanks, so "myshell -x", " -c " and "ls" join with single blanks.
    // The interactive shell gets neither option nor command, and ^X$ uses no shell at all.
    term.settings = {{"Shell", "myshell -x"}, {"ShellExecOption", " -c "}};
    run("^X! ls RET");
    run("^XC");
    run("^X$ prog SPC 'an SPC arg' RET");
    ASSERT_EQ(term.launches.size(), 3u);
    EXPECT_EQ(term.launches[0].line, "myshell -x -c ls");
    EXPECT_FALSE(term.launches[0].wait);
    EXPECT_EQ(term.launches[1].line, "myshell -x");
    EXPECT_EQ(term.launches[1].command, "");
    EXPECT_FALSE(term.launches[2].use_shell);
    EXPECT_EQ(term.launches[2].line, "prog 'an arg'");

    // A shell of 500 characters leaves room for 7 more, counting the option.
    term.settings = {{"Shell", std::string(500, 's')}};
    term.launches.clear();
    // With the option " -c " the line is 500 + 4 + 7 = 511 characters and is launched. One more
    // makes 512, which is refused without a message, so the launch count has to show it.
    run("^X! abcdefg RET");
    EXPECT_EQ(term.launches.size(), 1u);
    run("^X! abcdefgh RET");
    EXPECT_EQ(term.launches.size(), 1u);
    EXPECT_EQ(message(), "");

    // Quoted parts that touch form one word, so 'b c' and "d" give "b cd". An empty pair of quotes
    // is a word, while repeated blanks add none.
    EXPECT_EQ(command_words("a  'b c'\"d\" \"\" e"), (std::vector<std::string>{"a", "b cd", "", "e"}));
}

TEST_F(Programs, ProgramsThatCannotStartFailAndLeaveTheText)
{
    set_text("keep");
    run("^X$ /nonexistent/program RET");
    EXPECT_EQ(message(), "[Execution failed]");
    // The missing shell stays set from here on, so the filter, the pipe and the interactive shell
    // all fail to start.
    term.settings = {{"Shell", "/nonexistent/shell"}};
    run("^X# sort RET");
    EXPECT_EQ(message(), "[Execution failed]");
    EXPECT_EQ(text(), "keep");
    run("^X@ echo RET");
    EXPECT_EQ(message(), "[Execution failed]");
    EXPECT_EQ(text("command"), "");
    EXPECT_EQ(temp_files(), 0u);
    EXPECT_EQ(i_shell(ed, false, 1), Status::False);
}

// A program that fails is reported with its exit status and the first line
// of its error output; the command fails and a filter keeps the text.
TEST_F(Programs, FailingProgramsReportTheirExitStatusAndFail)
{
    // 127 is the shell's status for a command it cannot find, and 143 is 128 plus 15, the number
    // of SIGTERM. An empty "also" is found in any message, so such cases rest on the prefix alone.
    struct Case {
        std::string line;
        std::string message; // the message starts with this
        std::string also;    // and holds this
        std::string output;  // what "command" shows afterwards
    } cases[] = {
        {"filter-buffer \"no-such-filter-xyz\"", "[Exit status 127: ", "no-such-filter-xyz", ""},
        {"filter-buffer \"echo half; echo bad >&2; exit 3\"", "[Exit status 3: bad]", "", ""},
        {"pipe-command \"exit 4\"", "[Exit status 4]", "", ""},
        {"pipe-command \"echo out; echo why >&2; exit 2\"", "[Exit status 2: why]", "", "out"},
        {"1 shell-command \"exit 4\"", "[Exit status 4]", "", ""},
        {"1 shell-command \"kill -TERM $$\"", "[Exit status 143]", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // pipe-command can leave "command" as the current buffer, so the tested buffer is
        // remembered, checked through its pointer and made current again before the next case.
        Buffer* keep = ed.current_buffer();
        set_text("keep");
        EXPECT_EQ(run_command_line(ed, c.line), Status::False);
        EXPECT_EQ(message().substr(0, c.message.size()), c.message) << message();
        EXPECT_NE(message().find(c.also), std::string::npos) << message();
        EXPECT_EQ(buffer_text(keep), "keep");
        if (!c.output.empty()) {
            EXPECT_EQ(text("command"), c.output);
        }
        EXPECT_EQ(temp_files(), 0u);
        switch_to_buffer(ed, keep);
    }
    // The counterpart to the failures: a filter that exits with 0 does replace the text. The
    // cleared flag keeps it from asking about changes.
    set_text("keep");
    ed.current_buffer()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
    EXPECT_EQ(run_command_line(ed, "filter-buffer \"tr k K\""), Status::True);
    EXPECT_EQ(text(), "Keep");
}

TEST_F(Programs, UndoAfterAFilterGivesBackTheTextBeforeIt)
{
    // The empty line sorts first and counts as one of the 4 lines read. A single undo has to bring
    // back the whole text, including that line's old place.
    set_text("pear\napple\n\nfig");
    ed.current_buffer()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
    run("^X# sort RET");
    EXPECT_EQ(text(), "\napple\nfig\npear");
    EXPECT_EQ(message(), "[Read 4 lines]");
    run("^Z");
    EXPECT_EQ(text(), "pear\napple\n\nfig");
    // A carriage return inside a line is text, not a line end.
    term.answer(true); // the undone text counts as a change
    run("^X# printf SPC 'a\\rb\\n' RET");
    EXPECT_EQ(text(), "a\rb");
}

// A command cut short might be another command: one too long is refused.
TEST_F(Programs, ACommandTooLongForItsPromptIsNeverRun)
{
    set_text("keep");
    term.keys("^X#");
    type("echo " + std::string(300, 'y') + "\r");
    EXPECT_EQ(message(), "[Command too long]");
    std::string long_line = "echo " + std::string(130, 'z');
    EXPECT_EQ(run_command_line(ed, "pipe-command \"" + long_line + "\""), Status::False);
    EXPECT_EQ(message(), "[Command too long]");
    EXPECT_TRUE(term.launches.empty());
    EXPECT_EQ(text(), "keep");
    EXPECT_EQ(run_command_line(ed, "pipe-command \"echo " + std::string(100, 'z') + "\""), Status::True);
    EXPECT_EQ(text("command"), std::string(100, 'z'));
}

TEST_F(Programs, RestrictedModeRefusesEveryProgramCommand)
{
    ed.loop.restricted = true;
    // The functions are called with no keys waiting, so the refusal has to come before any prompt,
    // launch or temporary file.
    for (CommandFunction c : {i_shell, shell_command, execute_program, pipe_command, filter_buffer}) {
        EXPECT_EQ(c(ed, false, 1), Status::False);
        EXPECT_EQ(message(), "[That command is RESTRICTED]");
    }
    EXPECT_TRUE(term.launches.empty());
    EXPECT_EQ(temp_files(), 0u);
}

TEST_F(Programs, AnInteractiveShellWithoutATerminalEndsAtOnce)
{
    // No shell is configured and launches are not switched off, so a real shell starts; the test
    // would hang if it stayed waiting for input.
    EXPECT_EQ(i_shell(ed, false, 1), Status::True);
    ASSERT_EQ(term.launches.size(), 1u);
    EXPECT_EQ(term.launches[0].command, "");
}

} // namespace
} // namespace kavro::testing
