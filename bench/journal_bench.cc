// What the journal of unsaved changes costs, with it on and off:
//  - typing in kavro in an 80x24 pseudo-terminal: the time from a key to the
//    first byte of its echo, and the bytes sent per key (medians);
//  - a replace-all of a common word in a generated 100 MB buffer, the
//    journal written and kept on disk included (median of the runs), and
//    the journal's size beside the heap the undo history takes.
//  - opening the 100 MB file in the pseudo-terminal: the time to the first
//    screen, then to the echo of a key typed at once and of one typed a
//    second later (when the idle points have hashed the file's text).
// The machine may be shared: every figure is a median of several runs.
//
//   journal_bench [--smoke] [directory] [runs] [typing|replace|open]
//   (default: the temporary directory, 3 runs, both; --smoke: one run,
//   20 keys and 1 MB, a check that it runs)
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/e2e/pty_harness.h"
#include "app/startup.h"
#include "editor/editor.h"
#include "editor/movement.h"
#include "files/file_commands.h"
#include "files/journal.h"
#include "host/headless/headless_terminal.h"
#include "host/posix/posix_journal_store.h"
#include "search/replace.h"
#include "rows.h"
#include "scratch_dir.h"
#include "word_lines.h"

using namespace kavro;

using kavro::bench::WordLines;

namespace {

long FILE_BYTES = 100L * 1024 * 1024; // 1 MB in a smoke run

// False when the file could not be written whole (a full disk).
bool generate(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    WordLines prose;
    long written = 0;
    std::string line;
    while (written < FILE_BYTES) {
        line = prose.next();
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        written += static_cast<long>(line.size());
    }
    out.close();
    return out.good();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The processor time of this process: steadier than the clock on a shared machine.
double cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct ReplaceRun {
    double seconds = 0;
    double replace_seconds = 0; // before the last write
    double cpu = 0;
    double hash_seconds = 0; // the idle points after the read, hashing the file's text
    long journal_bytes = 0;
    long undo_heap = 0;
};

ReplaceRun replace_all(const std::string& file, const std::string& folder, bool journal)
{
    std::filesystem::remove_all(folder);
    PosixJournalStore store(folder + "/");
    HeadlessTerminal term(80, 24);
    ReplaceRun run;
    {
        Editor ed(term, term);
        term.attach(ed);
        editor_init(ed);
        ed.journal.store = &store;
        ed.journal.enabled = journal;
        ed.vars.discmd = false;
        read_into_buffer(ed, file, false);
        // The idle points after the first screen, as the terminal's host
        // runs them before the next key.
        auto h = std::chrono::steady_clock::now();
        while (journal_idle(ed) == 0) {
        }
        run.hash_seconds = seconds_since(h);
        beginning_of_file(ed, false, 1);
        term.keys("the ESC THE ESC");
        size_t heap = mallinfo2().uordblks;
        auto t = std::chrono::steady_clock::now();
        double c = cpu_seconds();
        replace_string(ed, false, 1);
        run.replace_seconds = seconds_since(t);
        journal_flush(ed, true); // what the next wait for input writes
        run.seconds = seconds_since(t);
        run.cpu = cpu_seconds() - c;
        run.undo_heap = static_cast<long>(mallinfo2().uordblks) - static_cast<long>(heap);
        if (std::filesystem::exists(folder))
            for (auto& e : std::filesystem::directory_iterator(folder))
                run.journal_bytes += static_cast<long>(e.file_size());
        ed.loop.exit_requested = true;
    }
    std::filesystem::remove_all(folder);
    return run;
}

struct Typing {
    double first_byte_ms = 0;
    double bytes_per_key = 0;
};

// Types keys one at a time into kavro, each after the echo of the last has settled.
Typing typing(const std::string& dir, bool journal, int keys)
{
    e2e::TempDir home;
    std::string text;
    for (int i = 0; i < 22; ++i)
        text += "line " + std::to_string(i) + " of the screenful of text that is being typed into\n";
    home.write("notes.txt", text);
    std::vector<std::string> args;
    if (!journal)
        args.push_back("--no-journal");
    args.push_back("notes.txt");
    e2e::PtySession s(args, 24, 80, home.path(), e2e::test_environment(home.path()));
    s.wait_text("screenful");
    s.wait_for([](const e2e::ScreenModel&) { return false; }, 300);
    std::vector<double> latency, bytes;
    for (int i = 0; i < keys; ++i) {
        s.mark();
        auto t = std::chrono::steady_clock::now();
        s.send(std::string(1, static_cast<char>('a' + i % 26)));
        s.wait_for([&s](const e2e::ScreenModel&) { return s.bytes_since_mark() > 0; }, 5000);
        latency.push_back(seconds_since(t) * 1000);
        s.wait_for([](const e2e::ScreenModel&) { return false; }, 30); // the rest of the echo
        bytes.push_back(static_cast<double>(s.bytes_since_mark()));
    }
    (void)dir;
    return {median(latency), median(bytes)};
}

struct Opening {
    double first_screen_ms = 0;
    double key_at_once_ms = 0;
    double key_later_ms = 0;
};

// Opens the file in kavro; the first screen shows its name on the mode line.
Opening open_file(const std::string& file, bool journal)
{
    e2e::TempDir home;
    std::vector<std::string> args;
    if (!journal)
        args.push_back("--no-journal");
    args.push_back(file);
    e2e::PtySession s(args, 24, 80, home.path(), e2e::test_environment(home.path()));
    const std::string name = std::filesystem::path(file).filename().string();
    Opening o;
    if (!s.wait_for([&](const e2e::ScreenModel& m) { return m.contains(name) && !m.row(0).empty(); }, 60000))
        return o;
    o.first_screen_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s.started()).count();
    auto echo_ms = [&s](const char* key) {
        s.mark();
        auto t = std::chrono::steady_clock::now();
        s.send(key);
        s.wait_for([&s](const e2e::ScreenModel&) { return s.bytes_since_mark() > 0; }, 10000);
        return seconds_since(t) * 1000;
    };
    o.key_at_once_ms = echo_ms("x");
    s.wait_for([](const e2e::ScreenModel&) { return false; }, 1000);
    o.key_later_ms = echo_ms("y");
    s.send("\x18\x03n"); // leave without saving
    s.wait_exit(10000);
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    if (smoke) {
        FILE_BYTES = 1L << 20;
        --argc;
        ++argv;
    }
    kavro::bench::ScratchDir scratch(argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string());
    const std::string& dir = scratch.path();
    int runs = smoke ? 1 : argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int keys = smoke ? 20 : 200;
    std::string only = argc > 3 ? argv[3] : "";

    if (only != "replace")
        std::printf("typing %d keys into kavro (medians of %d runs of the per-key median):\n", keys, runs);
    for (bool journal : {false, true}) {
        if (only == "replace")
            break;
        std::vector<double> ms, bytes;
        for (int r = 0; r < runs; ++r) {
            Typing t = typing(dir, journal, keys);
            ms.push_back(t.first_byte_ms);
            bytes.push_back(t.bytes_per_key);
        }
        std::printf("  journal %-3s  key to echo %.3f ms, %.1f bytes per key\n", journal ? "on" : "off", median(ms),
                    median(bytes));
        std::fflush(stdout);
    }

    if (only == "typing")
        return 0;
    std::string file = dir + "/kavro_journal_bench.txt";
    if (!generate(file)) {
        std::fprintf(stderr, "could not write %s\n", file.c_str());
        std::filesystem::remove(file);
        return 1;
    }
    if (only != "replace") {
        std::printf("opening %ld MB in kavro (medians of %d runs, ms):\n", FILE_BYTES >> 20, runs);
        std::printf("  %-12s %14s %14s %14s\n", "", "first screen", "key at once", "key 1 s later");
        std::vector<double> screen[2], at_once[2], later[2];
        for (int r = 0; r < runs; ++r) // taking turns
            for (bool journal : {false, true}) {
                Opening o = open_file(file, journal);
                screen[journal].push_back(o.first_screen_ms);
                at_once[journal].push_back(o.key_at_once_ms);
                later[journal].push_back(o.key_later_ms);
            }
        for (bool journal : {false, true})
            std::printf("  journal %-4s %14.1f %14.1f %14.1f\n", journal ? "on" : "off", median(screen[journal]),
                        median(at_once[journal]), median(later[journal]));
        double off = median(screen[0]), on = median(screen[1]);
        std::printf("  first screen with the journal: %+.1f%%\n", off > 0 ? (on - off) * 100 / off : 0.0);
        std::fflush(stdout);
    }
    if (only == "open") {
        std::filesystem::remove(file);
        return 0;
    }
    std::string folder = dir + "/kavro_journal_bench_state";
    std::printf("replace-all the -> THE in %ld MB (median of %d runs, journal written and synced):\n",
                FILE_BYTES >> 20, runs);
    std::vector<double> off, on, on_before_write, cpu_off, cpu_on, hashing;
    long journal_bytes = 0, undo_heap = 0;
    for (int r = 0; r < runs; ++r) { // alternating, so that a busy moment hits both alike
        ReplaceRun a = replace_all(file, folder, false);
        ReplaceRun b = replace_all(file, folder, true);
        off.push_back(a.seconds);
        on.push_back(b.seconds);
        on_before_write.push_back(b.replace_seconds);
        hashing.push_back(b.hash_seconds);
        cpu_off.push_back(a.cpu);
        cpu_on.push_back(b.cpu);
        journal_bytes = b.journal_bytes;
        undo_heap = a.undo_heap;
    }
    double m_off = median(off), m_on = median(on);
    bench::row("journal_replace", "off", m_off);
    bench::row("journal_replace", "on", m_on);
    std::printf("  journal off  %.3f s\n  journal on   %.3f s  (%+.1f%%)\n", m_off, m_on,
                m_off > 0 ? (m_on - m_off) * 100 / m_off : 0.0);
    std::printf("  (of which %.3f s before the last write and sync; before the replace-all, the idle points\n"
                "  after the read took %.3f s hashing the file's text)\n",
                median(on_before_write), median(hashing));
    double c_off = median(cpu_off), c_on = median(cpu_on);
    std::printf("  processor time: off %.3f s, on %.3f s (%+.1f%%)\n", c_off, c_on,
                c_off > 0 ? (c_on - c_off) * 100 / c_off : 0.0);
    std::printf("  journal %.1f MB, undo history %.1f MB of heap\n", journal_bytes / 1048576.0,
                undo_heap / 1048576.0);
    std::filesystem::remove(file);
    return 0;
}
