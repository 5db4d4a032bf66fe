#pragma once
// What the benchmarks that drive an editor in a pseudo-terminal share:
// answering a terminal's queries, waiting for quiet, timing an answer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/e2e/pty_harness.h"

namespace kavro::e2e {

using Clock = std::chrono::steady_clock;

// What a terminal answers when asked: device attributes, its version, its
// colours and the cursor position. An editor that asks waits for the
// answer, as long as its patience lasts.
inline void answer_queries(PtySession& s, size_t& looked)
{
    const std::string& out = s.output();
    static const std::pair<const char*, const char*> answers[] = {
        {"\x1b[c", "\x1b[?62;22c"},
        {"\x1b[0c", "\x1b[?62;22c"},
        {"\x1b[>c", "\x1b[>41;390;0c"},
        {"\x1b[>0c", "\x1b[>41;390;0c"},
        {"\x1b[>0q", "\x1bP>|xterm(390)\x1b\\"},
        {"\x1b]10;?", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"},
        {"\x1b]11;?", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
        {"\x1b[6n", nullptr},
    };
    // A query may be cut between two reads: look again at its last bytes.
    size_t from = looked > 8 ? looked - 8 : 0;
    for (auto [query, reply] : answers) {
        for (size_t at = out.find(query, from); at != std::string::npos; at = out.find(query, at + 1)) {
            if (at + std::char_traits<char>::length(query) <= looked)
                continue; // answered already
            if (reply) {
                s.send(reply);
            } else {
                char pos[32];
                std::snprintf(pos, sizeof pos, "\x1b[%d;%dR", s.screen.cursor_row() + 1, s.screen.cursor_col() + 1);
                s.send(pos);
            }
        }
    }
    looked = out.size();
}

// Reads for a while, answering queries.
inline void pump(PtySession& s, size_t& looked, int ms)
{
    s.wait_for([&](const ScreenModel&) { answer_queries(s, looked); return false; }, ms);
    answer_queries(s, looked);
}

inline std::string find_program(const std::string& name)
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        std::string p = std::string(dir) + name;
        if (::access(p.c_str(), X_OK) == 0)
            return p;
    }
    return {};
}

// Reads until the program has written nothing for quiet_ms.
inline void settle(PtySession& s, size_t& looked, int quiet_ms = 300)
{
    size_t seen = s.output().size();
    int quiet = 0;
    while (quiet < quiet_ms) {
        pump(s, looked, 25);
        if (s.output().size() == seen) {
            quiet += 25;
        } else {
            seen = s.output().size();
            quiet = 0;
        }
    }
}

// Sends keys; the milliseconds until the last byte of the answer, once
// 150 ms have passed without more.
inline double answer_ms(PtySession& s, size_t& looked, const std::string& keys)
{
    size_t seen = s.output().size();
    auto sent = Clock::now();
    auto last = sent;
    s.send(keys);
    for (;;) {
        // Back as soon as more bytes came, or after the quiet time.
        bool more = s.wait_for(
            [&](const ScreenModel&) {
                answer_queries(s, looked);
                return s.output().size() != seen;
            },
            last == sent ? 10000 : 150);
        if (!more)
            break;
        seen = s.output().size();
        last = Clock::now();
    }
    return std::chrono::duration<double, std::milli>(last - sent).count();
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace kavro::e2e
