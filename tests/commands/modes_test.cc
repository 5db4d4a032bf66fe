/*
 * Checks the commands that add and delete modes, for the current buffer and for the global set, by
 * answering their prompt with names, single letters and colours. ^XM and ^X^M work on the buffer's
 * modes, M-M and M-^M on the global ones. The same prompt also takes colour names, which set
 * colours and leave the mode bits alone. Tests reset both sets of bits before comparing, because
 * the editor keeps them between cases.
 */
#include <gtest/gtest.h>

#include "commands/modes.h"
#include "commands/text_fixture.h"
#include "display/display.h"

namespace kavro::testing {
namespace {

class Modes : public TextTest {};

TEST_F(Modes, EveryModeByNameAndLetter)
{
    struct Case {
        const char* answer;
        uint32_t bit;
    } cases[] = {
        {"wrap", MODE_WRAP},   {"CMODE", MODE_CMODE}, {"spell", MODE_SPELL}, {"Exact", MODE_EXACT},
        {"view", MODE_VIEW},   {"over", MODE_OVER},   {"magic", MODE_MAGIC}, {"crypt", MODE_CRYPT},
        {"asave", MODE_ASAVE}, {"rep", MODE_REP},     {"abbrev", MODE_ABBREV},
        // A single letter is the first mode, in table order, with that initial.
        {"w", MODE_WRAP},      {"c", MODE_CMODE},     {"s", MODE_SPELL},     {"e", MODE_EXACT},
        {"v", MODE_VIEW},      {"o", MODE_OVER},      {"m", MODE_MAGIC},     {"a", MODE_ASAVE},
        {"r", MODE_REP},
    };
    // One bit for each of the NUM_MODES modes, all set.
    const uint32_t all = (1u << NUM_MODES) - 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string answer = std::string(" ") + c.answer + " RET";
        // Starting from no modes lets the checks compare the whole word, so a stray extra bit
        // fails too.
        set_modes(0);
        ed.store.global_modes = 0;
        run("^XM" + answer);
        EXPECT_EQ(ed.current_buffer()->modes, c.bit);
        run("M-M" + answer);
        EXPECT_EQ(ed.store.global_modes, c.bit);

        // Overwrite and replace cannot both be on in a buffer, so the partner of the mode being
        // deleted is left out of the starting set.
        set_modes(all & ~(c.bit == MODE_OVER ? MODE_REP : c.bit == MODE_REP ? MODE_OVER : 0));
        ed.store.global_modes = all;
        run("^X^M" + answer);
        EXPECT_EQ(ed.current_buffer()->modes & c.bit, 0u);
        run("M-^M" + answer);
        EXPECT_EQ(ed.store.global_modes, all & ~c.bit);
    }
}

TEST_F(Modes, OverAndReplaceExcludeEachOther)
{
    // MODE_WRAP is there to show that the exclusion drops just the partner: REP and WRAP become
    // OVER and WRAP, then go back.
    set_modes(MODE_REP | MODE_WRAP);
    run("^XM o RET");
    EXPECT_EQ(ed.current_buffer()->modes, MODE_OVER | MODE_WRAP);
    run("^XM rep RET");
    EXPECT_EQ(ed.current_buffer()->modes, MODE_REP | MODE_WRAP);
}

TEST_F(Modes, UnknownNameChangesNothing)
{
    // No mode begins with 'b'. The commands are called directly so that their status can be
    // checked, and the buffer and global sets start out different so that a change to either
    // shows.
    CommandFunction commands[] = {add_mode, delete_mode, add_global_mode, delete_global_mode};
    for (CommandFunction cmd : commands) {
        set_modes(MODE_WRAP);
        ed.store.global_modes = MODE_CMODE;
        term.keys("b RET");
        EXPECT_EQ(cmd(ed, false, 1), Status::False);
        update_display(ed, 0);
        EXPECT_EQ(message(), "No such mode!");
        EXPECT_EQ(ed.current_buffer()->modes, MODE_WRAP);
        EXPECT_EQ(ed.store.global_modes, MODE_CMODE);
    }
}

TEST_F(Modes, ColourNamesSetWindowOrGlobalColours)
{
    TextWindow* w = ed.current_window();
    w->flags = 0;
    // The case of the first letter picks the target: "red" sets the background and "Red" the
    // foreground, both to colour 1.
    run("^XM red RET");
    EXPECT_EQ(w->back_color, 1);
    run("^XM Red RET");
    EXPECT_EQ(w->fore_color, 1);
    run("M-M lcyan RET M-M White RET");
    EXPECT_EQ(ed.store.global_back_color, 14);
    EXPECT_EQ(ed.store.global_fore_color, 15);
    // The two spellings are different colours: "grey" is 7 and "gray" is 8.
    run("^XM grey RET");
    EXPECT_EQ(w->back_color, 7);
    run("^XM gray RET");
    EXPECT_EQ(w->back_color, 8);
    EXPECT_EQ(ed.current_buffer()->modes, 0u);
    EXPECT_EQ(ed.store.global_modes, 0u);
}

} // namespace
} // namespace kavro::testing
