#pragma once
// The desktop's clipboard, reached through the programs that desktops ship
// for it: wl-copy and wl-paste under Wayland, xclip or xsel under X.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavro {

struct ClipboardPrograms {
    std::vector<std::string> copy;  // the program (a full path) and its arguments; the text on its input
    std::vector<std::string> paste; // the same; the text on its output
};

// The programs for this session: wl-copy and wl-paste when WAYLAND_DISPLAY
// is set, else xclip or xsel when DISPLAY is set, each only when found
// along PATH. None without a desktop or without its programs.
std::optional<ClipboardPrograms> find_clipboard_programs(
    const std::function<std::optional<std::string>(const std::string&)>& getenv);

// Runs the copy program with the text on its input; true when it ended with
// status 0. A program that does not end within two seconds is stopped and
// counts as failed.
bool clipboard_copy(const ClipboardPrograms& p, const std::string& text);
// Runs the paste program; true with its output, carriage returns before line
// feeds removed, when it ended with status 0.
bool clipboard_paste(const ClipboardPrograms& p, std::string& text);

} // namespace kavro
