// The menu bar on the terminal, through the real command loop: the bar on
// the top row, a menu open with the keys of its items and the greyed ones,
// choosing by letter, by Enter and by the mouse (screens as grids).
#include "macro/exec.h"
#include "support/fixture.h"

namespace kavro::testing {
namespace {

class MenuBarScenario : public EditorTest {
protected:
    MenuBarScenario() : EditorTest(60, 12) {}
    void SetUp() override
    {
        init();
        ASSERT_EQ(run_command_line(ed, "set $menubar TRUE"), Status::True);
        ASSERT_EQ(run_command_line(ed, "bind-to-key open-menu FN0"), Status::True);
    }
    // The screen when the keys have run and the editor waits for the next
    // one (a menu still open), then ^G.
    std::string shown_after(const std::string& keys)
    {
        std::string seen;
        on_input_end = [&] { seen = screen(); };
        run(keys);
        on_input_end = nullptr;
        return seen;
    }
};

TEST_F(MenuBarScenario, Probe)
{
    type("abc");
    std::cout << shown_after("F10") << "\n";
    std::cout << shown_after("F10 Right Right Down Down Down Down Down Down Down Down Down Down RET") << "\n";
    std::cout << shown_after("F10 e") << "\n";
    std::cout << screen() << "\n";
}

} // namespace
} // namespace kavro::testing
