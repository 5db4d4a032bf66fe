#include "host/tty/term_output.h"

#include <algorithm>

namespace kavro {

int sgr_color(int index, bool background)
{
    index &= 15;
    int base = index < 8 ? 30 + index : 90 + index - 8;
    return background ? base + 10 : base;
}

void TermOutput::resize(int rows, int cols)
{
    rows_ = rows;
    cols_ = cols;
    term_known_ = false;
}

void TermOutput::forget()
{
    term_known_ = false;
    sent_known_ = false;
}

void TermOutput::move(int row, int col)
{
    row_ = row;
    col_ = col;
}

void TermOutput::place_cursor()
{
    if (term_known_ && term_row_ == row_ && term_col_ == col_)
        return;
    int row = std::clamp(row_, 0, rows_ - 1);
    int col = std::clamp(col_, 0, cols_ - 1);
    if (term_known_ && term_row_ == row) {
        out_ += "\x1b[" + std::to_string(col + 1) + "G";
    } else {
        out_ += "\x1b[" + std::to_string(row + 1);
        if (col > 0)
            out_ += ";" + std::to_string(col + 1);
        out_ += "H";
    }
    term_row_ = row;
    term_col_ = col;
    term_known_ = true;
}

void TermOutput::apply_attributes()
{
    if (sent_known_ && sent_ == want_)
        return;
    std::string sgr;
    auto add = [&sgr](int n) {
        if (!sgr.empty())
            sgr += ';';
        sgr += std::to_string(n);
    };
    if (!sent_known_ || sent_.reverse != want_.reverse)
        add(want_.reverse ? 7 : 27);
    if (!sent_known_ || sent_.fore != want_.fore)
        add(sgr_color(want_.fore, false));
    if (!sent_known_ || sent_.back != want_.back)
        add(sgr_color(want_.back, true));
    out_ += "\x1b[" + sgr + "m";
    sent_ = want_;
    sent_known_ = true;
}

void TermOutput::put(int c)
{
    if (!inside(row_, col_)) {
        ++col_;
        return;
    }
    place_cursor();
    apply_attributes();
    c &= 0xff;
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
        out_ += '?'; // control bytes would act on the terminal instead of showing
    } else if (c >= 0x80 && utf8_) {
        out_ += static_cast<char>(0xc0 | (c >> 6));
        out_ += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out_ += static_cast<char>(c);
    }
    ++col_;
    if (++term_col_ >= cols_)
        term_known_ = false; // terminals differ on where the cursor stands now
}

void TermOutput::erase_eol()
{
    if (!inside(row_, std::min(col_, cols_ - 1)) || col_ >= cols_)
        return;
    place_cursor();
    apply_attributes();
    out_ += "\x1b[K";
}

void TermOutput::erase_eop(bool keep_last_row)
{
    if (row_ < 0 || row_ >= rows_)
        return;
    if (!keep_last_row) {
        if (col_ >= cols_) {
            if (row_ + 1 >= rows_)
                return;
            move(row_ + 1, 0);
        }
        place_cursor();
        apply_attributes();
        out_ += "\x1b[J";
        return;
    }
    int row = row_, col = col_;
    for (int r = row; r < rows_ - 1; ++r) {
        move(r, r == row ? col : 0);
        erase_eol();
    }
    move(row, col);
}

std::string TermOutput::take()
{
    place_cursor();
    std::string s;
    s.swap(out_);
    return s;
}

} // namespace kavro
