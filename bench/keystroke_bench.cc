// Bytes written in answer to one typed character and one cursor movement,
// and the time to the first screen, for kavro in an 80x24 pseudo-terminal
// on a screenful of text; then the time from a typed character to the end
// of the editor's answer, in the middle of a short line and at the end of a
// line of 1 MB. The same for the peer editors that are installed, with
// kavro's figures over the best peer's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "pty_bench.h"
#include "rows.h"

namespace {

using namespace kavro::e2e;
using kavro::bench::row;

struct Peer {
    std::string name;
    std::string program;
    std::vector<std::string> args; // before the file name
    std::string before_typing;     // keys that make the next character text
    std::string before_moving;     // keys that make the arrow a movement
    std::string before_appending;  // keys that make the next character text at the end of a line
    std::string line_end = "\x1b[F"; // keys that move to the end of the line (End)
};

struct Figures {
    double first_screen_ms = 0;
    size_t typed_bytes = 0;
    size_t moved_bytes = 0;
    double typing_ms = 0;      // per typed character, in the middle of a short line
    double long_typing_ms = 0; // at the end of the 1 MB line
    double long_typed_bytes = 0; // per character there, the line scrolled sideways, over a steady run
    bool ok = false;
};

int typed_keys = 15; // characters typed for a median (3 in a smoke run)
// Characters typed for the bytes per key at the end of the long line (8 in
// a smoke run): half a screen's width, which takes in two of the jumps of
// the shipped kavro.rc (a quarter of the width) and leaves a wrapping
// editor on its row (the screen model has no auto-wrap, which vim's
// redraw of a new row relies on).
int steady_keys = 40;

std::string screenful()
{
    std::string text;
    for (int i = 1; i <= 22; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "line %02d: the quick brown fox jumps over the lazy dog %02d\n", i, i);
        text += line;
    }
    return text;
}

Figures measure(const Peer& peer, const TempDir& dir, const std::string& file = "screen.txt")
{
    Figures f;
    std::vector<std::string> args = peer.args;
    args.push_back(file);
    TempDir home; // of its own: the journal a session killed before leaves does not ask the next to recover
    PtySession s(args, 24, 80, dir.path(), test_environment(home.path()), peer.program);
    size_t looked = 0;
    bool shown = s.wait_for([&](const ScreenModel& m) {
        answer_queries(s, looked);
        return m.contains("line 01:") && m.contains("line 20:");
    });
    if (!shown) {
        if (std::getenv("KAVRO_BENCH_SHOW"))
            std::fprintf(stderr, "%s did not show the file:\n%s\n", peer.name.c_str(), s.screen.text().c_str());
        return f;
    }
    f.first_screen_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s.started()).count();
    settle(s, looked);
    // To the middle of the screen: row 11, column 30.
    std::string down, right;
    for (int i = 0; i < 10; ++i)
        down += "\x1b[B";
    for (int i = 0; i < 30; ++i)
        right += "\x1b[C";
    s.send(down + right);
    settle(s, looked);
    s.send(peer.before_typing);
    settle(s, looked);
    s.mark();
    s.send("x");
    settle(s, looked);
    f.typed_bytes = s.bytes_since_mark();
    std::vector<double> typing;
    for (int i = 0; i < typed_keys; ++i)
        typing.push_back(answer_ms(s, looked, "y"));
    f.typing_ms = median(typing);
    s.send(peer.before_moving);
    settle(s, looked);
    s.mark();
    s.send("\x1b[C");
    settle(s, looked);
    f.moved_bytes = s.bytes_since_mark();
    f.ok = true;
    return f;
}

const std::string LONG_LINE_END = "<end of the long line>";

// The last n characters of the text before the cursor, read across rows
// that continue one another (a wrapping editor's continuation mark left out).
std::string before_cursor(const ScreenModel& m, size_t n)
{
    std::string text;
    for (int r = 0; r < m.cursor_row(); ++r) {
        std::string row = m.row(r);
        if (static_cast<int>(row.size()) == m.cols() && row.back() == '\\')
            row.pop_back();
        text += row;
    }
    text += m.row(m.cursor_row()).substr(0, static_cast<size_t>(m.cursor_col()));
    return text.size() > n ? text.substr(text.size() - n) : text;
}

// Typing at the end of a line of 1 MB: the first line of long.log (not a
// .txt, which the shipped start-up file soft-wraps). The screen must show
// what was typed just before the cursor, after the line's last words, or
// the editor did not type at the end. With bytes_per_key, then the bytes
// sent per key over a steady run of keys there (steady_keys, -1 when they
// did not show): an editor that scrolls the line sideways by a jump now
// and then (kavro by $hjump) has its jumps counted with the keys between
// them. Each key is waited for on the screen, so that no editor answers
// several at once.
double long_line_typing(const Peer& peer, const TempDir& dir, double* bytes_per_key,
                        const std::string& file = "long.log")
{
    std::vector<std::string> args = peer.args;
    args.push_back(file);
    TempDir home; // of its own: the journal a session killed before leaves does not ask the next to recover
    PtySession s(args, 24, 80, dir.path(), test_environment(home.path()), peer.program);
    size_t looked = 0;
    if (!s.wait_for([&](const ScreenModel& m) {
            answer_queries(s, looked);
            return m.contains("start of the long line");
        }))
        return -1;
    settle(s, looked);
    s.send(peer.before_moving + peer.line_end);
    settle(s, looked);
    s.send(peer.before_appending);
    settle(s, looked);
    std::vector<double> typing;
    for (int i = 0; i < typed_keys; ++i)
        typing.push_back(answer_ms(s, looked, "y"));
    const std::string want = LONG_LINE_END + std::string(typed_keys, 'y');
    // Waited for, so that a slow answer on a busy machine is not taken for a wrong one.
    if (!s.wait_for([&](const ScreenModel& m) {
            answer_queries(s, looked);
            return before_cursor(m, want.size()) == want;
        }, 10000)) {
        std::fprintf(stderr, "%s did not type at the end of the long line:\n%s\n", peer.name.c_str(),
                     s.screen.text().c_str());
        return -1;
    }
    if (!bytes_per_key)
        return median(typing);
    *bytes_per_key = -1; // until the run is had
    settle(s, looked);
    s.mark();
    // Letters in turn, so that the last few before the cursor tell how far it got.
    const std::string letters = "abcdefghijklm";
    std::string typed;
    for (int i = 0; i < steady_keys; ++i) {
        typed += letters[static_cast<size_t>(i) % letters.size()];
        s.send(typed.substr(typed.size() - 1));
        const std::string shown = (want + typed).substr(want.size() + typed.size() - 12);
        if (!s.wait_for([&](const ScreenModel& m) {
                answer_queries(s, looked);
                return before_cursor(m, shown.size()) == shown;
            }, 10000)) {
            std::fprintf(stderr, "%s did not show the keys typed at the end of the long line:\n%s\n",
                         peer.name.c_str(), s.screen.text().c_str());
            return median(typing);
        }
        pump(s, looked, 20); // what it sends after the key's cells
    }
    settle(s, looked);
    *bytes_per_key = static_cast<double>(s.bytes_since_mark()) / steady_keys;
    if (std::getenv("KAVRO_BENCH_SHOW"))
        std::fprintf(stderr, "%s sent for %d keys at the end of the long line: %s\n", peer.name.c_str(), steady_keys,
                     s.output().substr(s.output().size() - s.bytes_since_mark()).c_str());
    return median(typing);
}

std::string long_file()
{
    std::string line = "start of the long line ";
    while (line.size() < 1024 * 1024)
        line += "the quick brown fox jumps over the lazy dog ";
    line.resize(1024 * 1024 - LONG_LINE_END.size());
    return line + LONG_LINE_END + "\nsecond line\nthird line\n";
}

// Typing in kavro with $linenums on or off, near the end of a file (the
// last line but one) or on its first line: the gutter must cost the rows
// shown, not the lines above them.
double kavro_typing(const std::string& file, bool numbers, bool at_end, const std::string& shown)
{
    TempDir home;
    home.write("kavro.rc", std::string("set $linenums ") + (numbers ? "TRUE" : "FALSE") + "\n");
    PtySession s({file}, 24, 80, home.path(), test_environment(home.path()));
    size_t looked = 0;
    bool answered = false;
    if (!s.wait_for([&](const ScreenModel& m) {
            answer_queries(s, looked);
            if (!answered && m.contains("File in use by")) { // the lock of a session ended before
                s.send("y");
                answered = true;
            }
            return m.contains(shown);
        }, 60000)) {
        if (std::getenv("KAVRO_BENCH_SHOW"))
            std::fprintf(stderr, "kavro did not show %s:\n%s\n", file.c_str(), s.screen.text().c_str());
        return -1;
    }
    settle(s, looked);
    if (at_end) {
        s.send("\x1b>\x1b[A");
        settle(s, looked);
    }
    std::vector<double> typing;
    for (int i = 0; i < typed_keys; ++i)
        typing.push_back(answer_ms(s, looked, "y"));
    s.send("\x18\x03y"); // leaving gives the lock back
    s.wait_exit(10000);
    return median(typing);
}

std::string many_lines(int n)
{
    std::string text;
    text.reserve(static_cast<size_t>(n) * 52);
    char line[96];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line, "line %07d: the quick brown fox jumps over the dog\n", i);
        text += line;
    }
    return text;
}

// Line numbers: typing on the first line of a screenful and near the end
// of 2 million lines (100 MB), with the gutter and without.
void line_number_figures(const TempDir& dir, int lines = 2000000)
{
    dir.write("many.txt", many_lines(lines));
    std::printf("kavro typing (ms)  %14s %15d lines, end\n", "screenful, top", lines);
    for (bool numbers : {false, true}) {
        double small = kavro_typing(dir.file("screen.txt"), numbers, false, "line 01:");
        double big = kavro_typing(dir.file("many.txt"), numbers, true, "line 0000001:");
        std::printf("  $linenums %-6s %14.2f %18.2f\n", numbers ? "TRUE" : "FALSE", small, big);
        std::fflush(stdout);
    }
}

// Soft wrap: a key at the end of a line of 10 MB, with $softwrap on (set
// by the read hook, as the shipped start-up file does) and off. Typing and
// paging back and forth must cost the rows shown, not the line.
void soft_wrap_figures(const TempDir& dir)
{
    std::string line = "start of the long line ";
    while (line.size() < 10 * 1024 * 1024)
        line += "the quick brown fox jumps over the lazy dog ";
    line.resize(10 * 1024 * 1024);
    dir.write("wrap.txt", line + "\nsecond line\n");
    std::printf("kavro, end of a 10 MB line (ms)  %8s %16s\n", "typing", "M-V then ^V");
    for (bool wrap : {false, true}) {
        TempDir home;
        home.write("kavro.rc", std::string("store-procedure wrap-on\n    set $softwrap ") + (wrap ? "TRUE" : "FALSE") +
                                   "\n!endm\nset $readhook wrap-on\n");
        PtySession s({dir.file("wrap.txt")}, 24, 80, home.path(), test_environment(home.path()));
        size_t looked = 0;
        if (!s.wait_for([&](const ScreenModel& m) {
                answer_queries(s, looked);
                return m.contains("start of the long line");
            }, 60000)) {
            std::printf("  $softwrap %-6s did not show the file\n", wrap ? "TRUE" : "FALSE");
            continue;
        }
        settle(s, looked);
        s.send("\x1b[F"); // End
        settle(s, looked);
        if (std::getenv("KAVRO_BENCH_SHOW"))
            std::fprintf(stderr, "%s\n", s.screen.text().c_str());
        std::vector<double> typing, paging;
        for (int i = 0; i < typed_keys; ++i)
            typing.push_back(answer_ms(s, looked, "y"));
        if (wrap) // without wrapping a page of one long line is no move
            for (int i = 0; i < typed_keys / 2; ++i)
                paging.push_back(answer_ms(s, looked, "\x1bv") + answer_ms(s, looked, "\x16"));
        row(wrap ? "wrap_typing" : "nowrap_typing", "kavro", median(typing));
        if (wrap)
            std::printf("  $softwrap TRUE   %19.2f %16.2f\n", median(typing), median(paging));
        else
            std::printf("  $softwrap FALSE  %19.2f %16s\n", median(typing), "-");
        std::fflush(stdout);
        s.send("\x18\x03n"); // leave without saving
        s.wait_exit(10000);
    }
}

// Colour and line numbers: kavro typing in a C file with both on and with
// both off (start-up files of its own), in the middle of a short line and
// at the end of the 1 MB line, taking turns. Both on must cost little more
// than both off, and the long line no more than the short one.
void feature_figures(const TempDir& dir, int runs)
{
    dir.write("screen.c", screenful());
    dir.write("long.c", long_file());
    dir.write("on.rc", "define-syntax-files c \".c\"\nstore-procedure bench-colour\n    choose-syntax\n!endm\n"
                       "set $readhook bench-colour\nset $linenums TRUE\n");
    dir.write("off.rc", "set $linenums FALSE\n");
    std::vector<Peer> both{{"on", kavro_binary(), {"@" + dir.file("on.rc")}, "", "", ""},
                           {"off", kavro_binary(), {"@" + dir.file("off.rc")}, "", "", ""}};
    std::map<std::string, std::vector<double>> shorts, longs;
    std::map<std::string, size_t> bytes;
    for (int i = 0; i < runs; ++i)
        for (const Peer& p : both) {
            Figures f = measure(p, dir, "screen.c");
            if (f.ok)
                shorts[p.name].push_back(f.typing_ms);
            if (f.ok && i == 0)
                bytes[p.name] = f.typed_bytes;
            double ms = long_line_typing(p, dir, nullptr, "long.c");
            if (ms >= 0)
                longs[p.name].push_back(ms);
        }
    std::printf("kavro typing in C (ms)       %14s %16s %10s\n", "short line", "end of 1 MB line", "bytes per char");
    for (const Peer& p : both) {
        double a = shorts[p.name].empty() ? -1 : median(shorts[p.name]);
        double b = longs[p.name].empty() ? -1 : median(longs[p.name]);
        std::printf("  colour and numbers %-8s %14.2f %16.2f %10zu\n", p.name.c_str(), a, b, bytes[p.name]);
        row("feature_typing_short", p.name, a);
        row("feature_typing_long", p.name, b);
        if (bytes.count(p.name))
            row("feature_typed_bytes", p.name, static_cast<double>(bytes[p.name]));
    }
    std::fflush(stdout);
}

// kavro with an empty start-up file, the editor as its rules leave it
// ($hjump 1: the long line moves by a column at every key), beside the
// table's kavro, which runs the shipped kavro.rc as the peers run their
// own defaults.
Peer empty_rc_kavro(const TempDir& dir)
{
    dir.write("empty.rc", "");
    return {"kavro-empty", kavro_binary(), {"@" + dir.file("empty.rc")}, "", "", ""};
}

} // namespace

// keystroke_bench [runs]: every figure; keystroke_bench --line-numbers or
// --soft-wrap: only those of the gutter or of soft wrap; keystroke_bench
// --sideways: only typing at the end of the long line, with the bytes per
// key (kavro also with an empty start-up file); keystroke_bench --smoke:
// one run of each, kavro alone and 20,000 lines for the gutter, a check
// that it runs.
int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    if (argc > 1 && std::string(argv[1]) == "--soft-wrap") {
        TempDir dir;
        soft_wrap_figures(dir);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--features") {
        TempDir dir;
        feature_figures(dir, argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--line-numbers") {
        TempDir dir;
        dir.write("screen.txt", screenful());
        line_number_figures(dir);
        return 0;
    }
    const bool sideways = argc > 1 && std::string(argv[1]) == "--sideways";
    if (smoke) {
        typed_keys = 3;
        steady_keys = 8;
    }
    int runs = smoke ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // name, program, arguments, before typing, before moving, before appending
    std::vector<Peer> peers{{"kavro", kavro_binary(), {}, "", "", ""}};
    if (std::string p = smoke ? "" : find_program("vim"); !p.empty())
        peers.push_back(
            {"vim", p, {"-u", "NONE", "-i", "NONE", "-N", "-n", "--cmd", "set ttimeoutlen=20"}, "i", "\x1b", "a"});
    if (std::string p = smoke ? "" : find_program("nano"); !p.empty())
        peers.push_back({"nano", p, {"--ignorercfiles"}, "", "", ""});
    // End leaves emacs and jed at the start of the line: C-e for them.
    if (std::string p = smoke ? "" : find_program("emacs"); !p.empty())
        peers.push_back({"emacs", p, {"-nw", "-Q"}, "", "", "", "\x05"});
    if (std::string p = smoke ? "" : find_program("jed"); !p.empty())
        peers.push_back({"jed", p, {"-n"}, "", "", "", "\x05"});

    TempDir dir;
    dir.write("screen.txt", screenful());
    dir.write("long.log", long_file());
    if (sideways) {
        std::printf("%-12s %16s %10s\n", "editor", "typing, end of", "bytes per");
        std::printf("%-12s %16s %10s\n", "", "1 MB line (ms)", "char there");
        peers.insert(peers.begin() + 1, empty_rc_kavro(dir));
        for (const Peer& peer : peers) {
            double bytes = -1;
            double ms = long_line_typing(peer, dir, &bytes);
            row("long_typed_bytes", peer.name, bytes);
            std::printf("%-12s %16.2f %10.1f\n", peer.name.c_str(), ms, bytes);
            std::fflush(stdout);
        }
        return 0;
    }
    std::printf("%-8s %12s %10s %10s %14s %16s %10s\n", "editor", "first screen", "bytes per", "bytes per",
                "typing, short", "typing, end of", "bytes per");
    std::printf("%-8s %12s %10s %10s %14s %16s %10s\n", "", "(ms)", "char", "move", "line (ms)", "1 MB line (ms)",
                "char there");
    std::map<std::string, Figures> all;
    // The editors take turns, so that a busy moment of the machine hits them alike.
    std::map<std::string, std::vector<double>> screens;
    std::map<std::string, Figures> firsts;
    for (int i = 0; i < runs; ++i)
        for (const Peer& peer : peers) {
            if (i > 0 && screens[peer.name].empty())
                continue; // it did not start
            Figures f = measure(peer, dir);
            if (!f.ok)
                continue;
            screens[peer.name].push_back(f.first_screen_ms);
            if (!firsts.count(peer.name))
                firsts[peer.name] = f;
        }
    for (const Peer& peer : peers) {
        std::vector<double>& times = screens[peer.name];
        Figures first = firsts[peer.name];
        if (times.empty()) {
            std::printf("%-8s %12s\n", peer.name.c_str(), "did not start");
            std::fflush(stdout);
            continue;
        }
        first.first_screen_ms = median(times);
        first.long_typing_ms = long_line_typing(peer, dir, &first.long_typed_bytes);
        all[peer.name] = first;
        row("first_screen", peer.name, first.first_screen_ms);
        row("typed_bytes", peer.name, static_cast<double>(first.typed_bytes));
        row("moved_bytes", peer.name, static_cast<double>(first.moved_bytes));
        row("typing_short", peer.name, first.typing_ms);
        row("typing_long", peer.name, first.long_typing_ms);
        row("long_typed_bytes", peer.name, first.long_typed_bytes);
        std::printf("%-8s %12.1f %10zu %10zu %14.2f %16.2f %10.1f\n", peer.name.c_str(), first.first_screen_ms,
                    first.typed_bytes, first.moved_bytes, first.typing_ms, first.long_typing_ms,
                    first.long_typed_bytes);
        std::fflush(stdout);
        if (peer.name == "kavro") {
            double bytes = -1;
            double ms = long_line_typing(empty_rc_kavro(dir), dir, &bytes);
            row("long_typed_bytes", "kavro-empty", bytes);
            std::printf("%-8s %12s %10s %10s %14s %16.2f %10.1f  (an empty start-up file)\n", "kavro", "", "", "",
                        "", ms, bytes);
            std::fflush(stdout);
        }
    }
    line_number_figures(dir, smoke ? 20000 : 2000000);
    feature_figures(dir, smoke ? 1 : runs);
    if (smoke) // every figure was had
        return all.count("kavro") && all["kavro"].long_typing_ms > 0 && all["kavro"].long_typed_bytes > 0 ? 0 : 1;
    soft_wrap_figures(dir);
    if (all.count("kavro") && all.size() > 1) {
        const Figures& k = all["kavro"];
        auto best = [&](auto value) {
            double b = -1;
            for (auto& [name, f] : all)
                if (name != "kavro" && value(f) > 0 && (b < 0 || value(f) < b))
                    b = value(f);
            return b;
        };
        auto ratio = [&](const char* what, double mine, double theirs) {
            if (theirs > 0)
                std::printf("  %-34s kavro / best peer %.2f\n", what, mine / theirs);
        };
        std::printf("kavro over the best peer:\n");
        ratio("first screen", k.first_screen_ms, best([](const Figures& f) { return f.first_screen_ms; }));
        ratio("bytes per typed character", static_cast<double>(k.typed_bytes),
              best([](const Figures& f) { return static_cast<double>(f.typed_bytes); }));
        ratio("bytes per cursor movement", static_cast<double>(k.moved_bytes),
              best([](const Figures& f) { return static_cast<double>(f.moved_bytes); }));
        ratio("typing, short line", k.typing_ms, best([](const Figures& f) { return f.typing_ms; }));
        ratio("typing, end of a 1 MB line", k.long_typing_ms, best([](const Figures& f) { return f.long_typing_ms; }));
        ratio("bytes per char, end of a 1 MB line", k.long_typed_bytes,
              best([](const Figures& f) { return f.long_typed_bytes; }));
        std::printf("goal: typing at the end of a 1 MB line <= 2 ms and the same as on a short line: %.2f ms "
                    "against %.2f ms\n",
                    k.long_typing_ms, k.typing_ms);
    }
    return 0;
}
