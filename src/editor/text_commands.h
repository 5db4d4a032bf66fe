#pragma once
// The commands of the text layer's parts (undo, the kill ring, inserting a
// space before point) and replacing the current line.
#include <string>
#include <string_view>

#include "text/status.h"

namespace kavro {

// The current line's text becomes the given text; point ends on that line.
Status replace_current_line(Editor& ed, std::string_view text);

Status insert_space(Editor& ed, bool f, int n);

Status undo(Editor& ed, bool f, int n);
Status redo(Editor& ed, bool f, int n);
Status delete_undos(Editor& ed, bool f, int n);
Status list_undos(Editor& ed, bool f, int n);

// The text of the current kill slot in the current buffer's encoding (8-bit
// text through the host's code page); FALSE, with a message, when a
// character has no 8-bit form.
Status kill_text_here(Editor& ed, std::string& text);
// Text given in a buffer of encoding utf8, carried into the current
// buffer's encoding (utf8 then says so); false, the text as it was, when a
// character has no form here: it is then in lacking.
bool carry_here(Editor& ed, std::string& text, bool& utf8, char32_t& lacking);
// The message for such a character; FALSE.
Status no_form_here(Editor& ed, char32_t lacking);

Status yank(Editor& ed, bool f, int n);
Status yank_pop(Editor& ed, bool f, int n);
Status cycle_ring(Editor& ed, bool f, int n);
Status delete_kill_ring(Editor& ed, bool f, int n);

} // namespace kavro
