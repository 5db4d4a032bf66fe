#pragma once
// A headless editor for one fuzz input, built as the tests build one but
// closed off: restricted, its files in memory, no programs, numeric
// arguments cut to a few hundred, and a budget of busy ticks (loop turns,
// procedure calls, line allocations) after which it is asked to leave, so
// that a slow but correct input ends well inside the fuzzer's time limit.
// It is asked to leave too when its text passes TEXT_LIMIT bytes (a hook
// that yanks before every key doubles the text each time).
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
constexpr long TICK_BUDGET = 20000;
constexpr size_t TEXT_LIMIT = 1 << 20;

// Whether the buffers hold more than TEXT_LIMIT bytes.
bool text_too_large(const Editor& ed);

// The property of UTF-8 text that every key keeps: each buffer is valid
// UTF-8 and each window's point stands at the start of a code point. It
// holds only while the text stays UTF-8 and no key quotes a byte in.
class Utf8Property {
public:
    // Aborts with a report when the editor broke the property. Each point
    // and the text around it are looked at every time, the text of all
    // buffers (up to FULL_CHECK_BYTES) every FULL_CHECK_KEYS keys, and all
    // of it at the end (whole): the text may grow large.
    void check(Editor& ed, const char* when, bool whole = false);
    bool on = false;

private:
    // The bytes of lp from `from` to `to` (at most its end); returns how many it looked at.
    size_t check_line(const Buffer* b, const Line* lp, const char* when, int32_t from = 0, int32_t to = INT32_MAX);
    void fail(const Buffer* b, const Line* lp, int32_t offset, const char* what, const char* when);
    int keys_ = 0;
};
constexpr int FULL_CHECK_KEYS = 64;
constexpr size_t FULL_CHECK_BYTES = 1 << 20;
constexpr int32_t NEAR_POINT_BYTES = 512;

class FuzzTerminal : public HeadlessTerminal {
public:
    FuzzTerminal(MemoryFileSystem& files, int cols, int rows) : HeadlessTerminal(cols, rows), files_(files) {}
    void busy_tick(int) override;
    int get_char() override;
    FileSystem* file_system() override { return &files_; }
    std::string full_path(const std::string& name) override { return files_.full_path(name); }
    bool file_readable(const std::string& name) override { return files_.files.count(name) != 0; }
    ServerProcesses* server_processes() override { return nullptr; } // no program ever runs
    Editor* editor = nullptr;
    long ticks = 0;
    Utf8Property utf8; // checked before each byte the editor reads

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

// What an input of the editor targets sets up before its keys. An input
// that begins with the byte 0xFF has a header of HEADER_SIZE bytes:
//   [0] 0xFF
//   [1] option bits: OPT_UTF8, OPT_HOOKS, OPT_EXTREMES (the other bits are free)
//   [2] [3] [4] the bodies of the read hook, the write hook, and one other
//       hook (its low two bits choose the buffer, buffer-exit, command or
//       wrap hook), as indexes into a table of procedures
//   [5] [6] [7] three settings of numeric variables to extreme values
// Any other input is keys only, in 8-bit text.
constexpr size_t HEADER_SIZE = 8;
constexpr uint8_t OPT_UTF8 = 0x01;
constexpr uint8_t OPT_HOOKS = 0x02;
constexpr uint8_t OPT_EXTREMES = 0x04;

struct InputHeader {
    uint8_t options = 0;
    uint8_t hooks[3] = {};
    uint8_t extremes[3] = {};
};

// Takes the header off the input, when it has one.
InputHeader take_header(std::string_view& data);
// Sets the hooks and variables the header asks for.
void apply_header(Editor& ed, const InputHeader& h);
// Keys as a UTF-8 run may take them: bytes outside UTF-8 and the keys that
// quote a byte in are dropped.
std::string utf8_keys(std::string_view data);

// Splits fuzz input into parts at a separator byte sequence.
std::vector<std::string_view> split_input(std::string_view data, std::string_view separator, size_t max_parts);

} // namespace kavro::fuzz
