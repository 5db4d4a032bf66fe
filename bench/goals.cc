// Every goal of the speed work in one run: runs the benchmark programs one
// after another (each has the editors take turns and gives medians), reads
// the figures they give as rows (KAVRO_BENCH_ROWS) and prints three tables,
// whole-file work, start-up and the smaller costs, and the costs with
// colour, line numbers, soft wrap and a language server on, each row as
// "kavro / against = ratio (goal <= x)", with the load average before and
// after each program. The benchmarks' own tables come first, as they ran.
//
//   goals [--runs N] [--1gb] [--smoke] [--only PROGRAM]
//   (default 5 runs; --1gb adds the 1 GB rows; --smoke: each program's
//   short run, a check that they all run and every row is read)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// figures[key][editor]
using Figures = std::map<std::string, std::map<std::string, double>>;

std::string load_average()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

// Runs a benchmark program, copying what it prints and keeping its rows.
bool run(const std::string& command, Figures& figs)
{
    std::printf("== %s   (load average %s)\n", command.c_str(), load_average().c_str());
    std::fflush(stdout);
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return false;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        char key[128], editor[128];
        double value;
        if (std::strncmp(buf, "@row ", 5) == 0) {
            if (std::sscanf(buf + 5, "%127s %127s %lf", key, editor, &value) == 3)
                figs[key][editor] = value;
            continue;
        }
        std::fputs(buf, stdout);
        std::fflush(stdout);
    }
    int status = ::pclose(p);
    std::printf("   (ended with status %d; load average %s)\n\n", status, load_average().c_str());
    return status == 0;
}

// One side of a ratio: an editor's figure under a key (several keys are
// added up), or with editor "peer" the best of the peers.
struct Term {
    std::vector<std::string> keys;
    std::string editor = "kavro";
};

struct Goal {
    const char* table;
    const char* work;
    Term mine;
    Term against; // no keys: the figure itself is held to the goal
    double goal;
    const char* unit; // of the figures
    bool counted = true; // false: a figure shown beside a goal, not one itself
};

bool is_peer(const std::string& editor) { return editor.rfind("kavro", 0) != 0; }

// The term's figure, and the name of the editor it is (the best peer's).
double value(const Figures& figs, const Term& t, std::string& who)
{
    double sum = 0;
    if (t.editor != "peer") {
        who = t.editor;
        for (const std::string& k : t.keys) {
            auto f = figs.find(k);
            if (f == figs.end() || !f->second.count(t.editor))
                return -1;
            sum += f->second.at(t.editor);
        }
        return sum;
    }
    // The best peer: the smallest sum among the editors that have every key.
    std::map<std::string, double> sums;
    std::map<std::string, size_t> had;
    for (const std::string& k : t.keys)
        if (auto f = figs.find(k); f != figs.end())
            for (const auto& [editor, v] : f->second)
                if (is_peer(editor)) {
                    sums[editor] += v;
                    ++had[editor];
                }
    double best = -1;
    for (const auto& [editor, v] : sums)
        if (had[editor] == t.keys.size() && (best < 0 || v < best)) {
            best = v;
            who = editor;
        }
    return best;
}

std::string number(double v, const char* unit)
{
    char buf[64];
    if (v < 0)
        return "-";
    if (!std::strcmp(unit, "s"))
        std::snprintf(buf, sizeof buf, "%.3f s", v);
    else if (!std::strcmp(unit, "ms"))
        std::snprintf(buf, sizeof buf, "%.2f ms", v);
    else
        std::snprintf(buf, sizeof buf, "%.2f %s", v, unit);
    return buf;
}

const std::vector<Goal>& goals()
{
    static const std::vector<Goal> list = {
        {"main", "open + quit, 100 MB", {{"open"}}, {{"open"}, "peer"}, 0.40, "s"},
        {"main", "search near the end, 100 MB", {{"search"}}, {{"search"}, "peer"}, 0.40, "s"},
        {"main", "replace-all the -> THE + write, 100 MB", {{"replace"}}, {{"replace"}, "peer"}, 0.25, "s"},
        {"main", "MAGIC replace with two groups + write, 100 MB", {{"magic"}}, {{"magic"}, "peer"}, 0.20, "s"},
        {"main", "MAGIC replace on one 1 MB line", {{"magic_line"}}, {{"magic_line"}, "peer"}, 0.50, "s"},
        {"main", "open, 1 GB", {{"open_1gb"}}, {{"open_1gb"}, "peer"}, 0.35, "s"},
        {"main", "search, 1 GB", {{"search_1gb"}}, {{"search_1gb"}, "peer"}, 0.40, "s"},
        {"main", "memory after open, 100 MB (x the file)", {{"memory_open"}}, {}, 1.30, "x"},
        {"main", "memory after replace-all, 100 MB (x the file)", {{"memory_replace"}}, {}, 1.60, "x"},
        {"second", "first paint of a 100 MB file", {{"paint_100mb"}}, {{"paint_100mb"}, "peer"}, 0.70, "ms"},
        {"second", "first paint, 35 KB file", {{"paint_35k"}}, {{"paint_35k"}, "peer"}, 1.0, "ms"},
        {"second", "batch start-up, 35 KB file", {{"batch_35k"}}, {{"batch_35k"}, "peer"}, 1.0, "s"},
        {"second", "the journal's cost: open + quit, 100 MB (on / off)", {{"open_journal"}},
         {{"open_journal"}, "kavro-nj"}, 1.05, "s"},
        {"second", "the journal's cost: first paint, 100 MB (on / off)", {{"paint_100mb"}},
         {{"paint_100mb"}, "kavro-nj"}, 1.05, "ms"},
        {"second", "the journal's cost: replace-all, 100 MB (on / off)", {{"journal_replace"}, "on"},
         {{"journal_replace"}, "off"}, 1.05, "s"},
        {"second", "10,000 files named on the command line, first paint", {{"paint_many"}}, {{"paint_many"}, "peer"},
         0.5, "ms"},
        {"second", "memory per short line (10 M lines of 4 letters)", {{"memory_short_line"}}, {}, 12, "bytes"},
        {"second", "bytes sent per key horizontally scrolled on a long line", {{"long_typed_bytes"}}, {}, 20,
         "bytes"},
        {"second", "  the same with an empty start-up file ($hjump 1)", {{"long_typed_bytes"}, "kavro-empty"}, {}, 20,
         "bytes", false},
        {"features", "start-up, shipped kavro.rc / an empty one: first paint", {{"rc_paint"}},
         {{"rc_paint"}, "kavro-empty"}, 1.2, "ms"},
        {"features", "start-up, shipped kavro.rc / an empty one: batch", {{"rc_batch"}},
         {{"rc_batch"}, "kavro-empty"}, 1.2, "ms"},
        {"features", "open a 100 MB C file, jump to the end, coloured with numbers",
         {{"syntax_nu_open", "syntax_nu_end"}}, {{"syntax_nu_open", "syntax_nu_end"}, "peer"}, 0.5, "ms"},
        {"features", "100 x page down through it", {{"syntax_nu_pages"}}, {{"syntax_nu_pages"}, "peer"}, 0.5, "ms"},
        {"features", "typed character, colour + numbers / both off, short line", {{"feature_typing_short"}, "on"},
         {{"feature_typing_short"}, "off"}, 1.3, "ms"},
        {"features", "typed character, colour + numbers / both off, end of 1 MB line",
         {{"feature_typing_long"}, "on"}, {{"feature_typing_long"}, "off"}, 1.3, "ms"},
        {"features", "  O(visible): colour + numbers, 1 MB line / short line", {{"feature_typing_long"}, "on"},
         {{"feature_typing_short"}, "on"}, 1.3, "ms"},
        {"features", "soft wrap, key at the end of a 10 MB line", {{"wrap_typing"}}, {}, 2, "ms"},
        {"features", "  O(visible): soft wrap on / off there", {{"wrap_typing"}}, {{"nowrap_typing"}}, 1.3, "ms"},
        {"features", "a key with clangd attached, 5,000 lines / no server", {{"lsp_key"}, "clangd"},
         {{"lsp_key"}, "none"}, 1.2, "ms"},
        {"features", "bytes sent for a steady typed character, coloured", {{"syntax_typed_bytes"}}, {}, 12, "bytes"},
    };
    return list;
}

// Prints a table; the count of goals missed (a row without figures is not one).
int table(const Figures& figs, const char* which, const char* title)
{
    std::printf("%s\n", title);
    std::printf("| %-66s | %-26s | %-26s | %-16s | %s\n", "work", "kavro", "against", "ratio (goal)", "");
    int missed = 0;
    for (const Goal& g : goals()) {
        if (std::strcmp(g.table, which) != 0)
            continue;
        std::string who, against_who;
        double mine = value(figs, g.mine, who);
        std::string line;
        char ratio[64] = "-";
        const char* verdict = "not measured";
        double against = -1;
        if (!g.against.keys.empty())
            against = value(figs, g.against, against_who);
        double compared = g.against.keys.empty() ? mine : against > 0 ? mine / against : -1;
        if (mine >= 0 && compared >= 0) {
            std::snprintf(ratio, sizeof ratio, g.against.keys.empty() ? "%.2f (<= %g)" : "%.2f (<= %g)", compared,
                          g.goal);
            verdict = !g.counted ? "(not a goal)" : compared <= g.goal ? "holds" : "MISSES";
            missed += g.counted && compared > g.goal;
        }
        std::string kavro_text = who + " " + number(mine, g.unit);
        std::string against_text = g.against.keys.empty() ? "-" : against_who + " " + number(against, g.unit);
        // A figure held to the goal alone shows the best peer's beside it.
        if (g.against.keys.empty()) {
            std::string peer;
            double p = value(figs, {g.mine.keys, "peer"}, peer);
            if (p >= 0)
                against_text = "(" + peer + " " + number(p, g.unit) + ")";
        }
        std::printf("| %-66s | %-26s | %-26s | %-16s | %s\n", g.work, kavro_text.c_str(), against_text.c_str(), ratio,
                    verdict);
    }
    std::printf("\n");
    return missed;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    bool big = false, smoke = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--1gb"))
            big = true;
        else if (!std::strcmp(argv[i], "--smoke"))
            smoke = true;
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: goals [--runs N] [--1gb] [--smoke] [--only PROGRAM]\n");
            return 2;
        }
    }
    ::setenv("KAVRO_BENCH_ROWS", "1", 1);
    const std::string bin = std::string(KAVRO_BINARY_DIR) + "/";
    const std::string n = std::to_string(runs);
    // Each program with what makes it a run of `runs`, or its short run.
    const std::vector<std::pair<std::string, std::string>> programs = {
        {"file_bench", smoke ? "--smoke" : "--runs " + n + (big ? " --1gb" : "")},
        {"startup_bench", smoke ? "--smoke" : n},
        {"keystroke_bench", smoke ? "--smoke" : n},
        {"syntax_bench", smoke ? "--smoke" : "100"},
        {"lsp_bench", smoke ? "--smoke" : ""},
        {"journal_bench", smoke ? "--smoke" : std::filesystem::temp_directory_path().string() + " " + n + " replace"},
    };
    std::string start_load = load_average();
    std::printf("goals: %s, %d runs; load average at the start %s\n\n", smoke ? "a smoke run" : "a full run",
                smoke ? 1 : runs, start_load.c_str());
    Figures figs;
    bool all_ran = true;
    for (const auto& [program, args] : programs) {
        if (!only.empty() && program != only)
            continue;
        all_ran = run(bin + program + (args.empty() ? "" : " " + args), figs) && all_ran;
    }
    int missed = table(figs, "main", "Whole-file work (kavro / the best peer in the same run):");
    missed += table(figs, "second", "Start-up and the smaller costs:");
    missed += table(figs, "features", "With the features on (peers with their own colouring and line numbers on):");
    std::printf("load average: %s at the start, %s at the end\n", start_load.c_str(), load_average().c_str());
    std::printf("%d goal%s missed\n", missed, missed == 1 ? "" : "s");
    // A smoke run checks that every program ran and gave its rows; a full run reports.
    if (smoke)
        return all_ran && !figs.empty() ? 0 : 1;
    return all_ran ? 0 : 1;
}
