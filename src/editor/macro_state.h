#pragma once
// State of the macro language: the line being executed and its cursor, the
// user variable tables, procedure storing and the debugger's track command.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro {

struct Buffer;

constexpr int USER_NAME_MAX = 16; // characters of a user variable name
constexpr int GLOBAL_SLOTS = 512;
constexpr int MACRO_DEPTH_MAX = 64; // nested buffer executions and hooks
constexpr int EVAL_DEPTH_MAX = 128; // nested token evaluations (function arguments)

// One named string slot; a slot with a name but no value reads as "ERROR".
struct UserVariable {
    std::string name; // empty while the slot is free
    std::optional<std::string> value;
};

// One scope of user variables. Slots fill from the first free one and are
// never freed while the table lives, so the used ones are the first `used`.
struct VariableTable {
    VariableTable* outer = nullptr;
    Buffer* owner = nullptr; // the procedure whose execution made the table
    std::vector<UserVariable> slots;
    int used = 0;
    std::unordered_map<std::string, int> index; // name -> slot
};

struct MacroState {
    MacroState()
    {
        auto global = std::make_unique<VariableTable>();
        global->slots.resize(GLOBAL_SLOTS);
        tables.push_back(std::move(global));
    }

    bool from_macro = false; // prompts take their answers from the macro line
    std::string exec_line;   // the macro line being executed
    size_t exec_cursor = 0;  // position of the next token in exec_line
    bool argument_cut = false; // the last argument read was longer than a token holds

    int skip_level = 0; // nested !if levels whose condition was false
    bool storing_procedure = false;
    Buffer* store_target = nullptr;
    std::string track_command; // the debugger's "set %track ..." line
    int depth = 0;             // buffer executions and hooks running
    const Buffer* running = nullptr; // the buffer whose line runs, and that line's number
    const Buffer* reading_to_run = nullptr; // a macro file's buffer while its text is read
    int32_t running_line = 0;
    int eval_depth = 0;        // token evaluations running
    bool eval_too_deep = false; // one of them passed EVAL_DEPTH_MAX
    uint32_t target_flags = 0; // command flags saved by reading $target

    // Abbreviations in ascending byte order of their names, and the word
    // characters typed in a row just before point.
    std::map<std::string, std::string> abbrevs;
    std::string typed_word;

    // tables[0] is the global table; back() is the innermost.
    std::vector<std::unique_ptr<VariableTable>> tables;
    VariableTable* global_table() const { return tables.front().get(); }
    VariableTable* innermost_table() const { return tables.back().get(); }
};

} // namespace kavro
