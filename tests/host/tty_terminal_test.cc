// The terminal host on a pseudo-terminal inside the test: input written to
// the master side is already waiting when the host reads, so nothing waits.
#include "host/tty/tty_terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/default_bindings.h"
#include "e2e/pty_harness.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "host/batch/batch_host.h"

namespace kavro {
namespace {

using namespace std::string_literals;

class TtyTerminalTest : public ::testing::Test {
protected:
    TtyTerminalTest()
    {
        struct winsize ws {};
        ws.ws_row = 24;
        ws.ws_col = 80;
        ::openpty(&master_, &slave_, nullptr, nullptr, &ws);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        ::tcgetattr(slave_, &users_modes);
        // The terminal speaks UTF-8 whatever locale the tests run in.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        tty = std::make_unique<TtyTerminal>(slave_, slave_);
        std::string error;
        EXPECT_TRUE(tty->start(error)) << error;
        ed = std::make_unique<Editor>(*tty, *tty);
        tty->attach(*ed);
        ed->store.utf8 = false; // 8-bit text unless a test asks for UTF-8
    }
    ~TtyTerminalTest() override
    {
        ed.reset();
        tty.reset();
        ::close(master_);
        ::close(slave_);
    }
    void type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    // What the host wrote so far, applied to the screen model.
    e2e::ScreenModel& screen()
    {
        char buf[8192];
        ssize_t n;
        while ((n = ::read(master_, buf, sizeof buf)) > 0) {
            model_.feed(std::string_view(buf, static_cast<size_t>(n)));
            output_.append(buf, static_cast<size_t>(n));
        }
        return model_;
    }
    const std::string& output()
    {
        screen();
        return output_;
    }
    std::string read_bytes(size_t n)
    {
        std::string out;
        while (out.size() < n)
            out += static_cast<char>(tty->get_char());
        return out;
    }

    termios modes_now()
    {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }

    std::unique_ptr<TtyTerminal> tty;
    std::unique_ptr<Editor> ed;
    termios users_modes{};

private:
    int master_ = -1, slave_ = -1;
    e2e::ScreenModel model_{24, 80};
    std::string output_;
};

TEST_F(TtyTerminalTest, KeysArriveInTheInputShapes)
{
    type("a\x1b[1;5A\x1b[3~\xc3\xa9\x00"s);
    EXPECT_EQ(read_bytes(11), "a\0\x09P\0\x08" "D\xe9\0\0\0"s);
    EXPECT_EQ(tty->typeahead(), 0);
    EXPECT_EQ(ed->vars.os.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

TEST_F(TtyTerminalTest, APasteOutsideTheCommandLoopIsTypedQuoted)
{
    // A fresh editor is not waiting for a command, as in a prompt.
    type("\x1b[200~a\x18" "b\r\nc\x1b[201~");
    EXPECT_EQ(read_bytes(7), "a\x11\x18" "b\x11\r" "c"s);
}

TEST_F(TtyTerminalTest, MouseReportsBecomeMouseKeys)
{
    ed->vars.mmove = 1; // movement only while a button is held
    type("\x1b[<35;9;9M"        // movement without a button: not reported
         "\x1b[<4;3;2M"         // shift and left button down
         "\x1b[<32;4;2M"        // dragged
         "\x1b[<32;4;2M"        // the same cell again: nothing
         "\x1b[<0;4;2m"         // up
         "\x1b[<2;300;1M"       // right down far to the right
         "\x1b[<64;1;1M"        // the wheel has no mouse key
         "x");
    EXPECT_EQ(read_bytes(21), "\0\x30\x02\x01" "a" "\0\x10\x03\x01" "m" "\0\x10\x03\x01" "b" "\0\x10\xff\0" "e" "x"s);
}

// Batch mode with --terminal-keys reads the bytes of a terminal as this host
// does: each key and mouse action reaches the same binding at the same cell.
TEST_F(TtyTerminalTest, BatchTerminalKeysGiveTheSameCommands)
{
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    BatchTerminal batch(80, 24, in[0]);
    batch.terminal_keys = true;
    Editor batch_ed(batch, batch);
    batch.attach_batch(batch_ed);
    batch_ed.store.utf8 = false;
    load_default_bindings(*ed);
    load_default_bindings(batch_ed);
    struct Row {
        const char* bytes;
        const char* command; // the default binding it reaches
    } rows[] = {
        {"\x1b[A", "previous-line"},
        {"\x1bOB", "next-line"},                 // SS3 form
        {"\x1b[1;5C", "next-word"},              // Ctrl+Right
        {"\x1b[1;5H", "beginning-of-file"},      // Ctrl+Home
        {"\x1b[4~", "end-of-line"},
        {"\x1b[6;5~", "next-paragraph"},         // Ctrl+PgDn
        {"\x1b[2;2~", "insert-clip"},            // Shift+Ins
        {"\x1b[3;2~", "cut-region"},             // Shift+Del
        {"\x1b[2;5~", "clip-region"},            // Ctrl+Ins
        {"\x1bOP", "help"},                      // F1
        {"\x1b[12~", "find-file"},               // F2
        {"\x1b[1;3S", "exit-kavro"},             // Alt+F4
        {"\x1b\x1b[1;5S", "quick-exit"},          // ESC before Ctrl+F4: Alt+Ctrl+F4
        {"\x1b[[A", "help"},                     // the console's F1
        {"\x1b[21~", "yank"},                    // F10
        {"\x1bx", "execute-named-command"},      // ESC then x is M-X
        {"\x1b[<0;5;3M", "mouse-move-down"},     // left press at column 4, row 2
        {"\x1b[<32;9;4M", "mouse-move"},         // dragged
        {"\x1b[<0;9;4m", "mouse-move-up"},       // released
        {"\x1b[<2;7;7M", "mouse-region-down"},   // right press
        {"\x1b[<2;7;7m", "mouse-region-up"},
        {"\x1b[<6;2;2M", "mouse-move-down"},     // Shift+right press
        {"\x1b[<6;2;2m", "copy-region"},
        {"\x1b[<16;1;1M", "mouse-move-down"},    // Ctrl+left press
        {"\x1b[<16;1;1m", "goto-matching-fence"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes + 1);
        std::string bytes = r.bytes;
        type(bytes);
        ASSERT_EQ(::write(in[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        KeyCode from_tty = get_command_key(*ed);
        KeyCode from_batch = get_command_key(batch_ed);
        EXPECT_EQ(from_batch, from_tty);
        EXPECT_EQ(binding_name(*ed, find_binding(*ed, from_tty)), r.command);
        EXPECT_EQ(binding_name(batch_ed, find_binding(batch_ed, from_batch)), r.command);
        EXPECT_EQ(batch_ed.vars.xpos, ed->vars.xpos);
        EXPECT_EQ(batch_ed.vars.ypos, ed->vars.ypos);
        EXPECT_EQ(tty->typeahead(), 0);
    }
    EXPECT_EQ(ed->vars.xpos, 0);
    EXPECT_EQ(ed->vars.ypos, 0);
    ::close(in[1]);
    ::close(in[0]);
}

TEST_F(TtyTerminalTest, RawWhileRunningAndTheUsersModesAfterwards)
{
    // ^C, ^Z, ^\, ^S and ^Q are keys; no echo, no lines, no CR translation.
    termios raw = modes_now();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL | INLCR), 0u);
    tty->stop();
    EXPECT_TRUE(e2e::same_modes(modes_now(), users_modes));
}

TEST_F(TtyTerminalTest, NoMenuPathLeadsToAnItem)
{
    EXPECT_EQ(tty->menu_unbind(*ed, ">&Nosuchmenu"), Status::False);
    EXPECT_NE(output().find("[Incorrect menu]"), std::string::npos) << output();
}

TEST_F(TtyTerminalTest, OsIsTheSystemName)
{
#ifndef __linux__
    GTEST_SKIP();
#endif
    EXPECT_EQ(ed->vars.os, "LINUX");
}

TEST_F(TtyTerminalTest, TypeaheadAndSleepSeeWaitingInput)
{
    type("k");
    EXPECT_EQ(tty->typeahead(), 1);
    // A key ends the sleep at once and stays to be read; the guard only catches a sleep that ignores it.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tty->sleep(120000), Status::True);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(tty->get_char(), 'k');
    EXPECT_EQ(tty->typeahead(), 0);
}

TEST_F(TtyTerminalTest, QuestionsTakeYOrN)
{
    type("zy");
    EXPECT_EQ(tty->ask_yes_no(*ed, "Leave anyway"), 1);
    EXPECT_EQ(screen().row(23), "Leave anyway ? (y/n)");
    type("\x07");
    EXPECT_EQ(tty->ask_yes_no(*ed, "Really"), 0); // the abort key means no
    type("\x1b[A" "n");
    EXPECT_EQ(tty->ask_yes_no(*ed, "Again"), 0);
}

TEST_F(TtyTerminalTest, ErrorBoxOffersToEnd)
{
    type("n");
    tty->error_box(*ed, "%%Out of memory");
    EXPECT_NE(output().find("Out of memory - Abort ? (y/n)"), std::string::npos) << output();
    EXPECT_EQ(output().find("%"), std::string::npos);
    type("y");
    EXPECT_EXIT(tty->error_box(*ed, "%Out of memory"), ::testing::ExitedWithCode(255), "");
    EXPECT_TRUE(e2e::same_modes(modes_now(), users_modes)) << "the ended editor restored the terminal";
}

TEST_F(TtyTerminalTest, MessageHistoryShowsTheLastSevenLines)
{
    for (int i = 1; i <= 8; ++i) {
        tty->move(ed->term.rows, 0);
        for (char c : "message " + std::to_string(i))
            tty->put_char(static_cast<unsigned char>(c));
        tty->erase_eol();
        tty->put_char('\n');
    }
    type("x");
    tty->message_history(*ed);
    e2e::ScreenModel& s = screen();
    EXPECT_EQ(s.row(0), "Kavrowrite - Message history");
    EXPECT_EQ(s.row(2), "message 2");
    EXPECT_EQ(s.row(8), "message 8");
    EXPECT_TRUE(ed->display.full_redraw);
}

} // namespace
} // namespace kavro
