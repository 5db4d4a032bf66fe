// Display update figures on the headless 80x24 terminal over a buffer of a
// million lines: a whole-window redraw with point in the middle, one typed
// character and one cursor movement, with what each sends to the terminal.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "display/display.h"
#include "editor/editor.h"
#include "editor/movement.h"
#include "host/headless/headless_terminal.h"
#include "text/line_edit.h"

namespace {

using namespace kavro;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The counters are printed as they stand, so they cover everything since the last reset_counters.
// Each measurement must reset them just before it starts its clock. The elapsed time is worked out
// in the caller's argument, before any printing, so the printf is not part of it.
void report(const char* what, double ms, const HeadlessTerminal& term)
{
    std::printf("%-34s %10.3f ms  %6ld put_char  %6ld cells  %4ld moves  %4ld erases\n", what, ms,
                term.counters.put_chars, term.counters.cells_changed, term.counters.moves, term.counters.erases);
}

} // namespace

int main(int argc, char** argv)
{
    // redraw_bench [--smoke]: 10,000 lines in a smoke run, a check that it runs.
    const int LINES = argc > 1 && std::string(argv[1]) == "--smoke" ? 10000 : 1000000;
    HeadlessTerminal term(80, 24);
    Editor ed(term, term);
    term.attach(ed);
    if (!editor_init(ed))
        return 1;
    Buffer* b = ed.current_buffer();
    std::string line;
    for (int i = 0; i < LINES; ++i) {
        line = "line " + std::to_string(i + 1) + "\tsome text to show on the screen, and a little more";
        append_line(ed, b, line);
    }
    TextWindow* w = ed.current_window();
    w->dot_line = w->top_line = b->first_line();
    w->dot_offset = 0;
    update_display(ed, 1);

    goto_line(ed, true, LINES / 2);
    term.reset_counters();
    auto t = Clock::now();
    update_display(ed, 1);
    report("reframe to the middle line", ms_since(t), term);

    for (int round = 0; round < 3; ++round) {
        mark_all_windows(ed);
        term.reset_counters();
        t = Clock::now();
        update_display(ed, 1);
        report("whole-window redraw, no change", ms_since(t), term);
    }

    ed.display.full_redraw = true;
    term.reset_counters();
    t = Clock::now();
    update_display(ed, 1);
    report("cleared screen, every row written", ms_since(t), term);

    forward_character(ed, true, 20);
    update_display(ed, 1);
    insert_chars(ed, 1, 'x'); // the first change also marks the buffer changed
    update_display(ed, 1);
    term.reset_counters();
    t = Clock::now();
    insert_chars(ed, 1, 'y');
    update_display(ed, 1);
    report("one typed character", ms_since(t), term);

    term.reset_counters();
    t = Clock::now();
    forward_character(ed, false, 1);
    update_display(ed, 1);
    report("one cursor movement", ms_since(t), term);
    return 0;
}
