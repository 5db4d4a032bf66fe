// Prompts: string answers, names with completion, aborted answers and the
// macro path.
#include "editor/prompt.h"

#include <filesystem>
#include <fstream>

#include "display/display.h"
#include "editor/bindings.h"
#include "editor/message_line.h"
#include "support/fixture.h"

namespace kavro::testing {
namespace {

// Calls the prompt functions directly with keys queued beforehand. To look at a prompt that is
// still waiting, a test sets term.on_exhausted, which runs when the queue is empty: it checks the
// screen, queues more keys and returns the first of them through term.get_char(). Those keys must
// end the prompt, or the hook runs a second time and its checks are made again.
class PromptTest : public EditorTest {
protected:
    void SetUp() override { init(); }
    // The keys are queued first, since prompt_reply returns only when the answer is ended or
    // aborted.
    Status reply(const std::string& keys, std::string& answer, int size = 128)
    {
        term.keys(keys);
        return prompt_reply(ed, "Answer: ", answer, size);
    }
};

TEST_F(PromptTest, ReadStringEditsTheAnswer)
{
    // An empty answer has two statuses: RET alone gives False, while ^K gives True and ends the
    // prompt itself, with no RET in its case. ^H takes back one character and ^U the whole answer
    // so far. ^Q makes the next key text, so a quoted ^M is stored as \r instead of ending the
    // answer, and a quoted ^G does not abort.
    struct Case {
        std::string keys;
        Status status;
        std::string answer;
        int size = 128;
    } cases[] = {
        {"a b c RET", Status::True, "abc"},
        {"RET", Status::False, ""},
        {"x ^K", Status::True, ""},
        {"a b ^H c RET", Status::True, "ac"},
        {"a b ^U c RET", Status::True, "c"},
        {"x ^Q ^M y RET", Status::True, "x\ry"},
        {"^Q ^G ^Q ^Q RET", Status::True, "\x07\x11"},
        {"a b c d e f RET", Status::True, "abc", 4}, // three characters fit in 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A value left from before must be replaced even when the status is False, as in the case
        // of RET alone.
        std::string answer = "old";
        EXPECT_EQ(reply(c.keys, answer, c.size), c.status);
        EXPECT_EQ(answer, c.answer);
        // Holds for the size of 4 too: d, e and f are read and dropped, not left for the next
        // prompt.
        EXPECT_EQ(term.pending_input(), 0u);
    }
}

TEST_F(PromptTest, QuotedKeysAndTheirEcho)
{
    // A quoted function key goes in as its name, so F1 adds two characters, while ^M adds one that
    // is echoed as <NL>.
    term.keys("a ^Q ^M ^Q F1 ^Q ^A");
    std::string answer;
    term.on_exhausted = [&] {
        // Looked at while the prompt still waits: then answered.
        EXPECT_EQ(message(), "Answer: a<NL>F1^A");
        // ^H removes the quoted ^A as one character, though its echo takes two columns, which
        // leaves a, \r, F and 1.
        term.keys("^H RET");
        return term.get_char();
    };
    EXPECT_EQ(prompt_reply(ed, "Answer: ", answer, 128), Status::True);
    EXPECT_EQ(answer, "a\rF1");
    term.on_exhausted = nullptr;
}

TEST_F(PromptTest, BackspaceOverAReturnErasesItsFourColumns)
{
    term.keys("a ^Q ^M ^H");
    std::string answer;
    term.on_exhausted = [&] {
        EXPECT_EQ(message(), "Answer: a");
        // The prompt takes columns 0 to 7 and a column 8, so the cursor is back at 9. With <NL>
        // shown it stood at 13.
        EXPECT_EQ(term.cursor_col(), 9);
        term.keys("RET");
        return term.get_char();
    };
    EXPECT_EQ(prompt_reply(ed, "Answer: ", answer, 128), Status::True);
    EXPECT_EQ(answer, "a");
    term.on_exhausted = nullptr;
}

TEST_F(PromptTest, HiddenInputIsNotEchoed)
{
    ed.vars.disinp = false;
    term.keys("s e c r e t");
    std::string answer;
    term.on_exhausted = [&] {
        // Only the prompt remains, without its trailing blank, while the typed characters still
        // reach the answer.
        EXPECT_EQ(message(), "Answer:");
        term.keys("RET");
        return term.get_char();
    };
    EXPECT_EQ(prompt_reply(ed, "Answer: ", answer, 128), Status::True);
    EXPECT_EQ(answer, "secret");
    term.on_exhausted = nullptr;
}

TEST_F(PromptTest, AbortedAnswer)
{
    std::string answer;
    EXPECT_EQ(reply("a b ^G", answer), Status::Abort);
    EXPECT_EQ(message(), "[Aborted]");
    EXPECT_EQ(term.bells, 1);

    term.keys("al ^G");
    // nullptr stands for an aborted prompt here, and below for a name that no buffer has. The
    // optional status argument is there to tell such results apart.
    EXPECT_EQ(prompt_buffer(ed, "Use buffer", "main", true), nullptr);
    EXPECT_EQ(message(), "[Aborted]");
}

TEST_F(PromptTest, BufferNamesCompleteAndListCandidates)
{
    find_buffer(ed, "alpha", true, 0);
    find_buffer(ed, "alps", true, 0);
    ed.vars.popflag = false; // the list takes a window instead of paging over the screen

    // alpha and alps share alp, so SPC adds lp and then lists both, as the prompt cannot choose
    // between them.
    term.keys("a SPC");
    term.on_exhausted = [&] {
        EXPECT_EQ(message(), "Use buffer[main]: alp");
        EXPECT_EQ(buffer_text(find_buffer(ed, "[Completion list]", false, 0)), "alpha\nalps");
        // The screen has 24 rows: ten empty ones and the mode line of main, then alpha, alps, nine
        // empty ones and the list's mode line, then the prompt. Both mode lines fill 80 columns,
        // as 16 + 64 and 33 + 47. The bar marks the cursor.
        std::string want = std::string(10, '\n') + "==== () == main " + std::string(64, '=') + "\nalpha\nalps" +
                           std::string(10, '\n') + "---- (VIEW) -- [Completion list] " + std::string(47, '-') +
                           "\nUse buffer[main]: alp|";
        EXPECT_EQ(term.screen_text_with_cursor(), want);
        // With alph only alpha is left, so SPC completes it and ends the prompt without a RET.
        term.keys("h SPC");
        return term.get_char();
    };
    Status s = Status::False;
    EXPECT_EQ(prompt_buffer(ed, "Use buffer", "main", false, &s), find_buffer(ed, "alpha", false, 0));
    EXPECT_EQ(s, Status::True);
    term.on_exhausted = nullptr;

    // An empty answer takes the default, main.
    term.keys("RET");
    EXPECT_EQ(prompt_buffer(ed, "Use buffer", "main", false), find_buffer(ed, "main", false, 0));
    term.keys("z SPC");
    term.on_exhausted = [&] {
        EXPECT_EQ(term.bells, 1) << "nothing starts with z";
        term.keys("RET");
        return term.get_char();
    };
    // z names no buffer, so the result is nullptr with status False, and nothing is created.
    EXPECT_EQ(prompt_buffer(ed, "Use buffer", "main", false, &s), nullptr);
    EXPECT_EQ(s, Status::False);
    term.on_exhausted = nullptr;
}

TEST_F(PromptTest, AListingPagedOverTheScreenWaitsWithTheCursorInThePrompt)
{
    find_buffer(ed, "alpha", true, 0);
    find_buffer(ed, "alps", true, 0);
    // The screen is drawn first because the expected picture still has main's mode line below the
    // listing.
    update_display(ed, 1);
    term.keys("a ?");
    std::string shown;
    term.on_exhausted = [&] {
        shown = term.screen_text_with_cursor();
        term.keys("l p s RET"); // the first key ends the listing and is typed into the prompt
        return term.get_char();
    };
    EXPECT_EQ(prompt_buffer(ed, "Use buffer", "main", false), find_buffer(ed, "alps", false, 0));
    // The hook writes to the local shown, so it is removed before that goes out of scope.
    term.on_exhausted = nullptr;
    // Two names, the rule and 19 empty rows make 22; the mode line and the prompt bring it to 24.
    EXPECT_EQ(shown, "alpha\nalps\n" + std::string(42, '-') + std::string(20, '\n') + "==== () == main " +
                         std::string(64, '=') + "\nUse buffer[main]: a|");
}

TEST_F(PromptTest, CommandNamesCompleteFromTheTable)
{
    // A single match ends this prompt at TAB, so no RET is queued.
    term.keys("f o r w a r d - c h TAB");
    EXPECT_EQ(prompt_command_name(ed, ": "), find_command("forward-character"));
    EXPECT_EQ(message(), ": forward-character");

    ed.vars.popflag = false;
    term.keys("k i ?");
    term.on_exhausted = [&] {
        // The expected list is built from command_table, so it follows new commands, and it also
        // requires the listing to keep the table's order.
        std::string want;
        for (int i = 0; i < command_count; ++i)
            if (std::string(command_table[i].name).starts_with("ki"))
                want += std::string(want.empty() ? "" : "\n") + command_table[i].name;
        // Guards against a table without a ki command, where an empty listing would pass
        // unnoticed.
        EXPECT_NE(want, "");
        EXPECT_EQ(buffer_text(find_buffer(ed, "[Completion list]", false, 0)), want);
        EXPECT_EQ(message(), ": ki");
        term.keys("RET");
        return term.get_char();
    };
    EXPECT_EQ(prompt_command_name(ed, ": "), nullptr);
    term.on_exhausted = nullptr;
}

TEST_F(PromptTest, FileNamesCompleteFromTheDirectory)
{
    // The seed and the fixture's address go into the name, so that two runs are unlikely to share
    // a directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("kavro_prompt_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir / "alpine");
    std::ofstream(dir / "alphabet.txt") << "x";
    std::string d = dir.string() + "/";
    std::string name;
    term.type(d + "alp");
    // alphabet.txt and alpine share only alp, so the first TAB adds nothing. After h one name is
    // left, and the second TAB completes it.
    term.keys("TAB h TAB RET");
    EXPECT_EQ(prompt_file_name(ed, "Find file", name), Status::True);
    EXPECT_EQ(name, d + "alphabet.txt");

    term.type(d + "alpi");
    term.keys("TAB");
    term.on_exhausted = [&] {
        // The slash is added by completion, and the prompt goes on waiting so that a name below
        // the directory can be typed.
        EXPECT_EQ(message(), "Find file: " + d + "alpine/") << "a directory is not an answer";
        term.keys("RET");
        return term.get_char();
    };
    EXPECT_EQ(prompt_file_name(ed, "Find file: ", name), Status::True);
    EXPECT_EQ(name, d + "alpine/");
    term.on_exhausted = nullptr;

    // While a keyboard macro is recorded the name is typed on the message line, without completion.
    ed.kbd.mode = KBD_RECORD;
    term.type(d + "alp");
    term.keys("TAB RET");
    EXPECT_EQ(prompt_file_name(ed, "Find file", name), Status::True);
    // TAB is stored as an ordinary character here.
    EXPECT_EQ(name, d + "alp\t");
    ed.kbd.mode = KBD_STOP;
    std::filesystem::remove_all(dir);
}

// In UTF-8 text a completed name shows as its characters, and a character
// that two names share only its first bytes of is not completed.
TEST_F(PromptTest, CompletionEchoesUtf8NamesAsCharacters)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("kavro_utf8_names_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir);
    const std::string zhong = "\xe4\xb8\xad", ae = "\xc3\xa6", e_acute = "\xc3\xa9", e_grave = "\xc3\xa8";
    std::ofstream(dir / (zhong + ae + ".txt")) << "x";
    std::ofstream(dir / ("x" + e_acute + "1")) << "x";
    std::ofstream(dir / ("x" + e_grave + "2")) << "x";
    std::ofstream(dir / ("y" + zhong + "1")) << "x";
    // The literal is split before the 2 because a hex escape takes as many hex digits as follow,
    // so \xae2 would be read as one escape.
    std::ofstream(dir / ("y\xe4\xb8\xae" "2")) << "x"; // 丮: two of its three bytes are those of 中
    std::string d = dir.string() + "/";
    ed.store.utf8 = true;
    // After x the names go on with c3 a9 and c3 a8, and after y with e4 b8 ad and e4 b8 ae. The
    // common bytes c3 and e4 b8 are not whole characters, so both answers stay as typed. Only one
    // name starts with 中, so that one is completed to its end.
    struct Case {
        std::string typed, shown, name;
    } cases[] = {
        {d + zhong, "Find file: " + d + zhong + ae + ".txt", d + zhong + ae + ".txt"},
        {d + "x", "Find file: " + d + "x", d + "x"},
        {d + "y", "Find file: " + d + "y", d + "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string name;
        term.type(c.typed);
        term.keys("TAB");
        term.on_exhausted = [&] {
            EXPECT_EQ(message(), c.shown);
            bool whole = false; // the completed æ sits in one cell, not as two bytes
            // Searches the bottom row, where the prompt is, and should find æ only in the first
            // case.
            for (int col = 0; col < term.width(); ++col)
                whole = whole || term.cell(term.height() - 1, col).text() == ae;
            EXPECT_EQ(whole, c.shown.find(ae) != std::string::npos);
            term.keys("RET");
            return term.get_char();
        };
        EXPECT_EQ(prompt_file_name(ed, "Find file: ", name), Status::True);
        EXPECT_EQ(name, c.name);
        // The hook refers to c of this round, so it must not outlive it.
        term.on_exhausted = nullptr;
    }
    std::filesystem::remove_all(dir);
}

// Only the end key gives a file name: a blank is part of it, and completing
// or listing never ends the prompt, so that a name is seen before it is used.
TEST_F(PromptTest, FileNamesEndOnlyAtTheEndKeyAndExpandAsInAShell)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("kavro_names_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "report.txt") << "PRECIOUS";
    std::string d = dir.string() + "/";
    // HOME and PLACE are set on the test terminal, so ~ and $PLACE lead into the test's directory
    // and not to the user's own.
    term.environment = {{"HOME", dir.string()}, {"PLACE", dir.string() + "/sub"}};
    // A ~ counts only at the start, so a~b is kept. Braces end a variable's name: ${PLACE}y gives
    // sub followed by y, thus suby. An unset variable and a lone $ at the end stay as typed.
    struct Case {
        std::string typed;
        std::string keys;
        std::string name;
    } cases[] = {
        {d + "report final.txt", "RET", d + "report final.txt"},
        {d + "rep", "TAB RET", d + "report.txt"},
        {d + "rep", "TAB SPC c RET", d + "report.txt c"},
        {d + "rep", "? RET", d + "rep"},
        {d + "rep", "TAB TAB ? RET", d + "report.txt"},
        {"~", "RET", dir.string()},
        {"~/sub/x", "RET", d + "sub/x"},
        {"$PLACE/x", "RET", d + "sub/x"},
        {"${PLACE}y", "RET", d + "suby"},
        {d + "$NOT_SET_HERE/a$", "RET", d + "$NOT_SET_HERE/a$"},
        {d + "a~b", "RET", d + "a~b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + " " + c.keys);
        std::string name;
        term.type(c.typed);
        term.keys(c.keys);
        EXPECT_EQ(prompt_file_name(ed, "Write file: ", name), Status::True);
        EXPECT_EQ(name, c.name);
        // A RET left in the queue would mean that SPC, TAB or ? had ended the prompt early.
        EXPECT_EQ(term.pending_input(), 0u);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(PromptTest, MacroLinesAnswerWithoutShowingOrReadingKeys)
{
    ed.macro.from_macro = true;
    ed.macro.exec_line = "goto-line";
    // goto-line has nine characters, so the cursor stands at its end and no argument is left on
    // the line.
    ed.macro.exec_cursor = 9;
    term.keys("4 2 RET");
    std::string answer;
    std::string name;
    prompt_reply(ed, "Line to GOTO: ", answer, 128);
    prompt_complete(ed, "Use buffer", "main", COMPLETE_BUFFER, 128, answer);
    prompt_file_name(ed, "Find file", name);
    EXPECT_EQ(prompt_reply(ed, "More: ", answer, 128), Status::True) << "the empty token left evaluates to \"\"";
    EXPECT_EQ(answer, "");
    EXPECT_EQ(message(), "");
    // The 4, the 2 and RET are all still queued, as the four prompts took their answers from the
    // macro line.
    EXPECT_EQ(term.pending_input(), 3u);
}

TEST_F(PromptTest, TerminatorPromptShowsDefaultAndEndKey)
{
    // The result is the column after the prompt: 7 for the text, 6 for [a^Ib], 6 for <META>, then
    // the colon and a blank make 21. The tab counts as the two columns of ^I.
    EXPECT_EQ(prompt_with_terminator(ed, "Search ", "a\tb", KEY_CTRL | '['), 21);
    EXPECT_EQ(message(), "Search [a^Ib]<META>:");
    EXPECT_EQ(term.cursor_col(), 21);
    // An empty default shows no brackets: 13 + 4 + 2 is 19.
    EXPECT_EQ(prompt_with_terminator(ed, "Replace with ", "", KEY_CTRL | 'M'), 19);
    EXPECT_EQ(message(), "Replace with <NL>:");
    // A default too long for the line is cut, here from 70 characters to 56, with $ marking the
    // cut.
    prompt_with_terminator(ed, "Search ", std::string(70, 'd'), KEY_CTRL | 'S');
    EXPECT_EQ(message(), "Search [" + std::string(56, 'd') + "$]<" + key_to_text(KEY_CTRL | 'S') + ">:");
}

TEST_F(PromptTest, KeysAndCharacters)
{
    struct Case {
        int c;
        KeyCode k;
    } cases[] = {{0, KEY_CTRL | ' '}, {1, KEY_CTRL | 'A'}, {13, KEY_CTRL | 'M'}, {127, KEY_CTRL | '?'}, {'a', 'a'}, {200, 200}};
    // Both directions are checked, so these pairs must convert without loss. Control codes become
    // KEY_CTRL with a printable character, while 200 passes unchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(char_to_key(c.c), c.k);
        EXPECT_EQ(key_to_char(c.k), c.c);
    }
    // Not part of the round trip: the character drops what spec() added, leaving a plain P.
    EXPECT_EQ(key_to_char(spec('P')), 'P');
}

} // namespace
} // namespace kavro::testing
