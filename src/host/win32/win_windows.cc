// The frame, its MDI client and the screen windows: their window
// procedures, the screen operations of the terminal, several running copies
// numbering their titles, and the close request.
#include "host/win32/win_host.h"

#include <algorithm>
#include <cstring>

#include "editor/bindings.h"
#include "display/display.h"
#include "display/screens.h"
#include "files/journal.h"

namespace kavro {

// The host pointer handed over at creation arrives with WM_NCCREATE and is kept in GWLP_USERDATA,
// where later messages find their WinHost. Messages that Windows sends before that one, such as
// WM_GETMINMAXINFO, have no host yet and get the default handling.
LRESULT CALLBACK frame_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    WinHost* h = host_of(w);
    return h ? h->frame_message(w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

LRESULT CALLBACK screen_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        // For an MDI child lpCreateParams is the MDICREATESTRUCTW that was sent with WM_MDICREATE,
        // and its lParam is the Screen put there by screen_create.
        auto* mcs = reinterpret_cast<MDICREATESTRUCTW*>(cs->lpCreateParams);
        // The parent is the MDI client; the frame above it holds the host.
        SetWindowLongPtrW(w, GWLP_USERDATA, GetWindowLongPtrW(GetParent(GetParent(w)), GWLP_USERDATA));
        SetWindowLongPtrW(w, SLOT_SCREEN, mcs ? mcs->lParam : 0);
    }
    WinHost* h = host_of(w);
    return h ? h->screen_message(w, msg, wp, lp) : DefMDIChildProcW(w, msg, wp, lp);
}

namespace {

// Sent by the MDI client to itself to recompute its scroll bars.
constexpr UINT WM_MDICALCCHILDSCROLL_ = 0x003F;

LRESULT CALLBACK client_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // The window class of the MDI client is the system's own, so the host is looked up on the
    // parent frame rather than on w.
    WinHost* h = host_of(GetParent(w));
    return h ? h->client_message(w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

} // namespace

// ---- Screens

int WinHost::screen_create(Editor& ed, Screen& s)
{
    // Returns 1 when the screen has both a window and images, else 0; after a failure host_window
    // is null again and no window is left behind.
    if (!mdi_client_)
        return 0;
    BOOL maximized = FALSE;
    HWND active = reinterpret_cast<HWND>(SendMessageW(mdi_client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    bool first = ed.store.screen_list == nullptr || ed.store.screen_list == &s;
    // The restore is sent before host_driving_ is set, so unless the host was already driving, the
    // screen that was maximised follows its window to the smaller size.
    if (active && maximized)
        SendMessageW(mdi_client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(active), 0);
    // WM_MDICREATE sends WM_CREATE, WM_SIZE and WM_MDIACTIVATE to screen_message before it
    // returns. host_driving_ keeps them from resizing or switching screens meanwhile; the old
    // value is put back because this may run inside another host change.
    bool was_driving = host_driving_;
    host_driving_ = true;
    std::wstring title = to_wide(s.name);
    MDICREATESTRUCTW mcs{};
    mcs.szClass = screen_class_.c_str();
    mcs.szTitle = title.c_str();
    mcs.hOwner = instance_;
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    // The first screen opens maximised. A later one does so only when the active window was
    // maximised, a state the restore above has just taken away.
    mcs.style = WS_VSCROLL | WS_HSCROLL | ((maximized || first) ? WS_MAXIMIZE : 0);
    mcs.lParam = reinterpret_cast<LPARAM>(&s);
    HWND w = reinterpret_cast<HWND>(SendMessageW(mdi_client_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    bool ok = false;
    if (w) {
        s.host_window = w;
        // A screen without images gets as many cells as fit its new window, but at least 2 rows
        // and 10 columns and at most the terminal's limits. Those limits must not be below 2 and
        // 10, or std::clamp is undefined. A screen that has images keeps its size.
        if (s.physical_image.empty()) {
            int rows = std::clamp(rows_fitting(w), 2, static_cast<int>(ed.term.max_rows));
            int cols = std::clamp(cols_fitting(w), 10, static_cast<int>(ed.term.max_cols));
            alloc_screen_images(ed, s, rows, cols);
        }
        ok = !s.physical_image.empty();
        // The focus is taken only when the frame is the active window, so creating a screen does
        // not pull the keys from another window.
        if (ok && GetActiveWindow() == frame_)
            SetFocus(w);
    }
    host_driving_ = was_driving;
    if (!ok) {
        if (w)
            SendMessageW(mdi_client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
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
    // flush comes before out_window_ is changed below, while the output window is still the one
    // about to go.
    if (out_window_ == w)
        flush();
    if (out_screen_ == &s) {
        // Output moves to the current screen, or to the frame when the current screen is the one
        // being destroyed.
        out_screen_ = ed.current_screen() != &s ? ed.current_screen() : nullptr;
        out_window_ = out_screen_ ? static_cast<HWND>(out_screen_->host_window) : frame_;
    }
    if (caret_window_ == w) {
        caret_destroy();
        caret_window_ = nullptr;
    }
    // Both links between window and screen are cut before WM_MDIDESTROY, as the messages sent
    // while the window goes must not lead back to a Screen that its owner may free next.
    SetWindowLongPtrW(w, SLOT_SCREEN, 0);
    s.host_window = nullptr;
    bool was_driving = host_driving_;
    host_driving_ = true;
    SendMessageW(mdi_client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
    host_driving_ = was_driving;
}

void WinHost::screen_select(Editor&, Screen& s)
{
    out_screen_ = &s;
    // While output is directed at the frame, only the screen is noted and the output window stays
    // as it is.
    if (out_window_ != frame_)
        set_out_window(static_cast<HWND>(s.host_window));
}

void WinHost::screen_resize(Editor&, Screen& s)
{
    HWND w = static_cast<HWND>(s.host_window);
    // When the host itself is changing the size, the window already has the size the cells are
    // being fitted to, so nothing is done; this breaks the circle of window and screen resizing
    // each other.
    if (host_driving_ || !w)
        return;
    host_driving_ = true;
    BOOL maximized = FALSE;
    HWND active = reinterpret_cast<HWND>(SendMessageW(mdi_client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    // A maximised screen window takes its size from the MDI client and so from the frame; to give
    // it other cells the frame has to be resized instead.
    HWND target = (active == w && maximized) ? frame_ : w;
    if (target == w && IsIconic(w))
        ShowWindow(w, SW_RESTORE);
    if (target == frame_ && IsZoomed(frame_))
        ShowWindow(frame_, SW_RESTORE);
    // Two tries are made for the frame only, since its inside does not always change by the same
    // amount as its outside: a menu bar may wrap onto another line at the new width. For a screen
    // window one try is enough.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SIZE need = size_for_cells(s.cols, s.rows);
        RECT client, outer;
        GetClientRect(w, &client);
        GetWindowRect(target, &outer);
        // The borders are kept by adding the difference of the client sizes. With an outer width
        // of 820, a client width of 800 and 640 needed, the new width is 820 + 640 - 800 = 660.
        int width = (outer.right - outer.left) + need.cx - client.right;
        int height = (outer.bottom - outer.top) + need.cy - client.bottom;
        POINT at{outer.left, outer.top};
        RECT bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (target == w) {
            ScreenToClient(mdi_client_, &at);
            GetClientRect(mdi_client_, &bounds);
        }
        // The window is pushed back inside the bounds, and a window too large for them starts at
        // 0. With bounds of 1000 and x at 900, a width of 300 gives x = 700, a width of 1200 gives
        // x = 0.
        at.x = std::max<LONG>(0, std::min<LONG>(at.x, bounds.right - width));
        at.y = std::max<LONG>(0, std::min<LONG>(at.y, bounds.bottom - height));
        SetWindowPos(target, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
        GetClientRect(w, &client);
        if (target == w || (client.right == need.cx && client.bottom == need.cy))
            break;
    }
    // The guard at the top let only a false flag through, so a plain reset is right here, where
    // screen_create and screen_destroy must restore the old value.
    host_driving_ = false;
}

void WinHost::screen_raise(Editor& ed, Screen& s)
{
    HWND w = static_cast<HWND>(s.host_window);
    if (host_driving_ || !w)
        return;
    // With the flag set, the WM_MDIACTIVATE that reaches screen_message does not switch screens a
    // second time.
    host_driving_ = true;
    SendMessageW(mdi_client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
    // Activating a window while another is maximised can maximise it too. fit_screen_to_window
    // leaves the cells alone while host_driving_ is set, so they are brought in line with the
    // window here.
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
    // These run without setting host_driving_, so when tiling, maximising or restoring changes a
    // window's size, the resulting WM_SIZE lets the screen follow through fit_screen_to_window.
    switch (op) {
    case SCREEN_OP_MINIMIZE: ShowWindow(w, SW_MINIMIZE); break;
    case SCREEN_OP_MAXIMIZE: SendMessageW(mdi_client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(w), 0); break;
    case SCREEN_OP_RESTORE: SendMessageW(mdi_client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(w), 0); break;
    case SCREEN_OP_TILE_SIDE: SendMessageW(mdi_client_, WM_MDITILE, MDITILE_VERTICAL, 0); break;
    case SCREEN_OP_TILE_STACK: SendMessageW(mdi_client_, WM_MDITILE, MDITILE_HORIZONTAL, 0); break;
    case SCREEN_OP_CASCADE: SendMessageW(mdi_client_, WM_MDICASCADE, 0, 0); break;
    case SCREEN_OP_TITLE: SetWindowTextW(w, to_wide(s.name).c_str()); break;
    default: break;
    }
}

// A screen window changed size: the screen follows, unless the host itself
// is making the change.
void WinHost::fit_screen_to_window(HWND w, Screen* s)
{
    if (!ed_ || !s)
        return;
    RECT r;
    GetClientRect(w, &r);
    // Width and height share one value, the height in the low 16 bits: 800 by 600 gives 800 *
    // 65536 + 600 = 52429400. WM_CREATE in screen_message packs its size the same way, and the two
    // must stay alike.
    LONG_PTR packed = (static_cast<LONG_PTR>(r.right) << 16) | (r.bottom & 0xffff);
    if (GetWindowLongPtrW(w, SLOT_SIZE) == packed)
        return;
    // The size is kept even while the screen has no images yet: they are
    // made for this size, and the next change of size must be seen as one.
    SetWindowLongPtrW(w, SLOT_SIZE, packed);
    if (host_driving_ || s->physical_image.empty())
        return;
    // The resize commands may call back into screen_resize, which returns at once while this is
    // set.
    host_driving_ = true;
    Editor& ed = *ed_;
    // The commands are given only a number, so s is made the current screen for them and the
    // former one is brought back afterwards; the user's screen does not change because another
    // window was resized.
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

// ---- Running copies

namespace {

// Carries the question and the running result through EnumWindows, which passes a single LPARAM to
// its callback.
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
    // Room for 18 characters and the end mark. GetClassNameW cuts longer names, so a FRAME_CLASS
    // of more than 18 characters would match no window.
    wchar_t name[19] = {};
    if (w == b->self || !GetClassNameW(w, name, 19) || std::wcscmp(name, FRAME_CLASS) != 0)
        return TRUE;
    if (b->what == 0) {
        ++b->result;
    } else {
        DWORD_PTR answer = 0;
        // The time limit of two seconds, and giving up on a hung window, keep a stuck copy from
        // blocking the start or end of this one. A copy that does not answer leaves answer at 0
        // and so does not affect the maximum.
        SendMessageTimeoutW(w, b->message, reinterpret_cast<WPARAM>(b->self), b->what, SMTO_ABORTIFHUNG, 2000, &answer);
        b->result = std::max(b->result, static_cast<int>(answer));
    }
    return TRUE;
}

// what 0 counts the other frames; 1 and 2 tell them this copy starts or
// ends and give the largest number they answer.
int WinHost::broadcast(int what)
{
    // The 1 in the high word marks a real announcement; frame_message checks it before it acts.
    // frame_ must be set by now, or this copy would count and message itself.
    BroadcastState b{frame_, broadcast_message_, what == 0 ? 0 : MAKELPARAM(what, 1), 0};
    EnumWindows(broadcast_enum, reinterpret_cast<LPARAM>(&b));
    return b.result;
}

void WinHost::set_title()
{
    std::wstring title = TITLE;
    if (instance_number_ != 0)
        title += L" #" + std::to_wstring(instance_number_);
    SetWindowTextW(frame_, title.c_str());
    if (IsIconic(frame_))
        SendMessageW(frame_, WM_NCACTIVATE, TRUE, 0);
}

// ---- Window procedures

LRESULT WinHost::frame_message(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: {
        frame_ = w;
        DragAcceptFiles(w, TRUE);
        {
            // A copy alone gets 0 and shows no number. When a second one starts, the first turns
            // its 0 into 1 and answers 1, so the second becomes 2; a third hears 1 and 2 and
            // becomes 3.
            int m = broadcast(1);
            instance_number_ = m == 0 ? 0 : m + 1;
            set_title();
        }
        // The item's number must be below 0xF000, where the system's own commands begin, with its
        // low four bits clear, as Windows uses those itself. WM_SYSCOMMAND below tests for the
        // same number.
        if (HMENU sys = GetSystemMenu(w, FALSE))
            InsertMenuW(sys, SC_MAXIMIZE, MF_BYCOMMAND | MF_STRING, 0x1000, L"&Optimize");
        load_screen_font();
        RECT r;
        GetClientRect(w, &r);
        if (HMENU bar = build_menu_bar())
            SetMenu(w, bar);
        CLIENTCREATESTRUCT ccs{};
        ccs.hWindowMenu = window_menu_;
        // The MDI client numbers its windows in the window menu from here on, so the editor's own
        // menu commands must not use numbers from 0xE000 up.
        ccs.idFirstChild = 0xE000;
        mdi_client_ = CreateWindowExW(0, L"MDICLIENT", nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0, 0, r.right,
                                      std::max<LONG>(0, r.bottom - m_.strip_height), w, nullptr, instance_, &ccs);
        // Answering WM_CREATE with -1 makes the creation of the frame itself fail.
        if (!mdi_client_)
            return -1;
        // The client's former procedure is kept, as client_message passes on to it whatever it
        // does not handle itself.
        client_proc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(mdi_client_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(client_proc)));
        return 0;
    }
    case WM_DESTROY:
        mark_waiting(false);
        // The other copies are told while this window still exists: a last remaining copy then
        // counts exactly one other frame and drops its number.
        broadcast(2);
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        // The MDI client gets the frame's inside less the strip at the bottom, and never a
        // negative height when the frame is very low.
        if (mdi_client_)
            MoveWindow(mdi_client_, 0, 0, LOWORD(lp), std::max(0, HIWORD(lp) - m_.strip_height), TRUE);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_ACTIVATE: {
        if (LOWORD(wp) == WA_INACTIVE) {
            caret_destroy();
            break;
        }
        caret_create();
        // The default handling goes first because it may set the focus itself; focus_screen_window
        // then steps in only where no screen window has it.
        LRESULT r = DefFrameProcW(w, mdi_client_, msg, wp, lp);
        focus_screen_window();
        return r;
    }
    case WM_ACTIVATEAPP:
        // Back from another program, which may have changed the files on
        // show: they are looked at once the editor waits for a command.
        if (wp && ed_) {
            recheck_pending_ = true;
            // WM_NULL does nothing by itself, but its arrival ends a wait for messages, so the
            // pending check is not left until the next key.
            PostMessageW(w, WM_NULL, 0, 0);
        }
        break;
    case WM_PAINT:
        paint_strip(w);
        return 0;
    case WM_CLOSE:
        // close_request(false) gives true only once the editor is gone; the default handling then
        // destroys the frame. Otherwise the message is swallowed and the frame stays.
        if (close_request(false))
            break;
        return 0;
    case WM_QUERYENDSESSION:
        if (ed_)
            journal_flush(*ed_, true); // whatever comes, the unsaved changes stay recoverable
        return close_request(true) ? TRUE : FALSE;
    case WM_TIMER:
        if (wp == PAUSE_TIMER) {
            // Windows timers repeat, so the pause timer is stopped at its first tick to make it
            // fire once.
            timer_fired_ = true;
            KillTimer(w, PAUSE_TIMER);
        }
        if (wp == RECLAIM_TIMER)
            reclaim_tick();
        return 0;
    case WM_MENUCHAR: {
        LRESULT r = DefFrameProcW(w, mdi_client_, msg, wp, lp);
        // MNC_IGNORE means that no menu item has this letter. The key is then offered to the
        // editor, and if it is taken, MNC_CLOSE shuts the menu.
        if (HIWORD(r) == MNC_IGNORE && translate_key(msg, wp, lp))
            return MAKELRESULT(0, MNC_CLOSE);
        return r;
    }
    case WM_DROPFILES:
        accept_drop(w, reinterpret_cast<HDROP>(wp));
        return 0;
    case WM_COPYDATA:
        return take_handed_files(reinterpret_cast<const COPYDATASTRUCT*>(lp)) ? TRUE : FALSE;
    case WM_MOUSEWHEEL:
        wheel_message(wp, lp);
        return 0;
    case WM_COMMAND:
        mark_waiting(false);
        // The high word is 0 for a menu choice and 1 for an accelerator; other values are
        // notifications of controls. Numbers that menu_command does not take go on to
        // DefFrameProcW, which picks a screen window from the window menu.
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
        // The low four bits are masked off because the system uses them. While a command runs the
        // frame may not change size, since the screens would change under it; only restoring it
        // from an icon is let through.
        if ((wp & 0xFFF0) == SC_SIZE || (wp & 0xFFF0) == SC_MAXIMIZE ||
            ((wp & 0xFFF0) == SC_RESTORE && !IsIconic(w)))
            if (!quiescent())
                return 0;
        break;
    default:
        // A message number that was not obtained is 0, which is also WM_NULL, and that is posted
        // to this window on WM_ACTIVATEAPP; hence the test against 0 here and for the two messages
        // below.
        if (msg == probe_message_ && probe_message_ != 0)
            return probe_menu(static_cast<int>(wp));
        if (msg == row_probe_message_ && row_probe_message_ != 0)
            return answer_row_probe(wp, lp);
        if (msg == broadcast_message_ && broadcast_message_ != 0 && HIWORD(lp) == 1) {
            if (LOWORD(lp) == 1 && instance_number_ == 0) {
                // The only copy so far had no number and becomes the first as soon as another one
                // starts.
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
    return DefFrameProcW(w, mdi_client_, msg, wp, lp);
}

LRESULT WinHost::client_message(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_UNICHAR:
    case WM_IME_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
    case WM_SYSKEYUP:
        if (translate_key(msg, wp, lp))
            return 0;
        break;
    case WM_MOUSEWHEEL:
        wheel_message(wp, lp);
        return 0;
    case WM_PARENTNOTIFY:
        // Only clicks are kept from a busy editor: through the other
        // notifications the MDI client learns of its children.
        switch (LOWORD(wp)) {
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_XBUTTONDOWN:
            if (!quiescent())
                return 0;
            break;
        default: break;
        }
        break;
    case WM_DROPFILES:
        accept_drop(w, reinterpret_cast<HDROP>(wp));
        return 0;
    default:
        break;
    }
    // The client's own procedure runs before the bars are hidden, as it is the one that may bring
    // them back while handling these messages.
    LRESULT r = CallWindowProcW(client_proc_, w, msg, wp, lp);
    if (msg == WM_MDICALCCHILDSCROLL_ || msg == WM_SIZE || msg == WM_MDIMAXIMIZE || msg == WM_MDICREATE)
        hide_client_bars_when_maximized();
    return r;
}

// The keys go to the active screen window whenever the frame is active: a
// frame that gets the activation back from another program may be left
// without a focus window, and its keys would be lost.
void WinHost::focus_screen_window()
{
    HWND focus = GetFocus();
    if (focus && focus != frame_ && focus != mdi_client_)
        return;
    if (HWND active = reinterpret_cast<HWND>(SendMessageW(mdi_client_, WM_MDIGETACTIVE, 0, 0)))
        SetFocus(active);
}

// A maximised screen window fills the MDI client, whose own scroll bars
// would only stand beside the screen window's.
void WinHost::hide_client_bars_when_maximized()
{
    BOOL maximized = FALSE;
    SendMessageW(mdi_client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
    // The style is tested first because hiding the bars changes the client area and can send
    // WM_SIZE, which leads back here; with the bars gone the second call does nothing.
    if (maximized && (GetWindowLongW(mdi_client_, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)))
        ShowScrollBar(mdi_client_, SB_BOTH, FALSE);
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
        // The starting size is noted after the bars are hidden, as hiding them changes the client
        // area; a first WM_SIZE of the same size is then not taken for a change.
        SetWindowLongPtrW(w, SLOT_SIZE, (static_cast<LONG_PTR>(r.right) << 16) | (r.bottom & 0xffff));
        // Set here already, because messages may need the window before WM_MDICREATE returns it to
        // screen_create.
        if (s)
            s->host_window = w;
        break;
    }
    case WM_DESTROY:
        if (s && ed_) {
            SetWindowLongPtrW(w, SLOT_SCREEN, 0);
            if (s->host_window == w)
                s->host_window = nullptr;
        }
        return 0;
    case WM_SIZE:
        // Nothing is fitted while the frame is an icon. The message goes on to DefMDIChildProcW in
        // either case, which needs WM_SIZE to keep track of maximised windows.
        if (!IsIconic(frame_)) {
            if (wp == SIZE_MINIMIZED)
                caret_destroy();
            else if (caret_window_ == w)
                caret_create();
            if (wp == SIZE_MAXIMIZED)
                hide_client_bars_when_maximized();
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
        // A click must not change the active screen under a running command.
        if (!quiescent())
            return MA_NOACTIVATE;
        break;
    case WM_GETMINMAXINFO:
        if (!host_driving_ && !quiescent()) {
            // While a command runs, the largest and smallest sizes are all set to the present one,
            // so the window cannot be resized. The position is turned into coordinates of the MDI
            // client, the parent of the window.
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
            // An idle window can shrink to two rows and the margin's columns, but not below 10: a
            // margin of 8 gives 10, a margin of 14 gives 14. Borders, caption and scroll bars are
            // added, as the limit is for the outer size.
            SIZE cells = size_for_cells(std::max(ed_->term.margin, 10), 2);
            mmi->ptMinTrackSize.x = cells.cx + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL);
            mmi->ptMinTrackSize.y = cells.cy + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
                                    GetSystemMetrics(SM_CYHSCROLL);
        }
        break;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_UNICHAR:
    case WM_IME_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
    case WM_SYSKEYUP:
        if (translate_key(msg, wp, lp))
            return 0;
        break;
    case WM_MOUSEWHEEL:
        wheel_message(wp, lp);
        return 0;
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_CLOSE:
            if (!quiescent() || !ed_ || !s)
                return 0;
            // The current screen is not freed while it is current: another is chosen first. With a
            // single screen cycling leads back to s, the test below fails and nothing is closed.
            if (ed_->current_screen() == s)
                if (CommandFunction fn = find_command("cycle-screens"))
                    fn(*ed_, false, 1);
            if (ed_->current_screen() != s) {
                unlink_screen(*ed_, s);
                free_screen(*ed_, s);
                update_display(*ed_, 1);
            }
            // The default handling is left out, as it would destroy the window on its own without
            // regard to the Screen.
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
            // A move leaves the cells alone, so the active window may be moved even while a
            // command runs; another one may not.
            if (!quiescent() && reinterpret_cast<HWND>(SendMessageW(mdi_client_, WM_MDIGETACTIVE, 0, 0)) != w)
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
        // The message goes to both the window losing and the one gaining activation, and lp names
        // the latter. Activations by the host are left out, and so is a screen without images,
        // which cannot be shown yet.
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
    return DefMDIChildProcW(w, msg, wp, lp);
}

// ---- Closing

bool WinHost::close_request(bool ending_session)
{
    if (!ed_)
        return true; // the editor has ended: the frame may go
    if (!ed_->loop.exit_requested) {
        // Only an idle editor can be asked to leave: a command or a prompt
        // in progress would otherwise run on over a closed frame. It is
        // aborted first (its keys typed ahead go too), and the request is
        // made again once the editor waits for a command.
        if (!quiescent()) {
            // close_pending_ lets only one abort key be queued for repeated close requests. When
            // the session is ending no abort is queued: the system simply gets a refusal.
            if (!ending_session && !close_pending_) {
                close_pending_ = true;
                close_aborts_ = 0;
                keys_.clear();
                queue_key_code(ed_->loop.abort_key);
            }
            return false;
        }
        if (CommandFunction fn = find_command("exit-kavro")) {
            ++ed_->loop.busy_level;
            fn(*ed_, false, 1);
            --ed_->loop.busy_level;
        }
        // The command came back without ending the editor, or was not found: the screen is redrawn
        // and the close refused.
        if (!ed_->loop.exit_requested) {
            update_display(*ed_, 1);
            return false;
        }
    }
    // The editor leaves its command loop first; the frame is closed after it.
    return ending_session;
}

} // namespace kavro
