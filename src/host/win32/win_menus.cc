// The frame's menu bar: items that run a command queue a menu key, so that
// the command runs through the command loop like any key; a few items are
// carried out by the host. Before a popup opens its items show the keys
// bound to their commands and are greyed when they cannot be used.
#include <algorithm>
#include <cstring>

#include "app/menu_tree.h"
#include "editor/bindings.h"
#include "text/text_store.h"
#include "display/display.h"
#include "host/win32/win_host.h"

namespace kavro {

namespace {

constexpr int ID_NOTHING = MENU_ID_NOTHING;
constexpr int ID_MODE = MENU_ID_MODE, ID_GLOBAL_MODE = MENU_ID_GLOBAL_MODE, ID_EXIT = MENU_ID_EXIT,
              ID_ABORT = MENU_ID_ABORT;
constexpr int ID_NORMALIZE = MENU_ID_NORMALIZE, ID_FONT = MENU_ID_FONT, ID_CASCADE = MENU_ID_CASCADE,
              ID_TILE_H = MENU_ID_TILE_H, ID_TILE_V = MENU_ID_TILE_V, ID_ARRANGE = MENU_ID_ARRANGE;
constexpr int ID_HELP_INDEX = MENU_ID_HELP_INDEX, ID_HELP_LAST = MENU_ID_HELP_LAST, ID_ABOUT = MENU_ID_ABOUT;

} // namespace

HMENU WinHost::build_menu_bar()
{
    HMENU bar = CreateMenu();
    if (!bar)
        return nullptr;
    HMENU stack[8] = {bar};
    for (const MenuItem& m : menu_items()) {
        if (m.hosts == MENU_TERMINAL)
            continue;
        HMENU into = stack[m.depth];
        if (!into)
            continue;
        if (std::strcmp(m.text, "-") == 0) {
            AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
        } else if (m.id == 0) {
            HMENU popup = CreatePopupMenu();
            AppendMenuW(into, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), to_wide(m.text).c_str());
            stack[m.depth + 1] = popup;
            if (m.depth == 0 && std::strcmp(m.text, "S&creen") == 0)
                window_menu_ = popup;
        } else {
            AppendMenuW(into, MF_STRING, static_cast<UINT_PTR>(m.id), to_wide(m.text).c_str());
        }
    }
    return bar;
}

// Sends the id as a mouse event whose column is the high byte and whose row is the low byte: 1104
// is 0x450, so column 4 and row 80. run_menu_command puts the two together again. Without room for
// the five bytes nothing is queued, so a partial event cannot get into the queue.
void WinHost::queue_menu_key(int id)
{
    if (queue_room(5))
        queue_bytes(mouse_bytes_for((KEY_MOUSE | KEY_SPEC) >> 8, (id >> 8) & 0xff, id & 0xff, 'm'));
}

void WinHost::queue_key_code(int k)
{
    // Five bytes is the longest form: a 0, the modifier byte, two position bytes and the
    // character.
    if (!queue_room(5))
        return;
    int mods = (k >> 8) & 0xff;
    std::string b;
    if (mods) {
        b += '\0';
        b += static_cast<char>(mods);
        // A mouse key is followed by a column and a row in the input; a key code has neither, so
        // both are given as 1.
        if (k & KEY_MOUSE)
            b += "\x01\x01";
    }
    b += static_cast<char>(k & 0xff);
    // A single 0 byte would be read as the start of a modifier sequence, so the character 0
    // without modifiers is sent as 0, 0, 0.
    if (!mods && (k & 0xff) == 0)
        b = std::string(3, '\0');
    queue_bytes(b);
}

bool WinHost::menu_command(int id)
{
    // An item the host carries out itself is followed by a menu key that
    // does nothing, so that the command loop updates the display. It goes
    // into the key queue before the item runs: keys typed while a dialog of
    // the item is open, or while it arranges the windows, come after it
    // rather than around it.
    bool marked = false;
    auto mark = [&] {
        if (!marked && quiescent())
            queue_menu_key(ID_NOTHING);
        marked = true;
    };
    bool direct = true;
    switch (id) {
    case ID_EXIT: PostMessageW(frame_, WM_CLOSE, 0, 0); break;
    case ID_ABORT:
        if (ed_)
            queue_key_code(ed_->loop.abort_key);
        break;
    case ID_ABOUT:
        mark();
        about_dialog();
        break;
    default:
        direct = false;
        break;
    }
    if (!direct) {
        if (!quiescent())
            return true;
        direct = id == ID_CASCADE || id == ID_TILE_H || id == ID_TILE_V || id == ID_ARRANGE || id == ID_NORMALIZE ||
                 id == ID_FONT || id == ID_MODE || id == ID_GLOBAL_MODE;
        if (direct)
            mark();
        switch (id) {
        case ID_CASCADE: SendMessageW(mdi_client_, WM_MDICASCADE, 0, 0); break;
        case ID_TILE_H: SendMessageW(mdi_client_, WM_MDITILE, 0, 0); break;
        case ID_TILE_V: SendMessageW(mdi_client_, WM_MDITILE, 1, 0); break;
        case ID_ARRANGE: SendMessageW(mdi_client_, WM_MDIICONARRANGE, 0, 0); break;
        case ID_NORMALIZE:
            if (Screen* s = ed_->current_screen()) {
                int rows = s->rows, cols = s->cols;
                if (CommandFunction fn = find_command("change-screen-size"))
                    fn(*ed_, true, rows);
                if (CommandFunction fn = find_command("change-screen-width"))
                    fn(*ed_, true, cols);
                screen_resize(*ed_, *s);
                update_display(*ed_, 0);
            }
            break;
        case ID_FONT: choose_screen_font(); break;
        case ID_MODE:
        case ID_GLOBAL_MODE:
            modes_dialog(id == ID_GLOBAL_MODE);
            mark_all_mode_lines(*ed_);
            update_display(*ed_, 0);
            break;
        default: break;
        }
    }
    if (!direct) {
        if (id >= 0xE000)
            return false; // the window list activates a screen window
        queue_menu_key(id);
        return true;
    }
    mark();
    return true;
}

bool WinHost::open_menu_bar(Editor&)
{
    // As F10 alone does in a window's frame: the menu bar takes the keys.
    return frame_ && PostMessageW(frame_, WM_SYSCOMMAND, SC_KEYMENU, 0);
}

Status WinHost::run_menu_command(Editor& ed, bool f, int n)
{
    int id = ((ed.vars.xpos & 0xff) << 8) | (ed.vars.ypos & 0xff);
    if (id == ID_NOTHING)
        return Status::True;
    if (id >= 0x800 && id < 0x800 + static_cast<int>(menu_bindings_.size())) {
        const MenuBinding& m = menu_bindings_[static_cast<size_t>(id - 0x800)];
        if (m.kind == 0)
            return Status::BadMenu;
        KeyBinding b;
        b.kind = m.procedure ? BIND_PROCEDURE : BIND_COMMAND;
        b.command = m.command;
        b.procedure = m.procedure;
        if (m.procedure)
            return execute_binding(ed, b, false, f ? n : 1);
        return m.command(ed, f, n);
    }
    if (id >= ID_HELP_INDEX && id <= ID_HELP_LAST) {
        // The help file of the editor itself, read-only at the section.
        static constexpr const char* headings[] = {"", "How keys are written", "Every command", "The macro language"};
        return help_at_heading(headings[id - ID_HELP_INDEX]);
    }
    if (const char* name = menu_command_of(id))
        if (CommandFunction fn = find_command(name))
            return fn(ed, f, n);
    return Status::BadMenu;
}

Status WinHost::help_at_heading(const std::string& heading)
{
    CommandFunction help = find_command("help");
    if (!ed_ || !help)
        return Status::False;
    if (Status s = help(*ed_, false, 1); s != Status::True)
        return s;
    Buffer* b = ed_->current_buffer();
    TextWindow* w = ed_->current_window();
    Line* at = b->first_line();
    if (!heading.empty())
        for (Line* lp = b->first_line(); lp != b->header; lp = lp->next)
            if (lp->str() == heading) {
                at = lp;
                break;
            }
    w->dot_line = at;
    w->dot_offset = 0;
    w->top_line = at;
    w->flags |= WIN_HARD | WIN_MOVE;
    return Status::True;
}

namespace {

// The identity of the item at pos: its id, 0 for a separator, and for a
// popup 0x1000 plus the identity of its first item.
int menu_identity(HMENU menu, int pos)
{
    MENUITEMINFOA mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(pos), TRUE, &mi))
        return 0;
    // The identity follows the first item, so putting another item first in a popup of MENU
    // changes it, and a POPUP_ constant must follow. It adds up over levels: the Miscellaneous
    // popup begins with the Key bindings popup, which begins with 208, giving 0x1000 + 0x1000 +
    // 208. An empty popup is 0x1000.
    if (mi.hSubMenu)
        return 0x1000 + (GetMenuItemCount(mi.hSubMenu) > 0 ? menu_identity(mi.hSubMenu, 0) : 0);
    if (mi.fType & MFT_SEPARATOR)
        return 0;
    return static_cast<int>(mi.wID);
}

// The popup below menu (itself included) holding an item of identity c, at *pos.
HMENU popup_holding(HMENU menu, int c, int* pos)
{
    // The whole level is checked before any popup is entered, so an item in this menu wins over
    // one of the same identity further down. *pos is written only when the item is found.
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (menu_identity(menu, i) == c) {
            *pos = i;
            return menu;
        }
    for (int i = 0; i < count; ++i)
        if (HMENU sub = GetSubMenu(menu, i))
            if (HMENU found = popup_holding(sub, c, pos))
                return found;
    return nullptr;
}

} // namespace

// Whether the item of identity c can be used now; the items that can always
// be used are handled before.
bool WinHost::menu_item_usable(int c) const
{
    return kavro::menu_item_usable(*ed_, c, IsClipboardFormatAvailable(CF_TEXT) != 0);
}

void WinHost::prepare_popup(HMENU popup, LPARAM lp)
{
    if (HIWORD(lp) || !ed_)
        return; // the system menu
    Editor& ed = *ed_;
    auto text_of = [&](CommandFunction fn) { return key_menu_text(menu_key_of(ed, fn, nullptr), "", ""); };
    std::string ctlx = text_of(find_command("ctlx-prefix"));
    std::string meta = text_of(find_command("meta-prefix"));
    bool idle = quiescent();
    int count = GetMenuItemCount(popup);
    for (int pos = 0; pos < count; ++pos) {
        int c = menu_identity(popup, pos);
        if (c == 0)
            continue; // a separator
        bool is_popup = c >= 0x1000;
        CommandFunction fn = nullptr;
        Buffer* proc = nullptr;
        if (c >= 0x800 && c < 0x800 + static_cast<int>(menu_bindings_.size())) {
            fn = menu_bindings_[static_cast<size_t>(c - 0x800)].command;
            proc = menu_bindings_[static_cast<size_t>(c - 0x800)].procedure;
        } else if (const char* name = is_popup ? nullptr : menu_command_of(c)) {
            fn = find_command(name);
        }
        if (fn || proc) {
            wchar_t buf[64] = {};
            GetMenuStringW(popup, static_cast<UINT>(pos), buf, 51, MF_BYPOSITION);
            std::string shown = to_utf8(buf);
            std::string text = shown;
            text = text.substr(0, text.find('\t'));
            std::string key = key_menu_text(menu_key_of(ed, fn, proc), ctlx, meta);
            std::string want = key.empty() || text.size() + 1 + key.size() > 51 ? text : text + "\t" + key;
            if (want != shown)
                ModifyMenuW(popup, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING, static_cast<UINT_PTR>(c),
                            to_wide(want).c_str());
        }
        bool enable = idle ? menu_item_usable(c) : menu_always_enabled(c);
        EnableMenuItem(popup, static_cast<UINT>(pos), MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
    }
}

// The test hook behind the registered message "Kavrowrite:MenuProbe": the
// popup holding the item of identity c is prepared as when it opens, and the
// answer is 1 when the item is enabled, 2 when it is greyed, 0 when there is
// no such item.
int WinHost::probe_menu(int c)
{
    HMENU bar = frame_ ? GetMenu(frame_) : nullptr;
    int pos = -1;
    HMENU popup = bar ? popup_holding(bar, c, &pos) : nullptr;
    if (!popup)
        return 0;
    // The bar itself is not prepared, since preparation belongs to the opening of a popup; an item
    // directly on the bar is reported in the state it has.
    if (popup != bar)
        prepare_popup(popup, 0);
    return (GetMenuState(popup, static_cast<UINT>(pos), MF_BYPOSITION) & MF_GRAYED) ? 2 : 1;
}

} // namespace kavro
