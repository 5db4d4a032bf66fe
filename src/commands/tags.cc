#include "commands/tags.h"

#include <cstdlib>
#include <cstring>

#include "commands/words.h"
#include "editor/editor.h"
#include "editor/file_system.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/movement.h"
#include "editor/prompt.h"
#include "files/file_commands.h"
#include "files/file_io.h"
#include "files/file_names.h"
#include "search/search.h"
#include "text/line_edit.h"

namespace kavro {

int tag_index_of(int c)
{
    if (c == '_')
        return 0;
    if (c >= 'A' && c <= 'Z')
        return 1 + c - 'A';
    if (c >= 'a' && c <= 'z')
        return 27 + c - 'a';
    return -1;
}

namespace {

// Reads a whole file through the host's file system; false when it cannot be opened.
bool read_whole_file(Editor& ed, const std::string& path, std::string& out)
{
    FileSystem* sys = file_system(ed);
    if (!sys)
        return false;
    int fd = sys->open(path, OPEN_READ);
    if (fd < 0)
        return false;
    char buf[8192];
    long n;
    while ((n = sys->read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    sys->close(fd);
    return n == 0;
}

// The line starting at pos (without its line end, at most TAG_LINE_MAX
// characters); pos moves to the next line.
std::string read_line(const std::string& text, size_t& pos)
{
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
        end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end < text.size() ? end + 1 : end;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > TAG_LINE_MAX)
        line.resize(TAG_LINE_MAX);
    return line;
}

std::string directory_of(Editor& ed, const std::string& file_name)
{
    std::string dir = dir_part(ed, file_name);
    return dir.empty() ? std::string(".") + ed.host.dir_separator() : dir;
}

// The folder above dir (both ending in a separator); "" at the top.
std::string parent_directory(Editor& ed, const std::string& dir)
{
    if (dir.size() < 2)
        return "";
    std::string rest = dir.substr(0, dir.size() - 1);
    std::string up = dir_part(ed, rest);
    return up == rest ? "" : up;
}

// Makes the tags file for the current buffer current: the one in the
// buffer's folder, or else in the nearest folder above it that has one, as
// a tree indexed from its top keeps it. A tags file is read once; false
// (current_tags unchanged) when no folder up to the top has one.
bool find_tags_file(Editor& ed)
{
    TagsState& ts = ed.tags;
    std::string here = std::string(".") + ed.host.dir_separator();
    for (std::string dir = directory_of(ed, ed.current_buffer()->file_name); !dir.empty();
         dir = dir == here ? "" : parent_directory(ed, dir)) {
        for (TagsFile* t = ts.tags_list.get(); t; t = t->next.get())
            if (t->directory == dir) {
                ts.current_tags = t;
                return true;
            }
        auto t = std::make_unique<TagsFile>();
        t->directory = dir;
        if (!read_whole_file(ed, dir + "tags", t->text))
            continue;
        t->return_file = ed.current_buffer()->file_name;
        t->first_line.fill(-1);
        t->next = std::move(ts.tags_list);
        ts.tags_list = std::move(t);
        ts.current_tags = ts.tags_list.get();
        return true;
    }
    return false;
}

void build_index(Editor& ed, TagsFile& t)
{
    message_write(ed, "[Indexing 'tags' file, please wait...]");
    int previous = -1;
    size_t pos = 0;
    while (pos < t.text.size()) {
        size_t start = pos;
        std::string line = read_line(t.text, pos);
        int entry = line.empty() ? -1 : tag_index_of(static_cast<unsigned char>(line[0]));
        if (entry >= 0 && entry != previous)
            t.first_line[static_cast<size_t>(entry)] = static_cast<long>(start);
        previous = entry;
    }
    t.indexed = true;
}

// The word at point from its first character, at most TAG_WORD_MAX characters.
std::string word_at_point(Editor& ed)
{
    const TextWindow* w = ed.current_window();
    const Line* lp = w->dot_line;
    int32_t o = w->dot_offset;
    while (o > 0 && is_word_char(ed, lp->at(o - 1)))
        --o;
    std::string word;
    while (o < lp->used && is_word_char(ed, lp->at(o)) && word.size() < TAG_WORD_MAX)
        word += static_cast<char>(lp->at(o++));
    return word;
}

// The search text of a tags pattern: without its delimiters, '^' and '$',
// with "\\" read as '\' and any other '\' dropped.
std::string convert_pattern(const std::string& p)
{
    std::string s = p;
    if (!s.empty() && (s[0] == '/' || s[0] == '?')) {
        char delimiter = s[0];
        s.erase(0, 1);
        if (!s.empty() && s[0] == '^')
            s.erase(0, 1);
        if (!s.empty() && s.back() == delimiter)
            s.pop_back();
        if (!s.empty() && s.back() == '$')
            s.pop_back();
    }
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\')
            out += s[i];
        else if (i + 1 < s.size() && s[i + 1] == '\\')
            out += s[++i];
    }
    if (out.size() > TAG_PATTERN_MAX)
        out.resize(TAG_PATTERN_MAX);
    return out;
}

// Splits a tags line into its file name and address. The fields are
// separated by tabs; a line with only one tab takes a blank or a tab after
// the file name, as older tags files have it. The address is a pattern
// (/.../ or ?...?) or a line number; what follows it (the ;" extension
// fields) is dropped.
void split_entry(const std::string& line, std::string& file, std::string& address)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = line.find('\t');
    if (i == std::string::npos)
        i = line.size();
    while (i < line.size() && blank(line[i]))
        ++i;
    size_t f = i;
    size_t tab = line.find('\t', f);
    if (tab != std::string::npos) {
        i = tab;
    } else {
        while (i < line.size() && !blank(line[i]))
            ++i;
    }
    file = line.substr(f, i - f);
    while (i < line.size() && blank(line[i]))
        ++i;
    address = line.substr(i);
    if (!address.empty() && (address[0] == '/' || address[0] == '?')) {
        // Up to the closing delimiter that no backslash escapes.
        for (size_t k = 1; k < address.size(); ++k) {
            if (address[k] == '\\') {
                ++k;
            } else if (address[k] == address[0]) {
                address.resize(k + 1);
                break;
            }
        }
    } else {
        size_t digits = 0;
        while (digits < address.size() && address[digits] >= '0' && address[digits] <= '9')
            ++digits;
        if (digits > 0)
            address.resize(digits);
    }
}

// True for a name that does not depend on the current folder.
bool is_absolute(Editor& ed, const std::string& name)
{
    FileSystem* sys = file_system(ed);
    const char* separators = sys ? sys->separators() : "/";
    return !name.empty() && (std::strchr(separators, name[0]) || (name.size() > 1 && name[1] == ':'));
}

// Moves point to the start of line n; false when the buffer has no such line.
bool goto_line_number(Editor& ed, long n)
{
    Buffer* b = ed.current_buffer();
    if (n < 1 || n > b->line_count)
        return false;
    Line* lp = line_at_number(b, static_cast<int32_t>(n));
    TextWindow* w = ed.current_window();
    w->dot_line = lp;
    w->dot_offset = 0;
    w->flags |= WIN_MOVE;
    return true;
}

// Where the last tag-word started, as back-from-tag-word goes back: the
// start file, and there mark 0 when it holds the starting point.
void return_to_start(Editor& ed)
{
    TagsState& ts = ed.tags;
    TagsFile& t = *ts.current_tags;
    if (ed.current_buffer()->file_name != t.return_file)
        find_file_buffer(ed, t.return_file, true);
    if (ts.start_marked && ed.current_buffer()->file_name == t.return_file) {
        exchange_point_and_mark(ed, false, 1);
        ts.start_marked = false; // mark 0 now holds where the jump had gone
    }
}

Status search_entry(Editor& ed, const char* not_found)
{
    TagsState& ts = ed.tags;
    TagsFile& t = *ts.current_tags;
    message_write(ed, "[Tagging '%s'...]", t.tag_word);
    const std::string& word = t.tag_word;
    std::string line;
    for (;;) {
        if (t.read_pos >= t.text.size()) {
            message_write(ed, not_found, word);
            return Status::False;
        }
        line = read_line(t.text, t.read_pos);
        int order = std::strncmp(line.c_str(), word.c_str(), word.size());
        if (order < 0)
            continue;
        if (order == 0 && line.size() > word.size() && line[word.size()] == '\t')
            break;
        message_write(ed, not_found, word);
        return Status::False;
    }

    std::string saved_pattern = ed.search.pattern;
    std::string file, address;
    split_entry(line, file, address);
    bool by_number = !address.empty() && address[0] >= '0' && address[0] <= '9';
    std::string pattern = by_number ? std::string() : convert_pattern(address);
    // A name that is not absolute is relative to the tags file's folder.
    std::string here = std::string(".") + ed.host.dir_separator();
    if (t.directory != here && !is_absolute(ed, file))
        file = t.directory + file;
    file = full_path_name(ed, file);

    Status result = Status::False;
    Buffer* target = nullptr;
    uint32_t modes = 0;
    bool in_place = file == ed.current_buffer()->file_name;
    if (in_place || ok(find_file_buffer(ed, file, true))) {
        target = ed.current_buffer();
        modes = target->modes;
        TextWindow* w = ed.current_window();
        // Arriving in the file where the tag-word started: mark 0 keeps the
        // starting point for back-from-tag-word, unless it already does.
        ts.tag_in_same_file = target->file_name == t.return_file;
        if (ts.tag_in_same_file && !ts.start_marked) {
            w->mark_lines[0] = w->dot_line;
            w->mark_offsets[0] = w->dot_offset;
            ts.start_marked = true;
        }
        target->modes = (target->modes | MODE_EXACT) & ~MODE_MAGIC;
        bool placed;
        if (by_number) {
            placed = goto_line_number(ed, std::strtol(address.c_str(), nullptr, 10));
        } else {
            goto_line(ed, true, 1);
            set_search_pattern(ed, pattern);
            placed = ok(scan(ed, search_list(ed, SEARCH_FORWARD), SEARCH_FORWARD, false, 1));
        }
        if (placed) {
            set_search_pattern(ed, word);
            result = scan(ed, search_list(ed, SEARCH_FORWARD), SEARCH_FORWARD, false, 1);
        } else {
            return_to_start(ed);
            message_write(ed, "[Failed to tag '%s']", word);
        }
    }
    if (target)
        target->modes = modes;
    set_search_pattern(ed, saved_pattern);
    return result;
}

} // namespace

void tag_jump_start(Editor& ed)
{
    TagsState& ts = ed.tags;
    // Without a tags file of its own, the return point is kept in a record
    // of no folder, which no search for a tags file takes.
    if (!ts.current_tags) {
        auto t = std::make_unique<TagsFile>();
        t->indexed = true;
        t->first_line.fill(-1);
        t->next = std::move(ts.tags_list);
        ts.tags_list = std::move(t);
        ts.current_tags = ts.tags_list.get();
    }
    ts.current_tags->return_file = ed.current_buffer()->file_name;
    ts.start_marked = false;
    ts.last_tag_ok = false;
    TextWindow* w = ed.current_window();
    ts.start_line = w->dot_line;
    ts.start_offset = w->dot_offset;
}

void tag_jump_arrived(Editor& ed)
{
    TagsState& ts = ed.tags;
    TextWindow* w = ed.current_window();
    ts.tag_in_same_file = w->buffer->file_name == ts.current_tags->return_file;
    if (ts.tag_in_same_file) {
        // Mark 0 keeps the starting point for back-from-tag-word.
        w->mark_lines[0] = ts.start_line;
        w->mark_offsets[0] = ts.start_offset;
        ts.start_marked = true;
    }
}

Status tag_word(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    if (!find_tags_file(ed)) {
        message_write(ed, "[Sorry, can't find any 'tags']");
        return Status::False;
    }
    TagsFile& t = *ed.tags.current_tags;
    std::string word;
    if (in_word(ed)) {
        word = word_at_point(ed);
    } else if (prompt_reply(ed, "Word to tag: ", word, TAG_WORD_MAX + 1) != Status::True) {
        return Status::False;
    }
    t.tag_word = word.substr(0, TAG_WORD_MAX);
    if (!t.indexed)
        build_index(ed, t);
    int entry = t.tag_word.empty() ? -1 : tag_index_of(static_cast<unsigned char>(t.tag_word[0]));
    if (entry < 0 || t.first_line[static_cast<size_t>(entry)] < 0) {
        message_write(ed, "[No tag entry for '%s' found]", t.tag_word);
        return Status::False;
    }
    t.read_pos = static_cast<size_t>(t.first_line[static_cast<size_t>(entry)]);
    t.return_file = ed.current_buffer()->file_name;
    ed.tags.start_marked = false;
    ed.tags.last_tag_ok = ok(search_entry(ed, "[No tag entry for '%s' found]"));
    return to_status(ed.tags.last_tag_ok);
}

Status re_tag_word(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    TagsFile* t = ed.tags.current_tags;
    if (!t || t->return_file.empty() || !ed.tags.last_tag_ok)
        return Status::False;
    return search_entry(ed, "[No additional tag entry for '%s' found]");
}

Status back_from_tag_word(Editor& ed, bool, int)
{
    if (ed.loop.restricted)
        return refuse_restricted(ed);
    TagsFile* t = ed.tags.current_tags;
    if (!t || t->return_file.empty())
        return Status::True;
    return_to_start(ed);
    t->return_file.clear();
    return Status::True;
}

} // namespace kavro
