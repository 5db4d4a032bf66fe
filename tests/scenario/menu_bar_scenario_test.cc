// The menu bar on the terminal, through the real command loop: the bar on
// the top row, a menu open with the keys of its items and the greyed ones,
// choosing by letter, by Enter and by the mouse (screens as grids).
#include "macro/eval.h"
#include "macro/exec.h"
#include "support/fixture.h"

namespace kavro::testing {
namespace {

class MenuBarScenario : public EditorTest {
protected:
    MenuBarScenario() : EditorTest(60, 18) {}
    void SetUp() override
    {
        init();
        ASSERT_EQ(run_command_line(ed, "set $menubar TRUE"), Status::True);
        ASSERT_EQ(run_command_line(ed, "bind-to-key open-menu FN0"), Status::True);
    }
    // The screen when the keys have run and the editor waits for the next
    // one (a menu still open); then ^G closes what is open.
    std::string shown_after(const std::string& keys)
    {
        std::string seen;
        on_input_end = [&] { seen = screen(); };
        run(keys);
        on_input_end = nullptr;
        return seen;
    }
    std::string row(const std::string& grid, int r)
    {
        size_t at = 0;
        for (int i = 0; i < r; ++i)
            at = grid.find('\n', at) + 1;
        return grid.substr(at, grid.find('\n', at) - at);
    }
};

// The bar takes the top row; the text, the mode line and $pagelen move
// down by one, and turning it off gives the row back.
TEST_F(MenuBarScenario, TheBarTakesTheTopRowUntilItIsTurnedOff)
{
    type("abc");
    std::string grid = screen();
    EXPECT_EQ(row(grid, 0), " File  Edit  Search  Execute  Miscellaneous  Screen  Help");
    EXPECT_EQ(row(grid, 1), "abc");
    EXPECT_EQ(row(grid, 16), "=*== () == main ============================================");
    EXPECT_EQ(ed.current_screen()->rows, 16);
    EXPECT_EQ(env_variable_value(ed, "pagelen"), "17"); // the text rows and the message line
    EXPECT_EQ(env_variable_value(ed, "menubar"), "TRUE");
    ASSERT_EQ(run_command_line(ed, "set $menubar FALSE"), Status::True);
    run("^L");
    grid = screen();
    EXPECT_EQ(row(grid, 0), "abc");
    EXPECT_EQ(row(grid, 15), "");
    EXPECT_EQ(row(grid, 16), "=*== () == main ============================================");
    EXPECT_EQ(env_variable_value(ed, "pagelen"), "18");
}

// A menu open: each item shows the key bound to its command now, popups a
// '>', and the items that cannot be used now stand in parentheses (no mark:
// no region; nothing killed: no yank). ESC closes it with nothing done.
TEST_F(MenuBarScenario, AMenuShowsKeysAndGreysWhatCannotBeUsed)
{
    type("abc");
    run("M-x bind-to-key transpose-characters RET A-T");
    EXPECT_EQ(shown_after("F10 Right"),
              " File  Edit  Search  Execute  Miscellaneous  Screen  Help\n"
              "abc    Undo                  ^Z\n"
              "       Clipboard              >\n"
              "       Mark                   >\n"
              "      (Yank                  ^Y)\n"
              "      --------------------------\n"
              "      (Region                 >)\n"
              "       Paragraph              >\n"
              "       Line                   >\n"
              "       Word                   >\n"
              "      --------------------------\n"
              "       Delete blank lines  ^X^O\n"
              "       Transpose characters  ^T\n"
              "       Tab                   ^I\n"
              "       Quote                 ^Q\n"
              "\n"
              "=*== () == main ============================================\n");
    // In reverse video the bar, the menu and its letters stand out: the
    // title and the item chosen are shown plain, each '&' letter the other way.
    std::vector<std::string> reversed;
    on_input_end = [&] {
        for (int r : {0, 1, 2, 4})
            for (int col : {1, 6, 7, 8, 13, 14})
                if (term.cell(r, col).reverse)
                    reversed.push_back(std::to_string(r) + "," + std::to_string(col));
    };
    run("F10 Right Down");
    on_input_end = nullptr;
    EXPECT_EQ(reversed, (std::vector<std::string>{"0,7", "0,14",                 // Edit's E; Search after its S
                                                   "1,6", "1,8", "1,13", "1,14", // Undo, its U plain
                                                   "2,7",                        // Clipboard chosen, its C reversed
                                                   "4,6", "4,7", "4,8", "4,13", "4,14"})); // greyed Yank: no letter
    run("F10 Right Down ESC");
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(row(screen(), 2), "");
}

// The '&' letters choose (opening a popup on the way), arrows and Enter
// too; a greyed item cannot be chosen.
TEST_F(MenuBarScenario, LettersAndEnterChooseItems)
{
    type("ab");
    run("F10 Right t"); // Edit, Transpose characters
    EXPECT_EQ(text(), "ba");
    run("F10 Right RET"); // Edit, Undo
    EXPECT_EQ(text(), "ab");
    run("F10 Left Left Left Left Left Left Left Right Down RET"); // round the bar to Edit, Clipboard...
    EXPECT_EQ(text(), "ab");
    run("^A F10 Right w u"); // Edit, Word, Upper case
    EXPECT_EQ(text(), "AB");
    run("F10 Right r k"); // Region is greyed: nothing happens, ^G closes
    EXPECT_EQ(text(), "AB");
    run("^A F10 Right m s ^E F10 Right r l"); // Mark, Set; then Region, Lower case
    EXPECT_EQ(text(), "ab");
}

// A press on a title opens its menu, a press on an item chooses it, a press
// elsewhere closes; presses in the text still land on the cell shown.
TEST_F(MenuBarScenario, TheMouseOpensMenusAndChoosesItems)
{
    type("one");
    run("RET");
    type("two");
    term.mouse('a', 8, 0); // on "Edit"
    term.mouse('b', 8, 0);
    EXPECT_EQ(row(shown_after(""), 1), "one    Undo                  ^Z");
    term.mouse('a', 8, 0);
    term.mouse('b', 8, 0);
    term.mouse('a', 9, 1); // Undo: "two" and the line end typed before it go
    run("");
    EXPECT_EQ(text(), "one");
    term.mouse('a', 1, 1); // in the text: row 1 of the terminal is the first line
    term.mouse('b', 1, 1);
    run("");
    EXPECT_EQ(ed.current_window()->dot_line, ed.current_buffer()->first_line());
    EXPECT_EQ(ed.current_window()->dot_offset, 1);
}

// bind-to-menu adds a menu to the bar and an item showing its key;
// unbind-menu takes them away again.
TEST_F(MenuBarScenario, BindToMenuAddsItemsToTheMenus)
{
    ASSERT_EQ(run_command_line(ed, "bind-to-menu save-file \">S&creen>&Store\""), Status::True);
    std::string grid = shown_after("F10 Left Left");
    EXPECT_EQ(row(grid, 1), "                                             Open :");
    EXPECT_EQ(row(grid, 4), "                                             Store    ^X^S");
    type("x");
    run("F10 Left Left s"); // Store runs save-file, which finds no file name
    EXPECT_EQ(message(), "No file name");
    ASSERT_EQ(run_command_line(ed, "unbind-menu \">S&creen>&Store\""), Status::True);
    grid = shown_after("F10 Left Left");
    EXPECT_EQ(row(grid, 4), "");
}

} // namespace
} // namespace kavro::testing
