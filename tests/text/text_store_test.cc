/*
 * Checks the list of buffers, the switching of windows between them and a few string and
 * letter-case helpers against exact results. Buffers hang on ed.store.buffer_list, linked by next,
 * and the tests read that list directly, since its order is part of what callers see. A buffer's
 * window_count ties the switching tests together: it decides whether point and marks are saved in
 * the buffer or left to another window. Tests that need a current buffer and window call init() or
 * start() first; the others begin with an empty list.
 */
#include <gtest/gtest.h>

#include <random>

#include "support/fixture.h"
#include "text/line_blocks.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class TextStoreTest : public EditorTest {};

// Each name is followed by a space, the last one too, so the expected strings end in a space.
std::string list_order(Editor& ed)
{
    std::string out;
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        out += b->buffer_name + " ";
    return out;
}

TEST_F(TextStoreTest, FindBufferKeepsCreationOrderSortedAndRenamingDoesNotMove)
{
    Buffer* b = find_buffer(ed, "b", true, 0);
    Buffer* a = find_buffer(ed, "a", true, 0);
    find_buffer(ed, "c", true, 0);
    find_buffer(ed, "B", true, 0);
    // Names compare by byte, so the capital comes before the small letters.
    EXPECT_EQ(list_order(ed), "B a b c ");
    EXPECT_EQ(find_buffer(ed, "b", true, 0), b); // found, not made again
    EXPECT_EQ(find_buffer(ed, "A", false, 0), nullptr);
    // The renamed buffer keeps its place, giving B z b c, which is no longer sorted. The search
    // for a place for "aa" passes B and stops at z, although b further on would also sort after
    // it.
    rename_buffer(ed, a, "z");
    find_buffer(ed, "aa", true, 0);
    EXPECT_EQ(list_order(ed), "B aa z b c "); // placed before the first successor that sorts after it
    // An empty buffer is a ring of its header alone, and point rests on that header.
    EXPECT_EQ(b->header->next, b->header);
    EXPECT_EQ(b->dot_line, b->header);
    EXPECT_EQ(b->active, 1);
}

// Finding, making, renaming (to names given twice too) and unlinking
// buffers at random give what a walk of the list gives: the first buffer
// of a name, and a new one placed before the first that sorts after it.
TEST_F(TextStoreTest, NameIndexAgreesWithTheList)
{
    // The fixed seed repeats the same sequence on every run, so a round that fails can be reached
    // again.
    std::mt19937 rng(5);
    // The last name is a byte above 0x7F. std::string compares bytes as unsigned, so it sorts
    // after all the others; an index comparing signed chars would put it first.
    const char* const names[] = {"a", "b", "c", "d", "e", "f", "g", "main", "A", "\xe9"};
    auto pick = [&] { return std::string(names[rng() % 10]); };
    std::vector<Buffer*> model; // the list as the walk keeps it
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        model.push_back(b);
    for (int round = 0; round < 3000; ++round) {
        const std::string name = pick();
        const unsigned op = rng() % 4;
        SCOPED_TRACE("round " + std::to_string(round));
        if (op <= 1) {
            Buffer* first = nullptr;
            for (Buffer* b : model)
                if (!first && b->buffer_name == name)
                    first = b;
            Buffer* got = find_buffer(ed, name, op == 1, 0);
            // A plain lookup (op 0) that finds nothing must give null, which is what first then
            // holds. Neither case changes the list, so the comparison below is skipped.
            if (first || op == 0) {
                ASSERT_EQ(got, first);
                continue;
            }
            size_t at = 0;
            // Renames leave the list unsorted, so the place has to be found by walking from the
            // front; a binary search could land elsewhere.
            if (!model.empty() && model[0]->buffer_name.compare(name) <= 0) {
                at = 1;
                while (at < model.size() && model[at]->buffer_name.compare(name) <= 0)
                    ++at;
            }
            model.insert(model.begin() + static_cast<long>(at), got);
        } else if (model.size() > 1) {
            Buffer* b = model[rng() % model.size()];
            if (op == 2) {
                // The model holds pointers and a rename moves nothing, so it needs no update here.
                rename_buffer(ed, b, name);
            } else if (b != ed.current_buffer()) {
                // The buffer leaves both lists before its header line and record are freed, so
                // neither keeps a dangling pointer.
                unlink_buffer(ed, b);
                model.erase(std::find(model.begin(), model.end(), b));
                line_release(ed, b->header);
                editor_delete(b);
            }
        }
        std::vector<Buffer*> listed;
        for (Buffer* b = ed.store.buffer_list; b; b = b->next)
            listed.push_back(b);
        // Comparing pointers, not names, also catches two buffers of the same name in swapped
        // places.
        ASSERT_EQ(listed, model);
    }
}

TEST_F(TextStoreTest, FindBufferFailsCleanlyWithoutMemory)
{
    find_buffer(ed, "a", true, 0);
    ed.store.fail_alloc = [](size_t) { return true; };
    EXPECT_EQ(find_buffer(ed, "b", true, 0), nullptr);
    ed.store.fail_alloc = nullptr;
    EXPECT_EQ(list_order(ed), "a ");
}

TEST_F(TextStoreTest, NextVisibleBufferWrapsAndSkipsHidden)
{
    init();
    EXPECT_EQ(next_visible_buffer(ed), nullptr); // main is the only visible buffer
    Buffer* x = find_buffer(ed, "x", true, 0);
    find_buffer(ed, "[hidden]", true, BUF_HIDDEN);
    // The list runs [hidden], main, x. From main the next is x; from x the search wraps to the
    // front and passes over [hidden] to reach main.
    EXPECT_EQ(next_visible_buffer(ed), x);
    switch_to_buffer(ed, x);
    EXPECT_EQ(next_visible_buffer(ed)->buffer_name, "main");
}

// A second window on the same screen, below the first one.
TextWindow* add_window(Editor& ed, Buffer* b)
{
    TextWindow* w = editor_new<TextWindow>(ed);
    w->buffer = b;
    // Assigns only the Position part, point and marks, so the new window's own buffer and next
    // stay as they are.
    static_cast<Position&>(*w) = static_cast<Position&>(*ed.current_window());
    // Without this count, leaving the buffer in one window would look like leaving the last one,
    // and would save point too early.
    ++b->window_count;
    ed.current_window()->next = w;
    return w;
}

TEST_F(TextStoreTest, SwitchToBufferMovesPointAndMarksBetweenWindowsAndBuffers)
{
    init();
    Buffer* main_buffer = ed.current_buffer();
    ASSERT_EQ(append_line(ed, main_buffer, "one"), Status::True);
    ASSERT_EQ(append_line(ed, main_buffer, "two"), Status::True);
    Line* one = main_buffer->first_line();
    Line* two = one->next;
    TextWindow* top = ed.current_window();
    top->dot_line = two;
    top->dot_offset = 2;
    top->mark_lines[3] = one;
    top->mark_offsets[3] = 1;
    TextWindow* bottom = add_window(ed, main_buffer);
    bottom->dot_line = one;
    bottom->dot_offset = 0;

    Buffer* other = find_buffer(ed, "other", true, 0);
    // Leaving main in one of its two windows copies nothing into the buffer.
    ASSERT_EQ(switch_to_buffer(ed, other), Status::True);
    EXPECT_EQ(main_buffer->window_count, 1);
    EXPECT_NE(main_buffer->dot_line, two);
    EXPECT_EQ(top->buffer, other);
    EXPECT_EQ(top->dot_line, other->header);
    EXPECT_TRUE(top->flags & WIN_FORCE);

    // Coming back while the other window shows main takes that window's point.
    ASSERT_EQ(switch_to_buffer(ed, main_buffer), Status::True);
    EXPECT_EQ(top->dot_line, one);
    EXPECT_EQ(main_buffer->window_count, 2);

    // Leaving from the last window showing it saves point and marks in the buffer.
    top->dot_line = two;
    top->dot_offset = 1;
    top->mark_lines[3] = two;
    // switch_to_buffer works on the current window and buffer, so both are set by hand to let each
    // window leave in turn. The bottom one takes the count from 2 to 1, the top one to 0, and only
    // the top one's point, line two at offset 1, may end up in the buffer.
    ed.store.current_window = bottom;
    switch_to_buffer(ed, other);
    ed.store.current_window = top;
    ed.store.current_buffer = main_buffer;
    switch_to_buffer(ed, other);
    EXPECT_EQ(main_buffer->window_count, 0);
    EXPECT_EQ(main_buffer->dot_line, two);
    EXPECT_EQ(main_buffer->dot_offset, 1);
    EXPECT_EQ(main_buffer->mark_lines[3], two);
    // Back in a window: the saved point returns.
    switch_to_buffer(ed, main_buffer);
    EXPECT_EQ(top->dot_line, two);
    EXPECT_EQ(top->mark_lines[3], two);
    EXPECT_EQ(main_buffer->last_use, ed.store.buffer_use_counter);
}

TEST_F(TextStoreTest, DeleteBufferRecordRefusesShownAndExecutingBuffers)
{
    init();
    EXPECT_EQ(delete_buffer_record(ed, ed.current_buffer()), Status::False);
    EXPECT_EQ(message(), "Buffer is being displayed");
    Buffer* b = find_buffer(ed, "x", true, 0);
    b->exec_count = 1;
    EXPECT_EQ(delete_buffer_record(ed, b), Status::False);
    EXPECT_EQ(message(), "%Can not kill an executing buffer");
    b->exec_count = 0;

    // A changed buffer asks; "no" keeps it.
    append_line(ed, b, "text");
    b->flags |= BUF_CHANGED;
    EXPECT_EQ(delete_buffer_record(ed, b), Status::False);
    // Exactly one question shows that the two refusals above came without asking.
    ASSERT_EQ(term.questions.size(), 1u);
    EXPECT_EQ(term.questions[0], "Discard changes");
    EXPECT_EQ(buffer_text(b), "text");
    term.answer(true);
    EXPECT_EQ(delete_buffer_record(ed, b), Status::True);
    EXPECT_EQ(buffer("x"), nullptr);
}

TEST_F(TextStoreTest, StringHelpers)
{
    // Room for seven characters and the terminating zero, the most that the bound of 7 lets
    // through.
    char dest[8];
    EXPECT_STREQ(copy_bounded(dest, "abcdefghij", 7), "abcdefg");
    EXPECT_STREQ(copy_bounded(dest, "ab", 7), "ab");
    format_right(dest, 5, 42);
    EXPECT_STREQ(dest, "   42");
    // A number wider than its field is written whole, not cut.
    EXPECT_EQ(format_right(2, 12345), "12345");
    char* copy = duplicate_string(ed, "kavro");
    EXPECT_STREQ(copy, "kavro");
    editor_free(copy);
}

TEST_F(TextStoreTest, CaseTablesFollowLatin1WithItsGaps)
{
    const TextStore& ts = ed.store;
    EXPECT_EQ(to_upper(ts, 0xFD), 0xDD);
    // The mapping is one-way: 0xFD goes up to 0xDD, but 0xDD does not come back down.
    EXPECT_EQ(to_lower(ts, 0xDD), 0xDD);
    EXPECT_EQ(to_upper(ts, 0xDF), 0xDF);
    EXPECT_TRUE(is_lower(ts, 0xDF));
    EXPECT_FALSE(is_letter(ts, 0xF7));
    EXPECT_EQ(flip_case(ts, 'a'), 'A');
    // -31 has the low byte 0xE1 (256 - 31 = 225), as a Latin-1 letter held in a signed char would.
    EXPECT_EQ(to_upper(ts, -31), to_upper(ts, 0xE1)); // indexing by the low 8 bits
}

// The list-buffers listing, column for column.
TEST_F(TextStoreTest, ListBuffersListingIsExact)
{
    start();
    Buffer* main_buffer = buffer("main");
    append_line(ed, main_buffer, "hello");
    // The size counts a line end for each line: 5 + 1 for "hello" and 0 + 1 for the empty line
    // make the 7 listed.
    append_line(ed, main_buffer, "");
    main_buffer->flags |= BUF_CHANGED;
    Buffer* f = find_buffer(ed, "notes", true, 0);
    f->file_name = "/tmp/notes.txt";
    f->active = 0;
    f->modes = MODE_WRAP | MODE_VIEW | MODE_ABBREV;
    // At 25 characters the name overruns its 15-wide column and pushes the file name right instead
    // of being cut.
    Buffer* longname = find_buffer(ed, "a-rather-long-buffer-name", true, 0);
    longname->file_name = "f";
    longname->flags |= BUF_NARROWED | BUF_TRUNCATED;
    ed.store.global_modes = MODE_CMODE;

    ASSERT_EQ(fill_buffer_list(ed, false), Status::True);
    EXPECT_EQ(text("[Buffers]"),
              "ACTN   Modes        Size Buffer          File\n"
              "---- ----------- ------- --------------- ----\n"
              "     .C.........         Global Modes\n"
              "@ #< ...........       0 a-rather-long-buffer-name f\n"
              "@*   ...........       7 main \n"
              "     W...V.....B       0 notes           /tmp/notes.txt");

    ed.vars.dispundo = true;
    ASSERT_EQ(fill_buffer_list(ed, true), Status::True);
    std::string all = text("[Buffers]");
    // The line ends put around this row in the search make it match a whole line of the listing,
    // not part of a longer one.
    std::string screens = "@    ...........       0 [Screens]" + std::string(20, ' ') + "0" + std::string(6, ' ') + "0";
    EXPECT_NE(all.find("\n" + screens + "\n"), std::string::npos) << all;
}

} // namespace
} // namespace kavro::testing
