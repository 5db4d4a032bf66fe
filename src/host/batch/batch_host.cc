#include "host/batch/batch_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/command_loop.h"
#include "display/display.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "files/journal.h"
#include "lsp/client.h"
#include "host/posix/block_pages.h"
#include "host/posix/exit_now.h"
#include "host/posix/posix_journal_store.h"
#include "host/tty/host_info.h"
#include "text/chars.h"

namespace kavro {

int modified_buffer_count(const Editor& ed)
{
    int n = 0;
    for (const Buffer* b = ed.store.buffer_list; b; b = b->next)
        if ((b->flags & BUF_CHANGED) && !(b->flags & BUF_HIDDEN))
            ++n;
    return n;
}

BatchTerminal::BatchTerminal(int cols, int rows, int in_fd) : HeadlessTerminal(cols, rows), in_fd_(in_fd)
{
    use_process_environment = true;
    // Progress reports are passing states of the message line, not results.
    on_message = [this](const std::string& line) {
        if (!ed_ || !ed_->msg.progress)
            std::fprintf(stderr, "%s\n", line.c_str());
    };
    on_exhausted = [this] { return leave_at_end_of_input(); };
}

void BatchTerminal::attach_batch(Editor& ed)
{
    attach(ed);
    ed_ = &ed;
    // Text is UTF-8 where the locale is.
    ed.store.utf8 = locale_is_utf8() && unicode_available();
    decoder_.set_utf8(locale_is_utf8());
}

bool BatchTerminal::read_input(std::string& bytes)
{
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(in_fd_, buf, sizeof buf);
        if (n > 0) {
            bytes.assign(buf, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool BatchTerminal::refill()
{
    if (terminal_keys)
        return refill_decoded();
    if (input_ended_)
        return false;
    std::string bytes;
    if (!read_input(bytes)) {
        input_ended_ = true;
        return false;
    }
    // A NUL byte is the key ^@, in the three-code form of the terminal host.
    std::string keys;
    for (char c : bytes) {
        if (c == '\0')
            keys.append(2, '\0');
        keys += c;
    }
    raw(keys);
    return true;
}

// Events are taken one at a time, each once the keys before it have been
// read, as they would come from a terminal while the editor waits: a paste
// at a command goes into the buffer, the wheel scrolls when nothing waits.
bool BatchTerminal::refill_decoded()
{
    for (;;) {
        while (!events_.empty()) {
            InputEvent e = std::move(events_.front());
            events_.pop_front();
            std::string keys;
            shapes_.take(ed_, e, keys, false);
            if (!keys.empty()) {
                raw(keys);
                return true;
            }
        }
        if (input_ended_)
            return false;
        std::string bytes;
        bool more = read_input(bytes);
        if (more)
            decoder_.feed(bytes);
        else
            input_ended_ = true;
        // At the end of the input an unfinished sequence is the keys it stands for.
        for (InputEvent& e : decode_for_editor(ed_, decoder_, !more))
            events_.push_back(std::move(e));
    }
}

// The end of input leaves as exit-kavro with an argument does, without
// asking; unsaved changes make the status 1.
int BatchTerminal::leave_at_end_of_input()
{
    if (ed_ && !ed_->loop.exit_requested) {
        int unsaved = modified_buffer_count(*ed_);
        if (unsaved > 0 && !reported_unsaved_) {
            reported_unsaved_ = true;
            std::fprintf(stderr, "kavro: %d modified buffers not saved\n", unsaved);
        }
        CommandFunction exit_command = find_command("exit-kavro");
        if (exit_command)
            exit_command(*ed_, true, unsaved > 0 ? 1 : 0);
        else
            request_exit(*ed_, unsaved > 0 ? 1 : 0);
    }
    return 7; // ^G: whatever still waits for a key gives up
}

int BatchTerminal::get_char()
{
    // Before each key the display is brought up to date, as an interactive host does before it waits.
    if (ed_) {
        // What language servers sent, and the changes for them. Nothing is
        // shown here: a buffer goes to a server when a command asks for one,
        // and a run that asks for none starts none.
        lsp_idle(*ed_, false);
        syntax_idle(*ed_); // a slice of the exact colours of rows drawn from a guess
        if (ed_->display.update_pending)
            update_display(*ed_, 1);
    }
    if (input_exhausted()) {
        if (ed_) {
            journal_idle(*ed_); // about to wait for more input
            while (syntax_idle(*ed_)) {
            }
            if (ed_->display.update_pending)
                update_display(*ed_, 1);
        }
        refill();
    }
    return HeadlessTerminal::get_char();
}

void BatchTerminal::flush()
{
    HeadlessTerminal::flush();
    if (keep_last_screen && (!ed_ || !ed_->loop.exit_requested))
        last_screen_ = screen_rows();
}

bool BatchTerminal::answer(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    if (input_exhausted() && !refill())
        return false; // no at the end of input
    int c = HeadlessTerminal::get_char();
    return c == 'y' || c == 'Y';
}

int BatchTerminal::ask_yes_no(Editor&, const std::string& question)
{
    questions.push_back(question);
    return answer(question + " ? (y/n)") ? 1 : 0;
}

void BatchTerminal::error_box(Editor&, const std::string& message)
{
    size_t from = message.find_first_not_of('%');
    std::string text = from == std::string::npos ? std::string() : message.substr(from);
    error_boxes.push_back(text);
    if (answer(text + " - Abort ? (y/n)"))
        std::exit(255); // exit status -1
}

std::string BatchTerminal::time_string() { return local_time_string(); }

std::vector<std::string> BatchTerminal::fixed_search_dirs() { return default_search_dirs(installed_dirs_); }

int run_batch(const HostOptions& options)
{
    BatchTerminal term(options.cols, options.rows, STDIN_FILENO);
    term.keep_last_screen = options.dump_screen;
    term.terminal_keys = options.terminal_keys;
    term.settings = IniFile::load(settings_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
    PosixJournalStore journal(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    PosixBlockPages pages;
    Editor ed(term, term);
    ed.line_blocks.pages = &pages;
    term.attach_batch(ed);
    // Batch runs keep no journal unless asked for one.
    ed.journal.store = &journal;
    ed.journal.enabled = options.journal == 1 || (options.journal < 0 && options.recover);
    ed.journal.recover_without_asking = options.recover;
    std::vector<const char*> argv{"kavro"};
    for (const std::string& a : options.editor_args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int status = editor_main(ed, static_cast<int>(argv.size()) - 1, argv.data());
    // A script must see that its start-up file failed.
    if (ed.loop.startup_failed && status == 0)
        status = 1;
    // So must a write that failed, even of a buffer that was unchanged.
    if (!ed.files.failed_writes.empty() && status == 0)
        status = 1;
    if (options.dump_screen)
        for (const std::string& row : term.last_screen())
            std::printf("%s\n", row.c_str());
    std::fflush(stdout);
    if (may_exit_now())
        exit_now(ed, status);
    return status;
}

} // namespace kavro
