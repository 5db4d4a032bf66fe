// The real kavro in a pseudo-terminal.
#include <gtest/gtest.h>

#include "app/default_bindings.h"
#include "e2e/pty_fixture.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "host/headless/headless_terminal.h"

namespace kavro::e2e {
namespace {

// Drives the editor through its terminal: a test puts files in a temporary directory, starts the
// program, sends raw key bytes and waits until the modelled screen shows the effect. Those waits
// keep the two processes in step, so a key that depends on an earlier result goes out after that
// result is visible. Tests that end the program collect its wait status first and then look at
// what it left behind, such as saved bytes, restored terminal modes and closing escape sequences.
// Expected key names come from a second, headless editor inside the test process.
class TerminalSession : public PtyTest {};

TEST_F(TerminalSession, TypeSaveAndLeaveRestoresTheTerminal)
{
    dir.write("notes.txt", "first line\n");
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_text("first line")) << s->screen.text();
    s->send("hello");
    ASSERT_TRUE(s->wait_text("hellofirst line")) << s->screen.text();
    s->send("\x18\x13");
    ASSERT_TRUE(s->wait_text("[Wrote 1 line]")) << s->screen.text();
    s->send("\x18\x03");
    int status = s->wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("notes.txt"), "hellofirst line\n");
    EXPECT_TRUE(same_modes(s->before, s->after));
    for (const char* mode : {"\x1b[?1049", "\x1b[?2004"}) { // the alternate screen, bracketed paste
        EXPECT_NE(s->output().find(std::string(mode) + "h"), std::string::npos) << mode;
        // The final "h" switches a mode on and "l" switches it off, so both must occur somewhere
        // in the output.
        EXPECT_NE(s->output().rfind(std::string(mode) + "l"), std::string::npos) << mode;
    }
}

TEST_F(TerminalSession, LeavingWithUnsavedChangesAsks)
{
    dir.write("notes.txt", "text\n");
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_text("text")) << s->screen.text();
    s->send("x\x18\x03");
    ASSERT_TRUE(s->wait_for(message_is("Modified buffers exist. Leave anyway ? (y/n)"))) << s->screen.text();
    // The question must survive a key that is neither y nor n; the "n" that follows then has to
    // cancel it.
    s->send("q"); // not an answer: asked on
    s->send("n");
    // An empty message line shows that the question is gone, so the next ^X^C asks afresh and its
    // "y" is taken as the answer.
    ASSERT_TRUE(s->wait_for(message_is(""))) << s->screen.text();
    s->send("\x18\x03y");
    int status = s->wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("notes.txt"), "text\n");
    EXPECT_TRUE(same_modes(s->before, s->after));
}

TEST_F(TerminalSession, AFailedCleanUpStillRestoresTheTerminal)
{
    dir.write("notes.txt", "text\n");
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_text("text")) << s->screen.text();
    // A directory in place of the lock file cannot be removed, so releasing the locks fails.
    std::filesystem::remove(dir.file("_xlk/notes.txt"));
    // The entry inside matters: an empty directory could still be deleted by a plain remove. The
    // lock file has to go first, because a directory cannot be created over a regular file.
    std::filesystem::create_directories(dir.file("_xlk/notes.txt/held"));
    s->send("\x18\x03");
    int status = s->wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // The failure shows in the exit status, while the terminal checks below must hold just as
    // after a normal exit.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(same_modes(s->before, s->after));
    EXPECT_NE(s->output().rfind("\x1b[?1049l"), std::string::npos);
}

TEST_F(TerminalSession, SignalsRestoreTheTerminalAndEndWithTheSignal)
{
    dir.write("notes.txt", "text\n");
    // Each start finds the file unlocked: SIGTERM and SIGHUP release the locks.
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
        SCOPED_TRACE(sig);
        // SIGSEGV is last in the list, so no later start depends on what it does with the lock.
        auto s = start({"notes.txt"});
        ASSERT_TRUE(s->wait_text("text")) << s->screen.text();
        ::kill(s->pid(), sig);
        int status = s->wait_exit();
        // The process must die of the signal itself; a handler that tidied up and then called exit
        // would fail here.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(same_modes(s->before, s->after));
        EXPECT_NE(s->output().rfind("\x1b[?1049l"), std::string::npos);
    }
}

// TERM or HUP in the middle of a safe save gives the save up: its partial
// new file goes, the old file stays, and the terminal is told. (A save that
// ends first leaves the new text and nothing else.)
TEST_F(TerminalSession, ASignalDuringASafeSaveLeavesNoPartialFile)
{
    std::string old_text;
    for (int i = 0; i < 400000; ++i)
        old_text += "line " + std::to_string(i) + " of a file large enough to take a while to save\n";
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        dir.write("big.txt", old_text);
        auto s = start({"--no-journal", "big.txt"});
        ASSERT_TRUE(s->wait_text("line 0 of a file")) << s->screen.text();
        s->send("x\x18\x13");
        ASSERT_TRUE(s->wait_text("[Writing file...")) << s->screen.text();
        ::kill(s->pid(), sig);
        int status = s->wait_exit();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.is_regular_file())
                names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"big.txt"}) << "no partial temporary file is left";
        bool interrupted = s->output().find("kavro: the save was interrupted; the file is as it was before it") !=
                           std::string::npos;
        EXPECT_TRUE(dir.read("big.txt") == (interrupted ? old_text : "x" + old_text)) << interrupted;
        EXPECT_TRUE(same_modes(s->before, s->after));
    }
}

TEST_F(TerminalSession, TheScreenFollowsAResize)
{
    dir.write("notes.txt", "text\n");
    auto s = start({"notes.txt"});
    // One window: its mode line is the row above the message line.
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.find_row("notes.txt") == ROWS - 2; }))
        << s->screen.text();
    // With 30 rows the message line is row 29 and the mode line row 28. A mode line longer than 80
    // characters shows that the new width was taken up too.
    s->resize(30, 100);
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) {
        int r = m.find_row("notes.txt");
        return r == 28 && m.row(r).size() > 80;
    })) << s->screen.text();
    // Shrinking moves the mode line to row 12 - 2 = 10.
    s->resize(12, 60);
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.find_row("notes.txt") == 10; })) << s->screen.text();
    s->send("\x18\x03");
    EXPECT_TRUE(WIFEXITED(s->wait_exit()));
}

TEST_F(TerminalSession, AScreenMadeFrontIsDrawnWhole)
{
    dir.write("a.txt", "aaa\n");
    dir.write("b.txt", "bbb\n");
    dir.write("start.rc", "set $newscreen TRUE\nfind-file a.txt\nfind-file b.txt\n");
    auto s = start({"@start.rc"});
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.row(0) == "bbb"; })) << s->screen.text();
    s->send("\x1bOS"); // F4: cycle-screens
    // Another screen's mode line, above the message line: the front screen fills the terminal.
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) {
        return m.find_row("b.txt") < 0 && m.find_row("==== ") == ROWS - 2;
    })) << s->screen.text();
    // Text of the screen that was in front must not linger in rows the new one leaves blank.
    EXPECT_FALSE(s->screen.contains("bbb")) << s->screen.text();
}

// The answer describe-key must give for a key, from the default bindings.
std::string expected_answer(KeyCode k)
{
    HeadlessTerminal term;
    Editor ed(term, term);
    term.attach(ed);
    load_default_bindings(ed);
    std::string name = k == spec('0') ? "open-menu" : binding_name(ed, find_binding(ed, k)); // as the shipped kavro.rc binds F10
    return ": describe-key " + key_to_text(k) + " " + (name.empty() ? "Not Bound" : name);
}

TEST_F(TerminalSession, SpecialKeysWithModifiersReachTheirBindings)
{
    struct Key {
        char letter;
        std::string csi; // "n~" form, or the final letter of "1;m X"
        // Sent as it stands for the unmodified key, since it cannot always be built from csi: F1
        // is ESC O P, but with a modifier it becomes ESC [ 1 ; m P.
        std::string plain;
    } keys[] = {
        {'P', "A", "\x1b[A"},   {'N', "B", "\x1b[B"},   {'F', "C", "\x1b[C"},   {'B', "D", "\x1b[D"},
        {'<', "H", "\x1b[H"},   {'>', "F", "\x1b[F"},   {'Z', "5~", "\x1b[5~"}, {'V', "6~", "\x1b[6~"},
        {'C', "2~", "\x1b[2~"}, {'D', "3~", "\x1b[3~"}, {'1', "P", "\x1bOP"},   {'2', "Q", "\x1bOQ"},
        {'3', "R", "\x1bOR"},   {'4', "S", "\x1bOS"},   {'5', "15~", "\x1b[15~"}, {'6', "17~", "\x1b[17~"},
        {'7', "18~", "\x1b[18~"}, {'8', "19~", "\x1b[19~"}, {'9', "20~", "\x1b[20~"}, {'0', "21~", "\x1b[21~"},
        {'-', "23~", "\x1b[23~"}, {'=', "24~", "\x1b[24~"},
    };
    struct Modifier {
        // One plus a sum of shift 1, alt 2 and ctrl 4, so ctrl with shift is 1 + 4 + 1 = 6.
        int xterm;
        KeyCode bits;
    } modifiers[] = {{1, 0}, {2, KEY_SHIFT}, {3, KEY_ALT}, {5, KEY_CTRL}, {6, KEY_CTRL | KEY_SHIFT}, {7, KEY_CTRL | KEY_ALT}};

    auto s = start({});
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.find_row("main") >= 0; })) << s->screen.text();
    for (const Key& k : keys)
        for (const Modifier& m : modifiers) {
            std::string bytes = k.plain;
            if (m.xterm > 1) {
                std::string mod = std::to_string(m.xterm);
                // The modifier goes before the final character: "5~" with 5 gives ESC [ 5 ; 5 ~,
                // and "A" with 2 gives ESC [ 1 ; 2 A.
                bytes = k.csi.back() == '~' ? "\x1b[" + k.csi.substr(0, k.csi.size() - 1) + ";" + mod + "~"
                                            : "\x1b[1;" + mod + k.csi;
            }
            std::string answer = expected_answer(KEY_SPEC | m.bits | k.letter);
            // ^X? asks for a key and reports its binding instead of running it, so keys that would
            // move, delete or leave can all be tried in one session.
            s->send("\x18?" + bytes);
            ASSERT_TRUE(s->wait_for(message_is(answer)))
                << testing::PrintToString(bytes) << " wanted " << answer << "\n" << s->screen.text();
        }
}

TEST_F(TerminalSession, EscThenXIsMetaX)
{
    auto s = start({});
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.find_row("main") >= 0; })) << s->screen.text();
    // The code holds a capital X although a small x is sent: case is folded after the meta prefix.
    std::string answer = expected_answer(KEY_META | 'X');
    s->send("\x18?\x1bx");
    ASSERT_TRUE(s->wait_for(message_is(answer))) << s->screen.text();
    s->send("\x18?\x1b");
    // The prompt must still be waiting before x is sent, so ESC and x arrive in separate writes
    // and must still combine into one key.
    ASSERT_TRUE(s->wait_for(message_is(": describe-key"))) << s->screen.text();
    s->send("x");
    ASSERT_TRUE(s->wait_for(message_is(answer))) << s->screen.text();
}

TEST_F(TerminalSession, AClickPlacesPoint)
{
    dir.write("notes.txt", "one\ntwo\nthree\n");
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_text("three")) << s->screen.text();
    // Mouse reporting is on once the editor waits for a key.
    ASSERT_TRUE(s->wait_for([&s](const ScreenModel&) { return s->output().find("\x1b[?1006h") != std::string::npos; }));
    s->send("\x1b[<0;6;4M\x1b[<0;6;4mZ"); // left click on line 3, column 2 of the text (below the bar, after the gutter)
    ASSERT_TRUE(s->wait_text("thZree")) << s->screen.text();
}

TEST_F(TerminalSession, APasteIsInsertedAndNotObeyed)
{
    dir.write("notes.txt", "");
    auto s = start({"-i$encoding", "8BIT", "notes.txt"}); // 8-bit text on a UTF-8 terminal
    ASSERT_TRUE(s->wait_text("notes.txt")) << s->screen.text();
    // Between the paste markers ^X^C is plain text; obeyed as a command, it would end the session.
    // CR LF must make one line break, and the two UTF-8 bytes of é become the single byte E9.
    s->send("\x1b[200~one\x18\x03two\r\nthr\xc3\xa9\x1b[201~");
    ASSERT_TRUE(s->wait_text("thr\xe9")) << s->screen.text();
    s->send("\xc3\xbc"); // typed in UTF-8: one Latin-1 character
    ASSERT_TRUE(s->wait_text("thr\xe9\xfc")) << s->screen.text();
    s->send("\x18\x13");
    ASSERT_TRUE(s->wait_text("[Wrote 2 lines]")) << s->screen.text();
    s->send("\x18\x03");
    EXPECT_TRUE(WIFEXITED(s->wait_exit()));
    // The control bytes survive in the file, CR LF is stored as one newline, and the last line
    // ends in a newline that was not in the paste.
    EXPECT_EQ(dir.read("notes.txt"), "one\x18\x03two\nthr\xe9\xfc\n");
}

// A fault in the user's start-up file names its file and line, and stays
// in sight until a key, although the file named after it is read later.
TEST_F(TerminalSession, AFaultInTheStartUpFileSaysWhereUntilAKey)
{
    std::filesystem::create_directories(dir.file(".config/kavro"));
    dir.write(".config/kavro/kavro.rc", "set $fillcol 70\nbind-to-key fill-paragrph M-q\n");
    dir.write("notes.txt", "text\n");
    auto s = start({"notes.txt"});
    ASSERT_TRUE(s->wait_text("[Press any key]")) << s->screen.text();
    EXPECT_NE(s->screen.text().find("[No such function]"), std::string::npos) << s->screen.text();
    EXPECT_NE(s->screen.text().find("%Macro Failed in < kavro.rc> at line 2"), std::string::npos) << s->screen.text();
    s->send("q");
    ASSERT_TRUE(s->wait_text("text")) << s->screen.text();
    s->send("x");
    ASSERT_TRUE(s->wait_text("xtext")) << s->screen.text();
    EXPECT_EQ(s->screen.text().find("Macro Failed"), std::string::npos) << s->screen.text();
    s->send("\x18\x03y");
    int status = s->wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
}

} // namespace
} // namespace kavro::e2e
