// The message writer: its format language, $lastmesg and $discmd.
#include "editor/message_line.h"

#include "support/fixture.h"

namespace kavro::testing {
namespace {

class MessageLineTest : public EditorTest {
protected:
    void SetUp() override { init(); }
};

TEST_F(MessageLineTest, FormatDirectives)
{
    // The directives take differing numbers and types of arguments, so each case holds a closure
    // instead of data. %f reads an integer as hundredths: 1234 shows 12.34 and 5 shows 0.05.
    // LLONG_MIN is there because it has no positive counterpart, so its digits cannot be had by
    // simply negating it.
    struct Case {
        std::string shown;
        std::function<void()> write;
    } cases[] = {
        {"-5", [&] { message_write(ed, "%d", -5); }},
        {"FF", [&] { message_write(ed, "%x", 255); }},
        {"-1F", [&] { message_write(ed, "%x", -31); }},
        {"10", [&] { message_write(ed, "%o", 8); }},
        {"12.34", [&] { message_write(ed, "%f", 1234); }},
        {"0.05", [&] { message_write(ed, "%f", 5); }},
        {"-9223372036854775808", [&] { message_write(ed, "%D", LLONG_MIN); }},
        {"100% q", [&] { message_write(ed, "100%% %q"); }},
        {"[Wrote 3 lines to a.txt]", [&] { message_write(ed, "[Wrote %d lines to %s]", 3, std::string("a.txt")); }},
        {"x=", [&] { message_write(ed, "x=%d%s"); }}, // missing arguments show nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        c.write();
        EXPECT_EQ(message(), c.shown);
        EXPECT_EQ(ed.vars.lastmesg, c.shown);
        EXPECT_TRUE(ed.msg.message_present);
    }
}

TEST_F(MessageLineTest, DiscmdSilencesAllButForcedMessages)
{
    message_write(ed, "first");
    ed.vars.discmd = false;
    message_write(ed, "second");
    EXPECT_EQ(message(), "first");
    EXPECT_EQ(ed.vars.lastmesg, "first");
    message_force(ed, "100% sure");
    EXPECT_EQ(message(), "100% sure");
    // The forced message leaves $discmd off, so ordinary messages after it stay silent.
    EXPECT_FALSE(ed.vars.discmd);
}

TEST_F(MessageLineTest, LongMessagesAreCutAndLastmesgKeeps127)
{
    // 200 characters exceed both limits: $lastmesg keeps 127 of them and the row shows 80.
    std::string text(200, 'm');
    message_write(ed, "%s", text);
    EXPECT_EQ(ed.vars.lastmesg, std::string(127, 'm'));
    EXPECT_EQ(message(), std::string(80, 'm'));
    message_write(ed, "ok");
    EXPECT_EQ(message(), "ok") << "the rest of the line is erased";
}

TEST_F(MessageLineTest, WithoutEraseToEndTheLineIsClearedFirst)
{
    ed.term.has_erase_eol = false;
    message_write(ed, "a long first message");
    // The first message has 20 characters and this one 5, so 15 old ones would still show if the
    // line were not cleared first.
    message_write(ed, "short");
    EXPECT_EQ(message(), "short");
}

} // namespace
} // namespace kavro::testing
