#pragma once
// Commands on single characters and single lines: the position report,
// transposition, quoting, tabs, line breaks with indentation, deletion and
// killing to the end of the line, the message-line commands and the string
// insertion commands.
#include "text/status.h"

namespace kavro {

struct Editor;

Status buffer_position(Editor& ed, bool f, int n);
Status transpose_characters(Editor& ed, bool f, int n);
Status quote_character(Editor& ed, bool f, int n);
Status handle_tab(Editor& ed, bool f, int n);
Status open_line(Editor& ed, bool f, int n);
Status newline(Editor& ed, bool f, int n);
Status newline_and_indent(Editor& ed, bool f, int n);
Status delete_blank_lines(Editor& ed, bool f, int n);
Status delete_next_character(Editor& ed, bool f, int n);
Status delete_previous_character(Editor& ed, bool f, int n);
Status kill_to_end_of_line(Editor& ed, bool f, int n);
Status clear_message_line(Editor& ed, bool f, int n);
Status write_message(Editor& ed, bool f, int n); // also named "print"
Status insert_string(Editor& ed, bool f, int n);
Status overwrite_string(Editor& ed, bool f, int n);

} // namespace kavro
