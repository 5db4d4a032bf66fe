// Start-up: the time from starting an editor in an 80x24 pseudo-terminal
// to its first screen of a 100 MB file (kavro with its journal and
// without), of a 35 KB file, and of the first of 10,000 files named on the
// command line, beside the peer editors installed; then kavro alone on a
// small C file with the shipped start-up file (every syntax it names, a
// language server) against an empty one, to the first screen and in batch
// mode. The editors take turns; medians.
//
//   startup_bench [--smoke] [runs] [--rc]   (default 5 runs; --smoke: one
//   run, kavro alone, 1 MB and 100 files, a check that it runs; --rc: the
//   start-up files' rows alone)
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "pty_bench.h"
#include "rows.h"
#include "word_lines.h"

namespace {

using namespace kavro::e2e;
using kavro::bench::row;

struct Peer {
    std::string name;
    std::string program;
    std::vector<std::string> args; // before the file names
};

const char* const MARK = "first line of the file to show";

// Words after a marked first line, to `bytes`.
void prose_file(const std::string& path, long bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    kavro::bench::WordLines prose;
    std::string chunk = std::string(MARK) + "\n";
    long written = 0;
    while (written < bytes) {
        std::string line = prose.next() + '\n';
        written += static_cast<long>(line.size());
        chunk += line;
        if (chunk.size() > (1 << 20)) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk;
}

// Milliseconds to the first screen showing MARK; -1 when it does not come.
// A home of its own for each run: nothing one run leaves asks the next.
double first_screen(const Peer& p, const std::string& dir, const std::vector<std::string>& files)
{
    TempDir home;
    std::vector<std::string> args = p.args;
    args.insert(args.end(), files.begin(), files.end());
    PtySession s(args, 24, 80, dir, test_environment(home.path()), p.program);
    size_t looked = 0;
    if (!s.wait_for([&](const ScreenModel& m) {
            answer_queries(s, looked);
            return m.contains(MARK);
        }, 60000)) {
        if (std::getenv("KAVRO_BENCH_SHOW"))
            std::fprintf(stderr, "%s did not show the file:\n%s\n", p.name.c_str(), s.screen.text().c_str());
        return -1;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - s.started()).count();
}

// Milliseconds for kavro in batch mode to start on file, read ^X^C and end.
double batch_run(const std::string& dir, const std::vector<std::string>& args)
{
    TempDir home;
    home.write("keys", "\x18\x03");
    auto t = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int in = ::open((home.path() + "/keys").c_str(), O_RDONLY);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<std::string> a{"--batch"};
        a.insert(a.end(), args.begin(), args.end());
        exec_program(kavro_binary(), a, dir, test_environment(home.path()));
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Runs each measure in turn, runs times; the medians by name (-1: never had).
std::map<std::string, double> turns(const std::vector<std::pair<std::string, std::function<double()>>>& what, int runs)
{
    std::map<std::string, std::vector<double>> all;
    for (int i = 0; i < runs; ++i)
        for (const auto& [name, measure] : what)
            if (double ms = measure(); ms >= 0)
                all[name].push_back(ms);
    std::map<std::string, double> out;
    for (const auto& [name, measure] : what)
        out[name] = all[name].empty() ? -1 : median(all[name]);
    return out;
}

// One line of the table, the rows for bench/goals, and kavro over the best peer.
void report(const char* key, const char* what, const std::map<std::string, double>& figs, const char* goal)
{
    std::printf("%-44s", what);
    double best = -1;
    for (const auto& [name, ms] : figs) {
        if (ms < 0)
            std::printf("  %s failed", name.c_str());
        else
            std::printf("  %s %.1f ms", name.c_str(), ms);
        if (name.rfind("kavro", 0) != 0 && ms > 0 && (best < 0 || ms < best))
            best = ms;
    }
    if (best > 0 && figs.at("kavro") > 0)
        std::printf("  | kavro / best peer %.2f", figs.at("kavro") / best);
    std::printf("  | goal %s\n", goal);
    for (const auto& [name, ms] : figs)
        row(key, name, ms);
}

// The first screens beside the peers: of 100 MB (kavro with its journal
// and without), of 35 KB and of the first of 10,000 files named.
void peer_rows(const TempDir& dir, const std::vector<Peer>& peers, int runs, bool smoke)
{

    // Each editor its own name for the big file, so that no lock is shared.
    prose_file(dir.file("big.txt"), smoke ? 1L << 20 : 100L << 20);
    std::vector<std::pair<std::string, std::function<double()>>> big;
    for (const Peer& p : peers) {
        std::string name = p.name + "-big.txt";
        std::filesystem::create_hard_link(dir.file("big.txt"), dir.file(name));
        big.push_back({p.name, [&, p, name] { return first_screen(p, dir.path(), {name}); }});
    }
    Peer nj{"kavro-nj", kavro_binary(), {"--no-journal"}};
    std::filesystem::create_hard_link(dir.file("big.txt"), dir.file("nj-big.txt"));
    big.push_back({nj.name, [&] { return first_screen(nj, dir.path(), {"nj-big.txt"}); }});
    report("paint_100mb", smoke ? "first screen, 1 MB" : "first screen, 100 MB", turns(big, runs), "<= 0.7");

    prose_file(dir.file("small.txt"), 35 * 1024);
    std::vector<std::pair<std::string, std::function<double()>>> small;
    for (const Peer& p : peers)
        small.push_back({p.name, [&, p] { return first_screen(p, dir.path(), {"small.txt"}); }});
    report("paint_35k", "first screen, 35 KB", turns(small, runs), "<= 1.0");

    int count = smoke ? 100 : 10000;
    std::filesystem::create_directory(dir.file("many"));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        std::ofstream(dir.file("many/" + names.back())) << MARK << ' ' << i << '\n';
    }
    std::vector<std::pair<std::string, std::function<double()>>> many;
    for (const Peer& p : peers)
        many.push_back({p.name, [&, p] { return first_screen(p, dir.file("many"), names); }});
    report("paint_many", smoke ? "first screen, 100 files named" : "first screen, 10,000 files named",
           turns(many, runs), "<= 0.5");
}

} // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    int runs = smoke ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool rc_only = argc > 2 && std::string(argv[2]) == "--rc";
    TempDir dir;
    std::vector<Peer> peers{{"kavro", kavro_binary(), {}}};
    if (!smoke) {
        if (std::string p = find_program("vim"); !p.empty())
            peers.push_back({"vim", p, {"-u", "NONE", "-i", "NONE", "-N", "-n"}});
        if (std::string p = find_program("nano"); !p.empty())
            peers.push_back({"nano", p, {"--ignorercfiles"}});
        if (std::string p = find_program("emacs"); !p.empty())
            peers.push_back({"emacs", p, {"-nw", "-Q"}});
        if (std::string p = find_program("jed"); !p.empty())
            peers.push_back({"jed", p, {"-n"}});
        if (std::string p = find_program("zile"); !p.empty())
            peers.push_back({"zile", p, {"-q"}});
    }
    std::printf("first screen in an 80x24 terminal (medians of %d runs, the editors taking turns):\n", runs);
    if (!rc_only)
        peer_rows(dir, peers, runs, smoke);

    // The shipped start-up file against an empty one, on a small C file.
    dir.write("empty.rc", "");
    dir.write("small.c", std::string("/* ") + MARK + " */\n#include <stdio.h>\nint main(void) { return printf(\"%d\\n\", 42); }\n");
    Peer empty{"kavro-empty", kavro_binary(), {"@" + dir.file("empty.rc")}};
    auto rc_paint = turns({{"kavro", [&] { return first_screen(peers[0], dir.path(), {"small.c"}); }},
                           {"kavro-empty", [&] { return first_screen(empty, dir.path(), {"small.c"}); }}},
                          smoke ? 1 : 3 * runs);
    auto rc_batch = turns({{"kavro", [&] { return batch_run(dir.path(), {"small.c"}); }},
                           {"kavro-empty", [&] { return batch_run(dir.path(), {"@" + dir.file("empty.rc"), "small.c"}); }}},
                          smoke ? 1 : 3 * runs);
    std::printf("kavro on a small C file, the shipped start-up file against an empty one (goal <= 1.2):\n");
    for (auto [key, what, figs] : {std::tuple{"rc_paint", "first screen", rc_paint},
                                   std::tuple{"rc_batch", "batch start and ^X^C", rc_batch}}) {
        std::printf("  %-22s shipped %.2f ms, empty %.2f ms", what, figs["kavro"], figs["kavro-empty"]);
        if (figs["kavro-empty"] > 0)
            std::printf(": %.2f", figs["kavro"] / figs["kavro-empty"]);
        std::printf("\n");
        for (auto& [name, ms] : figs)
            row(key, name, ms);
    }
    bool ok = true;
    for (auto* figs : {&rc_paint, &rc_batch})
        ok = ok && (*figs)["kavro"] > 0 && (*figs)["kavro-empty"] > 0;
    return ok ? 0 : 1;
}
