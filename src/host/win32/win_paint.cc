// Output: the cell metrics that turn rows and columns into pixels, the
// terminal's output operations, painting the screen windows from their
// physical images and the message line in the frame's strip, and the caret.
#include "host/win32/win_host.h"

#include <algorithm>

#include "display/display.h"

namespace kavro {

// ---- Cells and pixels

void WinHost::compute_metrics()
{
    HDC dc = GetDC(frame_);
    // The font must be selected before its metrics and character set are read, as both describe
    // what the device context holds at that moment.
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Bytes of 8-bit text are drawn as the font's code page has them.
    int charset = GetTextCharset(dc);
    CHARSETINFO info{};
    // The ANSI code page stands unless the font says otherwise: an OEM font takes the OEM page,
    // and other character sets are translated. With TCI_SRCCHARSET the call expects the character
    // set's value in the pointer argument itself, hence the cast.
    UINT code_page = CP_ACP;
    if (charset == OEM_CHARSET)
        code_page = CP_OEMCP;
    else if (charset != DEFAULT_CHARSET &&
             TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(charset)), &info, TCI_SRCCHARSET))
        code_page = info.ciACP;
    cell_chars_ = code_page_chars(code_page);
    // Symbol fonts have no code page to translate through, so byte b is drawn as character b. This
    // overwrites the table filled just above and must follow it.
    if (charset == SYMBOL_CHARSET)
        for (int b = 0; b < 256; ++b)
            cell_chars_[static_cast<size_t>(b)] = static_cast<wchar_t>(b);
    SelectObject(dc, old);
    ReleaseDC(frame_, dc);
    m_ = metrics_of(tm);
}

CellMetrics WinHost::metrics_of(const TEXTMETRICA& tm)
{
    // Width and height are at least 1 because the pixel conversions divide by them. Halving the
    // leading first keeps it equal above and below the text and drops an odd pixel: leading 3
    // gives half_leading 1 and leading 2. With a cell of 8 by 16 the left margin is then 2, the
    // top margin 1, and the strip 20 pixels plus the border.
    CellMetrics m;
    m.cell_width = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
    m.cell_height = tm.tmHeight > 0 ? tm.tmHeight : 1;
    m.half_leading = tm.tmExternalLeading / 2;
    m.leading = 2 * m.half_leading;
    m.left_margin = m.cell_width / 4;
    m.top_margin = std::max(0, m.cell_height / 8 - m.half_leading);
    m.strip_height = GetSystemMetrics(SM_CYBORDER) + 2 * m.top_margin + m.leading + m.cell_height;
    return m;
}

POINT WinHost::cell_to_pixel(HWND w, int col, int row) const
{
    // This is the top left corner of the row's band, leading included; code that draws text or
    // sets the caret adds half_leading itself. With cells 8 wide and a margin of 2, column 10
    // starts at 82.
    POINT p{col * m_.cell_width + m_.left_margin, row * (m_.cell_height + m_.leading) + m_.top_margin};
    // The frame has a single text row, measured up from the bottom of its client area, so the row
    // passed in does not matter.
    if (w == frame_) {
        RECT r;
        GetClientRect(frame_, &r);
        p.y = r.bottom - m_.strip_height + GetSystemMetrics(SM_CYBORDER) + m_.top_margin;
    }
    return p;
}

void WinHost::pixel_to_cell(HWND w, int x, int y, int& col, int& row) const
{
    // The reverse of cell_to_pixel. Points in the left or top margin count as the first cell, and
    // points past the end are held to the last column and row of the message line or screen. A
    // window that is neither has no upper limit here.
    col = std::max(0, (x - m_.left_margin) / m_.cell_width);
    row = std::max(0, (y - m_.top_margin) / (m_.cell_height + m_.leading));
    if (w == frame_) {
        col = std::min(col, MESSAGE_COLS - 1);
        row = 0;
    } else if (Screen* s = screen_of(w)) {
        col = std::min(col, std::max(0, s->cols - 1));
        row = std::min(row, std::max(0, s->rows - 1));
    }
}

int WinHost::cols_fitting(HWND w) const
{
    RECT r;
    GetClientRect(w, &r);
    // A cell cut off at the edge does not count: 640 pixels with margins of 2 and cells of 8 leave
    // 636, which gives 79 columns.
    return std::max(0, static_cast<int>(r.right - 2 * m_.left_margin) / m_.cell_width);
}

int WinHost::rows_fitting(HWND w) const
{
    RECT r;
    GetClientRect(w, &r);
    return std::max(0, static_cast<int>(r.bottom - 2 * m_.top_margin) / (m_.cell_height + m_.leading));
}

SIZE WinHost::size_for_cells(int cols, int rows) const
{
    // The client size that holds exactly this many cells, without borders or title. cols_fitting
    // and rows_fitting return the same numbers for it.
    return SIZE{cols * m_.cell_width + 2 * m_.left_margin, rows * (m_.cell_height + m_.leading) + 2 * m_.top_margin};
}

void WinHost::invalidate_cells(HWND w, int col1, int row1, int col2, int row2)
{
    if (!w || !IsWindow(w))
        return;
    RECT client;
    GetClientRect(w, &client);
    // Both corners are inclusive cells, so the far edge is the start of the cell after the last
    // one.
    POINT a = cell_to_pixel(w, col1, row1), b = cell_to_pixel(w, col2 + 1, row2 + 1);
    if (w == frame_) {
        a.y = client.bottom - m_.strip_height;
        b.y = client.bottom;
    }
    // Half a cell is added on either side, which takes in strokes that lean over a cell's edge.
    // Rectangles touching the first or last cells are stretched to the window's edge, as the
    // margins have no cell of their own and would keep old pixels.
    RECT r{col1 == 0 ? 0 : a.x - m_.cell_width / 2, row1 == 0 ? 0 : a.y, b.x + m_.cell_width / 2, b.y};
    if (w != frame_) {
        if (col2 + 1 >= cols_fitting(w))
            r.right = client.right;
        if (row2 + 1 >= rows_fitting(w))
            r.bottom = client.bottom;
    } else if (col2 + 1 >= MESSAGE_COLS) {
        r.right = client.right;
    }
    InvalidateRect(w, &r, FALSE);
}

void WinHost::invalidate_dirty()
{
    // The pending range covers one row. Minimum 1000 with maximum -1 means empty, so that the
    // first column below 1000 to arrive becomes both ends.
    if (dirty_row_ >= 0 && dirty_max_ >= dirty_min_)
        invalidate_cells(out_window_, dirty_min_, dirty_row_, dirty_max_, dirty_row_);
    dirty_row_ = -1;
    dirty_min_ = 1000;
    dirty_max_ = -1;
}

void WinHost::set_out_window(HWND w)
{
    if (w != out_window_) {
        // The pending columns belong to the old window, and invalidate_dirty reads out_window_, so
        // they must be handed over before it changes.
        invalidate_dirty();
        out_window_ = w;
    }
}

// ---- Terminal operations

void WinHost::open(Editor& ed)
{
    // The capabilities are set up on the first opening. Later ones find the name in place and just
    // empty the pending range.
    if (ed.vars.os != "MSWIN") {
        ed.term.has_reverse = true;
        ed.term.has_erase_eol = true;
        ed.vars.os = "MSWIN";
        ed.vars.sres = "MSWIN";
    }
    dirty_row_ = -1;
    dirty_min_ = 1000;
    dirty_max_ = -1;
}

void WinHost::put_char(int c)
{
    c &= 0xff;
    // A change of row hands over the old row's range first, since one range cannot describe two
    // rows.
    if (out_row_ != dirty_row_) {
        invalidate_dirty();
        dirty_row_ = out_row_;
    }
    bool message_line = out_window_ == frame_;
    // Colours are kept per row rather than per cell, so any output to a row gives the whole of it
    // the current colours. put_glyph and the erase operations send character 0 for this effect and
    // the row change above, with nothing written.
    if (!message_line && out_screen_ && out_row_ < static_cast<int>(out_screen_->physical_image.size())) {
        VideoLine* p = out_screen_->physical_image[static_cast<size_t>(out_row_)];
        p->fore_color = cur_fore_;
        p->back_color = cur_back_;
    }
    if (c == 0)
        return;
    dirty_min_ = std::min(dirty_min_, out_col_);
    dirty_max_ = std::max(dirty_max_, out_col_);
    // For a screen window the character is not stored here. paint_screen takes the text from the
    // physical image, so marking the column and moving on is enough. The message line has no such
    // image and keeps its own text below.
    if (!message_line) {
        ++out_col_;
        return;
    }
    if (c != '\n')
        message_filed_ = false;
    // A backspace also blanks the cell it steps back to, and that cell joins the pending range. At
    // column 0 it does nothing.
    if (c == '\b') {
        if (out_col_ > 0) {
            --out_col_;
            message_text_[static_cast<size_t>(out_col_)] = ' ';
            message_cells_[static_cast<size_t>(out_col_)] = 0;
            dirty_min_ = std::min(dirty_min_, out_col_);
        }
    } else if (c == '\n') {
        file_message_line();
    } else if (out_col_ >= 0 && out_col_ < MESSAGE_COLS) {
        message_text_[static_cast<size_t>(out_col_)] = static_cast<char>(c);
        message_cells_[static_cast<size_t>(out_col_)] = 0;
        // The column stops at the last cell, so the characters of a message that is too long
        // overwrite each other there instead of running off the arrays.
        if (out_col_ < MESSAGE_COLS - 1)
            ++out_col_;
    }
}

void WinHost::put_glyph(std::string_view utf8, int width)
{
    put_char(0);
    width = std::clamp(width, 1, 2);
    dirty_min_ = std::min(dirty_min_, out_col_);
    dirty_max_ = std::max(dirty_max_, out_col_ + width - 1);
    if (out_window_ == frame_) {
        message_filed_ = false;
        // A character that does not fit whole is dropped: one of width 2 in the last column would
        // need a cell beyond the line.
        if (out_col_ < 0 || out_col_ + width > MESSAGE_COLS)
            return;
        auto at = static_cast<size_t>(out_col_);
        message_text_[at] = ' ';
        // The cell holds the index into message_glyphs_ plus 1, because 0 means that the byte in
        // message_text_ is drawn. At column 5 the cell is 6 and the text is in entry 5. The second
        // cell of a wide character holds GLYPH_RIGHT and draws nothing itself.
        message_cells_[at] = static_cast<uint32_t>(at + 1);
        message_glyphs_[at] = std::string(utf8);
        if (width == 2) {
            message_text_[at + 1] = ' ';
            message_cells_[at + 1] = GLYPH_RIGHT;
        }
        out_col_ = std::min(out_col_ + width, MESSAGE_COLS - 1);
        return;
    }
    out_col_ += width;
}

void WinHost::flush()
{
    invalidate_dirty();
    // The strip is painted at once, so a message appears even when the message loop does not run
    // for a while. Screen windows wait for their normal paint message.
    if (!host_driving_ && out_window_ == frame_ && frame_)
        UpdateWindow(frame_);
    caret_move(out_window_, out_col_, out_row_);
}

void WinHost::move(int row, int col)
{
    // A row at or past the screen's last one means the message line, as does having no screen or
    // no window for it. The line lives in the frame and has just row 0.
    if (out_screen_ && out_screen_->host_window && row < out_screen_->rows) {
        set_out_window(static_cast<HWND>(out_screen_->host_window));
    } else {
        set_out_window(frame_);
        row = 0;
    }
    out_row_ = row;
    out_col_ = std::max(0, col);
    caret_move(out_window_, out_col_, out_row_);
}

void WinHost::erase_eol()
{
    put_char(0);
    dirty_min_ = std::min(dirty_min_, out_col_);
    if (out_window_ == frame_) {
        for (int i = std::max(0, out_col_); i < MESSAGE_COLS; ++i) {
            message_text_[static_cast<size_t>(i)] = ' ';
            message_cells_[static_cast<size_t>(i)] = 0;
        }
        message_filed_ = false;
        dirty_max_ = MESSAGE_COLS - 1;
    } else if (out_screen_) {
        // For a screen window nothing is blanked here; its columns are marked for painting from
        // the physical image. The upper end is one past the last cell, so the rectangle reaches
        // the end of the row.
        dirty_max_ = std::max(dirty_max_, out_screen_->cols);
    }
    flush();
}

void WinHost::erase_eop()
{
    // The message line has no rows below it, so erasing to its end is the same thing.
    if (out_window_ == frame_ || !out_screen_) {
        erase_eol();
        return;
    }
    put_char(0);
    HWND w = out_window_;
    // The rest of the current row is invalidated together with what was already pending in it. The
    // range is then emptied so that flush does not hand it over again.
    invalidate_cells(w, std::min(dirty_min_, out_col_), out_row_, out_screen_->cols, out_row_);
    dirty_row_ = -1;
    dirty_min_ = 1000;
    dirty_max_ = -1;
    int rows = static_cast<int>(out_screen_->physical_image.size());
    // The rows below receive no characters of their own, so they are given the current colours
    // here; paint_screen fills their background from these.
    for (int r = out_row_ + 1; r < rows; ++r) {
        out_screen_->physical_image[static_cast<size_t>(r)]->fore_color = cur_fore_;
        out_screen_->physical_image[static_cast<size_t>(r)]->back_color = cur_back_;
    }
    if (out_row_ + 1 < out_screen_->rows)
        invalidate_cells(w, 0, out_row_ + 1, out_screen_->cols, out_screen_->rows - 1);
    flush();
}

// ---- Painting

void WinHost::paint_screen(HWND w, Screen* s)
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when there is no image to draw. Without them the window
    // would stay invalid and Windows would keep sending paint messages.
    HDC dc = BeginPaint(w, &ps);
    if (s && !s->physical_image.empty()) {
        HGDIOBJ old = SelectObject(dc, font_);
        int c1, r1, c2, r2;
        pixel_to_cell(w, ps.rcPaint.left, ps.rcPaint.top, c1, r1);
        // The right and bottom of the paint rectangle lie just outside it, so the last pixel is
        // one less.
        pixel_to_cell(w, ps.rcPaint.right - 1, ps.rcPaint.bottom - 1, c2, r2);
        int run = c2 - c1 + 1;
        const std::string* glyph_texts = ed_ ? ed_->display.glyph_table.texts.data() : nullptr;
        int row_height = m_.cell_height + m_.leading;
        for (int r = r1; r <= r2 && r < static_cast<int>(s->physical_image.size()); ++r) {
            const VideoLine* p = s->physical_image[static_cast<size_t>(r)];
            if (p->flags & VL_INVALID)
                continue;
            int top = r * row_height + m_.top_margin;
            RECT band{ps.rcPaint.left, std::max<LONG>(top, ps.rcPaint.top), ps.rcPaint.right,
                      std::min<LONG>(top + row_height, ps.rcPaint.bottom)};
            // The first row painted also covers what lies above it, which is the top margin when
            // painting starts at row 0.
            if (r == r1)
                band.top = ps.rcPaint.top;
            // The pieces lie before, inside and after the highlight. Without one the first two are
            // made empty and the third covers the whole band. With cells of 8 and a margin of 2, a
            // highlight from column 5 to 10 runs from 42 to 82.
            RECT pieces[3] = {band, band, band};
            bool has_hl = p->hl_end > 0;
            if (!has_hl) {
                pieces[0].right = pieces[0].left;
                pieces[1].right = pieces[1].left;
            } else {
                // A highlight from column 0 takes the left margin with it. The ends are held
                // inside the band, so one that lies outside the painted area yields empty pieces.
                LONG hl_x = p->hl_start <= 0 ? band.left : std::max<LONG>(band.left, cell_to_pixel(w, p->hl_start, 0).x);
                LONG hl_end_x = std::min<LONG>(band.right, cell_to_pixel(w, p->hl_end, 0).x);
                hl_x = std::min(hl_x, band.right);
                pieces[0].right = hl_x;
                pieces[1].left = hl_x;
                pieces[1].right = std::max(hl_x, hl_end_x);
                pieces[2].left = pieces[1].right;
            }
            for (int k = 0; k < 3; ++k) {
                const RECT& piece = pieces[k];
                if (piece.right <= piece.left || piece.bottom <= piece.top)
                    continue;
                COLORREF fore, back;
                if (color_display_) {
                    fore = palette_[static_cast<size_t>(p->fore_color & 15)];
                    back = palette_[static_cast<size_t>(p->back_color & 15)];
                    if (k == 1)
                        std::swap(fore, back);
                } else {
                    fore = GetSysColor(k == 1 ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
                    back = GetSysColor(k == 1 ? COLOR_HIGHLIGHT : COLOR_WINDOW);
                }
                SetTextColor(dc, fore);
                SetBkColor(dc, back);
                // The count stops at the screen's last column, so no cell past the row is read.
                // The pieces draw the same cells from the same start and differ just in the
                // rectangle they are clipped to, which keeps characters whole across a highlight's
                // edge.
                int len = std::clamp(std::min(run, s->cols - c1), 0, 1000);
                draw_cells(dc, w, p->text, p->glyphs, glyph_texts, c1, len, top + m_.half_leading, piece,
                           ETO_CLIPPED | ETO_OPAQUE);
                // Roles are left out of the highlighted piece, which keeps its swapped colours.
                // They go over the text just drawn, so the order matters.
                if (color_display_ && k != 1 && ed_)
                    paint_roles(dc, w, p, c1, len, top, piece, back);
            }
        }
        // Below the last row, where the window is not a whole number of
        // rows high, is the text background rather than the last mode line's.
        LONG below = std::max<LONG>(ps.rcPaint.top, std::min<LONG>(s->rows, static_cast<LONG>(s->physical_image.size())) * row_height + m_.top_margin);
        if (below < ps.rcPaint.bottom) {
            RECT rest{ps.rcPaint.left, below, ps.rcPaint.right, ps.rcPaint.bottom};
            COLORREF back = color_display_ ? palette_[static_cast<size_t>(s->physical_image[0]->back_color & 15)]
                                           : GetSysColor(COLOR_WINDOW);
            SetBkColor(dc, back);
            // With no text and ETO_OPAQUE this just fills the rectangle with the background
            // colour.
            ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
        }
        SelectObject(dc, old);
    }
    EndPaint(w, &ps);
}

// The cells of a syntax's colour roles drawn again in the roles' colours:
// those of the 16 through the palette, the others as the red, green and
// blue they stand for.
void WinHost::paint_roles(HDC dc, HWND w, const VideoLine* p, int c1, int len, int top, const RECT& piece,
                          COLORREF back)
{
    // Neighbouring cells of one role are drawn together. Roles 0 0 3 3 3 1 give the runs 0 to 2, 2
    // to 5 and 5 to 6, the end not included. Role 0 is skipped, as those cells already have the
    // row's colour.
    for (int c = c1; c < c1 + len;) {
        uint8_t role = p->roles[c];
        int end = c + 1;
        while (end < c1 + len && p->roles[end] == role)
            ++end;
        if (role != 0) {
            int32_t color = role_color(*ed_, role, p->fore_color);
            COLORREF fore = color < 16 ? palette_[static_cast<size_t>(color)]
                            : (color & 0x1000000) ? RGB((color >> 16) & 255, (color >> 8) & 255, color & 255)
                                                  : palette_[static_cast<size_t>(color & 7)];
            RECT cells = piece;
            // The run is cut to the piece, so a run that crosses the highlight's edge does not
            // paint over the highlight. Runs wholly outside come out empty.
            cells.left = std::max<LONG>(piece.left, cell_to_pixel(w, c, 0).x);
            cells.right = std::min<LONG>(piece.right, cell_to_pixel(w, end, 0).x);
            if (cells.left < cells.right) {
                SetTextColor(dc, fore);
                SetBkColor(dc, back);
                draw_cells(dc, w, p->text, p->glyphs, ed_->display.glyph_table.texts.data(), c, end - c,
                           top + m_.half_leading, cells, ETO_CLIPPED | ETO_OPAQUE);
            }
        }
        c = end;
    }
}

void WinHost::paint_strip(HWND w)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    int c1, c2, row;
    pixel_to_cell(w, ps.rcPaint.left, 0, c1, row);
    pixel_to_cell(w, ps.rcPaint.right, 0, c2, row);
    HGDIOBJ old = SelectObject(dc, font_);
    POINT at = cell_to_pixel(w, c1, 0);
    RECT strip = ps.rcPaint;
    // Drawing is held to the strip; a paint rectangle that lies wholly above it leaves nothing for
    // the text.
    strip.top = std::max<LONG>(strip.top, client.bottom - m_.strip_height);
    if (strip.bottom > strip.top)
        draw_cells(dc, w, message_text_.data(), message_cells_.data(), message_glyphs_.data(), c1, c2 - c1 + 1,
                   at.y + m_.half_leading, strip, ETO_OPAQUE | ETO_CLIPPED);
    SelectObject(dc, old);
    // The rule along the top of the strip comes last, because the opaque background of the text
    // starts at the same height and would cover it.
    RECT line{0, client.bottom - m_.strip_height, client.right,
              client.bottom - m_.strip_height + GetSystemMetrics(SM_CYBORDER)};
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(w, &ps);
}

std::wstring WinHost::cells_text(const char* text, const uint32_t* glyphs, const std::string* glyph_texts, int c1,
                                 int len) const
{
    std::wstring out;
    out.reserve(static_cast<size_t>(std::max(len, 0)));
    for (int c = c1; c < c1 + len; ++c) {
        uint32_t g = glyphs ? glyphs[c] : 0;
        // The right half of a wide character adds nothing, since its left half has given the whole
        // text. The result can therefore be shorter than len.
        if (g == GLYPH_RIGHT)
            continue;
        if (g != 0 && glyph_texts)
            out += text_to_wide(glyph_texts[g - 1], true);
        else
            out += cell_chars_[static_cast<unsigned char>(text[c])];
    }
    return out;
}

void WinHost::draw_cells(HDC dc, HWND w, const char* text, const uint32_t* glyphs, const std::string* glyph_texts,
                         int c1, int len, int y, const RECT& clip, UINT options)
{
    if (len <= 0)
        return;
    // The bytes first, a character a cell, with blanks where characters of
    // UTF-8 text go; then each of those at its own cells.
    std::wstring bytes(static_cast<size_t>(len), L' ');
    bool any_glyph = false;
    for (int k = 0; k < len; ++k) {
        uint32_t g = glyphs ? glyphs[c1 + k] : 0;
        if (g == 0 || !glyph_texts)
            bytes[static_cast<size_t>(k)] = cell_chars_[static_cast<unsigned char>(text[c1 + k])];
        else
            any_glyph = true;
    }
    int x = cell_to_pixel(w, c1, 0).x;
    // No spacing is passed, so the characters advance by the font's own widths; they meet their
    // cells as long as those equal cell_width. The opaque option fills the clip rectangle too,
    // margins included.
    ExtTextOutW(dc, x, y, options, &clip, bytes.data(), static_cast<UINT>(len), nullptr);
    if (!any_glyph)
        return;
    for (int c = c1; c < c1 + len; ++c) {
        uint32_t g = glyphs[c];
        if (g == 0 || g == GLYPH_RIGHT)
            continue;
        // A wide character is known by the mark in the cell after it, looked for inside the drawn
        // range alone.
        int width = c + 1 < c1 + len && glyphs[c + 1] == GLYPH_RIGHT ? 2 : 1;
        RECT cells = clip;
        cells.left = std::max<LONG>(clip.left, cell_to_pixel(w, c, 0).x);
        cells.right = std::min<LONG>(clip.right, cell_to_pixel(w, c + width, 0).x);
        if (cells.left >= cells.right)
            continue;
        std::wstring ch = text_to_wide(glyph_texts[g - 1], true);
        // Each character is placed at its own cell's start, so one whose shape is wider or
        // narrower than its cells does not shift the next. Its rectangle clips what sticks out and
        // clears the blank drawn before.
        ExtTextOutW(dc, cell_to_pixel(w, c, 0).x, y, ETO_CLIPPED | ETO_OPAQUE, &cells, ch.data(),
                    static_cast<UINT>(ch.size()), nullptr);
    }
}

LRESULT WinHost::answer_row_probe(WPARAM wp, LPARAM lp)
{
    HWND to = reinterpret_cast<HWND>(lp);
    Screen* s = ed_ ? ed_->current_screen() : nullptr;
    if (!to || !IsWindow(to))
        return 0;
    int row = static_cast<int>(wp);
    std::wstring text;
    // A row beyond the screen or its image asks for the message line instead, as does having no
    // screen.
    if (s && row < s->rows && row < static_cast<int>(s->physical_image.size())) {
        const VideoLine* p = s->physical_image[static_cast<size_t>(row)];
        text = cells_text(p->text, p->glyphs, ed_->display.glyph_table.texts.data(), 0, s->cols);
    } else {
        text = cells_text(message_text_.data(), message_cells_.data(), message_glyphs_.data(), 0, MESSAGE_COLS);
    }
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    COPYDATASTRUCT cd{};
    cd.dwData = 0x524F5753; // "ROWS"
    // The length is in bytes and no terminator is counted, so the receiver must go by cbData.
    cd.cbData = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    cd.lpData = text.data();
    DWORD_PTR answer = 0;
    // The call waits for the receiver, which keeps text alive while it is being read, and gives up
    // after 5 seconds. The result is 1 even then; 0 means there was no window to send to.
    SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(frame_), reinterpret_cast<LPARAM>(&cd), SMTO_NORMAL,
                        5000, &answer);
    return 1;
}

// ---- Caret

void WinHost::caret_create()
{
    // Windows has one caret for the message queue, so it is made just while the frame is active.
    // Until then caret_window_ and the position are remembered.
    if (!caret_window_ || GetActiveWindow() != frame_)
        return;
    if (!IsWindow(caret_window_)) {
        caret_window_ = nullptr;
        return;
    }
    int width = m_.cell_width, height = m_.cell_height;
    // The message line has a thin upright bar whatever the shape. In screen windows shape 1 is a
    // bar a quarter of a cell wide, shape 0 a line a quarter of a cell high, and other values a
    // full block.
    if (caret_window_ == frame_) {
        width = GetSystemMetrics(SM_CXBORDER);
    } else {
        if (caret_shape_ == 1)
            width = std::max(1, m_.cell_width / 4);
        if (caret_shape_ == 0)
            height = std::max(1, m_.cell_height / 4);
    }
    CreateCaret(caret_window_, nullptr, width, height);
    caret_exists_ = true;
    caret_position();
    // A new caret starts hidden, so it is shown once here if caret_shown_ asks for it. It is
    // positioned first and does not flash at an old place.
    if (caret_shown_ > 0 && !IsIconic(caret_window_))
        ShowCaret(caret_window_);
}

void WinHost::caret_destroy()
{
    if (caret_exists_)
        DestroyCaret();
    caret_exists_ = false;
}

void WinHost::caret_position()
{
    if (!caret_window_ || !caret_exists_)
        return;
    POINT p = cell_to_pixel(caret_window_, caret_col_, caret_row_);
    // The low caret sits at the bottom of the cell: for a height of 16 it is 4 high and starts 12
    // down.
    if (caret_shape_ == 0 && caret_window_ != frame_)
        p.y += m_.cell_height - m_.cell_height / 4;
    SetCaretPos(p.x, p.y + m_.half_leading);
}

void WinHost::caret_move(HWND w, int col, int row)
{
    // The cell is stored before anything else, because caret_create positions the new caret from
    // it, and it is kept even when no caret exists yet.
    caret_col_ = col;
    caret_row_ = row;
    // A caret belongs to the window it was created for, so changing windows means destroying it
    // and making another.
    if (w != caret_window_) {
        caret_destroy();
        caret_window_ = w;
        caret_create();
    } else {
        caret_position();
    }
}

void WinHost::caret_show()
{
    // Calls are counted, and ShowCaret runs on the step from 0 to 1. Windows adds up hide calls
    // itself, so passing on every call would put its count out of step with this one.
    if (caret_shown_++ == 0 && caret_exists_ && caret_window_ && !IsIconic(caret_window_))
        ShowCaret(caret_window_);
}

void WinHost::caret_hide()
{
    // The count does not go below 0, so a surplus hide is ignored and the next show still works.
    if (caret_shown_ > 0 && --caret_shown_ == 0 && caret_exists_ && caret_window_)
        HideCaret(caret_window_);
}

} // namespace kavro
