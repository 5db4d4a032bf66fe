// Soft wrap ($softwrap), compared as whole screens (a '|' stands before the
// cursor; the last row is the message line).
#include "editor/movement.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class SoftWrapScenario : public EditorTest {
protected:
    SoftWrapScenario() : EditorTest(20, 7) {}
    void SetUp() override { init(); }
    void fill(const std::string& text)
    {
        insert_string(ed, text);
        beginning_of_file(ed, false, 1);
        run("M-x set RET $softwrap RET TRUE RET");
    }
    std::string screen() const { return term.screen_text_with_cursor(); }
};

TEST_F(SoftWrapScenario, Probe)
{
    fill("the quick brown fox jumps over the lazy dog and runs away\rshort\rabcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(screen(), "");
    run("^E");
    EXPECT_EQ(screen(), "");
    run("^N ^E");
    EXPECT_EQ(screen(), "");
    run("M-x set RET $linenums RET TRUE RET M-<");
    EXPECT_EQ(screen(), "");
}

} // namespace
} // namespace kavro::testing
