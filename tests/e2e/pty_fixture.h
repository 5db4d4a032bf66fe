#pragma once
// A test of the real kavro in pseudo-terminals: each session starts in the
// test's own folder, and at the end no session may have printed a
// sanitizer's report (it goes to the terminal).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/pty_harness.h"

namespace kavro::e2e {

class PtyTest : public ::testing::Test {
protected:
    static constexpr int ROWS = 24;
    static constexpr int COLS = 80;

    std::shared_ptr<PtySession> start(const std::vector<std::string>& args, int rows = ROWS, int cols = COLS)
    {
        auto s = std::make_shared<PtySession>(args, rows, cols, dir.path(), test_environment(dir.path()));
        EXPECT_TRUE(s->running());
        sessions.push_back(s);
        return s;
    }
    void TearDown() override
    {
        for (auto& s : sessions)
            EXPECT_EQ(s->output().find("runtime error"), std::string::npos) << s->output();
    }
    // The message line (the last row) shows the text.
    static std::function<bool(const ScreenModel&)> message_is(const std::string& text)
    {
        return [text](const ScreenModel& m) { return m.row(m.rows() - 1) == text; };
    }
    static std::function<bool(const ScreenModel&)> row_is(int r, const std::string& text)
    {
        return [r, text](const ScreenModel& m) { return m.row(r) == text; };
    }

    std::vector<std::shared_ptr<PtySession>> sessions;
    TempDir dir;
};

} // namespace kavro::e2e
