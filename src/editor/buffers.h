#pragma once
// The buffer operations that involve the rest of the editor (hooks, files,
// questions, bindings), the list-buffers listing and the buffer commands.
#include <string>

#include "text/records.h"
#include "text/status.h"

namespace kavro {

Status clear_buffer(Editor& ed, Buffer* b);
// The hidden list buffer of that name ("[Buffers]"), made when missing,
// emptied without asking and without a file name, ready to be filled.
Status empty_list_buffer(Editor& ed, const std::string& name, Buffer*& list);
Status switch_to_buffer(Editor& ed, Buffer* b);
Status delete_buffer_record(Editor& ed, Buffer* b);
// Reads the file of a buffer that is not active yet (b is current_buffer).
Status read_buffer_file(Editor& ed, Buffer* b, bool lock);

// The list-buffers listing: one buffer's line, and the whole "[Buffers]".
std::string buffer_list_line(Editor& ed, const Buffer* b);
Status fill_buffer_list(Editor& ed, bool all);
// The buffer's last line is the rule a paged display ends with.
bool ends_with_paged_rule(const Buffer* b);

// Commands.
Status select_buffer(Editor& ed, bool f, int n);
Status next_buffer(Editor& ed, bool f, int n);
Status pop_buffer(Editor& ed, bool f, int n);
Status delete_buffer(Editor& ed, bool f, int n);
Status name_buffer(Editor& ed, bool f, int n);
Status list_buffers(Editor& ed, bool f, int n);
Status unmark_buffer(Editor& ed, bool f, int n);

} // namespace kavro
