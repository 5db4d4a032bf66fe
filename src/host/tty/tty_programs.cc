// External programs and the clipboard of the terminal host.
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "editor/editor.h"
#include "editor/message_line.h"
#include "host/headless/headless_terminal.h"
#include "host/posix/osc52.h"
#include "host/posix/system_clipboard.h"
#include "host/tty/tty_signals.h"
#include "host/tty/tty_terminal.h"

namespace kavro {

std::string TtyTerminal::default_shell()
{
    std::optional<std::string> shell = getenv("SHELL");
    return posix_default_shell(shell ? shell->c_str() : nullptr);
}

bool TtyTerminal::make_temp_file(std::string& name)
{
    std::optional<std::string> dir = getenv("TMPDIR");
    return posix_make_temp_file(posix_temp_dir(dir ? dir->c_str() : nullptr), name);
}

bool TtyTerminal::program_wait_given_up(int ms)
{
    settle_emoji_widths();
    pollfd p{in_fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return false;
    unsigned char buf[64];
    long got = ::read(in_fd_, buf, sizeof buf);
    std::string abort = ed_ ? key_bytes(ed_->loop.abort_key) : "\x07";
    int abort_byte = abort.size() == 1 ? static_cast<unsigned char>(abort[0]) : 0x07;
    // Keys before the abort key are dropped: the editor takes no input while
    // it waits. Those typed after it are the editor's again.
    for (long i = 0; i < got; ++i) {
        if (buf[i] != abort_byte)
            continue;
        if (i + 1 < got) {
            decoder_.feed(std::string_view(reinterpret_cast<char*>(buf) + i + 1, static_cast<size_t>(got - i - 1)));
            take_events(decoder_.decode(false));
        }
        return true;
    }
    return false;
}

void TtyTerminal::wait_for_any_key()
{
    settle_emoji_widths();
    // The modes come first: a key typed as soon as the request shows is
    // neither echoed nor held back for a line end.
    termios t = saved_;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(in_fd_, TCSANOW, &t);
    write_all("\r\n[Hit any key to return to the editor]");
    unsigned char c;
    while (::read(in_fd_, &c, 1) < 0 && errno == EINTR) {
    }
}

int TtyTerminal::launch_program(Editor& ed, const ProgramLaunch& p)
{
    settle_emoji_widths(); // the answers are the editor's, not the program's
    ProcessOptions o;
    if (!p.output_file.empty() || !started_) {
        // The output goes to a file: the screen stays, and the abort key stops the wait.
        o.quiet_errors = started_;
        int turns = 0;
        o.give_up = [&](int ms) {
            if (turns++ == 1) { // only a program that takes a while is announced
                message_write(ed, "Waiting for other program to terminate...");
                flush();
            }
            return program_wait_given_up(ms);
        };
        return programs_.launch(p, o);
    }
    // The program takes the terminal as the user had it, and the editor
    // waits for it: two programs cannot read one terminal at once.
    flush();
    restore_tty_now();
    ProgramLaunch shared = p;
    shared.wait = true;
    o.terminal = true;
    int r = programs_.launch(shared, o);
    if (r == LAUNCH_DONE && !p.command.empty())
        wait_for_any_key(); // the user reads the output first
    enter_screen();
    ed.display.full_redraw = true;
    return r;
}

// The desktop's clipboard programs, looked for once.
const ClipboardPrograms* TtyTerminal::clipboard_programs()
{
    if (!clipboard_looked_) {
        clipboard_looked_ = true;
        clipboard_programs_ = find_clipboard_programs([this](const std::string& name) { return getenv(name); });
    }
    return clipboard_programs_ ? &*clipboard_programs_ : nullptr;
}

// The clipboard: the desktop's through its programs; without them the
// terminal's through OSC 52 when the settings ask for it; and always the
// editor's own copy, which a paste falls back on.
bool TtyTerminal::clipboard_put(Editor&, const std::string& text)
{
    clipboard_ = text;
    if (const ClipboardPrograms* p = clipboard_programs(); p && clipboard_copy(*p, text))
        return true;
    if (started_ && profile_int("Osc52Clipboard", 0) != 0)
        write_all(osc52_sequence(text));
    return true;
}

bool TtyTerminal::clipboard_get(Editor&, std::string& text)
{
    if (const ClipboardPrograms* p = clipboard_programs(); p && clipboard_paste(*p, text))
        return true;
    if (!clipboard_)
        return false;
    text = *clipboard_;
    return true;
}

} // namespace kavro
