// Times fill-paragraph on one-line paragraphs of 256 KB, 1 MB and 4 MB and
// on a 1 MB paragraph of short lines, and word wrap while typing 200,000
// characters in WRAP mode. Time per megabyte must stay flat: filling walks
// the text once and never rescans a line from its start.
//
//   fill_bench [--smoke]    (--smoke: sizes 64 times smaller, a check that it runs)
#include <chrono>
#include <cstdio>
#include <string>

#include "app/command_loop.h"
#include "app/startup.h"
#include "commands/words.h"
#include "editor/editor.h"
#include "host/headless/headless_terminal.h"
#include "text/line_edit.h"

using namespace kavro;

namespace {

// Words of 1 to 12 letters, a blank after each, from a fixed seed.
std::string words(size_t bytes)
{
    std::string s;
    s.reserve(bytes + 16);
    uint32_t seed = 12345;
    while (s.size() < bytes) {
        seed = seed * 1103515245 + 12345;
        size_t len = 1 + (seed >> 16) % 12;
        s.append(len, static_cast<char>('a' + (seed >> 8) % 26));
        s += ' ';
    }
    s.resize(bytes);
    return s;
}

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Fills a paragraph of `bytes` characters given as lines of `line_length`
// (0: one line); returns the seconds and the lines made.
double fill(size_t bytes, size_t line_length, long& lines)
{
    HeadlessTerminal term(80, 24);
    Editor ed(term, term);
    term.attach(ed);
    editor_init(ed);
    Buffer* b = ed.current_buffer();
    std::string text = words(bytes);
    if (line_length == 0) {
        append_line(ed, b, text);
    } else {
        // Broken at blanks, so that no line starts a paragraph of its own.
        size_t i = 0;
        while (i < text.size()) {
            size_t cut = text.find(' ', i + line_length);
            if (cut == std::string::npos)
                cut = text.size();
            append_line(ed, b, std::string_view(text).substr(i, cut - i));
            i = cut + 1;
        }
    }
    TextWindow* w = ed.current_window();
    w->dot_line = b->first_line();
    w->dot_offset = 0;
    auto t = std::chrono::steady_clock::now();
    Status s = fill_paragraph(ed, false, 1);
    double secs = seconds_since(t);
    lines = 0;
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next)
        ++lines;
    if (s != Status::True)
        std::printf("fill failed\n");
    return secs;
}

double type_wrapped(size_t chars)
{
    HeadlessTerminal term(80, 24);
    Editor ed(term, term);
    term.attach(ed);
    editor_init(ed);
    ed.current_buffer()->modes |= MODE_WRAP;
    std::string text = words(chars);
    auto t = std::chrono::steady_clock::now();
    for (char c : text)
        execute_key(ed, static_cast<KeyCode>(static_cast<unsigned char>(c)), false, 1);
    return seconds_since(t);
}

} // namespace

int main(int argc, char** argv)
{
    const size_t scale = argc > 1 && std::string(argv[1]) == "--smoke" ? 64 : 1;
    if (scale > 1)
        std::printf("smoke run: the sizes below over %zu\n", scale);
    std::printf("%-34s %10s %10s %12s\n", "paragraph", "seconds", "ms per MB", "lines made");
    const struct {
        const char* name;
        size_t bytes;
        size_t line_length;
    } runs[] = {
        {"one line of 256 KB", 256 * 1024, 0},
        {"one line of 1 MB", 1024 * 1024, 0},
        {"one line of 4 MB", 4 * 1024 * 1024, 0},
        {"1 MB in lines of about 80", 1024 * 1024, 80},
    };
    for (const auto& r : runs) {
        long lines = 0;
        double secs = fill(r.bytes / scale, r.line_length, lines);
        std::printf("%-34s %10.3f %10.1f %12ld\n", r.name, secs, secs * 1000 / (r.bytes / scale / (1024.0 * 1024.0)),
                    lines);
    }
    const size_t typed = 200000 / scale;
    double secs = type_wrapped(typed);
    std::printf("%-34s %10.3f %10.2f us per key\n", ("typing " + std::to_string(typed) + " keys in WRAP mode").c_str(),
                secs, secs * 1e6 / static_cast<double>(typed));
    return 0;
}
