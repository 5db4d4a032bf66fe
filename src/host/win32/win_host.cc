// The host's start and end: settings, the window classes and the frame,
// the hand-over to the editor, and the message loop that runs whenever the
// editor waits for a key, sleeps or takes a busy step.
#include "host/win32/win_host.h"

#include <algorithm>

#include "display/display.h"
#include "files/file_recheck.h"
#include "files/journal.h"
#include "lsp/client.h"
#include "host/win32/win_file_system.h"

namespace kavro {

namespace {

// Brings the host up and down and turns Windows messages into the blocking calls the editor makes.
// get_char, sleep and busy_tick each run run_message_loop, which dispatches messages until a key
// is in keys_, timer_fired_ is set, one pass is done or the program is ending. Before it blocks,
// wait_message does idle work for the journal, the language servers and the syntax colours. ed_ is
// null before attach and after shut_down, so the loop tests it before touching the editor.
std::wstring local_app_data()
{
    wchar_t buf[1024];
    // When the buffer is too small the call returns the size it needs, not a length: a value of
    // 1500 characters returns 1501, which the test below turns into an empty string.
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buf, 1024);
    return n > 0 && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

} // namespace

WinHost::WinHost() : files_(make_win_file_system()), journal_(local_app_data())
{
    // Bit 0 of the index adds red, bit 1 green, bit 2 blue and bit 3 brightness: 5 is {128, 0,
    // 128} and 13 is {255, 0, 255}. The greys 7 and 8 depart from this.
    static constexpr unsigned initial[16][3] = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
        {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i)
        palette_[static_cast<size_t>(i)] = RGB(initial[i][0], initial[i][1], initial[i][2]);
}

WinHost::~WinHost()
{
    // wait_message closes the handle and nulls it when the program ends, so this closes one that
    // is still being watched.
    if (watched_process_)
        CloseHandle(watched_process_);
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
    wchar_t buf[1024] = {};
    DWORD n = GetModuleFileNameW(nullptr, buf, 1023);
    // A path that is cut short returns the full 1023, so the length stays within the buffer.
    std::string name = to_utf8(std::wstring_view(buf, std::min<DWORD>(n, 1023)));
    size_t slash = name.rfind('\\');
    // The backslash stays on: C:\Kavro\kavro.exe gives C:\Kavro\. init takes it off again for
    // HOME.
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

bool WinHost::init(HINSTANCE instance, int show)
{
    instance_ = instance;
    std::string folder = program_folder();
    // The start-up file is looked for in HOME: the program's own folder.
    if (!folder.empty())
        SetEnvironmentVariableW(L"HOME", to_wide(folder.substr(0, folder.size() - 1)).c_str());
    // busy_tick casts the slice to an unsigned DWORD, where a negative setting would become a huge
    // span and keep the loop from running. The floor of 1 prevents that.
    time_slice_ = std::max(1L, profile_int("TimeSlice", 100));
    long colors = profile_int("Colors", 0);
    std::string initial_size = lower(profile_string("InitialSize", ""));
    caret_shape_ = caret_shape_of(profile_string("CaretShape", ""));

    // Every process that registers the same text gets the same message number, which is how
    // separate programs can agree on it.
    broadcast_message_ = RegisterWindowMessageA("Kavrowrite:Broadcast_1.1");
    probe_message_ = RegisterWindowMessageA("Kavrowrite:MenuProbe");
    row_probe_message_ = RegisterWindowMessageA("Kavrowrite:RowProbe");

    WNDCLASSW frame{};
    frame.lpfnWndProc = frame_proc;
    frame.hInstance = instance;
    frame.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    frame.lpszClassName = FRAME_CLASS;
    if (!RegisterClassW(&frame))
        return false;
    screen_class_ = L"Kavrowrite_screen";
    WNDCLASSW screen{};
    screen.lpfnWndProc = screen_proc;
    // One slot for the Screen at SLOT_SCREEN and one for the client size at SLOT_SIZE.
    screen.cbWndExtra = 2 * sizeof(LONG_PTR);
    screen.hInstance = instance;
    screen.hIcon = frame.hIcon;
    screen.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
    screen.hbrBackground = frame.hbrBackground;
    screen.lpszClassName = screen_class_.c_str();
    if (!RegisterClassW(&screen))
        return false;

    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (initial_size.find("optimize") != std::string::npos)
        x = y = 0;
    // The creation messages are handled before this call returns, with the host passed along as
    // the last argument. mdi_client_ must be set by then, or init fails just below.
    frame_ = CreateWindowExW(0, FRAME_CLASS, TITLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, CW_USEDEFAULT,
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
    // A two-colour device counts as monochrome, and Colors=2 in the settings forces the same on
    // any display.
    color_display_ = colors > 2;
    int state = show;
    // InitialSize applies to a plain start; a shortcut that asks for a minimized or maximized
    // window keeps its own state.
    if (show == SW_SHOWNORMAL || show == SW_SHOWDEFAULT) {
        if (initial_size.find("maximize") != std::string::npos)
            state = SW_SHOWMAXIMIZED;
        else if (initial_size.find("minimize") != std::string::npos || initial_size.find("icon") != std::string::npos)
            state = SW_SHOWMINNOACTIVE;
    }
    ShowWindow(frame_, state);
    UpdateWindow(frame_);
    // Drops whatever was queued while the frame was created and shown, so the editor starts with
    // an empty queue.
    keys_.clear();
    // The low byte is the key and the high byte the shift state, where 1 is Shift alone. On a US
    // keyboard '@' gives 0x0132, so the key is 0x32; a layout that needs AltGr has another high
    // byte and leaves -1.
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
    // Each file read chooses its encoding: UTF-8 when it is valid UTF-8 or
    // begins with a byte order mark, else 8-bit in the ANSI code page.
    ed.store.encoding_by_file = true;
}

void WinHost::shut_down()
{
    // Cleared first, so that messages handled while the frame is destroyed find no editor in ed_.
    ed_ = nullptr;
    busy_tick(0);
    if (frame_ && IsWindow(frame_))
        DestroyWindow(frame_);
    frame_ = nullptr;
    MSG m;
    // Once quit_ is set, WM_QUIT has already been taken from the queue, and waiting for it here
    // would block for good.
    while (!quit_ && GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
}

int WinHost::get_char()
{
    // A key already queued is returned without running the loop or showing the caret.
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

Status WinHost::sleep(int ms)
{
    // Without a time to wait, the messages at hand are handled once and the call returns.
    if (ms <= 0) {
        run_message_loop(WAIT_NONE);
        return Status::True;
    }
    // Cleared before the timer starts, so that an earlier pause cannot end this one.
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
    // A window timer repeats until it is killed. The wait may also have ended early because the
    // program is exiting.
    KillTimer(frame_, PAUSE_TIMER);
    return Status::True;
}

// ---- The message loop

void WinHost::run_message_loop(WaitFor what)
{
    // quiescent() asks for level 0 after this increment, so the level must have been -1 on entry
    // for the editor to count as idle. A loop entered at 0 or above is busy.
    if (ed_)
        ++ed_->loop.busy_level;
    sync_scroll_bar_state();
    for (;;) {
        // Each round waits for at most one message, then drains the rest without waiting before
        // the end conditions are tested.
        bool may_wait = what != WAIT_NONE;
        for (;;) {
            if (ed_ && ed_->display.update_pending) {
                caret_hide();
                update_display(*ed_, 1);
                caret_show();
            }
            MSG m;
            // A close asked for during a command is carried out in steps: while the editor is busy
            // an abort key is queued and the wait ends, and once it is idle WM_CLOSE is posted
            // again. After eight abort keys the request is dropped.
            if (may_wait && close_pending_ && what == WAIT_KEY && keys_.empty()) {
                if (quiescent()) {
                    close_pending_ = false;
                    PostMessageW(frame_, WM_CLOSE, 0, 0);
                } else if (ed_ && close_aborts_++ < 8) {
                    queue_key_code(ed_->loop.abort_key); // a prompt asked again
                    break;
                } else {
                    close_pending_ = false;
                }
            }
            if (may_wait && recheck_pending_ && what == WAIT_KEY && keys_.empty() && quiescent() && ed_ &&
                ed_->current_screen()) {
                // Lowered before the work, so that a request raised during the recheck is kept for
                // the next round.
                recheck_pending_ = false;
                recheck_visible_files(*ed_);
                update_display(*ed_, 0);
            }
            if (may_wait) {
                busy_tick(0);
                // What was typed is in the journal before the editor shows
                // itself waiting: a program that ends it then loses nothing.
                if (ed_ && what == WAIT_KEY && keys_.empty())
                    journal_idle(*ed_);
                mark_waiting(what == WAIT_KEY && keys_.empty());
                // False also covers a failed GetMessageW, when m may hold nothing usable, so
                // WM_QUIT is put in.
                if (!wait_message(m))
                    m.message = WM_QUIT;
                may_wait = false;
            } else {
                // With fewer than five bytes free, further messages stay in the system's queue
                // until keys have been taken.
                if (static_cast<int>(KEY_QUEUE_SIZE - keys_.size()) < 5) {
                    MessageBeep(MB_OK);
                    break;
                }
                if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                    break;
            }
            if (m.message == WM_QUIT) {
                quit_ = true;
                if (ed_ && !ed_->loop.exit_requested)
                    request_exit(*ed_, exit_code_);
                break;
            }
            // A message taken as an MDI shortcut, such as Ctrl+F4, must not be dispatched a second
            // time.
            if (!mdi_client_ || !TranslateMDISysAccel(mdi_client_, &m)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        }
        if (what == WAIT_NONE || quit_ || (ed_ && ed_->loop.exit_requested))
            break;
        if (what == WAIT_KEY && !keys_.empty())
            break;
        if (what == WAIT_TIMER && timer_fired_)
            break;
    }
    mark_waiting(false);
    if (ed_)
        --ed_->loop.busy_level;
}

bool WinHost::wait_message(MSG& m)
{
    for (;;) {
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            return m.message != WM_QUIT;
        // The idle point: what language servers sent is taken and the
        // changes typed go out; while a server runs, it comes back now and
        // then to look for more.
        DWORD wait = INFINITE;
        if (ed_) {
            // The journal gets what was typed, and the disk keeps it.
            int journal_wait = journal_idle(*ed_);
            int want = lsp_idle(*ed_);
            // A negative value means no wake-up is wanted; otherwise the shorter wait wins. With
            // journal_wait 300, a want of -1 becomes 300 and a want of 50 stays.
            if (journal_wait >= 0 && (want < 0 || journal_wait < want))
                want = journal_wait;
            // Colours drawn from a guessed state: a slice of the exact
            // work, then a look for messages before the next.
            if (syntax_idle(*ed_))
                want = 0;
            // The idle work above may have left something to draw, and it has to be on screen
            // before the thread blocks.
            if (ed_->display.update_pending) {
                caret_hide();
                update_display(*ed_, 1);
                caret_show();
            }
            if (want >= 0)
                wait = static_cast<DWORD>(want);
            else if (servers_.any())
                wait = 50;
        }
        if (!watched_process_ && wait == INFINITE)
            return GetMessageW(&m, nullptr, 0, 0) > 0;
        DWORD n = watched_process_ ? 1 : 0;
        // MWMO_INPUTAVAILABLE makes the wait return for input that is already queued but was seen
        // by an earlier call; without it the thread could sleep with messages pending.
        DWORD r = MsgWaitForMultipleObjectsEx(n, &watched_process_, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // With no handle, WAIT_OBJECT_0 means that a message came, hence the test of n. A failed
        // wait also gives up the handle, since trying it again would spin.
        if (n && (r == WAIT_OBJECT_0 || r == WAIT_FAILED)) {
            CloseHandle(watched_process_);
            watched_process_ = nullptr;
            reclaim_frame();
        }
    }
}

namespace {

bool of_other_process(HWND w)
{
    DWORD pid = 0;
    return w && GetWindowThreadProcessId(w, &pid) && pid != GetCurrentProcessId();
}

} // namespace

void WinHost::reclaim_frame()
{
    // A minimized frame is left as it is.
    if (!frame_ || !IsWindow(frame_) || IsIconic(frame_))
        return;
    // Read before the activation changes, as it may be the ended program's console.
    HWND before = GetForegroundWindow();
    SetForegroundWindow(frame_);
    focus_screen_window();
    if (of_other_process(before) && IsWindow(before)) {
        reclaim_from_ = before;
        reclaim_ticks_ = 0;
        SetTimer(frame_, RECLAIM_TIMER, 50, nullptr);
    }
}

void WinHost::reclaim_tick()
{
    HWND fg = GetForegroundWindow();
    bool gone = !IsWindow(reclaim_from_);
    // Another window that is neither the program's nor empty was chosen by
    // the user: the frame leaves it be. After five seconds it gives up.
    bool moved_on = fg && fg != reclaim_from_ && fg != GetDesktopWindow() && of_other_process(fg);
    // The timer set in reclaim_frame ticks every 50 ms, so 100 ticks make the five seconds.
    if (moved_on || ++reclaim_ticks_ > 100) {
        KillTimer(frame_, RECLAIM_TIMER);
        reclaim_from_ = nullptr;
        return;
    }
    if (fg != frame_ && !IsIconic(frame_)) {
        SetForegroundWindow(frame_);
        focus_screen_window();
    }
    // Having the foreground is not enough while the other window stands, because it may take the
    // activation as it closes.
    if (gone && GetForegroundWindow() == frame_) {
        KillTimer(frame_, RECLAIM_TIMER);
        reclaim_from_ = nullptr;
    }
}

void WinHost::mark_waiting(bool waiting)
{
    if (waiting == waiting_marked_ || !frame_)
        return;
    waiting_marked_ = waiting;
    if (waiting) {
        // The third wait gives 7 when idle and 6 inside a prompt. The count starts at 1, so the
        // first value is 2 or 3 and differs from the null of a missing property.
        UINT_PTR value = (static_cast<UINT_PTR>(++waiting_count_) << 1) | (quiescent() ? 1 : 0);
        SetPropA(frame_, WAITING_PROPERTY, reinterpret_cast<HANDLE>(value));
    } else {
        RemovePropA(frame_, WAITING_PROPERTY);
    }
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
    // The first call of a busy spell just notes the time. With a slice of 100, calls at 0, 60 and
    // 120 ms run the loop at the third.
    if (!busy_on_) {
        busy_on_ = true;
        busy_start_ = now;
        return;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (now - busy_start_ < static_cast<DWORD>(time_slice_))
        return;
    busy_start_ = now;
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    // WAIT_NONE never blocks and skips busy_tick(0), so the wait cursor and the busy state outlast
    // the pass.
    run_message_loop(WAIT_NONE);
}
} // namespace kavro
