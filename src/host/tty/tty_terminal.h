#pragma once
// The terminal host: the editor in a POSIX terminal. The terminal runs in
// raw mode on the alternate screen; output is collected and sent with one
// write at each flush; keys are decoded into the input shapes of get_char.
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>

#include "editor/file_system.h"
#include "editor/terminal.h"
#include "host/posix/ini.h"
#include "host/posix/name_expansion.h"
#include "host/posix/posix_journal_store.h"
#include "host/posix/process.h"
#include "host/posix/server_processes.h"
#include "host/posix/system_clipboard.h"
#include "host/tty/host_info.h"
#include "host/tty/input_shapes.h"
#include "host/tty/key_decoder.h"
#include "host/tty/term_output.h"
#include "text/chars.h"

namespace kavro {

class TtyTerminal : public Terminal, public HostServices {
public:
    TtyTerminal(int in_fd, int out_fd);
    ~TtyTerminal() override;

    // Raw mode, alternate screen, bracketed paste and the signal handlers;
    // false with a reason when the terminal cannot be set up.
    bool start(std::string& error);
    // Puts the terminal back as it was; safe to call more than once.
    void stop();
    void attach(Editor& ed);
    void set_settings(IniFile settings);
    const IniFile& settings() const { return settings_; }

    // Terminal.
    void open(Editor& ed) override;
    void close() override { flush(); }
    int get_char() override;
    void put_char(int c) override;
    void put_glyph(std::string_view utf8, int width) override;
    void flush() override;
    void move(int row, int col) override;
    void erase_eol() override;
    void erase_eop() override;
    void beep() override { out_.beep(); }
    void reverse(int on) override { out_.set_reverse(on != 0); }
    void set_fore(int color) override { out_.set_fore(color_display_ ? color : 7); }
    void set_back(int color) override { out_.set_back(color_display_ ? color : 0); }
    Status sleep(int ms) override;
    int screen_create(Editor& ed, Screen& s) override;
    void screen_raise(Editor& ed, Screen& s) override;
    void screen_resize(Editor& ed, Screen& s) override;

    // HostServices.
    int typeahead() override;
    void busy_tick(int) override { end_on_signal(); }
    int ask_yes_no(Editor& ed, const std::string& question) override;
    void error_box(Editor& ed, const std::string& message) override;
    std::string time_string() override { return local_time_string(); }
    void set_palette(const std::string& text) override;
    void message_history(Editor& ed) override;
    std::optional<std::string> getenv(const std::string& name) override;
    std::vector<std::string> fixed_search_dirs() override { return default_search_dirs(installed_dirs_); }
    bool file_readable(const std::string& name) override;
    std::string full_path(const std::string& name) override { return files_->full_path(name); }
    std::string expand_file_name(const std::string& typed) override
    {
        return posix_expand_file_name(typed, [this](const std::string& n) { return getenv(n); });
    }
    FileSystem* file_system() override { return files_.get(); }
    JournalStore* journal_store() override { return &journal_; }
    ServerProcesses* server_processes() override { return &servers_; }
    std::string profile_string(const std::string& key, const std::string& def) override
    {
        return settings_.get_string(SETTINGS_SECTION, key, def);
    }
    long profile_int(const std::string& key, long def) override { return settings_.get_int(SETTINGS_SECTION, key, def); }
    // Programs and the clipboard (tty_programs.cc).
    std::string default_shell() override;
    std::string default_shell_option() override { return posix_shell_option(); }
    int launch_program(Editor& ed, const ProgramLaunch& p) override;
    bool make_temp_file(std::string& name) override;
    bool clipboard_put(Editor& ed, const std::string& text) override;
    bool clipboard_get(Editor& ed, std::string& text) override;
    // Gives the terminal back to the shell (SIGTSTP) until continued.
    bool suspend(Editor& ed) override;

private:
    std::vector<std::string> installed_dirs_; // the data folders beside the program
    // Waits for input, running pending display updates and resizes; false
    // when timeout_ms (-1: none) passed first.
    bool wait_input(int timeout_ms);
    void read_input();
    void take_events(std::vector<InputEvent> events);
    void update_mouse_mode();
    void decode_input(bool timed_out);
    void handle_signals();
    // The terminal's own reports: focus, and what it knows of mode 2026.
    void take_report(TerminalReport r);
    void update_title();
    // Ends the program when SIGTERM, SIGHUP or SIGINT asked for it: the file
    // locks are released and the terminal restored first.
    void end_on_signal();
    void apply_resize();
    void enter_screen();
    // The EmojiWidths setting, or else what the terminal shows (width_probe.h):
    // the probe goes out at the start, and its answers are taken while the
    // start-up goes on, before the first paint or the first look at the keys.
    void find_emoji_widths();
    void settle_emoji_widths();
    void take_probe_answers(); // the answers alone, the editor not told
    // Reads one whole key for a question; the low byte is the character.
    int read_answer_key();
    bool ask(Editor& ed, const std::string& text);
    void file_message_line();
    void write_all(const std::string& bytes);
    // Waits up to ms for keys while a program runs; true when the abort key came.
    bool program_wait_given_up(int ms);
    void wait_for_any_key();

    int in_fd_, out_fd_;
    Editor* ed_ = nullptr;
    bool started_ = false;
    bool terminal_utf8_ = false; // the locale says the terminal speaks UTF-8
    EmojiWidths emoji_widths_ = EmojiWidths::CLUSTERS;
    std::string probe_typed_; // keys that came with the probe's answers
    bool probe_out_ = false;  // the probe is written and its answers not yet taken
    std::chrono::steady_clock::time_point probe_sent_;
    termios saved_{};
    int esc_delay_ms_ = 50;
    std::chrono::steady_clock::time_point last_input_; // when the last bytes were read
    bool input_lost_ = false;
    int lost_reads_ = 0;
    IniFile settings_;
    std::unique_ptr<FileSystem> files_;
    PosixJournalStore journal_;
    PosixServerProcesses servers_;
    KeyDecoder decoder_;
    InputShapes shapes_;
    std::deque<unsigned char> queue_; // decoded bytes for get_char
    TermOutput out_;
    bool on_message_line_ = false;
    std::string message_text_;         // what the message line shows, for the history
    bool message_filed_ = false;       // message_text_ is in the history already
    std::deque<std::string> history_; // the last 7 filed message lines
    bool resize_pending_ = false;
    bool kitty_keys_ = false;      // the terminal speaks the kitty keyboard protocol
    bool sync_output_ = false;     // the terminal knows synchronized output: updates are sent in it
    bool focus_regained_ = false;  // the files on show are checked once the editor waits for a command
    std::string title_;            // the window title last sent
    Palette palette_ = initial_palette();
    bool palette_changed_ = false;
    bool osc_palette_ = false;
    bool color_display_ = true; // the Colors setting: 1 or 2 is a display without colours
    int mouse_mode_ = 0;        // the terminal's mouse reporting: 0 off, 1000, 1002 or 1003
    ProcessRunner programs_;
    std::optional<std::string> clipboard_; // the in-editor clipboard
    const ClipboardPrograms* clipboard_programs();
    bool clipboard_looked_ = false;
    std::optional<ClipboardPrograms> clipboard_programs_;
};

// Restores the terminal modes of a file descriptor saved by start().
std::string tty_enter_sequence();
std::string tty_leave_sequence();

} // namespace kavro
