#pragma once
// Editors that journal into one folder in memory: one edits a file and
// stops as a crash would, the next starts on the file and recovers.
#include <memory>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "app/startup.h"
#include "editor/keys.h"
#include "files/file_lock.h"
#include "files/file_test_support.h"
#include "files/journal.h"
#include "support/memory_journal_store.h"

namespace kavro::testing {

// One editor on a headless terminal with keys run as EditorTest runs them.
struct JournalSession {
    explicit JournalSession(MemoryJournalStore& store) : term(300, 24), ed(term, term)
    {
        term.attach(ed);
        ed.journal.store = &store;
        ed.journal.enabled = true;
    }
    // Ends as a killed editor ends as far as its journals go: they are closed and stay.
    ~JournalSession()
    {
        release_all_locks(ed);
        journal_close(ed);
    }
    void start(const std::vector<std::string>& args)
    {
        std::vector<const char*> argv{"kavro"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        editor_start(ed, static_cast<int>(argv.size()), argv.data());
    }
    void run(const std::string& keys)
    {
        term.keys(keys);
        loop();
    }
    void type(const std::string& text)
    {
        term.type(text);
        loop();
    }
    std::string text(const std::string& name = "")
    {
        Buffer* b = name.empty() ? ed.current_buffer() : find_buffer(ed, name, false, 0);
        return b ? buffer_text(b) : "";
    }
    Buffer* buffer() { return ed.current_buffer(); }
    std::string message() const { return term.message_line(); }

    HeadlessTerminal term;
    Editor ed;

private:
    void loop()
    {
        bool ran_out = false;
        term.on_exhausted = [this, &ran_out] {
            ran_out = true;
            ed.loop.exit_requested = true;
            return 7;
        };
        while (!ran_out) {
            command_loop(ed);
            ed.loop.exit_requested = false;
            if (!ran_out) {
                run_hook(ed, HOOK_EXIT);
                if (ed.vars.gflags & GFLAG_EXIT)
                    break;
            }
        }
        term.on_exhausted = nullptr;
    }
};

// The folder outlives the editors that write to it.
struct MemoryJournalFolder {
    MemoryJournalStore store;
};

class JournalTest : protected MemoryJournalFolder, public FileTest {
protected:
    JournalTest() : FileTest(false)
    {
        ed.journal.store = &store;
        ed.journal.enabled = true;
        write_bytes(path("other.txt"), "ins1\nins2\n");
    }

    // The fixture's editor, started on f.txt holding these bytes.
    void start_on(const std::string& bytes)
    {
        write_bytes(path("f.txt"), bytes);
        start({path("f.txt")});
    }
    // Another editor edits f.txt and stops as a crash would leave it: the
    // journal as written at its last wait for input. Its text.
    // idle_points: that many idle points of slice bytes each come before the keys.
    std::string edit_and_crash(const std::string& bytes, const std::string& keys, int idle_points = 0,
                               int64_t slice = 1)
    {
        store.files.clear();
        store.times.clear();
        write_bytes(path("f.txt"), bytes);
        JournalSession s(store);
        s.start({path("f.txt")});
        s.ed.journal.hash_slice = slice;
        for (int i = 0; i < idle_points; ++i)
            journal_idle(s.ed);
        s.run(keys);
        return s.text();
    }

    // The editor started after the crash; it answers the question as told.
    struct Restart : JournalSession {
        Restart(JournalTest& t, bool yes = true, bool without_asking = false,
                std::vector<std::string> args = {"f.txt"})
            : JournalSession(t.store)
        {
            term.answer(yes);
            ed.journal.recover_without_asking = without_asking;
            for (std::string& a : args)
                a = t.path(a);
            start(args);
        }
    };

    std::string journal_name() const { return journal_name_for_file(path("f.txt")); }
    std::string kept_name() const
    {
        std::string n = journal_name();
        return n.substr(0, n.size() - 3) + "." + store.now + ".kept";
    }
    static std::string without_last_line_end(std::string s)
    {
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }
};

} // namespace kavro::testing
