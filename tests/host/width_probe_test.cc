// The emoji width probe: the reports it reads among typed keys, the rule
// the columns show, and the setting that is taken instead.
#include <gtest/gtest.h>

#include <unistd.h>

#include "host/tty/width_probe.h"

namespace kavro {
namespace {

TEST(WidthProbe, ReportsAreTakenFromAmongTypedKeys)
{
    std::string input = "ab\x1b[1;5R\x1b[A\x1b[12;2Rc\x1b[1;";
    EXPECT_EQ(take_cursor_reports(input), (std::vector<int>{5, 2}));
    EXPECT_EQ(input, "ab\x1b[Ac\x1b[1;"); // an arrow key and a report not yet whole stay

    struct Case {
        int thumb, heart;
        std::optional<EmojiWidths> rule;
    } cases[] = {
        {3, 3, EmojiWidths::CLUSTERS},    {5, 2, EmojiWidths::CODE_POINTS}, {3, 2, EmojiWidths::CLUSTERS},
        {5, 3, EmojiWidths::CODE_POINTS}, {2, 2, std::nullopt},             {1, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(emoji_widths_from_columns(c.thumb, c.heart), c.rule) << c.thumb << " " << c.heart;

    EXPECT_EQ(emoji_widths_setting("codepoints"), EmojiWidths::CODE_POINTS);
    EXPECT_EQ(emoji_widths_setting("Clusters"), EmojiWidths::CLUSTERS);
    EXPECT_EQ(emoji_widths_setting("probe"), std::nullopt);
    EXPECT_EQ(emoji_widths_setting(""), std::nullopt);
}

TEST(WidthProbe, AsksTheTerminalAndKeepsWhatWasTyped)
{
    struct Case {
        std::string answer; // waiting on the input before the probe is written
        std::optional<EmojiWidths> rule;
        std::string typed;
    } cases[] = {
        {"\x1b[1;5Rx\x1b[1;2R", EmojiWidths::CODE_POINTS, "x"},
        {"\x1b[1;3R\x1b[1;3R", EmojiWidths::CLUSTERS, ""},
        {"q", std::nullopt, "q"}, // no answer: the wait ends, the key stays
    };
    for (const Case& c : cases) {
        int in[2], out[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::write(in[1], c.answer.data(), c.answer.size()), static_cast<ssize_t>(c.answer.size()));
        std::string typed;
        EXPECT_EQ(probe_emoji_widths(in[0], out[1], 50, typed), c.rule);
        EXPECT_EQ(typed, c.typed);
        std::string written(256, '\0');
        written.resize(static_cast<size_t>(std::max<ssize_t>(::read(out[0], written.data(), written.size()), 0)));
        EXPECT_EQ(written, width_probe_request());
        for (int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
    }
}

} // namespace
} // namespace kavro
