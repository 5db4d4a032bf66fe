#include "host/win32/win_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editor/bindings.h"
#include "text/line_edit.h"
#include "editor/message_line.h"
#include "text/text_store.h"
#include "display/display.h"
#include "display/screens.h"
#include "host/win32/win_file_system.h"

namespace kavro {

namespace {

constexpr char SECTION[] = "Kavrowrite";
constexpr char INI_FILE[] = "KAVRO.INI";
constexpr char FRAME_CLASS[] = "Kavrowrite:frame";
constexpr char TITLE[] = "Kavrowrite 4.00";
constexpr UINT_PTR PAUSE_TIMER = 1;
constexpr int MESSAGE_COLS = 128;
constexpr size_t HISTORY_LINES = 7;

// Screen windows keep their Screen at offset 0 and the client size last
// seen at the next slot; every window of the host keeps the host itself.
constexpr int SLOT_SCREEN = 0;
constexpr int SLOT_SIZE = sizeof(LONG_PTR);

WinHost* host_of(HWND w) { return reinterpret_cast<WinHost*>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

LRESULT CALLBACK frame_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    WinHost* h = host_of(w);
    return h ? h->frame_message(w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
}

LRESULT CALLBACK screen_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        auto* mcs = reinterpret_cast<MDICREATESTRUCTA*>(cs->lpCreateParams);
        // The parent is the MDI client; the frame above it holds the host.
        SetWindowLongPtrA(w, GWLP_USERDATA, GetWindowLongPtrA(GetParent(GetParent(w)), GWLP_USERDATA));
        SetWindowLongPtrA(w, SLOT_SCREEN, mcs ? mcs->lParam : 0);
    }
    WinHost* h = host_of(w);
    return h ? h->screen_message(w, msg, wp, lp) : DefMDIChildProcA(w, msg, wp, lp);
}

LRESULT CALLBACK client_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    WinHost* h = host_of(GetParent(w));
    return h ? h->client_message(w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
}

Screen* screen_of(HWND w) { return reinterpret_cast<Screen*>(GetWindowLongPtrA(w, SLOT_SCREEN)); }

bool key_down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

WinHost::WinHost() : files_(make_win_file_system())
{
    static constexpr unsigned initial[16][3] = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
        {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i)
        palette_[static_cast<size_t>(i)] = RGB(initial[i][0], initial[i][1], initial[i][2]);
}

WinHost::~WinHost()
{
    if (font_ && own_font_)
        DeleteObject(font_);
}

std::string WinHost::profile_string(const std::string& key, const std::string& def)
{
    char buf[257];
    GetPrivateProfileStringA(SECTION, key.c_str(), def.c_str(), buf, sizeof buf, INI_FILE);
    return buf;
}

long WinHost::profile_int(const std::string& key, long def)
{
    return static_cast<long>(GetPrivateProfileIntA(SECTION, key.c_str(), static_cast<INT>(def), INI_FILE));
}

std::string WinHost::program_folder() const
{
    char buf[248] = {};
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf - 1);
    std::string name(buf, std::min<DWORD>(n, sizeof buf - 1));
    size_t slash = name.rfind('\\');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

bool WinHost::init(HINSTANCE instance, int show)
{
    instance_ = instance;
    std::string folder = program_folder();
    // The start-up file is looked for in HOME: the program's own folder.
    if (!folder.empty())
        SetEnvironmentVariableA("HOME", folder.substr(0, folder.size() - 1).c_str());
    time_slice_ = std::max(1L, profile_int("TimeSlice", 100));
    long colors = profile_int("Colors", 0);
    std::string initial_size = lower(profile_string("InitialSize", ""));
    caret_shape_ = caret_shape_of(profile_string("CaretShape", ""));

    help_file_ = profile_string("HelpFile", "");
    if (help_file_.empty())
        help_file_ = folder + "kavrw.hlp";
    broadcast_message_ = RegisterWindowMessageA("Kavrowrite:Broadcast_1.1");

    WNDCLASSA frame{};
    frame.lpfnWndProc = frame_proc;
    frame.hInstance = instance;
    frame.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    frame.lpszClassName = FRAME_CLASS;
    if (!RegisterClassA(&frame))
        return false;
    screen_class_ = std::string(SECTION) + "_screen";
    WNDCLASSA screen{};
    screen.lpfnWndProc = screen_proc;
    screen.cbWndExtra = 2 * sizeof(LONG_PTR);
    screen.hInstance = instance;
    screen.hIcon = frame.hIcon;
    screen.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
    screen.hbrBackground = frame.hbrBackground;
    screen.lpszClassName = screen_class_.c_str();
    if (!RegisterClassA(&screen))
        return false;

    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (initial_size.find("optimize") != std::string::npos)
        x = y = 0;
    frame_ = CreateWindowExA(0, FRAME_CLASS, TITLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (!frame_ || !mdi_client_)
        return false;
    if (colors == 0) {
        HDC dc = GetDC(frame_);
        colors = GetDeviceCaps(dc, NUMCOLORS);
        if (colors < 0) // more colours than a palette holds
            colors = 256;
        ReleaseDC(frame_, dc);
    }
    color_display_ = colors > 2;
    int state = show;
    if (show == SW_SHOWNORMAL || show == SW_SHOWDEFAULT) {
        if (initial_size.find("maximize") != std::string::npos)
            state = SW_SHOWMAXIMIZED;
        else if (initial_size.find("minimize") != std::string::npos || initial_size.find("icon") != std::string::npos)
            state = SW_SHOWMINNOACTIVE;
    }
    ShowWindow(frame_, state);
    UpdateWindow(frame_);
    keys_.clear();
    SHORT scan = VkKeyScanA('@');
    at_sign_key_ = (scan != -1 && ((scan >> 8) & 0xff) == 1) ? (scan & 0xff) : -1;
    return true;
}

void WinHost::attach(Editor& ed)
{
    ed_ = &ed;
    ed.display.font_is_oem = font_is_oem_;
    ed.term.max_rows = 128;
    ed.term.max_cols = 1000;
}

void WinHost::shut_down()
{
    ed_ = nullptr;
    busy_tick(0);
    if (frame_ && IsWindow(frame_))
        DestroyWindow(frame_);
    frame_ = nullptr;
    MSG m;
    while (!quit_ && GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
}

// ---- Cells and pixels

void WinHost::load_screen_font()
{
    std::string charset = profile_string("CharSet", "");
    font_is_oem_ = false;
    if (!charset.empty()) {
        LOGFONTA lf{};
        if (charset[0] >= '0' && charset[0] <= '9')
            lf.lfCharSet = static_cast<BYTE>(std::atoi(charset.c_str()));
        else
            lf.lfCharSet = lower(charset).compare(0, 3, "oem") == 0 ? OEM_CHARSET : ANSI_CHARSET;
        lf.lfHeight = static_cast<LONG>(profile_int("FontHeight", 0));
        lf.lfWidth = static_cast<LONG>(profile_int("FontWidth", 0));
        lf.lfWeight = static_cast<LONG>(profile_int("FontWeight", FW_NORMAL));
        lf.lfPitchAndFamily = FIXED_PITCH;
        std::string name = profile_string("FontName", "").substr(0, LF_FACESIZE - 1);
        std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        if (HFONT f = CreateFontIndirectA(&lf)) {
            font_ = f;
            own_font_ = true;
            font_is_oem_ = lf.lfCharSet == OEM_CHARSET;
        }
    }
    if (!font_) {
        font_ = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
        own_font_ = false;
    }
    compute_metrics();
}

void WinHost::compute_metrics()
{
    HDC dc = GetDC(frame_);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(frame_, dc);
    m_.cell_width = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
    m_.cell_height = tm.tmHeight > 0 ? tm.tmHeight : 1;
    m_.half_leading = tm.tmExternalLeading / 2;
    m_.leading = 2 * m_.half_leading;
    m_.left_margin = m_.cell_width / 4;
    m_.top_margin = std::max(0, m_.cell_height / 8 - m_.half_leading);
    m_.strip_height = GetSystemMetrics(SM_CYBORDER) + 2 * m_.top_margin + m_.leading + m_.cell_height;
}

POINT WinHost::cell_to_pixel(HWND w, int col, int row) const
{
    POINT p{col * m_.cell_width + m_.left_margin, row * (m_.cell_height + m_.leading) + m_.top_margin};
    if (w == frame_) {
        RECT r;
        GetClientRect(frame_, &r);
        p.y = r.bottom - m_.strip_height + GetSystemMetrics(SM_CYBORDER) + m_.top_margin;
    }
    return p;
}

void WinHost::pixel_to_cell(HWND w, int x, int y, int& col, int& row) const
{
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
    return SIZE{cols * m_.cell_width + 2 * m_.left_margin, rows * (m_.cell_height + m_.leading) + 2 * m_.top_margin};
}

void WinHost::invalidate_cells(HWND w, int col1, int row1, int col2, int row2)
{
    if (!w || !IsWindow(w))
        return;
    RECT client;
    GetClientRect(w, &client);
    POINT a = cell_to_pixel(w, col1, row1), b = cell_to_pixel(w, col2 + 1, row2 + 1);
    if (w == frame_) {
        a.y = client.bottom - m_.strip_height;
        b.y = client.bottom;
    }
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
    if (dirty_row_ >= 0 && dirty_max_ >= dirty_min_)
        invalidate_cells(out_window_, dirty_min_, dirty_row_, dirty_max_, dirty_row_);
    dirty_row_ = -1;
    dirty_min_ = 1000;
    dirty_max_ = -1;
}

void WinHost::set_out_window(HWND w)
{
    if (w != out_window_) {
        invalidate_dirty();
        out_window_ = w;
    }
}

// ---- Terminal operations

void WinHost::open(Editor& ed)
{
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

int WinHost::get_char()
{
    if (keys_.empty()) {
        caret_show();
        run_message_loop(WAIT_KEY);
        caret_hide();
    }
    if (keys_.empty()) // the frame went away or an exit was asked for: abort what waits
        return 7;
    int c = keys_.front();
    keys_.pop_front();
    return c;
}

void WinHost::put_char(int c)
{
    c &= 0xff;
    if (out_row_ != dirty_row_) {
        invalidate_dirty();
        dirty_row_ = out_row_;
    }
    bool message_line = out_window_ == frame_;
    if (!message_line && out_screen_ && out_row_ < static_cast<int>(out_screen_->physical_image.size())) {
        VideoLine* p = out_screen_->physical_image[static_cast<size_t>(out_row_)];
        p->fore_color = cur_fore_;
        p->back_color = cur_back_;
    }
    if (c == 0)
        return;
    dirty_min_ = std::min(dirty_min_, out_col_);
    dirty_max_ = std::max(dirty_max_, out_col_);
    if (!message_line) {
        ++out_col_;
        return;
    }
    if (c == '\b') {
        if (out_col_ > 0) {
            --out_col_;
            message_text_[static_cast<size_t>(out_col_)] = ' ';
            dirty_min_ = std::min(dirty_min_, out_col_);
        }
    } else if (c == '\n') {
        file_message_line();
    } else if (out_col_ >= 0 && out_col_ < MESSAGE_COLS) {
        message_text_[static_cast<size_t>(out_col_)] = static_cast<char>(c);
        if (out_col_ < MESSAGE_COLS - 1)
            ++out_col_;
    }
}

void WinHost::flush()
{
    invalidate_dirty();
    if (!host_driving_ && out_window_ == frame_ && frame_)
        UpdateWindow(frame_);
    caret_move(out_window_, out_col_, out_row_);
}

void WinHost::move(int row, int col)
{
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
        for (int i = std::max(0, out_col_); i < MESSAGE_COLS; ++i)
            message_text_[static_cast<size_t>(i)] = ' ';
        dirty_max_ = MESSAGE_COLS - 1;
    } else if (out_screen_) {
        dirty_max_ = std::max(dirty_max_, out_screen_->cols);
    }
    flush();
}

void WinHost::erase_eop()
{
    if (out_window_ == frame_ || !out_screen_) {
        erase_eol();
        return;
    }
    put_char(0);
    HWND w = out_window_;
    invalidate_cells(w, std::min(dirty_min_, out_col_), out_row_, out_screen_->cols, out_row_);
    dirty_row_ = -1;
    dirty_min_ = 1000;
    dirty_max_ = -1;
    int rows = static_cast<int>(out_screen_->physical_image.size());
    for (int r = out_row_ + 1; r < rows; ++r) {
        out_screen_->physical_image[static_cast<size_t>(r)]->fore_color = cur_fore_;
        out_screen_->physical_image[static_cast<size_t>(r)]->back_color = cur_back_;
    }
    if (out_row_ + 1 < out_screen_->rows)
        invalidate_cells(w, 0, out_row_ + 1, out_screen_->cols, out_screen_->rows - 1);
    flush();
}

Status WinHost::sleep(int ms)
{
    if (ms <= 0) {
        run_message_loop(WAIT_NONE);
        return Status::True;
    }
    timer_fired_ = false;
    if (!frame_ || !SetTimer(frame_, PAUSE_TIMER, static_cast<UINT>(ms), nullptr)) {
        caret_show();
        run_message_loop(WAIT_NONE);
        caret_hide();
        return Status::False;
    }
    caret_show();
    sleeping_ = true;
    run_message_loop(WAIT_TIMER);
    sleeping_ = false;
    caret_hide();
    KillTimer(frame_, PAUSE_TIMER);
    return Status::True;
}

// ---- Screens

int WinHost::screen_create(Editor& ed, Screen& s)
{
    if (!mdi_client_)
        return 0;
    BOOL maximized = FALSE;
    HWND active = reinterpret_cast<HWND>(SendMessageA(mdi_client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    bool first = ed.store.screen_list == nullptr || ed.store.screen_list == &s;
    if (active && maximized)
        SendMessageA(mdi_client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(active), 0);
    bool was_driving = host_driving_;
    host_driving_ = true;
    MDICREATESTRUCTA mcs{};
    mcs.szClass = screen_class_.c_str();
    mcs.szTitle = s.name.c_str();
    mcs.hOwner = instance_;
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    mcs.style = WS_VSCROLL | WS_HSCROLL | ((maximized || first) ? WS_MAXIMIZE : 0);
    mcs.lParam = reinterpret_cast<LPARAM>(&s);
    HWND w = reinterpret_cast<HWND>(SendMessageA(mdi_client_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    bool ok = false;
    if (w) {
        s.host_window = w;
        if (s.physical_image.empty()) {
            int rows = std::clamp(rows_fitting(w), 2, static_cast<int>(ed.term.max_rows));
            int cols = std::clamp(cols_fitting(w), 10, static_cast<int>(ed.term.max_cols));
            alloc_screen_images(ed, s, rows, cols);
        }
        ok = !s.physical_image.empty();
        if (ok && GetActiveWindow() == frame_)
            SetFocus(w);
    }
    host_driving_ = was_driving;
    if (!ok) {
        if (w)
            SendMessageA(mdi_client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
        s.host_window = nullptr;
        return 0;
    }
    return 1;
}

void WinHost::screen_destroy(Editor& ed, Screen& s)
{
    HWND w = static_cast<HWND>(s.host_window);
    if (!w)
        return;
    if (out_window_ == w)
        flush();
    if (out_screen_ == &s) {
        out_screen_ = ed.current_screen() != &s ? ed.current_screen() : nullptr;
        out_window_ = out_screen_ ? static_cast<HWND>(out_screen_->host_window) : frame_;
    }
    if (caret_window_ == w) {
        caret_destroy();
        caret_window_ = nullptr;
    }
    SetWindowLongPtrA(w, SLOT_SCREEN, 0);
    s.host_window = nullptr;
    bool was_driving = host_driving_;
    host_driving_ = true;
    SendMessageA(mdi_client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
    host_driving_ = was_driving;
}

void WinHost::screen_select(Editor&, Screen& s)
{
    out_screen_ = &s;
    if (out_window_ != frame_)
        set_out_window(static_cast<HWND>(s.host_window));
}

void WinHost::screen_resize(Editor&, Screen& s)
{
    HWND w = static_cast<HWND>(s.host_window);
    if (host_driving_ || !w)
        return;
    host_driving_ = true;
    BOOL maximized = FALSE;
    HWND active = reinterpret_cast<HWND>(SendMessageA(mdi_client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    HWND target = (active == w && maximized) ? frame_ : w;
    if (target == w && IsIconic(w))
        ShowWindow(w, SW_RESTORE);
    if (target == frame_ && IsZoomed(frame_))
        ShowWindow(frame_, SW_RESTORE);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SIZE need = size_for_cells(s.cols, s.rows);
        RECT client, outer;
        GetClientRect(w, &client);
        GetWindowRect(target, &outer);
        int width = (outer.right - outer.left) + need.cx - client.right;
        int height = (outer.bottom - outer.top) + need.cy - client.bottom;
        POINT at{outer.left, outer.top};
        RECT bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (target == w) {
            ScreenToClient(mdi_client_, &at);
            GetClientRect(mdi_client_, &bounds);
        }
        at.x = std::max<LONG>(0, std::min<LONG>(at.x, bounds.right - width));
        at.y = std::max<LONG>(0, std::min<LONG>(at.y, bounds.bottom - height));
        SetWindowPos(target, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
        GetClientRect(w, &client);
        if (target == w || (client.right == need.cx && client.bottom == need.cy))
            break;
    }
    host_driving_ = false;
}

void WinHost::screen_raise(Editor& ed, Screen& s)
{
    HWND w = static_cast<HWND>(s.host_window);
    if (host_driving_ || !w)
        return;
    host_driving_ = true;
    SendMessageA(mdi_client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
    if (IsZoomed(w)) {
        int cols = cols_fitting(w), rows = rows_fitting(w);
        if (cols != s.cols)
            if (CommandFunction fn = find_command("change-screen-width"))
                fn(ed, true, cols);
        if (rows != s.rows)
            if (CommandFunction fn = find_command("change-screen-size"))
                fn(ed, true, rows);
    }
    host_driving_ = false;
}

void WinHost::screen_window(Editor&, Screen& s, int op)
{
    HWND w = static_cast<HWND>(s.host_window);
    if (!w)
        return;
    switch (op) {
    case SCREEN_OP_MINIMIZE: ShowWindow(w, SW_MINIMIZE); break;
    case SCREEN_OP_MAXIMIZE: SendMessageA(mdi_client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(w), 0); break;
    case SCREEN_OP_RESTORE: SendMessageA(mdi_client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(w), 0); break;
    case SCREEN_OP_TILE_SIDE: SendMessageA(mdi_client_, WM_MDITILE, MDITILE_VERTICAL, 0); break;
    case SCREEN_OP_TILE_STACK: SendMessageA(mdi_client_, WM_MDITILE, MDITILE_HORIZONTAL, 0); break;
    case SCREEN_OP_CASCADE: SendMessageA(mdi_client_, WM_MDICASCADE, 0, 0); break;
    case SCREEN_OP_TITLE: SetWindowTextA(w, s.name.c_str()); break;
    default: break;
    }
}

// A screen window changed size: the screen follows, unless the host itself
// is making the change.
void WinHost::fit_screen_to_window(HWND w, Screen* s)
{
    if (!ed_ || !s || s->physical_image.empty())
        return;
    RECT r;
    GetClientRect(w, &r);
    LONG_PTR packed = (static_cast<LONG_PTR>(r.right) << 16) | (r.bottom & 0xffff);
    if (GetWindowLongPtrA(w, SLOT_SIZE) == packed)
        return;
    SetWindowLongPtrA(w, SLOT_SIZE, packed);
    if (host_driving_)
        return;
    host_driving_ = true;
    Editor& ed = *ed_;
    Screen* front = ed.current_screen();
    switch_to_screen(ed, s, false);
    int cols = cols_fitting(w), rows = rows_fitting(w);
    if (cols != s->cols)
        if (CommandFunction fn = find_command("change-screen-width"))
            fn(ed, true, cols);
    if (rows != s->rows)
        if (CommandFunction fn = find_command("change-screen-size"))
            fn(ed, true, rows);
    if (front != s)
        switch_to_screen(ed, front, false);
    update_display(ed, 0);
    host_driving_ = false;
}

// ---- Painting

void WinHost::paint_screen(HWND w, Screen* s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (s && !s->physical_image.empty()) {
        HGDIOBJ old = SelectObject(dc, font_);
        int c1, r1, c2, r2;
        pixel_to_cell(w, ps.rcPaint.left, ps.rcPaint.top, c1, r1);
        pixel_to_cell(w, ps.rcPaint.right - 1, ps.rcPaint.bottom - 1, c2, r2);
        int run = c2 - c1 + 1;
        int x = cell_to_pixel(w, c1, 0).x;
        int row_height = m_.cell_height + m_.leading;
        for (int r = r1; r <= r2 && r < static_cast<int>(s->physical_image.size()); ++r) {
            const VideoLine* p = s->physical_image[static_cast<size_t>(r)];
            if (p->flags & VL_INVALID)
                continue;
            int top = r * row_height + m_.top_margin;
            RECT band{ps.rcPaint.left, std::max<LONG>(top, ps.rcPaint.top), ps.rcPaint.right,
                      std::min<LONG>(top + row_height, ps.rcPaint.bottom)};
            if (r == r1)
                band.top = ps.rcPaint.top;
            if (r == r2)
                band.bottom = ps.rcPaint.bottom;
            RECT pieces[3] = {band, band, band};
            bool has_hl = p->hl_end > 0;
            if (!has_hl) {
                pieces[0].right = pieces[0].left;
                pieces[1].right = pieces[1].left;
            } else {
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
                int len = std::clamp(std::min(run, s->cols - c1), 0, 1000);
                ExtTextOutA(dc, x, top + m_.half_leading, ETO_CLIPPED | ETO_OPAQUE, &piece, p->text + c1,
                            static_cast<UINT>(len), nullptr);
            }
        }
        SelectObject(dc, old);
    }
    EndPaint(w, &ps);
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
    strip.top = std::max<LONG>(strip.top, client.bottom - m_.strip_height);
    if (strip.bottom > strip.top)
        ExtTextOutA(dc, at.x, at.y + m_.half_leading, ETO_OPAQUE | ETO_CLIPPED, &strip, message_text_.data() + c1,
                    static_cast<UINT>(c2 - c1 + 1), nullptr);
    SelectObject(dc, old);
    RECT line{0, client.bottom - m_.strip_height, client.right,
              client.bottom - m_.strip_height + GetSystemMetrics(SM_CYBORDER)};
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(w, &ps);
}

// ---- Caret

void WinHost::caret_create()
{
    if (!caret_window_ || GetActiveWindow() != frame_)
        return;
    if (!IsWindow(caret_window_)) {
        caret_window_ = nullptr;
        return;
    }
    int width = m_.cell_width, height = m_.cell_height;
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
    if (caret_shape_ == 0 && caret_window_ != frame_)
        p.y += m_.cell_height - m_.cell_height / 4;
    SetCaretPos(p.x, p.y + m_.half_leading);
}

void WinHost::caret_move(HWND w, int col, int row)
{
    caret_col_ = col;
    caret_row_ = row;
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
    if (caret_shown_++ == 0 && caret_exists_ && caret_window_ && !IsIconic(caret_window_))
        ShowCaret(caret_window_);
}

void WinHost::caret_hide()
{
    if (caret_shown_ > 0 && --caret_shown_ == 0 && caret_exists_ && caret_window_)
        HideCaret(caret_window_);
}

// ---- The message loop

void WinHost::run_message_loop(WaitFor what)
{
    if (ed_)
        ++ed_->loop.busy_level;
    sync_scroll_bar_state();
    for (;;) {
        bool may_wait = what != WAIT_NONE;
        for (;;) {
            if (ed_ && ed_->display.update_pending) {
                caret_hide();
                update_display(*ed_, 1);
                caret_show();
            }
            MSG m;
            if (may_wait) {
                busy_tick(0);
                if (GetMessageA(&m, nullptr, 0, 0) <= 0)
                    m.message = WM_QUIT;
                may_wait = false;
            } else {
                if (static_cast<int>(KEY_QUEUE_SIZE - keys_.size()) < 5) {
                    MessageBeep(MB_OK);
                    break;
                }
                if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                    break;
            }
            if (m.message == WM_QUIT) {
                quit_ = true;
                if (ed_ && !ed_->loop.exit_requested)
                    request_exit(*ed_, exit_code_);
                break;
            }
            if (!mdi_client_ || !TranslateMDISysAccel(mdi_client_, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
        if (what == WAIT_NONE || quit_ || (ed_ && ed_->loop.exit_requested))
            break;
        if (what == WAIT_KEY && !keys_.empty())
            break;
        if (what == WAIT_TIMER && timer_fired_)
            break;
    }
    if (ed_)
        --ed_->loop.busy_level;
}

void WinHost::busy_tick(int on)
{
    if (!on) {
        if (busy_on_) {
            busy_on_ = false;
            POINT p;
            GetCursorPos(&p);
            SetCursorPos(p.x, p.y); // asks the windows for their cursor again
        }
        return;
    }
    DWORD now = GetTickCount();
    if (!busy_on_) {
        busy_on_ = true;
        busy_start_ = now;
        return;
    }
    if (now - busy_start_ < static_cast<DWORD>(time_slice_))
        return;
    busy_start_ = now;
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    run_message_loop(WAIT_NONE);
}

// ---- Keys, mouse and dropped files

bool WinHost::queue_room(int n)
{
    if (static_cast<int>(KEY_QUEUE_SIZE - keys_.size()) >= n)
        return true;
    MessageBeep(MB_OK);
    return false;
}

void WinHost::queue_bytes(const std::string& bytes)
{
    for (char c : bytes)
        keys_.push_back(static_cast<unsigned char>(c));
}

bool WinHost::translate_key(UINT msg, WPARAM wp, LPARAM lp)
{
    if (!frame_ || IsIconic(frame_) || !ed_)
        return false;
    bool alt_context = (lp & (1L << 29)) != 0;
    int mods = 0, c = 0;
    switch (msg) {
    case WM_CHAR:
        c = static_cast<int>(wp & 0xff);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        bool alt = msg == WM_SYSKEYDOWN && alt_context;
        int vk = static_cast<int>(wp);
        if (alt && vk == VK_F4)
            return false; // Windows closes the frame
        bool ctrl = key_down(VK_CONTROL), shift = key_down(VK_SHIFT);
        c = special_key_char(vk);
        if (c == 0) {
            if (vk != at_sign_key_ || !ctrl || shift)
                return false; // comes back as WM_CHAR
            mods = alt ? (KEY_ALT >> 8) : 0;
            break;
        }
        mods = KEY_SPEC >> 8;
        if (ctrl)
            mods |= KEY_CTRL >> 8;
        if (shift)
            mods |= KEY_SHIFT >> 8;
        if (alt)
            mods |= KEY_ALT >> 8;
        break;
    }
    case WM_SYSCHAR:
        if (!alt_context)
            return false;
        c = to_upper(ed_->store, static_cast<int>(wp & 0xff));
        if (!find_binding(*ed_, static_cast<KeyCode>(KEY_ALT | c)))
            return false; // an unbound Alt key may open a menu
        mods = KEY_ALT >> 8;
        break;
    case WM_MENUCHAR:
        if ((HIWORD(wp) & MF_POPUP) || !key_down(VK_MENU))
            return false;
        c = to_upper(ed_->store, static_cast<int>(LOWORD(wp) & 0xff));
        mods = KEY_ALT >> 8;
        break;
    default:
        return false;
    }
    if (queue_room(3))
        queue_bytes(key_bytes_for(mods, c));
    return true;
}

void WinHost::translate_mouse(HWND w, Screen* s, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!ed_ || !s)
        return;
    int col, row;
    pixel_to_cell(w, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), col, row);
    int mods = KEY_MOUSE >> 8;
    if (wp & MK_SHIFT)
        mods |= KEY_SHIFT >> 8;
    if (wp & MK_CONTROL)
        mods |= KEY_CTRL >> 8;
    const Vars& v = ed_->vars;
    auto report = [&](int c) {
        if (v.msflag)
            queue_bytes(mouse_bytes_for(mods, col, row, c));
    };
    int c = 0;
    bool down = false;
    switch (msg) {
    case WM_MOUSEMOVE:
        if (col == last_mouse_col_ && row == last_mouse_row_)
            return;
        if (v.mmove != 0 && (v.mmove != 1 || (button_held_ && !ed_->display.paging)) &&
            static_cast<int>(KEY_QUEUE_SIZE - keys_.size()) >= 5)
            report('m');
        last_mouse_col_ = col;
        last_mouse_row_ = row;
        return;
    case WM_LBUTTONDOWN: c = 'a'; down = true; break;
    case WM_LBUTTONUP: c = 'b'; break;
    case WM_MBUTTONDOWN: c = 'c'; down = true; break;
    case WM_MBUTTONUP: c = 'd'; break;
    case WM_RBUTTONDOWN: c = 'e'; down = true; break;
    case WM_RBUTTONUP: c = 'f'; break;
    default: return;
    }
    if (down) {
        if (!v.msflag || !queue_room(5))
            return;
        report(c);
        button_held_ = true;
        SetCapture(w);
        if (quiescent())
            caret_move(w, col, row);
        return;
    }
    if (!button_held_)
        return;
    if (queue_room(5))
        report(c);
    button_held_ = false;
    ReleaseCapture();
    if (quiescent())
        caret_move(out_window_, out_col_, out_row_);
}

void WinHost::accept_drop(HWND w, HDROP drop)
{
    Editor* ed = ed_;
    Buffer* b = ed ? find_buffer(*ed, "Dropped files", true, BUF_HIDDEN) : nullptr;
    if (!b || clear_buffer(*ed, b) != Status::True) {
        DragFinish(drop);
        return;
    }
    int col = -1, row = -1;
    Screen* s = (w != frame_ && w != mdi_client_) ? screen_of(w) : nullptr;
    append_line(*ed, b, s ? s->name : std::string());
    if (s) {
        POINT p;
        RECT r;
        GetClientRect(w, &r);
        if (DragQueryPoint(drop, &p) && PtInRect(&r, p))
            pixel_to_cell(w, p.x, p.y, col, row);
    }
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char name[257] = {};
        UINT n = DragQueryFileA(drop, i, name, sizeof name);
        append_line(*ed, b, std::string(name, std::min<UINT>(n, 256)));
    }
    b->dot_line = b->header->next;
    b->dot_offset = 0;
    if (queue_room(5))
        queue_bytes(mouse_bytes_for(KEY_MOUSE >> 8, col, row, '!'));
    DragFinish(drop);
}

// ---- Running copies

namespace {

struct BroadcastState {
    HWND self;
    UINT message;
    LPARAM what; // 0: count the other frames
    int result;
};

} // namespace

BOOL CALLBACK WinHost::broadcast_enum(HWND w, LPARAM lp)
{
    auto* b = reinterpret_cast<BroadcastState*>(lp);
    char name[19] = {};
    if (w == b->self || !GetClassNameA(w, name, sizeof name) || std::strcmp(name, FRAME_CLASS) != 0)
        return TRUE;
    if (b->what == 0) {
        ++b->result;
    } else {
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(w, b->message, reinterpret_cast<WPARAM>(b->self), b->what, SMTO_ABORTIFHUNG, 2000, &answer);
        b->result = std::max(b->result, static_cast<int>(answer));
    }
    return TRUE;
}

// what 0 counts the other frames; 1 and 2 tell them this copy starts or
// ends and give the largest number they answer.
int WinHost::broadcast(int what)
{
    BroadcastState b{frame_, broadcast_message_, what == 0 ? 0 : MAKELPARAM(what, 1), 0};
    EnumWindows(broadcast_enum, reinterpret_cast<LPARAM>(&b));
    return b.result;
}

void WinHost::set_title()
{
    std::string title = TITLE;
    if (instance_number_ != 0)
        title += " #" + std::to_string(instance_number_);
    SetWindowTextA(frame_, title.c_str());
    if (IsIconic(frame_))
        SendMessageA(frame_, WM_NCACTIVATE, TRUE, 0);
}

// ---- Window procedures

LRESULT WinHost::frame_message(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: {
        frame_ = w;
        DragAcceptFiles(w, TRUE);
        {
            int m = broadcast(1);
            instance_number_ = m == 0 ? 0 : m + 1;
            set_title();
        }
        if (HMENU sys = GetSystemMenu(w, FALSE))
            InsertMenuA(sys, SC_MAXIMIZE, MF_BYCOMMAND | MF_STRING, 0x1000, "&Optimize");
        load_screen_font();
        RECT r;
        GetClientRect(w, &r);
        if (HMENU bar = build_menu_bar())
            SetMenu(w, bar);
        CLIENTCREATESTRUCT ccs{};
        ccs.hWindowMenu = window_menu_;
        ccs.idFirstChild = 0xE000;
        mdi_client_ = CreateWindowExA(0, "MDICLIENT", nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0, 0, r.right,
                                      std::max<LONG>(0, r.bottom - m_.strip_height), w, nullptr, instance_, &ccs);
        if (!mdi_client_)
            return -1;
        client_proc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(mdi_client_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(client_proc)));
        return 0;
    }
    case WM_DESTROY:
        if (help_used_)
            WinHelpA(w, help_file_.c_str(), HELP_QUIT, 0);
        broadcast(2);
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (mdi_client_)
            MoveWindow(mdi_client_, 0, 0, LOWORD(lp), std::max(0, HIWORD(lp) - m_.strip_height), TRUE);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE)
            caret_create();
        else
            caret_destroy();
        break;
    case WM_PAINT:
        paint_strip(w);
        return 0;
    case WM_CLOSE:
        if (close_request(false))
            break;
        return 0;
    case WM_QUERYENDSESSION:
        return close_request(true) ? TRUE : FALSE;
    case WM_TIMER:
        if (wp == PAUSE_TIMER) {
            timer_fired_ = true;
            KillTimer(w, PAUSE_TIMER);
        }
        return 0;
    case WM_MENUCHAR: {
        LRESULT r = DefFrameProcA(w, mdi_client_, msg, wp, lp);
        if (HIWORD(r) == MNC_IGNORE && translate_key(msg, wp, lp))
            return MAKELRESULT(0, MNC_CLOSE);
        return r;
    }
    case WM_DROPFILES:
        accept_drop(w, reinterpret_cast<HDROP>(wp));
        return 0;
    case WM_COMMAND:
        if (HIWORD(wp) == 0 || HIWORD(wp) == 1)
            if (menu_command(LOWORD(wp)))
                return 0;
        break;
    case WM_INITMENUPOPUP:
        prepare_popup(reinterpret_cast<HMENU>(wp), lp);
        break;
    case WM_SYSCOMMAND:
        if (wp == 0x1000) { // &Optimize: the frame fills the display above the icons
            if (quiescent()) {
                if (IsZoomed(w) || IsIconic(w))
                    ShowWindow(w, SW_RESTORE);
                MoveWindow(w, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYICONSPACING), TRUE);
            }
            return 0;
        }
        if ((wp & 0xFFF0) == SC_SIZE || (wp & 0xFFF0) == SC_MAXIMIZE ||
            ((wp & 0xFFF0) == SC_RESTORE && !IsIconic(w)))
            if (!quiescent())
                return 0;
        break;
    default:
        if (msg == broadcast_message_ && broadcast_message_ != 0 && HIWORD(lp) == 1) {
            if (LOWORD(lp) == 1 && instance_number_ == 0) {
                instance_number_ = 1;
                set_title();
            } else if (LOWORD(lp) == 2 && broadcast(0) == 1) {
                instance_number_ = 0;
                set_title();
            }
            return instance_number_;
        }
        break;
    }
    return DefFrameProcA(w, mdi_client_, msg, wp, lp);
}

LRESULT WinHost::client_message(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
        if (translate_key(msg, wp, lp))
            return 0;
        break;
    case WM_PARENTNOTIFY:
        if (!quiescent())
            return 0;
        break;
    case WM_DROPFILES:
        accept_drop(w, reinterpret_cast<HDROP>(wp));
        return 0;
    default:
        break;
    }
    return CallWindowProcA(client_proc_, w, msg, wp, lp);
}

LRESULT WinHost::screen_message(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Screen* s = screen_of(w);
    switch (msg) {
    case WM_CREATE: {
        DragAcceptFiles(w, TRUE);
        if (ed_ && !ed_->vars.hscrlbar)
            ShowScrollBar(w, SB_HORZ, FALSE);
        if (ed_ && !ed_->vars.vscrlbar)
            ShowScrollBar(w, SB_VERT, FALSE);
        RECT r;
        GetClientRect(w, &r);
        SetWindowLongPtrA(w, SLOT_SIZE, (static_cast<LONG_PTR>(r.right) << 16) | (r.bottom & 0xffff));
        if (s)
            s->host_window = w;
        break;
    }
    case WM_DESTROY:
        if (s && ed_) {
            SetWindowLongPtrA(w, SLOT_SCREEN, 0);
            if (s->host_window == w)
                s->host_window = nullptr;
        }
        return 0;
    case WM_SIZE:
        if (!IsIconic(frame_)) {
            if (wp == SIZE_MINIMIZED)
                caret_destroy();
            else if (caret_window_ == w)
                caret_create();
            if (wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED)
                fit_screen_to_window(w, s);
        }
        break;
    case WM_SETFOCUS:
        caret_create();
        break;
    case WM_KILLFOCUS:
        caret_destroy();
        break;
    case WM_PAINT:
        paint_screen(w, s);
        return 0;
    case WM_MOUSEACTIVATE:
        if (!quiescent())
            return MA_NOACTIVATE;
        break;
    case WM_GETMINMAXINFO:
        if (!host_driving_ && !quiescent()) {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
            RECT r;
            GetWindowRect(w, &r);
            POINT at{r.left, r.top};
            ScreenToClient(mdi_client_, &at);
            POINT size{r.right - r.left, r.bottom - r.top};
            mmi->ptMaxSize = size;
            mmi->ptMaxPosition = at;
            mmi->ptMinTrackSize = size;
            mmi->ptMaxTrackSize = size;
        } else if (!host_driving_ && ed_) {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
            SIZE cells = size_for_cells(std::max(ed_->term.margin, 10), 2);
            mmi->ptMinTrackSize.x = cells.cx + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL);
            mmi->ptMinTrackSize.y = cells.cy + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
                                    GetSystemMetrics(SM_CYHSCROLL);
        }
        break;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
        if (translate_key(msg, wp, lp))
            return 0;
        break;
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_CLOSE:
            if (!quiescent() || !ed_ || !s)
                return 0;
            if (ed_->current_screen() == s)
                if (CommandFunction fn = find_command("cycle-screens"))
                    fn(*ed_, false, 1);
            if (ed_->current_screen() != s) {
                unlink_screen(*ed_, s);
                free_screen(*ed_, s);
                update_display(*ed_, 1);
            }
            return 0;
        case SC_MINIMIZE:
        case SC_MAXIMIZE:
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_SIZE:
        case SC_RESTORE:
            if (!quiescent())
                return 0;
            break;
        case SC_MOVE:
            if (!quiescent() && reinterpret_cast<HWND>(SendMessageA(mdi_client_, WM_MDIGETACTIVE, 0, 0)) != w)
                return 0;
            break;
        default:
            break;
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        scroll_message(w, msg, wp);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        translate_mouse(w, s, msg, wp, lp);
        return 0;
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lp) == w && s && ed_ && !host_driving_ && ed_->current_screen() != s &&
            !s->physical_image.empty()) {
            host_driving_ = true;
            switch_to_screen(*ed_, s, false);
            update_display(*ed_, 0);
            host_driving_ = false;
        }
        break;
    case WM_DROPFILES:
        accept_drop(w, reinterpret_cast<HDROP>(wp));
        return 0;
    default:
        break;
    }
    return DefMDIChildProcA(w, msg, wp, lp);
}

// ---- Closing

bool WinHost::close_request(bool ending_session)
{
    if (!ed_)
        return true; // the editor has ended: the frame may go
    if (!ed_->loop.exit_requested) {
        // Only an idle editor can be asked to leave: a command or a prompt
        // in progress would otherwise run on over a closed frame.
        if (!quiescent()) {
            MessageBeep(MB_OK);
            return false;
        }
        if (CommandFunction fn = find_command("exit-kavro")) {
            ++ed_->loop.busy_level;
            fn(*ed_, false, 1);
            --ed_->loop.busy_level;
        }
        if (!ed_->loop.exit_requested) {
            update_display(*ed_, 1);
            return false;
        }
    }
    // The editor leaves its command loop first; the frame is closed after it.
    return ending_session;
}

// ---- Host services

int WinHost::ask_yes_no(Editor&, const std::string& question)
{
    std::string text = question + " ?";
    return MessageBoxA(frame_, text.c_str(), SECTION, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES ? 1 : 0;
}

void WinHost::error_box(Editor&, const std::string& message)
{
    size_t from = message.find_first_not_of('%');
    std::string text = from == std::string::npos ? std::string() : message.substr(from);
    text = (text + "\tAbort " + SECTION + " ?").substr(0, 127);
    if (MessageBoxA(frame_, text.c_str(), nullptr, MB_YESNO | MB_DEFBUTTON2 | MB_ICONERROR) == IDYES)
        ExitProcess(static_cast<UINT>(-1));
}

std::string WinHost::time_string()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return format_time_string(t.wDayOfWeek, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
}

void WinHost::set_palette(const std::string& text)
{
    unsigned rgb[16][3];
    for (int i = 0; i < 16; ++i) {
        rgb[i][0] = GetRValue(palette_[static_cast<size_t>(i)]);
        rgb[i][1] = GetGValue(palette_[static_cast<size_t>(i)]);
        rgb[i][2] = GetBValue(palette_[static_cast<size_t>(i)]);
    }
    int n = palette_from_text(rgb, text);
    for (int i = 0; i < n; ++i)
        palette_[static_cast<size_t>(i)] = RGB(rgb[i][0], rgb[i][1], rgb[i][2]);
    for (HWND child = GetWindow(mdi_client_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        InvalidateRect(child, nullptr, FALSE);
}

void WinHost::file_message_line()
{
    size_t end = message_text_.find_last_not_of(' ');
    if (end == std::string::npos)
        return;
    history_.push_back(message_text_.substr(0, end + 1));
    while (history_.size() > HISTORY_LINES)
        history_.pop_front();
}

void WinHost::message_history(Editor& ed)
{
    file_message_line();
    clear_message_line_always(ed);
    std::string text;
    for (const std::string& line : history_)
        text += line + "\n";
    history_.clear();
    std::string title = std::string(SECTION) + " - Message history";
    MessageBoxA(frame_, text.c_str(), title.c_str(), MB_OK);
}

std::optional<std::string> WinHost::getenv(const std::string& name)
{
    char small[512];
    DWORD n = GetEnvironmentVariableA(name.c_str(), small, sizeof small);
    if (n == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    if (n < sizeof small)
        return std::string(small, n);
    std::string big(n, '\0');
    n = GetEnvironmentVariableA(name.c_str(), big.data(), n);
    big.resize(n);
    return big;
}

std::vector<std::string> WinHost::fixed_search_dirs()
{
    std::vector<std::string> dirs;
    std::string folder = program_folder();
    if (!folder.empty())
        dirs.push_back(folder);
    dirs.push_back("");
    return dirs;
}

bool WinHost::file_readable(const std::string& name)
{
    DWORD a = GetFileAttributesA(name.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

} // namespace kavro
