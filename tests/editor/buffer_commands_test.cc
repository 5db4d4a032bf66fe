/*
 * Drives the buffer commands of an editor that start() has made ready, on a test terminal. run()
 * sends a string of keys through the bindings. A direct call needs its answer queued with
 * term.keys() beforehand, because the command reads the whole prompt before it returns. The
 * results are read back as the returned Status, the current buffer, the buffer's text and flags,
 * or the rows of the terminal.
 */
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class BufferCommands : public EditorTest {
protected:
    void SetUp() override { start(); }
    std::string current() { return ed.current_buffer()->buffer_name; }
};

TEST_F(BufferCommands, SelectBufferCreatesSwitchesAndOffersTheNextBuffer)
{
    run("^XB notes RET hello");
    EXPECT_EQ(current(), "notes");
    EXPECT_EQ(text(), "hello");
    // The window that showed main now shows notes, so main stays in the list with no window.
    EXPECT_EQ(buffer("main")->window_count, 0);
    run("^XB RET"); // the default is the next visible buffer
    EXPECT_EQ(current(), "main");
    EXPECT_EQ(text("notes"), "hello");
    run("^U ^XB secret RET");
    EXPECT_TRUE(buffer("secret")->flags & BUF_HIDDEN);
    // Aborting the prompt must leave the current buffer alone, even though a default was on offer.
    run("^XB ^G");
    EXPECT_EQ(current(), "secret");
}

TEST_F(BufferCommands, NextBufferCyclesVisibleBuffersOnly)
{
    EXPECT_EQ(next_buffer(ed, false, 1), Status::False); // main is the only visible one
    find_buffer(ed, "b", true, 0);
    find_buffer(ed, "[hidden]", true, BUF_HIDDEN);
    find_buffer(ed, "a", true, 0);
    run("^XX");
    EXPECT_EQ(current(), "a"); // wraps round from main to the head
    // Two steps from a: first b, then main.
    run("^U 2 ^XX");
    EXPECT_EQ(current(), "main");
    // An explicit count of 0 is refused.
    EXPECT_EQ(next_buffer(ed, true, 0), Status::False);
}

TEST_F(BufferCommands, NameBufferAsksAgainForAnotherBuffersName)
{
    find_buffer(ed, "taken", true, 0);
    // The first answer belongs to another buffer, so the same prompt reads on and takes main.
    run("M-^N taken RET main RET");
    EXPECT_EQ(current(), "main"); // its own name is accepted
    run("M-^N taken RET fresh RET");
    EXPECT_EQ(current(), "fresh");
    EXPECT_EQ(ed.store.buffer_list->next->next->next->buffer_name, "fresh"); // kept its place
    EXPECT_EQ(name_buffer(ed, false, 1), Status::False); // no input left: aborted
    EXPECT_EQ(current(), "fresh");
}

TEST_F(BufferCommands, DeleteBufferRefusesAShownBufferAndDeletesOthers)
{
    find_buffer(ed, "scratch", true, 0);
    run("^XK main RET");
    EXPECT_EQ(message(), "Buffer is being displayed");
    run("^XK scratch RET");
    EXPECT_EQ(buffer("scratch"), nullptr);
    // An unknown name must not be created by asking to delete it, as ^XB would do.
    run("^XK nothing-like-it RET");
    EXPECT_EQ(buffer("nothing-like-it"), nullptr);
}

TEST_F(BufferCommands, UnmarkBufferClearsTheChangedFlag)
{
    run("x");
    EXPECT_TRUE(ed.current_buffer()->flags & BUF_CHANGED);
    run("M-~");
    EXPECT_FALSE(ed.current_buffer()->flags & BUF_CHANGED);
}

TEST_F(BufferCommands, ListBuffersShowsTheListing)
{
    run("abc ^X^B");
    std::string listing = text("[Buffers]");
    // The size of 4 is the three characters of abc and one for the line end.
    EXPECT_NE(listing.find("\n@*   ...........       4 main "), std::string::npos) << listing;
    EXPECT_EQ(listing.find("[Undos]"), std::string::npos);
    run("^U ^X^B");
    EXPECT_NE(text("[Buffers]").find("[Undos]"), std::string::npos);
}

TEST_F(BufferCommands, PopBufferShowsWithoutSwitching)
{
    run("^XB other RET ^XB main RET");
    find_buffer(ed, "other", false, 0);
    EXPECT_EQ(pop_buffer(ed, false, 1), Status::Abort); // no name given: aborted
    term.keys("other RET");
    EXPECT_EQ(pop_buffer(ed, false, 1), Status::True);
    EXPECT_EQ(current(), "main");
}

TEST_F(BufferCommands, PopBufferEndsTheBufferWithTheRuleOfItsPages)
{
    const std::string rule(42, '-');
    // With popwait off, the names and their RET are the only input queued here.
    ed.vars.popwait = false;
    term.keys("pp RET");
    EXPECT_EQ(pop_buffer(ed, false, 1), Status::True);
    EXPECT_EQ(text("pp"), rule) << "a new buffer holds only the rule";
    run("^XB notes RET hello ^XB main RET");
    for (int pop = 0; pop < 2; ++pop) { // popped again, it keeps one rule and shows one
        term.keys("notes RET");
        EXPECT_EQ(pop_buffer(ed, false, 1), Status::True);
        EXPECT_EQ(text("notes"), "hello\n" + rule);
        EXPECT_EQ(term.row_text(0), "hello");
        EXPECT_EQ(term.row_text(1), rule);
        EXPECT_EQ(term.row_text(2), "");
    }
    EXPECT_EQ(current(), "main");

    // The text of a file's buffer is left as it is, so that saving it never writes the rule.
    Buffer* file = find_buffer(ed, "f.txt", true, 0);
    // A file name is what sets this buffer apart from notes, which got the rule in its text.
    file->file_name = "f.txt";
    append_line(ed, file, "text");
    term.keys("f.txt RET");
    EXPECT_EQ(pop_buffer(ed, false, 1), Status::True);
    EXPECT_EQ(text("f.txt"), "text");
    // The rule is still drawn below the text, though the buffer does not hold it.
    EXPECT_EQ(term.row_text(1), rule);
}

} // namespace
} // namespace kavro::testing
