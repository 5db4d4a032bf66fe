// Keyboard, mouse and dropped files: window messages become the byte
// sequences of the key queue that get_char drains.
#include "host/win32/win_host.h"

#include <algorithm>

#include "editor/bindings.h"
#include "text/line_edit.h"
#include "text/text_store.h"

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
    // Input is on its way, so the frame must stop showing that the editor is waiting.
    mark_waiting(false);
    // A key sent by another program, rather than posted, would otherwise
    // wait in the queue until some message comes: this one wakes the loop.
    if (keys_.empty() && frame_)
        PostMessageA(frame_, WM_NULL, 0, 0);
    for (char c : bytes)
        keys_.push_back(static_cast<unsigned char>(c));
}

bool WinHost::translate_key(UINT msg, WPARAM wp, LPARAM lp)
{
    if (!frame_ || IsIconic(frame_) || !ed_)
        return false;
    // Bit 29 is the context code, set while Alt is held down.
    bool alt_context = (lp & (1L << 29)) != 0;
    int mods = 0, c = 0;
    switch (msg) {
    case WM_CHAR:
        c = static_cast<int>(wp & 0xff);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // F10 arrives as WM_SYSKEYDOWN without Alt too, so the message alone does not prove that
        // Alt is down.
        bool alt = msg == WM_SYSKEYDOWN && alt_context;
        int vk = static_cast<int>(wp);
        if (alt && vk == VK_F4)
            return false; // Windows closes the frame
        bool ctrl = key_down(VK_CONTROL), shift = key_down(VK_SHIFT);
        c = special_key_char(vk);
        if (c == 0) {
            // Ctrl with this key, without Shift, stands for character 0. With c still 0 and no
            // modifiers, key_bytes_for gives three zero bytes.
            if (vk != at_sign_key_ || !ctrl || shift)
                return false; // comes back as WM_CHAR
            mods = alt ? (KEY_ALT >> 8) : 0;
            break;
        }
        // The KEY_ flags sit above the character byte of a key code; the queue carries them as a
        // byte of their own, hence the shifts by 8.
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
        // Upper case makes Alt+f and Alt+F look up the same binding.
        c = to_upper(ed_->store, static_cast<int>(wp & 0xff));
        if (!find_binding(*ed_, static_cast<KeyCode>(KEY_ALT | c)))
            return false; // an unbound Alt key may open a menu
        mods = KEY_ALT >> 8;
        break;
    case WM_MENUCHAR:
        // With a popup open the letter belongs to the menu, and without Alt held it is no Alt key.
        if ((HIWORD(wp) & MF_POPUP) || !key_down(VK_MENU))
            return false;
        c = to_upper(ed_->store, static_cast<int>(LOWORD(wp) & 0xff));
        mods = KEY_ALT >> 8;
        break;
    default:
        return false;
    }
    // Three bytes is the longest sequence key_bytes_for returns. With a full queue the key is lost
    // with a beep but still counts as handled.
    if (queue_room(3))
        queue_bytes(key_bytes_for(mods, c));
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
    Editor* ed = ed_;
    Buffer* b = ed ? find_buffer(*ed, "Dropped files", true, BUF_HIDDEN) : nullptr;
    // The drop handle must be released by DragFinish on this early way out too.
    if (!b || clear_buffer(*ed, b) != Status::True) {
        DragFinish(drop);
        return;
    }
    // A position of -1 is sent as 255 by mouse_bytes_for and means that the drop hit no screen
    // cell.
    int col = -1, row = -1;
    // The frame and the MDI client hold no Screen in their window slots. For them the first line
    // of the buffer stays empty; otherwise it names the screen, and the file names follow.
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
    // The dot goes to the first line, the one with the screen name, so the names can be read from
    // the top.
    b->dot_line = b->header->next;
    b->dot_offset = 0;
    // Queued after the buffer is complete, so whoever handles the '!' report finds all the names
    // there.
    if (queue_room(5))
        queue_bytes(mouse_bytes_for(KEY_MOUSE >> 8, col, row, '!'));
    DragFinish(drop);
}

} // namespace kavro
