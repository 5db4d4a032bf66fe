/*
 * Feeds queued keys to an editor and reads its buffers back as text. Command loops run until the
 * terminal reports its input exhausted or the exit hook confirms an exit. After a confirmed exit,
 * exited_ keeps further loops from starting.
 */
#include "support/fixture.h"

#include "app/command_loop.h"
#include "app/startup.h"
#include "files/file_lock.h"

namespace kavro::testing {

std::string buffer_text(const Buffer* b)
{
    std::string out;
    for (const Line* lp = b->first_line(); lp != b->header; lp = lp->next) {
        // Lines "a" and "b" give "a\nb", with no newline at the end.
        if (lp != b->first_line())
            out += '\n';
        out.append(lp->text(), static_cast<size_t>(lp->used));
    }
    return out;
}

void EditorTest::init() { editor_init(ed); }

void EditorTest::TearDown() { release_all_locks(ed); }

void EditorTest::start(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"kavro"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    editor_start(ed, static_cast<int>(argv.size()), argv.data());
}

void EditorTest::run(const std::string& keys)
{
    term.keys(keys);
    run_loops();
}

void EditorTest::type(const std::string& text)
{
    term.type(text);
    run_loops();
}

void EditorTest::run_loops()
{
    if (exited_)
        return;
    bool ran_out = false;
    term.on_exhausted = [this, &ran_out] {
        // ran_out is false only on the first call, so on_input_end runs once per run.
        if (!ran_out && on_input_end)
            on_input_end();
        ran_out = true;
        ed.loop.exit_requested = true; // ends the loop without an exit request of the editor's own
        return 7;                      // ^G: whatever waits for a key gives up
    };
    for (;;) {
        command_loop(ed);
        if (ran_out) {
            ed.loop.exit_requested = false;
            break;
        }
        ed.loop.exit_requested = false;
        run_hook(ed, HOOK_EXIT);
        // With GFLAG_EXIT clear after the hook, the exit is refused and the loop takes the
        // remaining keys.
        if (ed.vars.gflags & GFLAG_EXIT) {
            ed.loop.exit_requested = true;
            exited_ = true;
            break;
        }
    }
    // The callback refers to the local ran_out, so it must not outlive this call.
    term.on_exhausted = nullptr;
}

std::string EditorTest::text(const std::string& buffer_name)
{
    Buffer* b = buffer_name.empty() ? ed.current_buffer() : buffer(buffer_name);
    // A buffer not found reads as "", just like an empty one.
    return b ? buffer_text(b) : std::string();
}

Buffer* EditorTest::buffer(const std::string& name) { return find_buffer(ed, name, false, 0); }

} // namespace kavro::testing
