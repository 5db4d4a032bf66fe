#include "files/file_names.h"

#include <cstring>

#include "editor/editor.h"
#include "editor/file_system.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "files/file_io.h"

namespace kavro {

namespace {

size_t last_separator(Editor& ed, const std::string& path)
{
    FileSystem* sys = file_system(ed);
    return path.find_last_of(sys ? sys->separators() : "/");
}

} // namespace

std::string dir_part(Editor& ed, const std::string& path)
{
    size_t i = last_separator(ed, path);
    return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string base_name(Editor& ed, const std::string& path)
{
    size_t i = last_separator(ed, path);
    return i == std::string::npos ? path : path.substr(i + 1);
}

std::string backup_name(const std::string& name)
{
    size_t i = name.find_last_of(".\\/");
    if (i != std::string::npos && name[i] == '.') {
        // The extension plus the mark keeps to three characters.
        std::string ext = name.substr(i + 1, 2);
        return name.substr(0, i + 1) + ext + "@";
    }
    size_t start = i == std::string::npos ? 0 : i + 1;
    return name.size() - start + 1 > 8 ? name + ".@" : name + "@";
}

void trim_trailing_blanks(std::string& text)
{
    while (!text.empty() && std::strchr("\r\n \t", text.back()))
        text.pop_back();
}

bool file_name_fits(Editor& ed, const std::string& name)
{
    if (name.size() <= MAX_FILE_NAME)
        return true;
    message_write(ed, "File name too long");
    return false;
}

std::string full_path_name(Editor& ed, const std::string& name)
{
    FileSystem* sys = file_system(ed);
    return sys ? sys->full_path(name) : name;
}

Status ask_file_name(Editor& ed, const std::string& prompt, std::string& name, int size, bool make_full)
{
    Status s;
    if (ed.macro.from_macro || ed.kbd.mode != KBD_STOP) {
        bool macro = ed.macro.from_macro;
        ed.macro.argument_cut = false;
        s = prompt_reply(ed, prompt, name, size);
        // A name cut to fit a macro token names another file.
        if (s == Status::True && macro && ed.macro.argument_cut) {
            message_write(ed, "File name too long");
            return Status::False;
        }
    } else {
        // Typed at the keyboard: the prompt completes file names.
        std::string shown = prompt;
        while (!shown.empty() && (shown.back() == ' ' || shown.back() == ':'))
            shown.pop_back();
        s = prompt_complete(ed, shown, "", COMPLETE_FILE, size, name);
        if (s == Status::True && name.empty())
            s = Status::False;
    }
    if (s == Status::True && make_full)
        name = full_path_name(ed, ed.host.expand_file_name(name));
    return s;
}

std::vector<std::string> directory_entries(Editor& ed, const std::string& spec)
{
    std::vector<std::string> out;
    FileSystem* sys = file_system(ed);
    if (!sys)
        return out;
    std::string dir = dir_part(ed, spec);
    std::string rest = spec.substr(dir.size());
    std::vector<std::string> names;
    if (sys->list_directory(dir, names) < 0)
        return out;
    for (const std::string& n : names)
        if (n.compare(0, rest.size(), rest) == 0)
            out.push_back(dir + n);
    return out;
}

} // namespace kavro
