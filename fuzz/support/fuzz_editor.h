#pragma once
// A headless editor for one fuzz input, built as the tests build one but
// closed off: restricted, its files in memory, no programs, numeric
// arguments cut to a few hundred, and a budget of busy ticks (loop turns,
// procedure calls, line allocations) after which it is asked to leave, so
// that a slow but correct input ends well inside the fuzzer's time limit.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "host/headless/headless_terminal.h"
#include "support/memory_file_system.h"

namespace kavro::fuzz {

constexpr int ARGUMENT_LIMIT = 200;
constexpr long TICK_BUDGET = 2000;

class FuzzTerminal : public HeadlessTerminal {
public:
    FuzzTerminal(MemoryFileSystem& files, int cols, int rows) : HeadlessTerminal(cols, rows), files_(files) {}
    void busy_tick(int) override;
    FileSystem* file_system() override { return &files_; }
    std::string full_path(const std::string& name) override { return files_.full_path(name); }
    bool file_readable(const std::string& name) override { return files_.files.count(name) != 0; }
    ServerProcesses* server_processes() override { return nullptr; } // no program ever runs
    Editor* editor = nullptr;
    long ticks = 0;

private:
    MemoryFileSystem& files_;
};

class FuzzEditor {
public:
    // Without arguments the editor is only initialised; with them it starts
    // as from that command line (give "-r"). The files lie in memory.
    explicit FuzzEditor(const std::vector<std::string>& args = {},
                        const std::map<std::string, std::string>& files = {});
    ~FuzzEditor();

    // Runs command loops on the queued input until it is used up or the
    // editor leaves (an exit hook cannot keep it).
    void run_keys();

    MemoryFileSystem files;
    FuzzTerminal term;
    Editor ed;
};

// Splits fuzz input into parts at a separator byte sequence.
std::vector<std::string_view> split_input(std::string_view data, std::string_view separator, size_t max_parts);

} // namespace kavro::fuzz
