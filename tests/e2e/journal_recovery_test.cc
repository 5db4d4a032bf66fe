// The real kavro killed with SIGKILL in the middle of editing, started
// again on the file: the journal gives back every character typed.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "e2e/pty_harness.h"
#include "files/journal.h"

namespace kavro::e2e {
namespace {

class JournalRecovery : public ::testing::Test {
protected:
    std::shared_ptr<PtySession> start(const std::vector<std::string>& args)
    {
        auto s = std::make_shared<PtySession>(args, 24, 80, dir.path(), test_environment(dir.path()));
        EXPECT_TRUE(s->running());
        return s;
    }
    // Each editor journals under its own name, which holds its process id.
    std::string journal_path(const PtySession& s) const
    {
        return dir.path() + "/.local/state/kavro/" + journal_name_for_file(dir.file("notes.txt"), std::to_string(s.pid()));
    }
    // Waits until the journal holds the byte (the editor writes it when it waits for input).
    bool wait_journal_has(const PtySession& s, char c, int guard_ms = 30000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guard_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(journal_path(s), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            if (bytes.find(c) != std::string::npos)
                return true;
            ::usleep(10000);
        }
        return false;
    }
    // Waits until the journal is gone (the message of a save can show before the save is over).
    bool wait_journal_gone(const PtySession& s, int guard_ms = 30000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guard_ms);
        while (std::filesystem::exists(journal_path(s))) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            ::usleep(10000);
        }
        return true;
    }
    TempDir dir;
};

TEST_F(JournalRecovery, AKilledEditorsTypingIsRecoveredAndASaveLeavesNoJournal)
{
    dir.write("notes.txt", "first line\n");
    {
        auto s = start({"notes.txt"});
        ASSERT_TRUE(s->wait_text("first line")) << s->screen.text();
        s->send("hello world~"); // '~' is in no path, so it shows the last key reached the journal
        ASSERT_TRUE(s->wait_text("hello world~first line")) << s->screen.text();
        ASSERT_TRUE(wait_journal_has(*s, '~'));
        ::kill(s->pid(), SIGKILL);
        s->wait_exit();
        struct stat st {};
        ASSERT_EQ(::stat(journal_path(*s).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(dir.read("notes.txt"), "first line\n");

    auto s = start({"notes.txt"});
    // The killed editor's lock is still there: take the file over.
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.contains("Recover unsaved") || m.contains("overide"); }))
        << s->screen.text();
    if (s->screen.contains("overide")) {
        s->send("y");
        ASSERT_TRUE(s->wait_text("Recover unsaved changes from")) << s->screen.text();
    }
    s->send("y");
    ASSERT_TRUE(s->wait_text("hello world~first line")) << s->screen.text();
    s->send("\x18\x13"); // save-file
    ASSERT_TRUE(s->wait_text("[Wrote 1 line]")) << s->screen.text();
    EXPECT_TRUE(wait_journal_gone(*s));
    EXPECT_EQ(dir.read("notes.txt"), "hello world~first line\n");
    s->send("\x18\x03");
    int status = s->wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/.local/state/kavro")) << "no journal is left";
}

TEST_F(JournalRecovery, RecoverOptionReplaysWithoutAsking)
{
    dir.write("notes.txt", "first line\n");
    {
        auto s = start({"notes.txt"});
        ASSERT_TRUE(s->wait_text("first line")) << s->screen.text();
        s->send("abc~");
        ASSERT_TRUE(wait_journal_has(*s, '~'));
        ::kill(s->pid(), SIGKILL);
        s->wait_exit();
    }
    auto s = start({"-R", "notes.txt"});
    ASSERT_TRUE(s->wait_for([](const ScreenModel& m) { return m.contains("abc~first line") || m.contains("overide"); }))
        << s->screen.text();
    if (s->screen.contains("overide"))
        s->send("y");
    ASSERT_TRUE(s->wait_text("abc~first line")) << s->screen.text();
    EXPECT_FALSE(s->screen.contains("Recover unsaved"));
}

// Two real editors on one file, both killed: each had its own journal,
// the one still running was never offered to the other, and afterwards
// one editor's text comes back whole while the other's is kept, and
// recover-journal brings it back beside the file.
TEST_F(JournalRecovery, TwoKilledEditorsOnOneFileEachComeBackWhole)
{
    dir.write("notes.txt", "original\n");
    auto a = start({"notes.txt"});
    ASSERT_TRUE(a->wait_text("original")) << a->screen.text();
    a->send("AAA~");
    ASSERT_TRUE(wait_journal_has(*a, '~'));
    auto b = start({"notes.txt"});
    ASSERT_TRUE(b->wait_text("overide")) << b->screen.text(); // A's lock: A still runs
    b->send("y");
    ASSERT_TRUE(b->wait_text("original")) << b->screen.text();
    EXPECT_FALSE(b->screen.contains("Recover unsaved")) << "A's live journal is never offered";
    b->send("BBB~");
    ASSERT_TRUE(b->wait_text("BBB~original")) << b->screen.text();
    ASSERT_TRUE(wait_journal_has(*b, '~'));
    for (auto* s : {&a, &b}) {
        ::kill((*s)->pid(), SIGKILL);
        (*s)->wait_exit();
    }

    auto c = start({"notes.txt"});
    // A's lock is stale now: taken over without a question.
    ASSERT_TRUE(c->wait_text("Recover unsaved changes from")) << c->screen.text();
    c->send("y");
    ASSERT_TRUE(c->wait_for([](const ScreenModel& m) { return m.contains("AAA~original") || m.contains("BBB~original"); }))
        << c->screen.text();
    bool got_a = c->screen.contains("AAA~original");
    EXPECT_FALSE(c->screen.contains("AAA~BBB") || c->screen.contains("BBB~AAA")) << "never a mix";
    std::string kept;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/.local/state/kavro"))
        if (e.path().extension() == ".kept")
            kept = e.path().filename().string();
    ASSERT_FALSE(kept.empty()) << "the other editor's changes are kept";
    c->send("\x1bxrecover-journal\r" + kept + "\r");
    std::string other = got_a ? "BBB~original" : "AAA~original";
    ASSERT_TRUE(c->wait_text(other)) << c->screen.text();
    EXPECT_TRUE(c->wait_text("notes.txt.recovered")) << c->screen.text();
    EXPECT_EQ(dir.read("notes.txt"), "original\n");
}

} // namespace
} // namespace kavro::e2e
