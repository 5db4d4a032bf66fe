// The cost of a language server to typing. A character typed in a
// 5,000-line C file costs the editor's thread as much CPU time with clangd
// attached as without (the server works in its own process; the editor
// only sends the changed range, at most every few tens of milliseconds),
// and a 100 MB file goes to a server once, at open, and afterwards only as
// ranges. Keys come 5 ms apart, as fast typing does.
//
//   lsp_bench
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_loop.h"
#include "app/startup.h"
#include "display/display.h"
#include "editor/editor.h"
#include "editor/movement.h"
#include "editor/server_processes.h"
#include "files/file_commands.h"
#include "host/headless/headless_terminal.h"
#include "lsp/client.h"
#include "rows.h"

using namespace kavro;
namespace fs = std::filesystem;

namespace {

int KEYS = 400; // 40 in a smoke run

// Counts what goes to the servers.
class CountingTerminal : public HeadlessTerminal {
public:
    using HeadlessTerminal::HeadlessTerminal;
    class Counter : public ServerProcesses {
    public:
        explicit Counter(ServerProcesses& real) : real_(real) {}
        int start(const std::vector<std::string>& a, const std::string& d, std::string& e) override
        {
            return real_.start(a, d, e);
        }
        bool send(int id, std::string_view b) override
        {
            sent += b.size();
            return real_.send(id, b);
        }
        void receive(int id, std::string& o, std::string& e) override { real_.receive(id, o, e); }
        bool running(int id, int* s) override { return real_.running(id, s); }
        void stop(int id) override { real_.stop(id); }
        bool pump(int ms) override { return real_.pump(ms); }
        size_t sent = 0;

    private:
        ServerProcesses& real_;
    };
    ServerProcesses* server_processes() override { return &counter; }
    Counter counter{*HeadlessTerminal::server_processes()};
};

double thread_cpu_ms()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool on_path(const char* program)
{
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

bool wait_ready(Editor& ed, int seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        lsp_idle(ed);
        lsp_poll(ed, 20);
        if (ed.lsp.client && !ed.lsp.client->servers.empty() &&
            ed.lsp.client->servers[0]->state == LspServer::READY)
            return true;
    }
    return false;
}

struct Run {
    double ms_per_key = 0; // from the key to the screen showing it
    double idle_ms = 0;    // the editor's work between keys

    size_t sent_open = 0, sent_typing = 0;
    bool ok = true;
};

Run run(const fs::path& file, const std::string& server, int64_t max_size)
{
    Run r;
    CountingTerminal term(100, 40);
    Editor ed(term, term);
    term.attach(ed);
    editor_init(ed);
    ed.lsp.max_size = max_size;
    if (!server.empty())
        lsp_define_server(ed, "server", server, "*.c", "compile_commands.json");
    find_file_buffer(ed, file.string(), false);
    update_display(ed, 1);
    if (!server.empty() && !(r.ok = wait_ready(ed, 60)))
        return r;
    r.sent_open = term.counter.sent;
    // KEYS characters in the middle of the file, as a host handles them:
    // the key, the screen, then the idle point while it waits.
    goto_line(ed, true, 2500);
    size_t before = term.counter.sent;
    std::vector<double> shown_ms, idle_ms;
    for (int i = 0; i < KEYS; ++i) {
        double t = thread_cpu_ms();
        execute_key(ed, 'x', false, 1);
        update_display(ed, 1);
        double shown = thread_cpu_ms();
        lsp_idle(ed);
        shown_ms.push_back(shown - t);
        idle_ms.push_back(thread_cpu_ms() - shown);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.sent_typing = term.counter.sent - before;
    // Medians: a key that the machine's other work delayed says nothing.
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    r.ms_per_key = median(shown_ms);
    r.idle_ms = median(idle_ms);
    lsp_shutdown(ed);
    return r;
}

} // namespace

// lsp_bench [--smoke]: in a smoke run 40 keys, no clangd and 1 MB for the
// large file, a check that it runs.
int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    if (smoke)
        KEYS = 40;
    fs::path dir = fs::temp_directory_path() / ("kavro-lsp-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path c_file = dir / "big.c";
    {
        std::ofstream out(c_file);
        for (int i = 0; i < 5000; ++i)
            out << "int function_" << i << "(int a, int b) { return a * " << i << " + b; }\n";
        std::ofstream(dir / "compile_commands.json") << "[{\"directory\":\"" << dir.string() << "\",\"file\":\""
                                                      << c_file.string()
                                                      << "\",\"arguments\":[\"cc\",\"-c\",\"big.c\"]}]\n";
    }
    std::printf("typing %d characters in a 5,000-line C file, 5 ms apart\n", KEYS);
    std::printf("(CPU time of the editor's thread, median per key: from the key to its screen, and between keys)\n");
    std::printf("%-12s %14s %14s %12s\n", "", "key to screen", "between keys", "bytes sent");
    Run none = run(c_file, "", 1 << 30);
    std::printf("%-12s %11.4f ms %11.4f ms %12s\n", "no server", none.ms_per_key, none.idle_ms, "-");
    bench::row("lsp_key", "none", none.ms_per_key);
    if (!smoke && on_path("clangd")) {
        Run clangd = run(c_file, "clangd --background-index=false", 1 << 30);
        if (clangd.ok)
            bench::row("lsp_key", "clangd", clangd.ms_per_key);
        if (clangd.ok)
            std::printf("%-12s %11.4f ms %11.4f ms %12zu   (key to screen %.2f x without)\n", "clangd",
                        clangd.ms_per_key, clangd.idle_ms, clangd.sent_typing, clangd.ms_per_key / none.ms_per_key);
        else
            std::printf("clangd did not start\n");
    } else if (smoke) {
        std::printf("(a smoke run leaves clangd out)\n");
    } else {
        std::printf("clangd is not installed (Debian package clangd): its row is left out\n");
    }

    // A 100 MB file goes once at open, then as ranges.
    std::string fake = std::string(KAVRO_BINARY_DIR) + "/fake_lsp_server";
    if (fs::exists(fake)) {
        fs::path big = dir / "huge.c";
        {
            std::ofstream out(big);
            std::string line = "int some_function(int argument) { return argument * 42; } /* filler */\n";
            for (size_t n = 0; n < (smoke ? 1u << 20 : 100u << 20); n += line.size())
                out << line;
        }
        Run r = run(big, fake + " normal", 200ll << 20);
        if (r.ok)
            std::printf("%s file: %zu bytes sent at open, %zu bytes for %d typed characters (%.1f per key)\n",
                        smoke ? "1 MB" : "100 MB", r.sent_open, r.sent_typing, KEYS, static_cast<double>(r.sent_typing) / KEYS);
    } else {
        std::printf("(build the tests for the 100 MB row: it uses their scripted server)\n");
    }
    fs::remove_all(dir);
    return 0;
}
