#pragma once
// How the terminal draws emoji sequences. Before the first paint the
// terminal host writes two of them at the top of the alternate screen, each
// followed by a cursor position request (CSI 6n), and the columns the
// terminal reports tell which rule it follows: a thumbs-up with a skin tone
// and a heart with its emoji form take 2 cells each where the terminal knows
// grapheme clusters, and 4 and 1 where it adds up the width of each code
// point as wcwidth does. The setting EmojiWidths in KAVRO.INI ("clusters"
// or "codepoints") is taken instead of asking.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/chars.h"

namespace kavro {

// The rule a setting names; none for "probe", an empty or unknown value.
std::optional<EmojiWidths> emoji_widths_setting(std::string_view value);

// What the probe writes: each probe string at the row's start and a cursor
// position request after it, then the row erased again.
std::string width_probe_request();

// Takes the cursor position reports (ESC [ row ; col R) out of the input
// and gives their columns in order; the other bytes (keys typed meanwhile)
// stay in `input`.
std::vector<int> take_cursor_reports(std::string& input);

// The rule that the reported columns (1 for the first column) after the two
// probe strings show; none when they fit neither. Where the two disagree the
// thumbs-up decides, as joined sequences are the more common.
std::optional<EmojiWidths> emoji_widths_from_columns(int thumb_column, int heart_column);

// Writes the probe to out_fd and waits up to timeout_ms in all for both
// reports on in_fd. None when the terminal did not answer in time; bytes
// that came and are not reports are appended to `typed`.
std::optional<EmojiWidths> probe_emoji_widths(int in_fd, int out_fd, int timeout_ms, std::string& typed);
// Its two halves, for a start that goes on while the terminal answers:
// the probe written (false when it could not be), then the reports waited
// for, up to timeout_ms.
bool send_width_probe(int out_fd);
std::optional<EmojiWidths> collect_width_reports(int in_fd, int timeout_ms, std::string& typed);

} // namespace kavro
