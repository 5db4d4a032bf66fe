/*
 * Lets a test type into a terminal program and check the screen it draws. PtySession forks the
 * program onto the slave end of a pseudo-terminal; keys go in through send(), and what comes back
 * is read only while one of the wait calls runs. Each block read is kept raw in the output log and
 * fed to the ScreenModel byte by byte, and any answer the model owes the program is sent back at
 * once. Screen checks therefore see the state as of the last wait, not as of now. TempDir and
 * test_environment() give a run its own folder and a fixed environment.
 */
#pragma once
// Runs the real kavro in a pseudo-terminal of a fixed size and keeps a
// screen model of what it writes, so that a test can wait for a screen
// state. The deadline is only a guard against a hang, never a wait.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kavro::e2e {

// The screen of a terminal that understands what kavro sends: cursor
// position, erases, SGR (ignored), modes and OSC strings (ignored).
class ScreenModel {
public:
    // Both sizes must be at least 1, since the cursor is held between 0 and size - 1.
    ScreenModel(int rows, int cols) { resize(rows, cols); }
    // Keeps the text at the top left, cuts what no longer fits and fills new cells with blanks.
    // The cursor is pulled inside: at column 79, a change to 40 columns leaves it at 39.
    void resize(int rows, int cols)
    {
        rows_ = rows;
        cols_ = cols;
        grid_.resize(static_cast<size_t>(rows));
        for (std::string& r : grid_)
            r.resize(static_cast<size_t>(cols), ' ');
        cells_.resize(static_cast<size_t>(rows));
        for (auto& r : cells_)
            r.resize(static_cast<size_t>(cols), " ");
        row_ = std::min(row_, rows - 1);
        col_ = std::min(col_, cols - 1);
    }
    // The parser state lives in members, so an escape sequence or a UTF-8 character split between
    // two reads is still put together correctly.
    void feed(std::string_view bytes)
    {
        for (char ch : bytes)
            step(static_cast<unsigned char>(ch));
    }
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // The row counts from 0 and is not checked. Blanks at the end are cut, so a row can be
    // compared with == without counting padding.
    std::string row(int r) const
    {
        const std::string& s = grid_[static_cast<size_t>(r)];
        size_t end = s.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : s.substr(0, end + 1);
    }
    std::string text() const
    {
        std::string out;
        for (int r = 0; r < rows_; ++r)
            out += row(r) + "\n";
        return out;
    }
    // The row as UTF-8 text, a wide character once (row() shows characters
    // beyond Latin-1 as '?').
    std::string utf8_row(int r) const
    {
        std::string out;
        for (const std::string& c : cells_[static_cast<size_t>(r)])
            out += c;
        size_t end = out.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : out.substr(0, end + 1);
    }
    // The cell texts of a row up to its last non-blank one; "" for the right half of a wide character.
    std::vector<std::string> utf8_cells(int r) const
    {
        // Cells are kept apart here, so an index into the result is a screen column: a wide
        // character followed by "a" gives three entries, with "a" at index 2.
        std::vector<std::string> out = cells_[static_cast<size_t>(r)];
        while (!out.empty() && out.back() == " ")
            out.pop_back();
        return out;
    }
    // Searches the trimmed rows joined by newlines: a text holding "\n" can match across two rows,
    // but blanks at the end of a row are not found.
    bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }
    // The first row holding s, or -1.
    int find_row(const std::string& s) const
    {
        for (int r = 0; r < rows_; ++r)
            if (grid_[static_cast<size_t>(r)].find(s) != std::string::npos)
                return r;
        return -1;
    }
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }
    // How the model draws an emoji with a skin tone and one with U+FE0F:
    // MIXED 2 and 1 cells, CODE_POINTS 4 and 1 (wcwidth added up), CLUSTERS 2 and 2.
    enum class Emoji { MIXED, CODE_POINTS, CLUSTERS };
    // Takes effect as characters arrive, so set it before the output in question is read; what is
    // already drawn stays as it was.
    Emoji emoji = Emoji::MIXED;
    // What the terminal answers (cursor position reports), for the program.
    std::string take_replies() { return std::exchange(replies_, std::string()); }

private:
    // The cells a character takes, as a terminal of today draws it: 2 for
    // East Asian wide characters and emoji, 0 for combining accents and joiners.
    static int cell_width(long cp)
    {
        // This test must come before the wide ranges: the skin tones 0x1f3fb to 0x1f3ff also lie
        // inside 0x1f1e6 to 0x1f64f and would otherwise get 2.
        if ((cp >= 0x300 && cp <= 0x36f) || cp == 0x200d || (cp >= 0xfe00 && cp <= 0xfe0f) ||
            (cp >= 0x1f3fb && cp <= 0x1f3ff))
            return 0;
        if ((cp >= 0x1100 && cp <= 0x115f) || (cp >= 0x2e80 && cp <= 0xa4cf) || (cp >= 0xac00 && cp <= 0xd7a3) ||
            (cp >= 0xf900 && cp <= 0xfaff) || (cp >= 0xff00 && cp <= 0xff60) || (cp >= 0x1f1e6 && cp <= 0x1f64f) ||
            (cp >= 0x1f900 && cp <= 0x1f9ff) || (cp >= 0x20000 && cp <= 0x3fffd))
            return 2;
        return 1;
    }
    void put(unsigned char c) { put_cell(c, std::string(1, static_cast<char>(c)), 1); }
    // Places one decoded character, where bytes is its whole UTF-8 form. A character of width 0
    // takes no cell of its own but is added to the cell last written.
    void put_code(long cp, const std::string& bytes)
    {
        int width = cell_width(cp);
        // The tone then counts as a character of its own: 2 cells for the emoji plus 2 for the
        // tone make the 4 of CODE_POINTS.
        if (emoji == Emoji::CODE_POINTS && cp >= 0x1f3fb && cp <= 0x1f3ff)
            width = 2;
        // Widens a one-cell character already drawn. With the character in column 5 and the cursor
        // at 6, column 5 gains the bytes, column 6 becomes its right half and the cursor moves to
        // 7. A character that is wide already has "" to its right, so it skips this and is joined
        // below.
        if (emoji == Emoji::CLUSTERS && cp == 0xfe0f && last_col_ >= 0 && last_col_ + 1 < cols_ &&
            cells_[static_cast<size_t>(row_)][static_cast<size_t>(last_col_ + 1)] != "") {
            cells_[static_cast<size_t>(row_)][static_cast<size_t>(last_col_)] += bytes; // the emoji form takes 2 cells
            cells_[static_cast<size_t>(row_)][static_cast<size_t>(last_col_ + 1)] = "";
            if (col_ < cols_ - 1)
                ++col_;
            return;
        }
        if (width == 0) { // joins the character before
            if (last_col_ >= 0)
                cells_[static_cast<size_t>(row_)][static_cast<size_t>(last_col_)] += bytes;
            return;
        }
        // Up to 0xff the code itself is stored as one byte, so é is 0xe9 in the grid and a search
        // for its UTF-8 form through contains() fails; utf8_row() is the one to use there.
        put_cell(cp <= 0xff ? static_cast<unsigned char>(cp) : '?', bytes, width);
    }
    void put_cell(unsigned char c, const std::string& bytes, int width)
    {
        if (col_ < cols_) {
            grid_[static_cast<size_t>(row_)][static_cast<size_t>(col_)] = static_cast<char>(c);
            cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_)] = bytes;
            last_col_ = col_;
            if (width == 2 && col_ + 1 < cols_) {
                grid_[static_cast<size_t>(row_)][static_cast<size_t>(col_ + 1)] = static_cast<char>(c);
                cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_ + 1)] = "";
            }
        }
        // The cursor stops at the last column, so with 80 columns each further character
        // overwrites column 79 instead of starting a new row.
        for (int i = 0; i < width; ++i)
            if (col_ < cols_ - 1)
                ++col_; // auto-wrap is off
    }
    // Splits the collected text at the semicolons: "5;10" gives 5 and 10, ";10" gives 0 and 10,
    // and nothing gives an empty list. An item that doesn't start with a digit, such as "?25",
    // counts as 0.
    std::vector<int> params() const
    {
        std::vector<int> p;
        std::stringstream in(seq_);
        std::string item;
        while (std::getline(in, item, ';'))
            p.push_back(item.empty() || !std::isdigit(static_cast<unsigned char>(item[0])) ? 0 : std::stoi(item));
        return p;
    }
    void csi(char final)
    {
        std::vector<int> p = params();
        // A parameter that is absent or 0 takes the default, as terminals treat both alike.
        auto arg = [&p](size_t i, int def) { return i < p.size() && p[i] > 0 ? p[i] : def; };
        auto& line = grid_[static_cast<size_t>(row_)];
        auto& cells = cells_[static_cast<size_t>(row_)];
        // A sequence may move the cursor or shift cells, so a combining character right after it
        // has no cell to join and is dropped.
        last_col_ = -1;
        switch (final) {
        case 'H': case 'f':
            // Positions on the wire count from 1: "5;10" goes to row 4, column 9 here. No
            // parameters mean the top left corner, and values past the edge stop at it.
            row_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
            col_ = std::clamp(arg(1, 1) - 1, 0, cols_ - 1);
            break;
        case 'G': col_ = std::clamp(arg(0, 1) - 1, 0, cols_ - 1); break;
        case 'd': row_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1); break;
        case 'X': { // erase cells from the cursor
            int n = std::min(arg(0, 1), cols_ - col_);
            std::fill(line.begin() + col_, line.begin() + col_ + n, ' ');
            break;
        }
        case 'L': case 'M': { // insert or delete lines at the cursor
            int n = std::min(arg(0, 1), rows_ - row_);
            auto at = grid_.begin() + row_;
            for (int i = 0; i < n; ++i) {
                if (final == 'L') {
                    grid_.insert(at, std::string(static_cast<size_t>(cols_), ' '));
                    grid_.pop_back();
                } else {
                    grid_.erase(at);
                    grid_.push_back(std::string(static_cast<size_t>(cols_), ' '));
                }
                at = grid_.begin() + row_;
            }
            break;
        }
        case 'A': row_ = std::max(row_ - arg(0, 1), 0); break;
        case 'B': row_ = std::min(row_ + arg(0, 1), rows_ - 1); break;
        case 'C': col_ = std::min(col_ + arg(0, 1), cols_ - 1); break;
        case 'D': col_ = std::max(col_ - arg(0, 1), 0); break;
        case '@': { // insert blanks at the cursor
            int n = std::min(arg(0, 1), cols_ - col_);
            // Pushes the rest of the row to the right; the resize then cuts what went over the
            // edge. With 80 columns and n = 2 the row grows to 82 and loses its last two cells.
            line.insert(static_cast<size_t>(col_), static_cast<size_t>(n), ' ');
            line.resize(static_cast<size_t>(cols_));
            cells.insert(cells.begin() + col_, static_cast<size_t>(n), " ");
            cells.resize(static_cast<size_t>(cols_));
            break;
        }
        case 'P': { // delete cells at the cursor
            int n = std::min(arg(0, 1), cols_ - col_);
            // Pulls the rest of the row to the left, and the resize fills the gap at the right
            // edge with blanks.
            line.erase(static_cast<size_t>(col_), static_cast<size_t>(n));
            line.resize(static_cast<size_t>(cols_), ' ');
            cells.erase(cells.begin() + col_, cells.begin() + col_ + n);
            cells.resize(static_cast<size_t>(cols_), " ");
            break;
        }
        case 'n':
            // The answer counts from 1, so row 4, column 9 is reported as 5;10. It waits in
            // replies_ until the session sends it as input.
            if (arg(0, 0) == 6)
                replies_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) + "R";
            break;
        case 'K':
            // Mode 0, also the default, clears from the cursor to the end of the row and mode 2
            // the whole row; other modes change nothing. The cursor stays put.
            if (p.empty() || p[0] == 0) {
                std::fill(line.begin() + col_, line.end(), ' ');
                std::fill(cells.begin() + col_, cells.end(), " ");
            } else if (p[0] == 2) {
                std::fill(line.begin(), line.end(), ' ');
                std::fill(cells.begin(), cells.end(), " ");
            }
            break;
        case 'J':
            // Mode 0 clears the rest of this row and every row below, mode 2 the whole screen.
            // Neither moves the cursor.
            if (p.empty() || p[0] == 0) {
                std::fill(line.begin() + col_, line.end(), ' ');
                std::fill(cells.begin() + col_, cells.end(), " ");
                for (int r = row_ + 1; r < rows_; ++r) {
                    std::fill(grid_[static_cast<size_t>(r)].begin(), grid_[static_cast<size_t>(r)].end(), ' ');
                    std::fill(cells_[static_cast<size_t>(r)].begin(), cells_[static_cast<size_t>(r)].end(), " ");
                }
            } else if (p[0] == 2) {
                for (std::string& r : grid_)
                    std::fill(r.begin(), r.end(), ' ');
                for (auto& r : cells_)
                    std::fill(r.begin(), r.end(), " ");
            }
            break;
        default: break; // SGR, modes
        }
    }
    void step(unsigned char c)
    {
        switch (state_) {
        case State::Text:
            if (utf8_left_ > 0) {
                // Each further byte adds its low 6 bits. For é, sent as c3 a9, the first byte
                // leaves 3 with one byte to come, and 3 * 64 + 0x29 gives 0xe9.
                cp_ = (cp_ << 6) | (c & 0x3f);
                utf8_bytes_ += static_cast<char>(c);
                if (--utf8_left_ == 0)
                    put_code(cp_, utf8_bytes_);
                return;
            }
            if (c == 0x1b) {
                state_ = State::Escape;
            } else if (c == '\r') {
                col_ = 0;
            } else if (c == '\n') {
                // Keeps the column, and on the last row does nothing: the model doesn't scroll.
                row_ = std::min(row_ + 1, rows_ - 1);
            } else if (c == '\b') {
                col_ = std::max(col_ - 1, 0);
            } else if (c >= 0xc0) {
                utf8_left_ = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
                // The mask leaves just the value bits of the first byte: with 2 bytes to come it
                // is 0x0f, with 1 it is 0x1f.
                cp_ = c & (0x3f >> utf8_left_);
                utf8_bytes_.assign(1, static_cast<char>(c));
            } else if (c >= 0x20) {
                put(c);
            }
            return;
        case State::Escape:
            if (c == '[') {
                state_ = State::Csi;
                seq_.clear();
            } else if (c == ']') {
                state_ = State::Osc;
            } else if (c == '(' || c == ')') {
                state_ = State::Charset; // a character set for G0 or G1 follows
            } else {
                // Any other escape is taken as two bytes long, and its second byte is swallowed.
                state_ = State::Text;
            }
            return;
        case State::Charset:
            state_ = State::Text;
            return;
        case State::Csi:
            // A byte from 0x40 to 0x7e ends the sequence and selects the action; all before it are
            // collected as parameters.
            if (c >= 0x40 && c <= 0x7e) {
                csi(static_cast<char>(c));
                state_ = State::Text;
            } else {
                seq_ += static_cast<char>(c);
            }
            return;
        case State::Osc:
            if (c == 0x07)
                state_ = State::Text;
            else if (c == 0x1b)
                state_ = State::Escape; // ESC \ ends it
            return;
        }
    }

    enum class State { Text, Escape, Csi, Osc, Charset };
    State state_ = State::Text;
    std::string seq_;
    int utf8_left_ = 0;
    long cp_ = 0;
    std::string utf8_bytes_;
    int last_col_ = -1; // the cell last written, which a combining character joins
    int rows_ = 0, cols_ = 0, row_ = 0, col_ = 0;
    std::vector<std::string> grid_;
    std::vector<std::vector<std::string>> cells_;
    std::string replies_;
};

// KAVRO_BINARY_DIR must be defined as a string when the tests are compiled.
inline std::string kavro_binary() { return std::string(KAVRO_BINARY_DIR) + "/kavro"; }

// A fresh folder for one test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavro-e2e-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a buffer that can be changed and
        // ends in a null byte. On failure the path is left empty.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        path_ = ::mkdtemp(buf.data()) ? buf.data() : "";
    }
    ~TempDir()
    {
        // With the error code, remove_all reports a failure there instead of throwing out of a
        // destructor.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    // A file that is missing gives "" just as an empty one does.
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string path_;
};

// Environment for a run: a private HOME and settings folder, a known terminal type.
inline std::vector<std::string> test_environment(const std::string& home)
{
    // This list is the whole environment of the program, so settings of the shell that runs the
    // tests can't change a result.
    return {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "TERM=xterm-256color", "LC_ALL=C.UTF-8",
            "PATH=/usr/bin:/bin"};
}

// In a forked child: enters dir (when given) and becomes the program with
// the arguments and exactly the environment; exit status 126 when dir
// cannot be entered, 127 when the program cannot run.
[[noreturn]] inline void exec_program(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& dir, const std::vector<std::string>& env)
{
    if (!dir.empty() && ::chdir(dir.c_str()) != 0)
        ::_exit(126);
    // argv and envp point into the caller's strings, which must live until execve has taken them
    // over. Both lists have to end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

// Owns the child process and both ends of its terminal. The parent keeps the slave end open too,
// so the terminal and its settings can still be read after the program has gone.
class PtySession {
public:
    PtySession(const std::vector<std::string>& args, int rows, int cols, const std::string& dir,
               const std::vector<std::string>& env, const std::string& program = kavro_binary())
        : screen(rows, cols)
    {
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        // The size is set before the fork, so the program finds it right from its first query. If
        // this fails there is no child, and running() is false.
        if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
            return;
        ::tcgetattr(slave_, &before);
        started_ = std::chrono::steady_clock::now();
        pid_ = ::fork();
        // The child needs a session of its own before it can take the slave as its controlling
        // terminal; without one, keys such as ^C and size changes would not reach it as signals.
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            ::dup2(slave_, 0);
            ::dup2(slave_, 1);
            ::dup2(slave_, 2);
            ::close(master_);
            ::close(slave_);
            exec_program(program, args, dir, env);
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtySession()
    {
        // A child that was already waited for is left alone, since its process id may belong to
        // another process by now.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    // Knows only what the last wait saw: a program that could not be executed also counts as
    // running until it is reaped.
    bool running() const { return pid_ > 0 && !exited_; }
    pid_t pid() const { return pid_; }

    void send(std::string_view bytes)
    {
        // The master end doesn't block, so a write may take only part of the bytes or none; the
        // loop goes on until all are sent. Any error other than EINTR and EAGAIN drops the rest
        // without a report.
        while (!bytes.empty()) {
            ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n > 0)
                bytes.remove_prefix(static_cast<size_t>(n));
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                return;
        }
    }
    void resize(int rows, int cols)
    {
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        screen.resize(rows, cols);
        ::ioctl(master_, TIOCSWINSZ, &ws); // the kernel tells the foreground group with SIGWINCH
    }

    // Reads output until the screen satisfies done; false when the guard deadline passes first.
    bool wait_for(const std::function<bool(const ScreenModel&)>& done, int guard_ms = 30000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guard_ms);
        for (;;) {
            // Reading comes before the check, so a screen that already fits returns at once. A
            // text that was there before the keys were sent will match too, so wait for something
            // the keys change.
            drain();
            if (done(screen))
                return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // When reap() notices the end, the loop has read and checked once more by the time it
            // gets here, so the program's last output still counts.
            if (left.count() <= 0 || exited_)
                return false;
            // Sleeps until output comes, but 100 ms at most, so that an exit without any output is
            // noticed soon.
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100)));
            reap();
        }
    }
    bool wait_text(const std::string& s, int guard_ms = 30000)
    {
        return wait_for([&s](const ScreenModel& m) { return m.contains(s); }, guard_ms);
    }
    // Waits for the program to end; its wait status, or -1 when it does not end.
    int wait_exit(int guard_ms = 30000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guard_ms);
        while (!exited_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, 20);
            // Reading must go on while waiting: a program blocked on a full terminal buffer would
            // never get to its exit.
            drain();
            reap();
        }
        // Fetches what was written between the last read and the exit.
        drain();
        if (!exited_)
            return -1;
        ::tcgetattr(slave_, &after);
        return status_;
    }

    // Bytes received so far, and since the last mark.
    const std::string& output() const { return output_; }
    void mark() { mark_ = output_.size(); }
    size_t bytes_since_mark() const { return output_.size() - mark_; }
    std::chrono::steady_clock::time_point started() const { return started_; }

    ScreenModel screen;
    // The terminal's settings from before the fork and from after the exit, for same_modes() to
    // compare. The second is filled only once wait_exit() has seen the end.
    termios before{};
    termios after{};

private:
    void drain()
    {
        char buf[8192];
        for (;;) {
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                return;
            output_.append(buf, static_cast<size_t>(n));
            screen.feed(std::string_view(buf, static_cast<size_t>(n)));
            // Answered after every block, as a program may hold back its drawing until it knows
            // the cursor position.
            send(screen.take_replies());
        }
    }
    void reap()
    {
        // Never waits for a child twice: once it is reaped, status_ keeps its wait status and the
        // id is no longer used.
        if (pid_ > 0 && !exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_)
            exited_ = true;
    }

    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string output_;
    size_t mark_ = 0;
    std::chrono::steady_clock::time_point started_;
};

// Compares the four flag words and the control characters; line speeds are left out.
inline bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

} // namespace kavro::e2e
