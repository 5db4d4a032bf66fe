// The paged display of a buffer over the screen ("--- more ---").
#include "display/display.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

// Paging is checked through terminal hooks: one takes a snapshot whenever the page message
// appears, another supplies a key once the queued ones run out.
class PagedTest : public EditorTest {
protected:
    void SetUp() override
    {
        init();
        // The expected screens include the mode line of main on row 22, so the window is drawn
        // once before any paging starts.
        update_display(ed, 1);
    }
    // Screens shown with "--- more ---", as they were when the message appeared.
    std::vector<std::string> pages;
    void watch_pages()
    {
        // The snapshot has to be taken inside the hook, because the next page overwrites the rows
        // before the paged display returns.
        term.on_message = [this](const std::string& m) {
            if (m == "--- more ---")
                pages.push_back(term.screen_text());
        };
    }
    Buffer* numbered(int n)
    {
        Buffer* b = find_buffer(ed, "numbers", true, 0);
        for (int i = 1; i <= n; ++i)
            append_line(ed, b, "line " + std::to_string(i));
        return b;
    }
    // Joins the rows with newlines and pads to the full height with empty ones, so a test lists
    // rows only down to the last one that matters.
    static std::string rows(const std::vector<std::string>& r, int height = 24)
    {
        std::string out;
        for (int i = 0; i < height; ++i)
            out += (i ? "\n" : "") + (i < static_cast<int>(r.size()) ? r[static_cast<size_t>(i)] : std::string());
        return out;
    }
};

TEST_F(PagedTest, ListBuffersWaitsForAKeyWithPopwait)
{
    std::string shown;
    term.on_exhausted = [&] {
        shown = term.screen_text_with_cursor();
        return static_cast<int>(' ');
    };
    EXPECT_EQ(list_buffers(ed, false, 1), Status::True);
    // The hook refers to the local string, so it is dropped before that string goes out of scope.
    term.on_exhausted = nullptr;
    EXPECT_EQ(shown, rows({"ACTN   Modes        Size Buffer          File",
                           "---- ----------- ------- --------------- ----",
                           "     ...........         Global Modes",
                           "@    ...........       0 main",
                           "------------------------------------------|",
                           "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                           "==== () == main ================================================================"}));
    EXPECT_FALSE(ed.loop.key_pushed) << "the blank only ended the display";
    run("");
    EXPECT_EQ(text(), "");
    EXPECT_EQ(term.row_text(0), "") << "the window is restored";
}

TEST_F(PagedTest, PagesWaitForABlankAndAnotherKeyEndsTheDisplay)
{
    watch_pages();
    Buffer* b = numbered(30);
    term.keys("SPC x");
    show_buffer_paged(ed, b);
    std::vector<std::string> first;
    for (int i = 1; i <= 22; ++i)
        first.push_back("line " + std::to_string(i));
    first.push_back("==== () == main ");
    first.back().resize(80, '=');
    first.push_back("--- more ---");
    // Stops the test here on a wrong count, since pages[0] is read next.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], rows(first));

    std::vector<std::string> second = first;
    for (int i = 23; i <= 30; ++i)
        second[static_cast<size_t>(i - 23)] = "line " + std::to_string(i);
    second[8] = std::string(42, '-');
    EXPECT_EQ(term.screen_text(), rows(second)) << "the last page is partial and keeps the message";
    EXPECT_TRUE(ed.loop.key_pushed);
    EXPECT_EQ(ed.loop.pushed_key, 'x');
    EXPECT_EQ(b->last_line()->str(), "line 30") << "the rule is not added to the buffer";

    // With no new keys given, the loop has only the pushed key to take.
    run("");
    EXPECT_EQ(text(), "x") << "the key that ended the display ran as a command";
    EXPECT_EQ(term.row_text(0), "x");
    EXPECT_EQ(term.row_text(1), "");
}

TEST_F(PagedTest, WithoutPopwaitPagesFollowEachOtherAndNoKeyIsRead)
{
    ed.vars.popwait = false;
    watch_pages();
    Buffer* b = numbered(50);
    term.keys("SPC");
    show_buffer_paged(ed, b);
    ASSERT_EQ(pages.size(), 2u) << "the message written for each page is reported for each";
    EXPECT_EQ(term.row_text(0), "line 45");
    EXPECT_EQ(term.row_text(6), std::string(42, '-'));
    EXPECT_EQ(term.pending_input(), 3u - 2u);
    // The blank was left unread by the display, so it now runs as a command and inserts itself.
    run("");
    EXPECT_EQ(text(), " ");
}

} // namespace
} // namespace kavro::testing
