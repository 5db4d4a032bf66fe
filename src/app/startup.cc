#include "app/command_loop.h"
#include "app/startup.h"
#include "display/display.h"

#include "files/file_names.h"

#include <cstdlib>

#include "app/default_bindings.h"
#include "display/screens.h"
#include "editor/editor.h"
#include "files/crypt.h"
#include "files/file_commands.h"
#include "files/file_lock.h"
#include "files/journal.h"
#include "macro/exec.h"
#include "macro/startup_files.h"
#include "text/encoding.h"

namespace kavro {

namespace {

int number_option(const char* value) { return std::atoi(value); }

// What the arguments have set so far. view, crypt and crypt_key act on the files named after them,
// while the goto, position and search values wait for finish_start.
struct CommandLine {
    bool view = false;
    bool crypt = false;
    std::string crypt_key;
    bool run_error_file = false;
    bool goto_given = false;
    int goto_line = 1;
    bool position_given = false;
    int position = 1;
    bool search_given = false;
    bool startup_done = false;
    Buffer* first_file = nullptr;
};

// Runs a start-up file, noting a failure for the exit status of a script.
Status run_startup(Editor& ed, const std::string& name, bool trusted_only = false)
{
    Status s = run_startup_file(ed, name, trusted_only);
    if (s != Status::True)
        ed.loop.startup_failed = true;
    return s;
}

void process_arguments(Editor& ed, int argc, const char* const* argv, CommandLine& cl)
{
    // Once a start-up file has asked to leave, nothing more is run or read.
    for (int i = 1; i < argc && !ed.loop.exit_requested; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (arg == " ")
            continue;
        if (arg.size() >= 1 && arg[0] == '@') {
            // Only a start-up file that succeeds counts as the start-up; after a failure
            // finish_start still runs the default one.
            if (run_startup(ed, arg.substr(1)) == Status::True)
                cl.startup_done = true;
            continue;
        }
        if (arg.size() >= 1 && arg[0] == '+') {
            cl.goto_given = true;
            cl.goto_line = number_option(arg.c_str() + 1);
            continue;
        }
        if (arg.size() >= 1 && arg[0] == '-') {
            // The value is joined to its letter: "-g12" gives "12", and "-g" alone gives an empty
            // value.
            const char* value = arg.size() > 2 ? arg.c_str() + 2 : "";
            // Setting bit 0x20 folds capitals to small letters, so 'G' (0x47) becomes 'g' (0x67).
            // A lone "-" gives 0 and ends in the default case.
            switch (arg.size() > 1 ? arg[1] | 0x20 : 0) {
            case 'c': cl.view = false; break;
            case 'v': cl.view = true; break;
            case 'e': cl.run_error_file = true; break;
            case 'g':
                cl.goto_given = true;
                cl.goto_line = number_option(value);
                break;
            case 'p':
                cl.position_given = true;
                cl.position = number_option(value);
                break;
            case 'i': {
                std::string name = std::string(value).substr(0, 16);
                if (i + 1 >= argc)
                    break; // no value to take: ignored
                // The name is joined to the option but the value is the next argument. That
                // argument is skipped only if the variable was set; otherwise the loop goes on to
                // treat it as an argument of its own.
                if (set_variable_by_name(ed, name, argv[i + 1] ? argv[i + 1] : ""))
                    ++i;
                else
                    message_write(ed, "%%No such variable as '%s'", name.c_str());
                break;
            }
            case 'k':
                cl.crypt = true;
                cl.crypt_key = value;
                break;
            case 'r': ed.loop.restricted = true; break;
            case 's':
                cl.search_given = true;
                ed.search.pattern = std::string(value).substr(0, 128); // (its tables are prepared here)
                break;
            default: break; // an unknown option letter is ignored
            }
            continue;
        }
        // Computed anew for each file, so "-v a -c b" opens a in view mode and b without it.
        uint32_t modes = (cl.view ? MODE_VIEW : 0) | (cl.crypt ? MODE_CRYPT : 0);
        Buffer* b = create_file_buffer(ed, arg, modes);
        if (b && cl.crypt)
            set_buffer_key(ed, b, cl.crypt_key);
        if (b && !cl.first_file)
            cl.first_file = b;
    }
}

// A name that is not found gives False, just like a command that fails, so callers need a single
// test.
Status run_command(Editor& ed, const char* name, bool f, int n)
{
    CommandFunction fn = find_command(name);
    return fn ? fn(ed, f, n) : Status::False;
}

void finish_start(Editor& ed, CommandLine& cl)
{
    if (cl.run_error_file && !ed.loop.exit_requested && run_startup(ed, "error.cmd") == Status::True)
        cl.startup_done = true;
    if (!cl.startup_done && !ed.loop.exit_requested)
        run_startup(ed, "kavro.rc", true);
    // Leaving was asked for: the files named are not read (nor locked).
    if (ed.loop.exit_requested)
        return;

    Buffer* main_buffer = find_buffer(ed, "main", false, 0);
    if (cl.first_file && (ed.vars.gflags & GFLAG_FIRST_FILE)) {
        switch_to_buffer(ed, cl.first_file);
        cl.first_file->modes |= ed.store.global_modes;
        update_display(ed, 1);
        std::string last = ed.vars.lastmesg;
        ed.msg.repeat = true; // the update cleared it: shown again, not written again
        message_write(ed, "%s", last.c_str());
        ed.msg.repeat = false;
        if (main_buffer)
            delete_buffer_record(ed, main_buffer);
    } else if (main_buffer) {
        main_buffer->modes |= ed.store.global_modes;
        journal_offer_buffer(ed, main_buffer);
        // The first redraw clears the screen: it comes now, so that it does
        // not erase what start-up says on the message line.
        std::string last = ed.vars.lastmesg;
        update_display(ed, 1);
        if (!last.empty())
            message_write(ed, "%s", last.c_str());
    }

    if (cl.goto_given || cl.position_given) {
        if (cl.search_given) {
            update_display(ed, 0);
            message_write(ed, "[Can not search and goto at the same time!]");
            return;
        }
        Status s = run_command(ed, "goto-line", true, cl.goto_line);
        if (s == Status::True && cl.position_given)
            s = run_command(ed, "forward-character", true, cl.position - 1);
        if (s != Status::True) {
            update_display(ed, 0);
            message_write(ed, "[Bogus goto argument]");
        }
    } else if (cl.search_given) {
        if (run_command(ed, "hunt-forward", false, 1) != Status::True)
            update_display(ed, 0);
    }
}

} // namespace

Buffer* create_file_buffer(Editor& ed, const std::string& file_name, uint32_t modes)
{
    // A path too long for the name field is refused: a cut path names another file.
    std::string path = ed.host.full_path(file_name);
    if (!file_name_fits(ed, path))
        return nullptr;
    Buffer* b = new_file_buffer(ed, file_name);
    if (!b)
        return nullptr;
    b->file_name = path;
    b->active = 0;
    ed.files.named_files.push_back(path);
    b->modes |= modes;
    return b;
}

bool editor_init(Editor& ed)
{
    TextStore& ts = ed.store;
    ed.loop.exit_requested = false;

    CommandFunction wrap = find_command("wrap-word");
    for (int h = 0; h < NUM_HOOKS; ++h)
        ed.bindings.hooks[static_cast<size_t>(h)] = KeyBinding{0, BIND_COMMAND, nop, nullptr};
    ed.bindings.hooks[HOOK_WRAP] = wrap ? KeyBinding{0, BIND_COMMAND, wrap, nullptr} : KeyBinding{};
    load_default_bindings(ed);

    // The host chose the encoding: the buffers take it.
    ts.default_utf8 = ts.utf8;
    Buffer* main_buffer = find_buffer(ed, "main", true, 0);
    Buffer* list = find_buffer(ed, "[Buffers]", true, BUF_HIDDEN);
    find_buffer(ed, "[Screens]", true, BUF_HIDDEN);
    find_buffer(ed, "[Undos]", true, BUF_HIDDEN);
    if (!main_buffer || !list) {
        request_exit(ed, 1);
        return false;
    }
    ts.current_buffer = main_buffer;
    take_encoding(ts, main_buffer);
    if (!create_screen(ed, "MAIN", main_buffer)) {
        request_exit(ed, 1);
        return false;
    }
    // The abbreviation, macro-variable and search state start from their
    // defaults as the editor is built; the case tables are filled afresh.
    init_case_tables(ts);
    return true;
}

void editor_start(Editor& ed, int argc, const char* const* argv)
{
    if (!editor_init(ed))
        return;
    CommandLine cl;
    process_arguments(ed, argc, argv, cl);
    finish_start(ed, cl);
}

int editor_run(Editor& ed)
{
    for (;;) {
        int status = command_loop(ed);
        ed.loop.exit_requested = false;
        run_transaction(ed, [&] { return run_hook(ed, HOOK_EXIT); });
        if (ed.vars.gflags & GFLAG_EXIT) {
            ed.loop.exit_requested = true;
            // Locks taken after exit-kavro released them (by an exit hook,
            // say) go too; one that cannot be released is a failure.
            if (!ed.files.lock_table.empty() && release_all_locks(ed) != Status::True && status == 0)
                status = 1;
            try {
                display_shutdown(ed);
            } catch (const std::bad_alloc&) {
                // The last screen is not drawn; the editor ends all the same.
            }
            return status;
        }
    }
}

int editor_main(Editor& ed, int argc, const char* const* argv)
{
    // Memory running out while starting leaves the editor with what it
    // could read, and says so; a script sees the failure in the status.
    try {
        editor_start(ed, argc, argv);
    } catch (const std::bad_alloc&) {
        message_write(ed, "[OUT OF MEMORY]");
        ed.loop.startup_failed = true;
    }
    return editor_run(ed);
}

} // namespace kavro
