/*
 * Prompts for a name and applies it as a colour or as a mode bit, to the current window and buffer
 * or to the global settings. The four commands differ only in the two flags they pass to
 * change_mode. It folds the answer to upper case, tries the colour names and only then the modes,
 * so with a colour name adding and deleting do the same.
 */
#include "commands/modes.h"

#include <cstring>
#include <string>

#include "display/display.h"
#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/prompt.h"

namespace kavro {

// The index is the number stored as the colour, so the order matters: GREY is 7 and GRAY is 8.
const char* const color_names[NUM_COLORS] = {"BLACK", "RED",  "GREEN", "YELLOW",  "BLUE",   "MAGENTA",
                                             "CYAN",  "GREY", "GRAY",  "LRED",    "LGREEN", "LYELLOW",
                                             "LBLUE", "LMAGENTA", "LCYAN", "WHITE"};

int color_number(const char* name)
{
    for (int i = 0; i < NUM_COLORS; ++i)
        if (std::strcmp(name, color_names[i]) == 0)
            return i;
    return -1;
}

// The mode an answer names: the whole name, or its first letter alone, taken
// in table order (so "C" is CMODE and "A" is ASAVE); -1 when none.
static int mode_index(const std::string& name)
{
    for (int i = 0; i < NUM_MODES; ++i) {
        if (name == mode_names[i])
            return i;
        if (name.size() == 1 && name[0] == mode_names[i][0])
            return i;
    }
    return -1;
}

static Status change_mode(Editor& ed, bool global, bool add)
{
    std::string prompt = global ? "Global mode to " : "Mode to ";
    prompt += add ? "add: " : "delete: ";
    std::string answer;
    Status s = prompt_reply(ed, prompt, answer, 128);
    if (s != Status::True)
        return s;
    // This must be read before the loop below folds the case: "Red" sets the foreground to 1,
    // "red" the background to 1.
    bool capital = !answer.empty() && answer[0] >= 'A' && answer[0] <= 'Z';
    for (char& c : answer)
        c = static_cast<char>(to_upper(ed.store, static_cast<unsigned char>(c)));

    TextWindow* w = ed.current_window();
    int color = color_number(answer.c_str());
    if (color >= 0) {
        // A capital first letter sets the foreground, otherwise the background.
        int32_t& slot = global ? (capital ? ed.store.global_fore_color : ed.store.global_back_color)
                               : (capital ? w->fore_color : w->back_color);
        slot = color;
        w->flags |= WIN_COLOR;
        clear_message_line(ed);
        return Status::True;
    }
    int index = mode_index(answer);
    if (index < 0) {
        message_write(ed, "No such mode!");
        return Status::False;
    }
    // The table index is also the bit position, so mode_names has to keep the order of the MODE_
    // bits; index 2 gives the bit 4.
    uint32_t bit = 1u << index;
    uint32_t& modes = global ? ed.store.global_modes : ed.current_buffer()->modes;
    if (add) {
        modes |= bit;
        // OVER and REP exclude each other.
        if (bit == MODE_OVER)
            modes &= ~MODE_REP;
        else if (bit == MODE_REP)
            modes &= ~MODE_OVER;
    } else {
        modes &= ~bit;
    }
    if (!global)
        mark_all_mode_lines(ed);
    clear_message_line(ed);
    return Status::True;
}

Status add_mode(Editor& ed, bool, int) { return change_mode(ed, false, true); }
Status delete_mode(Editor& ed, bool, int) { return change_mode(ed, false, false); }
Status add_global_mode(Editor& ed, bool, int) { return change_mode(ed, true, true); }
Status delete_global_mode(Editor& ed, bool, int) { return change_mode(ed, true, false); }

} // namespace kavro
