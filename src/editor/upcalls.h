#pragma once
// The subsystems above the editor layer, as that layer reaches them. The
// display, the file layer and the macro language all work on the Editor, so
// they sit above it; the few of their routines the message line, prompts,
// bindings, windows and buffers need are called through these slots, which
// the Editor's constructor fills in.
#include <string>

#include "text/status.h"

namespace kavro {

struct Buffer;
struct Screen;

struct Upcalls {
    // The display.
    void (*update_display)(Editor& ed, int force) = nullptr;
    void (*mark_all_mode_lines)(Editor& ed) = nullptr;
    Status (*show_buffer_paged)(Editor& ed, Buffer* b) = nullptr;
    bool (*resize_screen_images)(Editor& ed, Screen& s, int rows, int cols) = nullptr;
    // The menu bar row, drawn after the text rows when it is on.
    void (*draw_menu_bar)(Editor& ed) = nullptr;
    // The file layer.
    Status (*read_into_buffer)(Editor& ed, const std::string& name, bool lock) = nullptr;
    // The macro language.
    Status (*execute_macro_buffer)(Editor& ed, Buffer* b) = nullptr;
    Status (*read_macro_argument)(Editor& ed, std::string& value) = nullptr;
    Buffer* (*find_procedure)(Editor& ed, const std::string& name) = nullptr;
    // Chooses a buffer's syntax by its first line, once its text is read.
    void (*choose_syntax_by_text)(Editor& ed, Buffer* b) = nullptr;
};

} // namespace kavro
