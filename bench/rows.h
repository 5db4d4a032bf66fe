#pragma once
// The figures a benchmark gives bench/goals: with KAVRO_BENCH_ROWS set in
// the environment, each is also printed on a line of its own,
// "@row KEY EDITOR VALUE", beside the table meant for people.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kavro::bench {

inline bool rows_wanted() { return std::getenv("KAVRO_BENCH_ROWS") != nullptr; }

// A figure that was not had (negative) is left out.
inline void row(const std::string& key, const std::string& editor, double value)
{
    if (!rows_wanted() || value < 0)
        return;
    std::printf("@row %s %s %.6g\n", key.c_str(), editor.c_str(), value);
    std::fflush(stdout);
}

} // namespace kavro::bench
