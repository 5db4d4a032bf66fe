/*
 * Stands in for a keyboard and a screen in memory. Key texts become bytes in a queue that get_char
 * hands out one at a time, and output lands in a grid of cells that can be read back as text or
 * colours. A move sets the cursor that the put and erase methods then use, and the last grid row
 * is the message line, which flush reports. Once the queue is empty, get_char does the idle work
 * and then calls on_exhausted or asks the editor to exit. Until attach has linked an editor, every
 * move goes to the last row.
 */
#include "host/headless/headless_terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/command_loop.h"
#include "display/display.h"
#include "editor/editor.h"
#include "files/journal.h"
#include "host/posix/posix_file_system.h"

namespace kavro {

namespace {

struct NamedKey {
    const char* name;
    KeyCode code;
};
const NamedKey aliases[] = {{"SPC", ' '}, {"TAB", KEY_CTRL | 'I'}, {"RET", KEY_CTRL | 'M'},
                            {"ESC", KEY_CTRL | '['}, {"DEL", KEY_CTRL | '?'}};
const NamedKey named_keys[] = {
    {"F1", spec('1')},   {"F2", spec('2')},   {"F3", spec('3')},  {"F4", spec('4')},   {"F5", spec('5')},
    {"F6", spec('6')},   {"F7", spec('7')},   {"F8", spec('8')},  {"F9", spec('9')},   {"F10", spec('0')},
    {"F11", spec('-')},  {"F12", spec('=')},  {"Ins", spec('C')}, {"Del", spec('D')},  {"Home", spec('<')},
    {"End", spec('>')},  {"PgUp", spec('Z')}, {"PgDn", spec('V')}, {"Up", spec('P')},  {"Down", spec('N')},
    {"Left", spec('B')}, {"Right", spec('F')},
};

bool starts(const std::string& s, size_t at, const char* p)
{
    return s.compare(at, std::char_traits<char>::length(p), p) == 0;
}

// Parses one key text; -1 when the token is not exactly one key.
KeyCode parse_key(const std::string& t)
{
    for (const NamedKey& a : aliases)
        if (t == a.name)
            return a.code;
    if (t.size() == 1)
        return static_cast<unsigned char>(t[0]);
    KeyCode k = 0;
    size_t i = 0;
    // Each prefix is tried once and in this order, so "A-S-F1" is a key while "S-A-F1" is not. The
    // length test leaves a bare "^X" to the control branch below, which makes it KEY_CTRL with
    // 'X'.
    if (starts(t, i, "^X") && t.size() > 2) { k |= KEY_CTLX; i += 2; }
    if (starts(t, i, "A-")) { k |= KEY_ALT; i += 2; }
    if (starts(t, i, "S-")) { k |= KEY_SHIFT; i += 2; }
    if (starts(t, i, "MS")) { k |= KEY_MOUSE; i += 2; }
    if (starts(t, i, "M-")) { k |= KEY_META; i += 2; }
    if (starts(t, i, "FN")) { k |= KEY_SPEC; i += 2; }
    // A token such as "M-" ends here, and t[i] then reads the string's closing NUL. A '^' in last
    // place, as in "M-^", is the key itself and not a control mark.
    if (t[i] == '^' && i + 1 < t.size()) {
        k |= KEY_CTRL;
        ++i;
        if (t[i] == '@') {
            if (i + 1 != t.size())
                return -1;
            return k | ' ';
        }
    }
    std::string rest = t.substr(i);
    for (const NamedKey& n : named_keys)
        if (rest == n.name)
            return k | n.code;
    if (rest.size() != 1 || k == 0)
        return -1;
    int c = static_cast<unsigned char>(rest[0]);
    // Letters after M- or ^X are folded to upper case, so "M-x" and "M-X" are one key. With A-,
    // S-, FN or MS the case stays, as it does for a plain "^a".
    if ((k & (KEY_META | KEY_CTLX)) && !(k & (KEY_SPEC | KEY_MOUSE | KEY_SHIFT | KEY_ALT)) && c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    return k | c;
}

} // namespace

std::string key_bytes(KeyCode k)
{
    std::string out;
    if (k & KEY_CTLX)
        out += '\x18';
    if (k & KEY_META)
        out += '\x1b';
    int c = k & 0xFF;
    bool ctrl = (k & KEY_CTRL) != 0;
    if (k & (KEY_SPEC | KEY_SHIFT | KEY_ALT | KEY_MOUSE)) {
        // KEY_CTLX and KEY_META have already gone out as bytes of their own, so they are left out
        // of the flag byte. The shape is 0, flags, code; a mouse key has two more bytes before the
        // code, which mouse() fills with the position.
        int f = ((k & (KEY_CTRL | KEY_SPEC | KEY_SHIFT | KEY_ALT | KEY_MOUSE)) >> 8) & 0xFF;
        out += '\0';
        out += static_cast<char>(f);
        if (k & KEY_MOUSE) {
            out += '\0';
            out += '\0';
        }
        out += static_cast<char>(c);
        return out;
    }
    if (ctrl && !((c >= 0x40 && c <= 0x5F) || c == '?')) {
        // No control byte stands for it (^@ as a blank, ^a): send the three-byte shape.
        out += '\0';
        out += static_cast<char>(KEY_CTRL >> 8);
        out += static_cast<char>(c);
        return out;
    }
    if (ctrl && c == '@')
        return out + std::string(3, '\0'); // a lone 0 byte would start a sequence
    // Flipping this bit gives the control byte: 'I' (0x49) becomes 0x09, and '?' (0x3F) becomes
    // 0x7F.
    if (ctrl)
        c ^= 0x40;
    out += static_cast<char>(c);
    return out;
}

HeadlessTerminal::HeadlessTerminal(int cols, int rows)
    : cols_(cols), rows_(rows), grid_(static_cast<size_t>(cols * rows)), files_(make_posix_file_system())
{
}

void HeadlessTerminal::attach(Editor& ed)
{
    ed_ = &ed;
    // The message line is kept out of the editor's rows: a grid of 24 rows gives it 23. With 80
    // columns the margin is 8 and the scroll size 64.
    ed.term.max_rows = rows_ - 1;
    ed.term.rows = rows_ - 1;
    ed.term.max_cols = cols_;
    ed.term.cols = cols_;
    ed.term.margin = cols_ / 10;
    ed.term.scroll_size = cols_ - 2 * (cols_ / 10);
    ed.vars.os = "HEADLESS";
}

// Clears the grid and puts the cursor at its top left; the sizes that attach gave the editor are
// not changed here.
void HeadlessTerminal::resize(int cols, int rows)
{
    cols_ = cols;
    rows_ = rows;
    grid_.assign(static_cast<size_t>(cols * rows), Cell{});
    row_ = col_ = 0;
}

void HeadlessTerminal::keys(const std::string& key_text)
{
    std::istringstream in(key_text);
    std::string token;
    while (in >> token) {
        // A token that is no key is typed as text, and the blanks between tokens are lost: "ab cd"
        // types abcd, so a blank has to be given as SPC.
        KeyCode k = parse_key(token);
        if (k < 0)
            type(token);
        else
            key(k);
    }
}

void HeadlessTerminal::type(const std::string& text)
{
    for (char c : text)
        input_.push_back(static_cast<unsigned char>(c));
}

void HeadlessTerminal::key(KeyCode k) { raw(key_bytes(k)); }

void HeadlessTerminal::mouse(KeyCode k, int x, int y)
{
    // The fixed places 2 and 3 hold only while k has neither KEY_CTLX nor KEY_META, whose prefix
    // bytes would shift them. Each coordinate travels as a single byte, so it must lie between 0
    // and 255.
    std::string b = key_bytes(k | KEY_MOUSE);
    b[2] = static_cast<char>(x);
    b[3] = static_cast<char>(y);
    raw(b);
}

void HeadlessTerminal::raw(const std::string& bytes)
{
    for (char c : bytes)
        input_.push_back(static_cast<unsigned char>(c));
}

void HeadlessTerminal::open(Editor&) {}

int HeadlessTerminal::get_char()
{
    // Runs before the queue is tested, so keys that the hook adds are handed out by this same
    // call.
    if (before_read)
        before_read();
    if (!input_.empty()) {
        // Only reads past the end in an unbroken row are counted; one real byte starts the count
        // again.
        exhausted_reads_ = 0;
        key_since_report_ = true;
        int c = input_.front();
        input_.pop_front();
        return c;
    }
    // Like a real host about to wait: the journal is written and a
    // deferred display update runs now.
    if (ed_)
        journal_idle(*ed_);
    if (ed_ && ed_->display.update_pending)
        update_display(*ed_, 1);
    // The first 10000 such reads are answered and the next one aborts, so an editor loop that
    // ignores ^G ends with a message instead of hanging.
    if (++exhausted_reads_ > 10000) {
        std::fprintf(stderr, "headless terminal: the editor keeps reading past the end of its input\n");
        std::abort();
    }
    if (on_exhausted)
        return on_exhausted();
    // An exit that is already requested is not requested again with status 0.
    if (ed_ && !ed_->loop.exit_requested)
        request_exit(*ed_, 0);
    return 7; // ^G: abort whatever is waiting for a key
}

int HeadlessTerminal::grid_row(int row) const
{
    // Rows from term.rows on mean the message line. Others are shifted by the screen's origin and
    // stop at rows_ - 2, so text rows never overwrite that line.
    if (!ed_ || row >= ed_->term.rows)
        return rows_ - 1;
    int r = row + ed_->term.row_origin;
    return r < rows_ - 1 ? r : rows_ - 2;
}

bool HeadlessTerminal::hidden_output() const
{
    // Only the screen at the head of screen_list shows in the grid. Drawing for another selected
    // screen is dropped, except on the message line, which they share.
    return ed_ && row_ != rows_ - 1 && ed_->display.selected && ed_->display.selected != ed_->store.screen_list;
}

void HeadlessTerminal::move(int row, int col)
{
    ++counters.moves;
    row_ = grid_row(row);
    col_ = col + (row_ == rows_ - 1 || !ed_ ? 0 : ed_->term.col_origin);
}

void HeadlessTerminal::put_char(int c)
{
    ++counters.put_chars;
    if (c == 0)
        return;
    if (row_ == rows_ - 1 && (c == '\n' || c == '\r')) {
        if (c == '\n') // files the line into the message history, as a host's message line does
            message_history.push_back(row_text(row_));
        return;
    }
    // The cursor steps back even when it stands past the right edge, but a cell is reset only once
    // it is inside: with 80 columns, going from 82 to 81 touches nothing, and from 80 to 79 resets
    // the last cell.
    if (row_ == rows_ - 1 && c == '\b') {
        if (col_ > 0 && --col_ < cols_)
            at(row_, col_) = Cell{};
        return;
    }
    // Past either edge nothing is written, but the cursor moves on as a
    // terminal's column does, so that a backspace comes back to where the
    // writer thinks it is.
    if (col_ < 0 || col_ >= cols_ || row_ < 0 || row_ >= rows_) {
        ++col_;
        return;
    }
    if (hidden_output()) {
        ++col_;
        return;
    }
    store(row_, col_, Cell{static_cast<char>(c), fore_, back_, reverse_, {}, false, false});
    ++col_;
}

void HeadlessTerminal::break_wide(int row, int col)
{
    // A wide glyph fills two cells, the left marked wide and the other marked right. When one half
    // is about to be overwritten the other becomes a blank, so no half glyph is left over. This
    // reads the old marks, so it must run before the cell changes.
    Cell& cur = at(row, col);
    if (cur.right && col > 0)
        at(row, col - 1) = Cell{' ', cur.fore, cur.back, false, {}, false, false};
    else if (cur.wide && col + 1 < cols_)
        at(row, col + 1) = Cell{' ', cur.fore, cur.back, false, {}, false, false};
}

void HeadlessTerminal::store(int row, int col, Cell next)
{
    break_wide(row, col);
    Cell& cur = at(row, col);
    // Writing a narrow character that already stands there adds nothing to cells_changed. Blanks
    // made by break_wide and the right half of a wide glyph are not counted either.
    if (cur.ch != next.ch || cur.fore != next.fore || cur.back != next.back || cur.reverse != next.reverse ||
        cur.glyph != next.glyph || cur.wide != next.wide || cur.right != next.right) {
        ++counters.cells_changed;
        cur = std::move(next);
    }
}

void HeadlessTerminal::put_glyph(std::string_view utf8, int width)
{
    ++counters.put_chars;
    // A glyph that does not fit whole is not drawn: one of width 2 at column 79 of 80 only moves
    // the cursor to 81.
    if (col_ < 0 || col_ + width > cols_ || row_ < 0 || row_ >= rows_ || hidden_output()) {
        col_ += width;
        return;
    }
    // The second column may hold the left half of another wide glyph, whose right half one column
    // further on must be blanked too.
    if (width == 2)
        break_wide(row_, col_ + 1);
    store(row_, col_, Cell{0, fore_, back_, reverse_, std::string(utf8), width == 2, false});
    if (width == 2)
        at(row_, col_ + 1) = Cell{0, fore_, back_, reverse_, {}, false, true};
    col_ += width;
}

void HeadlessTerminal::erase_eol()
{
    ++counters.erases;
    if (hidden_output())
        return;
    if (row_ < 0 || row_ >= rows_)
        return;
    // Erasing may begin on the right half of a wide glyph, whose left half would otherwise stay.
    // At column 0 the whole row goes, so nothing can be cut.
    if (col_ > 0 && col_ < cols_)
        break_wide(row_, col_);
    for (int c = std::max(col_, 0); c < cols_; ++c)
        at(row_, c) = Cell{' ', fore_, back_, false, {}, false, false};
}

void HeadlessTerminal::erase_eop()
{
    ++counters.erases;
    if (hidden_output())
        return;
    // From the message line only that line is erased; from a text row the erasing stops above it,
    // so the message survives.
    if (row_ == rows_ - 1) {
        erase_eol();
        return;
    }
    for (int r = std::max(row_, 0); r < rows_ - 1; ++r)
        for (int c = (r == row_ ? std::max(col_, 0) : 0); c < cols_; ++c)
            at(r, c) = Cell{' ', fore_, back_, false, {}, false, false};
}

void HeadlessTerminal::flush()
{
    ++counters.flushes;
    if (on_message) {
        std::string m = message_line();
        // A message written again is reported again; the line only redrawn is not.
        unsigned long written = ed_ ? ed_->msg.written : 0;
        bool rewritten = written != written_seen_;
        written_seen_ = written;
        if (m != last_message_ || rewritten) {
            last_message_ = m;
            // The last text reported is kept apart from the last text seen. A message that
            // vanishes and returns unchanged is therefore passed on again only if a key was read
            // in between or the editor wrote it anew. An empty line is remembered as seen but
            // never reported.
            if (!m.empty() && (m != last_reported_ || key_since_report_ || rewritten)) {
                last_reported_ = m;
                key_since_report_ = false;
                on_message(m);
            }
        }
    }
}

int HeadlessTerminal::screen_create(Editor& ed, Screen& s)
{
    // With 25 rows and a bar the screen gets 23 rows from row 1; a grid of four rows or fewer goes
    // without the bar.
    int bar = ed.menus.bar && rows_ > 4 ? 1 : 0; // the menu bar takes the top row
    s.row_origin = bar;
    s.col_origin = 0;
    return alloc_screen_images(ed, s, rows_ - 1 - bar, cols_) ? 1 : 0;
}

// The screens share one grid, so the raised one has to be drawn over all of it.
void HeadlessTerminal::screen_raise(Editor& ed, Screen&) { ed.display.full_redraw = true; }

int HeadlessTerminal::ask_yes_no(Editor&, const std::string& question)
{
    questions.push_back(question);
    // Answers are used up in order, and once they run out each question is answered no.
    if (answers_.empty())
        return 0;
    bool yes = answers_.front();
    answers_.pop_front();
    return yes ? 1 : 0;
}

void HeadlessTerminal::error_box(Editor&, const std::string& message)
{
    size_t i = message.find_first_not_of('%');
    error_boxes.push_back(i == std::string::npos ? std::string() : message.substr(i));
}

std::optional<std::string> HeadlessTerminal::getenv(const std::string& name)
{
    // Variables set on the terminal come before those of the process, which are looked at only
    // when use_process_environment is set.
    for (auto& [k, v] : environment)
        if (k == name)
            return v;
    if (use_process_environment)
        if (const char* v = std::getenv(name.c_str()))
            return std::string(v);
    return std::nullopt;
}

std::string HeadlessTerminal::profile_string(const std::string& key, const std::string& def)
{
    for (auto& [k, v] : settings)
        if (k == key)
            return v;
    return def;
}

long HeadlessTerminal::profile_int(const std::string& key, long def)
{
    // A setting that does not begin with a number gives 0, not the default, which serves only for
    // a key that is absent.
    for (auto& [k, v] : settings)
        if (k == key)
            return std::strtol(v.c_str(), nullptr, 10);
    return def;
}

std::string HeadlessTerminal::default_shell()
{
    std::optional<std::string> shell = getenv("SHELL");
    return posix_default_shell(shell ? shell->c_str() : nullptr);
}

int HeadlessTerminal::launch_program(Editor&, const ProgramLaunch& p)
{
    launches.push_back(p);
    // The launch is recorded either way; with run_programs off it counts as done and nothing is
    // started.
    if (!run_programs)
        return LAUNCH_DONE;
    return programs_.launch(p, ProcessOptions{});
}

bool HeadlessTerminal::make_temp_file(std::string& name)
{
    std::optional<std::string> dir = getenv("TMPDIR");
    return posix_make_temp_file(posix_temp_dir(dir ? dir->c_str() : nullptr), name);
}

bool HeadlessTerminal::clipboard_put(Editor&, const std::string& text)
{
    clipboard = text;
    return true;
}

bool HeadlessTerminal::clipboard_get(Editor&, std::string& text)
{
    // Fails only until something has been put; an empty text that was put is still returned.
    if (!clipboard)
        return false;
    text = *clipboard;
    return true;
}

bool HeadlessTerminal::file_readable(const std::string& name)
{
    if (readable)
        return readable(name);
    std::ifstream in(name, std::ios::binary);
    return static_cast<bool>(in);
}

std::string HeadlessTerminal::row_text(int row) const
{
    std::string s;
    for (int c = 0; c < cols_; ++c)
        s += cell(row, c).text();
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::vector<std::string> HeadlessTerminal::screen_rows() const
{
    std::vector<std::string> out;
    for (int r = 0; r < rows_; ++r)
        out.push_back(row_text(r));
    return out;
}

std::vector<std::string> HeadlessTerminal::color_rows() const
{
    static const char letters[] = "krgybmc.KRGYBMCW";
    std::vector<std::string> out;
    for (int r = 0; r < rows_; ++r) {
        std::string row;
        for (int c = 0; c < cols_; ++c) {
            const Cell& x = cell(r, c);
            bool blank = x.glyph.empty() && x.ch == ' ';
            // Foreground 1 gives 'r' and 9 gives 'R'; numbers outside 0 to 15 give '*'. Colour 7
            // shares the '.' of blanks, so text in it is also trimmed from the end of a row.
            row.push_back(blank ? '.' : x.fore >= 0 && x.fore < 16 ? letters[x.fore] : '*');
        }
        while (!row.empty() && row.back() == '.')
            row.pop_back();
        out.push_back(row);
    }
    return out;
}

std::string HeadlessTerminal::screen_text() const
{
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        if (r)
            out += '\n';
        out += row_text(r);
    }
    return out;
}

std::string HeadlessTerminal::screen_text_with_cursor() const
{
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        if (r)
            out += '\n';
        std::string t;
        int last = cols_ - 1;
        while (last >= 0 && cell(r, last).text() == " ")
            --last;
        // Trailing blanks are dropped unless the cursor stands beyond them: "ab" with the cursor
        // at column 5 gives "ab   |", and at column 1 gives "a|b".
        int limit = last + 1;
        if (r == row_ && col_ > limit)
            limit = std::min(col_, cols_);
        for (int c = 0; c < limit; ++c) {
            if (r == row_ && c == col_)
                t += '|';
            t += c <= last ? cell(r, c).text() : " ";
        }
        // The loop has drawn a cursor left of limit, so this adds the mark only for one at the end
        // of the text or past the right edge.
        if (r == row_ && col_ >= limit)
            t += '|';
        out += t;
    }
    return out;
}

} // namespace kavro
