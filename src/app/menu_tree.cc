// The menus of the menu bar, their greying rule and menu paths, for every host.
#include "app/menu_tree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/message_line.h"
#include "text/text_store.h"

namespace kavro {

namespace {

// The identities of the popups that have rules of their own: 0x1000 plus the id of their first item.
constexpr int POPUP_WINDOW_SIZE = MENU_POPUP + 45, POPUP_CLIPBOARD = MENU_POPUP + 1104, POPUP_REGION = MENU_POPUP + 1111;
// The longest text of one path component, counted without its '<' signs, its '@' position and its
// '>'.
constexpr int COMPONENT_MAX = 48;

// The order matters: an entry belongs to the nearest earlier one that is one level less deep, so
// moving a line can move it to another menu. Id 0 stands for a separator when the text is "-",
// else for a popup. Where the command is null, the name in the last field is the one the
// terminal's tree uses. An id with bit 0x400 set, such as 1043 (0x413), is greyed in view mode.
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
    {1, "&Mode...", MENU_ID_MODE, nullptr, MENU_BOTH, "add-mode"},
    {1, "&Global mode...", MENU_ID_GLOBAL_MODE, nullptr, MENU_BOTH, "add-global-mode"},
    {1, "-", 0, nullptr},
    {1, "Save + &exit", 50, "quick-exit"},
    {1, "E&xit", MENU_ID_EXIT, nullptr, MENU_BOTH, "exit-kavro"},
    {1, "S&uspend", 52, "suspend-kavro", MENU_TERMINAL},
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
    {1, "&Abort command", MENU_ID_ABORT, nullptr, MENU_BOTH, "abort-command"},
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
    {1, "&Cascade", MENU_ID_CASCADE, nullptr, MENU_WINDOWS},
    {1, "&Tile", 0, nullptr, MENU_WINDOWS},
    {2, "&Horizontally", MENU_ID_TILE_H, nullptr, MENU_WINDOWS},
    {2, "&Vertically", MENU_ID_TILE_V, nullptr, MENU_WINDOWS},
    {1, "&Arrange Icons", MENU_ID_ARRANGE, nullptr, MENU_WINDOWS},
    {1, "-", 0, nullptr, MENU_WINDOWS},
    {1, "&Open :", 256, "find-screen"},
    {1, "Re&name :", 261, "rename-screen"},
    {1, "Si&ze", 0, nullptr},
    {2, "= &Height", 257, "change-screen-size"},
    {2, "= &Width", 258, "change-screen-width"},
    {2, "&Normalize", MENU_ID_NORMALIZE, nullptr, MENU_WINDOWS},
    {1, "&Font...", MENU_ID_FONT, nullptr, MENU_WINDOWS},
    {0, "&Help", 0, nullptr},
    {1, "&Index", MENU_ID_HELP_INDEX, nullptr, MENU_BOTH, "help"},
    {1, "&Keyboard", 289, nullptr, MENU_WINDOWS},
    {1, "&Commands", 290, nullptr, MENU_WINDOWS},
    {1, "&Procedures", MENU_ID_HELP_LAST, nullptr, MENU_WINDOWS},
    {1, "-", 0, nullptr},
    {1, "&List", 0, nullptr},
    {2, "&Key bindings", 293, "describe-bindings"},
    {2, "&Functions", 294, "describe-functions"},
    {2, "&Variables", 214, "describe-variables"},
    {2, "&Buffers", 35, "list-buffers"},
    {1, "Apr&opos :", 295, "apropos"},
    {1, "&Describe key :", 211, "describe-key"},
    {1, "Display &variable :", 213, "display"},
    {1, "-", 0, nullptr, MENU_WINDOWS},
    {1, "&About...", MENU_ID_ABOUT, nullptr, MENU_WINDOWS},
};

} // namespace

// Gives the whole table, entries of every host included, so a caller has to look at hosts itself.
// The array is static, so the span stays valid for the whole run.
std::span<const MenuItem> menu_items() { return MENU; }

// Gives the name from the first entry that has both the id and a command. An entry with just a
// terminal name does not count, and id 0 gives null, since separators and popups have no command.
// Ids that stand in the table twice, such as 211 and 293, carry the same command both times, so
// the first match is enough.
const char* menu_command_of(int id)
{
    for (const MenuItem& m : MENU)
        if (m.id == id && m.command)
            return m.command;
    return nullptr;
}

// Looks for the first key in table order that is bound to proc, or to fn when proc is null; proc
// wins when both are given. Mouse bindings are passed over, and 0 means that no key was found.
int menu_key_of(const Editor& ed, CommandFunction fn, const Buffer* proc)
{
    // Without this test a null fn would be compared with the table and could match a command
    // binding that holds no function.
    if (!fn && !proc)
        return 0;
    for (const KeyBinding& b : ed.bindings.table) {
        // The first unused entry ends the table, so the bindings must stand without gaps.
        if (b.kind == BIND_NONE)
            break;
        bool same = proc ? (b.kind == BIND_PROCEDURE && b.procedure == proc) : (b.kind == BIND_COMMAND && b.command == fn);
        if (same && !(b.code & KEY_MOUSE))
            return static_cast<uint16_t>(b.code);
    }
    return 0;
}

// The drawn menus ask this before menu_item_usable, so these ids can be chosen whatever state the
// buffer, marks and windows are in.
bool menu_always_enabled(int id)
{
    // The help items run through the command loop like any other command
    // item, and are greyed with them during a prompt.
    return id == MENU_ID_EXIT || id == MENU_ID_ABORT || id == MENU_ID_ABOUT;
}

// Starts from usable and lets the switch take that back for ids that need some state; an id
// without a case stays usable. For a popup, c is its value from menu_node_identity, which is how
// the POPUP_ cases grey a whole popup at once. A caller that cannot look into the clipboard passes
// clipboard_text as true.
bool menu_item_usable(Editor& ed, int c, bool clipboard_text)
{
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
    case POPUP_CLIPBOARD: usable = mark0 || clipboard_text; break;
    case 1106: usable = clipboard_text; break;
    case 84:
    case 85:
    case 136:
        // Any of the marks 0 to 9 will do here, whereas the region items above need mark 0 itself.
        usable = tw && std::any_of(tw->mark_lines.begin(), tw->mark_lines.begin() + 10,
                                   [](const Line* l) { return l != nullptr; });
        break;
    case 130:
    case 131: usable = !ed.search.pattern.empty(); break;
    // Only the kill ring's current slot counts, so Yank is greyed when that one is empty even if
    // others hold text.
    case 1110: usable = ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)].first_chunk != nullptr; break;
    case 1134: usable = b && b->undo_count > 0; break;
    default: break;
    }
    // This comes after the switch so that view mode greys an item its case allowed: Undo, 1134
    // (0x46E), is off there even with undo steps left. The MENU_POPUP bound keeps popups out,
    // because POPUP_REGION also has bit 0x400 set through its 1111 (0x457) and must still open for
    // its copy and count items.
    if (c < MENU_POPUP && (c & 0x400) && b && (b->modes & MODE_VIEW))
        usable = false;
    return usable;
}

// Cuts the path at each '>'. A '>' in front means that it starts at the bar, so ">&File>&Open..."
// sets from_bar and gives the popup part "&File" and the last part "&Open...". The parts are
// appended to out, which may already hold some of them when a later one is refused with false.
bool parse_menu_path(const std::string& path, bool& from_bar, std::vector<MenuPathPart>& out)
{
    size_t i = 0;
    from_bar = !path.empty() && path[0] == '>';
    if (from_bar)
        ++i;
    for (;;) {
        MenuPathPart c;
        // Only '<' signs in front of a part climb: "<<&Edit" gives climb 2 and the text "&Edit",
        // while a '<' further on stays in the text.
        while (i < path.size() && path[i] == '<') {
            ++c.climb;
            ++i;
        }
        size_t end = path.find('>', i);
        std::string part = path.substr(i, end == std::string::npos ? std::string::npos : end - i);
        size_t at = part.find('@');
        c.text = part.substr(0, at);
        if (at != std::string::npos) {
            std::string digits = part.substr(at + 1);
            // The limit of four digits keeps atoi within range, so the highest position is 9999.
            // An '@' with nothing or with other characters behind it refuses the whole path; so
            // does a second '@'.
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 4)
                return false;
            c.pos = std::atoi(digits.c_str());
        }
        if (c.text.size() > COMPONENT_MAX)
            return false;
        // Every part but the last has a '>' behind it, so popup is false for the last part alone.
        // A path that ends in '>' gets one more part with empty text, since substr at the very end
        // is valid. Thus out holds at least one part on success.
        c.popup = end != std::string::npos;
        out.push_back(c);
        if (end == std::string::npos)
            return true;
        i = end + 1;
    }
}

// ----- The terminal host's tree ---------------------------------------------

void build_menu_tree(Editor& ed)
{
    MenuState& ms = ed.menus;
    // The tree is made once, on first use. Later calls must leave it alone, or they would undo
    // what was bound and unbound since.
    if (ms.built)
        return;
    ms.built = true;
    ms.root = MenuNode{};
    ms.root.popup = true;
    // stack[d] is the node that takes the entries of depth d, with the bar at 0. A popup of depth
    // d fills stack[d + 1], so the table may not hold a popup deeper than 6.
    MenuNode* stack[8] = {&ms.root};
    int skip_below = -1; // the depth of a left-out popup whose entries are skipped
    for (const MenuItem& m : MENU) {
        // Everything deeper than a left-out popup goes with it. "&Tile" at depth 1 sets skip_below
        // to 1, its two entries at depth 2 are passed over, and "&Arrange Icons" at depth 1 ends
        // the skipping.
        if (skip_below >= 0 && m.depth > skip_below)
            continue;
        skip_below = -1;
        // Left out are the entries for MENU_WINDOWS alone and those with an id but no command name
        // to run here. A left-out separator sets skip_below too, which does no harm, as the entry
        // after it is not deeper.
        if (m.hosts == MENU_WINDOWS || (m.id && !m.command && !m.terminal)) {
            if (m.id == 0)
                skip_below = m.depth;
            continue;
        }
        MenuNode n;
        n.text = m.text;
        n.id = m.id;
        n.popup = m.id == 0 && std::strcmp(m.text, "-") != 0;
        if (const char* name = m.command ? m.command : m.terminal)
            n.command = find_command(name);
        std::vector<MenuNode>& into = stack[m.depth]->items;
        into.push_back(std::move(n));
        // The push may move the earlier siblings, so a pointer to one of them is stale now. That
        // is harmless, because deeper entries stand only under their own popup, which sets its
        // pointer here first. The ancestors on the stack do not move, as nothing is added to their
        // vectors meanwhile.
        if (into.back().popup)
            stack[m.depth + 1] = &into.back();
    }
}

// A popup has no id, so it is known by its first item: "Si&ze" under Window starts with 45 and
// gives MENU_POPUP + 45. The sum nests: "&Miscellaneous" starts with a popup that starts with 208,
// which gives twice MENU_POPUP plus 208. An empty popup gives MENU_POPUP and a separator 0. The
// value follows whichever item is first at the time.
int menu_node_identity(const MenuNode& n)
{
    if (n.popup)
        return MENU_POPUP + (n.items.empty() ? 0 : menu_node_identity(n.items.front()));
    return n.separator() ? 0 : n.id;
}

namespace {

// The menu of the cursor: the popups at its positions from the bar.
MenuNode* menu_at(MenuState& ms, const std::vector<int>& cursor)
{
    // An empty cursor means the bar itself. In the menus as first built, {0, 12} is "&Buffer" in
    // "&File".
    MenuNode* m = &ms.root;
    for (int p : cursor) {
        // A stored cursor holds bare positions, which may no longer fit after the menus have
        // changed, so each one is checked before use.
        if (p < 0 || p >= static_cast<int>(m->items.size()) || !m->items[static_cast<size_t>(p)].popup)
            return nullptr;
        m = &m->items[static_cast<size_t>(p)];
    }
    return m;
}

// A part with a position matches at that position or nowhere, and its text must agree unless it is
// empty. Other parts are searched by text, '&' included, from `from` to the end and then round
// from the start: with 5 entries and from 3 the order is 3, 4, 0, 1, 2. So of equal texts the one
// at or after the cursor wins. An empty menu never reaches the modulo.
int find_node(const MenuNode& m, const MenuPathPart& c, int from)
{
    int count = static_cast<int>(m.items.size());
    if (c.pos >= 0) {
        if (c.pos < count && (c.text.empty() || m.items[static_cast<size_t>(c.pos)].text == c.text))
            return c.pos;
        return -1;
    }
    int start = from < 0 ? 0 : from;
    for (int k = 0; k < count; ++k) {
        int p = (start + k) % count;
        if (m.items[static_cast<size_t>(p)].text == c.text)
            return p;
    }
    return -1;
}

// Writes the message and gives BadMenu, so that each refusal in tree_menu_bind is a single return.
// tree_menu_unbind answers False instead.
Status bad_menu(Editor& ed, const char* text = "[Incorrect menu]")
{
    message_write(ed, text);
    return Status::BadMenu;
}

} // namespace

// Follows the path as far as its parts exist, builds the remaining parts as one branch apart from
// the tree, and inserts that last. A refused path therefore leaves the menus and the stored cursor
// as they were. For ">&File>&Tools>&Run" with no "&Tools" yet, a popup "&Tools" that holds "&Run"
// is added at the end of "&File".
Status tree_menu_bind(Editor& ed, CommandFunction fn, Buffer* procedure, const std::string& path)
{
    build_menu_tree(ed);
    MenuState& ms = ed.menus;
    // Each bound item takes an id from next_added and tree_menu_unbind gives none back, so the
    // limit counts items ever bound, not those present.
    if (ms.next_added >= MENU_FIRST_ADDED + MENU_ADDED_MAX) {
        message_write(ed, "Binding table FULL!");
        return Status::False;
    }
    bool from_bar = false;
    std::vector<MenuPathPart> parts;
    if (!parse_menu_path(path, from_bar, parts))
        return bad_menu(ed);
    // Without a leading '>' the path goes on from where the last bind or unbind left the cursor.
    // The walk works on a copy, which is stored only on success.
    std::vector<int> cursor = from_bar ? std::vector<int>{} : ms.cursor;
    int pos = from_bar ? -1 : ms.cursor_pos;
    // Each level makes the position of the popup just left the new pos, so that a search starts
    // there: from cursor {0, 12}, one level gives cursor {0} and pos 12. Climbing stops at the bar
    // without an error.
    auto climb = [&](int levels) {
        for (; levels > 0 && !cursor.empty(); --levels) {
            pos = cursor.back();
            cursor.pop_back();
        }
    };
    size_t k = 0;
    for (; k < parts.size(); ++k) { // the components that exist
        climb(parts[k].climb);
        MenuNode* m = menu_at(ms, cursor);
        if (!m)
            return bad_menu(ed);
        int p = find_node(*m, parts[k], pos);
        if (p < 0)
            break;
        // Refuses a last part that exists already, and also a path that leads on through a plain
        // item, such as ">&File>&Save>&Now".
        if (!parts[k].popup || !m->items[static_cast<size_t>(p)].popup)
            return bad_menu(ed); // an existing item cannot be bound again
        if (static_cast<int>(cursor.size()) >= MENU_NESTING_MAX)
            return bad_menu(ed, "[Too many nested popup menus]");
        cursor.push_back(p);
        // In the popup just entered no entry is current: a search starts at its top, and a new
        // entry goes to its end.
        pos = -1;
    }
    if (k == parts.size())
        return bad_menu(ed); // every component existed and named popups
    // The rest is made as one new entry: its first node holds the others.
    for (size_t j = k + 1; j < parts.size(); ++j)
        if (parts[j].climb > 0)
            return bad_menu(ed);
    climb(parts[k].climb);
    MenuNode* m = menu_at(ms, cursor);
    if (!m)
        return bad_menu(ed);
    // Counts the popups on the way plus all new nodes. The one extra level is for a last part that
    // is an item, since it opens no popup.
    if (static_cast<int>(cursor.size() + (parts.size() - k)) > MENU_NESTING_MAX + (parts.back().popup ? 0 : 1))
        return bad_menu(ed, "[Too many nested popup menus]");
    int count = static_cast<int>(m->items.size());
    // A position in the path comes first, then the place behind the current entry, then the end.
    // In the menus as first built, ">&File>-@3" finds no "-" at 3, so one is put there and "&Read
    // over..." moves to 4; without "@3" the existing "-" would match and the path be refused. The
    // clamp turns a position past the end into the end.
    int at = parts[k].pos >= 0 ? parts[k].pos : (pos >= 0 ? pos + 1 : count);
    at = std::clamp(at, 0, count);
    MenuNode made;
    MenuNode* leaf = &made;
    std::vector<int> tail;
    for (size_t j = k; j < parts.size(); ++j) {
        leaf->text = parts[j].text;
        leaf->popup = parts[j].popup;
        // Each new node gets the next part as its only child, hence the 0 for every level in tail.
        // The child vector is empty and is not added to again, so leaf stays valid while the chain
        // grows.
        if (j + 1 < parts.size()) {
            leaf->items.emplace_back();
            leaf = &leaf->items.back();
            tail.push_back(0);
        }
    }
    bool made_separator = leaf->separator();
    if (!leaf->popup && !made_separator) {
        leaf->id = ms.next_added++;
        // A node carries a command or a procedure, not both; a procedure wins, in the same order
        // as in run_menu_node.
        leaf->command = procedure ? nullptr : fn;
        leaf->procedure = procedure;
    }
    // The node must be complete by now, since its contents move into the tree here. Entries from
    // at onwards shift up by one.
    m->items.insert(m->items.begin() + at, std::move(made));
    // The cursor is left at the last node made.
    cursor.push_back(at);
    for (size_t j = 0; j < tail.size(); ++j)
        cursor.push_back(0);
    bool last_is_popup = parts.back().popup;
    if (last_is_popup) {
        ms.cursor = cursor;
        ms.cursor_pos = -1;
    } else {
        // The path to the new item is split into its menu and its place there. If "&File" had 20
        // entries, "&Tools" with "&Run" leaves cursor {0, 20} and cursor_pos 0, so a following
        // bind of just "&Stop" goes into "&Tools" at position 1.
        ms.cursor_pos = cursor.back();
        cursor.pop_back();
        ms.cursor = cursor;
    }
    // Marks the bar on the screen as out of date; draw_menu_bar sets the flag again once it has
    // drawn.
    ms.bar_drawn = false;
    return Status::True;
}

// Follows the path as tree_menu_bind does, but every part must exist. The last part may name a
// popup, which goes with all it holds: ">&File>&Buffer" removes the whole buffer menu. Until the
// erase only copies are changed, so a wrong path has no effect on menus or cursor.
Status tree_menu_unbind(Editor& ed, const std::string& path)
{
    build_menu_tree(ed);
    MenuState& ms = ed.menus;
    bool from_bar = false;
    std::vector<MenuPathPart> parts;
    if (!parse_menu_path(path, from_bar, parts)) {
        message_write(ed, "[Incorrect menu]");
        return Status::False;
    }
    std::vector<int> cursor = from_bar ? std::vector<int>{} : ms.cursor;
    int pos = from_bar ? -1 : ms.cursor_pos;
    for (size_t k = 0; k < parts.size(); ++k) {
        for (int levels = parts[k].climb; levels > 0 && !cursor.empty(); --levels) {
            pos = cursor.back();
            cursor.pop_back();
        }
        MenuNode* m = menu_at(ms, cursor);
        // A cursor that no longer leads to a menu counts as not found, and p < 0 then keeps m from
        // being read below.
        int p = m ? find_node(*m, parts[k], pos) : -1;
        bool popup = p >= 0 && m->items[static_cast<size_t>(p)].popup;
        if (p < 0 || (k + 1 < parts.size() && (!popup || static_cast<int>(cursor.size()) + 1 >= MENU_NESTING_MAX)))
            break;
        if (k + 1 < parts.size()) {
            cursor.push_back(p);
            pos = -1;
            continue;
        }
        m->items.erase(m->items.begin() + p);
        ms.cursor = cursor;
        // The cursor goes to the entry that moved into the gap, or to the new last one: removing
        // position 2 of 3 gives min(2, 1) = 1. When the menu is empty now, it becomes -1.
        ms.cursor_pos = std::max(-1, std::min(p, static_cast<int>(m->items.size()) - 1));
        ms.bar_drawn = false;
        return Status::True;
    }
    message_write(ed, "[Incorrect menu]");
    return Status::False;
}

// Runs the node's procedure if it has one, else its command. A node with neither, such as a
// separator, gives BadMenu.
Status run_menu_node(Editor& ed, const MenuNode& n, bool f, int n_arg)
{
    if (n.procedure) {
        if (!buffer_in_list(ed, n.procedure)) { // the procedure's buffer was deleted since
            message_write(ed, "[No such procedure]");
            return Status::False;
        }
        // A temporary binding lets the procedure run the way a bound one does. Without an argument
        // it gets the count 1, while a command below receives f and n_arg unchanged.
        KeyBinding b;
        b.kind = BIND_PROCEDURE;
        b.procedure = n.procedure;
        return execute_binding(ed, b, false, f ? n_arg : 1);
    }
    if (n.command)
        return n.command(ed, f, n_arg);
    return Status::BadMenu;
}

} // namespace kavro
