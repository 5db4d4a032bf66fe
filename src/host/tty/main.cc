// The kavro executable: the terminal host, or batch mode with --batch.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/command_loop.h"
#include "editor/editor.h"
#include "host/batch/batch_host.h"
#include "host/posix/block_pages.h"
#include "host/posix/exit_now.h"
#include "host/posix/ini.h"
#include "host/tty/host_options.h"
#include "host/tty/tty_terminal.h"

namespace {

// An encryption key given with -k would stay readable in the process list.
void hide_keys(int argc, char** argv)
{
    // Overwrites the arguments in place with their length unchanged: "-kabc" becomes "-kxxx".
    for (int i = 1; i < argc; ++i)
        if ((argv[i][0] == '-') && (argv[i][1] == 'k' || argv[i][1] == 'K'))
            for (char* p = argv[i] + 2; *p; ++p)
                *p = 'x';
}

int run_terminal(const kavro::HostOptions& options)
{
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs("kavro: not a terminal (use --batch)\n", stderr);
        return 2;
    }
    kavro::TtyTerminal tty(STDIN_FILENO, STDOUT_FILENO);
    tty.set_settings(kavro::IniFile::load(kavro::settings_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))));
    std::string error;
    if (!tty.start(error)) {
        std::fprintf(stderr, "kavro: %s\n", error.c_str());
        return 2;
    }
    int status;
    {
        // The terminal is declared outside this block and the pages ahead of the editor, because
        // the editor refers to both and has to be destroyed first.
        kavro::PosixBlockPages pages;
        kavro::Editor ed(tty, tty);
        ed.line_blocks.pages = &pages;
        tty.attach(ed);
        // An explicit --journal or --no-journal wins; -1 leaves the choice to the "Journal"
        // setting, which counts as on when absent.
        ed.journal.enabled = options.journal >= 0 ? options.journal == 1 : tty.profile_int("Journal", 1) != 0;
        ed.journal.recover_without_asking = options.recover;
        // The pointers lead into options.editor_args, which must stay unchanged while the editor
        // runs. The closing null is not part of the count passed on.
        std::vector<const char*> argv{"kavro"};
        for (const std::string& a : options.editor_args)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        status = kavro::editor_main(ed, static_cast<int>(argv.size()) - 1, argv.data());
        tty.stop();
        if (kavro::may_exit_now())
            kavro::exit_now(ed, status);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    kavro::HostOptions options = kavro::parse_host_options(argc, argv);
    // Must come after the parsing, which has copied the arguments: the editor gets the real key
    // from the copies.
    hide_keys(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "kavro: %s\n", options.error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kavro::usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(kavro::version_text().c_str(), stdout);
        return 0;
    }
    int status = options.batch ? kavro::run_batch(options) : run_terminal(options);
    // Keeps the low eight bits, all that a POSIX exit status passes on: -1 becomes 255.
    return status & 0xff;
}
