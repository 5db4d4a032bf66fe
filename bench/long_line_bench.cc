// Work over one long line, at sizes that double, with the time per
// megabyte beside each: the time must grow with the size, not with its
// square. Rows: upper-casing the whole line and the undo of that (one
// replaced-character entry per byte), and a replace-all of "a" by "bb" on a
// line of a's (an occurrence at every byte, the other case nowhere). Then
// replace-alls whose matches take the line ends of as many bytes in lines
// of 40, so that the lines become one: a line end by a blank, MAGIC [^b]
// (every character and line end) by x, and MAGIC \> RET (a word's end and
// a line end, a pattern that looks behind its matches) by a blank, and the
// undo of each.
//
//   long_line_bench [--smoke]    (--smoke: small sizes, a check that it runs)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "commands/region.h"
#include "editor/editor.h"
#include "editor/movement.h"
#include "editor/text_commands.h"
#include "host/headless/headless_terminal.h"
#include "search/replace.h"
#include "text/line_edit.h"
#include "text/undo.h"

using namespace kavro;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Figures {
    double upper = 0, undo = 0, replace = 0, join = 0, join_undo = 0, magic_join = 0, magic_undo = 0, word_join = 0, word_undo = 0;
    bool right = true;
};

// A command as the command loop runs it: a group boundary first.
template <typename Command> double timed(Editor& ed, Command command)
{
    undo_record(ed, UNDO_CMND, 1, 0);
    auto t = Clock::now();
    command(ed, false, 1);
    return seconds_since(t);
}

Figures run(long bytes)
{
    HeadlessTerminal term(80, 24);
    Editor ed(term, term);
    term.attach(ed);
    editor_init(ed);
    ed.vars.discmd = false;
    Figures fig;
    const std::string line(static_cast<size_t>(bytes), 'a');

    Buffer* b = ed.current_buffer();
    append_line(ed, b, line);
    beginning_of_file(ed, false, 1);
    set_mark(ed, false, 1);
    end_of_line(ed, false, 1);
    fig.upper = timed(ed, case_region_upper);
    fig.right = fig.right && b->first_line()->str() == std::string(line.size(), 'A');
    fig.undo = timed(ed, undo);
    fig.right = fig.right && b->first_line()->str() == line;

    b = find_buffer(ed, "replace", true, 0);
    switch_to_buffer(ed, b);
    append_line(ed, b, line);
    beginning_of_file(ed, false, 1);
    term.keys("a ESC bb ESC");
    fig.replace = timed(ed, replace_string);
    fig.right = fig.right && b->first_line()->str() == std::string(2 * line.size(), 'b');

    std::string lines;
    for (long i = 0; i < bytes / 40; ++i)
        lines += std::string(39, 'a') + "\n";
    auto joined = [&](const char* name, uint32_t modes, const char* keys, char by, double& undone) {
        b = find_buffer(ed, name, true, 0);
        switch_to_buffer(ed, b);
        for (size_t at = 0; at < lines.size(); at += 40)
            append_line(ed, b, std::string_view(lines).substr(at, 39));
        b->modes |= modes;
        beginning_of_file(ed, false, 1);
        term.keys(keys);
        double t = timed(ed, replace_string);
        std::string want = lines;
        for (char& c : want)
            if (c == '\n' || by == 'x')
                c = by == 'x' ? 'x' : ' ';
        fig.right = fig.right && b->first_line()->str() == want && b->first_line()->next == b->header;
        undone = timed(ed, undo);
        std::string back;
        for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next)
            back += lp->str() + "\n";
        fig.right = fig.right && back == lines;
        return t;
    };
    fig.join = joined("join", 0, "RET ESC SPC ESC", ' ', fig.join_undo);
    fig.magic_join = joined("magic-join", MODE_MAGIC, "[^b] ESC x ESC", 'x', fig.magic_undo);
    fig.word_join = joined("word-join", MODE_MAGIC, "\\> RET ESC SPC ESC", 'w', fig.word_undo);
    return fig;
}

} // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const double MB = 1024.0 * 1024.0;
    std::vector<long> sizes;
    for (long kb = smoke ? 16 : 256; kb <= (smoke ? 32 : 4096); kb *= 2)
        sizes.push_back(kb * 1024);
    std::printf("one line of a's; seconds (seconds per MB)\n");
    std::printf("%-10s %22s %22s %22s\n", "line", "upper-case the line", "undo of that", "replace a -> bb");
    bool right = true;
    std::vector<Figures> figures;
    for (long bytes : sizes) {
        Figures fig = run(bytes);
        double mb = static_cast<double>(bytes) / MB;
        std::printf("%7.2f MB %10.3f (%8.3f) %10.3f (%8.3f) %10.3f (%8.3f)%s\n", mb, fig.upper, fig.upper / mb,
                    fig.undo, fig.undo / mb, fig.replace, fig.replace / mb, fig.right ? "" : "  WRONG TEXT");
        right = right && fig.right;
        figures.push_back(fig);
    }
    std::printf("lines of 40 made one; seconds (seconds per MB)\n");
    std::printf("%-10s %22s %22s %22s %22s %22s %22s\n", "text", "line end -> SPC", "undo of that",
                "MAGIC [^b] -> x", "undo of that", "MAGIC \\> RET -> SPC", "undo of that");
    for (size_t i = 0; i < sizes.size(); ++i) {
        const Figures& fig = figures[i];
        double mb = static_cast<double>(sizes[i]) / MB;
        std::printf("%7.2f MB %10.3f (%8.3f) %10.3f (%8.3f) %10.3f (%8.3f) %10.3f (%8.3f) %10.3f (%8.3f) %10.3f (%8.3f)\n",
                    mb, fig.join, fig.join / mb, fig.join_undo, fig.join_undo / mb, fig.magic_join,
                    fig.magic_join / mb, fig.magic_undo, fig.magic_undo / mb, fig.word_join, fig.word_join / mb,
                    fig.word_undo, fig.word_undo / mb);
    }
    return right ? 0 : 1;
}
