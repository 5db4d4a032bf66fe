#pragma once
// Screens: named groups of text windows, each filling one host window.
#include <string>

#include "core/records.h"

namespace kavro {

struct Editor;

// Makes a screen with one window on the buffer and links it at the front of
// the screen list; null (nothing linked) when the host cannot make its window.
Screen* create_screen(Editor& ed, const std::string& name, Buffer* b);
// Frees a screen that is no longer in the list, with its windows and images.
void free_screen(Editor& ed, Screen* s);

} // namespace kavro
