#include "host/tty/tty_terminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/mouse.h"
#include "display/display.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/message_line.h"
#include "text/chars.h"
#include "text/line_edit.h"
#include "text/undo.h"
#include "files/file_lock.h"
#include "files/journal.h"
#include "lsp/client.h"
#include "host/headless/headless_terminal.h"
#include "host/posix/posix_file_system.h"
#include "host/posix/temp_guard.h"
#include "files/file_recheck.h"
#include "host/tty/tty_protocols.h"
#include "host/tty/tty_signals.h"
#include "host/tty/width_probe.h"

namespace kavro {

namespace {

constexpr size_t HISTORY_LINES = 7;
// A paste whose end marker has not come after this long without a byte is over.
constexpr int PASTE_IDLE_MS = 1000;

void window_size(int fd, int& rows, int& cols)
{
    struct winsize ws {};
    // A terminal that reports zero rows or columns counts as one of unknown size and gets 24 by
    // 80.
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    } else {
        rows = 24;
        cols = 80;
    }
}

// Without ISIG and IXON the control keys arrive as plain bytes, and without ICRNL Enter stays a
// carriage return. VMIN 1 with VTIME 0 lets a read return as soon as one byte is there.
termios raw_modes(const termios& saved)
{
    termios t = saved;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// The byte a one-byte key sends, or -1 when the key takes more bytes.
int key_byte(KeyCode k)
{
    std::string b = key_bytes(k);
    return b.size() == 1 ? static_cast<unsigned char>(b[0]) : -1;
}

} // namespace

std::string tty_enter_sequence()
{
    return "\x1b[?1049h\x1b[?7l\x1b[?2004h\x1b[?25h\x1b[H\x1b[2J" + std::string(PROTOCOLS_ENTER);
}
std::string tty_leave_sequence()
{
    return "\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?2004l\x1b[?7h\x1b[?25h" +
           std::string(PROTOCOLS_LEAVE) + "\x1b[?1049l";
}

TtyTerminal::TtyTerminal(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), files_(make_posix_file_system()),
      journal_(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"))
{
    int rows, cols;
    window_size(out_fd_, rows, cols);
    out_.resize(rows, cols);
}

TtyTerminal::~TtyTerminal() { stop(); }

void TtyTerminal::set_settings(IniFile settings)
{
    settings_ = std::move(settings);
    esc_delay_ms_ = static_cast<int>(std::clamp(settings_.get_int(SETTINGS_SECTION, "EscDelay", 50), 0L, 2000L));
    long colors = settings_.get_int(SETTINGS_SECTION, "Colors", 0);
    // Unset or 0 counts as a colour display, as does anything above 2; Colors=2 does not.
    color_display_ = colors == 0 || colors > 2;
}

bool TtyTerminal::start(std::string& error)
{
    if (::tcgetattr(in_fd_, &saved_) != 0) {
        error = "cannot read the terminal modes";
        return false;
    }
    termios raw = raw_modes(saved_);
    if (!install_tty_signals(in_fd_, out_fd_, saved_, tty_leave_sequence())) {
        error = "cannot set up the signal handlers";
        return false;
    }
    if (::tcsetattr(in_fd_, TCSAFLUSH, &raw) != 0) {
        remove_tty_signals();
        error = "cannot put the terminal in raw mode";
        return false;
    }
    started_ = true;
    bool utf8 = locale_is_utf8();
    terminal_utf8_ = utf8;
    decoder_.set_utf8(utf8);
    out_.set_utf8(utf8);
    const char* term = std::getenv("TERM");
    std::string t = term ? term : "";
    osc_palette_ = !t.empty() && t.rfind("linux", 0) != 0 && t.rfind("dumb", 0) != 0;
    out_.set_color_depth(color_depth_of(std::getenv("COLORTERM"), term));
    write_all(tty_enter_sequence() + std::string(SYNC_QUERY) + std::string(KITTY_QUERY));
    if (utf8)
        find_emoji_widths();
    out_.forget();
    return true;
}

void TtyTerminal::find_emoji_widths()
{
    std::string setting = settings_.get_string(SETTINGS_SECTION, "EmojiWidths", "probe");
    if (std::optional<EmojiWidths> chosen = emoji_widths_setting(setting)) {
        emoji_widths_ = *chosen;
        return;
    }
    flush();
    probe_out_ = send_width_probe(out_fd_);
    probe_sent_ = std::chrono::steady_clock::now();
}

void TtyTerminal::take_probe_answers()
{
    if (!probe_out_)
        return;
    probe_out_ = false;
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - probe_sent_);
    int left = std::max(0, 1000 - static_cast<int>(spent.count()));
    if (std::optional<EmojiWidths> found = collect_width_reports(in_fd_, left, probe_typed_))
        emoji_widths_ = *found;
}

void TtyTerminal::settle_emoji_widths()
{
    if (!probe_out_)
        return;
    take_probe_answers();
    if (!ed_)
        return;
    if (ed_->store.emoji_widths != emoji_widths_) {
        ed_->store.emoji_widths = emoji_widths_;
        mark_all_windows(*ed_); // anything drawn before was placed by the other rule
        ed_->display.full_redraw = true;
    }
    if (!probe_typed_.empty()) { // keys typed while the terminal was asked
        decoder_.feed(probe_typed_);
        probe_typed_.clear();
        decode_input(false);
    }
}

void TtyTerminal::stop()
{
    if (!started_)
        return;
    take_probe_answers(); // not the shell's to read; the editor may be gone
    flush();
    restore_tty_now();
    remove_tty_signals();
    started_ = false;
}

void TtyTerminal::enter_screen()
{
    settle_emoji_widths();
    termios raw = raw_modes(saved_);
    ::tcsetattr(in_fd_, TCSAFLUSH, &raw);
    mark_tty_raw();
    write_all(tty_enter_sequence());
    out_.forget();
    mouse_mode_ = 0;
    title_.clear(); // the terminal took its own title back
    if (kitty_keys_)
        write_all(std::string(KITTY_PUSH));
}

void TtyTerminal::attach(Editor& ed)
{
    ed_ = &ed;
    int rows = std::max(out_.rows() - 1, 2), cols = std::max(out_.cols(), 10);
    ed.term.max_rows = std::max(128, rows);
    ed.term.rows = rows;
    ed.term.max_cols = std::max(1000, cols);
    ed.term.cols = cols;
    ed.term.margin = cols / 10;
    ed.term.scroll_size = cols - 2 * (cols / 10);
    ed.vars.os = system_name();
    // Text is UTF-8 where the terminal is.
    ed.store.utf8 = terminal_utf8_ && unicode_available();
    ed.store.emoji_widths = emoji_widths_;
    if (!probe_typed_.empty()) { // keys typed while the terminal was asked
        decoder_.feed(probe_typed_);
        probe_typed_.clear();
        decode_input(false);
    }
}

void TtyTerminal::open(Editor& ed)
{
    ed.term.has_erase_eol = true;
    ed.term.has_reverse = true;
}

int TtyTerminal::screen_create(Editor& ed, Screen& s)
{
    int bar = ed.menus.bar && out_.rows() > 4 ? 1 : 0; // the menu bar takes the top row
    s.row_origin = bar;
    s.col_origin = 0;
    int rows = std::clamp(out_.rows() - 1 - bar, 2, static_cast<int>(ed.term.max_rows));
    int cols = std::clamp(out_.cols(), 10, static_cast<int>(ed.term.max_cols));
    return alloc_screen_images(ed, s, rows, cols) ? 1 : 0;
}

void TtyTerminal::screen_raise(Editor& ed, Screen&)
{
    // The front screen fills the terminal: a screen of another size follows it.
    ed.display.full_redraw = true;
    // The resize itself waits for the next handle_signals that finds the editor idle.
    resize_pending_ = true;
}

void TtyTerminal::screen_resize(Editor& ed, Screen&) { ed.display.full_redraw = true; }

void TtyTerminal::move(int row, int col)
{
    // Any row from term.rows on means the message line and goes to the last terminal row, without
    // the screen's origin being added. Later writes and erases go by on_message_line_, so a move
    // must come before them.
    if (!ed_ || row >= ed_->term.rows) {
        on_message_line_ = true;
        out_.move(out_.rows() - 1, col);
    } else {
        on_message_line_ = false;
        out_.move(row + ed_->term.row_origin, col + ed_->term.col_origin);
    }
}

void TtyTerminal::put_char(int c)
{
    c &= 0xff;
    if (c == 0)
        return;
    int row = out_.row(), col = out_.col();
    if (!on_message_line_) {
        // The position still advances, so that the following characters keep their columns
        // although nothing is drawn.
        if (row >= out_.rows() - 1) // text never lands on the message line
            out_.move(row, col + 1);
        else
            out_.put(c);
        return;
    }
    if (c == '\b') {
        // A backspace on the message line also wipes the cell it steps back over, on the screen
        // and in the mirrored text.
        if (col > 0) {
            message_filed_ = false;
            out_.move(row, col - 1);
            out_.put(' ');
            out_.move(row, col - 1);
            if (static_cast<size_t>(col - 1) < message_text_.size())
                message_text_[static_cast<size_t>(col - 1)] = ' ';
        }
        return;
    }
    // A newline files the line in the history; the cursor stays where it is.
    if (c == '\n') {
        file_message_line();
        return;
    }
    message_filed_ = false;
    // Text from column 1000 on is still handed to the encoder but not mirrored, which bounds
    // message_text_.
    if (col >= 0 && col < 1000) {
        if (message_text_.size() <= static_cast<size_t>(col))
            message_text_.resize(static_cast<size_t>(col) + 1, ' ');
        message_text_[static_cast<size_t>(col)] = static_cast<char>(c);
    }
    out_.put(c);
}

void TtyTerminal::put_glyph(std::string_view utf8, int width)
{
    int row = out_.row(), col = out_.col();
    if (!on_message_line_ && row >= out_.rows() - 1) {
        out_.move(row, col + width);
        return;
    }
    if (on_message_line_) {
        // The message history keeps one byte per cell: the character is
        // kept as a '?' there, never on the screen.
        message_filed_ = false;
        if (col >= 0 && col < 1000) {
            // A character of width 2 at column 5 makes the text at least 7 bytes long and puts the
            // '?' at 5, so the columns after it still match the screen.
            if (message_text_.size() < static_cast<size_t>(col + width))
                message_text_.resize(static_cast<size_t>(col + width), ' ');
            message_text_[static_cast<size_t>(col)] = '?';
        }
    }
    out_.put_glyph(utf8, width);
}

void TtyTerminal::erase_eol()
{
    if (on_message_line_) {
        if (out_.col() >= 0 && static_cast<size_t>(out_.col()) < message_text_.size()) {
            message_text_.resize(static_cast<size_t>(out_.col()));
            // The shortened text counts as a new message and may be filed again.
            message_filed_ = false;
        }
        out_.erase_eol();
    } else if (out_.row() < out_.rows() - 1) {
        out_.erase_eol();
    }
}

void TtyTerminal::erase_eop()
{
    if (on_message_line_) {
        erase_eol();
        return;
    }
    if (out_.row() >= out_.rows() - 1)
        return;
    // With a message on show the last row is kept; if the text is empty or all blanks, that row is
    // cleared with the rest.
    bool message_shown = message_text_.find_first_not_of(' ') != std::string::npos;
    out_.erase_eop(message_shown);
}

void TtyTerminal::file_message_line()
{
    size_t end = message_text_.find_last_not_of(' ');
    if (end == std::string::npos || message_filed_)
        return; // the line on show is filed once
    message_filed_ = true;
    history_.push_back(message_text_.substr(0, end + 1));
    while (history_.size() > HISTORY_LINES)
        history_.pop_front();
}

void TtyTerminal::write_all(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // The terminal takes no more for now: wait up to a second for room, then try the same
            // bytes again.
            pollfd p{out_fd_, POLLOUT, 0};
            ::poll(&p, 1, 1000);
        } else {
            return; // the terminal is gone
        }
    }
}

void TtyTerminal::flush()
{
    std::string bytes = out_.take();
    if (bytes.empty() || !started_)
        return;
    // Where the terminal knows mode 2026 it shows the update at once, whole.
    write_all(sync_output_ ? std::string(SYNC_BEGIN) + bytes + std::string(SYNC_END) : bytes);
}

void TtyTerminal::update_title()
{
    Buffer* b = ed_ ? ed_->current_buffer() : nullptr;
    if (!b || !started_)
        return;
    std::string title = window_title_sequence(b->buffer_name, terminal_utf8_);
    if (title == title_)
        return;
    title_ = title;
    out_.raw(title);
}

void TtyTerminal::take_report(TerminalReport r)
{
    switch (r) {
    case SYNC_KNOWN: sync_output_ = true; break;
    case SYNC_UNKNOWN: sync_output_ = false; break;
    case FOCUS_IN: focus_regained_ = true; break;
    case KITTY_KEYS_KNOWN:
        if (!kitty_keys_) {
            // Keys the legacy sequences cannot tell apart, and ESC without a delay.
            kitty_keys_ = true;
            out_.raw(std::string(KITTY_PUSH));
            set_tty_leave_sequence(std::string(KITTY_POP) + tty_leave_sequence());
        }
        break;
    default: break;
    }
}

bool TtyTerminal::suspend(Editor& ed)
{
    if (!started_)
        return false;
    settle_emoji_widths();
    flush();
    ::raise(SIGTSTP); // the handler gives the terminal back and stops the editor
    // Continued: raw mode, the screen and a whole redraw come back with SIGCONT.
    handle_signals();
    ed.display.full_redraw = true;
    update_display(ed, 0);
    return true;
}

void TtyTerminal::end_on_signal()
{
    // A file being written where it stands is finished first.
    if (end_signals_held())
        return;
    int sig = take_exit_signal();
    if (!sig)
        return;
    // A safe save under way is given up: its partial new file goes, and the
    // old file is as it was.
    bool save_interrupted = remove_guarded_temporary_now();
    if (ed_) {
        journal_flush(*ed_, true); // the unsaved changes stay recoverable
        release_all_locks(*ed_);
    }
    stop();
    if (save_interrupted) {
        const char said[] = "kavro: the save was interrupted; the file is as it was before it\n";
        (void)!::write(STDERR_FILENO, said, sizeof said - 1);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    std::_Exit(128 + sig);
}

void TtyTerminal::handle_signals()
{
    end_on_signal();
    if (take_resume_signal() && started_) {
        enter_screen();
        resize_pending_ = true;
        if (ed_) {
            ed_->display.full_redraw = true;
            update_display(*ed_, 0);
        }
    }
    if (take_resize_signal()) {
        int rows, cols;
        window_size(out_fd_, rows, cols);
        out_.resize(rows, cols);
        resize_pending_ = true;
        if (ed_) {
            ed_->display.full_redraw = true;
            update_display(*ed_, 0);
        }
    }
    if (resize_pending_)
        apply_resize();
    // The focus back: another program may have changed the files on show.
    if (focus_regained_ && ed_ && ed_->loop.busy_level < 0 && ed_->current_screen()) {
        focus_regained_ = false;
        recheck_visible_files(*ed_);
        update_display(*ed_, 0);
    }
}

// Resizes the front screen to the terminal, as a window system host does
// when its window changes size; only while the editor waits for a command,
// so that no command sees its windows change under it.
void TtyTerminal::apply_resize()
{
    if (!ed_ || !ed_->current_screen()) {
        resize_pending_ = false;
        return;
    }
    if (ed_->loop.busy_level >= 0)
        return;
    resize_pending_ = false;
    Screen* s = ed_->current_screen();
    int bar = s->row_origin; // the menu bar's row, when it is on
    int rows = std::clamp(out_.rows() - 1 - bar, 2, static_cast<int>(ed_->term.max_rows));
    int cols = std::clamp(out_.cols(), 10, static_cast<int>(ed_->term.max_cols));
    if (s->cols == cols && s->rows == rows)
        return;
    if (s->cols != cols)
        if (CommandFunction fn = find_command("change-screen-width"))
            fn(*ed_, true, cols);
    if (s->rows != rows)
        if (CommandFunction fn = find_command("change-screen-size"))
            fn(*ed_, true, rows);
    ed_->display.full_redraw = true;
    update_display(*ed_, 0);
}

void TtyTerminal::read_input()
{
    char buf[4096];
    ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n > 0) {
        last_input_ = std::chrono::steady_clock::now();
        decoder_.feed(std::string_view(buf, static_cast<size_t>(n)));
        decode_input(false);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        input_lost_ = true;
    }
}

// Mouse reporting as $msflag and $mmove ask: clicks only, movement while a
// button is held, or all movement.
void TtyTerminal::update_mouse_mode()
{
    if (!ed_ || !started_)
        return;
    int want = !ed_->vars.msflag ? 0 : ed_->vars.mmove == 0 ? 1000 : ed_->vars.mmove == 1 ? 1002 : 1003;
    if (want == mouse_mode_)
        return;
    std::string seq;
    // The old mode is switched off before the new one goes on. Mode 1006 selects the report form
    // whose coordinates are decimal numbers and so are not limited to one byte.
    if (mouse_mode_)
        seq += "\x1b[?" + std::to_string(mouse_mode_) + "l";
    if (want)
        seq += "\x1b[?" + std::to_string(want) + "h\x1b[?1006h";
    else
        seq += "\x1b[?1006l";
    out_.raw(seq);
    mouse_mode_ = want;
}

void TtyTerminal::decode_input(bool timed_out) { take_events(decode_for_editor(ed_, decoder_, timed_out)); }

void TtyTerminal::take_events(std::vector<InputEvent> events)
{
    for (InputEvent& e : events) {
        if (e.terminal != NO_REPORT) {
            take_report(e.terminal);
            continue;
        }
        std::string keys;
        shapes_.take(ed_, e, keys, !queue_.empty());
        queue_.insert(queue_.end(), keys.begin(), keys.end());
    }
}

bool TtyTerminal::wait_input(int timeout_ms)
{
    settle_emoji_widths();
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        handle_signals();
        if (!queue_.empty() || input_lost_)
            return true;
        update_mouse_mode();
        if (ed_ && ed_->display.update_pending)
            update_display(*ed_, 1);
        update_title();
        flush();
        // The idle point, once the screen shows the last key: the journal
        // is written while nothing is typed, and comes back to be kept on
        // disk a second after its last time.
        int journal_wait = ed_ ? journal_idle(*ed_) : -1;
        // Language servers: what they sent is taken, and the changes typed go out.
        int server_wait = ed_ ? lsp_idle(*ed_) : -1;
        if (server_wait >= 0 && (journal_wait < 0 || server_wait < journal_wait))
            journal_wait = server_wait;
        // Colours drawn from a guessed state: a slice of the exact work,
        // then a look for keys before the next.
        if (ed_ && syntax_idle(*ed_))
            journal_wait = 0;
        if (ed_ && ed_->display.update_pending) { // the journal, a server or the colours had something to say
            update_display(*ed_, 1);
            flush();
        }
        int wait = -1;
        if (timeout_ms >= 0) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            if (spent.count() >= timeout_ms)
                return false;
            wait = timeout_ms - static_cast<int>(spent.count());
        }
        if (journal_wait >= 0 && (wait < 0 || journal_wait < wait))
            wait = journal_wait;
        bool partial = decoder_.incomplete();
        if (partial && (wait < 0 || wait > esc_delay_ms_))
            wait = esc_delay_ms_;
        int paste_wait = -1;
        if (decoder_.in_paste()) {
            auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              last_input_);
            paste_wait = std::max(0, PASTE_IDLE_MS - static_cast<int>(idle.count()));
            if (wait < 0 || wait > paste_wait)
                wait = paste_wait;
        }
        std::vector<pollfd> fds = {{in_fd_, POLLIN, 0}, {tty_signal_fd(), POLLIN, 0}};
        if (fds[1].fd < 0)
            fds.pop_back();
        size_t watched = fds.size();
        servers_.add_poll_fds(fds); // a server's output wakes the wait too
        int r = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), wait);
        if (r < 0) {
            if (errno != EINTR)
                input_lost_ = true;
            continue;
        }
        if (r == 0) {
            if (paste_wait >= 0 && wait == paste_wait) {
                // A paste that stopped without its end marker ends here, or it
                // would take every later key (^G too) as pasted text.
                decoder_.end_paste();
                decode_input(false);
            } else if (partial) {
                decode_input(true); // the ESC delay passed: take what came as it is
            }
            continue;
        }
        if (fds.size() > watched)
            for (size_t i = watched; i < fds.size(); ++i)
                if (fds[i].revents) {
                    lsp_poll(*ed_, 0);
                    break;
                }
        if (watched > 1 && fds[1].revents)
            drain_tty_signal_fd();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            read_input();
        if (fds[0].revents & POLLNVAL)
            input_lost_ = true;
    }
}

int TtyTerminal::get_char()
{
    for (;;) {
        if (!queue_.empty()) {
            int c = queue_.front();
            queue_.pop_front();
            return c;
        }
        if (input_lost_) {
            // The terminal has gone: leave as exit-kavro with an argument does.
            if (ed_ && ++lost_reads_ == 1)
                if (CommandFunction fn = find_command("exit-kavro"))
                    fn(*ed_, true, 1);
            if (lost_reads_ > 10000) {
                stop();
                std::_Exit(1);
            }
            // An abort key that takes more than one byte cannot be returned as a single character,
            // so 7 stands in.
            int abort = ed_ ? key_byte(ed_->loop.abort_key) : 7;
            return abort >= 0 ? abort : 7;
        }
        wait_input(-1);
    }
}

Status TtyTerminal::sleep(int ms)
{
    if (ms <= 0) {
        handle_signals();
        flush();
        return Status::True;
    }
    // Input ends the sleep early, and the result is the same either way.
    wait_input(ms);
    return Status::True;
}

int TtyTerminal::typeahead()
{
    settle_emoji_widths();
    if (!queue_.empty())
        return 1;
    pollfd p{in_fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) ? 1 : 0;
}

// Takes one whole key from the queue, so that no tail of a special key is left to be read as text.
int TtyTerminal::read_answer_key()
{
    auto next = [this]() -> int {
        while (queue_.empty() && !input_lost_)
            wait_input(-1);
        if (queue_.empty())
            return -1;
        int c = queue_.front();
        queue_.pop_front();
        return c;
    };
    int c = next();
    if (c != 0)
        return c;
    int f = next();
    // The 0x10 bit marks a mouse event, which carries column and row before its letter. A press
    // queued as 0, 0x10, 12, 5, 'a' returns 0x11061, above every one-byte answer.
    if (f >= 0 && (f & 0x10)) {
        next();
        next();
    }
    int k = next();
    return (std::max(f, 0) << 8) | std::max(k, 0) | 0x10000; // a special key: never an answer
}

bool TtyTerminal::ask(Editor& ed, const std::string& text)
{
    message_force(ed, text);
    flush();
    int abort = key_byte(ed.loop.abort_key);
    for (;;) {
        int k = read_answer_key();
        if (k == 'y' || k == 'Y')
            return true;
        // Lost input, a negative key, counts as no, so the loop cannot go on without a terminal.
        if (k == 'n' || k == 'N' || k == abort || k < 0)
            return false;
        out_.beep();
        flush();
    }
}

int TtyTerminal::ask_yes_no(Editor& ed, const std::string& question) { return ask(ed, question + " ? (y/n)") ? 1 : 0; }

void TtyTerminal::error_box(Editor& ed, const std::string& message)
{
    size_t from = message.find_first_not_of('%');
    std::string text = from == std::string::npos ? std::string() : message.substr(from);
    if (ask(ed, text + " - Abort ? (y/n)")) {
        // std::exit does not destroy local objects, so the terminal is restored here and not left
        // to the destructor.
        stop();
        std::exit(255); // exit status -1
    }
    clear_message_line(ed);
}

void TtyTerminal::set_palette(const std::string& text)
{
    int n = apply_palette_text(palette_, text);
    if (!osc_palette_ || !started_ || n == 0)
        return;
    out_.raw(palette_sequence(palette_, n));
    // Once is enough: the sequence put in front resets all palette colours, however many are
    // changed later.
    if (!palette_changed_) {
        palette_changed_ = true;
        set_tty_leave_sequence("\x1b]104\x1b\\" + tty_leave_sequence()); // give the terminal its own colours back
    }
}

void TtyTerminal::message_history(Editor& ed)
{
    // The message still on show is filed first, so that it appears in the list as well.
    file_message_line();
    clear_message_line_always(ed);
    message_text_.clear();
    out_.set_reverse(false);
    out_.set_fore(7);
    out_.set_back(0);
    out_.move(0, 0);
    out_.erase_eop(false);
    int row = 0;
    auto line = [this, &row](const std::string& s) {
        out_.move(row++, 0);
        for (char c : s.substr(0, static_cast<size_t>(out_.cols())))
            out_.put(static_cast<unsigned char>(c));
    };
    line("Kavrowrite - Message history");
    ++row;
    size_t room = static_cast<size_t>(std::max(out_.rows() - 4, 1));
    // When there are too many lines the oldest are left out: 8 terminal rows leave room for 4, so
    // of 7 messages the list starts at the fourth.
    size_t first = history_.size() > room ? history_.size() - room : 0;
    for (size_t i = first; i < history_.size(); ++i)
        line(history_[i]);
    history_.clear();
    ++row;
    line("[Press any key]");
    flush();
    read_answer_key();
    // The list was drawn over the windows behind the editor's back, so all of them must be drawn
    // again.
    ed.display.full_redraw = true;
    mark_all_windows(ed);
    update_display(ed, 0);
}

std::optional<std::string> TtyTerminal::getenv(const std::string& name)
{
    if (const char* v = std::getenv(name.c_str()))
        return std::string(v);
    return std::nullopt;
}

bool TtyTerminal::file_readable(const std::string& name)
{
    struct stat st;
    // A directory can pass the access test too, so it is ruled out by its type.
    return ::access(name.c_str(), R_OK) == 0 && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace kavro
