// Keyboard, mouse and dropped files: window messages become the byte
// sequences of the key queue that get_char drains.
#include "host/win32/win_host.h"

#include <algorithm>

#include "commands/mouse.h"
#include "display/display.h"
#include "display/screens.h"
#include "editor/bindings.h"
#include "text/chars.h"
#include "text/line_edit.h"
#include "text/text_store.h"
#include "editor/message_line.h"

namespace kavro {

// ---- Keys, mouse and dropped files

bool WinHost::queue_room(int n)
{
    // Callers ask for the whole length of a sequence before queueing it, because queue_bytes does
    // not check. Half a sequence in the queue would make get_char misread the bytes that follow.
    if (static_cast<int>(KEY_QUEUE_SIZE - keys_.size()) >= n)
        return true;
    MessageBeep(MB_OK);
    return false;
}

void WinHost::queue_bytes(const std::string& bytes)
{
    mark_waiting(false);
    // A key sent by another program, rather than posted, would otherwise
    // wait in the queue until some message comes: this one wakes the loop.
    if (keys_.empty() && frame_)
        PostMessageW(frame_, WM_NULL, 0, 0);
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
    case WM_IME_CHAR: // the IME's result, a character at a time (not passed on: it would come again as WM_CHAR)
        return translate_char(static_cast<wchar_t>(wp & 0xffff));
    case WM_UNICHAR:
        if (wp == UNICODE_NOCHAR)
            return true;
        high_surrogate_ = 0;
        return queue_typed(static_cast<char32_t>(wp));
    case WM_SYSKEYUP:
        // The release of Alt after a key with Alt that went to the editor:
        // the system would take it for Alt pressed alone and arm the menu
        // bar, which would eat the next key.
        if (static_cast<int>(wp) != VK_MENU || !alt_key_taken_)
            return false;
        alt_key_taken_ = false;
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        bool alt = msg == WM_SYSKEYDOWN && alt_context;
        int vk = static_cast<int>(wp);
        if (vk == VK_MENU)
            alt_key_taken_ = false;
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
        c = ansi_byte(static_cast<char32_t>(wp & 0xffff));
        if (c < 0)
            return false;
        c = to_upper(ed_->store, c);
        if (!find_binding(*ed_, static_cast<KeyCode>(KEY_ALT | c)))
            return false; // an unbound Alt key may open a menu
        mods = KEY_ALT >> 8;
        break;
    case WM_MENUCHAR:
        if ((HIWORD(wp) & MF_POPUP) || !key_down(VK_MENU))
            return false;
        c = ansi_byte(static_cast<char32_t>(LOWORD(wp)));
        if (c < 0)
            return false;
        c = to_upper(ed_->store, c);
        mods = KEY_ALT >> 8;
        break;
    default:
        return false;
    }
    if (msg == WM_SYSKEYDOWN && (mods & (KEY_ALT >> 8)))
        alt_key_taken_ = true;
    if (queue_room(3))
        queue_bytes(key_bytes_for(mods, c));
    return true;
}

bool WinHost::text_utf8() const { return ed_ && ed_->store.utf8; }

bool WinHost::translate_char(wchar_t unit)
{
    if (unit >= 0xD800 && unit < 0xDC00) {
        high_surrogate_ = unit; // the second half follows
        return true;
    }
    char32_t cp = static_cast<char16_t>(unit);
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (!high_surrogate_)
            return true; // half a character: nothing to type
        cp = 0x10000 + ((static_cast<char32_t>(high_surrogate_) - 0xD800) << 10) + (cp - 0xDC00);
    }
    high_surrogate_ = 0;
    return queue_typed(cp);
}

bool WinHost::queue_typed(char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        return true;
    std::string bytes;
    if (cp < 0x80) {
        bytes = key_bytes_for(0, static_cast<int>(cp)); // a NUL as its three bytes
    } else if (text_utf8()) {
        utf8_append(bytes, static_cast<int32_t>(cp));
    } else {
        // 8-bit text takes the code page's byte; a character the code page
        // lacks is refused, never typed as some other byte.
        int b = ansi_byte(cp);
        if (b < 0) {
            MessageBeep(MB_OK);
            if (ed_ && quiescent()) {
                message_write(*ed_, "[No 8-bit form for U+%x]", static_cast<int>(cp));
                update_display(*ed_, 0);
            }
            return true;
        }
        bytes += static_cast<char>(b);
    }
    if (queue_room(static_cast<int>(bytes.size())))
        queue_bytes(bytes);
    return true;
}

void WinHost::translate_mouse(HWND w, Screen* s, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!ed_ || !s)
        return;
    int col, row;
    // The casts keep the sign: while the mouse is captured it may be left of or above the window,
    // and 0xFFFB must read as -5, not 65531.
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
        // With mmove 0 no move is reported, with 1 only those made with a button held and no
        // paging, and with other values each change of cell. The room is tested here rather than
        // by queue_room, so that moves hitting a full queue vanish without a beep.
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
        // A refused press leaves button_held_ false, so its release is ignored as well and the
        // editor gets no release without a press.
        if (!v.msflag || !queue_room(5))
            return;
        report(c);
        button_held_ = true;
        // Capture brings the release here even when the button is let go outside the window.
        SetCapture(w);
        if (quiescent())
            caret_move(w, col, row);
        return;
    }
    if (!button_held_)
        return;
    // The button state and the capture are given up even if the queue has no room for the report.
    if (queue_room(5))
        report(c);
    button_held_ = false;
    ReleaseCapture();
    // The press moved the caret to the mouse; this puts it back at the output position.
    if (quiescent())
        caret_move(out_window_, out_col_, out_row_);
}

void WinHost::accept_drop(HWND w, HDROP drop)
{
    int col = -1, row = -1;
    Screen* s = (w != frame_ && w != mdi_client_) ? screen_of(w) : nullptr;
    if (s) {
        POINT p;
        RECT r;
        GetClientRect(w, &r);
        if (DragQueryPoint(drop, &p) && PtInRect(&r, p))
            pixel_to_cell(w, p.x, p.y, col, row);
    }
    std::vector<std::string> names;
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT n = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(n + 1, L'\0');
        n = DragQueryFileW(drop, i, name.data(), n + 1);
        name.resize(n);
        names.push_back(to_utf8(name));
    }
    DragFinish(drop);
    deliver_drop(s, col, row, names);
}

void WinHost::deliver_drop(Screen* s, int col, int row, const std::vector<std::string>& names)
{
    Editor* ed = ed_;
    Buffer* b = ed ? find_buffer(*ed, "Dropped files", true, BUF_HIDDEN) : nullptr;
    if (!b || clear_buffer(*ed, b) != Status::True)
        return;
    append_line(*ed, b, s ? s->name : std::string());
    for (const std::string& name : names)
        append_line(*ed, b, name);
    b->dot_line = b->header->next;
    b->dot_offset = 0;
    if (queue_room(5))
        queue_bytes(mouse_bytes_for(KEY_MOUSE >> 8, col, row, '!'));
}

bool WinHost::take_handed_files(const COPYDATASTRUCT* cd)
{
    if (!cd || cd->dwData != HANDED_FILES || !cd->lpData || !quiescent())
        return false;
    const char* p = static_cast<const char*>(cd->lpData);
    std::vector<std::string> names;
    std::string name;
    // The names are UTF-8, or else bytes of the ANSI code page.
    auto take = [&] { names.push_back(to_utf8(to_wide(name.substr(0, 1024)))); };
    for (DWORD i = 0; i < cd->cbData; ++i) {
        if (p[i] != '\0') {
            name += p[i];
            continue;
        }
        if (!name.empty())
            take();
        name.clear();
    }
    if (!name.empty())
        take();
    if (names.empty())
        return false;
    deliver_drop(ed_ ? ed_->current_screen() : nullptr, -1, -1, names);
    return true;
}

void WinHost::wheel_message(WPARAM wp, LPARAM lp)
{
    if (!ed_)
        return;
    Editor& ed = *ed_;
    wheel_rest_ += static_cast<short>(HIWORD(wp));
    int notches = wheel_rest_ / WHEEL_DELTA;
    wheel_rest_ -= notches * WHEEL_DELTA;
    // Only while the editor waits for a command with nothing typed ahead:
    // in a prompt, after a prefix or while a listing is paged it does nothing.
    if (notches == 0 || !quiescent() || !keys_.empty() || ed.loop.pending_prefix != 0 || ed.kbd.mode == KBD_PLAY ||
        ed.display.paging)
        return;
    POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    HWND w = WindowFromPoint(at);
    Screen* s = nullptr;
    for (HWND up = w; up && !s; up = GetParent(up))
        if (GetParent(up) == mdi_client_) {
            w = up;
            s = screen_of(up);
        }
    if (!s || s->physical_image.empty())
        return;
    ScreenToClient(w, &at);
    int col, row;
    pixel_to_cell(w, at.x, at.y, col, row);
    Screen* front = ed.current_screen();
    bool was_driving = host_driving_;
    host_driving_ = true;
    if (front != s)
        switch_to_screen(ed, s, false);
    // A turn away from the user brings earlier lines into view.
    Status moved = mouse_wheel(ed, row + s->row_origin, col + s->col_origin, -notches * WHEEL_LINES);
    if (front != s)
        switch_to_screen(ed, front, false);
    host_driving_ = was_driving;
    if (moved == Status::True || front != s)
        update_display(ed, 0);
}

} // namespace kavro
