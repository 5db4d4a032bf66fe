#pragma once
// Abbreviations: in a buffer with MODE_ABBREV a typed word that is an
// abbreviation is replaced by its expansion when the word ends.
#include <optional>
#include <string>

#include "text/status.h"

namespace kavro {

struct Editor;

constexpr size_t ABBREV_NAME_MAX = 32;
constexpr size_t ABBREV_VALUE_MAX = 127;

// The command loop calls these: a typed word character is noted, and any
// other key first expands the word before point.
void note_typed_char(Editor& ed, int c);
void expand_abbrev(Editor& ed);
// True when the word typed so far is an abbreviation ($abquick expands it).
bool typed_word_is_abbrev(Editor& ed);

std::optional<std::string> lookup_abbrev(const Editor& ed, const std::string& name);
Status define_abbrev(Editor& ed, const std::string& name, const std::string& value);
bool remove_abbrev(Editor& ed, const std::string& name);
// The expansion of an abbreviation, or "" when there is none.
std::string abbrev_expansion(Editor& ed, const std::string& name);

// Commands.
Status add_abbrev(Editor& ed, bool f, int n);
Status delete_abbrev(Editor& ed, bool f, int n);
Status kill_abbrevs(Editor& ed, bool f, int n);
Status describe_abbrevs(Editor& ed, bool f, int n);
Status insert_abbrevs(Editor& ed, bool f, int n);
Status define_abbrevs(Editor& ed, bool f, int n);

} // namespace kavro
