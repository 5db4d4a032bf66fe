// Bytes through the real batch terminal, as `kavro --batch` reads them from
// standard input: the terminal reads them from a pipe, draws the headless
// screen and leaves at the end of the input. The files lie in memory and
// the editor is restricted, with the caps of fuzz_editor.h. The first byte chooses the encoding (odd: UTF-8)
// and the screen's width, so that prompts and wide characters meet the
// right edge at many places.
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/command_loop.h"
#include "app/startup.h"
#include "display/display.h"
#include "editor/bindings.h"
#include "files/file_lock.h"
#include "host/batch/batch_host.h"
#include "support/fuzz_editor.h"
#include "support/memory_file_system.h"

namespace {

using namespace kavro;

class FuzzBatchTerminal : public BatchTerminal {
public:
    FuzzBatchTerminal(int cols, int in_fd) : BatchTerminal(cols, 24, in_fd)
    {
        use_process_environment = false;
        on_message = [](const std::string&) {};
        keep_last_screen = false;
    }
    void busy_tick(int) override
    {
        if (editor && ++ticks > fuzz::TICK_BUDGET && !editor->loop.exit_requested)
            request_exit(*editor, 0);
    }
    int get_char() override
    {
        if (editor && !editor->loop.exit_requested && fuzz::text_too_large(*editor))
            request_exit(*editor, 0);
        return BatchTerminal::get_char();
    }
    void error_box(Editor&, const std::string& message) override { error_boxes.push_back(message); }
    int ask_yes_no(Editor&, const std::string& question) override
    {
        questions.push_back(question);
        return 0;
    }
    std::string time_string() override { return "Tue Dec 22 12:00:00 2026"; }
    std::vector<std::string> fixed_search_dirs() override { return {}; }
    FileSystem* file_system() override { return &files; }
    std::string full_path(const std::string& name) override { return files.full_path(name); }
    bool file_readable(const std::string& name) override { return files.files.count(name) != 0; }

    fuzz::MemoryFileSystem files;
    Editor* editor = nullptr;
    long ticks = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 60000) // a pipe holds it whole
        return 0;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    const uint8_t first = data[0];
    if (::write(fds[1], data + 1, size - 1) != static_cast<ssize_t>(size - 1)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return 0;
    }
    ::close(fds[1]);
    {
        FuzzBatchTerminal term(20 + (first >> 1) % 100, fds[0]);
        term.files.files = {{"/work/a.txt", "line one\n\tline two \xc3\xa9\xe4\xb8\xad\n"}};
        Editor ed(term, term);
        term.attach_batch(ed);
        ed.store.utf8 = (first & 1) != 0;
        term.editor = &ed;
        term.run_programs = false;
        ed.loop.argument_limit = fuzz::ARGUMENT_LIMIT; // an argument of 10^9 inserts that many characters
        ed.files.file_system = &term.files;
        const char* argv[] = {"kavro", "-r", "a.txt", nullptr};
        editor_main(ed, 3, argv);
        release_all_locks(ed);
    }
    ::close(fds[0]);
    return 0;
}
