// The menu bar on the terminal: the titles on the top row, a menu and its
// popups drawn over the text while it is open, and the keys that move in
// it. Each item shows the key bound to its command now; an item that cannot
// be used now stands in parentheses and cannot be chosen.
#include "app/menu_bar.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/menu_tree.h"
#include "display/display.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"

namespace kavro {

namespace {

// An item's text as shown: without its '&' ("&&" shows one '&').
std::string shown(const std::string& t)
{
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '&' && i + 1 < t.size())
            ++i;
        out += t[i];
    }
    return out;
}

// The lower-case letter after the '&', 0 when there is none.
int hot_letter(const std::string& t)
{
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != '&')
            continue;
        if (t[i + 1] != '&')
            return std::tolower(static_cast<unsigned char>(t[i + 1]));
        ++i;
    }
    return 0;
}

// The screen row of the bar: the row above the text when the bar is on,
// else the top text row, which the open menu covers for a moment.
int bar_row(const Editor& ed)
{
    const Screen* s = ed.current_screen();
    return s && s->row_origin >= 1 ? -1 : 0;
}

// The column where each title starts; each is shown as " Title ".
std::vector<int> title_columns(const MenuNode& root)
{
    std::vector<int> cols;
    int col = 0;
    for (const MenuNode& m : root.items) {
        cols.push_back(col);
        col += static_cast<int>(shown(m.text).size()) + 2;
    }
    return cols;
}

// The index in the shown text of the '&' letter, -1 when there is none.
int hot_index(const std::string& t)
{
    int at = 0;
    for (size_t i = 0; i < t.size(); ++i, ++at) {
        if (t[i] != '&' || i + 1 >= t.size())
            continue;
        if (t[i + 1] != '&')
            return at;
        ++i;
    }
    return -1;
}

// Writes s in at most room cells; the character at index `hot` stands out
// from the rest (the reverse of `reversed`).
void put_text(Editor& ed, const std::string& s, int room, int hot = -1, bool reversed = false)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (room-- <= 0)
            break;
        bool mark = static_cast<int>(i) == hot;
        if (mark)
            ed.term.ops->reverse(reversed ? 0 : 1);
        ed.term.ops->put_char(static_cast<unsigned char>(s[i]));
        if (mark)
            ed.term.ops->reverse(reversed ? 1 : 0);
    }
}

void draw_bar(Editor& ed, int selected)
{
    Terminal& t = *ed.term.ops;
    const MenuNode& root = ed.menus.root;
    int cols = ed.term.cols;
    move_cursor(ed, bar_row(ed), 0);
    t.reverse(1);
    int col = 0;
    for (size_t i = 0; i < root.items.size() && col < cols; ++i) {
        std::string text = " " + shown(root.items[i].text) + " ";
        bool on = static_cast<int>(i) == selected;
        if (on)
            t.reverse(0);
        int hot = hot_index(root.items[i].text);
        put_text(ed, text, cols - col, hot < 0 ? -1 : hot + 1, !on);
        if (static_cast<int>(i) == selected)
            t.reverse(1);
        col += static_cast<int>(text.size());
    }
    if (col < cols)
        put_text(ed, std::string(static_cast<size_t>(cols - col), ' '), cols - col);
    t.reverse(0);
    ed.term.cursor_col = 1000; // the host's cursor stands past the row's end
}

bool usable(Editor& ed, const MenuNode& n)
{
    if (n.separator())
        return false;
    int c = menu_node_identity(n);
    if (menu_always_enabled(c))
        return true;
    if (n.popup && n.items.empty())
        return false;
    // The terminal cannot be asked what its clipboard holds: Paste is not greyed.
    return menu_item_usable(ed, c, true);
}

// One open popup: its menu, the item chosen in it, and where it is drawn.
struct Open {
    const MenuNode* menu;
    int sel;
    int row; // of its first item, on the screen
    int col;
    int width = 0;
};

std::string key_text(Editor& ed, const MenuNode& n)
{
    if (n.popup)
        return ">";
    int k = menu_key_of(ed, n.command, n.procedure);
    return k ? key_to_text(k) : "";
}

int popup_width(Editor& ed, const MenuNode& m)
{
    size_t w = 4;
    for (const MenuNode& n : m.items) {
        std::string key = key_text(ed, n);
        w = std::max(w, shown(n.text).size() + (key.empty() ? 0 : key.size() + 2) + 2);
    }
    return static_cast<int>(w);
}

void draw_popup(Editor& ed, Open& o)
{
    Terminal& t = *ed.term.ops;
    o.width = popup_width(ed, *o.menu);
    // A popup that would run past the text rows is moved up as far as the bar.
    int count = static_cast<int>(o.menu->items.size());
    if (o.row + count > ed.term.rows)
        o.row = std::max(bar_row(ed) + 1, ed.term.rows - count);
    int room = ed.term.cols - o.col;
    if (room <= 0)
        return;
    t.reverse(1);
    for (size_t i = 0; i < o.menu->items.size(); ++i) {
        int r = o.row + static_cast<int>(i);
        if (r >= ed.term.rows)
            break;
        const MenuNode& n = o.menu->items[i];
        std::string line;
        int hot = -1;
        if (n.separator()) {
            line = std::string(static_cast<size_t>(o.width), '-');
        } else {
            bool on = usable(ed, n);
            if (on && (hot = hot_index(n.text)) >= 0)
                ++hot;
            std::string text = shown(n.text), key = key_text(ed, n);
            size_t gap = static_cast<size_t>(o.width) - 2 - text.size() - key.size();
            line = (on ? " " : "(") + text + std::string(gap, ' ') + key + (on ? " " : ")");
        }
        move_cursor(ed, r, o.col);
        bool selected = static_cast<int>(i) == o.sel;
        if (selected)
            t.reverse(0);
        put_text(ed, line, room, hot, !selected);
        if (selected)
            t.reverse(1);
    }
    t.reverse(0);
    ed.term.cursor_col = 1000;
}

// The next item from `from` in direction step that is not a separator, -1 when none.
int step_item(const MenuNode& m, int from, int step)
{
    int count = static_cast<int>(m.items.size());
    for (int k = 1; k <= count; ++k) {
        int p = ((from + step * k) % count + count) % count;
        if (from < 0 && step > 0)
            p = k - 1;
        if (!m.items[static_cast<size_t>(p)].separator())
            return p;
    }
    return -1;
}

class MenuSession {
public:
    explicit MenuSession(Editor& ed) : ed_(ed), root_(ed.menus.root), cols_(title_columns(root_)) {}

    void open_title(int t)
    {
        int count = static_cast<int>(root_.items.size());
        title_ = (t % count + count) % count;
        stack_.clear();
        const MenuNode* m = &root_.items[static_cast<size_t>(title_)];
        stack_.push_back({m, step_item(*m, -1, 1), bar_row(ed_) + 1, cols_[static_cast<size_t>(title_)]});
    }

    void draw()
    {
        ed_.display.full_redraw = true;
        ed_.menus.bar_drawn = false;
        update_display(ed_, 1);
        draw_bar(ed_, title_);
        for (Open& o : stack_)
            draw_popup(ed_, o);
        ed_.term.ops->flush();
    }

    // Opens the chosen popup, or chooses the item: true when an item is chosen.
    bool enter()
    {
        Open& o = stack_.back();
        if (o.sel < 0)
            return false;
        const MenuNode& n = o.menu->items[static_cast<size_t>(o.sel)];
        if (!usable(ed_, n)) {
            ring_bell(ed_);
            return false;
        }
        if (n.popup) {
            if (n.items.empty())
                return false;
            stack_.push_back({&n, step_item(n, -1, 1), o.row + o.sel, o.col + o.width});
            return false;
        }
        chosen_ = &n;
        return true;
    }

    // A left press at the terminal's cell (row, col): true when the session ends.
    bool click(int row, int col)
    {
        int r = row - ed_.current_screen()->row_origin;
        if (r == bar_row(ed_)) {
            int t = title_at(col);
            if (t < 0)
                return true;
            open_title(t);
            return false;
        }
        for (size_t k = stack_.size(); k-- > 0;) {
            Open& o = stack_[k];
            int i = r - o.row;
            if (col >= o.col && col < o.col + o.width && i >= 0 && i < static_cast<int>(o.menu->items.size())) {
                stack_.resize(k + 1);
                if (o.menu->items[static_cast<size_t>(i)].separator())
                    return false;
                o.sel = i;
                return enter();
            }
        }
        return true; // a press elsewhere closes the menu
    }

    int title_at(int col) const
    {
        for (size_t i = cols_.size(); i-- > 0;)
            if (col >= cols_[i])
                return col < cols_[i] + static_cast<int>(shown(root_.items[i].text).size()) + 2
                           ? static_cast<int>(i)
                           : -1;
        return -1;
    }

    // Runs the session to its end; the item chosen, null when none was.
    const MenuNode* run()
    {
        for (;;) {
            draw();
            KeyCode k = get_key(ed_);
            Open& o = stack_.back();
            if (k == (KEY_CTRL | '[') || k == ed_.loop.abort_key || k == (KEY_CTRL | 'G') || k == spec('0'))
                return nullptr; // F10 again closes too
            if (k & KEY_MOUSE) {
                if (k == (KEY_MOUSE | 'a') && click(ed_.vars.ypos, ed_.vars.xpos))
                    return chosen_;
                continue;
            }
            if (k == spec('B') || k == (KEY_CTRL | 'B')) {
                if (stack_.size() > 1)
                    stack_.pop_back();
                else
                    open_title(title_ - 1);
            } else if (k == spec('F') || k == (KEY_CTRL | 'F')) {
                if (o.sel >= 0 && o.menu->items[static_cast<size_t>(o.sel)].popup)
                    enter();
                else
                    open_title(title_ + 1);
            } else if (k == spec('P') || k == (KEY_CTRL | 'P')) {
                o.sel = step_item(*o.menu, o.sel, -1);
            } else if (k == spec('N') || k == (KEY_CTRL | 'N')) {
                o.sel = step_item(*o.menu, o.sel, 1);
            } else if (k == (KEY_CTRL | 'M') || k == ' ') {
                if (enter())
                    return chosen_;
            } else if (k > ' ' && k < 0x7f) {
                int want = std::tolower(k);
                int found = -1;
                for (size_t i = 0; i < o.menu->items.size() && found < 0; ++i)
                    if (hot_letter(o.menu->items[i].text) == want)
                        found = static_cast<int>(i);
                if (found < 0) {
                    ring_bell(ed_);
                    continue;
                }
                o.sel = found;
                if (enter())
                    return chosen_;
            } else {
                ring_bell(ed_);
            }
        }
    }

private:
    Editor& ed_;
    const MenuNode& root_;
    std::vector<int> cols_;
    int title_ = 0;
    std::vector<Open> stack_;
    const MenuNode* chosen_ = nullptr;
};

Status run_session(Editor& ed, int title, bool f, int n)
{
    build_menu_tree(ed);
    if (ed.menus.root.items.empty() || !ed.current_screen()) {
        message_write(ed, "[No menus]");
        return Status::False;
    }
    MenuSession session(ed);
    session.open_title(title);
    const MenuNode* chosen = session.run();
    MenuNode item = chosen ? *chosen : MenuNode{}; // the command may change the menus
    ed.display.full_redraw = true;
    ed.menus.bar_drawn = false;
    update_display(ed, 1);
    if (!chosen)
        return Status::False;
    return run_menu_node(ed, item, f, n);
}

} // namespace

void draw_menu_bar(Editor& ed)
{
    build_menu_tree(ed);
    if (bar_row(ed) < 0) // not where the host has a menu bar of its own
        draw_bar(ed, -1);
    ed.menus.bar_drawn = true;
}

Status open_menu(Editor& ed, bool f, int n)
{
    if (ed.host.own_menu_bar()) // the window's own menu bar, which bind-to-menu changes there
        return ed.host.open_menu_bar(ed) ? Status::True : Status::False;
    return run_session(ed, 0, f, n);
}

bool menu_bar_click(Editor& ed, bool f, int n, Status& result)
{
    const Screen* s = ed.current_screen();
    if (!ed.menus.bar || !s || s->row_origin < 1 || ed.vars.ypos != s->row_origin - 1)
        return false;
    build_menu_tree(ed);
    MenuSession probe(ed);
    int t = probe.title_at(ed.vars.xpos);
    result = t < 0 ? Status::True : run_session(ed, t, f, n);
    return true;
}

} // namespace kavro
