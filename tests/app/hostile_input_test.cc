// Inputs that once crashed the editor, overflowed or never ended, each cut
// down to its smallest form: bytes through the real command loop on the
// headless terminal that batch mode uses. The sanitizer build runs them too.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "macro/eval.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

struct HostileCase {
    const char* name;
    bool utf8;
    std::string bytes;
    std::string text;     // the buffer afterwards; it starts as "line one"
    std::string variable; // a variable to look at afterwards, with its value
    std::string value;
};

const std::string grin = "\xf0\x9f\x98\x80";
const std::string sixty_a(60, 'a');

std::vector<HostileCase> hostile_cases()
{
    return {
        // A wide character that no longer fits on the message line, then a backspace.
        {"search prompt past the edge", true, "\x12" + sixty_a + grin + "\x7f\x07", "line one", "", ""},
        {"search prompt in 8-bit text", false, "\x12" + sixty_a + grin + "\x7f\x7f\x07", "line one", "", ""},
        {"mode prompt past the edge", true, "\x18m" + sixty_a + sixty_a + grin + "\x7f\x7f\x07", "line one", "", ""},
        {"buffer prompt past the edge", true, "\x18" "b" + sixty_a + grin + grin + "\x7f\x15\x07", "line one", "", ""},
        // Tab stops far beyond any row.
        {"largest hardtab", false, "\x18" "a$hardtab\r2147483647\ra\tX\x01\x05", "a\tXline one", "$hardtab", "1000"},
        {"huge hardtab in UTF-8", true, "\x18" "a$hardtab\r999999999\r\t\t\xc3\xa9\t\x05\x02\x02", "\t\t\xc3\xa9\tline one",
         "$curcol", "3006"},
        {"huge softtab", false, "\x18" "a$softtab\r2147483647\r\t", std::string(1000, ' ') + "line one", "$softtab",
         "1000"},
        {"first column at the most int", false, "\x18" "a$fcol\r2147483647\rx", "xline one", "$fcol", "1"},
        // The other window's point stood after the first character moved.
        {"transpose beside another window", true, "\xce\xbc\x18" "2\x14", "l\xce\xbcine one", "$curcol", "1"},
        {"cwline at the least int", false, "\x18" "a$cwline\r-2147483648\r", "line one", "$curline", "1"},
        {"cwline at the most int", false, "\x18" "a$cwline\r2147483647\r", "line one", "$curline", "2"},
    };
}

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileInputTest : public EditorTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileInputTest, EndsWithoutHarm)
{
    const HostileCase& c = GetParam();
    init();
    ed.store.utf8 = c.utf8;
    insert_string(ed, "line one");
    ed.current_window()->dot_offset = 0;
    ed.current_buffer()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
    term.raw(c.bytes);
    run("");
    EXPECT_EQ(text(), c.text);
    if (!c.variable.empty()) {
        ed.macro.exec_line = c.variable;
        ed.macro.exec_cursor = 0;
        std::string value;
        ASSERT_EQ(read_argument(ed, value), Status::True);
        EXPECT_EQ(value, c.value);
    }
    // In UTF-8 text every window's point stands at the start of a character.
    for (TextWindow* w = ed.current_screen()->first_window; w && c.utf8; w = w->next) {
        if (w->dot_offset < w->dot_line->used) {
            EXPECT_NE(static_cast<unsigned char>(w->dot_line->at(w->dot_offset)) & 0xC0, 0x80) << w->dot_offset;
        }
    }
    // The message line never holds more than the terminal shows.
    EXPECT_LE(term.message_line().size(), static_cast<size_t>(term.width() * 4));
}

INSTANTIATE_TEST_SUITE_P(Findings, HostileInputTest, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& p) {
                             std::string name;
                             for (char ch : std::string(p.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
} // namespace kavro::testing
