// The clipboard commands, beside the kill ring, and the terminal's clipboard sequence.
#include "commands/clipboard.h"

#include "commands/region_fixture.h"
#include "host/posix/osc52.h"
#include "text/kill_ring.h"

namespace kavro::testing {
namespace {

// Empties the kill slot that kill_start made current, so an empty kill_text in the tests shows
// that the command put nothing in the kill ring.
class Clipboard : public RegionTest {
protected:
    void SetUp() override
    {
        RegionTest::SetUp();
        kill_start(ed);
        ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)] = {};
    }
};

TEST_F(Clipboard, ClipRegionCopiesLinesWithLineFeedsAndLeavesTextAndKillRing)
{
    // The '|' marks point and the '@' marks the mark; the region between them is "ne", "two" and
    // "th".
    set_region("o|ne\ntwo\nth@ree");
    // The flag is cleared after the text is set up, so the last check can only catch a change made
    // by the copy.
    ed.current_buffer()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
    run("M-x clip-region RET");
    EXPECT_EQ(term.clipboard, "ne\ntwo\nth");
    EXPECT_EQ(message(), "[region copied]");
    EXPECT_EQ(picture(), "o|ne\ntwo\nthree");
    EXPECT_EQ(kill_text(ed), "");
    EXPECT_FALSE(ed.current_buffer()->flags & BUF_CHANGED);
}

TEST_F(Clipboard, EmptyRegionLeavesTheClipboardAndNoMarkFails)
{
    term.clipboard = "kept";
    set_region("ab|@c");
    // With mark and point together, get_region still succeeds with an empty region. Copying it
    // reports success but must not overwrite what the clipboard held.
    Region r;
    ASSERT_EQ(get_region(ed, r), Status::True);
    EXPECT_EQ(region_to_clipboard(ed, r), Status::True);
    EXPECT_EQ(term.clipboard, "kept");

    set_region("ab|c");
    EXPECT_EQ(clip_region(ed, false, 1), Status::False);
    EXPECT_EQ(message(), "No mark set in this window");
    EXPECT_EQ(term.clipboard, "kept");
}

TEST_F(Clipboard, CutRegionDeletesWithoutTheKillRing)
{
    set_region("ab@cd\nef|gh");
    run("M-x cut-region RET");
    EXPECT_EQ(term.clipboard, "cd\nef");
    EXPECT_EQ(picture(), "ab|gh");
    EXPECT_EQ(kill_text(ed), "");
    EXPECT_TRUE(ed.current_buffer()->flags & BUF_CHANGED);

    // The clipboard is reset to no value, not to an empty string, so the check below proves that
    // the view mode refusal comes before any copying.
    set_region("ab@cd|");
    term.clipboard.reset();
    ed.current_buffer()->modes |= MODE_VIEW;
    EXPECT_EQ(cut_region(ed, false, 1), Status::False);
    EXPECT_EQ(message(), "[Key illegal in VIEW mode]");
    EXPECT_FALSE(term.clipboard);
    EXPECT_EQ(picture(), "abcd|");
}

TEST_F(Clipboard, InsertClipTakesEitherLineEndAndRepeats)
{
    // yankflag leaves point before the inserted text instead of after it. A count of 3 turns "ab"
    // into "ababab", while a negative count or an empty clipboard inserts nothing.
    struct Case {
        const char* clip;
        const char* keys;
        bool yankflag;
        const char* after;
    } cases[] = {
        {"x\r\ny", "S-Ins", false, "<x\ny|>"},
        {"x\ny", "S-Ins", false, "<x\ny|>"},
        {"ab", "^U 3 S-Ins", false, "<ababab|>"},
        {"x\n", "S-Ins", true, "<|x\n>"},
        {"ab", "^U - 2 S-Ins", false, "<|>"},
        {"", "S-Ins", false, "<|>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        set_text("<|>");
        term.clipboard = c.clip;
        ed.vars.yankflag = c.yankflag;
        run(c.keys);
        EXPECT_EQ(picture(), c.after);
        EXPECT_EQ(kill_text(ed), "");
    }
}

TEST_F(Clipboard, InsertClipWithoutTextOrInViewModeInsertsNothing)
{
    set_text("a|b");
    term.clipboard.reset();
    EXPECT_EQ(insert_clip(ed, false, 1), Status::False);
    term.clipboard = "x";
    ed.current_buffer()->modes |= MODE_VIEW;
    EXPECT_EQ(insert_clip(ed, false, 1), Status::False);
    EXPECT_EQ(picture(), "a|b");
}

TEST(Osc52, TextIsSentInBase64)
{
    // The cases cover both paddings and none. In the last one the bytes ff 0a split into the
    // six-bit values 63, 48 and 40, giving "/wo=", which fails if a high byte is taken as
    // negative.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\n", "/wo="},
    };
    for (auto [text, code] : cases)
        EXPECT_EQ(base64_encode(text), code) << text;
    EXPECT_EQ(osc52_sequence("hi"), "\x1b]52;c;aGk=\x07");
}

} // namespace
} // namespace kavro::testing
