// Menu bindings: items added to the menu bar or its popups at a menu path,
// bound to a command or a procedure, and items removed again.
#include <cstdlib>
#include <cstring>

#include "app/menu_tree.h"
#include "editor/message_line.h"
#include "host/win32/win_host.h"

namespace kavro {

namespace {

// A slot of menu_bindings_ with kind 0 is free. These two values mark it as taken, so neither may
// be zero.
constexpr uint16_t MENU_COMMAND = 0x4000;
constexpr uint16_t MENU_PROCEDURE = 0x8000;
// The menu id of an added item is this base plus its slot in menu_bindings_, so slot 3 gives
// 0x803. run_menu_command and prepare_popup subtract the same 0x800 to get back to the slot, so
// the three must change together.
constexpr int FIRST_ADDED = 0x800;
constexpr int NESTING_MAX = MENU_NESTING_MAX;

using Component = MenuPathPart;

// The label is cut at the tab because prepare_popup writes the bound key after one, and a path has
// to match before and after that. The buffer holds 79 characters and a terminator; a longer label
// is compared in its shortened form.
std::string item_text(HMENU m, int pos)
{
    wchar_t buf[80] = {};
    GetMenuStringW(m, static_cast<UINT>(pos), buf, 80, MF_BYPOSITION);
    std::string t = to_utf8(buf);
    return t.substr(0, t.find('\t'));
}

// The position of the component's item in m, -1 when there is none.
int find_item(HMENU m, const Component& c, int from, int offset)
{
    int count = GetMenuItemCount(m);
    // An explicit position wins over searching, but a text given with it must match as well. The
    // offset skips the extra item a maximized window puts on the bar.
    if (c.pos >= 0) {
        int p = c.pos + offset;
        if (p < count && (c.text.empty() || item_text(m, p) == c.text))
            return p;
        return -1;
    }
    // The search starts at the cursor and wraps round, so among equal labels the nearest one from
    // there on is found. With 4 items and from 2 the order is 2, 3, 0, 1. An empty menu never
    // enters the loop and gives -1.
    int start = from < 0 ? 0 : from;
    for (int k = 0; k < count; ++k) {
        int p = (start + k) % count;
        if (item_text(m, p) == c.text)
            return p;
    }
    return -1;
}

} // namespace

// A maximized MDI child puts its system menu at position 0 of the frame's bar and moves the other
// items up by one. Positions counted in a path leave that item out, so callers add this offset at
// bar level.
int WinHost::bar_offset() const
{
    BOOL maximized = FALSE;
    SendMessageW(mdi_client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
    return maximized ? 1 : 0;
}

// Releases the slots of added items at any depth below menu. It has to run before the menu is
// deleted, while the ids can still be read. Built-in items have ids outside the range and are
// passed over.
void WinHost::free_added_items(HMENU menu)
{
    int count = GetMenuItemCount(menu);
    for (int p = 0; p < count; ++p) {
        if (HMENU sub = GetSubMenu(menu, p)) {
            free_added_items(sub);
            continue;
        }
        UINT id = GetMenuItemID(menu, p);
        if (id >= FIRST_ADDED && id < FIRST_ADDED + menu_bindings_.size())
            menu_bindings_[id - FIRST_ADDED] = MenuBinding{};
    }
}

Status WinHost::menu_bind(Editor& ed, CommandFunction fn, Buffer* procedure, const std::string& path)
{
    // The first free slot is looked up before the menu is touched, so a full table changes
    // nothing. The slot is not taken until the binding is stored at the end.
    size_t entry = 0;
    while (entry < menu_bindings_.size() && menu_bindings_[entry].kind != 0)
        ++entry;
    if (entry == menu_bindings_.size()) {
        message_write(ed, "Binding table FULL!");
        return Status::False;
    }
    bool from_bar = false;
    std::vector<Component> parts;
    if (!frame_ || !GetMenu(frame_) || !parse_menu_path(path, from_bar, parts)) {
        message_write(ed, "[Incorrect menu]");
        return Status::BadMenu;
    }
    // The walk moves a copy. menu_cursor_ is written back after success alone, so a failed path
    // leaves the cursor where it was.
    MenuCursor c = from_bar ? MenuCursor{} : menu_cursor_;
    size_t k = 0;
    // Walk the components that exist.
    for (; k < parts.size(); ++k) {
        // Level -1 is the bar itself and level 0 the first popup below it. Climbing further than
        // the bar stops at the bar.
        c.level = std::max(-1, c.level - parts[k].climb);
        HMENU m = cursor_menu(c);
        int p = find_item(m, parts[k], c.pos, c.level < 0 ? bar_offset() : 0);
        if (p < 0)
            break;
        HMENU sub = GetSubMenu(m, p);
        if (!parts[k].popup || !sub) {
            message_write(ed, "[Incorrect menu]"); // an existing item cannot be bound again
            return Status::BadMenu;
        }
        // The next write goes to stack[level + 1], so this test also keeps the index inside the
        // stack.
        if (c.level + 1 >= NESTING_MAX) {
            message_write(ed, "[Too many nested popup menus]");
            return Status::BadMenu;
        }
        c.stack[++c.level] = sub;
        c.pos = -1;
    }
    // Create the rest.
    bool bar_changed = false;
    // The first item inserted is remembered for undoing. Deleting a popup by position destroys
    // what is nested in it, so one DeleteMenu takes back a whole new branch.
    HMENU first_menu = nullptr;
    int first_pos = -1;
    bool made_separator = false;
    for (; k < parts.size(); ++k) {
        const Component& part = parts[k];
        if (k > 0 && part.climb > 0) {
            message_write(ed, "[Incorrect menu]");
            if (first_menu)
                DeleteMenu(first_menu, static_cast<UINT>(first_pos), MF_BYPOSITION);
            return Status::BadMenu;
        }
        c.level = std::max(-1, c.level - part.climb);
        HMENU m = cursor_menu(c);
        int offset = c.level < 0 ? bar_offset() : 0;
        // An explicit position comes first, then the place after the cursor, then the end. With
        // the cursor at 2 the item goes to 3; with no cursor in a menu of 5 items it goes to 5,
        // which appends.
        int at = part.pos >= 0 ? part.pos + offset : (c.pos >= 0 ? c.pos + 1 : GetMenuItemCount(m));
        BOOL ok;
        HMENU sub = nullptr;
        if (part.popup) {
            if (c.level + 1 >= NESTING_MAX) {
                message_write(ed, "[Too many nested popup menus]");
                ok = FALSE;
            } else if (!(sub = CreatePopupMenu())) {
                message_write(ed, "[Lack of resources]");
                ok = FALSE;
            } else {
                ok = InsertMenuW(m, static_cast<UINT>(at), MF_BYPOSITION | MF_POPUP | MF_STRING,
                                 reinterpret_cast<UINT_PTR>(sub), to_wide(part.text).c_str());
                if (!ok) {
                    // A popup belongs to its parent menu once inserted. This one was not, so it
                    // has to be destroyed here.
                    DestroyMenu(sub);
                    message_write(ed, "[Lack of resources]");
                }
            }
        } else if (part.text == "-") {
            made_separator = true;
            ok = InsertMenuW(m, static_cast<UINT>(at), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        } else {
            ok = InsertMenuW(m, static_cast<UINT>(at), MF_BYPOSITION | MF_STRING,
                             static_cast<UINT_PTR>(FIRST_ADDED + entry), to_wide(part.text).c_str());
        }
        if (!ok) {
            if (first_menu) // a failed binding leaves the menu as it was
                DeleteMenu(first_menu, static_cast<UINT>(first_pos), MF_BYPOSITION);
            if (!part.popup)
                message_write(ed, "[Lack of resources]");
            return part.popup ? Status::Abort : Status::False;
        }
        if (!first_menu) {
            first_menu = m;
            // Windows appends when the position lies past the end, so the real position is the
            // smaller one: asking for 9 in a menu that now has 4 items gives 3.
            first_pos = std::min(at, GetMenuItemCount(m) - 1);
        }
        if (c.level < 0)
            bar_changed = true;
        c.pos = std::min(at, GetMenuItemCount(m) - 1);
        if (sub) {
            c.stack[++c.level] = sub;
            c.pos = -1;
        }
    }
    if (!first_menu) { // every component existed and named popups
        message_write(ed, "[Incorrect menu]");
        return Status::BadMenu;
    }
    menu_cursor_ = c;
    // A path that created a separator stores no binding, and the slot found above stays free.
    if (!made_separator)
        menu_bindings_[entry] = MenuBinding{procedure ? MENU_PROCEDURE : MENU_COMMAND, fn, procedure};
    if (bar_changed)
        DrawMenuBar(frame_);
    return Status::True;
}

Status WinHost::menu_unbind(Editor& ed, const std::string& path)
{
    bool from_bar = false;
    std::vector<Component> parts;
    if (!frame_ || !GetMenu(frame_) || !parse_menu_path(path, from_bar, parts)) {
        message_write(ed, "[Incorrect menu]");
        return Status::False;
    }
    MenuCursor c = from_bar ? MenuCursor{} : menu_cursor_;
    for (size_t k = 0; k < parts.size(); ++k) {
        c.level = std::max(-1, c.level - parts[k].climb);
        HMENU m = cursor_menu(c);
        int p = find_item(m, parts[k], c.pos, c.level < 0 ? bar_offset() : 0);
        HMENU sub = p >= 0 ? GetSubMenu(m, p) : nullptr;
        // Components before the last must be popups that can be entered; the last may be a popup
        // or a plain item.
        if (p < 0 || (k + 1 < parts.size() && (!sub || c.level + 1 >= NESTING_MAX))) {
            message_write(ed, "[Incorrect menu]");
            return Status::False;
        }
        if (k + 1 < parts.size()) {
            c.stack[++c.level] = sub;
            c.pos = -1;
            continue;
        }
        if (sub) {
            free_added_items(sub);
        } else {
            UINT id = GetMenuItemID(m, p);
            if (id >= FIRST_ADDED && id < FIRST_ADDED + menu_bindings_.size())
                menu_bindings_[id - FIRST_ADDED] = MenuBinding{};
        }
        DeleteMenu(m, static_cast<UINT>(p), MF_BYPOSITION);
        // The cursor rests on the item that moved into the gap. Removing position 3 of 4 items
        // leaves 3, so it becomes 2; emptying the menu gives -1.
        c.pos = std::max(-1, std::min(p, GetMenuItemCount(m) - 1));
        menu_cursor_ = c;
        if (c.level < 0)
            DrawMenuBar(frame_);
        return Status::True;
    }
    // Reached when the path had no components, since the last component always returns from the
    // loop.
    message_write(ed, "[Incorrect menu]");
    return Status::False;
}

} // namespace kavro
