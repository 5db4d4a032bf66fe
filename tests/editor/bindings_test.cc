/*
 * Checks the route from a command name to a key and back: find_command turns a name into a
 * function, a slot of ed.bindings.table ties that function or a procedure buffer to a key code,
 * and binding_name and key_to_text turn the slot into text again. The first tests compare the
 * static tables with name lists written out here, so a changed command or default key has to be
 * changed in both places. The BindingsTest cases call the binding functions directly on the
 * fixture's ed, most of them after init(). The BindingScenario cases start the editor and feed it
 * key text through run(), then read the message line, the table or a listing buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "app/command_loop.h"
#include "app/default_bindings.h"
#include "commands/exit_commands.h"
#include "macro/exec.h"
#include "support/fixture.h"
#include "text/line_edit.h"

namespace kavro::testing {
namespace {

// Every command name the editor will have, in table order.
const char* const all_command_names[] = {
    "abort-command", "add-abbrev", "add-global-mode", "add-mode", "append-file", "apropos", "back-from-tag-word",
    "backward-character", "begin-macro", "beginning-of-file", "beginning-of-line", "bind-to-key", "bind-to-menu",
    "buffer-position", "cascade-screens", "case-region-lower", "case-region-upper", "case-word-capitalize",
    "case-word-lower", "case-word-upper", "change-file-name", "change-screen-column", "change-screen-row",
    "change-screen-size", "change-screen-width", "clear-and-redraw", "clear-message-line", "clip-region",
    "copy-region", "count-words", "ctlx-prefix", "cut-region", "cycle-ring", "cycle-screens", "define-abbrevs",
    "delete-abbrev", "delete-blank-lines", "delete-buffer", "delete-global-mode", "delete-kill-ring", "delete-mode",
    "delete-next-character", "delete-next-word", "delete-other-windows", "delete-previous-character",
    "delete-previous-word", "delete-screen", "delete-undos", "delete-window", "describe-abbrevs",
    "describe-bindings", "describe-functions", "describe-key", "describe-variables", "detab-region", "display",
    "end-macro", "end-of-file", "end-of-line", "end-of-word", "entab-region", "exchange-point-and-mark",
    "execute-buffer", "execute-command-line", "execute-file", "execute-macro", "execute-named-command",
    "execute-procedure", "execute-program", "exit-kavro", "fill-paragraph", "filter-buffer", "find-file",
    "find-screen", "forward-character", "global", "goto-line", "goto-mark", "goto-matching-fence", "grow-window",
    "handle-tab", "help", "help-engine", "hunt-backward", "hunt-forward", "i-shell", "incremental-search",
    "indent-region", "insert-abbrevs", "insert-clip", "insert-file", "insert-space", "insert-string",
    "kill-abbrevs", "kill-paragraph", "kill-region", "kill-to-end-of-line", "list-buffers", "list-screens",
    "list-undos", "local", "macro-to-key", "macro-to-menu", "maximize-screen", "meta-prefix", "minimize-screen",
    "mouse-move", "mouse-move-down", "mouse-move-up", "mouse-region-down", "mouse-region-up",
    "mouse-resize-screen", "move-window-down", "move-window-up", "name-buffer", "narrow-to-region", "newline",
    "newline-and-indent", "next-buffer", "next-line", "next-page", "next-paragraph", "next-window", "next-word",
    "nop", "open-line", "overwrite-string", "pipe-command", "pop-buffer", "previous-line", "previous-page",
    "previous-paragraph", "previous-window", "previous-word", "print", "query-replace-string", "quick-exit",
    "quote-character", "re-tag-word", "read-file", "redraw-display", "remove-mark", "rename-screen",
    "replace-string", "resize-window", "restore-screen", "restore-window", "reverse-incremental-search", "run",
    "save-file", "save-window", "scroll-next-down", "scroll-next-up", "search-forward", "search-reverse",
    "select-buffer", "set", "set-encryption-key", "set-mark", "shell-command", "show-files", "shrink-window",
    "source", "split-current-window", "store-procedure", "tag-word", "tile-screens", "transpose-characters",
    "trim-region", "unbind-key", "unbind-menu", "undent-region", "undo", "universal-argument", "unmark-buffer",
    "update-screen", "view-file", "widen-from-region", "wrap-word", "write-file", "write-message", "yank",
    "yank-pop",
};

// Commands the editor has beyond those 183.
const char* const added_command_names[] = {
    "list-journals",
    "lsp-complete",
    "lsp-define-server",
    "lsp-definition",
    "lsp-diagnostics",
    "lsp-format",
    "lsp-hover",
    "lsp-next-diagnostic",
    "lsp-previous-diagnostic",
    "lsp-references",
    "lsp-rename",
    "lsp-request",
    "lsp-status",
    "open-menu",
    "recover-journal",
    "redo",
    "suspend-kavro",
    "choose-syntax",
    "define-syntax",
    "define-syntax-files",
    "define-syntax-keywords",
    "define-syntax-rule",
    "define-syntax-set",
    "define-syntax-state",
    "end-syntax",
};

// The check runs one way: a row of command_table must appear in the two lists above, but a listed
// name without a row does not fail here. Default bindings are held to the same lists, so a
// misspelt command in default_bindings is caught even though loading would just skip it.
TEST(CommandTable, IsSortedAndEveryDefaultBindingNamesAKnownCommand)
{
    std::set<std::string> known(std::begin(all_command_names), std::end(all_command_names));
    // A set drops duplicates, so reaching 183 also proves that no name occurs twice in the first
    // list. The count has to be taken before the added names go in.
    EXPECT_EQ(known.size(), 183u);
    known.insert(std::begin(added_command_names), std::end(added_command_names));
    // The table ends with a row whose function is null, at index command_count. This is an ASSERT
    // because the loop below relies on command_count being the true length.
    ASSERT_EQ(command_table[command_count].function, nullptr);
    for (int i = 0; i < command_count; ++i) {
        EXPECT_TRUE(known.count(command_table[i].name)) << command_table[i].name;
        // Looking up each row's own name must lead back to that row's function, which covers the
        // first and last rows as well as the middle ones.
        EXPECT_EQ(find_command(command_table[i].name), command_table[i].function) << command_table[i].name;
        if (i > 0) {
            // Strictly less, so equal neighbours fail too and names are unique. The order is
            // strcmp's byte order: "newline" comes before "newline-and-indent" because a prefix
            // sorts first.
            EXPECT_LT(std::strcmp(command_table[i - 1].name, command_table[i].name), 0) << command_table[i].name;
        }
    }
    EXPECT_EQ(default_binding_count, 207);
    for (int i = 0; i < default_binding_count; ++i)
        EXPECT_TRUE(known.count(default_bindings[i].command)) << default_bindings[i].command;
    // One letter short of "exit-kavro": a lookup must match the whole name and not settle for a
    // prefix or the nearest row.
    EXPECT_EQ(find_command("exit-kavr"), nullptr);
    EXPECT_EQ(find_command(""), nullptr);
}

// Adds nothing to EditorTest, and leaves the starting state to each test: most call init() for the
// default table, one blanks the table itself, and ContainsText needs no editor state.
class BindingsTest : public EditorTest {};

// Loading must skip defaults whose command find_command does not know, and close up the gap. If
// entry 5 had no command, entry 6 would have to sit in slot 5, which is why slot and i are counted
// separately.
TEST_F(BindingsTest, DefaultTableHoldsTheBindingsOfExistingCommandsInOrder)
{
    init();
    int slot = 0;
    for (int i = 0; i < default_binding_count; ++i) {
        CommandFunction fn = find_command(default_bindings[i].command);
        if (!fn)
            continue;
        // slot moves on just for entries that were really loaded, so it is both the next index to
        // check and, after the loop, the expected size of the table.
        const KeyBinding& b = ed.bindings.table[static_cast<size_t>(slot++)];
        EXPECT_EQ(key_to_text(b.code), default_bindings[i].key);
        EXPECT_EQ(b.command, fn);
    }
    // Equality shows that init() put nothing behind the defaults.
    EXPECT_EQ(binding_count(ed), slot);
    // The same key given in two forms: first as a code, the prefix and control flags combined with
    // the letter, then as the text "^X^C".
    EXPECT_EQ(binding_name(ed, find_binding(ed, KEY_CTLX | KEY_CTRL | 'C')), "exit-kavro");
    EXPECT_EQ(key_binding_name(ed, "^X^C"), "exit-kavro");
    // An unbound key yields the text "ERROR" from key_binding_name, so macro code gets a string in
    // either case.
    EXPECT_EQ(key_binding_name(ed, "A-^F9"), "ERROR");
}

// The 207 bindings a fresh editor starts with, in slot order ("key command").
const char* const published_default_bindings[] = {
    "MSm mouse-move", "MS^m mouse-move", "S-MSm mouse-move", "S-MS^m mouse-move", "MSa mouse-move-down",
    "MSb mouse-move-up", "S-MSa mouse-move-down", "S-MSb yank", "MS^a mouse-move-down", "MS^b goto-matching-fence",
    "MSc mouse-move-down", "MSd mouse-move-up", "MSe mouse-region-down", "MSf mouse-region-up",
    "S-MSe mouse-move-down", "S-MSf copy-region", "MS^e mouse-move-down", "MS^f kill-region",
    "MS1 mouse-resize-screen", "^A beginning-of-line", "^B backward-character", "^C insert-space",
    "^D delete-next-character", "^E end-of-line", "^F forward-character", "^G abort-command",
    "^H delete-previous-character", "^I handle-tab", "^J newline-and-indent", "^K kill-to-end-of-line",
    "^L clear-and-redraw", "^M newline", "^N next-line", "^O open-line", "^P previous-line", "^Q quote-character",
    "^R search-reverse", "^S search-forward", "^T transpose-characters", "^U universal-argument", "^V next-page",
    "^W kill-region", "^X ctlx-prefix", "^Y yank", "^Z undo", "^[ meta-prefix", "^\\ search-forward",
    "^^ quote-character", "^X^A append-file", "^X^B list-buffers", "^X^C exit-kavro", "^X^D detab-region",
    "^X^E entab-region", "^X^F find-file", "^X^I insert-file", "^X^K macro-to-key", "^X^L case-region-lower",
    "^X^M delete-mode", "^X^N move-window-down", "^X^O delete-blank-lines", "^X^P move-window-up", "^X^R read-file",
    "^X^S save-file", "^X^T trim-region", "^X^U case-region-upper", "^X^V view-file", "^X^W write-file",
    "^X^X exchange-point-and-mark", "^X^Z shrink-window", "^X^\\ save-file", "^X? describe-key", "^X! shell-command",
    "^X@ pipe-command", "^X# filter-buffer", "^X$ execute-program", "^X= buffer-position", "^X( begin-macro",
    "^X) end-macro", "^X< narrow-to-region", "^X> widen-from-region", "^X^ grow-window", "^X  remove-mark",
    "^X0 delete-window", "^X1 delete-other-windows", "^X2 split-current-window", "^XA set", "^XB select-buffer",
    "^XC i-shell", "^XE execute-macro", "^XG display", "^XK delete-buffer", "^XM add-mode", "^XN change-file-name",
    "^XO next-window", "^XP previous-window", "^XR reverse-incremental-search", "^XS incremental-search",
    "^XU list-undos", "^XW resize-window", "^XX next-buffer", "^XY cycle-ring", "^XZ grow-window",
    "M-^C count-words", "M-^E run", "M-^F goto-matching-fence", "M-^G goto-mark", "M-^H delete-previous-word",
    "M-^K unbind-key", "M-^L redraw-display", "M-^M delete-global-mode", "M-^N name-buffer",
    "M-^R query-replace-string", "M-^S source", "M-^V scroll-next-down", "M-^U delete-undos", "M-^W kill-paragraph",
    "M-^X execute-command-line", "M-^Y delete-kill-ring", "M-^Z scroll-next-up", "M-^\\ source", "M-  set-mark",
    "M-? help", "M-! redraw-display", "M-) indent-region", "M-( undent-region", "M-. set-mark", "M-> end-of-file",
    "M-< beginning-of-file", "M-~ unmark-buffer", "M-A apropos", "M-B previous-word", "M-C case-word-capitalize",
    "M-D delete-next-word", "M-E set-encryption-key", "M-F next-word", "M-G goto-line", "M-K bind-to-key",
    "M-L case-word-lower", "M-M add-global-mode", "M-N next-paragraph", "M-P previous-paragraph",
    "M-Q fill-paragraph", "M-R replace-string", "M-U case-word-upper", "M-V previous-page", "M-W copy-region",
    "M-X execute-named-command", "M-Y yank-pop", "M-Z quick-exit", "A-B list-screens", "A-D delete-screen",
    "A-N rename-screen", "A-R hunt-backward", "Home beginning-of-line", "Up previous-line", "PgUp previous-page",
    "Left backward-character", "FNL redraw-display", "Right forward-character", "End end-of-line", "Down next-line",
    "PgDn next-page", "Ins insert-space", "Del delete-next-character", "^Home beginning-of-file",
    "^Up move-window-up", "^PgUp previous-paragraph", "^Left previous-word", "^Right next-word",
    "^PgDn next-paragraph", "^End end-of-file", "^Down move-window-down", "M-Del delete-next-word", "F1 help",
    "A-F4 exit-kavro", "FNL redraw-display", "^Ins clip-region", "S-Ins insert-clip", "S-Del cut-region",
    "M-F1 describe-key", "F2 find-file", "F3 save-file", "F4 cycle-screens", "A-^F4 quick-exit", "F5 next-buffer",
    "F6 incremental-search", "F7 query-replace-string", "F8 buffer-position", "F9 kill-to-end-of-line", "F10 yank",
    "FNa beginning-of-file", "FNb previous-line", "FNc previous-page", "FNd backward-character",
    "FNe redraw-display", "FNf forward-character", "FNg end-of-file", "FNh next-line", "FNi next-page",
    "FNj insert-space", "FNk delete-next-character", "FN: execute-command-line", "FN^c previous-paragraph",
    "FN^d previous-word", "FN^f next-word", "FN^i next-paragraph", "^? delete-previous-character",
};

// Stricter than the test before it: a default that was skipped for want of a command makes this
// one fail, as all 207 rows must be present. "FNL redraw-display" stands in the list twice and
// each occurrence needs its own slot, so loading must not merge rows that read the same.
TEST_F(BindingsTest, FreshTableIsTheWholeDefaultListInOrder)
{
    init();
    ASSERT_EQ(std::size(published_default_bindings), 207u);
    // Both sizes are asserted before the loop, since it indexes the list and the table with the
    // same fixed bound.
    ASSERT_EQ(binding_count(ed), 207);
    for (int i = 0; i < 207; ++i) {
        std::string want = published_default_bindings[i];
        // Command names contain no blank, so the last one is the separator. In "^X  remove-mark"
        // rfind gives 3, which leaves the key "^X " (characters 0 to 2) and the command from
        // character 4; find would give 2 and lose the key's own blank.
        size_t blank = want.rfind(' '); // "^X " and "M- " hold a blank of their own
        const KeyBinding& b = ed.bindings.table[static_cast<size_t>(i)];
        EXPECT_EQ(b.kind, BIND_COMMAND) << want;
        EXPECT_EQ(key_to_text(b.code), want.substr(0, blank)) << "slot " << i;
        EXPECT_EQ(b.command, find_command(want.substr(blank + 1))) << "slot " << i << ": " << want;
    }
}

// Bindings stay packed from slot 0, and their order is not kept when one is removed. Code that
// holds a slot index or a KeyBinding pointer across an unbind may therefore find another key
// there.
TEST_F(BindingsTest, TableRebindsInPlaceRefusesWhenFullAndUnbindMovesTheLastSlot)
{
    // Starts from blank slots in place of init(), so that the slot numbers and counts below are
    // exact.
    ed.bindings.table.fill(KeyBinding{});
    ASSERT_EQ(add_binding(ed, 'a', nop), Status::True);
    ASSERT_EQ(add_binding(ed, 'b', nop), Status::True);
    ASSERT_EQ(add_binding(ed, 'c', exit_kavro), Status::True);
    ASSERT_EQ(add_binding(ed, 'a', exit_kavro), Status::True); // in place
    // Four calls but three keys: the second 'a' overwrote slot 0 and used no new slot.
    EXPECT_EQ(binding_count(ed), 3);
    EXPECT_EQ(ed.bindings.table[0].command, exit_kavro);

    ASSERT_EQ(unbind_code(ed, 'a'), Status::True);
    // The slots were a, b, c. Removing slot 0 copies c into it and shortens the table, giving c,
    // b.
    EXPECT_EQ(ed.bindings.table[0].code, 'c'); // the last binding took the freed slot
    EXPECT_EQ(ed.bindings.table[1].code, 'b');
    EXPECT_EQ(binding_count(ed), 2);
    EXPECT_EQ(unbind_code(ed, 'a'), Status::False);

    // The codes start at 0x100, above 'b' and 'c', so each call takes a new slot and not an
    // existing one. The ASSERT also ends the loop: a refused add would leave the count as it was
    // and the condition true for ever.
    for (KeyCode k = 0x100; binding_count(ed) < NBINDS - 1; ++k)
        ASSERT_EQ(add_binding(ed, k, nop), Status::True);
    // The table counts as full at NBINDS - 1 bindings, one below the array size.
    EXPECT_EQ(add_binding(ed, 'z', nop), Status::False);
    EXPECT_EQ(message(), "Binding table FULL!");
    EXPECT_EQ(add_binding(ed, 'b', exit_kavro), Status::True); // an existing key can still be rebound
    // The last slot stays BIND_NONE even after the refused add and the rebind, so a full table
    // still ends in an empty slot.
    EXPECT_EQ(ed.bindings.table[NBINDS - 1].kind, BIND_NONE);
}

// A procedure binding has a null command and points at a buffer, so it must not outlive that
// buffer. Two keys are bound to the same one, because a removal that stopped at its first hit
// would pass with a single key.
TEST_F(BindingsTest, ProcedureBindingsGoWithTheirBuffer)
{
    init();
    Buffer* proc = find_buffer(ed, "[tidy]", true, BUF_HIDDEN);
    ASSERT_EQ(add_binding(ed, KEY_ALT | 'T', nullptr, proc), Status::True);
    ASSERT_EQ(add_binding(ed, KEY_ALT | 'U', nullptr, proc), Status::True);
    EXPECT_EQ(binding_name(ed, find_binding(ed, KEY_ALT | 'T')), "[tidy]");
    // Taken after both additions, so the expected drop is exactly 2. That covers A-U, which is not
    // looked up by itself afterwards.
    int before = binding_count(ed);
    ASSERT_EQ(delete_buffer_record(ed, proc), Status::True);
    EXPECT_EQ(binding_count(ed), before - 2);
    EXPECT_EQ(find_binding(ed, KEY_ALT | 'T'), nullptr);
}

// A hook is a KeyBinding like those in the table, so binding_name can describe it and it can hold
// a command or a procedure.
TEST_F(BindingsTest, HooksAreSetByName)
{
    init();
    EXPECT_EQ(binding_name(ed, &ed.bindings.hooks[HOOK_CMD]), "nop");
    EXPECT_EQ(set_hook_by_name(ed, HOOK_CMD, "no-such-thing"), Status::False);
    EXPECT_EQ(message(), "[No such function]");
    // The failed call must leave the earlier hook in place; the name is resolved before anything
    // is overwritten.
    EXPECT_EQ(binding_name(ed, &ed.bindings.hooks[HOOK_CMD]), "nop");
    find_buffer(ed, "[proc]", true, BUF_HIDDEN);
    // The name is given without brackets and finds the buffer "[proc]", which has to exist by
    // then.
    EXPECT_EQ(set_hook_by_name(ed, HOOK_CMD, "proc"), Status::True);
    EXPECT_EQ(binding_name(ed, &ed.bindings.hooks[HOOK_CMD]), "[proc]");
    EXPECT_EQ(set_hook_by_name(ed, HOOK_CMD, ""), Status::True);
    // A cleared hook has kind BIND_NONE, which differs from the binding to nop that init() left
    // there.
    EXPECT_EQ(ed.bindings.hooks[HOOK_CMD].kind, BIND_NONE);
}

TEST_F(BindingsTest, ContainsText)
{
    EXPECT_TRUE(contains_text("kill-region", "region"));
    EXPECT_TRUE(contains_text("abc", ""));
    EXPECT_FALSE(contains_text("", ""));
    // Letter case counts: the two words differ just in their first letter.
    EXPECT_FALSE(contains_text("Region", "region"));
}

// Key commands through the command loop.
class BindingScenario : public EditorTest {
protected:
    // Runs before each scenario, so the test bodies can send keys straight away without calling
    // init() themselves.
    void SetUp() override { start(); }
};

TEST_F(BindingScenario, DescribeKeyNamesTheBindingOrNotBound)
{
    run("^X? ^X^C");
    EXPECT_EQ(message(), ": describe-key ^X^C exit-kavro");
    run("^X? M-^E");
    // The default list binds M-^E to run, yet execute-procedure is expected: a slot keeps the
    // function and not the name it was bound by, so a function with two names is reported under
    // one of them. Without run in the table the default would have been skipped, hence the other
    // branch.
    EXPECT_EQ(message(), find_command("run") ? ": describe-key M-^E execute-procedure" : ": describe-key M-^E Not Bound");
    run("^X? A-^F9");
    EXPECT_EQ(message(), ": describe-key A-^F9 Not Bound");
    // ^X^C was read as the key to describe and must not have been carried out, or the editor would
    // have left.
    EXPECT_FALSE(exited());
}

TEST_F(BindingScenario, UnbindKeyReportsAKeyWithoutBinding)
{
    run("M-^K ^X^C");
    EXPECT_EQ(find_binding(ed, KEY_CTLX | KEY_CTRL | 'C'), nullptr);
    // The same keys again: the first run removed the binding, so this one has nothing to remove
    // and must say so.
    run("M-^K ^X^C");
    EXPECT_EQ(message(), "[Key not bound]");
}

// The command loop keeps the key of universal-argument in ed.loop.repeat_key, apart from the
// table. Binding the command to ^T has to update both and drop ^U, otherwise the loop and the
// table would disagree about which key starts an argument.
TEST_F(BindingScenario, BindToKeyMovesTheUniversalArgument)
{
    run("M-K universal-argument RET ^T");
    EXPECT_EQ(ed.loop.repeat_key, KEY_CTRL | 'T');
    EXPECT_EQ(find_binding(ed, KEY_CTRL | 'U'), nullptr);
    EXPECT_EQ(binding_name(ed, find_binding(ed, KEY_CTRL | 'T')), "universal-argument");
    // No key follows RET here: an unknown name is turned down before a key is asked for.
    run("M-K no-such-command RET");
    EXPECT_EQ(message(), "[No such function]");
}

TEST_F(BindingScenario, MacroToKeyBindsAProcedure)
{
    // The buffer "[tidy]" does not exist yet, so the command stops after the name and no key is
    // supplied. The second run, with the buffer created, goes on to read A-T.
    run("^X^K tidy RET");
    EXPECT_EQ(message(), "Macro not defined");
    find_buffer(ed, "[tidy]", true, BUF_HIDDEN);
    run("^X^K tidy RET A-T");
    EXPECT_EQ(message(), ": macro-to-key tidy A-T");
    EXPECT_EQ(binding_name(ed, find_binding(ed, KEY_ALT | 'T')), "[tidy]");
}

TEST_F(BindingScenario, DescribeBindingsAndAproposList)
{
    // The listing is checked just when the table has this command; otherwise the test is skipped
    // and not failed.
    if (!find_command("split-current-window"))
        GTEST_SKIP();
    // The buffer name contains "region", so the apropos search below must list this procedure next
    // to the commands that match.
    Buffer* proc = find_buffer(ed, "[region-tool]", true, BUF_HIDDEN);
    add_binding(ed, KEY_ALT | 'Z', nullptr, proc);
    add_binding(ed, KEY_ALT | 'Y', exit_kavro);
    run("M-A region RET");
    std::string list = text("Binding list");
    // exit-kavro has keys, including the A-Y just added, but its name lacks "region": the filter
    // goes by name.
    EXPECT_EQ(list.find("exit-kavro"), std::string::npos);
    // Names are padded to 25 columns: "[region-tool]" has 13 characters, so 12 blanks come before
    // the key.
    EXPECT_NE(list.find("\n[region-tool]            A-Z"), std::string::npos) << list;
    ASSERT_EQ(describe_bindings(ed, false, 1), Status::True);
    // Read again because the full listing goes into the same buffer and replaces the filtered one.
    list = text("Binding list");
    // Further keys of a command get a line each, with 25 blanks where the name would be. They
    // follow slot order: ^X^C and A-F4 are defaults, and A-Y was added after them.
    EXPECT_NE(list.find("exit-kavro               ^X^C\n                         A-F4\n                         A-Y"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("\nbind-to-key              M-K\n"), std::string::npos);
}

} // namespace
} // namespace kavro::testing
