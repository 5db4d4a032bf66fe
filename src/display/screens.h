#pragma once
// Screens: named groups of text windows, each with its own size, images and
// host window. The first screen of the list is the front screen: its windows
// are the current window list and it alone receives commands.
#include <string>

#include "text/records.h"
#include "text/status.h"

namespace kavro {

struct Editor;

// Makes a screen with one window over the whole of it, showing the buffer,
// and appends it to the screen list (the very first one becomes its head);
// null, with nothing linked, when the host window or memory is missing.
Screen* create_screen(Editor& ed, const std::string& name, Buffer* b);
// The screen of exactly that name, or null.
Screen* find_screen_by_name(Editor& ed, const std::string& name);
// Brings s to the front; its windows become the current ones. FALSE for a
// null screen; with show_message, "[Switched to screen NAME]".
Status switch_to_screen(Editor& ed, Screen* s, bool show_message);
// Takes a screen that is not in front out of the screen list.
void unlink_screen(Editor& ed, Screen* s);
// Frees an unlinked screen with its windows (their buffers keep the last
// window's point and marks), its host window and its images.
void free_screen(Editor& ed, Screen* s);
// Fills "[Screens]" with every screen and the buffers of its windows.
Status fill_screen_list(Editor& ed);
// The first window of a screen; the front screen's list is the store's
// window_list.
TextWindow* windows_of(Editor& ed, Screen* s);

// Commands.
Status cycle_screens(Editor& ed, bool f, int n);
Status find_screen(Editor& ed, bool f, int n);
Status delete_screen(Editor& ed, bool f, int n);
Status rename_screen(Editor& ed, bool f, int n);
Status list_screens(Editor& ed, bool f, int n);
// The front screen's host window; hosts without such windows leave them be.
Status minimize_screen(Editor& ed, bool f, int n);
Status maximize_screen(Editor& ed, bool f, int n);
Status restore_screen(Editor& ed, bool f, int n);
Status tile_screens(Editor& ed, bool f, int n);
Status cascade_screens(Editor& ed, bool f, int n);

} // namespace kavro
