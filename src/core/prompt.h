#pragma once
// Prompting on the message line, with completion for buffer, command and
// file names. While a macro runs, answers come from the macro line instead.
#include <string>

#include "core/keycode.h"
#include "core/status.h"

namespace kavro {

struct Buffer;

enum CompleteKind { COMPLETE_BUFFER = 0, COMPLETE_COMMAND = 1 };

Status prompt_reply(Editor& ed, const std::string& prompt, std::string& answer, int size);
Status read_string(Editor& ed, std::string& answer, int size, KeyCode end_key);
// Null answer (false) when aborted or empty.
Status prompt_complete(Editor& ed, const std::string& prompt, const std::string& dflt, CompleteKind kind,
                       int size, std::string& answer);
CommandFunction prompt_command_name(Editor& ed, const std::string& prompt);
Buffer* prompt_buffer(Editor& ed, const std::string& prompt, const std::string& dflt, bool create,
                      Status* status = nullptr);
Status prompt_file_name(Editor& ed, const std::string& prompt, std::string& name);
KeyCode char_to_key(int c);
int key_to_char(KeyCode k);

} // namespace kavro
