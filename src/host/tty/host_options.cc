/*
 * Splits the command line into the host's own options and the arguments meant for the editor.
 * parse_host_options reads from the left until the first word that is not a host option, then
 * copies the rest unread into editor_args. Failures are reported through the error string, not by
 * printing or exiting, so a caller must look at it before using the other fields. The usage and
 * version texts are returned as strings for the caller to print.
 */
#include "host/tty/host_options.h"

#include <cstdlib>

namespace kavro {

namespace {

// Reads a size such as "100x40" into 100 columns and 40 rows. cols and rows are already
// overwritten when the range check fails, so their values count only when this returns true.
bool parse_size(const std::string& text, int& cols, int& rows)
{
    size_t x = text.find_first_of("xX");
    // Both sides of the x must have at least one character, so "x24" and "80x" are refused. The
    // longest size in range without leading zeros, "1000x1000", has 9 characters.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size() || text.size() > 12)
        return false;
    // Only the first x is skipped, so a second one, a sign or a space makes the size bad.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9'))
            return false;
    cols = std::atoi(text.substr(0, x).c_str());
    rows = std::atoi(text.substr(x + 1).c_str());
    return cols >= 10 && cols <= 1000 && rows >= 3 && rows <= 1000;
}

} // namespace

// For "--batch --size 100x40 -v a.txt" this sets batch, cols 100 and rows 40, and leaves "-v" and
// "a.txt" in editor_args. The order matters: in "a.txt --batch" the first word ends the host
// options, and --batch goes to the editor as an argument.
HostOptions parse_host_options(int argc, const char* const* argv)
{
    HostOptions o;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            // The "--" itself is dropped; what follows goes to the editor even if it looks like a
            // host option.
            ++i;
            break;
        }
        if (a == "--batch") {
            o.batch = true;
        } else if (a == "--dump-screen") {
            o.dump_screen = true;
        } else if (a == "--terminal-keys") {
            o.terminal_keys = true;
        } else if (a == "-R" || a == "--recover") {
            o.recover = true;
        } else if (a == "--journal") {
            // The last of --journal and --no-journal wins; with neither, the field keeps its -1.
            o.journal = 1;
        } else if (a == "--no-journal") {
            o.journal = 0;
        } else if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--size" || a.rfind("--size=", 0) == 0) {
            std::string value;
            if (a == "--size") {
                if (i + 1 >= argc) {
                    o.error = "--size needs COLSxROWS";
                    return o;
                }
                // The value is the next word, and stepping i here keeps the loop from reading it
                // as an option of its own.
                value = argv[++i];
            } else {
                value = a.substr(7);
            }
            if (!parse_size(value, o.cols, o.rows)) {
                o.error = "bad size '" + value + "' (use COLSxROWS, from 10x3 to 1000x1000)";
                return o;
            }
            // Kept apart from cols and rows, because a given 80x24 equals the default and could
            // not be told from no option at all.
            o.size_given = true;
        } else if (a.rfind("--", 0) == 0) {
            // This test comes after all the known names. An unknown word with two dashes is an
            // error, while one with a single dash, such as "-v", falls through to the editor's
            // arguments.
            o.error = "unknown option '" + a + "' (see --help)";
            return o;
        } else {
            break;
        }
    }
    for (; i < argc; ++i)
        o.editor_args.emplace_back(argv[i]);
    // Checked after the loop because --batch may come after the options that need it, as in
    // "--size 100x40 --batch". With --help or --version the check is skipped, so those still work
    // beside a stray batch option.
    if (!o.batch && !o.help && !o.version && (o.dump_screen || o.size_given || o.terminal_keys))
        o.error = "--size, --dump-screen and --terminal-keys need --batch";
    return o;
}

std::string version_text() { return "Kavrowrite 4.00\n"; }

// The option names, the default size and the editor's options are written out by hand here, so a
// change to parse_host_options or to the defaults in HostOptions needs the same change in this
// text.
std::string usage_text()
{
    return "usage: kavro [host options] [editor options] [files]\n"
           "\n"
           "Host options (before all others):\n"
           "  --batch            no terminal: keys are read from standard input as raw bytes,\n"
           "                     messages go to standard error, one per line\n"
           "  --size COLSxROWS   the screen size in batch mode (default 80x24)\n"
           "  --dump-screen      print the last screen to standard output at exit (batch mode)\n"
           "  --terminal-keys    read standard input as a terminal's keys (batch mode): CSI and\n"
           "                     SS3 keys with modifiers, SGR mouse reports, bracketed paste;\n"
           "                     ESC then [ or O always begins a sequence\n"
           "  --journal          keep a journal of unsaved changes (the default on a terminal)\n"
           "  --no-journal       keep no journal\n"
           "  -R, --recover      recover unsaved changes from waiting journals without asking\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "  --                 end of the host options\n"
           "\n"
           "Editor options:\n"
           "  -c                 files named after it are not in VIEW mode\n"
           "  -v                 files named after it are in VIEW mode\n"
           "  -e                 run \"error.cmd\" as the start-up file\n"
           "  -gN, +N            go to line N\n"
           "  -pN                go to character position N of that line\n"
           "  -iNAME VALUE       set the variable NAME to VALUE\n"
           "  -kKEY              files named after it are encrypted with KEY\n"
           "  -r                 restricted: only the files named are read and written\n"
           "  -sTEXT             search for TEXT\n"
           "  @FILE              run FILE as the start-up file instead of \"kavro.rc\"\n"
           "\n"
           "In batch mode a NUL byte on standard input is the key ^@, and every other byte\n"
           "is the key it codes unless --terminal-keys is given.\n"
           "\n"
           "Text is UTF-8 when the locale's character set is (LC_ALL, LC_CTYPE, LANG, the\n"
           "first one set), 8-bit otherwise. The variable $encoding shows it and changes\n"
           "it at any time: -i$encoding 8BIT, or \"set $encoding UTF-8\" in kavro.rc.\n"
           "\n"
           "Exit status:\n"
           "  0                  the editor was left normally\n"
           "  N                  exit-kavro was given the argument N (^U N ^X^C) from 0 to 254\n"
           "  254                exit-kavro was given a negative argument or one above 254\n"
           "  1                  a start-up file or @FILE failed, input ended with modified\n"
           "                     buffers not saved, a file lock could not be released, or\n"
           "                     (batch mode) writing a file failed and it was not written since\n"
           "  2                  bad host options, or no terminal without --batch\n"
           "  255                a severe error was answered with y (end the program)\n"
           "\n"
           "Unsaved changes are journaled in $XDG_STATE_HOME/kavro/ (or ~/.local/state/kavro/);\n"
           "list-journals (M-x) shows the journals that wait there, and recover-journal\n"
           "replays one into a buffer of its own.\n";

}

} // namespace kavro
