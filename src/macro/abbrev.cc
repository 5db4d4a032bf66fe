// The abbreviation table, expansion of the typed word, and the commands.
#include "macro/abbrev.h"

#include "display/display.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "editor/windows.h"
#include "macro/macro_commands.h"
#include "macro/values.h"
#include "text/column.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

// Collects the word being typed, swaps it for its expansion, and keeps the table of abbreviations
// with the commands that edit it. The shared state is ed.macro.typed_word: note_typed_char grows
// it a byte at a time, and expand_abbrev, once past its mode checks, empties it and replaces the
// text before point with what lookup_abbrev finds. New entries go through define_abbrev, which
// applies the length limits. insert_abbrevs writes the table as a name line followed by a value
// line, the layout define_abbrevs reads back.
bool abbrev_buffer(const Editor& ed)
{
    const Buffer* b = ed.current_buffer();
    return b && (b->modes & MODE_ABBREV);
}

} // namespace

void note_typed_char(Editor& ed, int c)
{
    if (!abbrev_buffer(ed))
        return;
    std::string& word = ed.macro.typed_word;
    // At the limit of 127 the oldest byte goes, so the word keeps the bytes nearest point.
    if (word.size() >= ABBREV_VALUE_MAX)
        word.erase(0, 1);
    word.push_back(static_cast<char>(c));
}

bool typed_word_is_abbrev(Editor& ed)
{
    return abbrev_buffer(ed) && !ed.macro.typed_word.empty() && lookup_abbrev(ed, ed.macro.typed_word).has_value();
}

void expand_abbrev(Editor& ed)
{
    Buffer* b = ed.current_buffer();
    if (!abbrev_buffer(ed) || (b->modes & MODE_VIEW))
        return;
    std::string word = std::move(ed.macro.typed_word);
    // A moved-from string has unspecified content, so this clear is what makes the next word start
    // empty, whether or not this one expands.
    ed.macro.typed_word.clear();
    std::optional<std::string> value = word.empty() ? std::nullopt : lookup_abbrev(ed, word);
    if (!value)
        return;
    TextWindow* w = ed.current_window();
    // The word was typed just before point on this line.
    int32_t back = std::min<int32_t>(static_cast<int32_t>(word.size()), w->dot_offset);
    // Point goes to the start of the word because the deletion runs forward: with "teh" ending at
    // offset 10, back is 3 and point moves to 7.
    w->dot_offset -= back;
    if (delete_chars(ed, back, false) != Status::True)
        return;
    // The value is a copy, so a wrap hook that changes the table cannot disturb this loop.
    for (char ch : *value) {
        int c = static_cast<unsigned char>(ch);
        // Tested only before a space, so a long expansion wraps between words: with fillcol 72 the
        // hook runs from column 73 on.
        if (c == ' ' && (b->modes & MODE_WRAP) && ed.vars.fillcol > 0 && column_of_point(ed) > ed.vars.fillcol)
            run_hook(ed, HOOK_WRAP);
        if (insert_chars(ed, 1, c) != Status::True)
            break;
    }
    if (ed.vars.abbell)
        ring_bell(ed);
}

std::optional<std::string> lookup_abbrev(const Editor& ed, const std::string& name)
{
    auto it = ed.macro.abbrevs.find(name);
    if (it == ed.macro.abbrevs.end())
        return std::nullopt;
    return it->second;
}

Status define_abbrev(Editor& ed, const std::string& name, const std::string& value)
{
    // An existing name gets the new value; a name of 40 bytes is stored under its first 32.
    ed.macro.abbrevs.insert_or_assign(name.substr(0, ABBREV_NAME_MAX), value.substr(0, ABBREV_VALUE_MAX));
    return Status::True;
}

bool remove_abbrev(Editor& ed, const std::string& name) { return ed.macro.abbrevs.erase(name) > 0; }

std::string abbrev_expansion(Editor& ed, const std::string& name) { return lookup_abbrev(ed, name).value_or(""); }

Status add_abbrev(Editor& ed, bool f, int n)
{
    std::string name;
    Status s = prompt_reply(ed, "Abbreviation to set: ", name, ABBREV_NAME_MAX + 1);
    if (s != Status::True)
        return s;
    std::string value;
    s = argument_or_value(ed, f, n, ABBREV_VALUE_MAX + 1, value);
    // Only Abort gives up; after any other status the value is stored as it stands, even empty.
    if (s == Status::Abort)
        return s;
    return define_abbrev(ed, name, value);
}

Status delete_abbrev(Editor& ed, bool, int)
{
    std::string name;
    Status s = prompt_reply(ed, "Abbreviation to delete: ", name, ABBREV_NAME_MAX + 1);
    if (s != Status::True)
        return s;
    return to_status(remove_abbrev(ed, name));
}

Status kill_abbrevs(Editor& ed, bool, int)
{
    ed.macro.abbrevs.clear();
    return Status::True;
}

Status describe_abbrevs(Editor& ed, bool, int)
{
    Buffer* b = find_buffer(ed, "Abbreviation list", true, BUF_HIDDEN);
    if (!b || clear_buffer(ed, b) != Status::True) {
        message_write(ed, "Can not display abbreviation list");
        return Status::False;
    }
    message_write(ed, "[Building Abbreviation list]");
    for (const auto& [name, value] : ed.macro.abbrevs) {
        std::string line = name;
        // Values line up at column 20: "teh" gets 17 spaces, while a name of 20 bytes or more gets
        // none.
        if (line.size() < 20)
            line.resize(20, ' ');
        if (append_line(ed, b, (line + value).substr(0, 127)) != Status::True)
            return Status::False;
    }
    show_buffer_in_window(ed, b);
    clear_message_line(ed);
    return Status::True;
}

Status insert_abbrevs(Editor& ed, bool, int)
{
    Buffer* b = ed.current_buffer();
    if (b->modes & MODE_VIEW)
        return refuse_view_mode(ed);
    Status s = Status::True;
    for (const auto& [name, value] : ed.macro.abbrevs)
        if (append_line(ed, b, name) != Status::True || append_line(ed, b, value) != Status::True) {
            s = Status::False;
            break;
        }
    // Runs after a failed append too, since earlier lines may already be in the buffer.
    if (!ed.macro.abbrevs.empty())
        mark_buffer_changed(ed, WIN_HARD);
    return s;
}

Status define_abbrevs(Editor& ed, bool, int)
{
    Buffer* next = next_visible_buffer(ed);
    Buffer* b = prompt_buffer(ed, "Define Abbreviations in buffer", next ? next->buffer_name : "main", true);
    if (!b)
        return Status::Abort;
    Status s = Status::True;
    // Lines are taken in pairs, and the test of lp->next makes the double step safe: of five lines
    // the last is ignored.
    for (Line* lp = b->first_line(); lp != b->header && lp->next != b->header; lp = lp->next->next)
        s = define_abbrev(ed, lp->str().substr(0, ABBREV_NAME_MAX), lp->next->str().substr(0, ABBREV_NAME_MAX));
    return s;
}

} // namespace kavro
