// kavro --batch: scripted edits on small files.
#include <gtest/gtest.h>

#include <filesystem>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/pty_harness.h"
#include "support/ended_process.h"

namespace kavro::e2e {
namespace {

// What one run leaves behind: how it ended and all that came out of its two output streams, kept
// apart so a test can ask that standard output stays empty while messages go to standard error.
struct BatchRun {
    // Stays -1 if the pipes cannot be made, a value no exit status can have, so an expected status
    // then fails to match.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs kavro with the arguments and the keys on standard input, in dir.
BatchRun run_kavro(const std::vector<std::string>& args, const std::string& keys, const TempDir& dir)
{
    // In each pair, index 0 is the end to read and 1 the end to write, so the parent keeps in[1],
    // out[0] and err[0].
    int in[2], out[2], err[2];
    BatchRun r;
    if (::pipe(in) || ::pipe(out) || ::pipe(err))
        return r;
    // The environment and the program's path are built before the fork, which leaves the child
    // only its descriptors to arrange before it becomes kavro.
    std::vector<std::string> env = test_environment(dir.path());
    std::string program = kavro_binary();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The originals must go once they are copied to 0, 1 and 2: a child that still held in[1]
        // would be a writer of its own standard input and so would not see it end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        exec_program(program, args, dir.path(), env);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::signal(SIGPIPE, SIG_IGN);
    // Bytes of keys written so far; a write may take only a part, and the next one goes on from
    // here.
    size_t sent = 0;
    // With no keys the child meets the end of its input at once. in_open is then false from the
    // start, so the descriptor is not closed a second time below.
    if (keys.empty())
        ::close(in[1]);
    bool in_open = !keys.empty();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30); // only a guard against a hang
    bool out_open = true, err_open = true;
    // Keys go out and output comes in through one loop, so that a child held up by a full output
    // pipe is drained while keys still wait. The loop ends when both outputs are at their end, not
    // when the keys are sent; the 100 ms limit on poll lets the deadline be looked at even when
    // nothing happens.
    while ((out_open || err_open) && std::chrono::steady_clock::now() < deadline) {
        // Rebuilt each round with the open streams only: a pipe at its end would be reported again
        // and again, and the loop would spin.
        std::vector<pollfd> fds;
        if (out_open)
            fds.push_back({out[0], POLLIN, 0});
        if (err_open)
            fds.push_back({err[0], POLLIN, 0});
        if (in_open)
            fds.push_back({in[1], POLLOUT, 0});
        ::poll(fds.data(), fds.size(), 100);
        for (pollfd& p : fds) {
            // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the
            // read below must still run to see the end.
            if (!p.revents)
                continue;
            if (p.fd == in[1]) {
                ssize_t n = ::write(in[1], keys.data() + sent, keys.size() - sent);
                if (n > 0)
                    sent += static_cast<size_t>(n);
                // A failed write means the child no longer reads, as when it left before the last
                // key. With SIGPIPE ignored this comes back as an error, and the run goes on to
                // collect the output and the status.
                if (n < 0 || sent == keys.size()) {
                    ::close(in[1]);
                    in_open = false;
                }
                continue;
            }
            char buf[4096];
            // Zero bytes or an error both finish this stream; the other one may stay open.
            ssize_t n = ::read(p.fd, buf, sizeof buf);
            if (n > 0)
                (p.fd == out[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
            else
                (p.fd == out[0] ? out_open : err_open) = false;
        }
    }
    // Still open if the child closed its outputs before taking every key, or if the deadline
    // passed.
    if (in_open)
        ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    // A stream still open here means the deadline ended the loop. The child is killed first, since
    // waitpid would otherwise wait for a hung one without limit.
    if (out_open || err_open)
        ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // Exit statuses go up to 255, so adding 1000 keeps a death by signal apart: a child killed for
    // hanging gives 1000 + 9 = 1009.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return r;
}

TEST(BatchMode, ScriptedEdits)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string before; // notes.txt before the run
        // Control keys are written as bytes: \x18\x13 is ^X ^S, which saves, and \x18\x03 is ^X
        // ^C, which leaves. A literal is split where a digit follows, as in "\x15" "7", because
        // the escape would otherwise take the 7 as one more hex digit.
        std::string keys;
        // For "ab\rcd\x1b<x" on an empty file: two lines are typed, M-< goes back to the start and
        // x lands there, giving "xab\ncd\n"; the last newline was not typed but is there after the
        // save.
        std::string after; // notes.txt after the run
        // 0 for a normal end, 1 when the input ends while changes are unsaved, or the argument
        // given to ^X ^C, as in ^U 7 ^X ^C.
        int status;
        std::string err_has; // a line standard error must hold
    } cases[] = {
        {"type, save and leave", {"--batch", "notes.txt"}, "one\n", "hello\x18\x13\x18\x03", "helloone\n", 0,
         "[Wrote 1 line]\n"},
        {"end of input with unsaved changes", {"--batch", "notes.txt"}, "one\n", "x", "one\n", 1,
         "kavro: 1 modified buffers not saved\n"},
        {"end of input with nothing changed", {"--batch", "notes.txt"}, "one\n", "\x0e", "one\n", 0, ""},
        {"exit with an argument", {"--batch", "notes.txt"}, "one\n", "x\x15" "7\x18\x03", "one\n", 7, ""},
        {"leave anyway: yes", {"--batch", "notes.txt"}, "one\n", "x\x18\x03y", "one\n", 0,
         "Modified buffers exist. Leave anyway ? (y/n)\n"},
        {"leave anyway: no, then save", {"--batch", "notes.txt"}, "one\n", "x\x18\x03n\x18\x13", "xone\n", 0,
         "[Wrote 1 line]\n"},
        {"no answer at the end of input", {"--batch", "notes.txt"}, "one\n", "x\x18\x03", "one\n", 1,
         "kavro: 1 modified buffers not saved\n"},
        {"two lines and a meta key", {"--batch", "notes.txt"}, "", "ab\rcd\x1b<x\x18\x13", "xab\ncd\n", 0, ""},
        {"a small screen", {"--batch", "--size", "20x5", "notes.txt"}, "one\n", "\x05!\x18\x13\x18\x03", "one!\n", 0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("notes.txt", c.before);
        BatchRun r = run_kavro(c.args, c.keys, dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(dir.read("notes.txt"), c.after);
        EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
        // Without --dump-screen nothing may reach standard output.
        EXPECT_EQ(r.out, "");
    }
}

// A lock left by an ended editor of this user on this machine is taken
// over without a question; a live one is never answered by a typed key,
// which input written beforehand cannot mean as an answer: the file is
// opened read-only and the keys edit nothing.
TEST(BatchMode, TypedKeysNeverAnswerALockQuestion)
{
    pid_t ended = testing::ended_process_id();
    ASSERT_GT(ended, 0);
    // User and host go into the lock beside the process number, so that it reads as one made by
    // this user on this machine.
    const passwd* pw = ::getpwuid(::geteuid());
    // Zeroed, and one byte longer than gethostname is told, so the name ends in a NUL even if it
    // is cut.
    char host[256] = {};
    ASSERT_TRUE(pw && ::gethostname(host, sizeof host - 1) == 0);
    struct Case {
        const char* name;
        // The live holder is the test process itself, which is sure to outlast the run.
        pid_t holder;
        // The keys begin with yX. If y were taken as an answer, only X would reach the text;
        // "yXone\n" shows that both were typed into it.
        std::string after;
        std::string err_has;
        bool lock_left;
    } cases[] = {
        {"a stale lock", ended, "yXone\n", "[Took over the lock of process " + std::to_string(ended) + ", which has ended]\n",
         false},
        {"a live lock", ::getpid(), "one\n", ": opened read-only]\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("notes.txt", "one\n");
        // Locks live in the folder _xlk beside the file, each under the name of the file it locks.
        std::filesystem::create_directory(dir.file("_xlk"));
        std::string lock = std::to_string(c.holder) + "\n" + pw->pw_name + "\n" + host + "\nFri Jan  1 10:00:00 2027\n";
        dir.write("_xlk/notes.txt", lock);
        BatchRun r = run_kavro({"--batch", "notes.txt"}, "yX\x18\x13\x18\x03", dir);
        EXPECT_EQ(dir.read("notes.txt"), c.after);
        EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("overide"), std::string::npos) << r.err;
        // The lock taken over is gone once the editor leaves; the one of the live holder must
        // stay, byte for byte.
        EXPECT_EQ(std::filesystem::exists(dir.file("_xlk/notes.txt")), c.lock_left);
        if (c.lock_left) {
            EXPECT_EQ(dir.read("_xlk/notes.txt"), lock);
        }
    }
}

// A name that holds no text (a loop of links, a pipe, a folder) is named
// with the reason, never edited as a new file, and the keys that follow
// neither hang on a pipe nor write over the name.
TEST(BatchMode, WhatHoldsNoTextIsNeverTakenForANewFile)
{
    struct Case {
        // Serves both as the label of the case and as the name given on the command line.
        const char* name;
        std::string reason;
    } cases[] = {
        {"loop", "Too many levels of symbolic links"},
        {"pipe", "not a plain file"},
        {"folder", "it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The link points at its own name, so following it does not end.
        ASSERT_EQ(::symlink("loop", dir.file("loop").c_str()), 0);
        // No process writes to this pipe, so a plain blocking open for reading would wait; such a
        // hang would show as a run killed at the deadline.
        ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
        std::filesystem::create_directory(dir.file("folder"));
        // After X come save and leave, and the final y is there to answer a question about leaving
        // with changes.
        BatchRun r = run_kavro({"--batch", c.name}, "X\x18\x13\x18\x03y", dir);
        EXPECT_NE(r.err.find(c.reason + "]"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("[New file]"), std::string::npos) << r.err;
        // is_symlink looks at the name itself without following it, so a plain file put in its
        // place would be noticed.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("loop")));
        EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe")));
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
    }
}

// What a script relies on: its typed names are taken as typed, a failure
// shows in the exit status, every message comes once, and leaving from a
// start-up file leaves no lock behind.
TEST(BatchMode, ScriptsSeeWhatHappened)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> files; // before the run
        // The case with a NUL gives its length, 7, because a string built from the bare literal
        // would stop after "ab".
        std::string keys;
        // An argument to ^X ^C that is negative or above 254 gives 254. Passed on as it is, 256
        // would be cut to eight bits and look like success, 0.
        int status;
        std::string err_once; // a line standard error holds exactly once
        // In the case with a click, down, end and ! make "two!". The click at column 5, row 2
        // (counted from 1) is on the first text row, and three columns of line number put it on
        // the n of "one", so X gives "oXne". The paste then goes in after the X, its ESC and ^X as
        // plain text and not as keys.
        std::vector<std::pair<std::string, std::string>> after; // files after the run ("" name: absent)
    } cases[] = {
        {"a blank in a typed file name",
         {"--batch", "draft.txt"},
         {{"report.txt", "PRECIOUS\n"}, {"draft.txt", "draft\n"}},
         "\x18\x17report final.txt\r",
         0,
         "[Wrote 1 line]",
         {{"report.txt", "PRECIOUS\n"}, {"report final.txt", "draft\n"}}},
        {"a start-up file that fails",
         {"--batch", "@x.cmd", "a.txt"},
         {{"x.cmd", "search-forward \"nothing like this\"\ninsert-string \"never\"\n"}, {"a.txt", "one\n"}},
         "",
         1,
         "Not found",
         {{"a.txt", "one\n"}}},
        {"a start-up file that fails, then a normal exit",
         {"--batch", "@x.cmd", "a.txt"},
         {{"x.cmd", "search-forward \"nothing like this\"\n"}, {"a.txt", "one\n"}},
         "\x18\x03",
         1,
         "",
         {}},
        {"a start-up file that succeeds",
         {"--batch", "@x.cmd", "a.txt"},
         {{"x.cmd", "!force search-forward \"nothing like this\"\n"}, {"a.txt", "one\n"}},
         "",
         0,
         "",
         {}},
        {"each message once", {"--batch", "a.txt"}, {{"a.txt", "one\n"}}, "", 0, "[Read 1 line]", {}},
        {"leaving from a start-up file",
         {"--batch", "@x.cmd", "a.txt"},
         {{"x.cmd", "exit-kavro\n"}, {"a.txt", "one\n"}},
         "",
         0,
         "",
         {{"_xlk", ""}}},
        {"a failed write-file of an unchanged buffer",
         {"--batch", "a.txt"},
         {{"a.txt", "one\n"}},
         "\x18\x17no/such/folder/x.txt\r",
         1,
         "Cannot open file for writing",
         {{"a.txt", "one\n"}}},
        {"a failed append-file of an unchanged buffer",
         {"--batch", "a.txt"},
         {{"a.txt", "one\n"}},
         "\x18\x01no/such/folder/x.txt\r\x18\x03",
         1,
         "Cannot open file for writing",
         {{"a.txt", "one\n"}}},
        {"an argument above 254", {"--batch", "a.txt"}, {{"a.txt", "one\n"}}, "\x15" "256\x18\x03", 254, "", {}},
        {"a negative argument", {"--batch", "a.txt"}, {{"a.txt", "one\n"}}, "\x15-1\x18\x03", 254, "", {}},
        {"the highest argument of its own", {"--batch", "a.txt"}, {{"a.txt", "one\n"}}, "\x15" "254\x18\x03", 254,
         "", {}},
        {"a NUL byte is the key ^@",
         {"--batch", "a.txt"},
         {{"a.txt", "one\n"}},
         std::string("ab\0cd\x18\x13", 7),
         0,
         "[Key not bound]",
         {{"a.txt", "abcdone\n"}}},
        {"--terminal-keys: keys with modifiers, a click at a cell and a paste",
         {"--batch", "--terminal-keys", "a.txt"},
         {{"a.txt", "one\ntwo\n"}},
         "\x1b[B\x1b[4~!\x1b[1;5H\x1b[<0;5;2M\x1b[<0;5;2mX\x1b[200~p\x1b\x18q\x1b[201~\x18\x13", // below the menu bar, after the gutter
         0,
         "[Wrote 2 lines]",
         {{"a.txt", "oXp\x1b\x18qne\ntwo!\n"}}},
        {"without --terminal-keys, ESC [ is M-[",
         {"--batch", "a.txt"},
         {{"a.txt", "one\n"}},
         "\x1b[B\x18\x13",
         0,
         "[Key not bound]",
         {{"a.txt", "Bone\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (auto& [name, bytes] : c.files)
            dir.write(name, bytes);
        // Both runs must end alike, which also shows that the first left no lock or other trace
        // that changes the outcome.
        for (int run = 0; run < 2; ++run) { // the second run meets what the first left
            BatchRun r = run_kavro(c.args, c.keys, dir);
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_EQ(r.err.find("File in use"), std::string::npos) << r.err;
            if (!c.err_once.empty()) {
                size_t at = r.err.find(c.err_once + "\n");
                EXPECT_NE(at, std::string::npos) << r.err;
                // Searching on from at + 1 finds a second copy. The newline added to the text ties
                // the match to the end of a line.
                EXPECT_EQ(r.err.find(c.err_once + "\n", at + 1), std::string::npos) << "shown twice:\n" << r.err;
            }
            for (auto& [name, bytes] : c.after) {
                // Empty contents in the table mean that the name must not exist, as for _xlk after
                // leaving from a start-up file.
                if (bytes.empty())
                    EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
                else
                    EXPECT_EQ(dir.read(name), bytes) << name;
            }
            // These cases insert text and save it, so a second run would insert it again:
            // "abcdone" would become "abcdabcdone". The search for --terminal-keys matches the
            // case with the option and the one without it, and both change the file.
            if (std::string(c.name).starts_with("a NUL") || std::string(c.name).find("--terminal-keys") != std::string::npos)
                break; // the file has changed
        }
    }
}

// A script that reports one line per item gets every line, the same text
// again included; a message only shown again (after the start) is not new.
TEST(BatchMode, EveryMessageWrittenReachesStandardError)
{
    TempDir dir;
    dir.write("a.txt", "one\n");
    // Two equal lines in a row, then the same text again after another: neither kind of repeat may
    // be swallowed.
    dir.write("x.cmd", "write-message \"same\"\nwrite-message \"same\"\nwrite-message \"other\"\n"
                       "write-message \"same\"\n");
    BatchRun r = run_kavro({"--batch", "@x.cmd", "a.txt"}, "\x1bxwrite-message last\r", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("same\nsame\nother\nsame\n"), std::string::npos) << r.err;
    size_t read = r.err.find("[Read 1 line]\n");
    ASSERT_NE(read, std::string::npos) << r.err;
    // Reading the file is reported at the start; showing that message again later must not write a
    // second line.
    EXPECT_EQ(r.err.find("[Read 1 line]\n", read + 1), std::string::npos) << r.err;
    size_t typed = r.err.rfind("\nlast\n");
    EXPECT_GT(typed, read) << "the message written from the keys comes too:\n" << r.err;
}

// Compares whole screen rows, as --dump-screen prints them when the keys run out, first after an
// edit and then after scrolling with the wheel.
TEST(BatchMode, DumpScreenShowsTheScreenAfterTheLastKey)
{
    TempDir dir;
    dir.write("notes.txt", "one\ntwo\n");
    // ^N goes to the second line and 2 is typed there, hence "2two" behind the line number 2. The
    // text is left unsaved, so the status is 1.
    BatchRun r = run_kavro({"--batch", "--size", "40x6", "--dump-screen", "notes.txt"}, "\x0e" "2", dir);
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> rows;
    std::stringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    // One line for each row of the 40x6 screen, blank ones included.
    ASSERT_EQ(rows.size(), 6u) << r.out;
    EXPECT_EQ(rows[0].substr(0, 11), " File  Edit"); // the shipped kavro.rc shows the menu bar
    EXPECT_EQ(rows[1], " 1 one");                   // and numbers lines
    EXPECT_EQ(rows[2], " 2 2two");
    EXPECT_NE(rows[4].find("notes.txt"), std::string::npos) << r.out;

    // With --terminal-keys the wheel scrolls the window under the pointer, three lines a turn.
    std::string text;
    // Twenty lines are more than six rows can show, so there is room to scroll.
    for (int i = 1; i <= 20; ++i)
        text += "line " + std::to_string(i) + "\n";
    dir.write("long.txt", text);
    BatchRun wheel = run_kavro({"--batch", "--terminal-keys", "--size", "40x6", "--dump-screen", "long.txt"},
                               "\x1b[<65;5;2M\x1b[<65;5;2M\x1b[<64;5;2M", dir);
    EXPECT_EQ(wheel.status, 0) << wheel.err;
    // Skips the first row, the menu bar, to reach the top row of the window.
    size_t second = wheel.out.find('\n') + 1;
    EXPECT_EQ(wheel.out.substr(second, wheel.out.find('\n', second) - second), " 4 line 4") << wheel.out;
}

// Options that make the program print and leave end with 0; a command line it refuses ends with 2,
// apart from the 1 of a run that failed, and with the reason on standard error.
TEST(BatchMode, HostOptionsAndRefusals)
{
    TempDir dir;
    BatchRun help = run_kavro({"--help"}, "", dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--dump-screen"), std::string::npos);
    EXPECT_NE(help.out.find("--terminal-keys"), std::string::npos);
    EXPECT_NE(help.out.find("-gN"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status:\n  0 "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("a negative argument or one above 254"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("a NUL byte on standard input is the key ^@"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("$encoding shows it and changes"), std::string::npos) << help.out;
    EXPECT_EQ(run_kavro({"--version"}, "", dir).status, 0);

    // The height of 5 is accepted with 20x5 in an earlier test, so here it is the width that is
    // too small.
    BatchRun bad = run_kavro({"--batch", "--size", "5x5"}, "", dir);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("kavro: bad size '5x5'"), std::string::npos) << bad.err;

    BatchRun keys_alone = run_kavro({"--terminal-keys", "notes.txt"}, "", dir);
    EXPECT_EQ(keys_alone.status, 2);
    EXPECT_NE(keys_alone.err.find("--terminal-keys need --batch"), std::string::npos) << keys_alone.err;

    // Standard input is a pipe here, so an interactive start must be refused. The whole of
    // standard error is compared, which leaves no room for any other message.
    BatchRun no_tty = run_kavro({"notes.txt"}, "abc", dir);
    EXPECT_EQ(no_tty.status, 2);
    EXPECT_EQ(no_tty.err, "kavro: not a terminal (use --batch)\n");
}

} // namespace
} // namespace kavro::e2e
