#pragma once
// Prompting on the message line, with completion for buffer, command and
// file names. While a macro runs, answers come from the macro line instead.
#include <string>
#include <vector>

#include "text/keycode.h"
#include "text/status.h"

namespace kavro {

struct Buffer;

// COMPLETE_WORDS completes from MessageLine::complete_words.
enum CompleteKind { COMPLETE_BUFFER = 0, COMPLETE_COMMAND = 1, COMPLETE_FILE = 2, COMPLETE_WORDS = 3 };

// A string answer ended by RETURN: TRUE, FALSE when empty, ABORT when aborted.
Status prompt_reply(Editor& ed, const std::string& prompt, std::string& answer, int size);
// The line editor behind prompt_reply: at most size - 1 characters.
Status read_string(Editor& ed, std::string& answer, int size, KeyCode end_key);
// The same for a string ended by $sterm (a search, a replacement, a string
// to insert). With Enter as $sterm, ESC ends the string too and ^Q ^J types
// a line end into it.
Status read_terminated_string(Editor& ed, std::string& answer, int size, KeyCode end_key);
// Whether k ends a string whose end key is end_key, by that rule.
bool ends_terminated_string(KeyCode k, KeyCode end_key);
// A name with completion: TRUE with the answer (the default when RETURN alone
// is typed), ABORT when aborted, FALSE when a macro line gives no answer.
Status prompt_complete(Editor& ed, const std::string& prompt, const std::string& dflt, CompleteKind kind,
                       int size, std::string& answer, const std::string& typed_first = "");
// One of a list of words, starting from what is typed already.
Status prompt_complete_from(Editor& ed, const std::string& prompt, const std::vector<std::string>& words,
                            const std::string& typed_first, std::string& answer);
// Null when aborted or the name is not a command.
CommandFunction prompt_command_name(Editor& ed, const std::string& prompt);
// Null when aborted, empty or (without create) not found; *status tells which.
Buffer* prompt_buffer(Editor& ed, const std::string& prompt, const std::string& dflt, bool create,
                      Status* status = nullptr);
// A file name (at most 255 characters) made a full path name.
Status prompt_file_name(Editor& ed, const std::string& prompt, std::string& name);
// A prompt for search-type input with its default and end key; returns the column reached.
int prompt_with_terminator(Editor& ed, const std::string& prompt, const std::string& dflt, KeyCode end_key);
// The next argument of the macro line being executed, at most size - 1
// characters: TRUE, or FALSE when the line has none.
Status prompt_macro_argument(Editor& ed, std::string& answer, int size);
KeyCode char_to_key(int c);
int key_to_char(KeyCode k);

} // namespace kavro
