// User variables and the lookup of every kind of variable by name.
#include <algorithm>

#include "editor/editor.h"
#include "macro/eval.h"
#include "macro/values.h"

namespace kavro {

namespace {

// Resolves variable names to references and writes or reads values through them. find_variable
// unwraps &ind, then sorts the name by its first character: $ goes to the environment table, % to
// the user tables in ed.macro.tables, searched from the last one back. The reference it returns
// carries the slot index and table that set_variable writes to, while user_variable_value repeats
// the same search to read. A table's index map and its used count grow together in create_slot, so
// find_slot need not scan the slots.
int find_slot(const VariableTable& t, const std::string& name)
{
    auto it = t.index.find(name);
    return it == t.index.end() ? -1 : it->second;
}

int create_slot(VariableTable& t, const std::string& name)
{
    // A table keeps its size: when its slots are used up, -1 comes back and find_variable returns
    // an empty reference.
    if (t.used >= static_cast<int>(t.slots.size()))
        return -1;
    int i = t.used++;
    t.slots[static_cast<size_t>(i)].name = name;
    // The slot exists before it has a value; user_variable_value reads it as "ERROR" until
    // set_variable stores one.
    t.slots[static_cast<size_t>(i)].value.reset();
    t.index.emplace(name, i);
    return i;
}

} // namespace

VariableRef find_variable(Editor& ed, std::string name, VarScope scope)
{
    MacroState& m = ed.macro;
    // &indirect names the variable through the value of the next token;
    // every round consumes a token, so a chain ends with the line.
    while (!name.empty() && name[0] == '&') {
        if (name.compare(1, 3, "ind") != 0)
            return {};
        std::string value;
        if (read_argument(ed, value) != Status::True)
            return {};
        name = value;
    }
    if (name.empty())
        return {};
    if (name[0] == '$') {
        int i = find_env_variable(std::string_view(name).substr(1, USER_NAME_MAX));
        return i < 0 ? VariableRef{} : VariableRef{VAR_ENV, i, nullptr};
    }
    if (name[0] != '%')
        return {};
    // The name is cut here as in user_variable_value, so an overlong name reaches the same slot
    // from both.
    std::string key = name.substr(1, USER_NAME_MAX);
    if (key.empty())
        return {}; // a free slot's empty name names no variable
    if (scope == SCOPE_LOCAL) {
        VariableTable* t = m.innermost_table();
        int i = find_slot(*t, key);
        if (i < 0)
            i = create_slot(*t, key);
        return i < 0 ? VariableRef{} : VariableRef{VAR_USER, i, t};
    }
    for (auto it = m.tables.rbegin(); it != m.tables.rend(); ++it)
        if (int i = find_slot(**it, key); i >= 0)
            return {VAR_USER, i, it->get()};
    // This scope just looks a name up; past this point an unknown name gets a slot in the global
    // table.
    if (scope == SCOPE_DISPLAY)
        return {};
    VariableTable* g = m.global_table();
    int i = create_slot(*g, key);
    return i < 0 ? VariableRef{} : VariableRef{VAR_USER, i, g};
}

Status set_variable(Editor& ed, const VariableRef& ref, const std::string& value)
{
    switch (ref.kind) {
    case VAR_USER:
        ref.table->slots[static_cast<size_t>(ref.index)].value = value;
        // "ERROR" is stored like any other value, and the status alone reports it.
        return to_status(value != "ERROR");
    case VAR_ENV: return env_variable_set(ed, ref.index, value);
    default: return Status::True;
    }
}

std::string user_variable_value(Editor& ed, std::string_view name)
{
    std::string key(name.substr(0, USER_NAME_MAX));
    for (auto it = ed.macro.tables.rbegin(); it != ed.macro.tables.rend(); ++it)
        if (int i = find_slot(**it, key); i >= 0) {
            const auto& v = (*it)->slots[static_cast<size_t>(i)].value;
            return v ? *v : "ERROR";
        }
    return "ERROR";
}

} // namespace kavro
