// Screen tests of the display update on the headless terminal: what shows,
// and how little of it reaches the terminal.
#include <algorithm>
#include <map>
#include <vector>

#include "display/display.h"
#include "display/screens.h"
#include "editor/message_line.h"
#include "editor/movement.h"
#include "support/fixture.h"
#include "text/column.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class ScreenTest : public EditorTest {
protected:
    void SetUp() override { init(); }

    // The buffer gets the text (lines separated by '\r'), point on its first line.
    void load(const std::string& text)
    {
        // The inserted text leaves point at its end, so M-< brings it back to the top. Running a
        // key also refreshes the display, which is why tests can read the screen right after
        // loading.
        ASSERT_EQ(insert_string(ed, text), Status::True);
        run("M-<");
    }
    // A whole screen: the rows given by number, every other row empty; the
    // mode line of the one window is row 22 and the message line row 23.
    std::string screen(const std::map<int, std::string>& rows) const
    {
        std::string out;
        // Rows that are not named are compared as empty, so text left over anywhere on the screen
        // fails the test.
        for (int r = 0; r < term.height(); ++r) {
            if (r)
                out += '\n';
            auto it = rows.find(r);
            if (it != rows.end())
                out += it->second;
        }
        return out;
    }
    void update() { update_display(ed, 1); }
    static std::string fill(std::string head, char c = '=')
    {
        // Resizing pads a short head to the 80 columns of the screen; a longer one would be cut
        // there.
        head.resize(80, c);
        return head;
    }
};

TEST_F(ScreenTest, TabsControlCharactersAndHighBytes)
{
    // The literal is split after \x7F because a hex escape takes all hex digits that follow, and
    // the c would become part of it.
    load("a\tb\x01\x7F" "c\r\xC1\x89z\r  x\ty");
    EXPECT_EQ(term.screen_text_with_cursor(),
              screen({{0, "|a       b^A^?c"}, {1, "\xC1\x89z"}, {2, "  x     y"}, {22, fill("=*== () == main ")}}));

    ed.vars.disphigh = true;
    mark_all_windows(ed);
    update();
    EXPECT_EQ(term.screen_text_with_cursor(),
              screen({{0, "|a       b^A^?c"}, {1, "^!A^!^Iz"}, {2, "  x     y"}, {22, fill("=*== () == main ")}}));

    // A tab at column 3 fills 5 columns; visible marks show blanks and the tab's first column.
    ed.vars.disphigh = false;
    ed.vars.dispwhite = true;
    mark_all_windows(ed);
    update();
    EXPECT_EQ(term.row_text(2), "\xB7\xB7x\xBB    y");
    EXPECT_EQ(term.row_text(22), fill("=*== () == main ")) << "mode lines show no marks";
}

TEST_F(ScreenTest, LongLineScrollsTheWholeWindowWithHscroll)
{
    std::string longline;
    for (int i = 0; i < 200; ++i)
        longline += static_cast<char>('a' + i % 26);
    load(longline + "\rshort");
    // The last column holds the $ that tells of more text, which leaves 79 columns for the line
    // itself.
    EXPECT_EQ(term.row_text(0), longline.substr(0, 79) + "$");

    run("^U 79 ^F"); // column 79 is the last one: the window moves by $hjump (1)
    // With the first column at 1, the row shows columns 1 to 79 and the $. The short line loses
    // its first letter as well, because the whole window moves, and the mode line reports the
    // shift as [<1].
    EXPECT_EQ(term.screen_text_with_cursor(),
              screen({{0, longline.substr(1, 78) + "|" + longline.substr(79, 1) + "$"},
                      {1, "hort"},
                      {22, fill("=*== [<1]() == main ")},
                      {23, "Arg: 79"}}));

    run("^A"); // back to column 0 scrolls back
    EXPECT_EQ(term.screen_text_with_cursor(),
              screen({{0, "|" + longline.substr(0, 79) + "$"}, {1, "short"}, {22, fill("=*== () == main ")}}));
}

// A jump as wide as the screen, beside line numbers: the window moves by
// its text columns less one, and point stays in them.
TEST_F(ScreenTest, AJumpWiderThanTheTextColumnsKeepsPointInThem)
{
    std::string longline;
    for (int i = 0; i < 200; ++i)
        longline += static_cast<char>('a' + i % 26);
    load(longline + "\rshort");
    ed.vars.hjump = 79;
    ed.vars.linenums = true;
    mark_all_windows(ed);
    update();
    TextWindow* w = ed.current_window();
    const int g = gutter_width(ed, *w);
    ASSERT_GT(g, 0);
    for (int column : {79 - g, 78, 150}) { // the first is the first column that jumps
        SCOPED_TRACE(column);
        run("^A ^U " + std::to_string(column) + " ^F");
        EXPECT_GE(term.cursor_col(), g);
        EXPECT_LT(term.cursor_col(), 79);
        EXPECT_EQ(w->first_column + term.cursor_col() - g, column);
    }
}

TEST_F(ScreenTest, LongLineShiftsOnlyThePointLineWithoutHscroll)
{
    ed.vars.hscroll = false;
    std::string longline;
    for (int i = 0; i < 230; ++i)
        longline += static_cast<char>('a' + i % 26);
    load(longline + "\r" + longline);
    // The shift stays 0 up to column 78 and then moves in steps of 64 columns: 73, 137, 201. The
    // pairs 143/144 and 207/208 are the last column before a step and the first one after it.
    struct Case {
        int column, shift;
    } cases[] = {{78, 0}, {79, 73}, {143, 73}, {144, 137}, {207, 137}, {208, 201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // ^A comes first so that the count gives the column itself and not a distance from the
        // previous case.
        run("^A ^U " + std::to_string(c.column) + " ^F");
        // A shifted row spends its first cell on a $, so its text starts one column after the
        // shift and has 78 cells at most.
        std::string row0 = c.shift == 0 ? longline.substr(0, 79)
                                         : "$" + longline.substr(static_cast<size_t>(c.shift) + 1, 78);
        // The right $ shows only when text remains: with 230 characters, shift 137 reaches column
        // 217 and needs it, while shift 201 shows the rest of the line and does not.
        if (longline.size() > static_cast<size_t>(c.shift) + 80)
            row0 += "$";
        std::string with_cursor = row0;
        // The cursor is at the column less the shift, for example 143 - 73 = 70.
        with_cursor.insert(static_cast<size_t>(c.column - c.shift), "|");
        // Row 1 holds the same long line and must stay unshifted, since only the line with point
        // moves.
        EXPECT_EQ(term.screen_text_with_cursor(),
                  screen({{0, with_cursor},
                          {1, longline.substr(0, 79) + "$"},
                          {22, fill("=*== () == main ")},
                          {23, "Arg: " + std::to_string(c.column)}}));
    }
    run("^N"); // point leaves the line: it shows unshifted again
    EXPECT_EQ(term.row_text(0), longline.substr(0, 79) + "$");
    EXPECT_EQ(term.cursor_row(), 1);
}

TEST_F(ScreenTest, ModeLinesOfTheCurrentAndAnotherWindow)
{
    Buffer* b = ed.current_buffer();
    rename_buffer(ed, b, "main.c");
    b->file_name = "main.c";
    b->modes = MODE_CMODE;
    load("int x;");
    run("^X2");
    b->modes |= MODE_EXACT | MODE_MAGIC;
    ed.vars.posflag = true;
    run("^F ^F");
    EXPECT_EQ(term.screen_text_with_cursor(),
              screen({{0, "in|t x;"},
                      {10, fill("=*== L:1 C:2 (CMODE EXACT MAGIC) == main.c == File: main.c ")},
                      {11, "int x;"},
                      {22, fill("-*-- (CMODE EXACT MAGIC) -- main.c -- File: main.c ", '-')}}));
}

TEST_F(ScreenTest, ModeLineParts)
{
    Buffer* b = ed.current_buffer();
    struct Case {
        std::function<void()> set;
        std::string want;
    } cases[] = {
        {[&] { b->flags = BUF_TRUNCATED | BUF_NARROWED; }, "#=<> () == main "},
        {[&] { ed.vars.timeflag = true; }, "==== [12:00] () == main "},
        {[&] { term.time_text = "ERROR"; ed.vars.timeflag = true; }, "==== () == main "},
        {[&] { ed.vars.dispundo = true; }, "==== {0} () == main "},
        {[&] { b->modes = MODE_WRAP | MODE_ABBREV; }, "==== (WRAP ABBREV) == main "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        // Everything a case may change is reset before its set function runs, because the cases
        // share one buffer and one terminal and would otherwise add up.
        b->flags = 0;
        b->modes = 0;
        ed.vars.timeflag = ed.vars.dispundo = false;
        term.time_text = "Tue Dec 22 12:00:00 2026";
        c.set();
        // The fields are changed directly, without a command that would ask for a redraw, so the
        // mode lines are marked by hand.
        mark_all_mode_lines(ed);
        update();
        EXPECT_EQ(term.row_text(22), fill(c.want));
    }
    ed.vars.modeflag = false;
    mark_all_windows(ed);
    update();
    EXPECT_EQ(term.row_text(22), "") << "without mode lines the row shows text";
}

TEST_F(ScreenTest, ReframingPutsPointOnTheForcedRow)
{
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += "line " + std::to_string(i) + "\r";
    load(text);
    run("^U 49 ^N"); // line 50
    // A positive row counts from 1 at the top and a negative one from the bottom, so 3 gives row 2
    // and -1 gives row 21. Zero centres point in the 22 rows at 22 / 2 = 11, and values out of
    // range stop at the first or last row.
    struct Case {
        int force_row, point_row;
    } cases[] = {{3, 2}, {-1, 21}, {0, 11}, {40, 21}, {-40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force_row);
        TextWindow* w = ed.current_window();
        w->force_row = c.force_row;
        // The row is a request that goes with this flag, so both are set again for each case.
        w->flags |= WIN_FORCE;
        update();
        EXPECT_EQ(term.cursor_row(), c.point_row);
        EXPECT_EQ(term.row_text(c.point_row), "line 50");
    }
}

TEST_F(ScreenTest, PointBelowAFullWindowReframesAndSmoothScrollingMovesOneLine)
{
    std::string text;
    // The last line gets no separator, so the 22 lines exactly fill the window and only the end of
    // the buffer is out of sight.
    for (int i = 1; i <= 22; ++i)
        text += "line " + std::to_string(i) + (i < 22 ? "\r" : "");
    load(text);
    run("M->"); // the end of the buffer lies below the last row
    EXPECT_EQ(term.cursor_row(), 11);
    EXPECT_EQ(term.row_text(10), "line 22");
}

TEST_F(ScreenTest, SmoothScrollingMovesTheTextOneLine)
{
    ed.vars.sscroll = true;
    std::string text;
    for (int i = 1; i <= 24; ++i)
        text += "line " + std::to_string(i) + "\r";
    load(text);
    run("^U 22 ^N");
    EXPECT_EQ(term.row_text(0), "line 2");
    EXPECT_EQ(term.row_text(21), "line 23");
    EXPECT_EQ(term.cursor_row(), 21);
    run("M-<");
    EXPECT_EQ(term.row_text(0), "line 1");
    EXPECT_EQ(term.cursor_row(), 0);
    run("M->"); // the end of the buffer comes up from below, however near the top is
    EXPECT_EQ(term.row_text(0), "line 5");
    EXPECT_EQ(term.row_text(19), "line 24");
    EXPECT_EQ(term.cursor_row(), 21);
}

TEST_F(ScreenTest, RegionBetweenTheHighlightMarksShowsReversed)
{
    load("abcdef\rghijkl\rmnop");
    TextWindow* w = ed.current_window();
    Buffer* b = ed.current_buffer();
    // Marks 10 and 11 are the two ends of the highlighted region.
    w->mark_lines[10] = b->first_line();
    w->mark_offsets[10] = 2;
    update();
    EXPECT_FALSE(term.cell(0, 3).reverse) << "one mark alone highlights nothing";
    w->mark_lines[11] = b->first_line()->next->next;
    w->mark_offsets[11] = 1;
    // The marks are written straight into the window, so the flag is needed to have its rows drawn
    // again.
    w->flags |= WIN_HARD;
    update();
    std::string shown;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 8; ++c)
            shown += term.cell(r, c).reverse ? 'R' : '.';
        shown += '|';
    }
    // The region includes its start at offset 2 and leaves out its end at offset 1, so the last
    // line reverses only the m. The blank tails behind the text stay normal.
    EXPECT_EQ(shown, "..RRRR..|RRRRRR..|R.......|");
}

TEST_F(ScreenTest, HighlightMarksOutOfSightHighlightTheWindowOnlyWhenItLiesBetweenThem)
{
    // 300 lines; the window shows lines 100 to 121. Marks given as line numbers.
    struct Case {
        int mark10, mark11;
        bool highlighted;
    } cases[] = {
        {20, 21, false},   // a match far above
        {250, 250, false}, // a match far below, on one line
        {20, 250, true},   // the window lies inside the region
        {250, 20, true},   // marks in either order
        {5, 60, false},    // both above, apart
        {200, 290, false}, // both below, apart
    };
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += "line " + std::to_string(i) + "\r";
    load(text);
    TextWindow* w = ed.current_window();
    Buffer* b = ed.current_buffer();
    for (const Case& c : cases) {
        w->top_line = line_at_number(b, 100);
        // Point moves along with the top line; if it stayed outside the window, the update would
        // choose another top line.
        w->dot_line = w->top_line;
        w->dot_offset = 0;
        w->mark_lines[10] = line_at_number(b, c.mark10);
        w->mark_offsets[10] = 1;
        w->mark_lines[11] = line_at_number(b, c.mark11);
        w->mark_offsets[11] = 1;
        w->flags |= WIN_HARD;
        update();
        // If the window was framed elsewhere the cases would mean nothing, so this stops the test
        // before the highlight is judged.
        ASSERT_EQ(term.row_text(0), "line 100");
        // Both marks are outside the window, so a single cell can speak for all of it.
        EXPECT_EQ(term.cell(5, 2).reverse, c.highlighted) << c.mark10 << " " << c.mark11;
    }
}

TEST_F(ScreenTest, ATabWiderThanTheScreenEndsAtTheRightEdge)
{
    ed.vars.hardtab = 300000000; // the blanks past the edge are counted, not drawn one by one
    load("a\tb");
    update();
    EXPECT_EQ(term.row_text(0).substr(0, 1), "a");
    // The b lies far beyond the edge, so the row has to end with the sign for more text.
    EXPECT_EQ(term.row_text(0).back(), '$');
}

TEST_F(ScreenTest, WindowColoursRewriteTheRowsAndMessagesKeepTheGlobalOnes)
{
    load("abc");
    TextWindow* w = ed.current_window();
    w->fore_color = 2;
    w->back_color = 4;
    w->flags |= WIN_COLOR;
    // Counting starts after the text has been drawn, so the numbers below belong to the colour
    // change alone.
    term.reset_counters();
    update();
    // Every row of the window is rewritten in the new colours, the blank tails erased.
    EXPECT_EQ(term.counters.put_chars, 3);
    // One erase for each of the 22 text rows: the tail behind "abc" and 21 rows that are wholly
    // blank.
    EXPECT_EQ(term.counters.erases, 22);
    EXPECT_EQ(term.cell(0, 0).fore, 2);
    EXPECT_EQ(term.cell(21, 79).back, 4);
    EXPECT_EQ(term.cell(22, 0).fore, 7) << "mode lines keep their colours";
    message_write(ed, "note");
    EXPECT_EQ(term.cell(23, 0).fore, 7);
    EXPECT_EQ(term.cell(23, 0).back, 0);
}

TEST_F(ScreenTest, TypingInTheMiddleRewritesOnlyTheChangedSpan)
{
    std::string text;
    for (int i = 0; i < 30; ++i) {
        std::string line;
        for (int j = 0; j < 70; ++j)
            line += static_cast<char>('!' + (i + j) % 90);
        text += line + "\r";
    }
    load(text);
    run("^U 10 ^N ^U 31 ^F ^B"); // the last key clears the argument's message
    term.reset_counters();
    type("x");
    // The new character and the 40 behind it, which move one column right, make 41.
    EXPECT_EQ(term.counters.put_chars, 41); // columns 30 to 70 of the row
    EXPECT_EQ(term.counters.cells_changed, 41);
    EXPECT_LE(term.counters.moves, 2);
    EXPECT_EQ(term.counters.erases, 0);
    EXPECT_EQ(term.cursor_row(), 10);
    EXPECT_EQ(term.cursor_col(), 31);

    term.reset_counters();
    run("^N ^F ^F");
    EXPECT_EQ(term.counters.put_chars, 0);
    // Three commands cost one cursor move, so the places in between do not reach the terminal.
    EXPECT_EQ(term.counters.moves, 1);
    EXPECT_EQ(term.cursor_row(), 11);
    EXPECT_EQ(term.cursor_col(), 33);
}

TEST_F(ScreenTest, ShortBlankTailsAreWrittenLongOnesErased)
{
    load("abcdefgh\rabcdefgh");
    run("^E");
    term.reset_counters();
    // Three blanks are cheaper to write than to erase; with the four below, the row's tail is
    // erased instead and no character is written.
    run("^H ^H ^H");
    EXPECT_EQ(term.counters.erases, 0);
    EXPECT_EQ(term.counters.put_chars, 3);

    run("^N ^E");
    term.reset_counters();
    run("^H ^H ^H ^H");
    EXPECT_EQ(term.counters.erases, 1);
    EXPECT_EQ(term.counters.put_chars, 0);
    EXPECT_EQ(term.row_text(1), "abcd");
}

TEST_F(ScreenTest, EveryScreenIsUpdatedAndTheFrontOneEndsSelected)
{
    load("first screen");
    Buffer* other = find_buffer(ed, "other", true, 0);
    append_line(ed, other, "second screen");
    Screen* back = ed.current_screen();
    Screen* front = create_screen(ed, "SECOND", other);
    ASSERT_NE(front, nullptr);
    switch_to_screen(ed, front, false);
    // The screen behind is marked as well, to show that the update also reaches a screen that is
    // not in front.
    back->first_window->flags |= WIN_HARD;
    update();
    EXPECT_EQ(ed.display.selected, front);
    EXPECT_EQ(term.row_text(0), "second screen");
    // The terminal shows only the front screen, so the other one is checked through its own image;
    // 12 is the length of "first screen".
    EXPECT_EQ(std::string(back->physical_image[0]->text, 12), "first screen") << "the screen behind is kept up to date";
    mark_all_mode_lines(ed);
    EXPECT_TRUE(back->first_window->flags & WIN_MODE);
    EXPECT_TRUE(front->first_window->flags & WIN_MODE);
}

// A window scrolled sideways passes over what lies left of it by columns;
// it shows what drawing the line from its start and cutting it shows, also
// where a tab, a control character or an escaped byte crosses the edge.
TEST_F(ScreenTest, SidewaysScrolledRowsShowTheLineFromTheirFirstColumn)
{
    std::string line;
    // The growing run of x's moves the tabs and the wide characters to different columns, so the
    // left edge cuts them at many different points.
    for (int i = 0; i < 60; ++i)
        line += std::string("ab\tc") + static_cast<char>(1 + i % 26) + "defgh\xE9" + std::string(static_cast<size_t>(i % 11), 'x');
    load(line + "\rshort");
    for (bool high : {false, true}) {
        ed.vars.disphigh = high;
        // The line drawn whole, cell by cell, and where each byte starts.
        std::string cells;
        std::vector<int> starts;
        for (unsigned char c : line) {
            // Each entry is the column where a byte starts, so the index of an entry is also an
            // offset in the line.
            starts.push_back(static_cast<int>(cells.size()));
            int col = static_cast<int>(cells.size());
            // Only the tab needs the column rule, because its width depends on where it starts;
            // the other widths follow from the text that is appended.
            int end = column_after(col, c, ed.vars.hardtab, high);
            if (c == '\t')
                cells.append(static_cast<size_t>(end - col), ' ');
            else if (high && c >= 0x80)
                cells += std::string("^!") + static_cast<char>(c - 0x80);
            else if (c < 0x20)
                cells += std::string("^") + static_cast<char>(c ^ 0x40);
            else
                cells += static_cast<char>(c);
        }
        for (int first = 0; first < 160; ++first) {
            SCOPED_TRACE(std::to_string(first) + (high ? " with $disphigh" : ""));
            TextWindow* w = ed.current_window();
            w->dot_line = ed.current_buffer()->first_line();
            // Point goes to the first byte starting at least 5 columns right of the edge. There it
            // is in view, and the update has no reason to scroll sideways and change the column
            // under test.
            w->dot_offset = static_cast<int32_t>(
                std::find_if(starts.begin(), starts.end(), [&](int s) { return s >= first + 5; }) - starts.begin());
            w->first_column = first;
            w->flags |= WIN_HARD;
            update();
            // A changed first column would make the comparison below use the wrong part of the
            // line.
            ASSERT_EQ(w->first_column, first);
            EXPECT_EQ(term.row_text(0), cells.substr(static_cast<size_t>(first), 79) + "$");
        }
    }
}

TEST_F(ScreenTest, DisplayWidthsAgreeWithTheColumnRule)
{
    // Two functions work out widths, one for drawing and one for columns. If they differed, the
    // cursor would not stand on the character it belongs to. Columns 0 to 8 cover a whole tab stop
    // of 8 and the start of the next.
    for (int hardtab : {8, 4, 0})
        for (bool high : {false, true}) {
            ed.vars.hardtab = hardtab;
            ed.vars.disphigh = high;
            for (int c = 0; c < 256; ++c)
                for (int col = 0; col < 9; ++col)
                    ASSERT_EQ(col + display_width(ed, c, col), column_after(col, c, hardtab, high))
                        << "character " << c << " at column " << col;
        }
}

} // namespace
} // namespace kavro::testing
