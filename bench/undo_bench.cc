// Times changes spread through a large buffer and the one undo that takes
// them all back, in buffers of 10,000, 100,000 and 1,000,000 lines, and
// prints the time per change side by side. The cost per change must not grow with
// the buffer: line numbers come from the buffer's cache, not from counting.
//
//   undo_bench [--smoke]
#include <chrono>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "editor/editor.h"
#include "host/headless/headless_terminal.h"
#include "text/line_edit.h"
#include "text/undo.h"

using namespace kavro;

namespace {

int CHANGES = 100000; // 1,000 in a smoke run

struct Figures {
    double move_ns = 0, insert_ns = 0, undo_insert_ns = 0, delete_ns = 0, undo_delete_ns = 0;
    bool restored = true;
};

double ns_per_change(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t).count() / CHANGES;
}

std::string line_text(int i) { return "line " + std::to_string(i) + " of the benchmark text"; }

// Point to the start of line k (from 1), offset o.
void go(Editor& ed, int32_t k, int32_t o)
{
    TextWindow* w = ed.current_window();
    w->dot_line = line_at_number(ed.current_buffer(), k);
    w->dot_offset = o;
}

bool same_text(Buffer* b, int lines)
{
    int i = 0;
    for (Line* lp = b->first_line(); lp != b->header; lp = lp->next, ++i)
        if (i >= lines || lp->str() != line_text(i))
            return false;
    return i == lines;
}

Figures run(int lines)
{
    HeadlessTerminal term(80, 24);
    Editor ed(term, term);
    term.attach(ed);
    editor_init(ed);
    Buffer* b = ed.current_buffer();
    for (int i = 0; i < lines; ++i)
        append_line(ed, b, line_text(i));
    Figures fig;

    // Moving point alone, for comparison: the steps between the changes
    // are 10 lines apart in the largest buffer.
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < CHANGES; ++i)
        go(ed, 1 + static_cast<int32_t>((static_cast<int64_t>(i) * lines) / CHANGES), 2 + i % 3);
    fig.move_ns = ns_per_change(t);
    go(ed, 1, 0);

    // Insertions spread from the top to the bottom, then one undo.
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < CHANGES; ++i) {
        go(ed, 1 + static_cast<int32_t>((static_cast<int64_t>(i) * lines) / CHANGES), 2 + i % 3);
        insert_chars(ed, 1, 'x');
    }
    fig.insert_ns = ns_per_change(t);
    t = std::chrono::steady_clock::now();
    undo(ed, false, 1);
    fig.undo_insert_ns = ns_per_change(t);
    fig.restored = fig.restored && same_text(b, lines) && b->undo_count == 0;

    // Deletions spread the same way (two characters each), then one undo.
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < CHANGES; ++i) {
        go(ed, 1 + static_cast<int32_t>((static_cast<int64_t>(i) * lines) / CHANGES), 1 + i % 3);
        delete_chars(ed, 2, false);
    }
    fig.delete_ns = ns_per_change(t);
    t = std::chrono::steady_clock::now();
    undo(ed, false, 1);
    fig.undo_delete_ns = ns_per_change(t);
    fig.restored = fig.restored && same_text(b, lines) && b->undo_count == 0;
    return fig;
}

} // namespace

// In a smoke run: 1,000 changes in buffers a hundred times smaller.
int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    // 100,000 lines take one change per line, like 1,000,000; 10,000 take ten.
    int sizes[] = {10000, 100000, 1000000};
    if (smoke) {
        CHANGES /= 100;
        for (int& n : sizes)
            n /= 100;
    }
    Figures fig[3];
    for (int i = 0; i < 3; ++i)
        fig[i] = run(sizes[i]);
    std::printf("%d changes spread through the buffer, each phase followed by one undo of everything\n", CHANGES);
    std::printf("%-28s %8d lines %8d lines %10d lines\n", "ns per change", sizes[0], sizes[1], sizes[2]);
    auto row = [&](const char* what, double Figures::*field) {
        std::printf("%-28s %14.1f %14.1f %16.1f\n", what, fig[0].*field, fig[1].*field, fig[2].*field);
    };
    row("move point (included below)", &Figures::move_ns);
    row("insert one character", &Figures::insert_ns);
    row("undo of the insertions", &Figures::undo_insert_ns);
    row("delete two characters", &Figures::delete_ns);
    row("undo of the deletions", &Figures::undo_delete_ns);
    bool restored = fig[0].restored && fig[1].restored && fig[2].restored;
    std::printf("text restored exactly: %s\n", restored ? "yes" : "NO");
    return restored ? 0 : 1;
}
