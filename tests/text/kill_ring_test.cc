// The kill ring: chunks, appending and prepending, the 16 slots, yank,
// yank-pop and cycle-ring, alone and through the command loop.
#include "editor/editor.h"
#include "text/edit_records.h"
#include "text/kill_ring.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

using Lines = std::vector<std::string>;

class KillRingTest : public EditRecordsTest {
protected:
    // Fills a fresh slot directly, leaving the buffer alone. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void kill(const std::string& text)
    {
        kill_next_slot(ed);
        for (char c : text)
            ASSERT_EQ(kill_append(ed, c), Status::True);
    }
    // Looks up kill_index at each call, so after a new kill or a cycle it gives a different slot.
    const KillSlot& slot() const { return ed.kill.slots[static_cast<size_t>(ed.kill.kill_index)]; }
};

// 600 characters need three chunks, 250 + 250 + 100, hence last_used 100 in the last one. The yank
// then has to cross both chunk borders without losing or swapping text.
TEST_F(KillRingTest, LongKillsFillChunksOf250InOrder)
{
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += static_cast<char>('a' + i % 26);
    load({text});
    kill_next_slot(ed);
    ASSERT_EQ(delete_chars(ed, 600, true), Status::True);
    EXPECT_EQ(lines(), Lines{""});
    const KillSlot& s = slot();
    ASSERT_NE(s.first_chunk, nullptr);
    ASSERT_NE(s.first_chunk->next, nullptr);
    EXPECT_EQ(s.first_chunk->next->next, s.last_chunk);
    EXPECT_EQ(s.last_used, 100);
    EXPECT_EQ(s.front_free, 0);
    ASSERT_EQ(yank(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), Lines{text});
}

// A backward kill meets its characters last to first: 'd', the line end, 'c'. Each is put in front
// of the one before, filling the chunk from its end, so three characters leave front_free at 250 -
// 3 = 247. Line ends are kept as \r.
TEST_F(KillRingTest, BackwardKillsKeepTheirOrder)
{
    load({"xabc", "def"});
    at(w1, 2, 1);
    kill_next_slot(ed);
    ASSERT_EQ(delete_chars(ed, -3, true), Status::True);
    EXPECT_EQ(slot().front_free, 247);
    EXPECT_EQ(kill_text(ed), "c\rd");
    // Then more in front, past the first chunk's room.
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(kill_prepend(ed, '-'), Status::True);
    EXPECT_EQ(kill_text(ed), std::string(250, '-') + "c\rd");
    // The first chunk was filled up to its end from the start, so appending has to open another
    // chunk behind it.
    ASSERT_EQ(kill_append(ed, '!'), Status::True);
    EXPECT_EQ(kill_text(ed), std::string(250, '-') + "c\rd!");

    load({"abc"});
    at(w1, 1, 3);
    kill_next_slot(ed);
    ASSERT_EQ(delete_chars(ed, -3, true), Status::True);
    EXPECT_EQ(slot().front_free, 247);
    ASSERT_EQ(yank(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), Lines{"abc"});
}

// With 16 slots the 17th kill reuses the slot of "k1". Each positive step of cycle_ring goes one
// kill back, so the texts come out from "k17" down to "k2".
TEST_F(KillRingTest, SeventeenthKillDropsTheFirst)
{
    load({""});
    for (int i = 1; i <= 17; ++i)
        kill("k" + std::to_string(i));
    Lines seen;
    for (int i = 0; i < 16; ++i) {
        seen.push_back(kill_text(ed));
        cycle_ring(ed, true, 1);
    }
    Lines expected;
    for (int i = 17; i >= 2; --i)
        expected.push_back("k" + std::to_string(i));
    EXPECT_EQ(seen, expected);

    ASSERT_EQ(delete_kill_ring(ed, false, 1), Status::True);
    for (const KillSlot& s : ed.kill.slots)
        EXPECT_EQ(s.first_chunk, nullptr);
    EXPECT_EQ(message(), "[Kill ring cleared]");
}

// Three copies of "C\rc" run together, the last "c" of one sharing a line with the "C" of the
// next. yank_length counts one copy, 3 characters and not 9, which is how yank-pop knows to remove
// just the last.
TEST_F(KillRingTest, YankCountThenYankPop)
{
    load({""});
    kill("A");
    kill("B");
    kill("C\rc");
    ASSERT_EQ(yank(ed, true, 3), Status::True);
    EXPECT_EQ(lines(), (Lines{"C", "cC", "cC", "c"}));
    EXPECT_EQ(ed.kill.yank_length, 3);
    EXPECT_TRUE(ed.loop.this_command_flags & CF_YANK);
    // No command loop runs here, so the flag that tells yank_pop the previous command was a yank
    // is set by hand. It stays set for the second call too.
    ed.loop.last_command_flags = CF_YANK;
    ASSERT_EQ(yank_pop(ed, false, 1), Status::True); // only the last copy is replaced
    EXPECT_EQ(lines(), (Lines{"C", "cC", "cB"}));
    ASSERT_EQ(yank_pop(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"C", "cC", "cA"}));

    // Without a yank before it, yank-pop is a plain yank.
    ed.loop.last_command_flags = 0;
    ASSERT_EQ(yank_pop(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"C", "cC", "cAA"}));
    EXPECT_EQ(yank(ed, true, -1), Status::False);
}

// With yankflag set, point stays at offset 1, before the yanked text, so yank-pop must delete 3
// characters forward instead of backward before it inserts "old".
TEST_F(KillRingTest, YankFlagLeavesPointBeforeTheText)
{
    load({"xy"});
    at(w1, 1, 1);
    ed.vars.yankflag = true;
    kill("old");
    kill("1\r2");
    ASSERT_EQ(yank(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"x1", "2y"}));
    EXPECT_EQ(w1->dot_line, line(1));
    EXPECT_EQ(w1->dot_offset, 1);
    // yank-pop then takes away the text after point.
    ed.loop.last_command_flags = CF_YANK;
    ASSERT_EQ(yank_pop(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), Lines{"xoldy"});
    EXPECT_EQ(w1->dot_offset, 1);
    // A negative count steps toward newer kills.
    cycle_ring(ed, true, -1);
    EXPECT_EQ(kill_text(ed), "1\r2");
}

// An empty ring is no error: yank succeeds, inserts nothing and sets the length to 0, and cycling
// finds no other kill to move to.
TEST_F(KillRingTest, EmptyRing)
{
    load({"abc"});
    ASSERT_EQ(yank(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), Lines{"abc"});
    EXPECT_EQ(ed.kill.yank_length, 0);
    int index = ed.kill.kill_index;
    ASSERT_EQ(cycle_ring(ed, true, 5), Status::True);
    EXPECT_EQ(ed.kill.kill_index, index);
    // VIEW mode guards the buffer, not the ring: the kill helper still works, and only the yank is
    // refused.
    buf->modes |= MODE_VIEW;
    kill("x");
    EXPECT_EQ(yank(ed, false, 1), Status::False);
    EXPECT_EQ(message(), "[Key illegal in VIEW mode]");
}

TEST_F(KillRingTest, OutOfMemoryStopsTheKill)
{
    load({"abcdef"});
    kill_next_slot(ed);
    // Every allocation now fails, so the kill cannot get a chunk. delete_chars must save the text
    // before removing it, or the characters would be lost.
    ed.store.fail_alloc = [](size_t) { return true; };
    EXPECT_EQ(delete_chars(ed, 3, true), Status::False);
    ed.store.fail_alloc = nullptr;
    EXPECT_EQ(lines(), Lines{"abcdef"}); // nothing deleted that was not saved
    EXPECT_EQ(buf->undo_count, 0);
}

// Through the command loop: runs of kills, and undo of typed and killed text.
class KillScenario : public EditorTest {
protected:
    void SetUp() override { init(); }
};

// Successive ^K commands add to one slot, so "one" and its line end come back with a single ^Y. In
// the second half ^N breaks the run: "ab" and "cd" land in separate slots, and one cycle step
// reaches "ab".
TEST_F(KillScenario, KillRunsAcrossCommands)
{
    type("one\rtwo");
    run("M-< ^K ^K M-> ^Y");
    EXPECT_EQ(text(), "two\none\n");

    run("M-< ^K ^K ^K ^K");
    type("ab\rcd");
    run("M-< ^K ^N ^K ^Y");
    EXPECT_EQ(text(), "\ncd");
    cycle_ring(ed, true, 1);
    run("^Y");
    EXPECT_EQ(text(), "\ncdab");
}

// The loop carries the flags here. The second M-y works only if yank-pop itself counts as a yank:
// "efefef" becomes "efefcd", then "efefab".
TEST_F(KillScenario, YankWithCountThenYankPop)
{
    for (const char* t : {"ab", "cd", "ef"}) {
        type(t);
        run("^A ^K");
    }
    // Each yank-pop replaces only the last copy, by the kill before.
    run("^U 3 ^Y M-y M-y");
    EXPECT_EQ(text(), "efefab");
}

TEST_F(KillScenario, UndoGroups)
{
    type("abc");
    run("^Z");
    EXPECT_EQ(text(), "");
    // An empty buffer has no lines at all, so undo must also remove the line that typing created.
    EXPECT_EQ(ed.current_buffer()->first_line(), ed.current_buffer()->header);

    insert_string(ed, "hello world");
    // Drops the record of the inserted string, so that the entry checked below comes from the
    // typing alone.
    undo_clear(ed, ed.current_buffer());
    type("ab");
    run("^U 5 x");
    EXPECT_EQ(text(), "hello worldabxxxxx");
    ASSERT_FALSE(undo_entries(ed.current_buffer()).empty());
    // Two typed characters and five from the repeat count merge into one entry of 7, which a
    // single ^Z removes.
    EXPECT_EQ(undo_entries(ed.current_buffer())[0].count, 7);
    run("^Z");
    EXPECT_EQ(text(), "hello world");

    run("^A ^F ^F ^K");
    EXPECT_EQ(text(), "he");
    run("^Z");
    EXPECT_EQ(text(), "hello world");
    // Undoing the kill leaves point where ^K was given, before the restored text.
    EXPECT_EQ(ed.current_window()->dot_offset, 2);

    // Two commands, then two undos.
    run("^A ^D ^E ^B ^D");
    EXPECT_EQ(text(), "ello worl");
    run("^Z");
    EXPECT_EQ(text(), "ello world");
    run("^Z");
    EXPECT_EQ(text(), "hello world");
    // After the undo of ^D, point is behind the restored "h", unlike after the undone ^K above.
    EXPECT_EQ(ed.current_window()->dot_offset, 1);
}

} // namespace
} // namespace kavro::testing
