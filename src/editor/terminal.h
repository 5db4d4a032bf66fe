#pragma once
// The terminal interface: everything the editor shows and every key it reads
// passes through the TermDriver. A host implements Terminal (the operation
// slots) and HostServices (the services called directly by name).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/recode.h"
#include "text/status.h"

namespace kavro {

struct Buffer;
struct Screen;
class FileSystem;
class JournalStore;
class ServerProcesses;

// The operation slots. Rows 0 to rows-1 are text rows of the current screen;
// any row at or beyond rows is the message line.
class Terminal {
public:
    virtual ~Terminal() = default;
    virtual void open(Editor&) {}
    virtual void close() {}
    virtual void key_open() {}
    virtual void key_close() {}
    virtual int get_char() = 0; // next input byte 0..255, waiting as long as needed
    virtual void put_char(int c) = 0;
    // One character of UTF-8 text (its whole cluster, as bytes) covering
    // width cells (1 or 2) from the output position. A host that shows bytes
    // as they come gets them one by one.
    virtual void put_glyph(std::string_view utf8, int /*width*/)
    {
        for (char c : utf8)
            put_char(static_cast<unsigned char>(c));
    }
    virtual void flush() {}
    virtual void move(int row, int col) = 0;
    virtual void erase_eol() = 0;
    virtual void erase_eop() = 0;
    virtual void beep() {}
    virtual void reverse(int /*on*/) {}
    virtual Status resolution(const std::string&) { return Status::True; }
    virtual void set_fore(int /*color*/) {}
    virtual void set_back(int /*color*/) {}
    virtual Status sleep(int /*ms*/) { return Status::True; }
    // Create the host window of a new screen; on success the host has filled
    // the screen's origins, size and images (alloc_screen_images) and returns 1.
    virtual int screen_create(Editor&, Screen&) = 0;
    virtual void screen_destroy(Editor&, Screen&) {}
    virtual void screen_select(Editor&, Screen&) {}
    virtual void screen_resize(Editor&, Screen&) {}
    virtual void screen_raise(Editor&, Screen&) {}
    // A window operation on the screen's host window (minimise, tile, new
    // title, ...); a host without such windows ignores it.
    virtual void screen_window(Editor&, Screen&, int /*op, SCREEN_OP_...*/) {}
};

// The operations of the screen_window slot.
constexpr int SCREEN_OP_MINIMIZE = 0;
constexpr int SCREEN_OP_MAXIMIZE = 1;
constexpr int SCREEN_OP_RESTORE = 2;
constexpr int SCREEN_OP_TILE_SIDE = 3;  // side by side
constexpr int SCREEN_OP_TILE_STACK = 4; // one above the other
constexpr int SCREEN_OP_CASCADE = 5;
constexpr int SCREEN_OP_TITLE = 6; // the title becomes the screen's name

struct TermDriver {
    int32_t max_rows = 128;
    int32_t rows = 128; // the message line is row number `rows`
    int32_t max_cols = 1000;
    int32_t cols = 1000;
    int32_t row_origin = 0;
    int32_t col_origin = 0;
    int32_t margin = 8;
    int32_t scroll_size = 20;
    int32_t pause_ms = 1000;

    bool has_erase_eol = true;
    bool has_reverse = false;

    Terminal* ops = nullptr;
    // The get_char slot; replaced for a moment by the one-code push-back.
    std::function<int()> get_char;
    bool pushed_back = false;

    // The portable side's idea of the cursor; 1000 so the first move reaches the host.
    int32_t cursor_row = 1000;
    int32_t cursor_col = 1000;
    bool force_move = false;
};

// Set the output position (never call the move slot directly).
void move_cursor(Editor& ed, int row, int col);
// Push back one input code; ignored while one is pending.
void push_back_terminal_code(Editor& ed, int code);

// One external program for HostServices::launch_program. Through the shell
// it runs as the shell's own words, then the exec option's words, then the
// command as one argument (no command: an interactive shell); directly, the
// command's words are the program and its arguments.
struct ProgramLaunch {
    std::string shell;        // the "Shell" setting, with any arguments of its own
    std::string shell_option; // the "ShellExecOption" setting
    std::string command;
    bool use_shell = true;
    std::string input_file;  // standard input from this file; empty: none
    std::string output_file; // standard output to this file; empty: none
    std::string error_file;  // standard error to this file; empty: as the host decides
    // Where a waited-for program's exit status goes (128 + the signal for
    // one that a signal ended); untouched when it is not known.
    int* exit_status = nullptr;
    bool wait = false;
    std::string directory; // where the program runs; empty: the editor's own
    // The whole line as a host that starts programs from one command line
    // takes it: shell, option, command, " <" input, " >" output.
    std::string line;
};

// Results of launch_program.
constexpr int LAUNCH_REFUSED = 0; // refused, or the wait was given up
constexpr int LAUNCH_DONE = 1;    // started (and, when waited for, ended)
constexpr int LAUNCH_FAILED = 3;  // the program could not be started
constexpr int LAUNCH_NO_WAIT = -1; // the wait could not be watched

// Services that the portable code calls directly.
class HostServices {
public:
    virtual ~HostServices() = default;
    virtual int typeahead() { return 0; }
    virtual void busy_tick(int /*on*/) {}
    virtual int ask_yes_no(Editor&, const std::string& question) = 0; // 1 yes, 0 no
    // False where answers come from input written beforehand (batch mode),
    // which cannot foresee a question such as another editor's lock: the
    // caller takes the safe answer without asking.
    virtual bool asks_unforeseen() const { return true; }
    virtual void error_box(Editor&, const std::string& message) = 0;
    virtual std::string time_string() { return "ERROR"; }
    virtual void set_palette(const std::string&) {}
    virtual void message_history(Editor&) {}
    virtual void update_scroll_bars(Editor&, Screen&, int /*what*/) {}
    virtual Status run_menu_command(Editor&, bool /*f*/, int /*n*/) { return Status::False; }

    // The process environment (HOME, PATH, USER, ...).
    virtual std::optional<std::string> getenv(const std::string& name) = 0;
    // Folders searched after PATH for start-up, macro and help files, each
    // ending in the directory separator; the empty prefix is tried last.
    virtual std::vector<std::string> fixed_search_dirs() = 0;
    virtual char dir_separator() const { return '/'; }
    virtual char path_list_separator() const { return ':'; }
    // The name expanded to a full path name; the name itself when the host cannot make one.
    virtual std::string full_path(const std::string& name) { return name; }
    // A file name as the user typed it, with what the host's shell would
    // expand there expanded (on POSIX a leading ~ and $NAME).
    virtual std::string expand_file_name(const std::string& typed) { return typed; }
    // True when the file can be opened for reading.
    virtual bool file_readable(const std::string& name) = 0;
    // The host's file layer; null until the host provides one.
    virtual FileSystem* file_system() { return nullptr; }
    // Where journals of unsaved changes are kept; null when the host keeps none.
    virtual JournalStore* journal_store() { return nullptr; }
    // Programs on pipes beside the editor (language servers); none where the host has no way to run them.
    virtual ServerProcesses* server_processes() { return nullptr; }
    // True when input is typed as it comes (a terminal, a window), false when
    // it is a script that is all there at once: a command may then wait for
    // a program's answer before it takes the next key.
    virtual bool input_is_live() const { return true; }
    // Values of the settings file "KAVRO.INI", section "Kavrowrite": def when the key is not there.
    virtual std::string profile_string(const std::string& /*key*/, const std::string& def) { return def; }
    virtual long profile_int(const std::string& /*key*/, long def) { return def; }

    // External programs; a host without them cannot start any.
    virtual std::string default_shell() { return ""; }
    virtual std::string default_shell_option() { return ""; }
    virtual int launch_program(Editor&, const ProgramLaunch&) { return LAUNCH_FAILED; }
    // Creates a new empty file of a unique, unpredictable name in the
    // temporary directory, for the caller to fill and remove; false when
    // none can be made.
    virtual bool make_temp_file(std::string& /*name*/) { return false; }

    // The system clipboard, as text whose lines end in '\n' (a host whose
    // clipboard keeps carriage return and line feed converts both ways);
    // false when there is no clipboard or no text on it.
    virtual bool clipboard_put(Editor&, const std::string& /*text*/) { return false; }
    virtual bool clipboard_get(Editor&, std::string& /*text*/) { return false; }
    // The 8-bit code page that text carried between buffers of the two
    // encodings goes through; Latin-1 unless the host has its own.
    virtual const EightBitCode& eight_bit_code() const;
    // Gives the terminal back to the shell until the editor is continued,
    // then redraws; false when the host cannot.
    virtual bool suspend(Editor&) { return false; }

    // The menu bar: an item at a menu path bound to a command or to a
    // procedure's buffer, or the item at a path removed. A host without
    // menus accepts and ignores a binding, so that start-up files run
    // anywhere; no path leads to an item there, so removing one gives
    // "[Incorrect menu]" and FALSE.
    virtual Status menu_bind(Editor&, CommandFunction, Buffer* /*procedure*/, const std::string& /*path*/)
    {
        return Status::True;
    }
    virtual Status menu_unbind(Editor& ed, const std::string& path);
    // True where the host's window has a menu bar of its own, which the
    // two calls above change; elsewhere the editor draws the bar itself.
    virtual bool own_menu_bar() const { return false; }
    // Opens that menu bar as its own key would (open-menu); false when the host cannot.
    virtual bool open_menu_bar(Editor&) { return false; }

    // A file name chosen in the host's own dialog, for a question asked
    // from the keyboard: 1 chosen, 0 cancelled, -1 when the host has no
    // dialog and the message line asks instead.
    virtual int ask_file_name(Editor&, const std::string& /*prompt*/, std::string& /*name*/) { return -1; }
    // Opens the host's help viewer on a help file, at a key or at its
    // contents: 1 shown, 0 failed, -1 when the host has no viewer and the
    // editor shows the file itself.
    virtual int open_help_viewer(Editor&, const std::string& /*file*/, const std::string& /*key*/) { return -1; }
};

} // namespace kavro
