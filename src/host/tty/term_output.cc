/*
 * Turns cell writes into terminal bytes by comparing them with a shadow copy of the screen. put
 * collects adjacent characters in a span; flush_span sends it as an insert, a delete or plain
 * text, whichever is found to be shorter. Erases, glyphs, beeps and raw bytes flush the span
 * first, so bytes leave in the order of the calls. Three states are kept apart: the output
 * position and wanted colours, the cursor and colours last sent, and the cells shown. take closes
 * a frame by flushing, moving the cursor and handing over the bytes, which the shadow already
 * counts as displayed.
 */
#include "host/tty/term_output.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kavro {

namespace {

constexpr int MAX_SHIFT = 8; // longest insert or delete tried for a span

// A count of 1 is the default of the sequences built here, so it is left out: csi(1, 'C') takes 3
// bytes and csi(4, 'C') takes 4. The size() of the result is what the cost comparisons below use.
std::string csi(int n, char final) { return n == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(n) + final; }

} // namespace

int sgr_color(int index, bool background)
{
    // Masking wraps the index into 0 to 15. Index 9 gives 91 in front and 101 behind.
    index &= 15;
    int base = index < 8 ? 30 + index : 90 + index - 8;
    return background ? base + 10 : base;
}

int sgr_color_or_default(int index, bool background)
{
    index &= 15;
    if (index == (background ? DEFAULT_BACK : DEFAULT_FORE))
        return background ? 49 : 39;
    return sgr_color(index, background);
}

namespace {

// Flag bit above the 24 colour bits; it tells true colour 0x000005 from palette index 5.
constexpr int TRUE_COLOR = 0x1000000;

int red_of(int c) { return (c >> 16) & 255; }
int green_of(int c) { return (c >> 8) & 255; }
int blue_of(int c) { return c & 255; }

// The red, green and blue of one of the 256 (the 16 as xterm shows them).
int rgb_of_index(int i)
{
    static const int base[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
                                 0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
    if (i < 16)
        return base[i];
    if (i < 232) {
        // Indexes 16 to 231 form a 6 by 6 by 6 cube, red changing slowest. For 196, k is 180, so
        // the levels are 5, 0, 0 and the colour is 0xff0000.
        static const int level[6] = {0, 95, 135, 175, 215, 255};
        int k = i - 16;
        return level[k / 36] << 16 | level[k / 6 % 6] << 8 | level[k % 6];
    }
    // The grey ramp runs from 8 at index 232 to 238 at index 255, in steps of 10.
    int g = 8 + 10 * (i - 232);
    return g << 16 | g << 8 | g;
}

// Searches from up to but not including to for the smallest squared distance, with green weighted
// most and blue least. On a tie the lowest index stays, since only a strictly smaller distance
// replaces it.
int nearest(int rgb, int from, int to)
{
    int best = from;
    long best_d = -1;
    for (int i = from; i < to; ++i) {
        int c = rgb_of_index(i);
        long dr = red_of(c) - red_of(rgb), dg = green_of(c) - green_of(rgb), db = blue_of(c) - blue_of(rgb);
        long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

} // namespace

// Colours that the depth can show pass unchanged; the rest are reduced to the nearest palette
// entry. For example 0x1ff0000 stays as it is at 1 << 24, becomes 196 at 256 and becomes 9 at 16.
int fit_color(int color, int depth)
{
    if (color < 0)
        return 7;
    if (color < 16)
        return color;
    bool rgb = (color & TRUE_COLOR) != 0;
    if (rgb && depth > 256)
        return color & (TRUE_COLOR | 0xFFFFFF);
    if (!rgb && color < 256 && depth >= 256)
        return color;
    int value = rgb ? color & 0xFFFFFF : rgb_of_index(color & 255);
    // At 256 colours the search starts at 16, so an rgb value lands in the cube or the grey ramp
    // and not on one of the first 16.
    return depth >= 256 ? nearest(value, 16, 256) : nearest(value, 0, 16);
}

std::string sgr_color_text(int color, bool background)
{
    // The first 16 go through the default-colour check, so 7 in front gives "39". Beyond them,
    // 0x1ff8000 in front gives "38;2;255;128;0" and 196 behind gives "48;5;196".
    if (color < 16)
        return std::to_string(sgr_color_or_default(color, background));
    std::string head = background ? "48;" : "38;";
    if (color & TRUE_COLOR)
        return head + "2;" + std::to_string(red_of(color)) + ";" + std::to_string(green_of(color)) + ";" +
               std::to_string(blue_of(color));
    return head + "5;" + std::to_string(color & 255);
}

int color_depth_of(const char* colorterm, const char* term)
{
    // A null pointer counts as an empty string. COLORTERM is checked first and must match exactly,
    // while TERM needs only to contain the word, as "xterm-256color" does.
    std::string ct = colorterm ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit")
        return 1 << 24;
    std::string t = term ? term : "";
    if (t.find("256color") != std::string::npos || t.find("direct") != std::string::npos)
        return 256;
    return 16;
}

// An unknown cell matches nothing, not even another unknown cell, so doubtful content is sent
// again rather than skipped.
bool TermOutput::same_look(const Cell& a, const Cell& b)
{
    // The foreground colour of a blank does not show.
    return a.known && b.known && a.ch == b.ch && a.attr.back == b.attr.back && a.attr.reverse == b.attr.reverse &&
           (a.ch == ' ' || a.attr.fore == b.attr.fore);
}

void TermOutput::resize(int rows, int cols)
{
    // A held span is dropped, not sent: its position belongs to the old size. Bytes already in
    // out_ stay, and every cell becomes unknown.
    span_open_ = false;
    span_.clear();
    span_attrs_.clear();
    rows_ = rows;
    cols_ = cols;
    shadow_.assign(static_cast<size_t>(rows * cols), Cell{});
    term_known_ = false;
}

void TermOutput::forget()
{
    // The flush must come first, because it still relies on the shadow and cursor and records its
    // own cells there. Afterwards all of it is marked unknown, so the next write sends a full
    // position and all attributes.
    flush_span(false);
    term_known_ = false;
    sent_known_ = false;
    std::fill(shadow_.begin(), shadow_.end(), Cell{});
}

void TermOutput::move(int row, int col)
{
    // The terminal's cursor is left alone until something has to be drawn there or take is called,
    // so several moves in a row cost nothing.
    row_ = row;
    col_ = col;
}

void TermOutput::encode(unsigned char c)
{
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
        out_ += '?'; // control bytes would act on the terminal instead of showing
    } else if (c >= 0x80 && utf8_) {
        // Latin-1 needs two UTF-8 bytes at most: 0xe9 becomes 0xc3 0xa9.
        out_ += static_cast<char>(0xc0 | (c >> 6));
        out_ += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out_ += static_cast<char>(c);
    }
}

// Picks a short sequence from where the terminal's cursor is known to be, and records the new
// place. Nothing is sent when it is already there.
void TermOutput::place_cursor(int row, int col)
{
    // The output position may lie outside the terminal, for instance just past the last column
    // after a full row; the cursor then goes to the nearest cell.
    row = std::clamp(row, 0, rows_ - 1);
    col = std::clamp(col, 0, cols_ - 1);
    if (term_known_ && term_row_ == row && term_col_ == col)
        return;
    std::string move;
    if (term_known_ && term_row_ == row) {
        // The absolute column is the starting candidate. From column 9 to 13 it takes 5 bytes
        // ("\x1b[14G"), while the relative "\x1b[4C" takes 4 and wins.
        move = csi(col + 1, 'G');
        std::string relative = col > term_col_ ? csi(col - term_col_, 'C') : csi(term_col_ - col, 'D');
        if (relative.size() < move.size())
            move = relative;
        if (col == 0) {
            move = "\r";
        } else if (col == term_col_ - 1) {
            move = "\b";
        } else if (col > term_col_ && col - term_col_ <= 3 && sent_known_) {
            // Rewriting the cells in between is shorter than a move.
            std::string saved;
            // encode appends to out_, so the real output is set aside and out_ serves as scratch
            // space for the candidate text. The second swap must run whether or not the text is
            // chosen.
            saved.swap(out_);
            bool fits = true;
            for (int c = term_col_; c < col && fits; ++c) {
                Cell& x = cell(row, c);
                // The passed cells must be known and carry exactly the attributes now in force;
                // otherwise rewriting them would change what is shown.
                fits = x.known && x.attr == sent_;
                encode(x.ch);
            }
            if (fits && out_.size() < move.size())
                move = out_;
            out_.swap(saved);
        }
    } else if (term_known_ && row == term_row_ + 1 && (col == term_col_ || col == 0)) {
        // The row was clamped, so the cursor is above the last row here and the line feed does not
        // scroll.
        move = col == term_col_ ? "\n" : "\r\n"; // output processing is off: LF only goes down
    } else if (term_known_ && col == term_col_) {
        move = row > term_row_ ? csi(row - term_row_, 'B') : csi(term_row_ - row, 'A');
    } else if (row == 0 && col == 0) {
        move = "\x1b[H"; // home: the position's parameters left out
    } else {
        move = "\x1b[" + std::to_string(row + 1);
        if (col > 0)
            move += ";" + std::to_string(col + 1);
        move += "H";
    }
    out_ += move;
    term_row_ = row;
    term_col_ = col;
    term_known_ = true;
}

// Sends just the attributes that differ from those last sent, or all three when those are unknown.
// Turning reverse on and the foreground to 1 together gives "\x1b[7;31m".
void TermOutput::apply_attributes(const Attributes& a)
{
    if (sent_known_ && sent_ == a)
        return;
    if (a == Attributes{}) { // the terminal's own colours, not reversed: all reset is shortest
        out_ += "\x1b[m";
        sent_ = a;
        sent_known_ = true;
        return;
    }
    std::string sgr;
    auto add = [&sgr](const std::string& n) {
        if (!sgr.empty())
            sgr += ';';
        sgr += n;
    };
    if (!sent_known_ || sent_.reverse != a.reverse)
        add(a.reverse ? "7" : "27");
    if (!sent_known_ || sent_.fore != a.fore)
        add(sgr_color_text(a.fore, false));
    if (!sent_known_ || sent_.back != a.back)
        add(sgr_color_text(a.back, true));
    out_ += "\x1b[" + sgr + "m";
    sent_ = a;
    sent_known_ = true;
}

// The range must lie within the row, and attrs must hold one entry per character. The shadow is
// updated with each byte, so later comparisons see the new text.
void TermOutput::write_cells(int row, int col, std::string_view chars, const Attributes* attrs)
{
    if (chars.empty())
        return;
    place_cursor(row, col);
    for (size_t i = 0; i < chars.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(chars[i]);
        apply_attributes(attrs[i]);
        encode(c);
        cell(row, col++) = Cell{c, attrs[i], true};
    }
    term_col_ = col;
    if (term_col_ >= cols_)
        term_known_ = false; // terminals differ on where the cursor stands now
}

// Records erased cells in the shadow and sends nothing. Erased cells are kept as not reversed,
// whatever the wanted attributes say; to must not exceed the column count.
void TermOutput::blank_cells(int row, int from, int to, const Attributes& a)
{
    for (int c = std::max(from, 0); c < to; ++c)
        cell(row, c) = Cell{' ', {a.fore, a.back, false}, true};
}

// True when erasing the range would change nothing visible. An unknown cell makes it false, and an
// empty range makes it true.
bool TermOutput::blank_already(int row, int from, int to, const Attributes& a)
{
    Cell blank{' ', {a.fore, a.back, false}, true};
    for (int c = from; c < to; ++c)
        if (!same_look(cell(row, c), blank))
            return false;
    return true;
}

// The span is the old text moved right by m cells after m new ones: insert m cells.
bool TermOutput::span_as_insert(bool rest_erased)
{
    int r = span_row_, c = span_col_, n = static_cast<int>(span_.size());
    for (int m = 1; m <= MAX_SHIFT && m < n; ++m) {
        std::string head = span_.substr(0, static_cast<size_t>(m));
        size_t cost = csi(m, '@').size() + (utf8_ ? 2 : 1) * static_cast<size_t>(m);
        // The cost grows with m, so no larger shift can be cheaper.
        if (cost >= static_cast<size_t>(n))
            break;
        Cell probe{};
        bool fits = true;
        for (int k = m; k < n && fits; ++k) {
            probe = Cell{static_cast<unsigned char>(span_[static_cast<size_t>(k)]), span_attrs_[static_cast<size_t>(k)],
                         true};
            fits = same_look(cell(r, c + k - m), probe);
        }
        // An insert pushes the whole rest of the row right, so the cells after the span must look
        // the same once shifted. That does not matter when the caller erases them next.
        for (int j = c + n; j < cols_ && fits && !rest_erased; ++j)
            fits = same_look(cell(r, j - m), cell(r, j));
        if (!fits)
            continue;
        place_cursor(r, c);
        apply_attributes(span_attrs_[0]);
        out_ += csi(m, '@');
        // Runs from the right so that each cell is read before it is overwritten.
        for (int j = cols_ - 1; j >= c + m; --j)
            cell(r, j) = cell(r, j - m);
        write_cells(r, c, head, span_attrs_.data());
        return true;
    }
    return false;
}

// The span is the old text moved left by m cells, but for a few cells (a
// line scrolled sideways as it grows at its end): delete m cells, then
// write the cells that did not come out right, when that costs less than
// writing the span.
bool TermOutput::span_as_delete(bool rest_erased)
{
    const int r = span_row_, c = span_col_, n = static_cast<int>(span_.size());
    const size_t per_cell = utf8_ ? 2 : 1;
    const Attributes& first = span_attrs_[0]; // the deletion's blanks take its background
    const Cell blank{' ', {first.fore, first.back, false}, true};
    for (int m = 1; m <= MAX_SHIFT && c + m < cols_; ++m) {
        size_t cost = csi(m, 'P').size();
        if (cost >= static_cast<size_t>(n))
            break;
        // What the row must show from c on (the span, then what it shows
        // now), and what it shows once the m cells are deleted.
        auto want = [&](int j) {
            return j < c + n ? Cell{static_cast<unsigned char>(span_[static_cast<size_t>(j - c)]),
                                    span_attrs_[static_cast<size_t>(j - c)], true}
                             : cell(r, j);
        };
        // A delete pulls blanks in at the right edge, so columns past it read as blanks in the
        // first cell's background.
        auto shifted = [&](int j) { return j + m < cols_ ? cell(r, j + m) : blank; };
        // The runs of cells to write afterwards, with their text; a cell
        // after the span is written again only when it is known.
        struct Run {
            int at;
            std::string text;
            std::vector<Attributes> attrs;
        };
        std::vector<Run> runs;
        bool fits = true;
        // When the rest of the row is about to be erased, the cells after the span need no repair.
        const int end = rest_erased ? c + n : cols_;
        for (int j = c; j < end && fits && cost < static_cast<size_t>(n);) {
            if (same_look(shifted(j), want(j))) {
                ++j;
                continue;
            }
            Run run{j, {}, {}};
            int k = j;
            for (; k < end && !same_look(shifted(k), want(k)); ++k) {
                Cell w = want(k);
                // A cell whose content is unknown cannot be written back, so it rules out this
                // shift.
                fits = fits && w.known;
                run.text += static_cast<char>(w.ch);
                run.attrs.push_back(w.attr);
            }
            // Priced with the absolute column move; place_cursor may find a shorter one when the
            // run is written.
            cost += csi(j + 1, 'G').size() + per_cell * run.text.size();
            runs.push_back(std::move(run));
            j = k;
        }
        // A larger shift may still fit, so the search goes on instead of stopping.
        if (!fits || cost >= static_cast<size_t>(n))
            continue;
        place_cursor(r, c);
        apply_attributes(first);
        out_ += csi(m, 'P');
        // Runs from the left, the reverse of the insert, for the same reason. The shadow must
        // match the deleted row before write_cells places the runs.
        for (int j = c; j < cols_ - m; ++j)
            cell(r, j) = cell(r, j + m);
        blank_cells(r, cols_ - m, cols_, first);
        for (const Run& run : runs)
            write_cells(r, run.at, run.text, run.attrs.data());
        return true;
    }
    return false;
}

// rest_erased promises that the caller erases everything after the span next, which frees both
// shift forms from preserving it. The span's text is cleared last because the helpers read it.
void TermOutput::flush_span(bool rest_erased)
{
    if (!span_open_)
        return;
    span_open_ = false;
    if (!span_as_insert(rest_erased) && !span_as_delete(rest_erased))
        write_cells(span_row_, span_col_, span_, span_attrs_.data());
    span_.clear();
    span_attrs_.clear();
}

void TermOutput::put(int c)
{
    // Cells outside the terminal are dropped but still advance the position, so later characters
    // keep their columns. There is no wrapping to the next row.
    if (!inside(row_, col_)) {
        ++col_;
        return;
    }
    // The span must stay contiguous on one row; a jump elsewhere sends it and starts a new one.
    if (span_open_ && (row_ != span_row_ || col_ != span_col_ + static_cast<int>(span_.size())))
        flush_span(false);
    if (!span_open_) {
        span_open_ = true;
        span_row_ = row_;
        span_col_ = col_;
    }
    span_ += static_cast<char>(c & 0xff);
    span_attrs_.push_back(want_);
    ++col_;
}

void TermOutput::put_glyph(std::string_view utf8, int width)
{
    flush_span(false);
    // A glyph that would cross the right edge is dropped whole, though the position still advances
    // by its width.
    if (!inside(row_, col_) || col_ + width > cols_) {
        col_ += width;
        return;
    }
    place_cursor(row_, col_);
    apply_attributes(want_);
    out_.append(utf8);
    // What the terminal makes of it is its own affair: the cells are not
    // known, so nothing later relies on them.
    for (int c = col_; c < col_ + width; ++c)
        cell(row_, c).known = false;
    col_ += width;
    term_col_ = col_;
    if (term_col_ >= cols_)
        term_known_ = false;
}

void TermOutput::erase_eol()
{
    // Must be worked out before the flush, which empties the span. Text followed at once by an
    // erase is the case where the shift forms may ignore the old rest of the row.
    bool follows_span = span_open_ && row_ == span_row_ && col_ == span_col_ + static_cast<int>(span_.size());
    flush_span(follows_span);
    if (row_ < 0 || row_ >= rows_ || col_ < 0 || col_ >= cols_)
        return;
    Attributes a{want_.fore, want_.back, false};
    if (blank_already(row_, col_, cols_, a))
        return;
    place_cursor(row_, col_);
    apply_attributes(want_);
    out_ += "\x1b[K";
    blank_cells(row_, col_, cols_, a);
}

// The output position is the same afterwards, also when rows are erased one by one.
void TermOutput::erase_eop(bool keep_last_row)
{
    flush_span(false);
    if (row_ < 0 || row_ >= rows_)
        return;
    int row = row_, col = col_;
    int last = keep_last_row ? rows_ - 1 : rows_;
    Attributes a{want_.fore, want_.back, false};
    bool all_blank = true;
    // A position past the right edge gives an empty range on the first row, so only the rows below
    // count.
    for (int r = row; r < last && all_blank; ++r)
        all_blank = blank_already(r, r == row ? std::min(col, cols_) : 0, cols_, a);
    if (all_blank)
        return;
    // One sequence clears to the end of the terminal, so it cannot be used when the last row must
    // stay; the loop below then erases row by row.
    if (!keep_last_row && col < cols_) {
        place_cursor(row, col);
        apply_attributes(want_);
        out_ += "\x1b[J";
        for (int r = row; r < rows_; ++r)
            blank_cells(r, r == row ? col : 0, cols_, a);
        return;
    }
    for (int r = row; r < last; ++r) {
        move(r, r == row ? col : 0);
        erase_eol();
    }
    move(row, col);
}

void TermOutput::beep()
{
    flush_span(false);
    out_ += '\a';
}

// The bytes are not interpreted: the cursor, colours and shadow stay as they were believed to be,
// so bytes that change any of these call for forget().
void TermOutput::raw(std::string_view bytes)
{
    flush_span(false);
    out_.append(bytes);
}

std::string TermOutput::take()
{
    flush_span(false);
    // Leave highlighting off once a frame is out: the next short cursor move
    // can then rewrite the cells it passes instead of sending a move.
    if (sent_known_ && sent_.reverse)
        apply_attributes(Attributes{sent_.fore, sent_.back, false});
    place_cursor(row_, col_);
    std::string s;
    s.swap(out_);
    return s;
}

} // namespace kavro
