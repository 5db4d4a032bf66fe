#include <gtest/gtest.h>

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
