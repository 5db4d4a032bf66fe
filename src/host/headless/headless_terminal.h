#pragma once
// The headless terminal: an in-memory cell grid standing in for a real
// terminal, with a scripted input queue. Used by batch mode and the tests.
// Running out of input never blocks: the exhaustion policy decides what the
// editor is told (by default, to leave).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/file_system.h"
#include "editor/terminal.h"
#include "host/posix/name_expansion.h"
#include "host/posix/process.h"
#include "host/posix/server_processes.h"
#include "text/keycode.h"

namespace kavro {

struct Cell {
    char ch = ' ';
    int32_t fore = 7;
    int32_t back = 0;
    bool reverse = false;
    std::string glyph; // a UTF-8 character shown in this cell (ch is then 0)
    bool wide = false; // the glyph covers this cell and the next
    bool right = false; // the right half of the wide glyph in the cell before
    // What the cell shows as text: the glyph, ch, or nothing for a right half.
    std::string text() const { return right ? std::string() : glyph.empty() ? std::string(1, ch) : glyph; }
};

class HeadlessTerminal : public Terminal, public HostServices {
public:
    explicit HeadlessTerminal(int cols = 80, int rows = 24);

    // The editor this terminal serves; set by attach().
    void attach(Editor& ed);

    // Input. keys() takes blank-separated key texts ("^X^F M-x FNP ^U 5");
    // a token that is not one key is typed as literal text. SPC, TAB, RET
    // and ESC name those keys. type() types its text literally.
    void keys(const std::string& key_text);
    void type(const std::string& text);
    void key(KeyCode k);
    void mouse(KeyCode k, int x, int y);
    void raw(const std::string& bytes);
    bool input_exhausted() const { return input_.empty(); }
    size_t pending_input() const { return input_.size(); }
    // Called when the editor wants input and none is left; returns the byte
    // to deliver. The default requests the editor's exit and delivers ^G.
    std::function<int()> on_exhausted;
    // Called before each byte is read (a test may drop the input left).
    std::function<void()> before_read;
    void drop_input() { input_.clear(); }

    // Scripted answers to yes/no questions; "no" when none is left.
    void answer(bool yes) { answers_.push_back(yes); }
    std::vector<std::string> questions;
    std::vector<std::string> error_boxes;
    std::vector<std::string> message_history; // message lines filed by a line feed
    int bells = 0;

    // Output.
    int width() const { return cols_; }
    int height() const { return rows_; }
    const Cell& cell(int row, int col) const { return grid_[static_cast<size_t>(row * cols_ + col)]; }
    std::string row_text(int row) const; // without trailing blanks
    std::vector<std::string> screen_rows() const;
    // The text colour of each cell of the rows, a letter each: '.' for
    // GREY (the default), "krgybmc" for the other dark ones, "KRGYBMCW" for
    // the light ones, '*' for one beyond the 16; a blank cell is always '.',
    // and trailing dots are left out.
    std::vector<std::string> color_rows() const;
    std::string screen_text() const;             // rows joined with '\n'
    std::string screen_text_with_cursor() const; // a '|' stands before the cursor cell
    std::string message_line() const { return row_text(rows_ - 1); }
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }
    void resize(int cols, int rows);

    // Counters of what reached the terminal, for tests of the update's economy.
    struct Counters {
        long put_chars = 0;     // put_char calls (0 included)
        long cells_changed = 0; // put_char calls that changed a cell
        long moves = 0;
        long erases = 0;
        long flushes = 0;
    } counters;
    void reset_counters() { counters = Counters{}; }
    // Each flush that finds the message line changed reports it here.
    std::function<void(const std::string&)> on_message;

    // Terminal.
    void open(Editor&) override;
    int get_char() override;
    void put_char(int c) override;
    void put_glyph(std::string_view utf8, int width) override;
    void flush() override;
    void move(int row, int col) override;
    void erase_eol() override;
    void erase_eop() override;
    void beep() override { ++bells; }
    void reverse(int on) override { reverse_ = on != 0; }
    void set_fore(int c) override { fore_ = c; }
    void set_back(int c) override { back_ = c; }
    int screen_create(Editor& ed, Screen& s) override;
    // Every screen fills the terminal: only the front one is shown, and a
    // screen coming to the front is drawn afresh.
    void screen_raise(Editor& ed, Screen& s) override;

    // HostServices.
    int typeahead() override { return input_.empty() ? 0 : 1; }
    int ask_yes_no(Editor& ed, const std::string& question) override;
    void error_box(Editor& ed, const std::string& message) override;
    std::string time_string() override { return time_text; }
    std::optional<std::string> getenv(const std::string& name) override;
    std::vector<std::string> fixed_search_dirs() override { return search_dirs; }
    bool file_readable(const std::string& name) override;
    // Files are the real POSIX file system.
    FileSystem* file_system() override { return files_.get(); }
    std::string full_path(const std::string& name) override { return files_->full_path(name); }
    std::string expand_file_name(const std::string& typed) override
    {
        return posix_expand_file_name(typed, [this](const std::string& n) { return getenv(n); });
    }
    std::string profile_string(const std::string& key, const std::string& def) override;
    long profile_int(const std::string& key, long def) override;
    // Programs run for real, with standard input from /dev/null unless redirected.
    std::string default_shell() override;
    std::string default_shell_option() override { return posix_shell_option(); }
    int launch_program(Editor& ed, const ProgramLaunch& p) override;
    // Language servers run for real; input is a script, so a command may wait for a server's answer.
    ServerProcesses* server_processes() override { return &servers_; }
    bool input_is_live() const override { return false; }
    bool make_temp_file(std::string& name) override;
    bool clipboard_put(Editor&, const std::string& text) override;
    bool clipboard_get(Editor&, std::string& text) override;
    const EightBitCode& eight_bit_code() const override
    {
        return code_page ? *code_page : HostServices::eight_bit_code();
    }

    // What the host services report; tests may change them.
    std::string time_text = "Tue Dec 22 12:00:00 2026";
    std::vector<std::string> search_dirs;
    std::vector<std::pair<std::string, std::string>> environment; // only these variables exist
    bool use_process_environment = false;
    std::function<bool(const std::string&)> readable; // default: the real file system
    std::vector<std::pair<std::string, std::string>> settings; // the settings file's values
    std::vector<ProgramLaunch> launches;                         // every program launched
    bool run_programs = true;                                    // false: launches only recorded, as ended
    std::optional<std::string> clipboard;                        // the in-editor clipboard
    const EightBitCode* code_page = nullptr;                     // null: Latin-1

private:
    Cell& at(int row, int col) { return grid_[static_cast<size_t>(row * cols_ + col)]; }
    // As a terminal does: writing over either half of a wide glyph blanks the other half.
    void break_wide(int row, int col);
    void store(int row, int col, Cell next);
    int grid_row(int row) const;
    bool hidden_output() const; // the display writes a screen that is not in front

    Editor* ed_ = nullptr;
    int cols_, rows_;
    std::vector<Cell> grid_;
    std::unique_ptr<FileSystem> files_;
    ProcessRunner programs_;
    PosixServerProcesses servers_;
    std::deque<unsigned char> input_;
    std::deque<bool> answers_;
    int row_ = 0, col_ = 0;
    int32_t fore_ = 7, back_ = 0;
    bool reverse_ = false;
    int exhausted_reads_ = 0;
    std::string last_message_;
    // The message last handed to on_message, and whether a key was read
    // since: a message shown again before the next key is not a new one.
    std::string last_reported_;
    bool key_since_report_ = false;
    unsigned long written_seen_ = 0; // the editor's count of messages written, at the last flush
};

// The bytes a host sends for a key (the input shapes of the terminal interface).
std::string key_bytes(KeyCode k);

} // namespace kavro
