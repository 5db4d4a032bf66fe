/*
 * Builds an editor on an in-memory terminal and file system, restricts it and drives it through
 * queued keys. The constructor links terminal, files and editor before startup runs, and busy_tick
 * uses that link to ask the editor to leave once its budget is spent.
 */
#include "support/fuzz_editor.h"

#include "app/command_loop.h"
#include "app/startup.h"
#include "display/display.h"
#include "editor/bindings.h"
#include "editor/keys.h"
#include "files/file_lock.h"

namespace kavro::fuzz {

void FuzzTerminal::busy_tick(int)
{
    // Ticks that come before the constructor has set editor are not counted. After a request,
    // another is made only if exit_requested has been cleared since.
    if (editor && ++ticks > TICK_BUDGET && !editor->loop.exit_requested)
        request_exit(*editor, 0);
}

FuzzEditor::FuzzEditor(const std::vector<std::string>& args, const std::map<std::string, std::string>& initial)
    : term(files, 80, 24), ed(term, term)
{
    files.files = initial;
    term.attach(ed);
    term.editor = &ed;
    term.run_programs = false;
    ed.files.file_system = &files;
    if (args.empty()) {
        editor_init(ed);
    } else {
        std::vector<const char*> argv{"kavro"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        editor_start(ed, static_cast<int>(argv.size()), argv.data());
    }
    ed.loop.restricted = true;
    ed.loop.argument_limit = ARGUMENT_LIMIT;
    update_display(ed, 1);
}

FuzzEditor::~FuzzEditor() { release_all_locks(ed); }

void FuzzEditor::run_keys()
{
    // Past the input the terminal asks the editor to leave and gives ^G.
    while (!term.input_exhausted() && !ed.loop.exit_requested) {
        command_loop(ed);
        if (ed.loop.exit_requested)
            break;
    }
}

std::vector<std::string_view> split_input(std::string_view data, std::string_view separator, size_t max_parts)
{
    std::vector<std::string_view> parts;
    // With max_parts 4 at most three cuts are made, so the last part keeps further separators.
    // Empty data gives one empty part.
    while (parts.size() + 1 < max_parts) {
        size_t at = data.find(separator);
        if (at == std::string_view::npos)
            break;
        parts.push_back(data.substr(0, at));
        data.remove_prefix(at + separator.size());
    }
    parts.push_back(data);
    return parts;
}

} // namespace kavro::fuzz
