// Reads and writes a generated 100 MB text file through the file layer and
// prints the seconds and the peak memory; where vim or emacs are installed,
// runs them on the same file in batch form and prints the ratios.
//
//   file_bench [directory]     (default: the system's temporary directory)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "editor/editor.h"
#include "files/file_commands.h"
#include "host/headless/headless_terminal.h"

using namespace kavro;

namespace {

constexpr long FILE_BYTES = 100L * 1024 * 1024;

// About 1.7 million lines of 0 to 122 printable characters.
void generate(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string line;
    uint32_t s = 12345;
    long written = 0;
    while (written < FILE_BYTES) {
        s = s * 1103515245u + 12345u;
        size_t len = (s >> 16) % 123;
        line.clear();
        for (size_t i = 0; i < len; ++i)
            line += static_cast<char>(' ' + (i * 7 + len) % 95);
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        written += static_cast<long>(line.size());
    }
}

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

long peak_kb(int who)
{
    rusage ru{};
    getrusage(who, &ru);
    return ru.ru_maxrss;
}

bool same_bytes(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::string ba(1 << 20, '\0'), bb(1 << 20, '\0');
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || ba.compare(0, static_cast<size_t>(fa.gcount()), bb, 0,
                                                     static_cast<size_t>(fb.gcount())) != 0)
            return false;
        if (fa.gcount() == 0)
            return true;
    }
}

// Runs a command in a child; its seconds, or -1 when it failed.
double run_peer(const std::string& command)
{
    auto t = std::chrono::steady_clock::now();
    int rc = std::system(command.c_str());
    double s = seconds_since(t);
    return rc == 0 ? s : -1;
}

bool installed(const char* program)
{
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    std::string in = dir + "/kavro_bench_in.txt";
    std::string out = dir + "/kavro_bench_out.txt";
    generate(in);
    long size = static_cast<long>(std::filesystem::file_size(in));
    long lines = 0;
    {
        std::ifstream f(in, std::ios::binary);
        std::string l;
        while (std::getline(f, l))
            ++lines;
    }
    std::printf("file: %ld bytes, %ld lines\n", size, lines);
    // The peers run first, while this process is small: a child starts as its copy.
    std::vector<std::pair<const char*, double>> peer_seconds;
    struct Peer {
        const char* program;
        std::string command;
    };
    const Peer peers[] = {
        {"vim", "vim -u NONE -i NONE -es -c 'wq! " + out + ".vim' " + in + " </dev/null >/dev/null 2>&1"},
        {"emacs", "emacs -Q --batch --eval '(progn (find-file \"" + in + "\") (write-file \"" + out +
                      ".emacs\"))' >/dev/null 2>&1"},
    };
    for (const Peer& p : peers) {
        if (!installed(p.program)) {
            std::printf("%s: not installed\n", p.program);
            continue;
        }
        long before = peak_kb(RUSAGE_CHILDREN);
        double s = run_peer(p.command);
        long child = peak_kb(RUSAGE_CHILDREN);
        if (s < 0) {
            std::printf("%s: failed\n", p.program);
            continue;
        }
        peer_seconds.push_back({p.program, s});
        std::printf("%s: %.3f s; peak memory %.1f MB%s\n", p.program, s, child / 1024.0,
                    child > before ? "" : " (not above earlier children)");
        std::filesystem::remove(out + (std::string(".") + p.program));
    }
    long base_kb = peak_kb(RUSAGE_SELF);

    double read_s, write_s, reread_s;
    long peak;
    {
        HeadlessTerminal term(80, 24);
        Editor ed(term, term);
        term.attach(ed);
        editor_init(ed);
        ed.vars.discmd = false;
        std::filesystem::remove(out);

        auto t = std::chrono::steady_clock::now();
        if (read_into_buffer(ed, in, false) != Status::True) {
            std::fprintf(stderr, "read failed\n");
            return 1;
        }
        read_s = seconds_since(t);
        t = std::chrono::steady_clock::now();
        if (write_buffer(ed, out, "w") != Status::True) {
            std::fprintf(stderr, "write failed\n");
            return 1;
        }
        write_s = seconds_since(t);
        peak = peak_kb(RUSAGE_SELF);
        // Reading again first gives back every line of the first reading.
        t = std::chrono::steady_clock::now();
        read_into_buffer(ed, in, false);
        reread_s = seconds_since(t);
    }
    bool same = same_bytes(in, out);
    double kavro_s = read_s + write_s;
    std::printf("kavro: read %.3f s, write %.3f s, total %.3f s; peak memory %.1f MB (%.2f x the file; %.1f MB "
                "before reading)%s\n",
                read_s, write_s, kavro_s, peak / 1024.0, peak * 1024.0 / static_cast<double>(size),
                base_kb / 1024.0, same ? "" : "; OUTPUT DIFFERS");
    std::printf("kavro: reading it again over the first reading: %.3f s\n", reread_s);

    for (auto [program, s] : peer_seconds)
        std::printf("kavro takes %.2f x the time of %s\n", kavro_s / s, program);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return same ? 0 : 1;
}
