// The journal of unsaved changes: what it records replays to exactly the
// text that was there, and its life beside reading, saving and leaving.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/startup.h"
#include "editor/editor.h"
#include "files/file_lock.h"
#include "files/journal.h"
#include "files/journal_test_support.h"

namespace kavro::testing {
namespace {

uint64_t read_le(const std::string& s, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t{static_cast<unsigned char>(s[at + static_cast<size_t>(i)])} << (8 * i);
    return v;
}

void write_le(std::string& s, size_t at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// The check of a journal's frame, as the journal computes it.
uint64_t frame_hash(const std::string& payload)
{
    constexpr uint64_t K1 = 0x9E3779B97F4A7C15ull;
    constexpr uint64_t K2 = 0xC2B2AE3D27D4EB4Full;
    const char* p = payload.data();
    size_t n = payload.size();
    uint64_t h = n * K1;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * K1;
        h ^= h >> 31;
    }
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w ^ (uint64_t{n} << 56)) * K2;
    h ^= h >> 33;
    h *= K2;
    return h ^ (h >> 29);
}

TEST_F(JournalTest, EveryKindOfChangeReplaysToTheSameText)
{
    struct Case {
        const char* what;
        const char* file;
        std::string keys;
    };
    std::string insert_other = "^X^I " + path("other.txt") + " RET";
    std::string runs; // more runs on a line than a byte counts, each the same bytes
    for (int line = 0; line < 3; ++line) {
        for (int k = 0; k < 200; ++k)
            runs += "xa ";
        runs += "\n";
    }
    const Case cases[] = {
        {"typing and line ends", "abc\ndef\n", "hello RET world RET"},
        {"deleting both ways and over line ends", "abc\ndef\nghi\n", "^F ^D ^D ^D ^D ^N ^H ^H ^H"},
        {"killing and yanking lines", "one\ntwo\nthree\n", "^K ^K ^N ^Y ^Y ^Y"},
        {"typing on the end of the buffer", "abc\n", "M-> tail RET more"},
        {"repeated characters", "abc\n", "^U 5 x ^U 3 RET"},
        {"a quoted carriage return stays a character", "abc\n", "^F ^Q ^M ^Q ^J"},
        {"transposing and changing case", "hello world\n", "^F ^F ^T M-U ^A M-. ^E ^X^U"},
        {"replacing all", "a b a b a\nb a\n", "M-R a ESC xyz ESC"},
        {"replacing all by as much", "the other then\nathe bthec\nno\n", "M-R the ESC THE ESC M-< M-R TH ESC th ESC"},
        {"replacing all by as much, many times a line", runs.c_str(), "M-R xa ESC yb ESC M-< M-R b ESC Q ESC"},
        {"filling a paragraph in the middle", "aaa bbb\nccc ddd eee\n\nlast\n", "M-Q"},
        {"filling the last paragraph", "x\n\naaa bbb\nccc ddd eee fff", "M-> M-Q"},
        {"narrowing, editing and widening", "1\n2\n3\n4\n5\n", "^N ^N M-. ^N ^X< inner RET ^X> M-> end"},
        {"undoing", "abc\n", "xyz ^K ^Z"},
        {"inserting a file", "abc\ndef\n", "^N " + insert_other + " " + insert_other + " M-> " + insert_other},
        {"emptying the whole buffer", "abc\ndef", "^K ^K ^K ^K ^K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = edit_and_crash(c.file, c.keys);
        ASSERT_NE(text, without_last_line_end(c.file)) << "the keys changed nothing";
        Restart after(*this);
        EXPECT_EQ(after.text(), text);
        EXPECT_EQ(after.term.questions.size(), 1u);
        EXPECT_NE(after.message().find("[Recovered"), std::string::npos) << after.message();
    }
}

// The hash of the file's text is taken a slice at a time at the idle
// points after it is read; whether none, some or all of it was taken when
// the first change came, the journal replays onto the file. So it does
// when the first change links lines in beyond the slices taken, or
// narrows the buffer.
TEST_F(JournalTest, TheFilesHashTakenAtIdlePointsAsFarAsTheyGot)
{
    const std::string file = "one\ntwo\nthree\nfour\nfive\n";
    const std::string keys[] = {
        "hello RET",
        "M-> ^X^I " + path("other.txt") + " RET",
        "^N ^N M-. ^N ^X< inner RET ^X> M-> end",
        "^N ^N ^N ^K ^K M-< x",
    };
    for (const std::string& k : keys)
        for (int idle_points : {0, 1, 2, 3, 100}) {
            SCOPED_TRACE(k + " after " + std::to_string(idle_points) + " idle points");
            std::string text = edit_and_crash(file, k, idle_points, 5);
            Restart after(*this);
            EXPECT_EQ(after.text(), text);
            EXPECT_NE(after.message().find("[Recovered"), std::string::npos) << after.message();
        }
}

// A recovered buffer has the original's history: the same undos and redos
// take away and give back the same changes, group by group, whether the
// original had undone or redone before it stopped or not.
TEST_F(JournalTest, ARecoveredBufferUndoesAndRedoesAsTheOriginalWould)
{
    const std::string redo = "M-x redo RET";
    struct Case {
        const char* what;
        std::string keys;                // before the crash
        std::vector<std::string> after; // then, one step at a time, in both
    } cases[] = {
        {"groups of typing, moving and deleting", "one SPC ^F two RET three M-b M-d",
         {"^Z", "^Z", redo, "^Z", "^Z", "^Z", redo, redo, redo, redo}},
        {"undone and redone before the crash", "abc ^K RET def ^Z ^Z " + redo, {redo, redo, "^Z", "^Z", "^Z", "^Z"}},
        {"undone, nothing redone yet", "xy RET z ^Z ^Z", {redo, redo, "^Z", "^Z", "^Z"}},
        {"a change after undos ends what can be redone", "ab ^Z c", {redo, "^Z", redo, "^Z", "^Z"}},
        {"undone after a save, which the journal starts from", "ab ^X^S ^Z", {redo, "^Z", redo}},
        {"a replace-all by as much, undone and redone", "M-R s ESC z ESC M-R e ESC E ESC", {"^Z", "^Z", redo, redo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.files.clear();
        store.times.clear();
        write_bytes(path("f.txt"), "base\n");
        std::vector<std::string> want;
        std::map<std::string, std::string> files, times;
        {
            JournalSession original(store);
            original.start({path("f.txt")});
            original.run(c.keys);
            files = store.files; // as a crash would leave them
            times = store.times;
            want.push_back(original.text());
            for (const std::string& k : c.after) {
                original.run(k);
                want.push_back(original.text());
            }
        }
        store.files = files;
        store.times = times;
        Restart after(*this);
        std::vector<std::string> got{after.text()};
        for (const std::string& k : c.after) {
            after.run(k);
            got.push_back(after.text());
        }
        EXPECT_EQ(got, want);
    }
}

TEST_F(JournalTest, ChangesMadeWithoutUndoAreJournaledToo)
{
    ed.vars.undoflag = false;
    std::string text = edit_and_crash("abc\n", "x ^D RET ^T");
    Restart after(*this);
    EXPECT_EQ(after.text(), text);
}

TEST_F(JournalTest, TypingIsWrittenOnceAWaitNotOnceAKey)
{
    start_on("abc\n");
    // Counting begins after the start, so whatever opening the file wrote is left out.
    int before = store.appends;
    // These 23 characters are waiting together, so they are taken in before the editor next waits
    // for input and go out in one append.
    type("many keys typed at once");
    EXPECT_EQ(store.appends, before + 1);
    type("x");
    EXPECT_EQ(store.appends, before + 2);
    run("^F"); // a move changes nothing and writes nothing
    EXPECT_EQ(store.appends, before + 2);
}

TEST_F(JournalTest, TheQuestionAnsweredYesRecoversNoKeepsTheJournalAside)
{
    std::string text = edit_and_crash("abc\n", "new SPC");
    {
        // The inner block ends this editor, and with it its locks, before the next one starts on
        // the same file.
        Restart after(*this, false);
        EXPECT_EQ(after.text(), "abc");
        ASSERT_EQ(after.term.questions.size(), 1u);
        EXPECT_EQ(after.term.questions[0], "Recover unsaved changes from 2026-12-24 12:00:00");
        // The journal's name is made from the full path, whose leading slash appears as %2F.
        EXPECT_EQ(after.message().rfind("[Unsaved changes kept in /state/kavro/%2F", 0), 0u) << after.message();
        // Setting aside renames the journal: the ".kj" ending gives way to the store's time and
        // ".kept", so the next start does not find it under the name it looks for.
        EXPECT_EQ(store.names(), std::vector<std::string>{kept_name()});
        EXPECT_FALSE(after.buffer()->flags & BUF_CHANGED);
    }
    // Kept aside, it is not offered again.
    Restart again(*this);
    EXPECT_TRUE(again.term.questions.empty());
    EXPECT_EQ(again.text(), "abc");
}

TEST_F(JournalTest, RecoveringWithoutAskingReplaysAtOnce)
{
    std::string text = edit_and_crash("abc\n", "new SPC");
    Restart after(*this, true, true);
    EXPECT_TRUE(after.term.questions.empty());
    EXPECT_EQ(after.text(), text);
    // The recovered text is not yet in the file, so the buffer must count as changed.
    EXPECT_TRUE(after.buffer()->flags & BUF_CHANGED);
}

TEST_F(JournalTest, AFileChangedSinceIsNotReplayedOnAndTheJournalIsKept)
{
    edit_and_crash("abc\n", "new SPC");
    // The journal holds changes to "abc\n"; replayed on another text they would land in the wrong
    // places, so the file is left as found and the journal is only renamed.
    write_bytes(path("f.txt"), "abc changed elsewhere\n");
    Restart after(*this);
    EXPECT_EQ(after.text(), "abc changed elsewhere");
    EXPECT_EQ(after.message().rfind("[The file has changed since the journal began: the journal is kept as /state/", 0),
              0u)
        << after.message();
    EXPECT_EQ(store.names(), std::vector<std::string>{kept_name()});
    // A file of the same size but other text is told apart by the hash.
    edit_and_crash("abc\n", "new SPC");
    // Both texts are 4 bytes long, so a check of the size alone would let the replay go ahead.
    write_bytes(path("f.txt"), "abd\n");
    store.now = "20261224-130000";
    Restart same_size(*this);
    EXPECT_EQ(same_size.text(), "abd");
}

// A file written where it stands and cut short by a failure or a crash is
// no obstacle: the journal holds the whole text from just before.
TEST_F(JournalTest, AFileCutWhileWrittenInPlaceIsRecoveredFromTheJournal)
{
    struct Case {
        const char* what;
        const char* keys;  // before the write
        const char* write; // the write that fails
        const char* text;  // what comes back
    } cases[] = {
        {"save-file of a changed buffer", "new SPC", "^X^S", "new abc"},
        {"write-file of an unchanged buffer onto its file", "", "^X^W", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.files.clear();
        store.times.clear();
        write_bytes(path("f.txt"), "abc\n");
        {
            FaultFileSystem faults;
            JournalSession s(store);
            s.ed.files.file_system = &faults;
            s.ed.vars.ssave = 0;
            s.start({path("f.txt")});
            s.run(c.keys);
            faults.fail_write_at = 1;
            s.term.keys(c.write);
            s.type(std::string(c.write) == "^X^W" ? path("f.txt") + "\r" : "");
            EXPECT_NE(s.ed.vars.lastmesg.find("may be cut short; its text is kept in /state/"), std::string::npos)
                << s.ed.vars.lastmesg;
            EXPECT_TRUE(s.buffer()->flags & BUF_CHANGED);
            EXPECT_EQ(store.names(), std::vector<std::string>{journal_name()});
        }
        EXPECT_EQ(store.names(), std::vector<std::string>{journal_name()});
        write_bytes(path("f.txt"), "a"); // as a crash in the middle would leave it
        Restart after(*this);
        EXPECT_EQ(after.text(), c.text) << after.message();
    }
}

TEST_F(JournalTest, RecoveredChangesGoOnInTheSameJournalAndASaveEndsIt)
{
    std::string text = edit_and_crash("abc\n", "one SPC");
    {
        Restart after(*this);
        // Typing goes in at the start of the buffer, so each newer word stands before the older
        // ones in the texts expected below.
        after.type("two ");
        journal_flush(after.ed, true);
        release_all_locks(after.ed);
    }
    Restart second(*this);
    // Both words come back, so the journal taken over at the first recovery went on recording and
    // was not cut short or begun anew.
    EXPECT_EQ(second.text(), "two one abc");
    second.run("^X^S");
    EXPECT_EQ(read_bytes(path("f.txt")), "two one abc\n");
    // The save puts the text in the file, and the journal has nothing left to protect.
    EXPECT_TRUE(store.names().empty());
    second.type("three ");
    // The first change after a save opens a new journal based on the saved file, so the third
    // editor replays only "three ".
    EXPECT_EQ(store.names(), std::vector<std::string>{journal_name()});
    release_all_locks(second.ed);
    Restart third(*this);
    EXPECT_EQ(third.text(), "three two one abc");
}

TEST_F(JournalTest, LeavingAsAskedRemovesTheJournalAnExitWithAnArgumentKeepsIt)
{
    start_on("abc\n");
    type("x");
    // With an argument, leaving asks nothing and keeps the journal; the plain command below asks
    // first and, once told yes, removes it.
    run("^U 1 ^X^C");
    EXPECT_EQ(store.names(), std::vector<std::string>{journal_name()});

    Restart after(*this);
    after.term.answer(true); // "Modified buffers exist. Leave anyway"
    after.run("^X^C");
    EXPECT_TRUE(store.names().empty());
}

TEST_F(JournalTest, AFullDiskStopsTheJournalNotTheEditing)
{
    start_on("abc\n");
    // Lowered only after the start, so the shortage strikes while the user is typing.
    store.room = 20;
    type("some text that does not fit ");
    EXPECT_EQ(message(), "[Cannot write the journal: No space left on device]");
    type("more");
    // The text typed after the failure is there as well: the journal gives up, the buffer does
    // not.
    EXPECT_EQ(text(), "some text that does not fit moreabc");
    // The cut-off journal is recognised as such: nothing is replayed from it.
    release_all_locks(ed);
    {
        Restart after(*this);
        EXPECT_EQ(after.text(), "abc");
        release_all_locks(after.ed);
    }
    // Saving starts a journal afresh once there is room again.
    store.files.clear();
    store.times.clear();
    store.room = -1;
    // The save makes the file hold the whole text, so the new journal needs to record only the "z"
    // typed next.
    run("^X^S");
    type("z");
    Restart after(*this);
    EXPECT_EQ(after.text(), "some text that does not fit morezabc");
}

TEST_F(JournalTest, ATornLastWriteIsCutOffAndTheRestReplayed)
{
    start_on("abc\n");
    type("one ");
    type("two ");
    std::string& j = store.files[journal_name()];
    // Copied after two complete writes; this is what the journal must be cut back to.
    std::string whole = j;
    type("three ");
    // Taking 3 bytes off leaves the record of "three " incomplete, while those of "one " and "two
    // " stay whole.
    j.resize(j.size() - 3); // the power went in the middle of the last write
    release_all_locks(ed);
    Restart after(*this);
    EXPECT_EQ(after.text(), "one two abc");
    // The torn end must be gone from the store too, so that later changes are appended after a
    // complete record.
    EXPECT_EQ(store.files[journal_name()], whole);
}

// A journal from before patches were counted from the last one (its
// patch records kept whole) replays as it did.
TEST_F(JournalTest, AnOlderJournalsWholePatchesStillReplay)
{
    start_on("the other\n");
    run("M-R the ESC THE ESC");
    std::string& j = store.files[journal_name()];
    // The patch as this editor writes it, and as one before it wrote it.
    const std::string near("Q\x02\x00\x02\x00\x03THE\x02\x00", 11);
    const std::string whole("P\x01\x00\x02\x00\x03THE\x02\x03THE", 14);
    ASSERT_GE(j.size(), near.size());
    ASSERT_EQ(j.substr(j.size() - near.size()), near) << "the last record is the patch";
    size_t at = 8; // the last frame, past the magic
    for (size_t n; at + 8 + (n = read_le(j, at, 4)) < j.size();)
        at += 8 + n;
    j.replace(j.size() - near.size(), near.size(), whole);
    // Its length and check (the hash's low half) for its new payload.
    const std::string payload = j.substr(at + 8);
    write_le(j, at, payload.size(), 4);
    write_le(j, at + 4, frame_hash(payload), 4);
    release_all_locks(ed);
    Restart after(*this);
    EXPECT_EQ(after.text(), "THE oTHEr");
    EXPECT_NE(after.message().find("[Recovered"), std::string::npos) << after.message();
}

TEST_F(JournalTest, ABufferWithoutAFileIsJournaledUnderItsName)
{
    start({});
    type("notes in main");
    // With no path to build on, the name is "=" and the buffer's name.
    ASSERT_EQ(store.names(), std::vector<std::string>{"=main.kj"});
    Restart after(*this, true, false, {});
    EXPECT_EQ(after.buffer()->buffer_name, "main");
    EXPECT_EQ(after.text(), "notes in main");
}

TEST_F(JournalTest, AnEncryptedBufferIsNeverJournaled)
{
    write_bytes(path("f.txt"), "");
    start({"-kkey", path("f.txt")});
    type("secret");
    // A journal would keep the typed text outside the encrypted file, so not even an empty one may
    // appear.
    EXPECT_TRUE(store.names().empty());
}

TEST_F(JournalTest, JournalingSwitchedOnLaterStartsFromTheWholeText)
{
    // Switched off before the start, so "before " is typed without being recorded.
    ed.journal.enabled = false;
    start_on("abc\n");
    type("before ");
    run("M-x set RET $journal RET TRUE RET");
    type("after ");
    release_all_locks(ed);
    Restart after(*this);
    // The file still holds only "abc". "before " can come back only if the journal, when switched
    // on, took in the whole text as it stood.
    EXPECT_EQ(after.text(), "before after abc");
    run("M-x set RET $journal RET FALSE RET");
    EXPECT_TRUE(store.names().empty());
}

TEST_F(JournalTest, ListJournalsShowsWaitingAndKeptOnes)
{
    edit_and_crash("abc\n", "x");
    // The copy stands in for a journal set aside earlier from a buffer without a file; its time is
    // entered separately.
    store.files["=main.20261201-100000.kept"] = store.files[journal_name()];
    store.times["=main.20261201-100000.kept"] = "2026-12-01 10:00:00";
    // Answering no sets aside the journal of f.txt as well, so the listing must show it under its
    // kept name.
    Restart after(*this, false);
    after.run("M-x list-journals RET");
    std::string listing = after.text("[Journals]");
    EXPECT_NE(listing.find("Journals in /state/kavro/"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2026-12-01 10:00:00  kept"), std::string::npos) << listing;
    EXPECT_NE(listing.find(path("f.txt") + "  (1 changes)  " + kept_name()), std::string::npos) << listing;
}

// Two editors on one file each journal their own changes: neither is
// offered the other's live journal (so no answer can move it aside), and
// once both have ended one editor's text comes back whole, never a mix, and
// the other's is kept for recover-journal.
TEST_F(JournalTest, TwoEditorsOnOneFileNeverShareOrMixTheirJournals)
{
    store.track_use = true;
    write_bytes(path("f.txt"), "original\n");
    std::string a_text, b_text;
    {
        JournalSession a(store), b(store);
        a.ed.journal.session = "1";
        b.ed.journal.session = "2";
        a.start({path("f.txt")});
        a.type("AAA ");
        b.term.answer(true); // edit anyway
        b.start({path("f.txt")});
        ASSERT_EQ(b.term.questions.size(), 1u) << "A's live journal is not offered";
        EXPECT_NE(b.term.questions[0].find("overide"), std::string::npos) << b.term.questions[0];
        b.type("BBB ");
        a.type("CCC ");
        b.type("DDD ");
        a_text = a.text();
        b_text = b.text();
        EXPECT_EQ(store.names(), (std::vector<std::string>{journal_name_for_file(path("f.txt"), "1"),
                                                           journal_name_for_file(path("f.txt"), "2")}));
    }
    EXPECT_EQ(a_text, "AAA CCC original");
    EXPECT_EQ(b_text, "BBB DDD original");
    Restart after(*this);
    EXPECT_EQ(after.term.questions.size(), 1u);
    EXPECT_EQ(after.text(), b_text) << "the newest journal, whole";
    std::string a_kept = journal_name_for_file(path("f.txt"), "1");
    a_kept = a_kept.substr(0, a_kept.size() - 3) + "." + store.now + ".kept";
    EXPECT_TRUE(store.files.count(a_kept)) << "the other editor's changes are kept";
    {
        // The recovered journal is the recovering editor's own now, held from the start.
        JournalSession c(store);
        c.ed.journal.session = "3";
        c.term.answer(true);
        c.start({path("f.txt")});
        EXPECT_EQ(c.term.questions.size(), 1u) << "only the lock is asked about";
    }
    after.run("M-x recover-journal RET " + a_kept + " RET");
    EXPECT_EQ(after.buffer()->buffer_name, "f.txt.recovered");
    EXPECT_EQ(after.text(), a_text);
    EXPECT_EQ(after.text("f.txt"), b_text);
    EXPECT_FALSE(after.buffer()->file_name.size()) << "never over the file";
}

// A save ends the saver's journal alone: the other editor's changes stay,
// and though they no longer fit the saved file for recovery in place, they
// come back beside it.
TEST_F(JournalTest, ASaveRemovesOnlyTheSaversJournal)
{
    store.track_use = true;
    write_bytes(path("f.txt"), "original\n");
    {
        JournalSession a(store), b(store);
        a.ed.journal.session = "1";
        b.ed.journal.session = "2";
        a.start({path("f.txt")});
        b.term.answer(true);
        b.start({path("f.txt")});
        a.type("AAA ");
        b.type("BBB ");
        a.run("^X^S");
        EXPECT_EQ(read_bytes(path("f.txt")), "AAA original\n");
        EXPECT_EQ(store.names(), std::vector<std::string>{journal_name_for_file(path("f.txt"), "2")});
        b.type("more ");
    }
    Restart after(*this);
    EXPECT_EQ(after.text(), "AAA original");
    ASSERT_EQ(store.names().size(), 1u);
    std::string kept = store.names()[0];
    EXPECT_EQ(kept.rfind(".kept"), kept.size() - 5) << kept;
    after.run("M-x recover-journal RET " + kept + " RET");
    EXPECT_EQ(after.text(), "BBB more AAA original");
    EXPECT_EQ(after.message(), "[Recovered 9 changes into f.txt.recovered onto a file changed since: check the text]");
}

// Journals that the questions never offer come back from the list: one
// kept aside by an n answer, and one of a buffer without a file.
TEST_F(JournalTest, RecoverJournalFromTheListBringsBackWhatIsNeverOffered)
{
    std::string text = edit_and_crash("abc\n", "new SPC");
    {
        Restart after(*this, false);
        EXPECT_EQ(after.text(), "abc");
        after.ed.vars.popflag = false; // the list in a window
        after.run("M-x list-journals RET ^XO ^N ^N M-x recover-journal RET RET");
        EXPECT_EQ(after.buffer()->buffer_name, "f.txt.recovered");
        EXPECT_EQ(after.text(), text);
        EXPECT_EQ(after.text("f.txt"), "abc");
        EXPECT_EQ(read_bytes(path("f.txt")), "abc\n");
    }
    store.files.clear();
    store.times.clear();
    {
        JournalSession s(store);
        s.start({});
        s.run("^XB scratch RET");
        s.type("notes");
    }
    Restart after(*this, true, false, {});
    EXPECT_TRUE(after.term.questions.empty());
    EXPECT_EQ(after.message(), "[Unsaved changes of 1 other buffer wait: M-X list-journals]");
    after.run("M-x list-journals RET");
    EXPECT_NE(after.text("[Journals]").find("waiting        buffer scratch  (5 changes)  =scratch.kj"), std::string::npos) << after.text("[Journals]");
    after.run("M-x recover-journal RET =scratch.kj RET");
    EXPECT_EQ(after.buffer()->buffer_name, "scratch.recovered");
    EXPECT_EQ(after.text(), "notes");
    EXPECT_EQ(after.message(), "[Recovered 5 changes into scratch.recovered]");
}

// Declining another editor's lock opens the file read-only; its waiting
// journal is offered all the same, and recovered into a buffer of its own.
TEST_F(JournalTest, RecoveryIsOfferedWhateverTheLockAnswer)
{
    std::string text = edit_and_crash("abc\n", "new SPC");
    std::filesystem::create_directory(path("_xlk"));
    write_bytes(path("_xlk/f.txt"), "0\nj\npc7\nTue Dec 22 09:00:00 2026\n");
    JournalSession s(store);
    s.term.answer(false); // the lock: view only
    s.term.answer(true);  // recover
    s.start({path("f.txt")});
    ASSERT_EQ(s.term.questions.size(), 2u);
    EXPECT_EQ(s.term.questions[1], "Recover unsaved changes from 2026-12-24 12:00:00");
    Buffer* file = find_buffer(s.ed, "f.txt", false, 0);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->modes & MODE_VIEW);
    EXPECT_EQ(s.text("f.txt"), "abc");
    EXPECT_EQ(s.text("f.txt.recovered"), text);
    EXPECT_EQ(read_bytes(path("_xlk/f.txt")).substr(0, 4), "0\nj\n") << "the other editor's lock stays";
}

// The copy of an encrypted file that a write into it where it stands left
// (its enciphered bytes, for the text never goes to disk in clear): a start
// with the key offers it and a save ends it; a start without the key names
// it, and recover-journal reads it into a buffer of its own in CRYPT mode,
// asking for the key.
TEST_F(JournalTest, AnEncryptedCopyLeftByAWriteComesBackWithTheKey)
{
    const std::string clear = "first line\nsecond, longer line\n";
    write_bytes(path("clear.txt"), clear);
    std::string enciphered;
    {
        JournalSession s(store);
        s.start({path("clear.txt")});
        s.run("M-x add-mode RET crypt RET ^X^W " + path("enc.txt") + " RET secret RET");
        enciphered = read_bytes(path("enc.txt"));
    }
    ASSERT_EQ(enciphered.size(), clear.size());
    store.files.clear();
    store.times.clear();
    std::string copy = journal_name_for_file(path("f.txt"), "9-write");
    copy = copy.substr(0, copy.size() - 3) + ".kx";
    store.files[copy] = enciphered;
    store.times[copy] = "2026-12-24 12:00:00";
    write_bytes(path("f.txt"), enciphered.substr(0, 7)); // cut

    {
        JournalSession s(store);
        s.start({path("f.txt")});
        EXPECT_TRUE(s.term.questions.empty());
        EXPECT_EQ(s.message().rfind("[The whole text waits, encrypted, in /state/kavro/%2F", 0), 0u) << s.message();
        s.run("M-x list-journals RET");
        EXPECT_NE(s.text("[Journals]").find(path("f.txt") + "  (encrypted copy)  " + copy), std::string::npos)
            << s.text("[Journals]");
        s.run("M-x recover-journal RET " + copy + " RET secret RET");
        EXPECT_EQ(s.buffer()->buffer_name, "f.txt.recovered");
        EXPECT_EQ(s.message(), "[Recovered the whole text into f.txt.recovered; the copy goes once the file is saved]");
        EXPECT_TRUE(s.buffer()->modes & MODE_CRYPT);
        EXPECT_EQ(s.text() + "\n", clear);
        EXPECT_TRUE(store.files.count(copy)) << "until the file is saved whole";
    }
    JournalSession s(store);
    s.term.answer(true);
    s.start({"-ksecret", path("f.txt")});
    ASSERT_EQ(s.term.questions.size(), 1u);
    EXPECT_EQ(s.term.questions[0], "Recover the text from its encrypted copy of 2026-12-24 12:00:00");
    EXPECT_EQ(s.text() + "\n", clear);
    EXPECT_TRUE(s.buffer()->flags & BUF_CHANGED);
    s.run("^X^S");
    EXPECT_EQ(read_bytes(path("f.txt")), enciphered);
    EXPECT_FALSE(store.files.count(copy)) << "the file is whole: the copy goes";
    for (auto& [name, bytes] : store.files)
        EXPECT_EQ(bytes.find("second"), std::string::npos) << name << ": no clear text in the journal folder";
}

} // namespace
} // namespace kavro::testing
