#pragma once
// Prose-like text for the benchmarks: lines of 4 to 15 words drawn from a
// word list by a small fixed generator, so every run and machine reads the
// same file.
#include <cstdint>
#include <cstddef>
#include <string>

namespace kavro::bench {

inline const char* const prose_words[] = {
    "the",   "quick", "brown",  "fox",   "jumps",  "over",  "lazy",   "dog",    "and",   "then",  "some",
    "more",  "text",  "with",   "words", "of",     "other", "kinds",  "editor", "line",  "buffer", "store",
    "window", "screen", "key",  "macro", "search", "found", "where",  "there",  "is",    "a"};

class WordLines {
public:
    template <size_t N> explicit WordLines(const char* const (&words)[N]) : words_(words), count_(N) {}
    WordLines() : WordLines(prose_words) {}

    // The next line, without its line end.
    std::string next()
    {
        std::string line;
        int n = 4 + static_cast<int>(step() % 12);
        for (int i = 0; i < n; ++i) {
            uint32_t r = step();
            if (i)
                line += ' ';
            line += words_[r % count_];
        }
        return line;
    }

private:
    uint32_t step()
    {
        seed_ = seed_ * 1103515245u + 12345u;
        return seed_ >> 16;
    }
    const char* const* words_;
    size_t count_;
    uint32_t seed_ = 12345;
};

} // namespace kavro::bench
