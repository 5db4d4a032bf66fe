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

// The separator stays with the directory, so dir_part plus base_name gives the path back:
// "src/a.c" splits into "src/" and "a.c".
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
    // Stopping at a slash or backslash as well keeps a dot in a directory name from being taken
    // for an extension. "a.txt" becomes "a.tx@" and "a.c" becomes "a.c@".
    size_t i = name.find_last_of(".\\/");
    if (i != std::string::npos && name[i] == '.') {
        // The extension plus the mark keeps to three characters.
        std::string ext = name.substr(i + 1, 2);
        return name.substr(0, i + 1) + ext + "@";
    }
    size_t start = i == std::string::npos ? 0 : i + 1;
    // Without an extension the mark is appended while the base stays within eight characters:
    // "notes" becomes "notes@", but "makefile" would reach nine and becomes "makefile.@".
    return name.size() - start + 1 > 8 ? name + ".@" : name + "@";
}

void trim_trailing_blanks(std::string& text)
{
    // strchr also finds the terminating zero of its string, so zero bytes at the end are removed
    // too.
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
        // Typed at the keyboard: the host's file dialog where it has one,
        // otherwise the prompt completes file names.
        std::string shown = prompt;
        while (!shown.empty() && (shown.back() == ' ' || shown.back() == ':'))
            shown.pop_back();
        if (int chosen = ed.host.ask_file_name(ed, shown, name); chosen >= 0) {
            // A cancelled dialog leaves things as they were.
            s = chosen == 0 ? Status::Abort : !name.empty() ? Status::True : Status::False;
            if (s == Status::True && name.size() >= static_cast<size_t>(size)) {
                message_write(ed, "File name too long");
                return Status::False;
            }
        } else {
            s = prompt_complete(ed, shown, "", COMPLETE_FILE, size, name);
            if (s == Status::True && name.empty())
                s = Status::False;
        }
    }
    if (s == Status::True && make_full)
        name = full_path_name(ed, ed.host.expand_file_name(name));
    return s;
}

bool has_wildcards(const std::string& pattern) { return pattern.find_first_of("*?[") != std::string::npos; }

bool wildcard_match(const std::string& pattern, const std::string& name, bool ignore_case)
{
    auto fold = [ignore_case](unsigned char c) {
        return ignore_case && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
    };
    // A set "[...]" at p (after its '['): whether c is in it, and where it ends.
    auto in_set = [&](size_t p, unsigned char c, size_t& end) {
        bool negated = p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^');
        if (negated)
            ++p;
        bool found = false;
        size_t first = p;
        // A ']' directly after the opening, or after the negation mark, is a member of the set and
        // does not close it, as in "[]a]".
        for (; p < pattern.size() && (pattern[p] != ']' || p == first); ++p) {
            unsigned char lo = fold(static_cast<unsigned char>(pattern[p])), hi = lo;
            // A '-' just before the closing ']' is no range: "[a-]" holds 'a' and '-'.
            if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
                hi = fold(static_cast<unsigned char>(pattern[p + 2]));
                p += 2;
            }
            found = found || (c >= lo && c <= hi);
        }
        if (p >= pattern.size())
            return -1; // no closing ']': the '[' stands for itself
        end = p + 1;
        return found != negated ? 1 : 0;
    };
    // Greedy with one backtrack point, the last '*': linear in practice.
    size_t p = 0, n = 0, star = std::string::npos, star_n = 0;
    while (n < name.size()) {
        unsigned char c = fold(static_cast<unsigned char>(name[n]));
        bool hidden = n == 0 && c == '.'; // only a '.' in the pattern matches a leading '.'
        if (p < pattern.size() && pattern[p] == '*' && !hidden) {
            // The '*' first stands for an empty run; its place and the name position are kept for
            // a later retry.
            star = p++;
            star_n = n;
            continue;
        }
        if (p < pattern.size()) {
            size_t next = p + 1;
            bool match;
            if (pattern[p] == '?') {
                match = !hidden;
            } else if (pattern[p] == '[') {
                size_t end = 0;
                int r = hidden ? 0 : in_set(p + 1, c, end);
                // An unclosed '[' is compared as a plain character, and next then stays just one
                // past it.
                match = r < 0 ? c == '[' : r == 1;
                if (r >= 0)
                    next = end;
            } else {
                match = fold(static_cast<unsigned char>(pattern[p])) == c;
            }
            if (match) {
                p = next;
                ++n;
                continue;
            }
        }
        if (star == std::string::npos)
            return false;
        // On a mismatch the last '*' takes one more character and matching resumes after it. With
        // "*.c" and "a.b.c" the first '.' fails at 'b', and the run grows until it holds "a.b".
        p = star + 1;
        n = ++star_n;
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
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
    // Without wildcards the rest is a prefix. Where names ignore case the
    // rest is one too, as the system's own enumeration takes it (the rest
    // followed by "*"); elsewhere a pattern must match the whole name, as
    // the shell's does.
    bool ignore_case = sys->names_ignore_case();
    std::string pattern = !has_wildcards(rest) ? std::string() : ignore_case ? rest + "*" : rest;
    for (const std::string& n : names) {
        // The '/' that marks a directory is dropped for wildcard matching, so "*.d" finds
        // "conf.d/", but the result keeps it.
        bool is_dir = !n.empty() && n.back() == '/';
        std::string name = is_dir ? n.substr(0, n.size() - 1) : n;
        bool match = pattern.empty() ? n.compare(0, rest.size(), rest) == 0 : wildcard_match(pattern, name, ignore_case);
        if (match)
            out.push_back(dir + n);
    }
    return out;
}

} // namespace kavro
