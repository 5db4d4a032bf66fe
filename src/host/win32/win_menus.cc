// The frame's menu bar: items that run a command queue a menu key, so that
// the command runs through the command loop like any key; a few items are
// carried out by the host. Before a popup opens its items show the keys
// bound to their commands and are greyed when they cannot be used.
#include <algorithm>
#include <cstring>

#include "editor/bindings.h"
#include "text/text_store.h"
#include "display/display.h"
#include "host/win32/win_host.h"

namespace kavro {

namespace {

// One entry of the menu bar: depth 0 is a popup of the bar, deeper entries
// belong to the last popup one level up. A null command with id 0 is a
// popup, the text "-" a separator, a null command with an id a host action.
struct MenuItem {
    int depth;
    const char* text;
    int id;
    const char* command;
};

constexpr int ID_NOTHING = 1023;
constexpr int ID_MODE = 48, ID_GLOBAL_MODE = 49, ID_EXIT = 51, ID_ABORT = 189;
constexpr int ID_NORMALIZE = 259, ID_FONT = 260, ID_CASCADE = 272, ID_TILE_H = 273, ID_TILE_V = 274, ID_ARRANGE = 275;
constexpr int ID_HELP_INDEX = 288, ID_HELP_LAST = 291, ID_ABOUT = 296;
// The identities of the popups that have rules of their own: 0x1000 plus the id of their first item.
constexpr int POPUP_WINDOW_SIZE = 0x1000 + 45, POPUP_CLIPBOARD = 0x1000 + 1104, POPUP_REGION = 0x1000 + 1111;

constexpr MenuItem MENU[] = {
    {0, "&File", 0, nullptr},
    {1, "&Open...", 16, "find-file"},
    {1, "&View...", 18, "view-file"},
    {1, "&Insert...", 1043, "insert-file"},
    {1, "&Read over...", 21, "read-file"},
    {1, "Re&name...", 22, "change-file-name"},
    {1, "-", 0, nullptr},
    {1, "&Save", 23, "save-file"},
    {1, "Save &As...", 24, "write-file"},
    {1, "A&ppend...", 1044, "append-file"},
    {1, "-", 0, nullptr},
    {1, "Encr&yption key :", 25, "set-encryption-key"},
    {1, "-", 0, nullptr},
    {1, "&Buffer", 0, nullptr},
    {2, "&Next", 27, "next-buffer"},
    {2, "&Select :", 28, "select-buffer"},
    {2, "&Unmark", 1053, "unmark-buffer"},
    {2, "&Rename :", 30, "name-buffer"},
    {2, "&Delete :", 32, "delete-buffer"},
    {2, "-", 0, nullptr},
    {2, "Narrow to &region", 33, "narrow-to-region"},
    {2, "&Widen from region", 34, "widen-from-region"},
    {2, "-", 0, nullptr},
    {2, "&List", 35, "list-buffers"},
    {1, "&Window", 0, nullptr},
    {2, "&Split", 36, "split-current-window"},
    {2, "&Delete", 37, "delete-window"},
    {2, "Delete &others", 38, "delete-other-windows"},
    {2, "&Next", 39, "next-window"},
    {2, "&Previous", 40, "previous-window"},
    {2, "Scrol&l", 0, nullptr},
    {3, "= &Up", 41, "move-window-up"},
    {3, "= &Down", 42, "move-window-down"},
    {3, "= Next u&p", 43, "scroll-next-up"},
    {3, "= Next d&own", 44, "scroll-next-down"},
    {2, "Si&ze", 0, nullptr},
    {3, "= &Grow", 45, "grow-window"},
    {3, "= &Shrink", 46, "shrink-window"},
    {3, "= &Height", 47, "resize-window"},
    {1, "&Mode...", ID_MODE, nullptr},
    {1, "&Global mode...", ID_GLOBAL_MODE, nullptr},
    {1, "-", 0, nullptr},
    {1, "Save + &exit", 50, "quick-exit"},
    {1, "E&xit", ID_EXIT, nullptr},
    {0, "&Edit", 0, nullptr},
    {1, "&Undo", 1134, "undo"},
    {1, "&Clipboard", 0, nullptr},
    {2, "Cu&t region", 1104, "cut-region"},
    {2, "&Copy region", 81, "clip-region"},
    {2, "&Paste", 1106, "insert-clip"},
    {1, "&Mark", 0, nullptr},
    {2, "&Set", 83, "set-mark"},
    {2, "&Remove", 84, "remove-mark"},
    {2, "&Exchange", 85, "exchange-point-and-mark"},
    {1, "&Yank", 1110, "yank"},
    {1, "-", 0, nullptr},
    {1, "&Region", 0, nullptr},
    {2, "&Kill", 1111, "kill-region"},
    {2, "&Copy", 88, "copy-region"},
    {2, "-", 0, nullptr},
    {2, "&Upper case", 1113, "case-region-upper"},
    {2, "&Lower case", 1114, "case-region-lower"},
    {2, "-", 0, nullptr},
    {2, "&Entab", 1115, "entab-region"},
    {2, "&Detab", 1116, "detab-region"},
    {2, "&Trim", 1117, "trim-region"},
    {2, "&Indent", 1118, "indent-region"},
    {2, "&Undent", 1119, "undent-region"},
    {2, "-", 0, nullptr},
    {2, "Count &words", 107, "count-words"},
    {1, "Paragrap&h", 0, nullptr},
    {2, "&Kill", 1121, "kill-paragraph"},
    {2, "&Fill", 1120, "fill-paragraph"},
    {1, "&Line", 0, nullptr},
    {2, "&Kill to end", 1122, "kill-to-end-of-line"},
    {2, "&Open", 1123, "open-line"},
    {1, "&Word", 0, nullptr},
    {2, "Kill &next", 1124, "delete-next-word"},
    {2, "Kill &previous", 1125, "delete-previous-word"},
    {2, "-", 0, nullptr},
    {2, "&Capitalize", 1126, "case-word-capitalize"},
    {2, "&Lower case", 1127, "case-word-lower"},
    {2, "&Upper case", 1128, "case-word-upper"},
    {1, "-", 0, nullptr},
    {1, "Delete &blank lines", 1129, "delete-blank-lines"},
    {1, "&Transpose characters", 1130, "transpose-characters"},
    {1, "T&ab", 1132, "handle-tab"},
    {1, "&Quote", 1133, "quote-character"},
    {0, "&Search", 0, nullptr},
    {1, "Search &forward :", 128, "search-forward"},
    {1, "Search &backward :", 129, "search-reverse"},
    {1, "Hunt f&orward", 130, "hunt-forward"},
    {1, "Hunt b&ackward", 131, "hunt-backward"},
    {1, "&Incremental search :", 132, "incremental-search"},
    {1, "Re&verse incremental :", 133, "reverse-incremental-search"},
    {1, "-", 0, nullptr},
    {1, "&Replace :", 1158, "replace-string"},
    {1, "&Query Replace :", 1159, "query-replace-string"},
    {1, "-", 0, nullptr},
    {1, "&Goto", 0, nullptr},
    {2, "&Mark", 136, "goto-mark"},
    {2, "&Line", 137, "goto-line"},
    {2, "Matching &Fence", 138, "goto-matching-fence"},
    {2, "&Beginning of file", 139, "beginning-of-file"},
    {2, "&End of file", 140, "end-of-file"},
    {1, "&Page", 0, nullptr},
    {2, "&Next", 141, "next-page"},
    {2, "&Previous", 142, "previous-page"},
    {1, "Paragrap&h", 0, nullptr},
    {2, "&Next", 143, "next-paragraph"},
    {2, "&Previous", 144, "previous-paragraph"},
    {1, "&Line", 0, nullptr},
    {2, "&Next", 145, "next-line"},
    {2, "&Previous", 146, "previous-line"},
    {2, "&Beginning of", 147, "beginning-of-line"},
    {2, "&End of", 148, "end-of-line"},
    {1, "&Word", 0, nullptr},
    {2, "&Next", 149, "next-word"},
    {2, "&Previous", 150, "previous-word"},
    {2, "&End of", 151, "end-of-word"},
    {0, "E&xecute", 0, nullptr},
    {1, "&Windows program :", 176, "execute-program"},
    {1, "Shell &program :", 178, "shell-command"},
    {1, "Pipe-&in :", 179, "pipe-command"},
    {1, "&Filter :", 1204, "filter-buffer"},
    {1, "&Shell", 177, "i-shell"},
    {1, "-", 0, nullptr},
    {1, "&KAVRO command", 0, nullptr},
    {2, "&Named command :", 184, "execute-named-command"},
    {2, "&Command line :", 185, "execute-command-line"},
    {2, "&Procedure :", 186, "run"},
    {2, "&Buffer :", 187, "execute-buffer"},
    {2, "&File...", 188, "source"},
    {1, "&Keyboard macro", 0, nullptr},
    {2, "&Play", 181, "execute-macro"},
    {2, "&Start recording", 182, "begin-macro"},
    {2, "&End recording", 183, "end-macro"},
    {1, "&Abort command", ID_ABORT, nullptr},
    {0, "&Miscellaneous", 0, nullptr},
    {1, "&Key bindings", 0, nullptr},
    {2, "Bind to &Command :", 208, "bind-to-key"},
    {2, "Bind to &Macro :", 209, "macro-to-key"},
    {2, "&Unbind :", 210, "unbind-key"},
    {2, "-", 0, nullptr},
    {2, "&Describe key :", 211, "describe-key"},
    {2, "&List", 293, "describe-bindings"},
    {1, "&Menu bindings", 0, nullptr},
    {2, "Bind to &Command :", 192, "bind-to-menu"},
    {2, "Bind to &Macro :", 193, "macro-to-menu"},
    {2, "&Unbind :", 194, "unbind-menu"},
    {1, "&Variable", 0, nullptr},
    {2, "&Set :", 212, "set"},
    {2, "&Display :", 213, "display"},
    {2, "-", 0, nullptr},
    {2, "&List", 214, "describe-variables"},
    {1, "-", 0, nullptr},
    {1, "Show &position", 218, "buffer-position"},
    {0, "S&creen", 0, nullptr},
    {1, "&Cascade", ID_CASCADE, nullptr},
    {1, "&Tile", 0, nullptr},
    {2, "&Horizontally", ID_TILE_H, nullptr},
    {2, "&Vertically", ID_TILE_V, nullptr},
    {1, "&Arrange Icons", ID_ARRANGE, nullptr},
    {1, "-", 0, nullptr},
    {1, "&Open :", 256, "find-screen"},
    {1, "Re&name :", 261, "rename-screen"},
    {1, "Si&ze", 0, nullptr},
    {2, "= &Height", 257, "change-screen-size"},
    {2, "= &Width", 258, "change-screen-width"},
    {2, "&Normalize", ID_NORMALIZE, nullptr},
    {1, "&Font...", ID_FONT, nullptr},
    {0, "&Help", 0, nullptr},
    {1, "&Index", ID_HELP_INDEX, nullptr},
    {1, "&Keyboard", 289, nullptr},
    {1, "&Commands", 290, nullptr},
    {1, "&Procedures", ID_HELP_LAST, nullptr},
    {1, "-", 0, nullptr},
    {1, "&List", 0, nullptr},
    {2, "&Key bindings", 293, "describe-bindings"},
    {2, "&Functions", 294, "describe-functions"},
    {2, "&Variables", 214, "describe-variables"},
    {2, "&Buffers", 35, "list-buffers"},
    {1, "Apr&opos :", 295, "apropos"},
    {1, "&Describe key :", 211, "describe-key"},
    {1, "Display &variable :", 213, "display"},
    {1, "-", 0, nullptr},
    {1, "&About...", ID_ABOUT, nullptr},
};

// The command of a menu id, null when the id shows none.
const char* command_of(int id)
{
    for (const MenuItem& m : MENU)
        if (m.id == id && m.command)
            return m.command;
    return nullptr;
}

// The first key bound to fn (or to the procedure) that is not a mouse key, 0 when none.
int key_of(const Editor& ed, CommandFunction fn, const Buffer* proc)
{
    if (!fn && !proc)
        return 0;
    for (const KeyBinding& b : ed.bindings.table) {
        if (b.kind == BIND_NONE)
            break;
        bool same = proc ? (b.kind == BIND_PROCEDURE && b.procedure == proc) : (b.kind == BIND_COMMAND && b.command == fn);
        if (same && !(b.code & KEY_MOUSE))
            return static_cast<uint16_t>(b.code);
    }
    return 0;
}

bool always_enabled(int id)
{
    return id == ID_EXIT || id == ID_ABORT || id == ID_ABOUT;
}

} // namespace

HMENU WinHost::build_menu_bar()
{
    HMENU bar = CreateMenu();
    if (!bar)
        return nullptr;
    HMENU stack[8] = {bar};
    for (const MenuItem& m : MENU) {
        HMENU into = stack[m.depth];
        if (!into)
            continue;
        if (std::strcmp(m.text, "-") == 0) {
            AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
        } else if (m.id == 0) {
            HMENU popup = CreatePopupMenu();
            AppendMenuA(into, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), m.text);
            stack[m.depth + 1] = popup;
            if (m.depth == 0 && std::strcmp(m.text, "S&creen") == 0)
                window_menu_ = popup;
        } else {
            AppendMenuA(into, MF_STRING, static_cast<UINT_PTR>(m.id), m.text);
        }
    }
    return bar;
}

void WinHost::queue_menu_key(int id)
{
    if (queue_room(5))
        queue_bytes(mouse_bytes_for((KEY_MOUSE | KEY_SPEC) >> 8, (id >> 8) & 0xff, id & 0xff, 'm'));
}

void WinHost::queue_key_code(int k)
{
    if (!queue_room(5))
        return;
    int mods = (k >> 8) & 0xff;
    std::string b;
    if (mods) {
        b += '\0';
        b += static_cast<char>(mods);
        if (k & KEY_MOUSE)
            b += "\x01\x01";
    }
    b += static_cast<char>(k & 0xff);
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
    case ID_EXIT: PostMessageA(frame_, WM_CLOSE, 0, 0); break;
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
        case ID_CASCADE: SendMessageA(mdi_client_, WM_MDICASCADE, 0, 0); break;
        case ID_TILE_H: SendMessageA(mdi_client_, WM_MDITILE, 0, 0); break;
        case ID_TILE_V: SendMessageA(mdi_client_, WM_MDITILE, 1, 0); break;
        case ID_ARRANGE: SendMessageA(mdi_client_, WM_MDIICONARRANGE, 0, 0); break;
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
    if (const char* name = command_of(id))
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
    if (mi.hSubMenu)
        return 0x1000 + (GetMenuItemCount(mi.hSubMenu) > 0 ? menu_identity(mi.hSubMenu, 0) : 0);
    if (mi.fType & MFT_SEPARATOR)
        return 0;
    return static_cast<int>(mi.wID);
}

// The popup below menu (itself included) holding an item of identity c, at *pos.
HMENU popup_holding(HMENU menu, int c, int* pos)
{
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
    Editor& ed = *ed_;
    Buffer* b = ed.current_buffer();
    TextWindow* tw = ed.current_window();
    bool mark0 = tw && tw->mark_lines[0];
    bool several_windows = ed.store.window_list && ed.store.window_list->next;
    bool usable = true;
    switch (c) {
    case 27:
    case 28:
    case 32: usable = next_visible_buffer(ed) != nullptr; break;
    case 23:
    case 1053: usable = b && (b->flags & BUF_CHANGED); break;
    case 34: usable = b && (b->flags & BUF_NARROWED); break;
    case 37:
    case 38:
    case 39:
    case 40:
    case 43:
    case 44:
    case POPUP_WINDOW_SIZE: usable = several_windows; break;
    case 81:
    case 1104:
    case POPUP_REGION: usable = mark0; break;
    case POPUP_CLIPBOARD: usable = mark0 || IsClipboardFormatAvailable(CF_TEXT); break;
    case 1106: usable = IsClipboardFormatAvailable(CF_TEXT) != 0; break;
    case 84:
    case 85:
    case 136:
        usable = tw && std::any_of(tw->mark_lines.begin(), tw->mark_lines.begin() + 10,
                                   [](const Line* l) { return l != nullptr; });
        break;
    case 130:
    case 131: usable = !ed.search.pattern.empty(); break;
    case 1110: usable = ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)].first_chunk != nullptr; break;
    case 1134: usable = b && b->undo_count > 0; break;
    default: break;
    }
    if (c < 0x1000 && (c & 0x400) && b && (b->modes & MODE_VIEW))
        usable = false;
    return usable;
}

void WinHost::prepare_popup(HMENU popup, LPARAM lp)
{
    if (HIWORD(lp) || !ed_)
        return; // the system menu
    Editor& ed = *ed_;
    auto text_of = [&](CommandFunction fn) { return key_menu_text(key_of(ed, fn, nullptr), "", ""); };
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
        } else if (const char* name = is_popup ? nullptr : command_of(c)) {
            fn = find_command(name);
        }
        if (fn || proc) {
            char buf[64] = {};
            GetMenuStringA(popup, static_cast<UINT>(pos), buf, 51, MF_BYPOSITION);
            std::string text(buf);
            text = text.substr(0, text.find('\t'));
            std::string key = key_menu_text(key_of(ed, fn, proc), ctlx, meta);
            std::string want = key.empty() || text.size() + 1 + key.size() > 51 ? text : text + "\t" + key;
            if (want != buf)
                ModifyMenuA(popup, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING, static_cast<UINT_PTR>(c),
                            want.c_str());
        }
        bool enable = idle ? menu_item_usable(c) : always_enabled(c);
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
    if (popup != bar)
        prepare_popup(popup, 0);
    return (GetMenuState(popup, static_cast<UINT>(pos), MF_BYPOSITION) & MF_GRAYED) ? 2 : 1;
}

} // namespace kavro
