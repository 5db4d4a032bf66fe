// Syntax colouring beside the peer editors with theirs on (vim "syntax on",
// emacs font-lock, nano with its C rules): on a 100 MB C file made of the
// editor's own sources, and on one 10 MB line, the time to the first
// coloured screen, to the end of the file, for 100 pages down, and a typed
// character inside a comment that spans the file; kavro without colour
// is the baseline of the first and the last. Then the bytes sent for a
// typed character in a coloured line and the memory of the line states.
// kavro's shipped kavro.rc numbers the lines as well: the peers run again
// on the 100 MB file with numbers on too (vim "number", emacs
// display-line-numbers, nano --linenumbers) for the rows with both on.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "display/display.h"
#include "editor/editor.h"
#include "host/headless/headless_terminal.h"
#include "macro/syntax_commands.h"
#include "pty_bench.h"
#include "rows.h"
#include "syntax/line_states.h"
#include "text/line_edit.h"

namespace {

using namespace kavro::e2e;
namespace fs = std::filesystem;

struct Peer {
    std::string name;
    std::string program;
    std::vector<std::string> args; // before the file name
    std::string end_key, top_key, page_key, before_typing;
};

const char* const FIRST = "kavro syntax bench: first line";
const char* const LAST = "kavro syntax bench: last line";

// The project's sources, repeated to about `size` bytes, between a first
// and a last marker line; `open_comment` makes the whole file one comment.
std::string c_file(size_t size, bool open_comment)
{
    std::string sources;
    for (const auto& e : fs::recursive_directory_iterator(std::string(KAVRO_SOURCE_DIR) + "/src")) {
        if (e.path().extension() != ".cc" && e.path().extension() != ".h")
            continue;
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        sources += s.str();
    }
    if (open_comment)
        for (size_t at = sources.find("*/"); at != std::string::npos; at = sources.find("*/", at))
            sources.replace(at, 2, "* ");
    std::string text = open_comment ? std::string("/* ") + FIRST + "\n" : std::string("// ") + FIRST + "\n";
    while (text.size() < size)
        text += sources;
    return text + "// " + LAST + "\n";
}

std::string long_line(size_t size)
{
    std::string unit = "x = f(\"a string\", 42) + /* note */ y; ";
    std::string line = std::string("// ") + FIRST + "\nint v = 0; ";
    while (line.size() < size)
        line += unit;
    // Lines enough after it that the last one is not on the first screen.
    for (int i = 0; i < 100; ++i)
        line += "\nint filler;";
    return line + "\n// " + LAST + "\n";
}

long rss_kb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = -1;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> value;
            break;
        }
        in.ignore(1 << 12, '\n');
    }
    return value;
}

struct Figures {
    double open_ms = -1, end_ms = -1, pages_ms = -1, comment_typing_ms = -1;
    long rss_end_kb = -1;
};

bool wait_text(PtySession& s, size_t& looked, const char* text)
{
    return s.wait_for(
        [&](const ScreenModel& m) {
            answer_queries(s, looked);
            return m.contains(text);
        },
        60000);
}

Figures measure(const Peer& p, const TempDir& dir, const std::string& file, bool comment)
{
    Figures f;
    // A name of its own for each editor: the lock an editor killed at the
    // end of its turn leaves does not stop the next one.
    std::string name = p.name + "-" + file;
    fs::remove(dir.path() + "/" + name);
    fs::create_hard_link(dir.path() + "/" + file, dir.path() + "/" + name);
    std::vector<std::string> args = p.args;
    args.push_back(name);
    PtySession s(args, 24, 80, dir.path(), test_environment(dir.path()), p.program);
    size_t looked = 0;
    if (!wait_text(s, looked, FIRST))
        return f;
    f.open_ms = std::chrono::duration<double, std::milli>(Clock::now() - s.started()).count();
    settle(s, looked);
    if (comment) {
        s.send("\x1b[B" + p.before_typing); // the second line, inside the comment
        settle(s, looked);
        std::vector<double> typing;
        for (int i = 0; i < 9; ++i)
            typing.push_back(answer_ms(s, looked, "y"));
        f.comment_typing_ms = median(typing);
        return f;
    }
    auto sent = Clock::now();
    s.send(p.end_key);
    if (wait_text(s, looked, LAST))
        f.end_ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    settle(s, looked);
    f.rss_end_kb = rss_kb(s.pid());
    s.send(p.top_key);
    settle(s, looked);
    std::string pages;
    for (int i = 0; i < 100; ++i)
        pages += p.page_key;
    f.pages_ms = answer_ms(s, looked, pages);
    return f;
}

// Bytes kavro sends for a character typed in the middle of a coloured line.
size_t typed_bytes(const TempDir& dir)
{
    PtySession s({"small.c"}, 24, 80, dir.path(), test_environment(dir.path()));
    size_t looked = 0;
    if (!wait_text(s, looked, "int main"))
        return 0;
    settle(s, looked);
    s.send("\x1b[B\x1b[B\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C");
    settle(s, looked);
    s.send("x");
    settle(s, looked);
    s.mark();
    s.send("y");
    settle(s, looked);
    return s.bytes_since_mark();
}

// In the editor itself, on the headless terminal: the bytes of the line
// states once every line of the file is known, per line, and the lexing
// speed of that one pass (the median of three).
struct StateFigures {
    double bytes_per_line = -1, ns_per_byte = -1;
    double end_plain_ms = -1, end_ms = -1;
};

StateFigures state_figures(const std::string& path)
{
    StateFigures f;
    kavro::HeadlessTerminal term(80, 24);
    kavro::Editor ed(term, term);
    term.attach(ed);
    term.search_dirs = {std::string(KAVRO_SOURCE_DIR) + "/data/"};
    if (!kavro::editor_init(ed))
        return f;
    kavro::Buffer* b = ed.current_buffer();
    std::ifstream in(path);
    std::string line;
    size_t bytes = 0;
    int32_t lines = 0;
    while (std::getline(in, line)) {
        kavro::append_line(ed, b, line);
        bytes += line.size() + 1;
        ++lines;
    }
    // The last screen drawn in the editor itself, without colour and with
    // it (from a guess; the states below the first screen are not known).
    kavro::TextWindow* w = ed.current_window();
    auto draw_end = [&] {
        w->dot_line = w->top_line = b->first_line();
        w->dot_offset = 0;
        w->flags |= kavro::WIN_HARD;
        kavro::update_display(ed, 1);
        kavro::line_number(b, b->last_line()); // as M-> leaves it: the line number of point is known
        auto t = Clock::now();
        w->dot_line = b->last_line();
        w->flags |= kavro::WIN_HARD;
        kavro::update_display(ed, 1);
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    };
    f.end_plain_ms = draw_end();
    if (kavro::use_syntax(ed, b, "c") != kavro::Status::True)
        return f;
    f.end_ms = draw_end();
    std::vector<double> ns;
    for (int round = 0; round < 3; ++round) {
        kavro::BufferSyntax* bs = kavro::buffer_syntax(ed.syntax, b);
        kavro::set_buffer_syntax(ed.syntax, b, bs->syntax); // every state afresh
        bs = kavro::buffer_syntax(ed.syntax, b);
        size_t budget = static_cast<size_t>(-1);
        auto t = Clock::now();
        kavro::line_start_state(*bs, b, lines + 1, budget, true);
        ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t).count() / static_cast<double>(bytes));
        f.bytes_per_line = static_cast<double>(bs->starts.bytes()) / lines;
    }
    f.ns_per_byte = median(ns);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    // syntax_bench [MB [states]]; --smoke: kavro alone on 1 MB, a check that it runs.
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    size_t mb = smoke ? 1 : argc > 1 ? static_cast<size_t>(std::max(1, std::atoi(argv[1]))) : 100;
    TempDir dir;
    // No start-up file of the user's: kavro.rc from the data folder; "plain"
    // runs the same without choosing syntaxes.
    std::string rc;
    {
        std::ifstream in(std::string(KAVRO_SOURCE_DIR) + "/data/kavro.rc");
        std::stringstream s;
        s << in.rdbuf();
        rc = s.str();
        size_t at = rc.find("    choose-syntax\n");
        if (at != std::string::npos)
            rc.erase(at, 18);
    }
    dir.write("plain.rc", rc);
    dir.write("big.c", c_file(mb << 20, false));
    dir.write("comment.c", c_file(mb << 20, true));
    dir.write("line.c", long_line(smoke ? 1u << 20 : 10u << 20));
    dir.write("small.c", "#include <stdio.h>\n/* a comment */\nint main(void) { return printf(\"%d\\n\", 42); }\n");
    dir.write("nano.rc", "include /usr/share/nano/c.nanorc\n");

    std::vector<Peer> peers{{"kavro", kavro_binary(), {}, "\x1b>", "\x1b<", "\x16", ""},
                            {"plain", kavro_binary(), {"@" + dir.path() + "/plain.rc"}, "\x1b>", "\x1b<", "\x16", ""}};
    if (std::string p = smoke ? "" : find_program("vim"); !p.empty())
        peers.push_back({"vim", p, {"-u", "NONE", "-i", "NONE", "-N", "-n", "--cmd", "syntax on"}, "G", "gg", "\x06", "i"});
    if (std::string p = smoke ? "" : find_program("emacs"); !p.empty())
        peers.push_back({"emacs", p, {"-nw", "-Q"}, "\x1b>", "\x1b<", "\x16", ""});
    if (std::string p = smoke ? "" : find_program("nano"); !p.empty() && fs::exists("/usr/share/nano/c.nanorc"))
        peers.push_back({"nano", p, {"--rcfile=" + dir.path() + "/nano.rc"}, "\x1b/", "\x1b\\", "\x16", ""});
    std::vector<Peer> numbered; // the peers with line numbers on as well
    for (Peer p : peers) {
        if (p.name == "vim")
            p.args.insert(p.args.end(), {"--cmd", "set number"});
        else if (p.name == "emacs")
            p.args.insert(p.args.end(), {"--eval", "(global-display-line-numbers-mode)"});
        else if (p.name == "nano")
            p.args.push_back("--linenumbers");
        else
            continue;
        p.name += "+nu";
        numbered.push_back(p);
    }

    if (argc > 2 && std::string(argv[2]) == "states") { // the editor's own figures alone
        StateFigures states = state_figures(dir.path() + "/big.c");
        std::printf("%.2f bytes a line, %.2f ns a byte, last screen %.2f ms (%.2f without colour)\n",
                    states.bytes_per_line, states.ns_per_byte, states.end_ms, states.end_plain_ms);
        return 0;
    }
    std::map<std::string, Figures> big, line, comment;
    std::printf("%-6s %10s %10s %10s %12s | 10 MB line: %8s %8s | comment: %10s\n", "editor", "open (ms)",
                "M-> (ms)", "100 pages", "RSS at end", "open", "end", "typing");
    for (const Peer& p : peers) {
        big[p.name] = measure(p, dir, "big.c", false);
        line[p.name] = measure(p, dir, "line.c", false);
        comment[p.name] = measure(p, dir, "comment.c", true);
        std::printf("%-6s %10.1f %10.1f %10.1f %9ld KB | %20.1f %8.1f | %15.2f ms\n", p.name.c_str(),
                    big[p.name].open_ms, big[p.name].end_ms, big[p.name].pages_ms, big[p.name].rss_end_kb,
                    line[p.name].open_ms, line[p.name].end_ms, comment[p.name].comment_typing_ms);
        std::fflush(stdout);
        std::string who = p.name == "plain" ? "kavro-plain" : p.name; // kavro without colour is no peer
        kavro::bench::row("syntax_open", who, big[p.name].open_ms);
        kavro::bench::row("syntax_end", who, big[p.name].end_ms);
        kavro::bench::row("syntax_pages", who, big[p.name].pages_ms);
        kavro::bench::row("syntax_line_end", who, line[p.name].end_ms);
        kavro::bench::row("syntax_comment_typing", who, comment[p.name].comment_typing_ms);
    }
    for (const Peer& p : numbered) {
        big[p.name] = measure(p, dir, "big.c", false);
        std::printf("%-6s %10.1f %10.1f %10.1f %9ld KB | (100 MB only)\n", p.name.c_str(), big[p.name].open_ms,
                    big[p.name].end_ms, big[p.name].pages_ms, big[p.name].rss_end_kb);
        std::fflush(stdout);
    }
    // For bench/goals, kavro (numbered by its start-up file) beside the numbered peers.
    for (const auto& [name, f] : big)
        if (name == "kavro" || (name.size() > 3 && name.compare(name.size() - 3, 3, "+nu") == 0)) {
            kavro::bench::row("syntax_nu_open", name, f.open_ms);
            kavro::bench::row("syntax_nu_end", name, f.end_ms);
            kavro::bench::row("syntax_nu_pages", name, f.pages_ms);
        }
    // The peers without numbers, or with them (named "+nu").
    auto best_of = [&](std::map<std::string, Figures>& m, bool numbers, auto what) {
        double b = -1;
        for (auto& [name, f] : m) {
            bool nu = name.size() > 3 && name.compare(name.size() - 3, 3, "+nu") == 0;
            double v = what(f);
            if (name != "kavro" && name != "plain" && nu == numbers && v > 0 && (b < 0 || v < b))
                b = v;
        }
        return b;
    };
    auto best = [&](std::map<std::string, Figures>& m, double Figures::*what) {
        return best_of(m, false, [what](const Figures& f) { return f.*what; });
    };
    auto open_end = [](const Figures& f) { return f.open_ms > 0 && f.end_ms > 0 ? f.open_ms + f.end_ms : -1; };
    auto row = [](const char* work, double mine, double base, const char* goal) {
        if (mine > 0 && base > 0)
            std::printf("| %-58s | %9.1f | %9.1f | %5.2f | %s |\n", work, mine, base, mine / base, goal);
        else
            std::printf("| %-58s | %9.1f | %9s | %5s | %s |\n", work, mine, "-", "-", goal);
    };
    std::printf("\n| work | kavro (ms) | against (ms) | ratio | goal |\n|---|---|---|---|---|\n");
    row("open and show the first screen, 100 MB, over kavro without colour", big["kavro"].open_ms,
        big["plain"].open_ms, "<= 1.1");
    row("open and show the first screen, 10 MB line, over no colour", line["kavro"].open_ms, line["plain"].open_ms,
        "<= 1.1");
    row("jump to the end and show it, 100 MB, over the best peer", big["kavro"].end_ms, best(big, &Figures::end_ms),
        "<= 0.5");
    row("jump to the end and show it, 10 MB line, over the best peer", line["kavro"].end_ms,
        best(line, &Figures::end_ms), "<= 0.5");
    row("100 x page down, over the best peer", big["kavro"].pages_ms, best(big, &Figures::pages_ms), "<= 0.5");
    row("open, jump to the end, coloured with numbers, over the best peer so", open_end(big["kavro"]),
        best_of(big, true, open_end), "<= 0.5");
    row("jump to the end alone, coloured with numbers, over the best peer so", big["kavro"].end_ms,
        best_of(big, true, [](const Figures& f) { return f.end_ms; }), "<= 0.5");
    row("100 x page down, coloured with numbers, over the best peer so", big["kavro"].pages_ms,
        best_of(big, true, [](const Figures& f) { return f.pages_ms; }), "<= 0.5");
    row("typing in a comment spanning the file, over no colour", comment["kavro"].comment_typing_ms,
        comment["plain"].comment_typing_ms, "<= 2");
    long lines = 0;
    {
        std::ifstream in(dir.path() + "/big.c");
        std::string l;
        while (std::getline(in, l))
            ++lines;
    }
    if (big["kavro"].rss_end_kb > 0 && big["plain"].rss_end_kb > 0)
        std::printf("| memory for the line states (RSS over no colour, per line, as M-> shows; idle work may go on) | %.2f bytes | | | <= 2 |\n",
                    1024.0 * static_cast<double>(big["kavro"].rss_end_kb - big["plain"].rss_end_kb) /
                        static_cast<double>(lines));
    StateFigures states = state_figures(dir.path() + "/big.c");
    std::printf("| memory for the line states (their own bytes, every line known, per line) | %.2f bytes | | | <= 2 |\n",
                states.bytes_per_line);
    std::printf("lexing every line once: %.2f ns a byte (median of 3)\n", states.ns_per_byte);
    std::printf("drawing the last screen in the editor itself: %.2f ms coloured, %.2f ms without colour\n",
                states.end_ms, states.end_plain_ms);
    size_t sent = typed_bytes(dir);
    std::printf("bytes sent for a character typed in a coloured line: %zu (goal <= 12)\n", sent);
    kavro::bench::row("syntax_typed_bytes", "kavro", static_cast<double>(sent));
    return 0;
}
