// The editor variables ($name): a fixed sorted table, each a view of state
// held elsewhere or a value stored in ed.vars.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/region.h"
#include "display/display.h"
#include "display/screens.h"
#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/wrap_rows.h"
#include "editor/message_line.h"
#include "editor/movement.h"
#include "editor/text_commands.h"
#include "editor/windows.h"
#include "files/file_commands.h"
#include "files/journal.h"
#include "macro/eval.h"
#include "macro/syntax_commands.h"
#include "macro/values.h"
#include "search/search.h"
#include "text/chars.h"
#include "text/column.h"
#include "text/encoding.h"
#include "text/kill_ring.h"
#include "text/line_edit.h"
#include "text/undo.h"

namespace kavro {

namespace {

// Gives each $name an index and reads or writes the variable behind it as text. find_env_variable
// looks a name up by bisection in this array; the position it returns is also the Env value that
// env_variable_get and env_variable_set switch on, and indexes from EV_COUNT up go to the syntax
// variables. Some cases touch only a field of ed.vars; others run an editor command, so an
// assignment can move point, change a window or ask for a redraw. The names must stay in ascending
// byte order, or the search misses some of them.
const char* const env_names[] = {
    "abbell",   "abcap",    "abquick",  "acount",    "asave",     "bufhook",   "cbflags",  "cbufname",
    "cfname",   "cmdhook",  "cmode",    "curchar",   "curcol",    "curline",   "curwidth", "curwind",
    "cwline",   "debug",    "deskcolor", "diagflag", "discmd",    "disinp",    "disphigh", "dispundo",
    "dispwhite", "encoding", "exbhook", "exithook", "fcol",      "fillcol",   "flicker",   "fmtlead",  "gflags",
    "gmode",    "hardtab",  "hilight",  "hjump",     "hscrlbar",  "hscroll",   "isterm",   "journal",  "kill",
    "language", "lastkey",  "lastmesg", "line",      "linenums", "lspdiags", "lspmaxsize", "lspreply", "lsptimeout", "lterm",     "lwidth",    "match",    "menubar", "mmove",
    "modeflag", "msflag",   "mskyflag", "newscreen", "numwind",   "orgcol",    "orgrow",   "os",
    "overlap",  "pagelen",  "palette",  "paralead",  "pending",   "popflag",   "popwait",  "posflag",
    "progname", "ram",      "readhook", "region",    "replace",   "rval",      "scrname",  "search",
    "searchpnt", "seed",    "softtab",  "softwrap", "sres",      "ssave",     "sscroll",   "status",   "sterm",
    "target",   "time",     "timeflag", "tpause",    "undoflag",  "version",   "vscrlbar", "wchars",
    "wline",    "wraphook", "writehook", "xpos",     "yankflag",  "ypos",
};

// Each value is the position of its name in env_names, so a new variable goes in at the same
// sorted place in both lists, and needs a case in the getter and, when it can be written, in the
// setter.
enum Env {
    EV_ABBELL, EV_ABCAP, EV_ABQUICK, EV_ACOUNT, EV_ASAVE, EV_BUFHOOK, EV_CBFLAGS, EV_CBUFNAME,
    EV_CFNAME, EV_CMDHOOK, EV_CMODE, EV_CURCHAR, EV_CURCOL, EV_CURLINE, EV_CURWIDTH, EV_CURWIND,
    EV_CWLINE, EV_DEBUG, EV_DESKCOLOR, EV_DIAGFLAG, EV_DISCMD, EV_DISINP, EV_DISPHIGH, EV_DISPUNDO,
    EV_DISPWHITE, EV_ENCODING, EV_EXBHOOK, EV_EXITHOOK, EV_FCOL, EV_FILLCOL, EV_FLICKER, EV_FMTLEAD, EV_GFLAGS,
    EV_GMODE, EV_HARDTAB, EV_HILIGHT, EV_HJUMP, EV_HSCRLBAR, EV_HSCROLL, EV_ISTERM, EV_JOURNAL, EV_KILL,
    EV_LANGUAGE, EV_LASTKEY, EV_LASTMESG, EV_LINE, EV_LINENUMS, EV_LSPDIAGS, EV_LSPMAXSIZE, EV_LSPREPLY, EV_LSPTIMEOUT, EV_LTERM, EV_LWIDTH, EV_MATCH, EV_MENUBAR, EV_MMOVE,
    EV_MODEFLAG, EV_MSFLAG, EV_MSKYFLAG, EV_NEWSCREEN, EV_NUMWIND, EV_ORGCOL, EV_ORGROW, EV_OS,
    EV_OVERLAP, EV_PAGELEN, EV_PALETTE, EV_PARALEAD, EV_PENDING, EV_POPFLAG, EV_POPWAIT, EV_POSFLAG,
    EV_PROGNAME, EV_RAM, EV_READHOOK, EV_REGION, EV_REPLACE, EV_RVAL, EV_SCRNAME, EV_SEARCH,
    EV_SEARCHPNT, EV_SEED, EV_SOFTTAB, EV_SOFTWRAP, EV_SRES, EV_SSAVE, EV_SSCROLL, EV_STATUS, EV_STERM,
    EV_TARGET, EV_TIME, EV_TIMEFLAG, EV_TPAUSE, EV_UNDOFLAG, EV_VERSION, EV_VSCRLBAR, EV_WCHARS,
    EV_WLINE, EV_WRAPHOOK, EV_WRITEHOOK, EV_XPOS, EV_YANKFLAG, EV_YPOS, EV_COUNT
};
// Catches a name added to one list and not the other. It compares counts only: two entries swapped
// in one list still compile, and each name then reaches the other's variable.
static_assert(EV_COUNT == 103 && std::size(env_names) == EV_COUNT);

// The names $deskcolor accepts, stored as spelled here. GREY and GRAY are both accepted and each
// reads back as it was given.
const char* const color_names[] = {"BLACK", "RED",   "GREEN", "YELLOW", "BLUE",  "MAGENTA",  "CYAN",  "GREY",
                                   "GRAY",  "LRED",  "LGREEN", "LYELLOW", "LBLUE", "LMAGENTA", "LCYAN", "WHITE"};

// EV_WRITEHOOK has no case of its own and comes out through the default, as would an index that is
// no hook; the callers therefore list the seven hook labels before they call this.
Hook hook_of(int i)
{
    switch (i) {
    case EV_BUFHOOK: return HOOK_BUF;
    case EV_CMDHOOK: return HOOK_CMD;
    case EV_EXBHOOK: return HOOK_EXB;
    case EV_EXITHOOK: return HOOK_EXIT;
    case EV_READHOOK: return HOOK_READ;
    case EV_WRAPHOOK: return HOOK_WRAP;
    default: return HOOK_WRITE;
    }
}

std::string hook_name(Editor& ed, Hook h) { return binding_name(ed, &ed.bindings.hooks[h]); }

// The bits are added to those already set, so a redraw that another change has asked for is not
// lost.
void flag_all_windows(Editor& ed, uint8_t flags)
{
    for_each_window(ed.store, [&](TextWindow& w) { w.flags |= flags; });
}

// Does nothing when there is no current window.
void flag_current_window(Editor& ed, uint8_t flags)
{
    if (TextWindow* w = ed.current_window())
        w->flags |= flags;
}

// Runs a command with its flag true and the assigned number as its argument; callers that return
// the result make the command's status the status of the assignment.
Status run_with(Editor& ed, CommandFunction fn, int n) { return fn(ed, true, n); }

// "UTF-8" (also "utf8") or "8BIT" (also "8-bit"), for the current buffer;
// its text is shown anew.
Status set_encoding(Editor& ed, const std::string& value)
{
    // Dashes and underscores are dropped and letters raised before the comparison, so "utf-8",
    // "UTF_8" and "utf8" all become UTF8, and "8-bit" becomes 8BIT.
    std::string name;
    for (char c : value)
        if (c != '-' && c != '_')
            name.push_back(static_cast<char>(to_upper(ed.store, static_cast<unsigned char>(c))));
    bool utf8;
    if (name == "UTF8") {
        utf8 = true;
    } else if (name == "8BIT") {
        utf8 = false;
    } else {
        message_write(ed, "%%Encoding is UTF-8 or 8BIT");
        return Status::False;
    }
    // Tested before anything is stored, so a refused request leaves the encodings as they were.
    if (utf8 && !unicode_available()) {
        message_write(ed, "%%No UTF-8 text in this build");
        return Status::False;
    }
    // The current buffer's text reads anew, and buffers made later, or whose
    // file is still to be read, start so.
    bool changed = utf8 != ed.store.utf8 || utf8 != ed.store.default_utf8;
    // The comparison with the old default has to come before this store; afterwards the two would
    // be equal and the redraw below could be skipped.
    ed.store.default_utf8 = utf8;
    // Only buffers that are not active are switched in this loop; an active buffer other than the
    // current one is passed over.
    for (Buffer* b = ed.store.buffer_list; b; b = b->next)
        if (!b->active)
            set_buffer_utf8(ed.store, b, utf8);
    take_encoding(ed.store, ed.current_buffer());
    ed.store.utf8 = utf8;
    // Asking for the encoding already in force costs no redraw. A difference in the default alone
    // also counts as a change.
    if (changed) {
        flag_all_windows(ed, WIN_HARD | WIN_MODE);
        ed.display.full_redraw = true;
    }
    return Status::True;
}

} // namespace

// The syntax variables ($syntax, $synlong, $syncomment ...) follow the table.
int env_variable_count() { return EV_COUNT + syntax_variable_count(); }
// The index must be from 0 up to, not including, env_variable_count(); no check is made here. With
// 103 table entries, 103 is the first syntax variable and is passed on as 0.
const char* env_variable_name(int i) { return i >= EV_COUNT ? syntax_variable_name(i - EV_COUNT) : env_names[i]; }

// Returns the index for a name without its $, or -1 when neither the table nor the syntax
// variables have it. The match is exact, case included.
int find_env_variable(std::string_view name)
{
    auto it = std::lower_bound(std::begin(env_names), std::end(env_names), name,
                               [](const char* a, std::string_view b) { return std::string_view(a) < b; });
    // lower_bound stops at the first name not below the wanted one, which for an absent name is
    // just a neighbour: "linex" stops at "lspdiags". Hence the equality test, and the test for the
    // end before it, as the end must not be dereferenced.
    if (it == std::end(env_names) || std::string_view(*it) != name) {
        int k = find_syntax_variable(name);
        // The miss is kept apart from the sum because EV_COUNT + -1 would be 102, the index of
        // $ypos. A syntax index of 2 becomes 105.
        return k < 0 ? -1 : EV_COUNT + k;
    }
    return static_cast<int>(it - std::begin(env_names));
}

// The name is cut to USER_NAME_MAX before the search, so characters beyond that do not count. An
// unknown name gives the text "ERROR", not a failure status.
std::string env_variable_value(Editor& ed, std::string_view name)
{
    int i = find_env_variable(name.substr(0, USER_NAME_MAX));
    return i < 0 ? "ERROR" : env_variable_get(ed, i);
}

// Numbers and flags are turned into text by the two lambdas, and an index without a case gives
// "ERROR". Reading is not always free of effects: $cwline reframes the window and $target records
// command flags.
std::string env_variable_get(Editor& ed, int i)
{
    if (i >= EV_COUNT)
        return syntax_variable_get(ed, i - EV_COUNT);
    Vars& v = ed.vars;
    TextWindow* w = ed.current_window();
    Buffer* b = ed.current_buffer();
    auto num = [](int32_t n) { return int_to_string(n); };
    auto truth = [](bool t) { return std::string(truth_string(t)); };
    switch (i) {
    case EV_ABBELL: return truth(v.abbell);
    case EV_ABCAP: return truth(v.abcap);
    case EV_ABQUICK: return truth(v.abquick);
    case EV_ACOUNT: return num(v.acount);
    case EV_ASAVE: return num(v.asave);
    case EV_CBFLAGS: return num(b->flags);
    case EV_CBUFNAME: return b->buffer_name;
    case EV_CFNAME: return b->file_name;
    case EV_CMODE: return num(static_cast<int32_t>(b->modes));
    // Point on the header line, or past the last byte of its line, has no character to read and
    // gives 13, the same code that an assignment turns into a line break.
    case EV_CURCHAR:
        // In UTF-8 text the code point at point (a byte outside UTF-8 as itself).
        if (w->dot_line == b->header || w->dot_offset >= w->dot_line->used)
            return num(13);
        if (ed.store.utf8) {
            int len;
            int32_t cp = code_at(line_view(w->dot_line), static_cast<size_t>(w->dot_offset), true, len);
            return num(cp == NOT_UTF8 ? w->dot_line->at(w->dot_offset) : cp);
        }
        return num(w->dot_line->at(w->dot_offset));
    case EV_CURCOL: return num(column_of_point(ed));
    case EV_CURLINE: return num(line_number(b, w->dot_line));
    case EV_CURWIDTH: return num(ed.term.cols);
    case EV_CURWIND: return num(window_number(ed));
    case EV_CWLINE:
        reframe_window(ed, *w); // the row as the next update shows it
        return num(window_row_of_point(ed));
    case EV_DEBUG: return truth(v.debug);
    case EV_DESKCOLOR: return v.deskcolor;
    case EV_DIAGFLAG: return truth(v.diagflag);
    case EV_DISCMD: return truth(v.discmd);
    case EV_DISINP: return truth(v.disinp);
    case EV_DISPHIGH: return truth(v.disphigh);
    case EV_DISPUNDO: return truth(v.dispundo);
    case EV_DISPWHITE: return truth(v.dispwhite);
    case EV_ENCODING: return ed.store.utf8 ? "UTF-8" : "8BIT";
    case EV_FCOL: return num(w->first_column);
    case EV_FILLCOL: return num(v.fillcol);
    case EV_FLICKER: return truth(v.flicker);
    case EV_FMTLEAD: return v.fmtlead;
    case EV_GFLAGS: return num(v.gflags);
    case EV_GMODE: return num(static_cast<int32_t>(ed.store.global_modes));
    case EV_HARDTAB: return num(v.hardtab);
    case EV_HILIGHT: return num(v.hilight);
    case EV_HJUMP: return num(v.hjump);
    case EV_HSCRLBAR: return truth(v.hscrlbar);
    case EV_HSCROLL: return truth(v.hscroll);
    case EV_ISTERM: return key_to_text(v.isterm);
    case EV_JOURNAL: return truth(ed.journal.enabled);
    case EV_KILL: {
        // The kill as the current buffer would hold it.
        std::string text;
        // A failure to fetch the kill shows up as the text "ERROR", since this function has no
        // status to return.
        if (!ok(kill_text_here(ed, text)))
            return "ERROR";
        return std::string(text_prefix(text, TOKEN_SIZE - 1, ed.store.utf8));
    }
    case EV_LANGUAGE: return "english";
    case EV_LASTKEY: return num(v.lastkey);
    case EV_LASTMESG: return v.lastmesg;
    case EV_LINE: return current_line_text(ed);
    case EV_LINENUMS: return truth(v.linenums);
    case EV_LSPDIAGS: return num(ed.lsp.diagnostics);
    // The limit is a 64-bit number, and num takes 32 bits, so it is written out directly; the
    // setter parses it apart for the same reason.
    case EV_LSPMAXSIZE: return std::to_string(ed.lsp.max_size);
    case EV_LSPREPLY: return ed.lsp.reply;
    case EV_LSPTIMEOUT: return num(ed.lsp.timeout_ms);
    case EV_LTERM: return v.lterm;
    // The header line holds no text of the buffer, so its width is given as 0.
    case EV_LWIDTH: return num(w->dot_line == b->header ? 0 : w->dot_line->used);
    case EV_MATCH: return ed.search.match;
    case EV_MMOVE: return num(v.mmove);
    case EV_MODEFLAG: return truth(v.modeflag);
    case EV_MENUBAR: return truth(ed.menus.bar);
    case EV_MSFLAG: return truth(v.msflag);
    case EV_MSKYFLAG: return "FALSE";
    case EV_NEWSCREEN: return truth(v.newscreen);
    case EV_NUMWIND: return num(screen_window_count(ed));
    case EV_ORGCOL: return num(ed.current_screen()->col_origin);
    case EV_ORGROW: return num(ed.current_screen()->row_origin);
    case EV_OS: return v.os;
    case EV_OVERLAP: return num(v.overlap);
    // One more than term.rows: 24 there reads as 25 here.
    case EV_PAGELEN: return num(ed.term.rows + 1);
    case EV_PALETTE: return v.palette;
    case EV_PARALEAD: return v.paralead;
    case EV_PENDING: return truth(ed.host.typeahead() != 0);
    case EV_POPFLAG: return truth(v.popflag);
    case EV_POPWAIT: return truth(v.popwait);
    case EV_POSFLAG: return truth(v.posflag);
    case EV_PROGNAME: return "Kavrowrite";
    case EV_RAM: return "0";
    case EV_REGION: return region_value(ed);
    case EV_REPLACE: return ed.search.replacement;
    case EV_RVAL: return v.rval;
    case EV_SCRNAME: return ed.current_screen()->name;
    case EV_SEARCH: return ed.search.pattern;
    case EV_SEARCHPNT: return num(v.searchpnt);
    case EV_SEED: return num(v.seed);
    case EV_SOFTTAB: return num(v.softtab);
    case EV_SOFTWRAP: return truth(b && b->softwrap);
    case EV_SRES: return v.sres;
    case EV_SSAVE: return num(v.ssave);
    case EV_SSCROLL: return truth(v.sscroll);
    case EV_STATUS: return truth(v.status);
    case EV_STERM: return key_to_text(v.sterm);
    // Reading $target also saves the last command's flags, and assigning it makes the saved flags
    // those of the command now running. A macro that reads $target first and assigns it at the end
    // thus hands on the flags from before it ran, along with the column.
    case EV_TARGET:
        ed.macro.target_flags = ed.loop.last_command_flags;
        return num(v.target);
    case EV_TIME: return ed.host.time_string();
    case EV_TIMEFLAG: return truth(v.timeflag);
    case EV_TPAUSE: return num(ed.term.pause_ms);
    case EV_UNDOFLAG: return truth(v.undoflag);
    case EV_VERSION: return "4.00";
    case EV_VSCRLBAR: return truth(v.vscrlbar);
    case EV_WCHARS: return v.wchars;
    case EV_WLINE: return num(w->rows);
    case EV_XPOS: return num(v.xpos);
    case EV_YANKFLAG: return truth(v.yankflag);
    case EV_YPOS: return num(v.ypos);
    case EV_BUFHOOK:
    case EV_CMDHOOK:
    case EV_EXBHOOK:
    case EV_EXITHOOK:
    case EV_READHOOK:
    case EV_WRAPHOOK:
    case EV_WRITEHOOK: return hook_name(ed, hook_of(i));
    default: return "ERROR";
    }
}

// The value is read both as a number and as a truth value up front, and each case uses the form it
// needs. Cases that return pass on the status of the work they started; cases that break report
// True, even when the value was clamped or ignored.
Status env_variable_set(Editor& ed, int i, const std::string& value)
{
    if (i >= EV_COUNT)
        return syntax_variable_set(ed, i - EV_COUNT, value);
    Vars& v = ed.vars;
    TextWindow* w = ed.current_window();
    Buffer* b = ed.current_buffer();
    const int32_t n = string_to_int(value);
    const bool t = string_truth(value);
    switch (i) {
    case EV_ABBELL: v.abbell = t; break;
    case EV_ABCAP: v.abcap = t; break;
    case EV_ABQUICK: v.abquick = t; break;
    case EV_ACOUNT: v.acount = n; break;
    case EV_ASAVE: v.asave = n; break;
    // Only the hidden and changed bits can be written; the other flags of the buffer keep their
    // values whatever number is given, though reading shows them all.
    case EV_CBFLAGS: {
        const uint8_t bits = BUF_HIDDEN | BUF_CHANGED;
        uint8_t keep = b->flags & ~bits;
        uint8_t give = static_cast<uint8_t>(n) & bits;
        // The changed bit is cleared by this store and not set by it. When the value asks for it,
        // mark_buffer_changed does the setting and is told to flag the mode line too.
        b->flags = keep | (give & BUF_HIDDEN);
        if (give & BUF_CHANGED)
            mark_buffer_changed(ed, WIN_MODE);
        break;
    }
    case EV_CBUFNAME:
        rename_buffer(ed, b, value.substr(0, MAX_BUFFER_NAME));
        flag_current_window(ed, WIN_MODE);
        break;
    case EV_CFNAME:
        // Restricted, no file but those the user gave may be named.
        if (ed.loop.restricted)
            return refuse_restricted(ed);
        b->file_name = value.substr(0, MAX_FILE_NAME);
        // An empty name stays empty and is not made into a path. The full path can be longer than
        // the name given, so it is cut to the limit again.
        if (!b->file_name.empty())
            b->file_name = ed.host.full_path(b->file_name).substr(0, MAX_FILE_NAME);
        remember_disk_state(ed, b);
        flag_current_window(ed, WIN_MODE);
        break;
    case EV_CMODE:
        // Replaces the whole set of modes. To add one, a macro has to read $cmode, combine the
        // bits and assign the result.
        b->modes = static_cast<uint32_t>(n);
        flag_current_window(ed, WIN_MODE);
        break;
    case EV_CURCHAR:
        // This test and the next come before the deletion, so a refused assignment leaves the text
        // untouched.
        if (b->modes & MODE_VIEW)
            return refuse_view_mode(ed);
        if (ed.store.utf8 && !is_code_point(n)) {
            message_write(ed, "%%Not a character: %d", n);
            return Status::False;
        }
        // The character is replaced by deleting and inserting. char_span supplies the length to
        // delete, as one character of UTF-8 text can take several bytes.
        delete_chars(ed, char_span(ed, 1), false);
        // 13 makes a line break. In UTF-8 text a code from 0x80 up is encoded as several bytes;
        // anything else goes in as one byte, of which 8BIT text keeps the low eight bits, so 321
        // inserts 65.
        if (n == 13)
            insert_newline(ed);
        else if (ed.store.utf8 && n >= 0x80)
            insert_text(ed, utf8_encode(n));
        else
            insert_chars(ed, 1, n & 0xFF);
        // Inserting leaves point after the new character; stepping back puts it on that character,
        // so $curchar can be read again at once.
        backward_character(ed, false, 1);
        break;
    case EV_CURCOL:
        move_to_column(ed, n);
        // The status tells whether point really reached column n; it may have moved even when this
        // is False.
        return to_status(column_of_point(ed) == n);
    case EV_CURLINE: return run_with(ed, goto_line, n);
    case EV_CURWIDTH: return run_with(ed, change_screen_width, n);
    case EV_CURWIND: run_with(ed, next_window, n); break;
    case EV_CWLINE:
        reframe_window(ed, *ed.current_window()); // the row as the next update shows it
        if (soft_wrapping(ed, *w)) { // point to the start of that shown row
            // $cwline counts rows from 1 and wrap_row_at from 0, so 3 asks for row 2.
            Row row = wrap_row_at(ed, *w, n - 1);
            w->dot_line = row.line;
            w->dot_offset = row.start;
            // Point was set directly, without a movement command, so the window is flagged here.
            w->flags |= WIN_MOVE;
            break;
        }
        // Turns the wanted row into a relative move: from row 4, a value of 10 moves down 6 and a
        // value of 2 moves up 2. The difference is taken in 64 bits so that an extreme n cannot
        // overflow, and the lower limit is -INT32_MAX because INT32_MIN has no positive
        // counterpart in an int.
        return run_with(ed, next_line,
                        static_cast<int>(std::clamp(static_cast<int64_t>(n) - window_row_of_point(ed),
                                                    static_cast<int64_t>(-INT32_MAX), static_cast<int64_t>(INT32_MAX))));
    case EV_DEBUG: v.debug = t; break;
    case EV_DESKCOLOR: {
        std::string upper;
        for (char c : value)
            upper.push_back(static_cast<char>(to_upper(ed.store, static_cast<unsigned char>(c))));
        // The colour changes only on a match, so "lred" stores LRED and an unknown name keeps the
        // colour there was.
        for (const char* name : color_names)
            if (upper == name)
                v.deskcolor = name;
        break;
    }
    case EV_DIAGFLAG: v.diagflag = t; break;
    case EV_DISCMD: v.discmd = t; break;
    case EV_DISINP: v.disinp = t; break;
    case EV_DISPHIGH:
    case EV_DISPWHITE: {
        // Both flags share this code through a reference. The comparison has to come before the
        // store, and it spares a full redraw when the value stays the same.
        bool& slot = i == EV_DISPHIGH ? v.disphigh : v.dispwhite;
        if (slot != t)
            flag_all_windows(ed, WIN_HARD | WIN_MODE);
        slot = t;
        break;
    }
    case EV_DISPUNDO: v.dispundo = t; break;
    case EV_ENCODING: return set_encoding(ed, value);
    case EV_FCOL:
        w->first_column = std::max(0, n);
        w->flags |= WIN_HARD | WIN_MODE;
        break;
    case EV_FILLCOL: v.fillcol = n; break;
    case EV_FLICKER: v.flicker = t; break;
    case EV_FMTLEAD: v.fmtlead = value.substr(0, TOKEN_SIZE - 1); break;
    case EV_GFLAGS: v.gflags = n; break;
    case EV_GMODE: ed.store.global_modes = static_cast<uint32_t>(n); break;
    case EV_HARDTAB:
        // A negative width is ignored, and one above TAB_WIDTH_MAX is cut to it. $softtab has only
        // the upper limit, so a negative number is kept there.
        if (n >= 0) {
            v.hardtab = std::min(n, TAB_WIDTH_MAX);
            flag_all_windows(ed, WIN_HARD | WIN_MODE);
        }
        break;
    // 0 to 16 are kept, anything above becomes 255 and anything below becomes 0; 17 therefore
    // reads back as 255.
    case EV_HILIGHT: v.hilight = n < 0 ? 0 : n > 16 ? 255 : n; break;
    // On 80 columns the range is 1 to 79. The inner max keeps the upper limit from falling below 1
    // on a very narrow terminal, as std::clamp needs its limits in order.
    case EV_HJUMP: v.hjump = std::clamp(n, 1, std::max(1, ed.term.cols - 1)); break;
    case EV_HSCRLBAR: v.hscrlbar = t; break;
    case EV_HSCROLL:
        v.hscroll = t;
        // A shift left over from the earlier way of scrolling is dropped along with the change.
        ed.display.line_shift = 0;
        break;
    case EV_ISTERM: v.isterm = text_to_key(ed, value); break;
    case EV_JOURNAL: journal_enable(ed, t); break;
    case EV_LASTKEY: v.lastkey = n; break;
    case EV_LASTMESG: v.lastmesg = value; break;
    case EV_LINE: return replace_current_line(ed, value);
    case EV_LINENUMS:
        v.linenums = t;
        flag_all_windows(ed, WIN_HARD);
        break;
    // Parsed from the text again, as n holds only 32 bits. Text that does not start with a number
    // gives 0, and a negative number is raised to 0.
    case EV_LSPMAXSIZE: ed.lsp.max_size = std::max<int64_t>(0, std::strtoll(value.c_str(), nullptr, 10)); break;
    case EV_LSPTIMEOUT: ed.lsp.timeout_ms = std::max(0, n); break;
    case EV_LTERM: v.lterm = value.substr(0, TOKEN_SIZE - 1); break;
    case EV_MENUBAR: return set_menu_bar(ed, t);
    case EV_MMOVE: v.mmove = std::clamp(n, 0, 2); break;
    case EV_MODEFLAG:
        v.modeflag = t;
        flag_all_windows(ed, WIN_HARD | WIN_MODE);
        break;
    case EV_MSFLAG: v.msflag = t; break;
    case EV_NEWSCREEN: v.newscreen = t; break;
    case EV_ORGCOL: return run_with(ed, change_screen_column, n);
    case EV_ORGROW: return run_with(ed, change_screen_row, n);
    case EV_OVERLAP: v.overlap = n; break;
    case EV_PAGELEN: return run_with(ed, change_screen_size, n);
    case EV_PALETTE:
        // Cut before it is handed to the host, so that the host and a later read of $palette see
        // the same text.
        v.palette = value.substr(0, 47);
        ed.host.set_palette(v.palette);
        break;
    case EV_PARALEAD: v.paralead = value.substr(0, TOKEN_SIZE - 1); break;
    case EV_POPFLAG: v.popflag = t; break;
    case EV_POPWAIT: v.popwait = t; break;
    case EV_POSFLAG:
        v.posflag = t;
        mark_all_mode_lines(ed);
        break;
    case EV_REPLACE: set_replace_pattern(ed, value); break;
    case EV_RVAL: v.rval = value; break;
    case EV_SCRNAME:
        // A name that fits no screen, or that of the current one, changes nothing and still
        // reports True.
        if (Screen* sp = find_screen_by_name(ed, value); sp && sp != ed.current_screen())
            switch_to_screen(ed, sp, true);
        break;
    case EV_SEARCH: set_search_pattern(ed, value); break;
    // A number outside 0 to 2 falls back to 0, where $mmove and $ssave take the nearest limit: 5
    // gives 0 here and 2 there.
    case EV_SEARCHPNT: v.searchpnt = n >= 0 && n <= 2 ? n : 0; break;
    // The seed is kept non-negative. INT32_MIN is taken apart because its absolute value does not
    // fit in 32 bits.
    case EV_SEED: v.seed = n == INT32_MIN ? INT32_MAX : std::abs(n); break;
    case EV_SOFTTAB:
        v.softtab = std::min(n, TAB_WIDTH_MAX);
        flag_all_windows(ed, WIN_HARD | WIN_MODE);
        break;
    case EV_SOFTWRAP:
        if (!b)
            return Status::False;
        b->softwrap = t;
        // Wrapping belongs to the buffer, so every window showing it is redrawn and has its top
        // line marked for resyncing, while windows on other buffers are left alone.
        for_each_window_of(ed.store, b, [](TextWindow& bw) {
            bw.top_resync = true;
            bw.flags |= WIN_HARD | WIN_MODE;
        });
        break;
    case EV_SRES: return ed.term.ops->resolution(value);
    case EV_SSAVE: v.ssave = std::clamp(n, 0, 2); break;
    case EV_SSCROLL: v.sscroll = t; break;
    case EV_STATUS: v.status = t; break;
    case EV_STERM: v.sterm = text_to_key(ed, value); break;
    case EV_TARGET:
        v.target = n;
        ed.loop.this_command_flags = ed.macro.target_flags;
        break;
    case EV_TIMEFLAG:
        v.timeflag = t;
        mark_all_mode_lines(ed);
        break;
    case EV_TPAUSE: ed.term.pause_ms = n; break;
    case EV_UNDOFLAG:
        // Both turning undo on and turning it off empty the history of every buffer, since steps
        // recorded before a stretch of unrecorded edits would no longer fit the text. Assigning
        // the value already set keeps the histories.
        if (t != v.undoflag)
            for (Buffer* bp = ed.store.buffer_list; bp; bp = bp->next)
                undo_clear(ed, bp);
        v.undoflag = t;
        break;
    case EV_VSCRLBAR: v.vscrlbar = t; break;
    case EV_WCHARS: {
        // Kept in ascending code order, each character once: in UTF-8 text
        // characters are code points (a byte outside UTF-8 is left out).
        if (ed.store.utf8) {
            std::vector<int32_t> codes;
            for (size_t at = 0; at < value.size();) {
                int32_t cp;
                at += static_cast<size_t>(utf8_decode(value, at, cp));
                // Code 0 is left out as well, as it is in the byte version below.
                if (cp > 0)
                    codes.push_back(cp);
            }
            std::sort(codes.begin(), codes.end());
            // unique removes only equal neighbours, so the sort has to come first. "banana" ends
            // up as "abn".
            codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
            v.wchars.clear();
            for (int32_t cp : codes)
                utf8_append(v.wchars, cp);
            break;
        }
        // One mark for each byte value; walking the marks upwards gives order and uniqueness
        // without a sort. The cast matters where char is signed, as a byte from 0x80 up would
        // otherwise be a negative index.
        bool seen[256] = {};
        for (char c : value)
            seen[static_cast<unsigned char>(c)] = true;
        v.wchars.clear();
        for (int c = 1; c < 256; ++c)
            if (seen[c])
                v.wchars.push_back(static_cast<char>(c));
        break;
    }
    case EV_WLINE: return run_with(ed, resize_window, n);
    case EV_XPOS: v.xpos = n; break;
    case EV_YANKFLAG: v.yankflag = t; break;
    case EV_YPOS: v.ypos = n; break;
    case EV_BUFHOOK:
    case EV_CMDHOOK:
    case EV_EXBHOOK:
    case EV_EXITHOOK:
    case EV_READHOOK:
    case EV_WRAPHOOK:
    case EV_WRITEHOOK: set_hook_by_name(ed, hook_of(i), value); break;
    default: break; // read-only: accepted, no effect
    }
    return Status::True;
}

} // namespace kavro
