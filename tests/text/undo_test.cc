// Undo: recording and merging, replay by groups, the listing, and the
// reclaim of old history when memory runs out.
#include <random>
#include <utility>

#include "editor/editor.h"
#include "text/edit_records.h"
#include "text/line_edit.h"
#include "text/undo.h"

namespace kavro::testing {
namespace {

using Lines = std::vector<std::string>;

class UndoTest : public EditRecordsTest {
protected:
    Lines history(Buffer* b) const
    {
        Lines out;
        for (const UndoEntry& e : undo_entries(b))
            out.push_back(undo_entry_text(e));
        return out;
    }
};

TEST_F(UndoTest, TypedRunIsOneEntryAndUndoesInOneStep)
{
    load({"ab"});
    at(w1, 1, 2);
    undo_record(ed, UNDO_CMND, 1, 0);
    for (char c : std::string("xy"))
        insert_chars(ed, 1, c);
    insert_chars(ed, 5, 'z'); // ^U 5 z
    insert_newline(ed);
    insert_chars(ed, 1, 'w');
    EXPECT_EQ(history(buf), (Lines{"      1/2      9   INSC  x", "      1/2      1   CMND  "}));
    undo_record(ed, UNDO_CMND, 1, 0);
    ASSERT_EQ(undo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), Lines{"ab"});
    EXPECT_EQ(w1->dot_line, line(1));
    EXPECT_EQ(w1->dot_offset, 2);
}

// An insertion somewhere else in the same command is not merged into the
// run: replaying the merged entry would delete the wrong text.
TEST_F(UndoTest, InsertionsApartAreSeparateEntries)
{
    load({"one", "two", "three"});
    undo_record(ed, UNDO_CMND, 1, 0);
    insert_chars(ed, 1, '\t');
    at(w1, 3, 0);
    insert_chars(ed, 1, '\t');
    EXPECT_EQ(lines(), (Lines{"\tone", "two", "\tthree"}));
    EXPECT_EQ(buf->undo_count, 3);
    ASSERT_EQ(undo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"one", "two", "three"}));
}

TEST_F(UndoTest, GroupsUndoOneCommandEach)
{
    load({"abcdef"});
    at(w1, 1, 3);
    undo_record(ed, UNDO_CMND, 1, 0);
    delete_chars(ed, 1, false); // first command deletes "d"
    at(w1, 1, 0);
    undo_record(ed, UNDO_CMND, 1, 0);
    delete_chars(ed, 2, false); // second deletes "ab"
    at(w1, 1, 4);
    undo_record(ed, UNDO_CMND, 1, 0); // the undo command's own boundary
    ASSERT_EQ(undo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), Lines{"abcef"});
    ASSERT_EQ(undo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), Lines{"abcdef"});
    EXPECT_EQ(buf->undo_count, 1);
    // The second undo started where the first command began.
    EXPECT_EQ(w1->dot_offset, 4);
    ASSERT_EQ(undo(ed, false, 1), Status::True);
    EXPECT_EQ(buf->undo_count, 0);
    EXPECT_EQ(undo(ed, false, 1), Status::True); // empty history
    EXPECT_EQ(undo(ed, true, 0), Status::False);
}

// Any mix of changes, undone at once, gives back the text it started from.
TEST_F(UndoTest, RandomEditsUndoToTheOriginal)
{
    Lines start;
    for (int i = 0; i < 30; ++i)
        start.push_back("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 5), '\t'));
    std::mt19937 rng(11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 20; ++round) {
        load(start);
        for (int step = 0; step < 150; ++step) {
            int count = static_cast<int>(lines().size());
            int k = 1 + pick(count + 1);
            Line* lp = k > count ? buf->header : line(k);
            if (pick(3) == 0) {
                w1->dot_line = lp;
                w1->dot_offset = lp == buf->header ? 0 : pick(lp->used + 1);
                undo_record(ed, UNDO_CMND, 1, 0);
            }
            switch (pick(7)) {
            case 0: insert_chars(ed, 1 + pick(3), 'a' + pick(26)); break;
            case 1: insert_newline(ed); break;
            case 2: insert_string(ed, "s\rt"); break;
            case 3: delete_chars(ed, 1 + pick(12), pick(2) == 0); break;
            case 4: delete_chars(ed, -1 - pick(12), pick(2) == 0); break;
            case 5: overwrite_text(ed, "ov"); break;
            case 6: join_lines(ed); break;
            }
        }
        ASSERT_EQ(undo(ed, true, 100000), Status::True);
        ASSERT_EQ(lines(), start) << "round " << round;
        ASSERT_EQ(buf->undo_count, 0);
    }
}

TEST_F(UndoTest, ListingShowsEveryKind)
{
    load({"abcdefghijklmnopqrstuvwxyz", "x"});
    undo_record(ed, UNDO_CMND, 1, 0);
    delete_chars(ed, 25, false);
    at(w1, 1, 0);
    delete_chars(ed, 3, false); // "z", the line end and "x"
    insert_chars(ed, 1, 1);     // a control character
    undo_record(ed, UNDO_REPC, 1, 'q');
    undo_record(ed, UNDO_CPOS, 0, 0);
    insert_string(ed, "str");
    ASSERT_EQ(list_undos(ed, false, 1), Status::True);
    Buffer* list = find_buffer(ed, "[Undos]", false, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(buffer_text(list), "           Line/Pos  REP   Type  Data\n"
                                 "           --------  ---   ----  ----\n"
                                 "      9       1/1      3   ISTR  \n"
                                 "      8       1/1      0   CPOS  \n"
                                 "      7       1/1      1   REPC  q\n"
                                 "      6       1/0      1   INSC  ^A\n"
                                 "      5       1/0      1   DSTR  \"x\"\n"
                                 "      4       1/0      1   DELC  ^M\n"
                                 "      3       1/0      1   DSTR  \"z\"\n"
                                 "      2       1/0      25  DSTR  \"abcdefghijklmnopqrs+\"\n"
                                 "      1       1/0      1   CMND  ");

    // In UTF-8 text the listing is UTF-8: a byte of a character shows as
    // \xHH, and a long string is cut before a character, not inside it.
    UndoEntry one{};
    one.kind = UNDO_INSC;
    one.data = "\xc9";
    EXPECT_EQ(undo_entry_text(one, true).substr(25), "\\xC9");
    EXPECT_EQ(undo_entry_text(one, false).substr(25), "\xc9");
    UndoEntry cut{};
    cut.kind = UNDO_DSTR;
    cut.data = "abcdefghijklmnopqr\xc3\xa9z";
    EXPECT_EQ(undo_entry_text(cut, true).substr(25), "\"abcdefghijklmnopqr+\"");
}

// A deletion and an insertion at the same place (a substitution) are kept
// together, but the history still holds, lists, undoes and gives up the two
// entries one at a time.
TEST_F(UndoTest, SubstitutionsKeepTheirTwoEntries)
{
    load({"one the two", "the end"});
    undo_record(ed, UNDO_CMND, 1, 0);
    at(w1, 1, 4);
    delete_chars(ed, 3, false);
    insert_string(ed, "THE");
    at(w1, 2, 0);
    delete_chars(ed, 3, false);
    insert_string(ed, std::string(300, 'x')); // a count that needs two bytes
    EXPECT_EQ(buf->undo_count, 5);
    EXPECT_EQ(history(buf), (Lines{"      2/0      300 ISTR  ", "      2/0      3   DSTR  \"the\"",
                                   "      1/4      3   ISTR  ", "      1/4      3   DSTR  \"the\"",
                                   "      1/0      1   CMND  "}));
    // One entry at a time: the newest insertion goes, its deletion stays.
    ASSERT_EQ(undo_one(ed), Status::True);
    EXPECT_EQ(lines(), (Lines{"one THE two", " end"}));
    EXPECT_EQ(history(buf).front(), "      2/0      3   DSTR  \"the\"");
    ASSERT_EQ(undo_one(ed), Status::True);
    EXPECT_EQ(lines(), (Lines{"one THE two", "the end"}));
    // The oldest entries go first, the deletion before its insertion.
    EXPECT_TRUE(undo_drop_oldest(buf));
    EXPECT_TRUE(undo_drop_oldest(buf));
    EXPECT_EQ(history(buf), Lines{"      1/4      3   ISTR  "});
    undo_shift_lines(buf, 200);
    EXPECT_EQ(history(buf), Lines{"    201/4      3   ISTR  "});
    undo_shift_lines(buf, -200);
    ASSERT_EQ(undo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"one  two", "the end"}));
    EXPECT_EQ(buf->undo_count, 0);
}

TEST_F(UndoTest, UndoFlagOffRecordsNothing)
{
    load({"abc"});
    ed.vars.undoflag = false;
    insert_chars(ed, 1, 'x');
    EXPECT_EQ(buf->undo_count, 0);
    EXPECT_EQ(undo(ed, false, 1), Status::False);
    ASSERT_EQ(list_undos(ed, false, 1), Status::True);
    EXPECT_EQ(buffer_text(find_buffer(ed, "[Undos]", false, 0)),
              "           Line/Pos  REP   Type  Data\n"
              "           --------  ---   ----  ----");
}

// Memory running out gives up history a whole group (one command's
// entries) at a time, from the least recent buffer that has a group to
// spare: never the newest group of a buffer, so that what is left undoes
// to states the text really had.
TEST_F(UndoTest, ReclaimGivesUpWholeOldGroupsOfTheLeastRecentBuffer)
{
    load({"main text"});
    buf->last_use = 5;
    Buffer* old = add_buffer("old", {"x"});
    old->last_use = 1;
    auto group = [&](int32_t line, int entries) {
        undo_record_at(ed, UNDO_CMND, line, 0, 1, 0);
        for (int i = 0; i < entries; ++i)
            undo_record_at(ed, UNDO_CPOS, line, i, 0, 0);
    };
    // Two groups in "old" (made current for a moment), three in "main".
    ed.store.current_buffer = old;
    group(1, 2);
    group(2, 1);
    ed.store.current_buffer = buf;
    group(1, 1);
    group(2, 2);
    group(3, 1);
    ASSERT_EQ(old->undo_count, 5);
    ASSERT_EQ(buf->undo_count, 7);

    int failures = 2;
    ed.store.fail_alloc = [&](size_t) { return failures-- > 0; };
    void* p = editor_alloc(ed, 64);
    ASSERT_NE(p, nullptr);
    editor_free(p);
    EXPECT_EQ(old->undo_count, 2); // its newest group stays
    EXPECT_EQ(buf->undo_count, 5);
    std::vector<UndoEntry> left = undo_entries(buf);
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(left[0].line, 3); // the newest entries stay
    EXPECT_EQ(left[4].line, 2);
    EXPECT_EQ(left[4].kind, UNDO_CMND);

    // With no group left to spare, a line cannot be had: the insertion
    // fails, changes nothing and says so; the newest groups stay.
    ed.store.fail_alloc = [](size_t) { return true; };
    at(w1, 1, 9);
    EXPECT_EQ(insert_chars(ed, 1, 'y'), Status::False);
    ed.store.fail_alloc = nullptr;
    EXPECT_EQ(lines(), Lines{"main text"});
    EXPECT_EQ(buf->undo_count, 2);
    EXPECT_EQ(old->undo_count, 2);
    EXPECT_TRUE(term.error_boxes.empty());

    // A history of one entry becomes empty.
    undo_clear(ed, buf);
    undo_record_at(ed, UNDO_CPOS, 1, 0, 0, 0);
    EXPECT_TRUE(undo_drop_oldest(buf));
    EXPECT_TRUE(undo_entries(buf).empty());
    EXPECT_EQ(buf->undo_count, 0);
    EXPECT_FALSE(undo_drop_oldest(buf));
}

// The newest record, alone in its chunk, grows with the run of insertions
// it records: rewritten where it lies, it needs no new chunk, which memory
// may not allow. (The record as it was, kept for the longer text, undid a
// character too few.)
TEST_F(UndoTest, AGrownRecordIsRewrittenWhereItLies)
{
    load({"x"});
    // Single insertions at the line's start, none continuing the one
    // before: six bytes a record, so that 10,916 fill the history's first
    // 64 KiB chunk and the next begins a chunk of its own.
    const int records = 10917;
    for (int i = 0; i < records; ++i) {
        at(w1, 1, 0);
        insert_chars(ed, 1, 'a');
    }
    ASSERT_EQ(buf->undo_count, records);
    delete[] std::exchange(ed.undo.reserve, nullptr); // the last of the memory is gone too
    int chunks = 0; // the first new chunk cannot be had, the next can
    ed.store.fail_alloc = [&](size_t bytes) { return bytes == 64 * 1024 && chunks++ == 0; };
    at(w1, 1, 1);
    insert_chars(ed, 1, 'b'); // continues the newest insertion
    ed.store.fail_alloc = nullptr;
    EXPECT_EQ(chunks, 0) << "no memory was asked for";
    UndoEntry e;
    ASSERT_TRUE(undo_newest(buf, e));
    EXPECT_EQ(e.count, 2) << "the entry covers the text inserted";
    EXPECT_EQ(buf->undo_count, records);
    ASSERT_TRUE(undo_one(ed) == Status::True);
    EXPECT_TRUE(lines()[0] == std::string(records - 1, 'a') + "x") << "the undo takes the run away whole";
}

// What an undo's replay could not record for redo would redo at the wrong
// place: the redo history goes instead. Redo follows narrowing's renumbering
// and is the first history a reclaim gives up.
TEST_F(UndoTest, RedoHistoryStaysExactOrGoes)
{
    load({"abc", "def"});
    at(w1, 2, 3);
    undo_record(ed, UNDO_CMND, 1, 0);
    insert_chars(ed, 2, 'x');
    undo_record(ed, UNDO_CMND, 1, 0);
    ASSERT_EQ(undo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"abc", "def"}));
    ASSERT_GT(buf->redo_count, 0);
    undo_shift_lines(buf, 3);
    undo_shift_lines(buf, -3);
    ASSERT_EQ(redo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"abc", "defxx"}));

    undo_record(ed, UNDO_CMND, 1, 0);
    ed.store.fail_alloc = [](size_t) { return true; };
    ASSERT_EQ(undo(ed, false, 1), Status::True);
    ed.store.fail_alloc = nullptr;
    EXPECT_EQ(lines(), (Lines{"abc", "def"}));
    // The chunk of history kept in hand for such a moment records what the
    // redo needs; without it, the redo history goes. Either way it is exact.
    EXPECT_EQ(redo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"abc", buf->undo_count > 0 ? "defxx" : "def"}));
    if (lines()[1] == "defxx") {
        undo_record(ed, UNDO_CMND, 1, 0);
        ASSERT_EQ(undo(ed, false, 1), Status::True);
    }
    ed.undo.out_of_memory = false; // as the end of a command leaves it

    // With only redo left, a reclaim gives it up.
    at(w1, 1, 0);
    undo_record(ed, UNDO_CMND, 1, 0);
    insert_chars(ed, 1, 'y');
    undo_record(ed, UNDO_CMND, 1, 0);
    ASSERT_EQ(undo(ed, false, 2), Status::True);
    while (buf->undo_count > 0)
        undo_drop_oldest(buf);
    ASSERT_GT(buf->redo_count, 0);
    EXPECT_TRUE(undo_drop_oldest(buf));
    EXPECT_EQ(buf->redo_count, 0);
    EXPECT_FALSE(undo_drop_oldest(buf));
}

// Bytes replaced in place are put back in place, a 0x0D as the byte it
// was (not as a line end), and come again with redo.
TEST_F(UndoTest, ReplacedBytesUndoAndRedoInPlace)
{
    load({"a\rcdef", "gh"});
    at(w1, 1, 1);
    undo_record(ed, UNDO_CMND, 1, 0);
    replace_in_place(ed, "XYZ");
    EXPECT_EQ(lines(), (Lines{"aXYZef", "gh"}));
    undo_record(ed, UNDO_CMND, 1, 0);
    ASSERT_EQ(undo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"a\rcdef", "gh"}));
    EXPECT_EQ(w1->dot_line, line(1));
    ASSERT_EQ(redo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"aXYZef", "gh"}));
    undo_record(ed, UNDO_CMND, 1, 0);
    ASSERT_EQ(undo(ed, false, 1), Status::True);
    EXPECT_EQ(lines(), (Lines{"a\rcdef", "gh"}));
}

} // namespace
} // namespace kavro::testing
