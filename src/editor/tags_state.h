#pragma once
// The state of the tags commands: the tags files read so far.
#include <array>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <string>

namespace kavro {

struct Line;

constexpr int TAG_WORD_MAX = 29;   // characters of a looked-up word
constexpr int TAG_LINE_MAX = 255;  // characters of a tags line
constexpr int TAG_PATTERN_MAX = 64;
constexpr int TAG_INDEX_SIZE = 53; // '_', 'A' to 'Z', 'a' to 'z'

struct TagsFile {
    std::unique_ptr<TagsFile> next;
    std::string directory; // with its trailing separator
    std::string text;      // the file's contents
    size_t read_pos = 0;   // where the next search reads on
    std::string tag_word;
    std::string return_file; // empty when there is nothing to return to
    bool indexed = false;
    std::array<long, TAG_INDEX_SIZE> first_line{}; // -1: no line starts with that character
};

struct TagsState {
    std::unique_ptr<TagsFile> tags_list; // newest first
    TagsFile* current_tags = nullptr;
    bool last_tag_ok = false;
    bool tag_in_same_file = false; // the last jump landed in the file where the tag-word started
    bool start_marked = false;     // mark 0 there holds the point where the tag-word started
    // Where a jump that did not read the tags file started (until it lands).
    Line* start_line = nullptr;
    int32_t start_offset = 0;
};

} // namespace kavro
