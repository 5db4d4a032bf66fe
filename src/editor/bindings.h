#pragma once
// Key bindings: the 300-slot binding table, the hooks, the command name
// table and the commands that change and describe bindings.
#include <array>
#include <cstdint>
#include <string>

#include "text/keycode.h"
#include "text/status.h"

namespace kavro {

struct Buffer;

enum BindingKind : uint16_t { BIND_NONE = 0, BIND_COMMAND = 1, BIND_PROCEDURE = 2 };

struct KeyBinding {
    int16_t code = 0;
    uint16_t kind = BIND_NONE;
    CommandFunction command = nullptr; // kind 1
    Buffer* procedure = nullptr;       // kind 2
};

constexpr int NBINDS = 300;

enum Hook { HOOK_READ, HOOK_WRAP, HOOK_CMD, HOOK_WRITE, HOOK_BUF, HOOK_EXB, HOOK_EXIT, NUM_HOOKS };

struct Bindings {
    std::array<KeyBinding, NBINDS> table{}; // used slots contiguous from the first
    std::array<KeyBinding, NUM_HOOKS> hooks{};
};

struct CommandEntry {
    const char* name;
    CommandFunction function;
};
// The sorted command name table and its count. It names every command, so
// the application defines it (app/command_table.cc), above every subsystem.
extern const CommandEntry command_table[];
extern const int command_count;

CommandFunction find_command(const std::string& name);
const char* command_name(CommandFunction fn); // first name in table order, or null

KeyBinding* find_binding(Editor& ed, KeyCode k);
int binding_count(const Editor& ed);
// Binds k in place or in a new slot: to the command, or with a procedure
// buffer given, to that procedure. "Binding table FULL!" when no slot is left.
Status add_binding(Editor& ed, KeyCode k, CommandFunction fn, Buffer* procedure = nullptr);
std::string binding_name(Editor& ed, const KeyBinding* b); // "" when none
// The binding name of the key given as text, or "ERROR" (the macro function "bind").
std::string key_binding_name(Editor& ed, const std::string& key_text);
Status execute_binding(Editor& ed, const KeyBinding& b, bool f, int n);
Status run_hook(Editor& ed, Hook h);
// A hook run while the current buffer is read or written: it sees that
// buffer in the current window, and the window, its point and the current
// buffer are as before when it returns.
Status run_buffer_hook(Editor& ed, Hook h);
Status set_hook_by_name(Editor& ed, Hook h, const std::string& name);
Status unbind_code(Editor& ed, KeyCode k);
void unbind_buffer(Editor& ed, Buffer* b);
KeyCode get_binding_key(Editor& ed, bool raw);
// Reads a procedure's name with the prompt (at most 126 characters) and
// finds its buffer; "Macro not defined" and FALSE when there is none.
Status ask_procedure(Editor& ed, const char* prompt, std::string& name, Buffer*& procedure);
bool contains_text(const std::string& text, const std::string& part);

// Commands.
Status bind_to_key(Editor& ed, bool f, int n);
Status macro_to_key(Editor& ed, bool f, int n);
Status unbind_key(Editor& ed, bool f, int n);
Status describe_key(Editor& ed, bool f, int n);
Status describe_bindings(Editor& ed, bool f, int n);
Status apropos(Editor& ed, bool f, int n);

} // namespace kavro
