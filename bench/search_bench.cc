// Searches and replaces in a generated 100 MB buffer (about 2 million lines
// of words) and prints the seconds: a plain search for a string near the
// end, the same in reverse, MAGIC searches, a replace-all of a common word,
// MAGIC searches over one 20 MB line and a replace-all over one 10 MB line.
// Where grep and sed are installed, their times on the same file are printed
// for comparison.
//
//   search_bench [--smoke] [directory]     (default: the system's temporary
//   directory; --smoke: every size over 64, a check that it runs)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/startup.h"
#include "editor/editor.h"
#include "editor/movement.h"
#include "files/file_commands.h"
#include "host/headless/headless_terminal.h"
#include "search/pattern.h"
#include "search/replace.h"
#include "search/search.h"
#include "text/line_edit.h"
#include "scratch_dir.h"
#include "word_lines.h"

using namespace kavro;

using kavro::bench::WordLines;

namespace {

long FILE_BYTES = 100L * 1024 * 1024; // in a smoke run, these over 64
long LONG_LINE_BYTES = 20L * 1024 * 1024;
long PAIRS = 5L * 1024 * 1024;
const char* const NEEDLE = "needlezq";    // 20 lines before the end
const char* const TOP_NEEDLE = "haystackzq"; // on the tenth line

// Lines of 4 to 15 words; the needle sits 20 lines before the end.
long generate(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    WordLines prose;
    long written = 0;
    long lines = 0;
    std::string line;
    std::string tail;
    bool placed = false;
    while (written < FILE_BYTES) {
        line = prose.next();
        if (lines == 9)
            line += std::string(" ") + TOP_NEEDLE;
        if (!placed && written > FILE_BYTES - 2000) {
            line += std::string(" ") + NEEDLE;
            placed = true;
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        written += static_cast<long>(line.size());
        ++lines;
    }
    return lines;
}

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

bool installed(const char* program)
{
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

void peer(const char* what, const std::string& command)
{
    auto t = std::chrono::steady_clock::now();
    int rc = std::system(command.c_str());
    double s = seconds_since(t);
    if (rc == 0 || rc == 256) // grep gives 1 when nothing is found
        std::printf("  %-34s %.3f s\n", what, s);
    else
        std::printf("  %-34s failed\n", what);
}

void to_top(Editor& ed)
{
    beginning_of_file(ed, false, 1);
}

// Times one hunt; prints whether it found the match and the line point is on.
void time_hunt(Editor& ed, const char* what, const std::string& pattern, bool reverse)
{
    set_search_pattern(ed, pattern);
    auto t = std::chrono::steady_clock::now();
    Status s = reverse ? hunt_backward(ed, false, 1) : hunt_forward(ed, false, 1);
    double secs = seconds_since(t);
    std::printf("  %-34s %.3f s (%s, line %d)\n", what, secs, s == Status::True ? "found" : "NOT FOUND",
                line_number(ed.current_buffer(), ed.current_window()->dot_line));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--smoke") {
        FILE_BYTES /= 64;
        LONG_LINE_BYTES /= 64;
        PAIRS /= 64;
        --argc;
        ++argv;
    }
    kavro::bench::ScratchDir scratch(argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string());
    const std::string& dir = scratch.path();
    std::string in = dir + "/kavro_search_bench.txt";
    long lines = generate(in);
    std::printf("file: %ld bytes, %ld lines\n", static_cast<long>(std::filesystem::file_size(in)), lines);

    HeadlessTerminal term(80, 24);
    Editor ed(term, term);
    term.attach(ed);
    editor_init(ed);
    ed.vars.discmd = false;
    if (read_into_buffer(ed, in, false) != Status::True) {
        std::fprintf(stderr, "read failed\n");
        return 1;
    }
    Buffer* b = ed.current_buffer();
    std::printf("kavro:\n");
    to_top(ed);
    time_hunt(ed, "plain search, near the end", NEEDLE, false);
    end_of_file(ed, false, 1);
    time_hunt(ed, "plain reverse search, near the top", TOP_NEEDLE, true);
    b->modes |= MODE_MAGIC;
    to_top(ed);
    time_hunt(ed, "MAGIC search 'ne+dle[a-z]q$'", "ne+dle[a-z]q$", false);
    to_top(ed);
    time_hunt(ed, "MAGIC search '\\<needle.*q'", "\\<needle.*q", false);
    b->modes &= ~MODE_MAGIC;

    to_top(ed);
    ed.vars.discmd = true; // for the count of substitutions
    term.keys("the ESC THE ESC");
    auto t = std::chrono::steady_clock::now();
    Status s = replace_string(ed, false, 1);
    double secs = seconds_since(t);
    std::printf("  %-34s %.3f s (%s)\n", "replace-string the -> THE", secs,
                s == Status::True ? ed.vars.lastmesg.c_str() : "FAILED");
    ed.vars.discmd = false;

    // One long line: a closure retried from every start must stay linear.
    b = find_buffer(ed, "long line", true, 0);
    switch_to_buffer(ed, b);
    append_line(ed, b, std::string(static_cast<size_t>(LONG_LINE_BYTES), 'a'));
    b->modes |= MODE_MAGIC;
    to_top(ed);
    time_hunt(ed, "MAGIC '.*b' over one long line", ".*b", false);
    to_top(ed);
    time_hunt(ed, "MAGIC 'a*a*c' over one long line", "a*a*c", false);
    to_top(ed);
    time_hunt(ed, "MAGIC '[^x]*y' over one long line", "[^x]*y", false);

    // One long line with an occurrence every other character.
    b = find_buffer(ed, "pairs", true, 0);
    switch_to_buffer(ed, b);
    std::string pairs;
    for (long i = 0; i < PAIRS; ++i)
        pairs += "ab";
    append_line(ed, b, pairs);
    to_top(ed);
    ed.vars.discmd = true;
    term.keys("a ESC xy ESC");
    t = std::chrono::steady_clock::now();
    s = replace_string(ed, false, 1);
    secs = seconds_since(t);
    std::printf("  %-34s %.3f s (%s)\n", "replace-string a -> xy, one line", secs,
                s == Status::True ? ed.vars.lastmesg.c_str() : "FAILED");
    ed.vars.discmd = false;

    if (installed("grep")) {
        std::printf("grep:\n");
        peer("fixed string, near the end", std::string("grep -c -F ") + NEEDLE + " " + in + " >/dev/null");
        peer("'ne+dle[a-z]q$'", "grep -c -E 'ne+dle[a-z]q$' " + in + " >/dev/null");
    }
    if (installed("sed")) {
        std::printf("sed:\n");
        peer("s/the/THE/g", "sed 's/the/THE/g' " + in + " >/dev/null");
    }
    std::filesystem::remove(in);
    return 0;
}
