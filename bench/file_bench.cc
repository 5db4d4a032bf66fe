// Whole-file work on a generated 100 MB text of about 2 million lines of
// words, for kavro in batch mode and for the peer editors installed (vim,
// emacs, jed, each in its own batch form), taking turns, median of the runs:
// open and quit, open and search near the end, replace-all "the" -> "THE" and
// write, a MAGIC replace with two groups and write, and the peak memory after
// opening and after the replace-all. Every figure is printed beside the best
// peer as a ratio, with the goal; cat, grep and sed show the limits.
// Then what kavro's reading a file of 100,000 lines again costs (the old
// lines are freed first) beside 10,000 other buffers, over the same beside
// none: freeing a line costs what refers to it, not a look at every buffer. With --1gb, open and search a 1 GB file as well.
//
//   file_bench [--runs N] [--mb N] [--1gb] [--smoke] [directory]
//   (default: 5 runs, 100 MB, the temporary directory; --smoke: one run of
//   kavro alone on 1 MB, a check that it runs)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "rows.h"
#include "scratch_dir.h"
#include "word_lines.h"

using kavro::bench::WordLines;
using kavro::bench::row;

namespace {

constexpr long MB = 1024L * 1024;
// Plain lower-case letters, so the same text can be pasted unescaped into printf, Lisp, S-Lang,
// grep and vim commands.
const char* const NEEDLE = "needlezq"; // 20 lines before the end

// Lines of 4 to 15 words; the needle sits near the end. Gives the line count.
long generate(const std::string& path, long bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    WordLines prose;
    long written = 0, lines = 0;
    std::string line, chunk;
    bool placed = false;
    while (written < bytes) {
        line = prose.next();
        // Decided by bytes, not by counting lines: for 100 MB the first line that starts beyond
        // 104857600 - 2000 = 104855600 gets the needle, and placed keeps it from being added
        // again.
        if (!placed && written > bytes - 2000) {
            line += std::string(" ") + NEEDLE;
            placed = true;
        }
        line += '\n';
        chunk += line;
        // Written out whenever a little over 1 MB has gathered, so memory stays flat whatever the
        // file size; the write after the loop takes the remainder.
        if (chunk.size() > MB) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
        // Counts the newline and the needle too. The loop stops at the first line that reaches the
        // target, so the text may run over it by part of a line; main therefore asks for the real
        // file size.
        written += static_cast<long>(line.size());
        ++lines;
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    return lines;
}

// The same words on one line of `bytes`, with a line end after it.
void generate_one_line(const std::string& path, long bytes)
{
    WordLines prose;
    std::string line;
    while (static_cast<long>(line.size()) < bytes)
        line += prose.next() + ' ';
    line.resize(static_cast<size_t>(bytes));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << line << '\n';
}

// n lines of four letters each.
void generate_short_lines(const std::string& path, long n)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string chunk;
    for (long i = 0; i < n; ++i) {
        chunk += "abcd\n";
        if (chunk.size() > MB) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk;
}

// The result of one command. The defaults stand for failure, so run() can return early without
// filling anything in.
struct Run {
    double seconds = -1; // -1: failed
    long peak_kb = 0;
};

// Runs a shell command in a child of its own and measures that child alone.
Run run(const std::string& command)
{
    Run r;
    // Started before the fork, so the seconds include creating the process and starting the shell,
    // for every editor alike.
    auto t = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without flushing the stdio buffers copied
        // from the parent, which would print pending rows twice; 127 is then counted as a failed
        // run below.
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    // wait4 rather than waitpid, because it also gives the resource usage of this one child;
    // getrusage(RUSAGE_CHILDREN) would keep the largest peak of all earlier runs.
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid)
        return r;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    // Exit codes 0 and 1 both count as a finished run. Any other code, or death by a signal,
    // leaves seconds at -1. For kavro's pipeline the shell reports the status of the last command,
    // kavro, not of printf.
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1)) {
        r.seconds = s;
        r.peak_kb = ru.ru_maxrss; // the largest of sh and its children
    }
    return r;
}

// Asks the shell through command -v, so the lookup uses the same PATH as the commands that run()
// starts later.
bool installed(const char* program)
{
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Compares in blocks of 1 MB instead of loading both files. A file that can't be opened counts as
// different, which is how an editor that wrote no output is caught.
bool same_file(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb)
        return false;
    std::string ba(MB, '\0'), bb(MB, '\0');
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        // The counts are compared first, so files of different length differ at the latest in
        // their last block. Files of 2.5 MB give blocks of 1, 1 and 0.5 MB, then an empty read on
        // both sides, which ends the loop with true.
        if (fa.gcount() != fb.gcount() ||
            ba.compare(0, static_cast<size_t>(fa.gcount()), bb, 0, static_cast<size_t>(fb.gcount())) != 0)
            return false;
        if (fa.gcount() == 0)
            return true;
    }
}

void write_text(const std::string& path, const std::string& text)
{
    // The stream is a temporary, closed at the end of this statement, so the text has been handed
    // to the system before an editor is started on it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The values 0 to 3 also number the jed scripts, and main removes those by counting from 0 to 3: a
// new task needs that bound raised as well.
enum Task { OPEN_QUIT, SEARCH_END, REPLACE_ALL, MAGIC_REPLACE };

// The patterns of the MAGIC replace: a word starting with b, a blank and
// "fox" become "fox", a blank and the word.
const char* const SED_MAGIC = "s/\\(b[a-z]*\\) \\(fox\\)/\\2 \\1/g";

// One editor: the label under which its figures are kept, and a function that builds a shell
// command. Building runs no editor; measure passes the string to run().
struct Peer {
    std::string name;
    // The command for a task on the file in, writing to out.
    std::function<std::string(Task, const std::string& in, const std::string& out)> command;
};

// With empty standard input an editor that asks a question gets end of file instead of waiting at
// the terminal.
std::string quiet(const std::string& c) { return c + " </dev/null >/dev/null 2>&1"; }

// kavro always comes first and is always present, which print_row relies on; a peer is added only
// when found. The lambdas capture their strings by value, because they are called after this
// function's caller may have moved on.
std::vector<Peer> editors(const std::string& kavro, const std::string& dir)
{
    std::vector<Peer> list;
    // kavro: keys on standard input. ESC ends a prompt.
    list.push_back({"kavro", [kavro, dir](Task t, const std::string& in, const std::string& out) {
                        std::string keys;
                        switch (t) {
                        // The octal escapes stay text here and become bytes in the shell's printf:
                        // \030 is Ctrl-X, \003 Ctrl-C, \023 Ctrl-S, \027 Ctrl-W and \033 ESC.
                        case OPEN_QUIT: keys = "\\030\\003"; break;
                        case SEARCH_END: keys = std::string("\\023") + NEEDLE + "\\033\\030\\003"; break;
                        case REPLACE_ALL:
                            keys = "\\033Rthe\\033THE\\033\\030\\027" + out + "\\r\\030\\003";
                            break;
                        case MAGIC_REPLACE:
                            // Backslashes are halved twice, by C++ and by printf: four before a
                            // bracket here are two in the command and one in what kavro reads, as
                            // in \(fox\). The mode is switched on by name before the replace
                            // begins.
                            keys = "\\030Mmagic\\r\\033R\\\\(b[a-z]*\\\\) \\\\(fox\\\\)\\033\\\\2 \\\\1\\033\\030\\027" +
                                   out + "\\r\\030\\003";
                            break;
                        }
                        return "printf '" + keys + "' | " + kavro + " --batch " + in + " >/dev/null 2>&1";
                    }});
    if (installed("vim"))
        list.push_back({"vim", [](Task t, const std::string& in, const std::string& out) {
                            // No vimrc, no viminfo and no swap file, in silent Ex mode, so neither
                            // personal settings nor recovery writes enter the timing.
                            std::string c = "vim -u NONE -i NONE -n -es ";
                            switch (t) {
                            case OPEN_QUIT: c += "-c 'q!'"; break;
                            case SEARCH_END: c += std::string("-c '/") + NEEDLE + "' -c 'q!'"; break;
                            case REPLACE_ALL: c += "-c '%s/the/THE/g' -c 'w! " + out + "' -c 'q!'"; break;
                            case MAGIC_REPLACE:
                                // vim reads the sed expression as it stands; the % in front
                                // applies it to every line.
                                c += std::string("-c '%") + SED_MAGIC + "' -c 'w! " + out + "' -c 'q!'";
                                break;
                            }
                            return quiet(c + " " + in);
                        }});
    if (installed("emacs"))
        list.push_back({"emacs", [](Task t, const std::string& in, const std::string& out) {
                            std::string body;
                            switch (t) {
                            case OPEN_QUIT: break;
                            case SEARCH_END: body = std::string("(search-forward \"") + NEEDLE + "\")"; break;
                            case REPLACE_ALL:
                                // The first t keeps the case of THE as written, the second takes
                                // it literally. The regexp replace below passes only the first, so
                                // that \2 and \1 still stand for the groups.
                                body = "(while (search-forward \"the\" nil t) (replace-match \"THE\" t t))"
                                       " (write-region nil nil \"" + out + "\")";
                                break;
                            case MAGIC_REPLACE:
                                body = "(while (re-search-forward \"\\\\(b[a-z]*\\\\) \\\\(fox\\\\)\" nil t)"
                                       " (replace-match \"\\\\2 \\\\1\" t))"
                                       " (write-region nil nil \"" + out + "\")";
                                break;
                            }
                            // The threshold is cleared so that emacs doesn't ask about opening a
                            // large file. Case folding is off because "The" would otherwise match
                            // too, and the result would differ from sed's.
                            return quiet("emacs -Q --batch --eval '(progn (setq large-file-warning-threshold nil)"
                                         " (find-file \"" + in + "\") (goto-char (point-min))"
                                         " (let ((case-fold-search nil)) " + body + ") (kill-emacs 0))'");
                        }});
    if (installed("jed"))
        list.push_back({"jed", [dir](Task t, const std::string& in, const std::string& out) {
                            std::string body = "bob();\n";
                            switch (t) {
                            case OPEN_QUIT: break;
                            case SEARCH_END: body += std::string("() = fsearch(\"") + NEEDLE + "\");\n"; break;
                            case REPLACE_ALL: body += "replace(\"the\", \"THE\");\nwrite_buffer(\"" + out + "\");\n"; break;
                            case MAGIC_REPLACE:
                                body += "while (re_fsearch(\"\\\\(b[a-z]*\\\\) \\\\(fox\\\\)\"))"
                                        " () = replace_match(\"\\\\2 \\\\1\", 0);\nwrite_buffer(\"" + out + "\");\n";
                                break;
                            }
                            // jed takes its work from a script file, one for each task. It is
                            // written again whenever the command is built, which happens before
                            // run() starts its clock.
                            std::string script = dir + "/kavro_bench_jed_" + std::to_string(t) + ".sl";
                            // Makes the searches case-sensitive, to match the same words as sed
                            // does.
                            write_text(script, "CASE_SEARCH = 1;\n" + body + "exit_jed();\n");
                            return quiet("jed -batch -n " + in + " -l " + script);
                        }});
    return list;
}

// Takes a copy, so the caller's order survives the sort. An even count gives the upper middle: for
// 1, 2, 3, 4 index 2 is taken, which is 3. Nothing measured gives -1, the mark for failure.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figure {
    double seconds = -1;
    long peak_kb = 0;
    // Starts true and is only ever cleared: one failed run or one differing output marks the
    // editor for the whole task.
    bool output_ok = true;
};

// Runs a task for every editor in turn, runs times; the medians by name.
std::map<std::string, Figure> measure(const std::vector<Peer>& peers, Task t, const std::string& in,
                                      const std::string& out, const std::string& expected, int runs)
{
    std::map<std::string, std::vector<double>> secs;
    std::map<std::string, std::vector<double>> peaks;
    std::map<std::string, Figure> result;
    // Runs outside, editors inside: each editor goes once before any goes again, so a slow spell
    // of the machine is spread over all of them.
    for (int r = 0; r < runs; ++r)
        for (const Peer& p : peers) {
            // Without this, the output left by the previous editor could pass as the work of one
            // that wrote nothing.
            std::filesystem::remove(out);
            Run x = run(p.command(t, in, out));
            if (x.seconds < 0) {
                result[p.name].output_ok = false;
                continue;
            }
            secs[p.name].push_back(x.seconds);
            peaks[p.name].push_back(static_cast<double>(x.peak_kb));
            // An empty name means the task writes no file to check. The comparison comes after the
            // timed run and adds nothing to its seconds.
            if (!expected.empty() && !same_file(out, expected))
                result[p.name].output_ok = false;
        }
    std::filesystem::remove(out);
    for (const Peer& p : peers) {
        // The lookup creates missing entries, so each editor gets a figure, even one without a
        // single good run, and print_row can use at() without an exception.
        Figure& f = result[p.name];
        f.seconds = median(secs[p.name]);
        f.peak_kb = static_cast<long>(median(peaks[p.name]));
    }
    return result;
}

// One row: kavro's figure, each peer's, and kavro over the best peer.
// With the rows wanted, every editor's figure goes out under key as well.
void print_row(const char* key, const char* what, const std::map<std::string, Figure>& figs,
               const std::vector<Peer>& peers, bool memory, double file_kb, const char* goal, const std::string& limit)
{
    auto value = [&](const Figure& f) { return memory ? f.peak_kb / file_kb : f.seconds; };
    for (const auto& [name, f] : figs)
        if (f.seconds >= 0 && f.output_ok)
            row(key, name, value(f));
    const Figure& k = figs.at("kavro");
    std::printf("%-48s kavro %7.3f%s%s", what, value(k), memory ? "x" : "s", k.output_ok ? "" : " (FAILED)");
    double best = -1;
    for (const Peer& p : peers) {
        if (p.name.rfind("kavro", 0) == 0) // kavro, and kavro in another form
            continue;
        const Figure& f = figs.at(p.name);
        if (f.seconds < 0 || !f.output_ok) {
            std::printf("  %s failed", p.name.c_str());
            continue;
        }
        std::printf("  %s %.3f%s", p.name.c_str(), value(f), memory ? "x" : "s");
        if (best < 0 || value(f) < best)
            best = value(f);
    }
    if (best > 0)
        std::printf("  | kavro / best peer %.2f", value(k) / best);
    std::printf("  | goal %s%s\n", goal, limit.c_str());
}

// What it costs kavro to read a file of `lines` lines again (which frees
// its lines first), with `others` more files named on the command line,
// whose buffers are made but not read: the median time of starting, reading
// it twice and leaving, less that of the same reading it once.
double reread_seconds(const std::string& kavro, const std::string& dir, long lines, int others, int runs)
{
    std::string folder = dir + "/kavro_bench_many";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder + "/text.txt", std::ios::binary | std::ios::trunc);
        WordLines prose;
        for (long i = 0; i < lines; ++i)
            out << prose.next() << '\n';
    }
    // Short names, so that the command stays within what one argument may hold.
    std::string names;
    for (int i = 0; i < others; ++i)
        names += " " + std::to_string(i);
    auto command = [&](const char* keys) {
        return "cd " + folder + " && printf '" + keys + "' | " + kavro + " --batch text.txt" + names +
               " >/dev/null 2>&1";
    };
    std::vector<double> once, twice;
    for (int r = 0; r < runs; ++r) {
        Run a = run(command("\\030\\003"));
        Run b = run(command("\\030\\022text.txt\\r\\030\\003"));
        if (a.seconds >= 0 && b.seconds >= 0) {
            once.push_back(a.seconds);
            twice.push_back(b.seconds);
        }
    }
    std::filesystem::remove_all(folder);
    return once.empty() ? -1 : std::max(0.0, median(twice) - median(once));
}

// Runs the command once, not as a median, and returns the text for the end of a row, or nothing if
// the program isn't installed.
std::string limit_text(const char* program, const std::string& command)
{
    if (!installed(program))
        return "";
    Run r = run(command);
    char buf[64];
    std::snprintf(buf, sizeof buf, "  (%s %.3fs)", program, r.seconds);
    return buf;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    int size_mb = 100;
    bool big = false;
    bool smoke = false;
    std::string dir = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--mb") && i + 1 < argc)
            size_mb = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--1gb"))
            big = true;
        else if (!std::strcmp(argv[i], "--smoke"))
            smoke = true;
        else
            dir = argv[i];
    }
    if (smoke) {
        runs = 1;
        size_mb = 1;
        big = false;
    }
    kavro::bench::ScratchDir scratch(dir);
    dir = scratch.path();
    std::string kavro = std::string(KAVRO_BINARY_DIR) + "/kavro";
    std::string in = dir + "/kavro_bench_in.txt";
    std::string out = dir + "/kavro_bench_out.txt";
    std::string expect_replace = dir + "/kavro_bench_replace.txt";
    std::string expect_magic = dir + "/kavro_bench_magic.txt";
    long lines = generate(in, size_mb * MB);
    std::string size = std::to_string(size_mb) + " MB";
    double file_kb = static_cast<double>(std::filesystem::file_size(in)) / 1024.0;
    std::vector<Peer> peers = editors(kavro, dir);
    if (smoke)
        peers.resize(1); // kavro
    std::printf("file: %.0f bytes, %ld lines; %d runs each, editors taking turns; medians\n", file_kb * 1024, lines,
                runs);
    std::printf("editors:");
    for (const Peer& p : peers)
        std::printf(" %s", p.name.c_str());
    std::printf("\n");
    std::fflush(stdout);

    std::string cat = limit_text("cat", "cat " + in + " >/dev/null");
    std::string grep = limit_text("grep", std::string("grep -c -F ") + NEEDLE + " " + in + " >/dev/null");
    std::string sed = limit_text("sed", "sed 's/the/THE/g' " + in + " >" + expect_replace);
    std::string sed_magic = limit_text("sed", std::string("sed '") + SED_MAGIC + "' " + in + " >" + expect_magic);

    auto open = measure(peers, OPEN_QUIT, in, out, "", runs);
    print_row("open", ("open + quit, " + size).c_str(), open, peers, false, file_kb, "<= 0.40", cat);
    std::fflush(stdout);
    auto search = measure(peers, SEARCH_END, in, out, "", runs);
    print_row("search", ("search near the end, " + size).c_str(), search, peers, false, file_kb, "<= 0.40", grep);
    std::fflush(stdout);
    auto replace = measure(peers, REPLACE_ALL, in, out, expect_replace, runs);
    print_row("replace", ("replace-all the -> THE + write, " + size).c_str(), replace, peers, false, file_kb,
              "<= 0.25", sed);
    std::fflush(stdout);
    auto magic = measure(peers, MAGIC_REPLACE, in, out, expect_magic, runs);
    print_row("magic", ("MAGIC replace, two groups + write, " + size).c_str(), magic, peers, false, file_kb,
              "<= 0.20", sed_magic);
    print_row("memory_open", ("memory after open, " + size + " (x the file)").c_str(), open, peers, true, file_kb,
              "kavro <= 1.30x the file", "");
    print_row("memory_replace", ("memory after replace-all, " + size + " (x the file)").c_str(), replace, peers, true,
              file_kb, "kavro <= 1.60x the file", "");
    std::fflush(stdout);
    // The journal's cost on open: kavro with it and without, taking turns.
    {
        std::vector<Peer> both{peers[0], {"kavro-nj", [&](Task t, const std::string& i, const std::string& o) {
                                              std::string c = peers[0].command(t, i, o);
                                              return c.replace(c.find(" --batch "), 9, " --batch --no-journal ");
                                          }}};
        auto j = measure(both, OPEN_QUIT, in, out, "", runs);
        print_row("open_journal", ("open + quit, " + size + ", journal on, beside it off").c_str(), j, both, false,
                  file_kb, "on <= 1.05x off", "");
    }
    std::filesystem::remove(expect_replace);
    std::filesystem::remove(expect_magic);
    bool kavro_ok = true; // every task done, the text written as sed writes it
    for (const auto* figs : {&open, &search, &replace, &magic})
        kavro_ok = kavro_ok && figs->at("kavro").output_ok && figs->at("kavro").seconds >= 0;

    // The MAGIC replace on one line of 1 MB (64 KB in a smoke run).
    {
        std::string line_in = dir + "/kavro_bench_line.txt";
        generate_one_line(line_in, smoke ? 64 * 1024 : MB);
        std::string sed_line = limit_text("sed", std::string("sed '") + SED_MAGIC + "' " + line_in + " >" + expect_magic);
        auto m = measure(peers, MAGIC_REPLACE, line_in, out, expect_magic, runs);
        print_row("magic_line", "MAGIC replace, two groups + write, one 1 MB line", m, peers, false, 1024, "<= 0.50",
                  sed_line);
        kavro_ok = kavro_ok && m.at("kavro").output_ok && m.at("kavro").seconds >= 0;
        std::filesystem::remove(expect_magic);
        std::filesystem::remove(line_in);
    }
    // Memory per short line: 10 M lines of four letters, less an empty file's.
    {
        long n = smoke ? 100000 : 10000000;
        std::string empty = dir + "/kavro_bench_empty.txt", shorts = dir + "/kavro_bench_short.txt";
        write_text(empty, "");
        generate_short_lines(shorts, n);
        auto base = measure(peers, OPEN_QUIT, empty, out, "", runs);
        auto full = measure(peers, OPEN_QUIT, shorts, out, "", runs);
        std::string text;
        for (const Peer& p : peers)
            if (full[p.name].seconds >= 0 && base[p.name].seconds >= 0) {
                double per = 1024.0 * static_cast<double>(full[p.name].peak_kb - base[p.name].peak_kb) / n;
                row("memory_short_line", p.name, per);
                char one[64];
                std::snprintf(one, sizeof one, " %s %.1f bytes", p.name.c_str(), per);
                text += one;
            }
        std::printf("%-48s%s  | goal kavro <= 12 bytes\n", "memory per short line, 10 M lines of 4 letters",
                    text.c_str());
        std::fflush(stdout);
        std::filesystem::remove(shorts);
        // Batch start-up on a file of 35 KB.
        generate(empty, 35 * 1024);
        auto small = measure(peers, OPEN_QUIT, empty, out, "", runs);
        print_row("batch_35k", "batch start-up, open + quit, 35 KB", small, peers, false, 35, "<= 1.0", "");
        std::filesystem::remove(empty);
    }
    {
        long reread_lines = smoke ? 1000 : 100000;
        int others = smoke ? 100 : 10000;
        double alone = reread_seconds(kavro, dir, reread_lines, 0, runs);
        double beside = reread_seconds(kavro, dir, reread_lines, others, runs);
        std::printf("%-48s kavro %7.3fs  beside none %.3fs  | ratio %.2f  | goal <= 1.2\n",
                    ("reading " + std::to_string(reread_lines) + " lines again, beside " + std::to_string(others) +
                     " buffers").c_str(),
                    beside, alone, alone > 0 ? beside / alone : -1.0);
        std::fflush(stdout);
        kavro_ok = kavro_ok && alone >= 0 && beside >= 0;
    }

    if (big) {
        lines = generate(in, 1024 * MB);
        std::printf("file: %.0f bytes, %ld lines\n", static_cast<double>(std::filesystem::file_size(in)), lines);
        std::string grep_big = limit_text("grep", std::string("grep -c -F ") + NEEDLE + " " + in + " >/dev/null");
        auto big_open = measure(peers, OPEN_QUIT, in, out, "", runs);
        print_row("open_1gb", "open + quit, 1 GB", big_open, peers, false, file_kb * 10.24, "<= 0.35", "");
        auto big_search = measure(peers, SEARCH_END, in, out, "", runs);
        print_row("search_1gb", "open and search, 1 GB", big_search, peers, false, file_kb * 10.24, "<= 0.40",
                  grep_big);
        print_row("memory_1gb", "memory after open and search, 1 GB (x the file)", big_search, peers, true,
                  file_kb * 10.24, "-", "");
    }
    std::filesystem::remove(in);
    for (int t = 0; t < 4; ++t)
        std::filesystem::remove(dir + "/kavro_bench_jed_" + std::to_string(t) + ".sl");
    return kavro_ok ? 0 : 1;
}
