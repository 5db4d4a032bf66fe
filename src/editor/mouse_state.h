#pragma once
// The state of the mouse commands.
#include <cstdint>

namespace kavro {

// The last mouse action, for telling clicks from drags and counting clicks.
constexpr int MOUSE_NONE = 0;
constexpr int MOUSE_MOVE_DOWN = 1;
constexpr int MOUSE_REGION_DOWN = 2;
constexpr int MOUSE_REGION_UP = 3;

struct MouseState {
    int32_t last_row = 1000; // screen-relative cell of the previous command, far from any cell at first
    int32_t last_col = 1000;
    int last_action = MOUSE_NONE;
    int clicks = 0; // successive presses at the same cell
};

} // namespace kavro
