// Times changes spread through a large buffer and the one undo that takes
// them all back, in a buffer of 10,000 and of 1,000,000 lines, and prints
// the time per change side by side. The cost per change must not grow with
// the buffer: line numbers come from the buffer's cache, not from counting.
//
//   undo_bench
#include <chrono>
#include <cstdio>
#include <string>

#include "core/editor.h"
#include "core/line_edit.h"
#include "core/startup.h"
#include "core/undo.h"
#include "host/headless/headless_terminal.h"

using namespace kavro;

namespace {

constexpr int CHANGES = 100000;

struct Figures {
    double insert_ns = 0, undo_insert_ns = 0, delete_ns = 0, undo_delete_ns = 0;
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

    // Insertions spread from the top to the bottom, then one undo.
    auto t = std::chrono::steady_clock::now();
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

int main()
{
    Figures small = run(10000);
    Figures large = run(1000000);
    std::printf("%d changes spread through the buffer, each phase followed by one undo of everything\n", CHANGES);
    std::printf("%-28s %14s %14s\n", "ns per change", "10,000 lines", "1,000,000 lines");
    std::printf("%-28s %14.1f %14.1f\n", "insert one character", small.insert_ns, large.insert_ns);
    std::printf("%-28s %14.1f %14.1f\n", "undo of the insertions", small.undo_insert_ns, large.undo_insert_ns);
    std::printf("%-28s %14.1f %14.1f\n", "delete two characters", small.delete_ns, large.delete_ns);
    std::printf("%-28s %14.1f %14.1f\n", "undo of the deletions", small.undo_delete_ns, large.undo_delete_ns);
    std::printf("text restored exactly: %s\n", small.restored && large.restored ? "yes" : "NO");
    return small.restored && large.restored ? 0 : 1;
}
