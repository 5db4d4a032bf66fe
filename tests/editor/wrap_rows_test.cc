// The rows of soft-wrapped lines: the row found for an offset, going back
// from a row, is the row the walk from the line's start reaches, also
// across the fixed pieces of a very long line and in UTF-8.
#include <vector>

#include "editor/movement.h"
#include "editor/wrap_rows.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class WrapRows : public EditorTest {
protected:
    WrapRows() : EditorTest(40, 10) {}
    void SetUp() override { init(); }
};

TEST_F(WrapRows, EveryWayToARowAgreesWithTheWalkFromTheStart)
{
    struct Case {
        const char* name;
        bool utf8;
        std::string unit;
    } cases[] = {
        {"words", false, "the quick brown fox jumps "},
        {"tabs and controls", false, "a\tbb\tccc\x01 dddddddddddddddddddddddddddddddddddddddddddddddddd "},
        {"no blanks", false, "abcdefghijklmnopqrstuvwxyz"},
        {"wide characters", true, "\xe4\xb8\xad\xe6\x96\x87 e\xcc\x81t\xc3\xa9 \xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ed.store.utf8 = c.utf8;
        std::string line;
        while (line.size() < 3 * WRAP_SEGMENT)
            line += c.unit;
        run("^XB case" + std::to_string(++n) + " RET"); // a buffer of one line
        insert_string(ed, line);
        TextWindow& w = *ed.current_window();
        w.buffer->softwrap = true;
        Line* lp = w.dot_line;
        std::vector<int32_t> starts{0};
        for (int32_t e; (e = wrap_row_end(ed, w, lp, starts.back())) < lp->used;) {
            ASSERT_GT(e, starts.back());
            starts.push_back(e);
        }
        EXPECT_GT(starts.size(), static_cast<size_t>(3 * WRAP_SEGMENT / 120));
        size_t row = 0;
        for (int32_t offset = 0; offset <= lp->used; offset += 997) {
            while (row + 1 < starts.size() && starts[row + 1] <= offset)
                ++row;
            if (c.utf8 && offset < lp->used && (lp->at(offset) & 0xC0) == 0x80)
                continue;
            ASSERT_EQ(wrap_row_start(ed, w, lp, offset), starts[row]) << offset;
        }
        EXPECT_EQ(wrap_row_start(ed, w, lp, lp->used), starts.back());
        // Back from the last row, one row and many at a time.
        Row r{lp, starts.back()};
        for (size_t i = starts.size() - 1; i > starts.size() - 200; --i) {
            ASSERT_EQ(wrap_rows_back(ed, w, r, 1), 1);
            ASSERT_EQ(r.start, starts[i - 1]);
        }
        r = Row{lp, starts.back()};
        EXPECT_EQ(wrap_rows_back(ed, w, r, static_cast<int>(starts.size()) + 5), static_cast<int>(starts.size()) - 1);
        EXPECT_EQ(r.start, 0);
    }
}

} // namespace
} // namespace kavro::testing
