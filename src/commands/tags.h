#pragma once
// Tags: jumping from the word at point to its definition through the file
// "tags" in the current buffer's folder or the nearest folder above it. A
// tags file is read once per folder and indexed by the first character of
// its lines.
#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "editor/tags_state.h"
#include "text/status.h"

namespace kavro {

struct Editor;

// The index entry of a line's first character, or -1.
int tag_index_of(int c);

// Commands.
// A jump to a definition found elsewhere (a language server), which
// back-from-tag-word returns from as from a tag-word: before the jump, and
// once point is where it went.
void tag_jump_start(Editor& ed);
void tag_jump_arrived(Editor& ed);

Status tag_word(Editor& ed, bool f, int n);
Status re_tag_word(Editor& ed, bool f, int n);
Status back_from_tag_word(Editor& ed, bool f, int n);

} // namespace kavro
