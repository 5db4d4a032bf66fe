#pragma once
// The terminal protocols beyond the basic xterm set: synchronized output
// (mode 2026), focus reports (mode 1004) and the window title (OSC 2).
#include <string>
#include <string_view>

namespace kavro {

// Asks whether the terminal knows mode 2026; the answer is a DECRPM report.
inline constexpr std::string_view SYNC_QUERY = "\x1b[?2026$p";
inline constexpr std::string_view SYNC_BEGIN = "\x1b[?2026h";
inline constexpr std::string_view SYNC_END = "\x1b[?2026l";
// The kitty keyboard protocol: asked for its flags; where it answers, the
// keys are reported disambiguated (flag 1) until the editor leaves.
inline constexpr std::string_view KITTY_QUERY = "\x1b[?u";
inline constexpr std::string_view KITTY_PUSH = "\x1b[>1u";
inline constexpr std::string_view KITTY_POP = "\x1b[<u";
// Focus reports on and off; the window title kept on the terminal's stack
// while the editor runs, and given back when it leaves.
inline constexpr std::string_view PROTOCOLS_ENTER = "\x1b[?1004h\x1b[22;0t";
inline constexpr std::string_view PROTOCOLS_LEAVE = "\x1b[?1004l\x1b[23;0t";

// The OSC 2 sequence that titles the window with the buffer's name and the
// editor's; control characters in the name are shown as '?', so that a
// name cannot end the sequence or send one of its own.
std::string window_title_sequence(std::string_view buffer_name, bool utf8);

} // namespace kavro
