#pragma once
// The terminal's clipboard: a terminal that understands the OSC 52 control
// sequence sets the system clipboard from it, even over a remote login.
#include <string>
#include <string_view>

namespace kavro {

std::string base64_encode(std::string_view bytes);
// The sequence that puts the text on the terminal's clipboard.
std::string osc52_sequence(std::string_view text);

} // namespace kavro
