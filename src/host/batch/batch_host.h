#pragma once
// Batch mode: the editor without a terminal. The headless terminal stands
// in, keys come from standard input as raw bytes (or, with terminal_keys,
// as a terminal sends them), messages go to standard error as lines, and
// the end of input leaves the editor.
#include <deque>
#include <string>
#include <vector>

#include "host/headless/headless_terminal.h"
#include "host/posix/ini.h"
#include "host/tty/host_options.h"
#include "host/tty/input_shapes.h"
#include "host/tty/key_decoder.h"

namespace kavro {

class BatchTerminal : public HeadlessTerminal {
public:
    BatchTerminal(int cols, int rows, int in_fd);
    void attach_batch(Editor& ed);

    int get_char() override;
    void flush() override;
    int ask_yes_no(Editor& ed, const std::string& question) override;
    bool asks_unforeseen() const override { return false; }
    void error_box(Editor& ed, const std::string& message) override;
    std::string time_string() override;
    std::vector<std::string> fixed_search_dirs() override;
    std::string profile_string(const std::string& key, const std::string& def) override
    {
        return settings.get_string(SETTINGS_SECTION, key, def);
    }
    long profile_int(const std::string& key, long def) override { return settings.get_int(SETTINGS_SECTION, key, def); }

    IniFile settings;

    // The screen as it was last updated before the display was shut down,
    // kept while keep_last_screen is set.
    const std::vector<std::string>& last_screen() const { return last_screen_; }
    bool keep_last_screen = true;
    // Standard input is decoded as the terminal host decodes a terminal's
    // input (special keys, mouse reports, bracketed paste), all of it there
    // at once: an ESC before '[' or 'O' always begins a sequence.
    bool terminal_keys = false;

private:
    bool refill(); // more bytes from the input; false at its end
    bool refill_decoded();
    bool read_input(std::string& bytes); // false at the end of the input
    int leave_at_end_of_input();
    bool answer(const std::string& text);

    Editor* ed_ = nullptr;
    int in_fd_;
    bool input_ended_ = false;
    bool reported_unsaved_ = false;
    std::vector<std::string> last_screen_;
    std::vector<std::string> installed_dirs_; // the data folders beside the program
    KeyDecoder decoder_;
    InputShapes shapes_;
    std::deque<InputEvent> events_; // decoded, not yet taken
};

// Runs the editor in batch mode; returns the process exit status.
int run_batch(const HostOptions& options);

// Modified buffers that the user can see (hidden ones do not count).
int modified_buffer_count(const Editor& ed);

} // namespace kavro
