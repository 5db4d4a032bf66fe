#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "commands/text_fixture.h"
#include "display/display.h"
#include "text/column.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class ColumnRule : public TextTest {
protected:
    void settings(int hardtab, bool disphigh)
    {
        ed.vars.hardtab = hardtab;
        ed.vars.disphigh = disphigh;
    }
    TextWindow* w() { return ed.current_window(); }

    // The column of an offset and the offset of a column as the rule gives
    // them, walking from the line's start character by character.
    static int walked_column(const TextCore& ed, const Line* lp, int32_t offset)
    {
        int col = 0;
        for (int32_t i = 0; i < offset && i < lp->used;)
            col = column_step(ed, lp, i, col);
        return col;
    }
    static int32_t walked_offset(const TextCore& ed, const Line* lp, int32_t col, int32_t& start_col)
    {
        int32_t i = 0;
        int c = 0;
        while (i < lp->used) {
            int32_t j = i;
            int next = column_step(ed, lp, j, c);
            if (next > col)
                break;
            c = next;
            i = j;
        }
        start_col = c;
        return i;
    }
    // Every offset of every line, the given ones first and then from the
    // end down, has the column of the walk; or, by_column, every column the
    // offset of the walk. Each answer is remembered in place of an older
    // one, so the first ones asked for meet the columns found before.
    void expect_walked_columns(const std::vector<int32_t>& first, bool by_column)
    {
        const Buffer* b = ed.current_buffer();
        for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next) {
            SCOPED_TRACE(lp->str());
            if (by_column) {
                for (int32_t col = walked_column(ed, lp, lp->used) + 1; col >= 0; --col) {
                    int32_t start = -1, walked_start = -2;
                    EXPECT_EQ(offset_at_column(ed, lp, col, start), walked_offset(ed, lp, col, walked_start));
                    EXPECT_EQ(start, walked_start) << "column " << col;
                }
                continue;
            }
            std::vector<int32_t> offsets = first;
            for (int32_t o = lp->used + 1; o >= 0; --o)
                offsets.push_back(o);
            for (int32_t o : offsets)
                EXPECT_EQ(column_at(ed, lp, o), walked_column(ed, lp, o)) << "offset " << o;
        }
    }
};

TEST_F(ColumnRule, Widths)
{
    struct Case {
        const char* line;
        int hardtab;
        bool disphigh;
        int end_column;
    } cases[] = {
        {"\tx", 8, false, 9},     {"ab\tc", 8, false, 9},   {"\t\t", 8, false, 16},
        {"\tx", 4, false, 5},     {"\tx", 0, false, 3},     // no stops: a tab is a control character
        {"a\x01" "b", 8, false, 4}, {"\x7f", 8, false, 2},
        {"\xe9", 8, false, 1},    {"\xe9", 8, true, 3},     {"\x81", 8, true, 4},
        {"\x89", 8, true, 4},     {"\xff", 8, true, 4},     // a high tab shows as ^!^I
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        settings(c.hardtab, c.disphigh);
        set_text(std::string(c.line) + "|");
        EXPECT_EQ(column_of_point(ed), c.end_column);
        EXPECT_EQ(column_at(ed, ed.current_window()->dot_line, ed.current_window()->dot_offset), c.end_column);
    }
}

TEST_F(ColumnRule, LeadingOnlyGivesTheIndentation)
{
    set_text("  \t x\ty|");
    EXPECT_EQ(column_of_point(ed, true), 9);
    EXPECT_EQ(column_of_point(ed), 17);
}

// The cursor that the display shows stands at the column the rule computes,
// at every offset of a line mixing every kind of width.
TEST_F(ColumnRule, AgreesWithTheDisplay)
{
    const std::string line = "a\tb\x01\x7f\xe9\x81\x89\tz\x1b" "c";
    struct Setting {
        int hardtab;
        bool disphigh;
    } settings_list[] = {{8, false}, {8, true}, {4, true}, {0, false}, {0, true}};
    for (const Setting& s : settings_list) {
        settings(s.hardtab, s.disphigh);
        for (size_t o = 0; o <= line.size(); ++o) {
            SCOPED_TRACE(::testing::Message() << "hardtab " << s.hardtab << " disphigh " << s.disphigh
                                              << " offset " << o);
            set_text(line.substr(0, o) + "|" + line.substr(o));
            update_display(ed, 1);
            EXPECT_EQ(term.cursor_col(), column_of_point(ed));
            EXPECT_EQ(term.cursor_row(), 0);
        }
    }
}

// Columns found before an edit, around point and at the end of its line,
// are never given for text they no longer describe: after each edit every
// column agrees with the walk from the line's start.
TEST_F(ColumnRule, RememberedColumnsFollowEveryEdit)
{
    struct Case {
        const char* name;
        bool utf8;
        std::string text; // '|' is point, where the columns are found
        std::function<void()> edit;
    } cases[] = {
        {"a tab typed before point", false, "ab|c\td", [&] { w()->dot_offset = 1; insert_chars(ed, 1, '\t'); }},
        {"text typed at point", false, "a\tb|\tc", [&] { insert_text(ed, "xy"); }},
        {"a tab typed after point", false, "a\t|bc\td", [&] { w()->dot_offset += 2; insert_chars(ed, 1, '\t'); }},
        {"a tab typed before point on a full line", false, "0123456789abcd|\tf", [&] {
             w()->dot_offset = 2;
             insert_chars(ed, 1, '\t');
         }},
        {"a deletion across point", false, "ab\tc|d\te", [&] { w()->dot_offset = 1; delete_chars(ed, 4, false); }},
        {"a backward deletion", false, "ab\tcd|\te", [&] { delete_chars(ed, -3, false); }},
        {"a backspace at the end", false, "a\tbc|", [&] { delete_chars(ed, -1, false); }},
        {"$hardtab changed", false, "a\tb|\tc", [&] { ed.vars.hardtab = 3; }},
        {"$disphigh changed", false, "\xe9" "b|\tc", [&] { ed.vars.disphigh = true; }},
        {"to UTF-8", false, "caf\xc3\xa9\tx|\ty", [&] { ed.store.utf8 = true; }},
        {"to 8-bit", true, "caf\xc3\xa9\tx|\ty", [&] { ed.store.utf8 = false; }},
        {"undo of a tab typed before point", false, "ab|cd\te", [&] {
             run("^A ^F");
             insert_chars(ed, 1, '\t');
             run("^Z");
         }},
        {"killed to the end and yanked at the start", false, "ab\tc|d\te", [&] { run("^K ^A ^Y"); }},
        {"characters transposed before point", false, "\ta|bc\td", [&] { run("^B ^T"); }},
        {"the next line joined", false, "a\tb|\nc\td", [&] { delete_chars(ed, 1, false); }},
        {"the line split before point", false, "ab\tc|d\te", [&] { w()->dot_offset = 2; insert_newline(ed); }},
        {"the buffer cleared and refilled", false, "a\tb|c", [&] { set_text("\t\tq|"); }},
        {"the line freed and a new one made", false, "\t\ta|b\nz", [&] {
             // Made at once with the freed line's size, the new line usually gets its address.
             Line* lp = w()->dot_line;
             int64_t size = lp->size();
             line_free(ed, ed.current_buffer(), lp);
             append_line(ed, ed.current_buffer(), std::string(static_cast<size_t>(size), 'n'));
         }},
        {"a mark typed after a letter", true, "cafe|\tx", [&] { insert_text(ed, "\xcc\x81"); }},
        {"the rest of a character typed", true, "ab\xc3|\tx", [&] { insert_text(ed, "\xa9"); }},
        {"the rest of a mark typed after point", true, "e|\xcc", [&] {
             w()->dot_offset = 2;
             insert_text(ed, "\x81");
         }},
        {"a line beginning with a mark joined", true, "cafe|\n\xcc\x81x", [&] { delete_chars(ed, 1, false); }},
        {"the same joined into room left by a deletion", true, "cafe|xyz\n\xcc\x81x",
         [&] { delete_chars(ed, 4, false); }},
        {"a letter typed after a sign that joins what follows it", true, "\xd8\x80|", [&] { insert_text(ed, "x"); }},
        {"a mark left after a letter", true, "ab|x\xcc\x81\ty", [&] { delete_chars(ed, 1, false); }},
        {"characters before point replaced by longer ones", false, "ab\tc|d\te", [&] {
             w()->dot_offset = 0;
             replace_chars(ed, 2, "\t\txyz");
         }},
        {"characters before point replaced in place", false, "ab\tc|d\te", [&] {
             w()->dot_offset = 0;
             replace_chars(ed, 2, "\tq");
         }},
        {"a wide character typed before point", true, "ab|c\td", [&] {
             w()->dot_offset = 1;
             insert_text(ed, "\xe6\x97\xa5");
         }},
    };
    for (const Case& c : cases)
        for (bool by_column : {false, true}) {
            SCOPED_TRACE(c.name);
            settings(8, false);
            ed.store.utf8 = c.utf8;
            set_text(c.text);
            const Line* lp = w()->dot_line;
            int32_t o = w()->dot_offset;
            std::vector<int32_t> found = {lp->used, o + 1, o - 1, o};
            for (int32_t at : found)
                column_at(ed, lp, at);
            c.edit();
            expect_walked_columns(found, by_column);
        }
    ed.store.utf8 = false;
}

// Typing at the end of a line far wider than the window, with tabs all
// along it, shows what a redraw without remembered columns shows, whether
// the window scrolls sideways or only point's line does.
TEST_F(ColumnRule, TypingAtTheEndOfAWideLineShowsWhatAFreshRedrawShows)
{
    std::string wide;
    for (int i = 0; i < 60; ++i)
        wide += "ab\tcd ";
    ed.vars.posflag = true;
    for (bool hscroll : {true, false}) {
        SCOPED_TRACE(hscroll ? "$hscroll" : "no $hscroll");
        ed.vars.hscroll = hscroll;
        set_text("x\n" + wide + "|\ny");
        update_display(ed, 1);
        for (int i = 0; i < 24; ++i) {
            run(i % 4 == 3 ? "^Q ^I" : "z");
            update_display(ed, 1);
            std::string shown = term.screen_text_with_cursor();
            ed.columns = ColumnCache{};
            mark_all_windows(ed);
            update_display(ed, 1);
            EXPECT_EQ(term.screen_text_with_cursor(), shown) << "after " << i + 1 << " keys";
        }
    }
}

TEST_F(ColumnRule, MoveToColumn)
{
    struct Case {
        const char* line;
        int column;
        const char* after;
        Status status;
    } cases[] = {
        {"|ab\tcd", 0, "|ab\tcd", Status::True},
        {"|ab\tcd", 2, "ab|\tcd", Status::True},
        {"|ab\tcd", 5, "ab\t|cd", Status::True}, // inside the tab: the offset after it
        {"|ab\tcd", 9, "ab\tc|d", Status::True},
        {"|ab\tcd", 40, "ab\tcd|", Status::False},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        set_text(c.line);
        EXPECT_EQ(move_to_column(ed, c.column), c.status);
        EXPECT_EQ(picture(), c.after);
    }
}

TEST_F(ColumnRule, LineNumbers)
{
    set_text("a\nb\nc|");
    Buffer* b = ed.current_buffer();
    EXPECT_EQ(line_number(b, b->first_line()), 1);
    EXPECT_EQ(line_number(b, b->last_line()), 3);
    EXPECT_EQ(line_number(b, b->header), 4);
}

} // namespace
} // namespace kavro::testing
