// UTF-8 text against 8-bit text: opening a generated 30 MB file, a plain
// search near its end, a folded search, a replace-all of a common word, and
// typing 2000 characters with a display update after each, all timed in
// both encodings on plain ASCII text (where UTF-8 takes the fast path and
// should cost within 10% of 8-bit), and in UTF-8 on text with accented
// letters, CJK and emoji on every line.
//
//   utf8_bench [--smoke] [directory]     (default: the system's temporary directory;
//   --smoke: 1 MB, a check that it runs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/command_loop.h"
#include "editor/editor.h"
#include "editor/movement.h"
#include "app/startup.h"
#include "display/display.h"
#include "files/file_commands.h"
#include "host/headless/headless_terminal.h"
#include "search/replace.h"
#include "search/search.h"
#include "word_lines.h"

using namespace kavro;

using kavro::bench::WordLines;

namespace {

long FILE_BYTES = 30L * 1024 * 1024; // 1 MB in a smoke run
int KEYS = 2000;                      // 20 in a smoke run
// Searches are short: each is timed this many times over.
constexpr int SEARCHES = 20;
const char* const NEEDLE = "needlezq";

const char* const ascii_words[] = {"the",  "quick", "brown", "fox",   "jumps", "over",   "lazy",  "dog",
                                   "and",  "then",  "some",  "more",  "text",  "with",   "words", "of",
                                   "line", "store", "key",   "macro", "where", "window", "is",    "a"};
const char* const utf8_words[] = {"the",   "caf\xc3\xa9",    "na\xc3\xafve", "\xe6\x97\xa5\xe6\x9c\xac",
                                  "fox",   "\xc3\x9c" "ber", "stra\xc3\x9f" "e", "\xf0\x9f\x91\x8d",
                                  "and",   "\xd0\xbc\xd0\xb8\xd1\x80", "e\xcc\x81t\xc3\xa9", "some",
                                  "words", "\xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x82", "of", "a"};

template <size_t N> void generate(const std::string& path, const char* const (&words)[N])
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    WordLines prose(words);
    long written = 0;
    bool placed = false;
    std::string line;
    while (written < FILE_BYTES) {
        line = prose.next();
        if (!placed && written > FILE_BYTES - 2000) {
            line += std::string(" ") + NEEDLE;
            placed = true;
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        written += static_cast<long>(line.size());
    }
}

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct Times {
    double open = 0, search = 0, folded = 0, replace = 0, typing = 0;
};

Times run(const std::string& file, bool utf8, const std::string& folded_pattern)
{
    Times t;
    HeadlessTerminal term(80, 24);
    Editor ed(term, term);
    term.attach(ed);
    editor_init(ed);
    ed.store.utf8 = utf8;
    ed.vars.discmd = false;

    auto start = std::chrono::steady_clock::now();
    if (read_into_buffer(ed, file, false) != Status::True)
        std::fprintf(stderr, "read failed\n");
    update_display(ed, 1);
    t.open = seconds_since(start);

    set_search_pattern(ed, NEEDLE);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < SEARCHES; ++i) {
        beginning_of_file(ed, false, 1);
        if (hunt_forward(ed, false, 1) != Status::True)
            std::fprintf(stderr, "search failed\n");
    }
    t.search = seconds_since(start) / SEARCHES;

    set_search_pattern(ed, folded_pattern);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < SEARCHES; ++i) {
        beginning_of_file(ed, false, 1);
        hunt_forward(ed, false, 1);
    }
    t.folded = seconds_since(start) / SEARCHES;

    beginning_of_file(ed, false, 1);
    term.keys("the ESC THE ESC");
    start = std::chrono::steady_clock::now();
    replace_string(ed, false, 1);
    t.replace = seconds_since(start);

    // Typing in the middle of a line with the display brought up to date
    // after every key, as at the keyboard.
    beginning_of_file(ed, false, 1);
    next_line(ed, false, 5);
    bool done = false;
    term.on_exhausted = [&] {
        done = true;
        ed.loop.exit_requested = true;
        return 7;
    };
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < KEYS; ++i) {
        // One key at a time: the display is updated before the next is read.
        // A new line every 60 characters, as in prose.
        term.type(std::string(1, i % 60 == 59 ? '\r' : static_cast<char>('a' + i % 26)));
        done = false;
        while (!done) {
            command_loop(ed);
            ed.loop.exit_requested = false;
        }
    }
    t.typing = seconds_since(start);
    return t;
}

void row(const char* what, double bits8, double utf8)
{
    std::printf("  %-26s %9.3f s %9.3f s %8.1f%%\n", what, bits8, utf8, bits8 > 0 ? 100.0 * (utf8 - bits8) / bits8 : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--smoke") {
        FILE_BYTES = 1L << 20;
        KEYS = 20;
        --argc;
        ++argv;
    }
    std::string dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    std::string ascii = dir + "/kavro_utf8_bench_ascii.txt";
    std::string mixed = dir + "/kavro_utf8_bench_utf8.txt";
    generate(ascii, ascii_words);
    generate(mixed, utf8_words);

    // Each figure is the best of five runs.
    auto best = [](Times a, const Times& b) {
        a.open = std::min(a.open, b.open);
        a.search = std::min(a.search, b.search);
        a.folded = std::min(a.folded, b.folded);
        a.replace = std::min(a.replace, b.replace);
        a.typing = std::min(a.typing, b.typing);
        return a;
    };
    Times b8 = run(ascii, false, "NEEDLEZQ"), u8 = run(ascii, true, "NEEDLEZQ");
    for (int i = 0; i < 4; ++i) {
        b8 = best(b8, run(ascii, false, "NEEDLEZQ"));
        u8 = best(u8, run(ascii, true, "NEEDLEZQ"));
    }
    std::printf("plain ASCII text, %ld MB:   8-bit     UTF-8   UTF-8 more\n", FILE_BYTES >> 20);
    row("open and first screen", b8.open, u8.open);
    row("plain search near the end", b8.search, u8.search);
    row("folded search NEEDLEZQ", b8.folded, u8.folded);
    row("replace-string the -> THE", b8.replace, u8.replace);
    row("typing 2000 characters", b8.typing, u8.typing);

    Times m8 = run(mixed, false, "NEEDLEZQ"), mu = run(mixed, true, "NEEDLEZQ");
    Times mf = run(mixed, true, "\xc3\x9c" "BER NEEDLEZQ-not-there");
    std::printf("UTF-8 text (accents, CJK, emoji), %ld MB:\n", FILE_BYTES >> 20);
    row("open and first screen", m8.open, mu.open);
    row("plain search near the end", m8.search, mu.search);
    row("replace-string the -> THE", m8.replace, mu.replace);
    row("typing 2000 characters", m8.typing, mu.typing);
    std::printf("  %-26s %21.3f s\n", "folded search, not found", mf.folded);
    std::filesystem::remove(ascii);
    std::filesystem::remove(mixed);
    return 0;
}
