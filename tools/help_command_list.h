#pragma once
// The command list of the help file, made from the command name table and
// the default bindings so that it cannot drift from them. The list sits
// between two marker lines; each entry is a heading line (the name padded
// to 27 columns, then its default keys) followed by indented lines that
// describe the command.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/default_bindings.h"
#include "editor/bindings.h"

namespace kavro::help_list {

inline const char* const LIST_BEGIN = "--- Commands: name, default keys, what it does ---";
inline const char* const LIST_END = "--- End of the command list ---";
constexpr size_t NAME_WIDTH = 27;

// A key as the help shows it: its text form, with a blank written as SPC.
inline std::string shown_key(const std::string& key_text)
{
    std::string out;
    for (char c : key_text)
        out += c == ' ' ? std::string("SPC") : std::string(1, c);
    return out;
}

// The heading line of every command, in table order.
inline std::vector<std::string> command_headings()
{
    std::vector<std::string> out;
    for (int i = 0; i < command_count; ++i) {
        const CommandEntry& c = command_table[i];
        std::vector<std::string> keys;
        for (int j = 0; j < default_binding_count; ++j) {
            const DefaultBinding& d = default_bindings[j];
            if (find_command(d.command) != c.function)
                continue;
            std::string key = shown_key(key_to_text(text_to_key(d.key)));
            bool seen = false;
            for (const std::string& k : keys)
                seen = seen || k == key;
            if (!seen)
                keys.push_back(key);
        }
        std::string line = c.name;
        if (!keys.empty()) {
            line.resize(std::max(line.size() + 1, NAME_WIDTH), ' ');
            for (size_t k = 0; k < keys.size(); ++k)
                line += (k ? ", " : "") + keys[k];
        }
        out.push_back(line);
    }
    return out;
}

struct HelpFile {
    std::vector<std::string> before;                      // lines up to and with the first marker
    std::map<std::string, std::vector<std::string>> text; // each command's description lines
    std::vector<std::string> headings;                    // the heading lines found, in order
    std::vector<std::string> after;                       // lines from the second marker on
    bool has_list = false;
};

inline HelpFile parse_help_file(const std::string& content)
{
    HelpFile h;
    std::istringstream in(content);
    std::string line, current;
    int part = 0; // 0 before the list, 1 inside, 2 after
    while (std::getline(in, line)) {
        if (part == 0) {
            h.before.push_back(line);
            if (line == LIST_BEGIN) {
                part = 1;
                h.has_list = true;
            }
        } else if (part == 1 && line == LIST_END) {
            part = 2;
            h.after.push_back(line);
        } else if (part == 1) {
            if (line.empty())
                continue;
            if (line[0] != ' ') {
                h.headings.push_back(line);
                current = line.substr(0, line.find(' '));
                h.text[current];
            } else if (!current.empty()) {
                h.text[current].push_back(line);
            }
        } else {
            h.after.push_back(line);
        }
    }
    return h;
}

// The help file with its command list made afresh from the tables: each
// command keeps the description it had; a new command gets a line asking
// for one.
inline std::string rebuild_help_file(const std::string& content)
{
    HelpFile h = parse_help_file(content);
    std::string out;
    for (const std::string& l : h.before)
        out += l + "\n";
    if (!h.has_list)
        out += std::string(LIST_BEGIN) + "\n";
    for (const std::string& heading : command_headings()) {
        out += "\n" + heading + "\n";
        std::string name = heading.substr(0, heading.find(' '));
        auto it = h.text.find(name);
        if (it == h.text.end() || it->second.empty())
            out += "    (to be described)\n";
        else
            for (const std::string& l : it->second)
                out += l + "\n";
    }
    out += "\n";
    if (h.after.empty())
        out += std::string(LIST_END) + "\n";
    for (const std::string& l : h.after)
        out += l + "\n";
    return out;
}

} // namespace kavro::help_list
