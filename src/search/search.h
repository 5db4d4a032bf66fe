#pragma once
// Searching the current buffer: the text as the search reads it, the skip
// tables, the pattern prompt, the scanning driver and the search commands.
//
// The search reads a buffer as its lines, each followed by one line end
// (character 13); no match runs through the header line.
#include <string>
#include <string_view>
#include <vector>

#include "editor/search_state.h"
#include "text/status.h"

namespace kavro {

struct Buffer;
struct Editor;

enum SearchDirection { SEARCH_FORWARD = 0, SEARCH_REVERSE = 1 };

// Letters of either case are equal unless the current buffer has MODE_EXACT.
bool chars_equal(const Editor& ed, int c, int p);

// Reading the text: the character at (forward) or before (reverse) the
// position, or -1 when there is none.
int peek_char(const Buffer* b, const SearchPos& pos, int dir);
// The same, moving the position past the character.
int next_char(const Buffer* b, SearchPos& pos, int dir);

// The first place at or after from where the literal (no line end in it)
// lies whole in text[0, used), letters compared as chars_equal does; -1
// when there is none.
long find_literal(const Editor& ed, const char* text, long from, long used, const SkipTable& t);
// The next place at or after pos where the table's literal stands, found as
// a search finds it; false when there is none.
bool find_literal_forward(Editor& ed, const SkipTable& t, SearchPos pos, SearchPos& start);
// A literal whose bytes compare one by one, so that find_literal finds it
// wherever the scan would: any in byte text, only plain ASCII in UTF-8 text
// (where a character above 127 is compared whole).
bool bytewise(const Editor& ed, const std::string& literal);

// Builds the skip table of one direction from a pattern.
// reversed: the text is a pattern with its bytes in reverse order.
void build_skip_table(const Editor& ed, SkipTable& t, const std::string& text, bool reversed = false);
// Two UTF-8 characters of the same length, equal or (unless the buffer is
// in EXACT mode) of the same upper case.
bool units_equal(const Editor& ed, std::string_view text, std::string_view pattern);
// Makes the text the search pattern: rebuilds the reverse pattern and both
// skip tables and discards the compiled MAGIC form ($search, the start-up
// option and incremental search use this).
void set_search_pattern(Editor& ed, const std::string& text);
// Rebuilds the skip tables when the pattern was changed behind their back.
void refresh_search_tables(Editor& ed);
// Makes the text the replacement and discards its compiled form ($replace).
void set_replace_pattern(Editor& ed, const std::string& text);

// Carries the search pattern into the current buffer's encoding when it was
// given in a buffer of the other one, as a yank carries a kill; FALSE, with
// the pattern as it was, when a character of it has no form here (lacking).
bool pattern_here(Editor& ed, char32_t& lacking);

// Prompts for the search pattern (is_search) or the replacement, ended by
// the $sterm key; compiles it in MODE_MAGIC.
Status read_pattern(Editor& ed, const std::string& prompt, bool is_search);
// Finds the count-th match from point in the direction; TRUE found (point
// and the last match set), FALSE not found.
Status scan(Editor& ed, const std::vector<PatternElement>& pattern, int dir, bool point_after, int count);
// Stores the match text and group texts from match_start and match_length.
Status save_match(Editor& ed);
// The compiled pattern a search in the direction uses in the current buffer.
const std::vector<PatternElement>& search_list(Editor& ed, int dir);
// The text of count characters forward from a position, line ends as 13.
std::string text_from(const Buffer* b, SearchPos pos, long count);

// Commands.
Status search_forward(Editor& ed, bool f, int n);
Status search_reverse(Editor& ed, bool f, int n);
Status hunt_forward(Editor& ed, bool f, int n);
Status hunt_backward(Editor& ed, bool f, int n);

} // namespace kavro
