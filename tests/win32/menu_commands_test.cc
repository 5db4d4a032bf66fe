// The menu-binding commands read their answers and hand the path to the
// host; the headless host has no menus and accepts every path.
#include "support/fixture.h"

namespace kavro::testing {
namespace {

class MenuCommandsTest : public EditorTest {};

TEST_F(MenuCommandsTest, AnswersAreReadAndBadNamesRefused)
{
    start();
    run("M-x bind-to-menu RET nosuch RET");
    EXPECT_EQ(message(), "[No such function]");
    run("M-x macro-to-menu RET nomacro RET");
    EXPECT_EQ(message(), "Macro not defined");
    // Accepted without a menu bar; the path is read, so the next key is a command again.
    run("M-x bind-to-menu RET save-file RET >&Tools>&Store RET");
    run("M-x unbind-menu RET >&Tools RET");
    type("ok");
    EXPECT_EQ(text(), "ok");
}

} // namespace
} // namespace kavro::testing
