#pragma once
// Checking the files of the buffers on show again, as when the terminal
// regains the focus after another program may have changed them.

namespace kavro {

struct Editor;

// Reads again the file of each buffer shown in a window of the front
// screen that another program changed: at once when the buffer has no
// changes of its own, after asking when it has. Point keeps its line.
void recheck_visible_files(Editor& ed);

} // namespace kavro
