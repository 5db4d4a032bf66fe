#include <gtest/gtest.h>

#include "app/command_loop.h"
#include "macro/exec.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

// Records the argument it was given, as "f n", in $rval.
Status probe(Editor& ed, bool f, int n)
{
    ed.vars.rval = std::to_string(f) + " " + std::to_string(n);
    return Status::True;
}

class CommandLoopTest : public EditorTest {
protected:
    void SetUp() override
    {
        start();
        add_binding(ed, KEY_ALT | 'P', probe);
    }
    std::string argument_of(const std::string& keys)
    {
        ed.vars.rval = "";
        run(keys + " A-P");
        return ed.vars.rval;
    }
};

TEST_F(CommandLoopTest, UniversalArgumentArithmetic)
{
    struct Case {
        const char* keys;
        const char* arg;
    } cases[] = {
        {"", "0 1"},
        {"^U", "1 4"},
        {"^U ^U", "1 16"},
        {"^U 5", "1 5"},
        {"^U 1 2", "1 12"},
        {"^U -", "1 -1"},
        {"^U - 5", "1 -5"},
        {"^U ^U 3", "1 3"},
        {"^U 0", "1 0"},
        {"^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U", "1 1073741824"},
        {"^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U ^U", "1 1"}, // 4n no longer has the sign of n
        {"^U 9 9 9 9 9 9 9 9 9 9 9 9", "1 999999999"},              // digits past the range are dropped
        {"M-5", "1 5"},
        {"M-1 2", "1 12"},
        {"M--", "1 0"},
        {"M-- 3", "1 -3"},
        {"^U 3 ^X", ""}, // the argument waits for the key after the prefix
    };
    for (const Case& c : cases)
        EXPECT_EQ(argument_of(c.keys), c.arg) << c.keys;
}

TEST_F(CommandLoopTest, ArgumentReportsOnTheMessageLine)
{
    std::vector<std::string> reports;
    term.on_message = [&](const std::string& m) {
        if (m.rfind("Arg", 0) == 0)
            reports.push_back(m);
    };
    run("^U - 5 ^G");
    reports.resize(3);
    EXPECT_EQ(reports, (std::vector<std::string>{"Arg: 4", "Arg: -1", "Arg: -5"}));
    EXPECT_EQ(message(), "[Aborted]");
}

TEST_F(CommandLoopTest, PrefixArgumentReachesTheCommandAfterThePrefix)
{
    add_binding(ed, KEY_CTLX | 'P', probe);
    add_binding(ed, KEY_META | 'P', probe);
    ed.vars.rval = "";
    run("^U 3 ^X p");
    EXPECT_EQ(ed.vars.rval, "1 3");
    run("ESC p"); // lower case after the prefix is the upper-case key
    EXPECT_EQ(ed.vars.rval, "0 1");
}

TEST_F(CommandLoopTest, SelfInsertHonoursTheArgument)
{
    run("a ^U 3 b M-2 c");
    EXPECT_EQ(text(), "abbbcc");
    run("M-- x ^U 0 y");
    EXPECT_EQ(text(), "abbbcc");
    run("^U 5 -"); // the "-" after digits ends the argument and is inserted
    EXPECT_EQ(text(), "abbbcc-----");
}

TEST_F(CommandLoopTest, OverwriteModeReplacesAndKeepsTabsBeforeTheirLastColumn)
{
    type("abc\tz");
    ed.current_buffer()->modes |= MODE_OVER;
    TextWindow* w = ed.current_window();
    w->dot_offset = 0;
    run("X");
    EXPECT_EQ(text(), "Xbc\tz"); // replaced
    w->dot_offset = 3;
    run("Y"); // column 3, the tab reaches to column 7: typed before it
    EXPECT_EQ(text(), "XbcY\tz");
    run("^U 3 Q"); // columns 4, 5, 6: still before the tab
    EXPECT_EQ(text(), "XbcYQQQ\tz");
    run("R"); // column 7 is the tab's last column: the tab goes
    EXPECT_EQ(text(), "XbcYQQQRz");
    w->dot_offset = w->dot_line->used;
    run("E N D"); // at the end of the line, characters are added
    EXPECT_EQ(text(), "XbcYQQQRzEND");
}

TEST_F(CommandLoopTest, MetaDigitBoundToACommandRunsIt)
{
    add_binding(ed, KEY_META | '5', probe);
    ed.vars.rval = "";
    run("M-5 x");
    EXPECT_EQ(ed.vars.rval, "0 1");
    EXPECT_EQ(text(), "x");
}

TEST_F(CommandLoopTest, UnboundControlKeyRingsAndReports)
{
    unbind_code(ed, KEY_CTRL | 'B');
    int bells = term.bells;
    run("^B");
    EXPECT_EQ(term.bells, bells + 1);
    EXPECT_EQ(message(), "[Key not bound]");
}

TEST_F(CommandLoopTest, KeyboardMacroRecordsAndPlays)
{
    run("^X( a b ^X) ^U 3 ^XE");
    EXPECT_EQ(text(), "abababab");
    run("^XE ^X) ^X(");
    EXPECT_EQ(message(), "[Start macro]");
    run("^X(");
    EXPECT_EQ(message(), "%Macro already active");
    run("^X) ^X)");
    EXPECT_EQ(message(), "%Macro not active");
    run("^U 0 ^XE");
    EXPECT_EQ(ed.kbd.mode, KBD_STOP);
}

TEST_F(CommandLoopTest, AKeyThatEndsAPagedListingRunsOnceInAKeyboardMacro)
{
    // list-buffers pages its listing; the key that ends it runs as a command.
    run("^X( ^X^B x ^X) ^XE");
    EXPECT_EQ(text(), "xx");
    run("^U 2 ^XE");
    EXPECT_EQ(text(), "xxxx");
}

TEST_F(CommandLoopTest, KeyboardMacroStopsRecordingWhenFull)
{
    run("^X(");
    type(std::string(5000, 'x'));
    EXPECT_EQ(ed.kbd.mode, KBD_STOP);
    EXPECT_EQ(ed.kbd.end, KBD_MAX - 1);
    EXPECT_GE(term.bells, 1);
    EXPECT_EQ(text().size(), 5000u); // typing went on
    run("^XE");
    EXPECT_EQ(text().size(), 5000u + 4095u);
}

TEST_F(CommandLoopTest, ExitAsksAboutModifiedBuffersAndHonoursTheExitHook)
{
    run("x ^X^C");
    EXPECT_FALSE(exited());
    ASSERT_EQ(term.questions.size(), 1u);
    EXPECT_EQ(term.questions[0], "Modified buffers exist. Leave anyway");
    term.answer(true);
    run("^X^C");
    EXPECT_TRUE(exited());
    EXPECT_EQ(exit_status(), 0);
}

TEST_F(CommandLoopTest, ExitWithArgumentLeavesAtOnceWithThatStatus)
{
    run("x ^U 3 ^X^C");
    EXPECT_TRUE(exited());
    EXPECT_EQ(exit_status(), 3);
    EXPECT_TRUE(term.questions.empty());
}

// An exit hook that clears the exit bit keeps the editor running.
Status cancel_exit(Editor& ed, bool, int)
{
    ed.vars.gflags &= ~GFLAG_EXIT;
    return Status::True;
}

TEST_F(CommandLoopTest, ExitHookCanCancel)
{
    ed.bindings.hooks[HOOK_EXIT] = KeyBinding{0, BIND_COMMAND, cancel_exit, nullptr};
    run("^U 2 ^X^C a");
    EXPECT_FALSE(exited());
    EXPECT_EQ(text(), "a");
    ed.bindings.hooks[HOOK_EXIT] = KeyBinding{0, BIND_COMMAND, nop, nullptr};
    run("^U 2 ^X^C");
    EXPECT_TRUE(exited());
    EXPECT_EQ(exit_status(), 2);
}

TEST_F(CommandLoopTest, AnArgumentLimitCutsKeyAndMacroArguments)
{
    ed.loop.argument_limit = 5;
    EXPECT_EQ(argument_of("^U 1 0 0"), "1 5");
    EXPECT_EQ(argument_of("M-- 9 9"), "1 -5");
    EXPECT_EQ(argument_of("^U 3"), "1 3");
    run("^U 1 0 0 x");
    EXPECT_EQ(text(), "xxxxx");
    EXPECT_EQ(run_command_line(ed, "100 insert-space"), Status::True);
    EXPECT_EQ(text(), "xxxxx     ");
}

TEST_F(CommandLoopTest, RefusalsRingAndReport)
{
    EXPECT_EQ(refuse_view_mode(ed), Status::False);
    EXPECT_EQ(message(), "[Key illegal in VIEW mode]");
    EXPECT_EQ(refuse_restricted(ed), Status::False);
    EXPECT_EQ(message(), "[That command is RESTRICTED]");
    EXPECT_EQ(term.bells, 2);
}

TEST_F(CommandLoopTest, GetKeyDecodesTheInputShapes)
{
    term.raw(std::string("\0\x10\x05\x07" "a", 5));
    EXPECT_EQ(get_key(ed), KEY_MOUSE | 'a');
    EXPECT_EQ(ed.vars.xpos, 5);
    EXPECT_EQ(ed.vars.ypos, 7);
    // Ctrl+@ is the key that "^@" names, so that a binding of it is found.
    term.raw(std::string(3, '\0'));
    EXPECT_EQ(get_key(ed), text_to_key("^@"));
    term.raw(std::string("\x1b\0\0\0", 4));
    EXPECT_EQ(get_command_key(ed), text_to_key("M-^@"));
    term.raw("\x7f\x01");
    EXPECT_EQ(get_key(ed), KEY_CTRL | '?');
    EXPECT_EQ(get_key(ed), KEY_CTRL | 'A');
    // A pushed-back code comes first, then the terminal again.
    term.raw("b");
    push_back_terminal_code(ed, 'z');
    EXPECT_EQ(get_key(ed), 'z');
    EXPECT_EQ(get_key(ed), 'b');
    term.keys("^X f");
    EXPECT_EQ(get_command_key(ed), KEY_CTLX | 'F');
}

} // namespace
} // namespace kavro::testing
