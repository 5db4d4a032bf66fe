#pragma once
// The Windows host: an MDI frame with one child window per screen and a
// message-line strip, the terminal operations painted from the screens'
// physical images, the key queue fed by the window procedures and drained
// by get_char, and the host services. Only the Windows host files include
// this header; the portable headers come before <windows.h>.
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/terminal.h"
#include "editor/file_system.h"
#include "host/win32/win_journal_store.h"
#include "host/win32/win_keys.h"
#include "host/win32/win_server_processes.h"
#include "host/win32/win_text.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

namespace kavro {

// Names and window slots shared by the host's files.
inline constexpr char SECTION[] = "Kavrowrite";
inline constexpr char INI_FILE[] = "KAVRO.INI";
inline constexpr wchar_t FRAME_CLASS[] = L"Kavrowrite:frame";
inline constexpr wchar_t TITLE[] = L"Kavrowrite 4.00";
inline constexpr UINT_PTR PAUSE_TIMER = 1;
inline constexpr UINT_PTR RECLAIM_TIMER = 2;
inline constexpr int MESSAGE_COLS = 128;
inline constexpr size_t HISTORY_LINES = 7;
// The tag of the WM_COPYDATA message that hands files over to open.
inline constexpr ULONG_PTR HANDED_FILES = 0x4B44524F;
// Set on the frame while the editor waits for a key with nothing queued, so
// that a program driving the editor knows when a pick counts: its value is
// odd when the editor is idle (waiting for a command key), even when it
// waits inside a command (a prompt), and new every time it starts waiting.
inline constexpr char WAITING_PROPERTY[] = "Kavrowrite:waiting";

// Screen windows keep their Screen at offset 0 and the client size last
// seen at the next slot; every window of the host keeps the host itself.
inline constexpr int SLOT_SCREEN = 0;
inline constexpr int SLOT_SIZE = sizeof(LONG_PTR);

class WinHost;
inline WinHost* host_of(HWND w) { return reinterpret_cast<WinHost*>(GetWindowLongPtrW(w, GWLP_USERDATA)); }
inline Screen* screen_of(HWND w) { return reinterpret_cast<Screen*>(GetWindowLongPtrW(w, SLOT_SCREEN)); }
inline bool key_down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
inline std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The window procedures of the frame and the screen window classes.
LRESULT CALLBACK frame_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK screen_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

struct CellMetrics {
    int cell_width = 8;
    int cell_height = 16;
    int half_leading = 0;
    int leading = 0;
    int left_margin = 2;
    int top_margin = 2;
    int strip_height = 21;
};

class WinHost : public Terminal, public HostServices {
public:
    WinHost();
    ~WinHost() override;

    // Settings, window classes, the frame with its MDI client and the font;
    // false when the frame cannot be made.
    bool init(HINSTANCE instance, int show);
    void attach(Editor& ed);
    // Closes the frame after the editor ended and runs the loop to its end.
    void shut_down();

    // Terminal.
    void open(Editor& ed) override;
    int get_char() override;
    void put_char(int c) override;
    void flush() override;
    void move(int row, int col) override;
    void erase_eol() override;
    void erase_eop() override;
    void beep() override { MessageBeep(MB_OK); }
    void set_fore(int color) override { cur_fore_ = color & 15; }
    void set_back(int color) override { cur_back_ = color & 15; }
    void put_glyph(std::string_view utf8, int width) override;
    Status sleep(int ms) override;
    int screen_create(Editor& ed, Screen& s) override;
    void screen_destroy(Editor& ed, Screen& s) override;
    void screen_select(Editor& ed, Screen& s) override;
    void screen_resize(Editor& ed, Screen& s) override;
    void screen_raise(Editor& ed, Screen& s) override;
    void screen_window(Editor& ed, Screen& s, int op) override;

    // HostServices.
    int typeahead() override { return keys_.empty() ? 0 : 1; }
    void busy_tick(int on) override;
    int ask_yes_no(Editor& ed, const std::string& question) override;
    void error_box(Editor& ed, const std::string& message) override;
    std::string time_string() override;
    void set_palette(const std::string& text) override;
    void message_history(Editor& ed) override;
    std::optional<std::string> getenv(const std::string& name) override;
    std::vector<std::string> fixed_search_dirs() override;
    char dir_separator() const override { return '\\'; }
    char path_list_separator() const override { return ';'; }
    std::string full_path(const std::string& name) override { return files_->full_path(name); }
    bool file_readable(const std::string& name) override;
    FileSystem* file_system() override { return files_.get(); }
    ServerProcesses* server_processes() override { return &servers_; }
    JournalStore* journal_store() override { return &journal_; }
    void update_scroll_bars(Editor& ed, Screen& s, int what) override;
    Status run_menu_command(Editor& ed, bool f, int n) override;
    Status menu_bind(Editor& ed, CommandFunction fn, Buffer* procedure, const std::string& path) override;
    Status menu_unbind(Editor& ed, const std::string& path) override;
    bool own_menu_bar() const override { return true; }
    bool open_menu_bar(Editor& ed) override;
    int ask_file_name(Editor& ed, const std::string& prompt, std::string& name) override;
    int open_help_viewer(Editor& ed, const std::string& file, const std::string& key) override;
    std::string profile_string(const std::string& key, const std::string& def) override;
    std::string default_shell() override { return profile_string("Shell", "cmd.exe"); }
    std::string default_shell_option() override { return profile_string("ShellExecOption", "/c"); }
    int launch_program(Editor& ed, const ProgramLaunch& p) override;
    bool make_temp_file(std::string& name) override;
    int wait_for_program(HANDLE process);
    bool clipboard_put(Editor& ed, const std::string& text) override;
    bool clipboard_get(Editor& ed, std::string& text) override;
    // Text carried between buffers of the two encodings goes through the ANSI code page.
    const EightBitCode& eight_bit_code() const override { return ansi_code_; }
    long profile_int(const std::string& key, long def) override;

    // The window procedures' entry points.
    LRESULT frame_message(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT screen_message(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT client_message(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    int exit_code() const { return exit_code_; }

private:
    enum WaitFor { WAIT_NONE, WAIT_KEY, WAIT_TIMER };
    void run_message_loop(WaitFor what);
    // Waits for the next message; false on WM_QUIT. A program that was
    // started without waiting is watched meanwhile: when it ends the frame
    // becomes the active window again.
    bool wait_message(MSG& m);
    // Makes the frame the active window again once the watched program has
    // ended. A console window of the program may outlive it for a moment
    // and take the activation as it goes; while it is there the frame
    // watches it (RECLAIM_TIMER) and takes the activation back when it has
    // gone, unless the user has moved to another window meanwhile.
    void reclaim_frame();
    void reclaim_tick();
    void mark_waiting(bool waiting);
    bool quiescent() const { return ed_ && ed_->loop.busy_level == 0; }

    // Cells and pixels.
    void compute_metrics();
    static CellMetrics metrics_of(const TEXTMETRICA& tm);
    POINT cell_to_pixel(HWND w, int col, int row) const;
    void pixel_to_cell(HWND w, int x, int y, int& col, int& row) const;
    int cols_fitting(HWND w) const;
    int rows_fitting(HWND w) const;
    SIZE size_for_cells(int cols, int rows) const;
    void invalidate_cells(HWND w, int col1, int row1, int col2, int row2);
    void invalidate_dirty();
    void set_out_window(HWND w);

    void paint_screen(HWND w, Screen* s);
    void paint_strip(HWND w);
    void paint_roles(HDC dc, HWND w, const VideoLine* p, int c1, int len, int top, const RECT& piece,
                     COLORREF back);
    // The cells c1 to c1 + len - 1 of a row (text bytes, with glyph numbers
    // or null) drawn at pixel row y, clipped to the rectangle: the bytes
    // through the font's code page, each UTF-8 character at its own cells.
    void draw_cells(HDC dc, HWND w, const char* text, const uint32_t* glyphs, const std::string* glyph_texts,
                    int c1, int len, int y, const RECT& clip, UINT options);
    // The UTF-16 text of the cells, a byte or a character each (a wide
    // character's right half is left out).
    std::wstring cells_text(const char* text, const uint32_t* glyphs, const std::string* glyph_texts, int c1,
                            int len) const;
    // The text of a row of the active screen (wp; at or beyond its rows the
    // message line), sent back to window lp with WM_COPYDATA, for a program
    // driving the editor; 1 when sent.
    LRESULT answer_row_probe(WPARAM wp, LPARAM lp);

    // The caret.
    void caret_create();
    void caret_destroy();
    void caret_position();
    void caret_move(HWND w, int col, int row);
    void caret_show();
    void caret_hide();

    // Input. Typed characters come as UTF-16 (a character beyond it as a
    // surrogate pair) and go to the key queue in the text's encoding.
    bool translate_key(UINT msg, WPARAM wp, LPARAM lp);
    bool translate_char(wchar_t unit);
    bool queue_typed(char32_t cp);
    // Whether the text typed, pasted and drawn is UTF-8.
    bool text_utf8() const;
    void translate_mouse(HWND w, Screen* s, UINT msg, WPARAM wp, LPARAM lp);
    void accept_drop(HWND w, HDROP drop);
    // The files dropped on a screen window (s null: on the frame), at a
    // cell of it (-1 when none), go to the buffer "Dropped files" and the
    // drop key is queued.
    void deliver_drop(Screen* s, int col, int row, const std::vector<std::string>& names);
    // Files handed over by another program with WM_COPYDATA (HANDED_FILES,
    // names separated by NULs) go the way of dropped files.
    bool take_handed_files(const COPYDATASTRUCT* cd);
    // The wheel scrolls the window under the pointer by three lines a notch.
    void wheel_message(WPARAM wp, LPARAM lp);
    // Shows the help file read-only at the line of heading (at its top when
    // the heading is empty).
    Status help_at_heading(const std::string& heading);
    bool queue_room(int n);
    void queue_bytes(const std::string& bytes);

    // Scroll bars: shown and enabled as the settings and the editor's state
    // say; scrolling runs the editor's own window commands.
    void sync_scroll_bar_state();
    void scroll_message(HWND w, UINT msg, WPARAM wp);

    // The menu bar: menu keys queued for the items that run commands.
    HMENU build_menu_bar();
    bool menu_command(int id);
    void prepare_popup(HMENU popup, LPARAM lp);
    bool menu_item_usable(int identity) const;
    int probe_menu(int identity);
    void queue_menu_key(int id);
    void queue_key_code(int k);

    // Menu paths: the place a path names, walked from the menu bar or from
    // where the last menu binding left off.
    struct MenuBinding {
        uint16_t kind = 0; // MENU_COMMAND, MENU_PROCEDURE or 0 when free
        CommandFunction command = nullptr;
        Buffer* procedure = nullptr;
    };
    struct MenuCursor {
        int level = -1; // -1: the menu bar
        int pos = -1;   // -1: no position
        HMENU stack[7] = {};
    };
    HMENU cursor_menu(const MenuCursor& c) const { return c.level < 0 ? GetMenu(frame_) : c.stack[c.level]; }
    int bar_offset() const;
    void free_added_items(HMENU menu);

    void file_message_line();
    bool close_request(bool ending_session);
    void fit_screen_to_window(HWND w, Screen* s);
    void hide_client_bars_when_maximized();
    void focus_screen_window();
    void load_screen_font();
    // Several running copies number their titles: " #2" and so on.
    void set_title();
    int broadcast(int what);
    static BOOL CALLBACK broadcast_enum(HWND w, LPARAM lp);
    // The font dialog; true when a font was chosen. Every screen then fits its window again.
    bool choose_screen_font();
    void measure_font(HFONT f, TEXTMETRICA& tm, std::string& face) const;
    void font_dialog_faces(HWND d);
    std::string font_dialog_face(HWND d) const;
    void font_dialog_sizes(HWND d);
    void font_dialog_try(HWND d, bool from_field);
    void font_dialog_charset(HWND d, int button);
    void fit_all_screens();
    // The modes of the current buffer, or the global ones, in a dialog; true when changed.
    bool modes_dialog(bool global);
    // The About box: its left half, and the right one after "&More >>".
    void about_dialog();

    // The file dialog "FILE" behind the questions for a file name.
    struct FileDialogRun {
        std::string prompt;
        std::string name;  // the name chosen
        bool checking;     // the dialog itself is changing the edit box
    };
    int set_buffer_directory();
    void refresh_current_dir();
    bool file_dialog_list(HWND d, const std::string& spec);
    bool file_dialog_accept(HWND d);
    bool file_dialog_check(HWND d);
    bool file_dialog_typed_ahead(HWND d);

public:
    INT_PTR file_dialog_message(HWND d, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR font_dialog_message(HWND d, UINT msg, WPARAM wp, LPARAM lp);

private:
    std::string program_folder() const;

    Editor* ed_ = nullptr;
    std::unique_ptr<FileSystem> files_;
    HINSTANCE instance_ = nullptr;
    HWND frame_ = nullptr;
    HWND mdi_client_ = nullptr;
    HMENU window_menu_ = nullptr; // the popup listing the screen windows
    std::array<MenuBinding, 256> menu_bindings_{}; // items added at ids 0x800 + index
    MenuCursor menu_cursor_;
    WNDPROC client_proc_ = nullptr;
    std::wstring screen_class_;
    HFONT font_ = nullptr;
    bool own_font_ = false;
    bool font_is_oem_ = false;
    HFONT trying_font_ = nullptr; // the font dialog's font being tried
    TEXTMETRICA font_tm_{};       // the font last measured
    std::string font_face_;
    UINT broadcast_message_ = 0;
    UINT probe_message_ = 0;
    UINT row_probe_message_ = 0;
    std::array<wchar_t, 256> cell_chars_{}; // the characters of the font's code page
    int instance_number_ = 0;
    std::string current_dir_;          // where the file dialog starts and what a chosen name joins
    std::string file_pattern_ = "*.*"; // the file dialog's pattern, kept from one use to the next
    FileDialogRun* file_run_ = nullptr;
    CellMetrics m_;
    bool host_driving_ = false;
    bool color_display_ = true;
    int caret_shape_ = 2;
    int time_slice_ = 100;
    bool quit_ = false;
    int exit_code_ = 0;

    // Output.
    Screen* out_screen_ = nullptr;
    HWND out_window_ = nullptr;
    int out_row_ = 0, out_col_ = 0;
    int cur_fore_ = 7, cur_back_ = 0;
    int dirty_row_ = -1, dirty_min_ = 1000, dirty_max_ = -1;
    std::string message_text_ = std::string(128, ' ');
    // A UTF-8 character of the message line is kept at its first cell.
    std::vector<std::string> message_glyphs_ = std::vector<std::string>(128);
    std::vector<uint32_t> message_cells_ = std::vector<uint32_t>(128); // 0, 1 for a character, GLYPH_RIGHT
    std::deque<std::string> history_; // at most 7 filed message lines
    bool message_filed_ = false;      // message_text_ is in the history already
    std::array<COLORREF, 16> palette_{};

    // Caret.
    HWND caret_window_ = nullptr;
    int caret_row_ = 0, caret_col_ = 0;
    int caret_shown_ = 0;
    bool caret_exists_ = false;

    // Keys and mouse.
    std::deque<unsigned char> keys_; // at most KEY_QUEUE_SIZE bytes
    int at_sign_key_ = -1;
    wchar_t high_surrogate_ = 0; // the first half of a character typed as a surrogate pair
    AnsiCode ansi_code_;
    int last_mouse_col_ = 0, last_mouse_row_ = 0;
    bool button_held_ = false;
    bool alt_key_taken_ = false; // a key with Alt went to the editor: the Alt release must not arm the menu bar
    int wheel_rest_ = 0;         // wheel turns short of a notch
    bool close_pending_ = false; // a close request waits for the command in progress to be aborted
    int close_aborts_ = 0;
    bool recheck_pending_ = false; // the editor became the active program: the files on show are looked at

    // Scroll bars: the states last applied.
    bool vbar_shown_ = true, hbar_shown_ = true, bars_enabled_ = true;

    // Busy indication and the pause.
    bool busy_on_ = false;
    DWORD busy_start_ = 0;
    bool timer_fired_ = false;
    bool sleeping_ = false;
    bool waiting_marked_ = false;
    unsigned waiting_count_ = 0; // counts the waits, for the waiting property
    HANDLE watched_process_ = nullptr;
    WinServerProcesses servers_;
    WinJournalStore journal_;
    HWND reclaim_from_ = nullptr; // the window of another program still standing
    int reclaim_ticks_ = 0;
};

} // namespace kavro
