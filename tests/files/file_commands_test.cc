// The file commands and the buffer-level routines behind them.
#include "files/file_commands.h"
#include "files/file_names.h"
#include "files/file_lock.h"

#include "display/screens.h"
#include "macro/exec.h"
#include "text/line_edit.h"
#include "text/text_store.h"

#include "file_test_support.h"

namespace kavro::testing {
namespace {

using FileCommands = FileTest;

// A buffer name is the last part of the path, without a ";" suffix, and at most 127 characters
// long.
TEST_F(FileCommands, BufferNamesComeFromFileNames)
{
    EXPECT_EQ(make_buffer_name(ed, "/home/u/src/a.c"), "a.c");
    EXPECT_EQ(make_buffer_name(ed, "notes.txt;3"), "notes.txt");
    EXPECT_EQ(make_buffer_name(ed, "/d/" + std::string(200, 'n')).size(), 127u);

    std::vector<std::string> seen;
    std::string name = "a.c";
    // Each name is turned into a buffer before the next is asked for, so the loop climbs through
    // names in use. A last digit below 9 is raised, giving a.c0 to a.c9; after 9 a new digit is
    // added, giving a.c90 and a.c91.
    for (int i = 0; i < 12; ++i) {
        find_buffer(ed, name, true, 0);
        make_unique_buffer_name(ed, name);
        seen.push_back(name);
    }
    std::vector<std::string> want = {"a.c0", "a.c1", "a.c2", "a.c3", "a.c4",  "a.c5",
                                     "a.c6", "a.c7", "a.c8", "a.c9", "a.c90", "a.c91"};
    EXPECT_EQ(seen, want);

    // At the full length there is no room to add a digit, so the name has to change within its 127
    // characters and still be one that no buffer has.
    std::string full(127, 'z');
    find_buffer(ed, full, true, 0);
    make_unique_buffer_name(ed, full);
    EXPECT_LE(full.size(), 127u);
    EXPECT_EQ(find_buffer(ed, full, false, 0), nullptr);
}

// A file is recognised by its exact path. A second find of the same path goes back to the buffer
// already open instead of reading over its edits.
TEST_F(FileCommands, FindFileReadsOnceAndKeepsCase)
{
    write_bytes(path("A.c"), "upper\n");
    write_bytes(path("a.c"), "one\ntwo\n");
    ASSERT_EQ(find_file_buffer(ed, path("A.c"), false), Status::True);
    EXPECT_EQ(text(), "upper") << "another case is another file";
    ASSERT_EQ(find_file_buffer(ed, path("a.c"), false), Status::True);
    EXPECT_EQ(cur()->buffer_name, "a.c");
    EXPECT_EQ(text(), "one\ntwo");
    Buffer* b = cur();
    // This line exists only in memory, so it would be gone if the file were read a second time.
    append_line(ed, b, "unsaved");
    // Leaves the buffer first, so that the next find has to switch back to it.
    switch_to_buffer(ed, find_buffer(ed, "main", false, 0));
    ASSERT_EQ(find_file_buffer(ed, path("a.c"), false), Status::True);
    EXPECT_EQ(cur(), b);
    EXPECT_EQ(text(), "one\ntwo\nunsaved") << "not read again";
    EXPECT_EQ(ed.vars.lastmesg, "[Old buffer]");
}

// Two paths ending in a.c would get the same buffer name. The second is offered a.c0, and the
// first buffer keeps its name and text.
TEST_F(FileCommands, ASecondFileOfTheSameNameIsOfferedAUniqueBufferName)
{
    std::filesystem::create_directory(path("x"));
    std::filesystem::create_directory(path("y"));
    write_bytes(path("x/a.c"), "x\n");
    write_bytes(path("y/a.c"), "y\n");
    ASSERT_EQ(find_file_buffer(ed, path("x/a.c"), false), Status::True);
    std::vector<std::string> shown;
    term.on_message = [&](const std::string& m) { shown.push_back(m); };
    // Keys are queued before the command runs, since the prompt reads its answer while the command
    // is under way. RET alone accepts the name in brackets.
    term.type("\r"); // take the proposal
    ASSERT_EQ(find_file_buffer(ed, path("y/a.c"), false), Status::True);
    EXPECT_EQ(shown.at(0), "Buffer name[a.c0]:");
    EXPECT_EQ(cur()->buffer_name, "a.c0");
    EXPECT_EQ(text(), "y");
}

// With newscreen set, the new file opens on a screen named after its buffer. The screen in use
// before must survive beside it.
TEST_F(FileCommands, NewScreenGivesEachNewFileAScreen)
{
    write_bytes(path("s.txt"), "s\n");
    ed.vars.newscreen = true;
    ASSERT_EQ(find_file_buffer(ed, path("s.txt"), false), Status::True);
    ASSERT_NE(ed.current_screen(), nullptr);
    EXPECT_EQ(ed.current_screen()->name, "s.txt");
    EXPECT_EQ(ed.current_window()->buffer, cur());
    EXPECT_EQ(text(), "s");
    EXPECT_NE(find_screen_by_name(ed, "MAIN"), nullptr);
}

// The file goes in above the line holding point, however far along that line point is. Point stays
// with its line, "cd", but its offset goes from 1 to 0.
TEST_F(FileCommands, InsertFileAddsWholeLinesBeforePointsLine)
{
    write_bytes(path("ins"), "i1\ni2\n");
    append_line(ed, cur(), "ab");
    append_line(ed, cur(), "cd");
    TextWindow* w = ed.current_window();
    w->dot_line = cur()->first_line()->next;
    w->dot_offset = 1;
    ASSERT_EQ(insert_file_here(ed, path("ins")), Status::True);
    EXPECT_EQ(text(), "ab\ni1\ni2\ncd");
    EXPECT_EQ(w->dot_line->str(), "cd");
    EXPECT_EQ(w->dot_offset, 0);
    EXPECT_EQ(ed.vars.lastmesg, "[Inserted 2 lines]");
    EXPECT_TRUE(cur()->flags & BUF_CHANGED);

    // A missing file must leave the text as it was, with no empty line or partial insertion.
    EXPECT_EQ(insert_file_here(ed, path("none")), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "[No such file]");
    EXPECT_EQ(text(), "ab\ni1\ni2\ncd");
}

// An inserted file is one undo step of its own: the first ^Z removes both of its lines together,
// and the second removes the "abc" typed before it.
TEST_F(FileCommands, UndoTakesBackAnInsertedFileAndThenWhatCameBefore)
{
    write_bytes(path("ins"), "FILE1\nFILE2\n");
    term.keys("abc ^X^I");
    // The file name answers the prompt opened by ^X^I, and the RET run next ends it.
    term.type(path("ins"));
    run("RET");
    EXPECT_EQ(text(), "FILE1\nFILE2\nabc");
    run("^Z");
    EXPECT_EQ(text(), "abc");
    run("^Z");
    EXPECT_EQ(text(), "");
}

TEST_F(FileCommands, SaveFileWritesOnlyWhatChanged)
{
    write_bytes(path("f"), "old\n");
    ASSERT_EQ(read_into_buffer(ed, path("f"), false), Status::True);
    write_bytes(path("f"), "changed outside\n");
    // Saving an unchanged buffer succeeds without touching the disk. The other program's version
    // stays, and no question is needed.
    EXPECT_EQ(save_file(ed, false, 1), Status::True);
    EXPECT_EQ(read_bytes(path("f")), "changed outside\n") << "an unchanged buffer is not written";

    // Setting the flags by hand leaves the buffer's text at "old", so what a later save writes can
    // be told from the version on disk.
    cur()->flags |= BUF_CHANGED | BUF_TRUNCATED;
    // No to the first question ends the save, so the question about the changed file is not
    // reached.
    term.answer(false);
    EXPECT_EQ(save_file(ed, false, 1), Status::False);
    EXPECT_EQ(term.questions.back(), "Truncated file..write it out");
    EXPECT_EQ(ed.vars.lastmesg, "[Aborted]");
    // Two answers are queued because two questions follow, in this order: first the truncated
    // text, then the change on disk.
    term.answer(true);
    term.answer(true); // the file was changed outside: write anyway
    EXPECT_EQ(save_file(ed, false, 1), Status::True);
    EXPECT_EQ(term.questions.back(), "File changed on disk; write anyway");
    EXPECT_EQ(read_bytes(path("f")), "old\n");
    EXPECT_FALSE(cur()->flags & BUF_CHANGED);

    // A changed buffer without a file name has nowhere to go, so the save is refused rather than
    // counted as done.
    cur()->file_name.clear();
    cur()->flags |= BUF_CHANGED;
    EXPECT_EQ(save_file(ed, false, 1), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "No file name");
}

// A buffer read only in part would cut its own file: write-file asks
// there as save-file does, and nowhere else.
TEST_F(FileCommands, ATruncatedBufferIsWrittenToItsOwnFileOnlyOnAYes)
{
    // The question belongs to the pair of buffer and file: "whole" written over "whole\nfile\n"
    // loses a line, while the same text written to another name loses nothing.
    struct Case {
        const char* what;
        Status (*command)(Editor&, bool, int);
        bool own_name; // the name typed is the buffer's own
        bool yes;
        bool asked;
        const char* after; // the buffer's file afterwards
    } cases[] = {
        {"save-file, no", save_file, true, false, true, "whole\nfile\n"},
        {"write-file onto its file, no", write_file, true, false, true, "whole\nfile\n"},
        {"write-file onto its file, yes", write_file, true, true, true, "whole\n"},
        {"write-file elsewhere", write_file, false, false, false, "whole\nfile\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(path("f"), "whole\nfile\n");
        // As after "[OUT OF MEMORY, Read 1 line]".
        cur()->flags &= static_cast<uint8_t>(~BUF_CHANGED);
        // The changed mark left by the previous case is dropped first, so clear_buffer meets an
        // unchanged buffer.
        ASSERT_EQ(clear_buffer(ed, cur()), Status::True);
        append_line(ed, cur(), "whole");
        cur()->file_name = path("f");
        // The file was just rewritten by the test. Recording its present state keeps that from
        // counting as a change by another program, which would add a second question.
        remember_disk_state(ed, cur());
        cur()->flags |= BUF_CHANGED | BUF_TRUNCATED;
        term.questions.clear();
        // An answer is queued just where a question is due, so that none is left over for a later
        // case.
        if (c.asked)
            term.answer(c.yes);
        // write_file prompts for a name, while save_file takes the buffer's own and reads no keys.
        if (c.command == write_file)
            term.type((c.own_name ? path("f") : path("elsewhere")) + "\r");
        EXPECT_EQ(c.command(ed, false, 1), to_status(!c.asked || c.yes));
        EXPECT_EQ(term.questions, c.asked ? std::vector<std::string>{"Truncated file..write it out"}
                                          : std::vector<std::string>{});
        EXPECT_EQ(read_bytes(path("f")), c.after);
    }
}

// A new file name starts what is known of the file on disk afresh: a save
// asks about no change to a file that never existed, nor one the old name had.
TEST_F(FileCommands, ANewFileNameIsSavedWithoutAskingAboutTheOldOne)
{
    // The name can be changed by the command or by setting the variable. Both have to reset what
    // is remembered of the disk, so both run through the same checks.
    for (bool by_variable : {false, true}) {
        SCOPED_TRACE(by_variable ? "$cfname" : "change-file-name");
        // The first pass leaves new.txt behind. Removing it lets the second pass also save to a
        // name that does not exist yet.
        std::filesystem::remove(path("new.txt"));
        write_bytes(path("old.txt"), "old\n");
        ASSERT_EQ(read_into_buffer(ed, path("old.txt"), false), Status::True);
        // The edit marks the buffer changed; without it save_file would succeed without writing
        // anything.
        ASSERT_EQ(replace_current_line(ed, "mine"), Status::True);
        if (by_variable) {
            ASSERT_EQ(run_command_line(ed, "set $cfname \"" + path("new.txt") + "\""), Status::True);
        } else {
            term.type(path("new.txt") + "\r");
            ASSERT_EQ(change_file_name(ed, false, 1), Status::True);
        }
        term.questions.clear();
        EXPECT_EQ(save_file(ed, false, 1), Status::True) << ed.vars.lastmesg;
        EXPECT_EQ(term.questions, std::vector<std::string>{});
        EXPECT_EQ(read_bytes(path("new.txt")), "mine\n");
        // The old file must keep its text, as the save goes to the new name alone.
        EXPECT_EQ(read_bytes(path("old.txt")), "old\n");
    }
}

// Writing under a typed name makes it the buffer's file name and clears the changed mark.
// Appending to the same file then adds the whole buffer after what is there, which gives the line
// twice.
TEST_F(FileCommands, WriteAndAppendFile)
{
    append_line(ed, cur(), "l");
    cur()->flags |= BUF_CHANGED;
    term.type(path("w") + "\r");
    ASSERT_EQ(write_file(ed, false, 1), Status::True);
    EXPECT_EQ(cur()->file_name, path("w"));
    EXPECT_FALSE(cur()->flags & BUF_CHANGED);
    term.type(path("w") + "\r");
    ASSERT_EQ(append_file(ed, false, 1), Status::True);
    EXPECT_EQ(read_bytes(path("w")), "l\nl\n");

    ed.loop.restricted = true;
    // No name is typed this time: the restriction has to be checked before the prompt.
    EXPECT_EQ(write_file(ed, false, 1), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "[That command is RESTRICTED]");
}

TEST_F(FileCommands, ViewFileAndChangeFileName)
{
    write_bytes(path("v"), "v\n");
    term.type(path("v") + "\r");
    ASSERT_EQ(view_file(ed, false, 1), Status::True);
    EXPECT_TRUE(cur()->modes & MODE_VIEW);
    // VIEW mode has to stop the insertion before any file name is asked for, so none is queued
    // here either.
    EXPECT_EQ(insert_file(ed, false, 1), Status::False);
    EXPECT_EQ(ed.vars.lastmesg, "[Key illegal in VIEW mode]");

    term.type("renamed\r");
    ASSERT_EQ(change_file_name(ed, false, 1), Status::True);
    // A relative name is stored with the working directory in front, so it still means the same
    // file if that directory changes later.
    EXPECT_EQ(cur()->file_name, std::filesystem::current_path().string() + "/renamed");
    // Giving the buffer another file name also takes it out of VIEW mode, so it can be edited
    // again.
    EXPECT_FALSE(cur()->modes & MODE_VIEW);
}

// A name without wildcards lists the entries that start with it, so "ap" finds two files and a
// directory, and "banana" stays out. Directories are marked by a closing '/'.
TEST_F(FileCommands, ShowFilesListsMatchingEntries)
{
    ed.vars.popflag = false; // the list in a window: no key is waited for
    write_bytes(path("apple"), "");
    write_bytes(path("apricot"), "");
    write_bytes(path("banana"), "");
    std::filesystem::create_directory(path("april"));
    term.type(path("ap") + "\r");
    ASSERT_EQ(show_files(ed, false, 1), Status::True);
    EXPECT_EQ(text("File List"), path("apple") + "\n" + path("apricot") + "\n" + path("april/"));
    EXPECT_TRUE(buffer("File List")->flags & BUF_HIDDEN);

    // Wildcards match the whole name, as the shell's do.
    for (const char* name : {"notes.txt", "old.txt.bak", "Read.TXT", ".hidden.txt", "a1.c", "b2.c", "ab.c"})
        write_bytes(path(name), "");
    // A directory whose name fits the pattern, to show that wildcards list directories as well as
    // files.
    std::filesystem::create_directory(path("docs.txt"));
    // "*.txt" leaves out Read.TXT because case counts, .hidden.txt because a leading dot must be
    // written out, and old.txt.bak because the pattern must reach the end of the name. The files
    // from the first half are still there, which is why "a*" lists apple and its neighbours.
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.txt", {"docs.txt/", "notes.txt"}},
        {"*.txt*", {"docs.txt/", "notes.txt", "old.txt.bak"}},
        {".*.txt", {".hidden.txt"}},
        {"?1.c", {"a1.c"}},
        {"[ab][0-9].c", {"a1.c", "b2.c"}},
        {"[!a]*.c", {"b2.c"}},
        {"a*", {"a1.c", "ab.c", "apple", "apricot", "april/"}},
        {"*.none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        term.type(path(c.pattern) + "\r");
        ASSERT_EQ(show_files(ed, false, 1), Status::True);
        // The expected text is built as the listing shows it: full paths, one to a line, without a
        // final newline. No match gives an empty text.
        std::string want;
        for (const std::string& n : c.names)
            want += (want.empty() ? "" : "\n") + path(n);
        EXPECT_EQ(text("File List"), want);
    }
}

// The edge cases set the rules. "*" may match nothing but "?" needs a character. In "a*b*c" the
// second star has to take "YbZ" to reach the last c. A "]" right after "[" is a member of the set,
// and a "[" that is not closed stands for itself.
TEST(FileNames, WildcardsMatchAsTheShellsDo)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool ignore_case;
        bool match;
    } cases[] = {
        {"*.txt", "a.txt", false, true},      {"*.txt", "a.TXT", false, false}, {"*.txt", "a.TXT", true, true},
        {"*.txt", ".a.txt", false, false},    {".*", ".a", false, true},        {"*", "", false, true},
        {"a*b*c", "aXbYbZc", false, true},    {"a*b*c", "aXbYbZ", false, false}, {"?", "", false, false},
        {"[a-c]x", "bx", false, true},        {"[a-c]x", "dx", false, false},   {"[!a-c]x", "dx", false, true},
        {"[^a]", "a", false, false},          {"[]]", "]", false, true},        {"[x", "[x", false, true},
        {"[A-C]*", "beta", true, true},       {"**", "ab", false, true},        {"a?c", "abc", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name, c.ignore_case), c.match)
            << c.pattern << " " << c.name << " " << c.ignore_case;
}

// The name grows in steps: "no" completes to "not", the common start of notes.txt and nothing; "h"
// makes it unique and gives "nothing/"; "d" then completes inside that directory to deep.txt.
TEST_F(FileCommands, FileNamesCompleteThroughDirectories)
{
    write_bytes(path("notes.txt"), "");
    std::filesystem::create_directory(path("nothing"));
    write_bytes(path("nothing/deep.txt"), "deep\n");
    ed.vars.popflag = false;
    // "not" is shared by both; a directory completes with its '/' and the name goes on.
    run("^X^F " + path("no") + " ^I h ^I d ^I RET");
    EXPECT_EQ(cur()->buffer_name, "deep.txt");
    EXPECT_EQ(cur()->file_name, path("nothing/deep.txt"));
    EXPECT_EQ(text(), "deep");
    release_all_locks(ed);
}

// Another program changed the file after it was read: a save asks before
// it writes over that version, and finding the file offers to read it again.
TEST_F(FileCommands, ChangesOnDiskAreNotWrittenOverUnasked)
{
    // outside is what another program does to the file between the read and the save. It is a
    // plain function pointer, so the lambdas capture nothing and get the file name as their
    // argument.
    struct Case {
        const char* what;
        void (*outside)(const std::string& name);
        bool asked;
        bool yes;
        const char* after; // the file after save-file
    } cases[] = {
        {"nothing changed", [](const std::string&) {}, false, false, "mine\n"},
        {"changed, keep theirs", [](const std::string& f) { write_bytes(f, "theirs, longer\n"); }, true, false,
         "theirs, longer\n"},
        {"changed, write anyway", [](const std::string& f) { write_bytes(f, "theirs, longer\n"); }, true, true,
         "mine\n"},
        {"removed, write anyway", [](const std::string& f) { std::filesystem::remove(f); }, true, true, "mine\n"},
        {"replaced by another file",
         [](const std::string& f) {
             // The new file has the same bytes and length as the old one, and is still treated as
             // a change, so comparing the length or the text would not be enough.
             write_bytes(f + ".new", "old\n");
             std::filesystem::rename(f + ".new", f);
         },
         true, false, "old\n"},
    };
    ed.vars.ssave = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first seven characters of the description name the file. Both cases starting with
        // "changed" use changed.txt, so the second meets the buffer that the first left open with
        // unsaved text.
        std::string f = path(std::string(c.what).substr(0, 7) + ".txt");
        write_bytes(f, "old\n");
        ASSERT_EQ(find_file_buffer(ed, f, false), Status::True);
        // The order matters: the file changes after the editor has read it and before the buffer
        // is edited and saved.
        c.outside(f);
        ASSERT_EQ(replace_current_line(ed, "mine"), Status::True);
        // Drops anything asked while the file was being found, so the list holds the questions of
        // the save alone.
        term.questions.clear();
        if (c.asked)
            term.answer(c.yes);
        EXPECT_EQ(save_file(ed, false, 1), to_status(!c.asked || c.yes));
        EXPECT_EQ(term.questions, c.asked ? std::vector<std::string>{"File changed on disk; write anyway"}
                                          : std::vector<std::string>{});
        EXPECT_EQ(read_bytes(f), c.after);
        // After a no the edit is still unsaved, so the buffer has to stay marked as changed.
        EXPECT_EQ((cur()->flags & BUF_CHANGED) != 0, c.asked && !c.yes);
        if (!c.asked || c.yes) {
            // What was written is the version on disk now: no question.
            replace_current_line(ed, "again");
            term.questions.clear();
            // The editor's own write also alters the file. Unless the new state is recorded after
            // each save, the next one would take it for a change from outside.
            EXPECT_EQ(save_file(ed, false, 1), Status::True);
            EXPECT_TRUE(term.questions.empty());
        }
    }

    // find-file of a buffer whose file changed offers to read it again.
    std::string f = path("again.txt");
    write_bytes(f, "first\n");
    ASSERT_EQ(find_file_buffer(ed, f, false), Status::True);
    write_bytes(f, "second version\n");
    term.questions.clear();
    // A no keeps the old text and does not count as having seen the new version, so the next find
    // asks again.
    term.answer(false);
    ASSERT_EQ(find_file_buffer(ed, f, false), Status::True);
    EXPECT_EQ(term.questions, std::vector<std::string>{"File changed on disk; read it again"});
    EXPECT_EQ(text(), "first");
    term.answer(true);
    ASSERT_EQ(find_file_buffer(ed, f, false), Status::True);
    EXPECT_EQ(text(), "second version");
    term.questions.clear();
    ASSERT_EQ(find_file_buffer(ed, f, false), Status::True);
    // Reading again records the state of the file, so a third find goes straight to the buffer.
    EXPECT_TRUE(term.questions.empty()) << "the version read is not new";
    EXPECT_EQ(ed.vars.lastmesg, "[Old buffer]");
}

// Restricted, no file may be named but those the user gave: neither as
// the buffer's file name nor as a macro file to run.
TEST_F(FileCommands, RestrictedModeNamesNoOtherFile)
{
    write_bytes(path("x.cmd"), "insert-string \"ran\"\n");
    write_bytes(path("mine.txt"), "mine\n");
    // Opened before the restriction is switched on, as a file the user named at the start would
    // be.
    ASSERT_EQ(find_file_buffer(ed, path("mine.txt"), false), Status::True);
    ed.loop.restricted = true;
    ed.files.named_files = {path("mine.txt")};
    // The first line would let a later save write to another file; the other two would run
    // commands from a file that was not named.
    const std::string lines[] = {
        "set $cfname \"" + path("elsewhere.txt") + "\"",
        "execute-file \"" + path("x.cmd") + "\"",
        "source \"" + path("x.cmd") + "\"",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run_command_line(ed, line), Status::False);
        EXPECT_EQ(ed.vars.lastmesg, "[That command is RESTRICTED]");
        EXPECT_EQ(cur()->file_name, path("mine.txt"));
        // The macro file inserts "ran", so unchanged text shows that none of its commands was
        // carried out.
        EXPECT_EQ(text(), "mine");
        EXPECT_EQ(find_buffer(ed, "x.cmd", false, 0), nullptr) << "the macro file was read";
    }
    // The user's own file is still saved.
    replace_current_line(ed, "changed");
    EXPECT_EQ(save_file(ed, false, 1), Status::True);
    EXPECT_EQ(read_bytes(path("mine.txt")), "changed\n");
    // The directory holds just the two files made at the start, so the refused name left no file
    // behind.
    EXPECT_EQ(dir_names(), (std::vector<std::string>{"mine.txt", "x.cmd"}));
}

// Restricted, nothing reads, lists or writes a file the user did not name:
// not the help engine, not a listing, not a function that probes names, and
// a buffer of another file (the help file) is never saved, even out of VIEW.
TEST_F(FileCommands, RestrictedModeReadsListsAndWritesNoOtherFile)
{
    write_bytes(path("mine.txt"), "mine\n");
    write_bytes(path("other.hlp"), "help\n");
    // Opened before the restriction and not put in named_files, so it stands for a file the editor
    // itself brought in, such as a help file.
    ASSERT_EQ(find_file_buffer(ed, path("other.hlp"), false), Status::True);
    ed.loop.restricted = true;
    ed.files.named_files = {path("mine.txt")};
    // Several lines use mine.txt, which is a named file, and are refused all the same: these
    // commands and functions are closed as a whole, whatever name they are given.
    const std::string lines[] = {
        "help-engine \"" + path("mine.txt") + "\" \"mine\"",
        "show-files \"" + dir + "\"",
        "set %x &exist \"" + path("mine.txt") + "\"",
        "set %x &find \"" + path("mine.txt") + "\"",
        "list-journals",
        "recover-journal \"x.kj\"",
        "save-file",
    };
    // Gives save-file something to write; on an unchanged buffer it would succeed without reaching
    // the file.
    replace_current_line(ed, "overwritten");
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // The message from the line before is the same text, so it has to be cleared or a command
        // that went through could pass the check.
        ed.vars.lastmesg.clear();
        run_command_line(ed, line);
        EXPECT_EQ(ed.vars.lastmesg, "[That command is RESTRICTED]");
        EXPECT_EQ(cur()->buffer_name, "other.hlp");
    }
    // No list buffer and no buffer for mine.txt may exist, which shows that the commands were
    // stopped before they read anything and not just before they displayed it.
    EXPECT_EQ(find_buffer(ed, "File List", false, 0), nullptr);
    EXPECT_EQ(find_buffer(ed, "mine.txt", false, 0), nullptr);
    EXPECT_EQ(read_bytes(path("other.hlp")), "help\n");
}

// A file name too long for a macro argument is refused, never cut to a
// shorter name that would be another file.
TEST_F(FileCommands, AFileNameCutShortIsNeverUsed)
{
    append_line(ed, cur(), "text");
    // 140 characters are within what common file systems allow for a name, so the refusal has to
    // come from the editor and not from a failed open.
    std::string long_name = path(std::string(140, 'n'));
    for (const char* command : {"write-file", "find-file", "change-file-name"}) {
        SCOPED_TRACE(command);
        // Taken before each command, because change-file-name could alter the buffer's name even
        // though nothing is written.
        std::string before = cur()->file_name;
        EXPECT_EQ(run_command_line(ed, std::string(command) + " \"" + long_name + "\""), Status::False);
        EXPECT_EQ(ed.vars.lastmesg, "File name too long");
        EXPECT_EQ(cur()->file_name, before);
        // A name cut to fit would show up here as a file with fewer n's.
        EXPECT_EQ(dir_names(), std::vector<std::string>{});
    }
}

// The whole path through the key bindings: find, type and save. Point starts at the beginning of
// the file, so the typed x lands before "hello".
TEST_F(FileCommands, KeysFindEditAndSaveAFile)
{
    write_bytes(path("k.txt"), "hello\n");
    run("^X^F " + path("k.txt") + " RET");
    EXPECT_EQ(cur()->buffer_name, "k.txt");
    EXPECT_EQ(text(), "hello");
    run("x ^X^S");
    EXPECT_EQ(read_bytes(path("k.txt")), "xhello\n");
    EXPECT_EQ(message(), "[Wrote 1 line]");
    release_all_locks(ed);
}

} // namespace
} // namespace kavro::testing
