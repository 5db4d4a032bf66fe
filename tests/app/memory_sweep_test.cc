// Memory running out, the way storage engines prove it: a scenario of
// replace-alls, undos, a redo, saves, a fill, a kill and a yank (one command a
// step, after moves) runs again and again, the Nth
// allocation failing in run N, for N = 1, 2, 3, ... until the scenario
// needs fewer. Whatever fails, every key leaves the text in a state the
// user could have seen (as before the key, or as the key makes it when
// memory suffices), undo goes back exactly through those states or says
// that it gave up the history, a save leaves the old file or the new one
// and no temporary file, nothing escapes, and the editor still answers.
#include "support/failing_allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/temp_dir.h"

namespace kavro::testing {
namespace {

namespace fs = std::filesystem;

enum StepKind { EDIT, UNDO, REDO, SAVE };
struct Step {
    StepKind kind;
    std::string keys;
};

// An editor of its own, as many times as the sweep needs.
struct Session : EditorTest {
    void TestBody() override {}
    using EditorTest::ed;
    using EditorTest::term;
    using EditorTest::message;
    using EditorTest::run;
    using EditorTest::start;
    using EditorTest::TearDown;
    using EditorTest::text;
};

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class MemorySweep {
public:
    MemorySweep(std::string text, std::vector<Step> steps)
        : dir_(make_temp_dir("kavro-memory-")), file_(dir_ / "text.txt"), text_(std::move(text)), steps_(std::move(steps))
    {
        write_file(file_, text_ + "\n");
        Session s;
        s.start({file_.string()});
        for (const Step& step : steps_) {
            std::string before = s.text();
            s.run(step.keys);
            clean_.emplace_back(before, s.text());
        }
        s.TearDown();
    }
    ~MemorySweep() { fs::remove_all(dir_); }

    // Runs the scenario with the nth allocation (and the burst - 1 after it)
    // failing; false when no allocation failed, so that the sweep is done.
    bool run(long n, long burst)
    {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        write_file(file_, text_ + "\n");
        Session s;
        s.start({file_.string()});
        s.ed.store.fail_alloc = failing_allocator::hook();
        std::vector<std::string> seen; // the undo model: the text before each undoable key
        std::vector<std::string> undone; // the redo model: the text before each undo
        std::string on_disk = read_file(file_);
        // A user who sees a key fail types no more of the keys meant for it
        // (the rest of its prompts); else they would be typed as text. The
        // keys stop between two keys, never inside one (after a prefix).
        long failures_at_step = 0;
        std::set<size_t> key_starts; // input left where a key begins
        s.term.before_read = [&] {
            if (failing_allocator::failures != failures_at_step && s.ed.loop.busy_level == -1 &&
                key_starts.count(s.term.pending_input()))
                s.term.drop_input();
        };
        failing_allocator::arm(n, burst);
        failing_allocator::paused = true; // only the keys count
        for (size_t i = 0; i < steps_.size(); ++i) {
            const Step& step = steps_[i];
            SCOPED_TRACE("keys " + step.keys);
            const std::string before = s.text();
            const long failures = failing_allocator::failures;
            const uint32_t epoch = s.ed.current_buffer()->undo_epoch;
            failures_at_step = failures;
            try {
                // The test's own work: the keys one by one, to know where each begins.
                std::istringstream tokens(step.keys);
                std::vector<size_t> starts;
                for (std::string token; tokens >> token;) {
                    const size_t at = s.term.pending_input();
                    s.term.keys(token);
                    const size_t bytes = s.term.pending_input() - at;
                    for (size_t k = 0; k < (bytes == token.size() ? bytes : 1); ++k)
                        starts.push_back(at + k); // a literal word is a key a character
                }
                key_starts.clear();
                for (size_t at : starts)
                    key_starts.insert(s.term.pending_input() - at);
                failing_allocator::paused = false;
                s.run("");
                failing_allocator::paused = true;
            } catch (...) {
                failing_allocator::disarm();
                ADD_FAILURE() << "an exception escaped";
                return false;
            }
            const bool failed_here = failing_allocator::failures != failures;
            const bool clean_so_far = failures == 0;
            if (failed_here)
                ++failed_keys_;
            const std::string after = s.text();
            const Buffer* b = s.ed.current_buffer();
            if (b->undo_epoch != epoch) {
                undone.clear();
                // The history was given up (and said so); what undo has
                // now is what came after.
                EXPECT_TRUE(failed_here) << "history lost without a failure";
                seen.clear();
            }
            switch (step.kind) {
            case EDIT:
                // Until a key fails, the text is as in the run without
                // failures, and the key must do all that it does there or
                // nothing. (After, a refused kill leaves nothing to yank.)
                if (after == before) {
                    EXPECT_TRUE(failed_here || !clean_so_far || clean_[i].first == clean_[i].second) << "the key did nothing";
                } else {
                    if (clean_so_far) {
                        EXPECT_EQ(after, clean_[i].second) << "half a command";
                    }
                    seen.push_back(before);
                    undone.clear();
                }
                break;
            case UNDO:
            case REDO: {
                // An undo goes back to the text before the newest undoable
                // key, a redo to the text before the newest undo; memory
                // running short may give up what can be redone.
                const bool undoing = step.kind == UNDO;
                std::vector<std::string>& from = undoing ? seen : undone;
                std::vector<std::string>& to = undoing ? undone : seen;
                if (after == before) {
                    if (undoing) {
                        EXPECT_TRUE(failed_here || seen.empty() || b->undo_count == 0) << "the undo did nothing";
                        if (failed_here && b->undo_epoch == epoch && !seen.empty()) {
                            // (Unless memory stayed too short to show it.)
                            EXPECT_TRUE(s.message() == "[OUT OF MEMORY]" || s.message().empty()) << s.message();
                        }
                    } else {
                        EXPECT_TRUE(undone.empty() || failing_allocator::failures > 0) << "the redo did nothing";
                        undone.clear();
                    }
                } else {
                    EXPECT_FALSE(from.empty()) << "nothing to go back to";
                    if (!from.empty()) {
                        EXPECT_EQ(after, from.back()) << "to a state the text never had";
                        from.pop_back();
                        to.push_back(before);
                    }
                }
                break;
            }
            case SAVE: {
                EXPECT_EQ(after, before);
                std::string now = read_file(file_);
                if (now != after + "\n") {
                    EXPECT_TRUE(failed_here && now == on_disk) << "the file holds neither text";
                }
                on_disk = now;
                for (const fs::directory_entry& e : fs::directory_iterator(dir_))
                    EXPECT_TRUE(e.path() == file_ || e.path().filename() == "_xlk") << "left behind: " << e.path();
                break;
            }
            }
            if (b->undo_count == 0) {
                // Memory running short gives up the oldest groups first.
                if (!seen.empty()) {
                    EXPECT_GT(failing_allocator::failures, 0) << "history lost without a failure";
                }
                seen.clear();
            }
            if (::testing::Test::HasFailure())
                break;
        }
        bool any = failing_allocator::failures > 0;
        failing_allocator::disarm();
        s.term.before_read = nullptr;
        // Still answering keys.
        s.run("M-> xyz");
        EXPECT_EQ(s.text().substr(s.text().size() - 3), "xyz");
        s.TearDown();
        return any;
    }

    int failed_keys() const { return failed_keys_; }

private:
    fs::path dir_;
    fs::path file_;
    std::string text_;
    std::vector<Step> steps_;
    std::vector<std::pair<std::string, std::string>> clean_; // each key's text before and after, no failures
    int failed_keys_ = 0;
};

const char* const TEXT = "The quick brown fox jumps over the lazy dog.\n"
                         "Another line, with an a and an o.\n"
                         "a e o\n"
                         "\n"
                         "fill me up and make this paragraph\n"
                         "into one line please";

const std::vector<Step> SCENARIO = {
    {EDIT, "M-< M-R e ESC E ESC"},
    {EDIT, "M-< M-R a ESC AA ESC"},
    {EDIT, "M-< M-R o ESC OOO ESC"},
    {UNDO, "^Z"},
    {UNDO, "^Z"},
    {REDO, "M-X redo RET"},
    {UNDO, "^Z"},
    {SAVE, "^X^S"},
    {EDIT, "M-< ^N ^N ^N ^N M-Q"},
    {EDIT, "M-< ^U 2 ^K"},
    {EDIT, "M-> ^Y"},
    {UNDO, "^Z"},
    {UNDO, "^Z"},
    {UNDO, "^Z"},
    {SAVE, "^X^S"},
    {EDIT, "M-< ^U 3 x"},
    {EDIT, "M-< M-. ^N ^N ^W"},
    {EDIT, "M-> RET"},
    {UNDO, "^Z"},
    {UNDO, "^Z"},
    {UNDO, "^Z"},
};

// The sweep for CI: every allocation of the scenario fails once, on its own.
TEST(MemorySweepTest, EveryAllocationOfTheScenarioMayFail)
{
    MemorySweep sweep(TEXT, SCENARIO);
    long n = 1;
    while (sweep.run(n, 1) && !::testing::Test::HasFailure())
        ++n;
    EXPECT_GT(n, 100); // the scenario allocates, so the sweep ran
    EXPECT_GT(sweep.failed_keys(), 0);
    std::printf("[ sweep ] %ld allocations, %d keys met a failure\n", n - 1, sweep.failed_keys());
}

// Failures in a row: memory stays short while the command gives up history
// to find some and while it is undone, which must then take none of its own.
TEST(MemorySweepTest, TwoAllocationsInARowMayFail)
{
    MemorySweep sweep(TEXT, SCENARIO);
    long n = 1;
    while (sweep.run(n, 2) && !::testing::Test::HasFailure())
        ++n;
    EXPECT_GT(n, 100);
    std::printf("[ sweep ] bursts of 2: %ld allocations, %d keys met a failure\n", n - 1, sweep.failed_keys());
}

// Memory running out part way through a replace-all: older history is
// given up first, a whole command at a time; when that is not enough, the
// command is refused whole and says so.
TEST(MemoryTest, AReplaceAllThatRunsOutOfMemoryIsRefusedWhole)
{
    fs::path dir = make_temp_dir("kavro-memory-");
    fs::path file = dir / "text.txt";
    write_file(file, "one two\nfour\nsix seven\nlong ago\n");
    {
        Session s;
        s.start({file.string()});
        s.run("M-< M-R e ESC E ESC");
        const std::string after_first = s.text();
        int lines = 0; // from the third grown line on, none can be had
        s.ed.store.fail_alloc = [&](size_t bytes) { return bytes < 100 && ++lines > 2; };
        s.run("M-< M-R o ESC OOO ESC");
        s.ed.store.fail_alloc = nullptr;
        EXPECT_EQ(s.text(), after_first);
        EXPECT_EQ(s.message(), "[OUT OF MEMORY]");
        EXPECT_TRUE(s.term.error_boxes.empty());
        // The first replace-all's group went to make room; what is left undoes nothing.
        EXPECT_EQ(undo_entries(s.ed.current_buffer()).size(), 1u);
        s.run("^Z");
        EXPECT_EQ(s.text(), after_first);
        // With memory the same replace-all works, and undoes exactly.
        s.run("M-< M-R o ESC OOO ESC");
        EXPECT_EQ(s.text(), "OOOnE twOOO\nfOOOur\nsix sEvEn\nlOOOng agOOO");
        s.run("^Z");
        EXPECT_EQ(s.text(), after_first);

        // Without undo the command still records its own changes, to be
        // refused whole; nothing of them is left to undo after it.
        s.ed.vars.undoflag = false;
        lines = 0;
        s.ed.store.fail_alloc = [&](size_t bytes) { return bytes < 100 && ++lines > 1; };
        s.run("M-< M-R o ESC 0123456789012345678901234 ESC");
        s.ed.store.fail_alloc = nullptr;
        EXPECT_EQ(s.text(), after_first);
        EXPECT_EQ(s.message(), "[OUT OF MEMORY]");
        EXPECT_TRUE(undo_entries(s.ed.current_buffer()).empty());
        s.run("M-< M-R o ESC 0 ESC");
        EXPECT_EQ(s.text().substr(0, s.text().find('\n')), "0nE tw0");
        EXPECT_TRUE(undo_entries(s.ed.current_buffer()).empty());
        s.ed.vars.undoflag = true;
        s.run("^Z");
        EXPECT_EQ(s.text().substr(0, s.text().find('\n')), "0nE tw0"); // nothing recorded to undo
        s.TearDown();
    }
    fs::remove_all(dir);
}

// Longer bursts, up to every allocation from N to the scenario's end:
// an undo that finds no memory for its playback, its record or its
// rollback goes back whole, and one that finds it works exactly.
TEST(MemorySweepTest, LongerBurstsMayFail)
{
    for (long burst : {3L, 5L, 10L, 40L, 1000000L}) {
        SCOPED_TRACE("bursts of " + std::to_string(burst));
        MemorySweep sweep(TEXT, SCENARIO);
        long n = 1;
        while (sweep.run(n, burst) && !::testing::Test::HasFailure())
            ++n;
        if (::testing::Test::HasFailure())
            break;
        EXPECT_GT(n, 100);
        std::printf("[ sweep ] bursts of %ld: %ld allocations, %d keys met a failure\n", burst, n - 1, sweep.failed_keys());
    }
}

// Widening numbers the entries of both histories anew, which takes
// memory: when none can be had, both go, and the message says so; they are
// never left half renumbered, nor each in the other's place.
TEST(MemoryTest, WideningWithoutMemoryGivesUpTheHistoriesWhole)
{
    fs::path dir = make_temp_dir("kavro-memory-");
    fs::path file = dir / "text.txt";
    write_file(file, "one\ntwo\nthree\nfour\n");
    bool failed = true;
    for (long n = 1; failed && !::testing::Test::HasFailure(); ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        Session s;
        s.start({file.string()});
        // Narrowed to "two" and "three": x typed, y typed and undone.
        s.run("M-< ^N M-. ^N ^N ^X< M-< x ^N y ^Z");
        ASSERT_EQ(s.text(), "xtwo\nthree");
        failing_allocator::arm(n);
        s.run("^X>");
        failed = failing_allocator::failures > 0;
        failing_allocator::disarm();
        EXPECT_EQ(s.text(), "one\nxtwo\nthree\nfour");
        const Buffer* b = s.ed.current_buffer();
        if (b->undo_count == 0) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(b->redo_count, 0);
            EXPECT_EQ(s.message(), "[Buffer is widened; OUT OF MEMORY, undo history given up]");
        } else {
            // Both histories name the lines where they now are.
            s.run("M-X redo RET");
            EXPECT_EQ(s.text(), "one\nxtwo\ntyhree\nfour");
            s.run("^Z ^Z");
            EXPECT_EQ(s.text(), "one\ntwo\nthree\nfour");
        }
        s.TearDown();
    }
    fs::remove_all(dir);
}

// The longer sweep, run by hand: KAVRO_MEMORY_SWEEP=<burst> runs the
// scenario on a text eight times as long, failing that many allocations
// in a row from each N (1: each on its own).
TEST(MemorySweepTest, LongerSweep)
{
    const char* burst = std::getenv("KAVRO_MEMORY_SWEEP");
    if (!burst)
        GTEST_SKIP() << "set KAVRO_MEMORY_SWEEP to the length of the bursts";
    std::string text = TEXT;
    for (int i = 0; i < 3; ++i)
        text += "\n\n" + text;
    MemorySweep sweep(text, SCENARIO);
    long n = 1;
    while (sweep.run(n, std::atol(burst)) && !::testing::Test::HasFailure())
        ++n;
    std::printf("[ sweep ] bursts of %s: %ld allocations, %d keys met a failure\n", burst, n - 1, sweep.failed_keys());
}

} // namespace
} // namespace kavro::testing
