/*
 * Exercises the macro language from outside: scripts, single command lines and keys at a headless
 * terminal go in, and the tests check the variables, buffers, messages and status that come out. A
 * script given to run_macro is reported under the buffer name [test], with line numbers counted
 * from 1. A variable that has no value reads as "ERROR", which is how a test shows that a line did
 * not run or that a scope is gone. Keys for a prompt or the debugger are queued before the call
 * that reads them. The last tests use files in a temporary directory, one of them read at
 * start-up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/bindings.h"
#include "macro_fixture.h"
#include "support/temp_dir.h"

namespace kavro::testing {
namespace {

namespace fs = std::filesystem;

// Searches the past messages and then the one still showing, because a report may already have
// been replaced by a later one. Any message containing the text matches, even one from an earlier
// step of the same test, so loops over cases clear message_history before each run.
bool filed(const HeadlessTerminal& term, const std::string& text)
{
    for (const std::string& line : term.message_history)
        if (line.find(text) != std::string::npos)
            return true;
    return term.message_line().find(text) != std::string::npos;
}

TEST_F(MacroTest, ProceduresTakeParametersFromTheCallingLine)
{
    // Storing drops the comment and the blank line and strips the tab and spaces before !return,
    // so [add2] holds one line. The call binds 3 to %a and 4 to %b, and 7 comes back in $rval.
    ASSERT_EQ(run_macro("store-procedure add2 %a %b\n"
                        "   ; a comment is not stored\n"
                        "\n"
                        "\t  !return &add %a %b\n"
                        "!endm\n"
                        "add2 3 4\n"
                        "set %r $rval\n"
                        "store-procedure empty\n"
                        "!return\n"
                        "!endm\n"
                        "empty\n"
                        "set %e $rval\n"),
              Status::True);
    EXPECT_EQ(var("r"), "7");
    // A bare !return empties $rval; otherwise the 7 from add2 would still be there.
    EXPECT_EQ(var("e"), "");
    EXPECT_EQ(var("a"), "ERROR") << "parameters vanish with their execution";
    EXPECT_EQ(text("[add2]"), "!return &add %a %b");
    EXPECT_EQ(buffer("[add2]")->param_count, 2);
    EXPECT_FALSE(ed.macro.storing_procedure);
}

TEST_F(MacroTest, ConditionsNestAndSkip)
{
    // The outer condition is false, so the inner !if is skipped together with its own !else and
    // !endif. Were that !else paired with the outer !if, "b" would be added and nosuch-command
    // would fail the script. "!iffy" is taken as !if, so the last block adds "d" after the "c".
    ASSERT_EQ(run_macro("set %out \"\"\n"
                        "!if FALSE\n"
                        "  !if TRUE\n"
                        "    set %out &cat %out a\n"
                        "  !else\n"
                        "    set %out &cat %out b\n"
                        "  !endif\n"
                        "  nosuch-command\n"
                        "!else\n"
                        "  set %out &cat %out c\n"
                        "!endif\n"
                        "!iffy TRUE\n"
                        "  set %out &cat %out d\n"
                        "!endif\n"),
              Status::True);
    EXPECT_EQ(var("out"), "cd");
}

TEST_F(MacroTest, LoopsBreakOnlyTheInnermost)
{
    // The inner loop has no end but its !break, reached when %j is 2, inside an !if. Three outer
    // passes each append that 2, giving "222". A !break that left the outer loop as well would
    // stop with %i at 1 and %log empty.
    ASSERT_EQ(run_macro("set %i 0\n"
                        "set %log \"\"\n"
                        "!while &less %i 3\n"
                        "  set %i &add %i 1\n"
                        "  set %j 0\n"
                        "  !while TRUE\n"
                        "    set %j &add %j 1\n"
                        "    !if &equal %j 2\n"
                        "      !break\n"
                        "    !endif\n"
                        "  !endwhile\n"
                        "  set %log &cat %log %j\n"
                        "!endwhile\n"
                        "!while FALSE\n"
                        "  set %log never\n"
                        "!endwhile\n"),
              Status::True);
    EXPECT_EQ(var("i"), "3");
    EXPECT_EQ(var("log"), "222");
}

TEST_F(MacroTest, GotoFindsLabelsByTheirStart)
{
    // "!goto loop" lands on "*loops", since a label need only begin with the name given. The jump
    // is taken while %n is 1 to 4 and falls through at 5.
    ASSERT_EQ(run_macro("set %n 0\n"
                        "*loops\n"
                        "set %n &add %n 1\n"
                        "!if &less %n 5\n"
                        "  !goto loop\n"
                        "!endif\n"),
              Status::True);
    EXPECT_EQ(var("n"), "5");

    // An indented label is not found: the star has to be the first character of its line.
    EXPECT_EQ(run_macro("  *x\n!goto x\n"), Status::False);
    EXPECT_TRUE(filed(term, "%No such label in < [test]> at line 2"));
    EXPECT_TRUE(ed.loop.macro_error_pending);
}

TEST_F(MacroTest, BadStructureRunsNothing)
{
    struct Case {
        const char* text;
        const char* report;
    } cases[] = {
        {"set %a 1\n!endwhile\n", "%!ENDWHILE with no preceding !WHILE in < [test]> at line 2"},
        {"set %a 1\n!while TRUE\n", "%!WHILE with no matching !ENDWHILE in < [test]> at line 3"},
        {"set %a 1\n!break\n", "%!BREAK outside of any !WHILE loop in < [test]> at line 2"},
        {"set %a 1\n!bogus\n", "%Unknown Directive in < [test]> at line 2"},
    };
    for (const Case& c : cases) {
        // Without this, a report left by an earlier case could satisfy the search for this one.
        term.message_history.clear();
        ed.macro.global_table()->slots[0].value.reset();
        EXPECT_EQ(run_macro(c.text), Status::False) << c.text;
        EXPECT_TRUE(filed(term, c.report)) << c.text;
    }
    EXPECT_EQ(buffer("[test]")->exec_count, 0);
}

TEST_F(MacroTest, FailuresReportEveryCallingLine)
{
    EXPECT_EQ(run_macro("store-procedure inner\n"
                        "nosuch-command\n"
                        "!endm\n"
                        "set %before 1\n"
                        "inner\n"
                        "set %after 1\n"),
              Status::False);
    EXPECT_TRUE(filed(term, "[No such function]"));
    EXPECT_TRUE(filed(term, "%Macro Failed in < [inner]> at line 1"));
    EXPECT_TRUE(filed(term, "%Macro Failed in < [test]> at line 5"));
    EXPECT_EQ(var("before"), "1");
    EXPECT_EQ(var("after"), "ERROR");
    EXPECT_FALSE(ed.vars.status);
}

TEST_F(MacroTest, CommandLinesTakeANumericArgument)
{
    insert_string(ed, "abcdefgh");
    ed.current_window()->dot_offset = 0;
    // A leading number is the command's argument: the point goes from 0 to 4.
    EXPECT_EQ(run_command_line(ed, "4 forward-character"), Status::True);
    EXPECT_EQ(ed.current_window()->dot_offset, 4);
    EXPECT_EQ(run_command_line(ed, "set %n 3"), Status::True);
    // The argument may also come from a variable: 3 back from 4 leaves the point at 1.
    EXPECT_EQ(run_command_line(ed, "%n backward-character"), Status::True);
    EXPECT_EQ(ed.current_window()->dot_offset, 1);
    // A leading minus does not start an argument, so "-4" is looked up as a command name and not
    // found.
    EXPECT_EQ(run_command_line(ed, "-4 forward-character"), Status::False);
    EXPECT_EQ(message(), "[No such function]");
    // With an argument and no value on the line, set stores the argument.
    EXPECT_EQ(run_command_line(ed, "5 set %q"), Status::True);
    EXPECT_EQ(var("q"), "5");
}

TEST_F(MacroTest, LocalsHideGlobalsUntilTheProcedureEnds)
{
    // While p runs, its own %x hides the global one: %seen copies "inner", and the global %x is
    // untouched afterwards. %y is not declared local, so the assignment makes it global and it
    // outlives the call.
    ASSERT_EQ(run_macro("set %x global\n"
                        "store-procedure p\n"
                        "local %x\n"
                        "set %x inner\n"
                        "set %y made\n"
                        "set %seen %x\n"
                        "!endm\n"
                        "p\n"
                        "store-procedure q\n"
                        "execute-command-line \"local %z\"\n"
                        "!endm\n"),
              Status::True);
    EXPECT_EQ(var("x"), "global");
    EXPECT_EQ(var("y"), "made");
    EXPECT_EQ(var("seen"), "inner");
    // q declares no locals, so its table has no slot for one.
    EXPECT_EQ(run_command_line(ed, "q"), Status::False);
    EXPECT_TRUE(filed(term, "%No such variable as '%z'"));
    // Only the global table is left, so a procedure that fails also gives up its table.
    EXPECT_EQ(ed.macro.tables.size(), 1u);
}

TEST_F(MacroTest, VariableCommands)
{
    // &ind takes the name to assign from the value of %name, so the 9 goes to %target and %name
    // keeps its text. A variable made by global starts out empty, which reads differently from one
    // that does not exist.
    ASSERT_EQ(run_macro("set %name \"%target\"\n"
                        "set &ind %name 9\n"
                        "global %g\n"
                        "display %target\n"),
              Status::True);
    EXPECT_EQ(var("target"), "9");
    EXPECT_EQ(var("g"), "");
    EXPECT_EQ(message(), "%target = 9");
    EXPECT_EQ(run_command_line(ed, "display %nope"), Status::False);
    EXPECT_EQ(message(), "%No such variable as '%nope'");
    EXPECT_EQ(run_command_line(ed, "set $nosuch 1"), Status::False);
    EXPECT_EQ(run_command_line(ed, "set %e ERROR"), Status::False) << "stored, but reported as a failure";
    EXPECT_EQ(var("e"), "ERROR");
}

// A host without menus takes bindings to menus and ignores them (start-up
// files run anywhere), but no path names a menu there to remove.
// A host without menus of its own keeps the menus the editor draws: items
// are added and removed at menu paths there as in a window's menu bar.
TEST_F(MacroTest, MenuCommandsChangeTheMenusTheEditorDraws)
{
    // The leading ">" starts the path at the top of the menus. &Tools does not exist yet, so the
    // binding creates it as the last menu and puts &Store in it.
    EXPECT_EQ(run_command_line(ed, "bind-to-menu save-file \">&Tools>&Store\""), Status::True);
    ASSERT_FALSE(ed.menus.root.items.empty());
    // This refers into the list of menus, so it is used only until the next menu command, which
    // may change that list.
    const MenuNode& tools = ed.menus.root.items.back();
    EXPECT_EQ(tools.text, "&Tools");
    ASSERT_EQ(tools.items.size(), 1u);
    EXPECT_EQ(tools.items[0].text, "&Store");
    EXPECT_EQ(tools.items[0].command, find_command("save-file"));
    // Relative to where the last binding left off: after "&Store".
    EXPECT_EQ(run_command_line(ed, "bind-to-menu undo \"&Back\""), Status::True);
    ASSERT_EQ(ed.menus.root.items.back().items.size(), 2u);
    EXPECT_EQ(ed.menus.root.items.back().items[1].text, "&Back");
    // An existing item cannot be bound again, nor a malformed path used.
    EXPECT_EQ(run_command_line(ed, "bind-to-menu undo \">&Tools>&Store\""), Status::BadMenu);
    EXPECT_EQ(message(), "[Incorrect menu]");
    EXPECT_EQ(run_command_line(ed, "bind-to-menu undo \">&Tools>x@z\""), Status::BadMenu);
    EXPECT_EQ(run_command_line(ed, "unbind-menu \">&Nosuchmenu\""), Status::False);
    EXPECT_EQ(message(), "[Incorrect menu]");
    EXPECT_EQ(run_command_line(ed, "unbind-menu \">&Tools>&Store\""), Status::True);
    EXPECT_EQ(ed.menus.root.items.back().items.size(), 1u);
    EXPECT_EQ(run_command_line(ed, "unbind-menu \">&Tools>&Store\""), Status::False);
    // &Back is still in the menu: removing a menu takes its items along, and &Help is the last one
    // again.
    EXPECT_EQ(run_command_line(ed, "unbind-menu \">&Tools\""), Status::True);
    EXPECT_EQ(ed.menus.root.items.back().text, "&Help");
}

TEST_F(MacroTest, BufferTokensReadLineByLine)
{
    // Each #data token yields the line at that buffer's own point and moves on to the next, so the
    // point has to be set to the start first. Past the last line the token keeps giving "<END>"
    // instead of failing, which lets a loop test for it.
    Buffer* data = macro_buffer("one\ntwo", "data");
    data->dot_line = data->first_line();
    data->dot_offset = 0;
    ASSERT_EQ(run_macro("set %a #data\nset %b #data\nset %c #data\nset %d #data\n"), Status::True);
    EXPECT_EQ(var("a"), "one");
    EXPECT_EQ(var("b"), "two");
    EXPECT_EQ(var("c"), "<END>");
    EXPECT_EQ(var("d"), "<END>");
}

TEST_F(MacroTest, ProceduresRepeatUntilTheFirstFailure)
{
    // Three runs bring %c to 3. Of the nine asked for next, the first makes it 4 and the second
    // makes it 5 and fails, so the other seven do not happen. !force hides that failure, and the
    // script as a whole still returns True.
    ASSERT_EQ(run_macro("store-procedure inc\n"
                        "set %c &add %c 1\n"
                        "!if &equal %c 5\n"
                        "  nosuch-command\n"
                        "!endif\n"
                        "!endm\n"
                        "set %c 0\n"
                        "3 execute-procedure inc\n"
                        "set %three %c\n"
                        "!force 9 run inc\n"),
              Status::True);
    EXPECT_EQ(var("three"), "3");
    EXPECT_EQ(var("c"), "5");
    EXPECT_EQ(run_command_line(ed, "execute-procedure nothing"), Status::False);
    EXPECT_EQ(message(), "No such procedure");
}

// The last line names no command, yet the script returns True, because !force discards the failure
// of what it runs.
TEST_F(MacroTest, ForceRunsTheRestOfItsLineShortOrLong)
{
    // The short one fits in the line's own storage, which the run reuses.
    ASSERT_EQ(run_macro("!force set %a 1\n!force set %b \"a value that does not fit\"\n!force nosuch-command"),
              Status::True);
    EXPECT_EQ(var("a"), "1");
    EXPECT_EQ(var("b"), "a value that does not fit");
}

TEST_F(MacroTest, RedefiningARunningProcedureIsRefused)
{
    // It is the final call that fails: self is running when its first line asks to store self
    // again, which would replace the lines being executed.
    EXPECT_EQ(run_macro("store-procedure self\n"
                        "store-procedure self\n"
                        "!endm\n"
                        "!endm\n"
                        "self\n"),
              Status::False);
    EXPECT_TRUE(filed(term, "Can not create macro"));
}

TEST_F(MacroTest, RecursionIsBounded)
{
    // The procedure calls itself with no condition, so only the nesting limit ends it. The failure
    // has to unwind every level: depth returns to 0 and only the global table remains.
    EXPECT_EQ(run_macro("store-procedure down\ndown\n!endm\ndown\n"), Status::False);
    EXPECT_EQ(ed.macro.depth, 0);
    EXPECT_EQ(ed.macro.tables.size(), 1u);
}

TEST_F(MacroTest, HooksThatFireThemselvesAreBounded)
{
    // Each setup makes a hook do what fires it again: a buffer switch from a buffer hook, two
    // hooks that trigger each other, or a newline while wrapping at column 2.
    const struct {
        const char* setup;
        const char* keys;
    } cases[] = {
        {"set $bufhook next-buffer", "^XX"},
        {"set $exbhook next-buffer", "^XX"},
        {"set $exbhook next-buffer\nset $bufhook previous-buffer", "^XX"},
        {"set $wraphook newline\nadd-mode WRAP\nset $fillcol 2", "abcd SPC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        // A second buffer gives next-buffer and previous-buffer somewhere to go.
        find_buffer(ed, "other", true, 0);
        term.message_history.clear();
        ASSERT_EQ(run_macro(c.setup), Status::True);
        run(c.keys);
        EXPECT_TRUE(filed(term, "%Macros nested too deeply"));
        EXPECT_EQ(ed.macro.depth, 0);
        // The cases share one editor, so the hooks get harmless commands and WRAP goes off;
        // otherwise they would fire during the next case.
        run_macro("set $bufhook nop\nset $exbhook nop\nset $wraphook wrap-word\ndelete-mode WRAP");
    }
}

TEST_F(MacroTest, DeeplyNestedFunctionsFailTheLine)
{
    // Builds a prefix expression in which every &add takes 1 and the result of the next, so its
    // value is depth + 1: nested_adds(3) ends in "&add 1 &add 1 &add 1 1", which is 4.
    auto nested_adds = [](int depth) {
        std::string line = "set %a";
        for (int i = 0; i < depth; ++i)
            line += " &add 1";
        return line + " 1";
    };
    EXPECT_EQ(run_command_line(ed, nested_adds(100)), Status::True);
    EXPECT_EQ(var("a"), "101");
    // Too much nesting returns Abort rather than False, and the assignment is not made, so %a
    // keeps 101 from the line before.
    EXPECT_EQ(run_command_line(ed, nested_adds(20000)), Status::Abort);
    EXPECT_TRUE(filed(term, "%Expression nested too deeply"));
    EXPECT_EQ(var("a"), "101");
    // The depth has to return to 0 after the abort, or later lines would start with part of the
    // limit used up.
    EXPECT_EQ(ed.macro.eval_depth, 0);
    // A directive's condition fails its line the same way.
    std::string deep_if = nested_adds(20000);
    // The six characters replaced are "set %a", which turns the same expression into a condition.
    deep_if.replace(0, 6, "!if");
    EXPECT_EQ(run_macro(deep_if + "\nset %a 0\n!endif"), Status::Abort);
    EXPECT_TRUE(filed(term, "%Macro Failed in < [test]> at line 1"));
    EXPECT_EQ(var("a"), "101");
    EXPECT_EQ(run_command_line(ed, nested_adds(3)), Status::True) << "the next line evaluates again";
    EXPECT_EQ(var("a"), "4");
}

TEST_F(MacroTest, EditorVariablesReadAndWrite)
{
    // Each row writes a value and gives what is read back. Values out of range are adjusted, as
    // when $fcol takes -3 and reads 0, while an unknown colour or a write to $version changes
    // nothing. Order matters: the PINK row expects the LBLUE left by the row before it.
    struct Case {
        const char* name;
        const char* write;
        const char* read;
    } cases[] = {
        {"$hilight", "-5", "0"},  {"$hilight", "17", "255"}, {"$hilight", "16", "16"}, {"$hjump", "0", "1"},
        {"$ssave", "7", "2"},     {"$searchpnt", "3", "0"},  {"$seed", "-9", "9"},      {"$fillcol", "60", "60"},
        {"$discmd", "Fred", "FALSE"}, {"$hardtab", "-1", "8"}, {"$fcol", "-3", "0"},   {"$deskcolor", "lblue", "LBLUE"},
        {"$deskcolor", "PINK", "LBLUE"}, {"$version", "9", "4.00"}, {"$sterm", "^M", "^M"}, {"$wraphook", "", ""},
    };
    for (const Case& c : cases) {
        // The call returns true even when the value is adjusted or ignored, so only reading it
        // back shows what happened.
        EXPECT_EQ(set_variable_by_name(ed, c.name, c.write), true) << c.name;
        EXPECT_EQ(eval(c.name), c.read) << c.name << " <- " << c.write;
    }
    // The table left $discmd FALSE, and a message is checked further down.
    ed.vars.discmd = true;

    Buffer* b = ed.current_buffer();
    b->flags = BUF_TRUNCATED;
    set_variable_by_name(ed, "$cbflags", "7");
    EXPECT_EQ(b->flags, BUF_TRUNCATED | BUF_HIDDEN | BUF_CHANGED);
    EXPECT_EQ(eval("$pagelen"), std::to_string(ed.term.rows + 1));

    // The "\r" breaks the line, so the buffer holds two.
    insert_string(ed, "first\rsecond");
    EXPECT_EQ(run_command_line(ed, "set $curline 1"), Status::True);
    EXPECT_EQ(eval("$line"), "first");
    EXPECT_EQ(run_command_line(ed, "set $line \"new text\""), Status::True);
    EXPECT_EQ(text(), "new text\nsecond");
    EXPECT_EQ(eval("$curline"), "1");
    // 78 is the character code of "N", which replaces the "n" at the point; setting $line left the
    // point at the start of the line.
    EXPECT_EQ(run_command_line(ed, "set $curchar 78"), Status::True);
    EXPECT_EQ(text(), "New text\nsecond");
    EXPECT_EQ(eval("$lwidth"), "8");
    EXPECT_EQ(eval("$region"), "ERROR");
    EXPECT_EQ(message(), "No mark set in this window");
    run_command_line(ed, "set-mark");
    run_command_line(ed, "set $curline 2");
    EXPECT_EQ(eval("$region"), "New text\r") << "point to mark in text order";
}

TEST_F(MacroTest, WindowRowIsTheOneTheNextUpdateShows)
{
    // A move can put the point outside the lines shown, and the window is only reframed at the
    // next update. $cwline read in between must already give the row that update will choose.
    for (int i = 1; i <= 100; ++i)
        insert_string(ed, "line " + std::to_string(i) + "\r");
    const struct {
        const char* move; // from line 50 shown on its window
        const char* cwline; // "" to read only
    } cases[] = {
        {"set $curline 90", ""},  // below the window
        {"set $curline 5", ""},   // above it
        {"set $curline 52", ""},  // still in it
        {"1 redraw-display", ""}, // a frame asked for
        {"set $curline 90", "3"},
        {"set $curline 5", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        run_command_line(ed, "set $curline 50");
        update_display(ed, 1);
        ASSERT_EQ(run_command_line(ed, c.move), Status::True);
        if (*c.cwline) {
            ASSERT_EQ(run_command_line(ed, std::string("set $cwline ") + c.cwline), Status::True);
        }
        std::string before = eval("$cwline");
        std::string line = eval("$curline");
        update_display(ed, 1);
        EXPECT_EQ(before, eval("$cwline"));
        EXPECT_EQ(line, eval("$curline"));
        // Agreement before and after the update is not enough here: both could be the same wrong
        // row, so the row is also compared with the one asked for.
        if (*c.cwline) {
            EXPECT_EQ(before, c.cwline);
        }
    }
}

TEST_F(MacroTest, HooksBindCommandsAndProcedures)
{
    // A hook is given a procedure by its bare name but reads back in brackets, while a command
    // reads back as it is, so the two kinds can be told apart. An unknown name leaves the hook as
    // it was, and set still returns True; only the message tells.
    macro_buffer("set %ran 1", "[onkey]");
    EXPECT_EQ(run_command_line(ed, "set $cmdhook onkey"), Status::True);
    EXPECT_EQ(eval("$cmdhook"), "[onkey]");
    run_hook(ed, HOOK_CMD);
    EXPECT_EQ(var("ran"), "1");
    EXPECT_EQ(run_command_line(ed, "set $cmdhook no-such-thing"), Status::True);
    EXPECT_EQ(message(), "[No such function]");
    EXPECT_EQ(eval("$cmdhook"), "[onkey]");
    EXPECT_EQ(run_command_line(ed, "set $cmdhook forward-character"), Status::True);
    EXPECT_EQ(eval("$cmdhook"), "forward-character");
}

TEST_F(MacroTest, ListingsOfVariablesAndFunctions)
{
    // The only user variable, so it comes first under its heading. In the listing, names are
    // padded to 14 columns before the value.
    run_command_line(ed, "set %mine value");
    ASSERT_EQ(run_command_line(ed, "describe-variables"), Status::True);
    std::string list = text("Variable list");
    EXPECT_NE(list.find("$abbell       FALSE\n$abcap"), std::string::npos);
    EXPECT_NE(list.find("\n\n----- Global User Variables -----\n%mine         value"), std::string::npos);
    ASSERT_EQ(run_command_line(ed, "describe-functions"), Status::True);
    std::string functions = text("Function list");
    // The first 14 characters are two whole names and the "&" of a third, and the last 7 are
    // "&xlate" with its line end, so this checks both ends of the list and its order.
    EXPECT_EQ(functions.substr(0, 14), "&abbrev\n&abs\n&");
    EXPECT_EQ(functions.substr(functions.size() - 7), "&xlate\n");
}

TEST_F(MacroTest, DebuggerStepsAndAborts)
{
    ed.vars.debug = true;
    term.keys("SPC SPC ^G");
    EXPECT_EQ(run_macro("set %a 1\nset %b 2\n"), Status::False);
    EXPECT_EQ(var("a"), "1");
    EXPECT_EQ(var("b"), "ERROR");
    EXPECT_TRUE(filed(term, "[Macro aborted] in < [test]> at line 2"));

    // Stepping over a call runs the procedure untraced; the next line is traced again.
    macro_buffer("set %in 1\nset %in 2", "[quiet]");
    term.keys("s SPC SPC");
    EXPECT_EQ(run_macro("quiet\nset %z 1\n"), Status::True);
    EXPECT_EQ(var("in"), "2");
    EXPECT_EQ(var("z"), "1");
    // All the keys were used, so tracing did come back after quiet; had it stayed off, some would
    // be left in the queue.
    EXPECT_EQ(term.pending_input(), 0u);
    EXPECT_TRUE(ed.vars.debug);
}

TEST_F(MacroTest, PromptTokensAskAtTheKeyboard)
{
    term.keys("bob RET ^G");
    EXPECT_EQ(eval("@\"Name: \""), "bob");
    EXPECT_EQ(eval("@\"Again: \""), "<none>") << "an aborted reply";
}

TEST_F(MacroTest, BuffersRunAsMacros)
{
    // Unlike a procedure, the buffer is named without brackets. The argument 2 repeats it, taking
    // %ran from 0 to 2.
    macro_buffer("set %ran &add %ran 1", "script");
    run_command_line(ed, "set %ran 0");
    EXPECT_EQ(run_command_line(ed, "2 execute-buffer script"), Status::True);
    EXPECT_EQ(var("ran"), "2");
    EXPECT_EQ(run_command_line(ed, "execute-command-line \"set %ran 9\""), Status::True);
    EXPECT_EQ(var("ran"), "9");
}

TEST_F(MacroTest, CommandLinesTypedAtTheKeyboard)
{
    // With no line given, the command prompts for one, and the "\r" typed next ends the reply.
    term.keys("M-x execute-command-line RET");
    type("set %a &add 1 2\r");
    EXPECT_EQ(var("a"), "3");
    term.keys("M-x execute-command-line RET");
    type("nosuch-command\r");
    EXPECT_EQ(message(), "[No such function]");
    // The flag is down again even though the last line failed.
    EXPECT_FALSE(ed.macro.from_macro);
}

// Gives each test its own directory, made after the base set-up and deleted with its contents at
// the end, so files from one test cannot be found by another.
class MacroFileTest : public MacroTest {
protected:
    void SetUp() override
    {
        MacroTest::SetUp();
        dir = kavro::testing::make_temp_dir("kavro-macro-");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& content)
    {
        std::string path = (dir / name).string();
        // Binary mode keeps "\n" as written on every platform. The stream is a temporary, so the
        // file is closed and complete before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    fs::path dir;
};

TEST_F(MacroFileTest, FilesRunInATemporaryBufferKeptOnlyAfterAFailure)
{
    write("good.cmd", "set %f done\n");
    write("bad.cmd", "set %g 1\nnosuch-command\n");
    // The name is given without ".cmd" and still finds good.cmd. The buffer is named after the
    // file and is gone after a success; after a failure it stays, in view mode, so the line named
    // in the report can still be looked up.
    EXPECT_EQ(run_command_line(ed, "execute-file " + (dir / "good").string()), Status::True);
    EXPECT_EQ(var("f"), "done");
    EXPECT_EQ(buffer("good.cmd"), nullptr);
    EXPECT_EQ(run_command_line(ed, "source " + (dir / "bad.cmd").string()), Status::False);
    ASSERT_NE(buffer("bad.cmd"), nullptr);
    EXPECT_TRUE(buffer("bad.cmd")->modes & MODE_VIEW);
    EXPECT_TRUE(filed(term, "%Macro Failed in < bad.cmd> at line 2"));
    EXPECT_EQ(run_command_line(ed, "execute-file " + (dir / "none").string()), Status::False);
}

} // namespace
} // namespace kavro::testing

namespace kavro::testing {
namespace {

TEST_F(MacroFileTest, StartUpFileRunsBeforeTheFirstKey)
{
    write("kavro.rc", "set $fillcol 60\n"
                      "store-procedure greet\n"
                      "insert-string hello\n"
                      "!endm\n"
                      "execute-named-command &cat \"for\" \"ward-word\"\n");
    // HOME has to point at the directory, and the file has to be there, before start(), which runs
    // it. The procedure it stores can then be called from the keyboard.
    term.environment = {{"HOME", dir.string()}};
    start();
    EXPECT_EQ(ed.vars.fillcol, 60);
    run("M-x execute-procedure RET greet RET");
    EXPECT_EQ(text(), "hello");
}

} // namespace
} // namespace kavro::testing
