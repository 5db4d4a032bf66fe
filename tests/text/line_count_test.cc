// The count of a buffer's lines, and the line numbers counted from it,
// through every kind of edit that makes or takes away lines: after each
// step they are those of walking the lines.
#include <algorithm>

#include "files/file_test_support.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

class LineCount : public FileTest {
protected:
    // The current buffer holds "l1" to "ln", point on the first line.
    void fill(int n)
    {
        std::string text;
        for (int i = 1; i <= n; ++i)
            text += (i > 1 ? "\r" : "") + (i % 9 == 0 ? std::string() : "l" + std::to_string(i));
        Buffer* b = ed.current_buffer();
        b->flags &= static_cast<uint8_t>(~BUF_CHANGED); // so that clearing asks nothing
        ASSERT_EQ(clear_buffer(ed, b), Status::True);
        ASSERT_EQ(insert_string(ed, text), Status::True);
        ed.current_window()->dot_line = b->first_line();
        ed.current_window()->dot_offset = 0;
        b->flags &= static_cast<uint8_t>(~BUF_CHANGED); // reading a file asks nothing
    }

    // The count, every line's number and the line of every number, checked
    // against a walk; numbered from the end back, then from the top, so
    // that each way of counting is taken.
    void check(const std::string& step, int32_t expected)
    {
        Buffer* b = ed.current_buffer();
        std::vector<Line*> walked;
        for (Line* lp = b->first_line(); lp != b->header; lp = lp->next)
            walked.push_back(lp);
        const auto count = static_cast<int32_t>(walked.size());
        ASSERT_EQ(count, expected) << step << ": " << message();
        ASSERT_EQ(b->line_count, count) << step;
        ASSERT_EQ(line_number(b, b->header), count + 1) << step;
        for (int32_t i = count; i >= 1; i -= 3)
            ASSERT_EQ(line_number(b, walked[static_cast<size_t>(i - 1)]), i) << step << ", line " << i;
        for (int32_t i = 1; i <= count; i += 5)
            ASSERT_EQ(line_at_number(b, i), walked[static_cast<size_t>(i - 1)]) << step << ", line " << i;
        ASSERT_EQ(line_at_number(b, count + 1), b->header) << step;
        TextWindow* w = ed.current_window();
        if (w->dot_line != b->header) {
            ASSERT_EQ(line_number(b, w->dot_line),
                      std::find(walked.begin(), walked.end(), w->dot_line) - walked.begin() + 1)
                << step << ", point";
        }
    }
};

TEST_F(LineCount, EveryEditKeepsTheCountAndTheNumbers)
{
    write_bytes(path("ten.txt"), "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n");
    const std::string ten = path("ten.txt");
    struct Step {
        std::string keys;
        int32_t lines; // after it
    };
    struct Case {
        const char* name;
        std::vector<Step> steps; // from 60 lines, each checked
    } cases[] = {
        {"split and join", {{"^U 5 ^N RET RET", 62}, {"^H", 61}, {"^E ^D", 60}, {"^U 3 ^D", 59}, {"M-< ^H", 59}}},
        {"typing at the end of the buffer", {{"M-> abc", 61}, {"RET def RET", 63}, {"^H ^H", 62}}},
        {"kill-region over many lines, yank",
         {{"^U 3 ^N M-. ^U 30 ^N ^W", 30}, {"^Y", 60}, {"M-< ^Y", 90}, {"M-> ^Y", 121}}},
        {"kill lines with a count", {{"^U 7 ^N ^U 20 ^K", 40}, {"^U 2 ^P ^Y ^Y", 80}}},
        {"undo and redo",
         {{"^U 10 ^N M-. ^U 25 ^N ^W", 35}, {"^Z", 60}, {"M-x redo RET", 35}, {"^Z", 60}, {"RET RET ^Z", 61}}},
        {"narrow and widen",
         {{"^U 5 ^N M-. ^U 20 ^N ^X<", 20}, {"RET x", 21}, {"M-< ^U 3 ^K", 18}, {"^X>", 58}, {"M-> ^H ^Z", 58}}},
        {"narrowed at the top and at the end",
         {{"M-. ^U 10 ^N ^X<", 10}, {"^X>", 60}, {"^U 30 ^N M-. M-> ^X<", 30}, {"^X>", 60}}},
        {"read-file and insert-file",
         {{"^X^R " + ten + " RET", 10}, {"^U 4 ^N ^X^I " + ten + " RET", 20}, {"^Z", 10},
          {"M-> ^X^I " + ten + " RET", 20}}},
        {"replace-all over line ends",
         {{"M-R RET ESC , ESC", 1}, {"^Z", 60}, {"^U 20 ^N M-R 1 RET ESC RET RET ESC", 63}}},
        {"fill-paragraph", {{"^U 9 ^N M-Q", 53}, {"^Z", 60}, {"M-x redo RET", 53}}},
        {"delete-blank-lines", {{"^U 8 ^N RET RET RET RET ^P ^P ^X^O", 59}, {"^Z", 64}}},
    };
    for (const Case& c : cases) {
        fill(60);
        check(std::string(c.name) + ": the start", 60);
        for (const Step& step : c.steps) {
            run(step.keys);
            check(std::string(c.name) + ": " + step.keys, step.lines);
        }
    }
}

} // namespace
} // namespace kavro::testing
