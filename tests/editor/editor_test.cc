#include <gtest/gtest.h>

#include "editor/bindings.h"
#include "support/fixture.h"

namespace kavro::testing {
namespace {

// One editor of several in the same process.
struct Side : EditorTest {
    Side() { start(); }
    void TestBody() override {}
    using EditorTest::message;
    using EditorTest::run;
    using EditorTest::screen;
    using EditorTest::text;
    using EditorTest::type;
    using EditorTest::ed;
};

// All state lives in each Editor: text, kills, bindings, keyboard macros,
// searches, variables and screens of one never reach the other.
TEST(TwoEditors, KeepTheirStateApart)
{
    Side a, b;
    a.type("alpha one");
    a.run("^A ^K");                          // a's kill ring holds "alpha one"
    a.run("^X( x y ^X)");                    // a records a keyboard macro
    a.run("M-K nop RET ^Y");                 // a rebinds ^Y to nop
    a.run("^XA $fillcol RET 20 RET");        // a changes a variable
    a.run("^XB other RET");                  // a switches buffer
    b.type("beta two");
    b.run("^R beta ESC");                    // b searches
    b.run("^E ^Y ^XE");                      // b yanks from its empty ring and plays no macro

    EXPECT_EQ(b.text(), "beta two");
    EXPECT_EQ(b.ed.current_buffer()->buffer_name, "main");
    EXPECT_EQ(b.ed.vars.fillcol, 72);
    EXPECT_EQ(binding_name(b.ed, find_binding(b.ed, KEY_CTRL | 'Y')), "yank");
    EXPECT_EQ(b.ed.search.pattern, "beta");

    EXPECT_EQ(a.ed.current_buffer()->buffer_name, "other");
    EXPECT_EQ(a.text("main"), "xy");
    EXPECT_EQ(a.ed.vars.fillcol, 20);
    EXPECT_EQ(binding_name(a.ed, find_binding(a.ed, KEY_CTRL | 'Y')), "nop");
    EXPECT_NE(a.ed.search.pattern, "beta");
    a.run("^XE");
    EXPECT_EQ(a.text(), "xy");

    EXPECT_EQ(b.screen().find("alpha"), std::string::npos);
    EXPECT_NE(b.screen().find("beta two"), std::string::npos);
}

} // namespace
} // namespace kavro::testing
