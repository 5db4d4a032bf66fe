// Defining syntaxes from the macro language and choosing a buffer's.
//
//   define-syntax c
//   define-syntax-set ident "a-zA-Z0-9_"
//   define-syntax-keywords keywords "if else while for return"
//   define-syntax-state code text
//   define-syntax-rule string "/*" comment block
//   define-syntax-rule word keywords keyword -
//   define-syntax-state block comment
//   define-syntax-rule string "*/" comment code
//   end-syntax
#include "macro/syntax_commands.h"

#include <algorithm>
#include <cstdlib>

#include "commands/modes.h"
#include "display/display.h"
#include "editor/editor.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "macro/exec.h"
#include "macro/values.h"
#include "syntax/line_states.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

// The size handed to the prompt calls of this file for the answers of its commands.
constexpr int ARG_SIZE = 1024;

// The file (or buffer) whose macro line runs.
std::string running_file(Editor& ed)
{
    // The pointer to the running buffer can outlive the buffer, so it is only compared with the
    // buffer list here and is followed only once it was found there. With no match the commands
    // count as typed by hand.
    const MacroState& m = ed.macro;
    bool listed = false; // the buffer of a finished macro file is gone
    for (const Buffer* b = ed.store.buffer_list; b && !listed; b = b->next)
        listed = b == m.running;
    if (!listed)
        return "(keyboard)";
    return m.running->file_name.empty() ? m.running->buffer_name : m.running->file_name;
}

// "file line N" of the macro line running, for the messages of a definition.
std::string where(Editor& ed)
{
    return running_file(ed) + " line " + int_to_string(ed.macro.running_line);
}

// A fault of a definition is shown even while a syntax file is read quietly.
Status fail(Editor& ed, const std::string& text)
{
    message_force(ed, "%" + text);
    return Status::False;
}

// Asks for a value that may be empty: False, which an empty answer gives, is turned into True,
// while an abort still comes back and ends the command.
Status argument(Editor& ed, const char* prompt, std::string& value)
{
    Status s = prompt_reply(ed, prompt, value, ARG_SIZE);
    return s == Status::False ? Status::True : s; // an empty answer stands
}

// A name and the value after it, as most of the commands take.
Status name_and_value(Editor& ed, const char* name_prompt, std::string& name, const char* value_prompt,
                      std::string& value)
{
    // The name must be given: an empty answer ends the command here, whereas the value asked for
    // after it may be empty.
    if (Status s = prompt_reply(ed, name_prompt, name, ARG_SIZE); s != Status::True)
        return s;
    return argument(ed, value_prompt, value);
}

// The blank-separated words of a text.
std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        // Two blanks in a row give an empty stretch, which is dropped: in "if  else" the second
        // search starts and ends at 3, adds nothing, and the next word starts at 4.
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The next argument when the line has one; false when it has none.
bool optional_argument(Editor& ed, std::string& value)
{
    // Typed by hand, the command must not ask a further question, so an optional argument can be
    // given only on a macro line.
    if (!ed.macro.from_macro)
        return false;
    return prompt_macro_argument(ed, value, ARG_SIZE) == Status::True;
}

// The definition under construction, or null after reporting that there is none. The commands
// between define-syntax and end-syntax go through this, so a definition can only be continued from
// the file that began it.
Syntax* building(Editor& ed)
{
    // A definition a file left open ends with that file.
    if (ed.syntax.building && ed.syntax.building_file != running_file(ed))
        ed.syntax.building.reset();
    Syntax* syn = ed.syntax.building.get();
    if (!syn)
        fail(ed, where(ed) + ": no define-syntax before this");
    return syn;
}

// The state of a name, made (as only named so far) when new.
uint16_t state_of(Editor& ed, Syntax& syn, const std::string& name)
{
    // The position is what rules and line ends store, so a state may be named as a target before
    // its own define-syntax-state. Adding one can move the vector's elements, and a reference to a
    // state held across this call may dangle.
    for (size_t i = 0; i < syn.states.size(); ++i)
        if (syn.states[i].name == name)
            return static_cast<uint16_t>(i);
    SyntaxStateDef st;
    st.name = name;
    st.where = where(ed);
    syn.states.push_back(std::move(st));
    return static_cast<uint16_t>(syn.states.size() - 1);
}

// A byte set: bytes and ranges "a-z" (a dash first or last is itself); a
// leading '^' takes every byte but those.
bool parse_set(const std::string& spec, ByteSet& set)
{
    set.reset();
    size_t i = 0;
    // A '^' standing alone is an ordinary byte; it negates only when something follows it.
    bool negate = spec.size() > 1 && spec[0] == '^';
    if (negate)
        i = 1;
    auto take = [&](size_t& k) {
        return static_cast<unsigned char>(spec[k++]);
    };
    while (i < spec.size()) {
        unsigned char lo = take(i);
        // A dash makes a range only with a byte on both sides. In "a-z" the first take leaves the
        // index at 1, on the dash, with 'z' still to come; in "a-" nothing follows, so 'a' is set
        // alone and the dash is taken in the next round.
        if (i + 1 < spec.size() && spec[i] == '-') {
            ++i;
            unsigned char hi = take(i);
            // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop
            // would not end for a range up to the last byte. A backward range such as "z-a" adds
            // nothing.
            for (int c = lo; c <= hi; ++c)
                set.set(static_cast<size_t>(c));
        } else {
            set.set(lo);
        }
    }
    if (negate)
        set.flip();
    // False tells the callers that the set holds no byte at all, which they report as a fault.
    return set.any();
}

// The position of a named set in the syntax, which is also its position in the sets vector, or -1.
int set_of(const Syntax& syn, const std::string& name)
{
    for (size_t i = 0; i < syn.set_names.size(); ++i)
        if (syn.set_names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// A set by name, or one made of the bytes written out.
int set_or_bytes(Syntax& syn, const std::string& spec)
{
    // A defined name wins over its letters: "ident" means the set of that name when there is one,
    // and otherwise the bytes i, d, e, n and t.
    int k = set_of(syn, spec);
    if (k >= 0)
        return k;
    ByteSet s;
    if (!parse_set(spec, s))
        return -1;
    // The bytes and the name are pushed together, since the two vectors share their positions; a
    // set written out in a rule gets an empty name.
    syn.sets.push_back(s);
    syn.set_names.push_back("");
    return static_cast<int>(syn.sets.size() - 1);
}

// Lowers only the ASCII letters, independent of the locale, and leaves other bytes as they are, so
// UTF-8 text is not damaged. Syntax names pass through this before they are stored or looked up.
std::string lowered(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// syntax/<name>.cmd in the user's configuration folder, else in the data folders.
std::string find_syntax_file(Editor& ed, const std::string& name)
{
    HostServices& host = ed.host;
    std::vector<std::string> dirs;
    // The home folder is consulted only when XDG_CONFIG_HOME is unset or empty, not as a further
    // place to look after it.
    if (auto config = host.getenv("XDG_CONFIG_HOME"); config && !config->empty())
        dirs.push_back(*config + "/kavro/");
    else if (auto home = host.getenv("HOME"); home && !home->empty())
        dirs.push_back(*home + "/.config/kavro/");
    for (const std::string& d : host.fixed_search_dirs())
        if (!d.empty())
            dirs.push_back(d);
    for (const std::string& d : dirs) {
        // The folder is joined to "syntax" without a separator, so an entry of the list has to end
        // with one, as the two configuration folders above do. The first readable file wins, which
        // lets a user's file take the place of a shipped one.
        std::string path = d + "syntax" + host.dir_separator() + name + ".cmd";
        if (host.file_readable(path))
            return path;
    }
    return "";
}

// Flags the windows showing the buffer for a full redraw; with a null buffer it flags those of all
// buffers, as needed when a definition or a colour changes.
void redraw_buffer(Editor& ed, const Buffer* b)
{
    for_each_window(ed.store, [&](TextWindow& w) {
        if (!b || w.buffer == b)
            w.flags |= WIN_HARD;
    });
}

} // namespace

// Opens a new definition and drops one that was left unfinished. Nothing is touched until the name
// has been given, so an abort keeps the definition that was open.
Status define_syntax(Editor& ed, bool, int)
{
    std::string name;
    if (Status s = prompt_reply(ed, "Syntax to define: ", name, ARG_SIZE); s != Status::True)
        return s;
    ed.syntax.building = std::make_unique<Syntax>();
    ed.syntax.building->name = lowered(name);
    // With no current state, a rule that comes before the first define-syntax-state is refused.
    ed.syntax.building_state.clear();
    ed.syntax.building_file = running_file(ed);
    // The word bytes start out as letters, digits and underscore; a define-syntax-set called
    // "word" replaces them.
    parse_set("a-zA-Z0-9_", ed.syntax.building->word);
    return Status::True;
}

// Defines a named byte set for the rules that follow, or the word bytes of the syntax when the
// name is "word".
Status define_syntax_set(Editor& ed, bool, int)
{
    std::string name, spec;
    if (Status s = name_and_value(ed, "Set: ", name, "Bytes: ", spec); s != Status::True)
        return s;
    Syntax* syn = building(ed);
    if (!syn)
        return Status::False;
    ByteSet set;
    if (!parse_set(spec, set))
        return fail(ed, where(ed) + ": the set " + name + " is empty");
    if (name == "word") {
        syn->word = set;
        return Status::True;
    }
    int k = set_of(*syn, name);
    if (k >= 0) {
        // The bytes are replaced in place, so the position stays the same and rules already using
        // this set take the new bytes.
        syn->sets[static_cast<size_t>(k)] = set;
        return Status::True;
    }
    syn->sets.push_back(set);
    syn->set_names.push_back(name);
    return Status::True;
}

// Adds words to a keyword list and makes the list when it is new. Repeating the command with the
// same name extends the list, so a long one can be spread over several lines.
Status define_syntax_keywords(Editor& ed, bool f, int n)
{
    std::string name, words;
    if (Status s = name_and_value(ed, "Keyword list: ", name, "Words: ", words); s != Status::True)
        return s;
    Syntax* syn = building(ed);
    if (!syn)
        return Status::False;
    if (f && n == 0)
        syn->list_nocase = true; // ^U 0: the syntax's words are matched in either case
    size_t k = 0;
    while (k < syn->list_names.size() && syn->list_names[k] != name)
        ++k;
    if (k == syn->list_names.size()) {
        syn->list_names.push_back(name);
        syn->lists.emplace_back();
    }
    // In a syntax that ignores case the words are stored in lower case.
    for (const std::string& w : words_of(words))
        syn->lists[k].insert(syn->list_nocase ? lowered(w) : w);
    // The test is on the whole list, so a call without words is a fault only if no earlier call
    // put words in it.
    if (syn->lists[k].empty())
        return fail(ed, where(ed) + ": the keyword list " + name + " is empty");
    return Status::True;
}

// Begins or completes a state: its role, and optionally the state that follows at the end of a
// line. A state that rules have already named is filled in here, keeping the position those rules
// hold.
Status define_syntax_state(Editor& ed, bool, int)
{
    std::string name, role, eol;
    if (Status s = name_and_value(ed, "State: ", name, "Role: ", role); s != Status::True)
        return s;
    bool has_eol = optional_argument(ed, eol);
    Syntax* syn = building(ed);
    if (!syn)
        return Status::False;
    int r = role_of_name(role);
    if (r < 0)
        return fail(ed, where(ed) + ": no colour role called " + role);
    // The role was checked first, so a wrong role does not leave a new state behind.
    uint16_t k = state_of(ed, *syn, name);
    if (syn->states[k].defined)
        return fail(ed, where(ed) + ": the state " + name + " is defined twice");
    if (syn->states.size() > MAX_SYNTAX_STATES)
        return fail(ed, where(ed) + ": too many states");
    SyntaxStateDef& st = syn->states[k];
    st.defined = true;
    // Until now this could be the place where the state was first named; from here on it is where
    // it was defined.
    st.where = where(ed);
    st.role = static_cast<uint8_t>(r);
    if (has_eol && eol != "-" && !eol.empty()) {
        uint16_t next = state_of(ed, *syn, eol);
        // The state is indexed again rather than reached through st, because state_of may just
        // have added a state and moved the vector's storage.
        syn->states[k].eol_next = next;
    }
    ed.syntax.building_state = name; // the rules that follow are this state's
    return Status::True;
}

// Adds one rule to the state defined last. The arguments are the kind, then none, one or two
// matches depending on the kind, the role, the next state and optional flags joined with '+'. The
// rule is stored only after the last check has passed.
Status define_syntax_rule(Editor& ed, bool, int)
{
    std::string kind;
    if (Status s = prompt_reply(ed, "Rule: ", kind, ARG_SIZE); s != Status::True)
        return s;
    // The position of a word here is cast to RuleKind below, so the order must be that of the
    // enumeration.
    static const char* const kinds[] = {"char",     "run",    "string", "word", "escape",
                                        "remember", "recall", "rest",   "any"};
    int k = -1;
    for (int i = 0; i < static_cast<int>(std::size(kinds)); ++i)
        if (kind == kinds[i])
            k = i;
    if (k < 0)
        return fail(ed, where(ed) + ": no rule kind called " + kind);
    SyntaxRule r;
    r.kind = static_cast<RuleKind>(k);
    std::string a, b, role, next, flags;
    // The kinds run and recall take two matches, rest and any take none, and the others take one.
    // A wrong count would make the role be read as a match, or the other way round.
    int needs = r.kind == RULE_RUN || r.kind == RULE_RECALL ? 2 : r.kind == RULE_REST || r.kind == RULE_ANY ? 0 : 1;
    if (needs >= 1)
        if (Status s = argument(ed, "Match: ", a); s != Status::True)
            return s;
    if (needs >= 2)
        if (Status s = argument(ed, "Then: ", b); s != Status::True)
            return s;
    if (Status s = argument(ed, "Role: ", role); s != Status::True)
        return s;
    if (Status s = argument(ed, "Next state: ", next); s != Status::True)
        return s;
    // The result can be ignored: without this argument the flags stay empty and the loop over them
    // does nothing.
    optional_argument(ed, flags);
    Syntax* syn = building(ed);
    if (!syn)
        return Status::False;
    const std::string& state = ed.syntax.building_state;
    // The owner is kept as an index, not a reference, because naming the next state further down
    // can make the vector of states grow.
    uint16_t owner = 0;
    bool found = false;
    for (size_t i = 0; i < syn->states.size(); ++i)
        if (syn->states[i].name == state && syn->states[i].defined) {
            owner = static_cast<uint16_t>(i);
            found = true;
        }
    if (!found)
        return fail(ed, where(ed) + ": a rule needs a define-syntax-state before it");
    int rl = role_of_name(role);
    if (rl < 0)
        return fail(ed, where(ed) + ": no colour role called " + role);
    r.role = static_cast<uint8_t>(rl);
    // For "start+nocase" the first '+' is at 5, giving "start"; the next round begins at 6, finds
    // no '+' and takes "nocase" up to 12. An empty piece, as in "start++end", is skipped.
    for (size_t at = 0; at < flags.size();) {
        size_t end = flags.find('+', at);
        if (end == std::string::npos)
            end = flags.size();
        std::string fl = flags.substr(at, end - at);
        if (fl == "start")
            r.flags |= RULE_AT_START;
        else if (fl == "end")
            r.flags |= RULE_AT_END;
        else if (fl == "nocase")
            r.flags |= RULE_NOCASE;
        else if (fl == "first")
            r.flags |= RULE_AT_FIRST;
        else if (!fl.empty())
            return fail(ed, where(ed) + ": no rule flag called " + fl);
        at = end + 1;
    }
    switch (r.kind) {
    case RULE_CHAR:
    case RULE_REMEMBER: {
        int s = set_or_bytes(*syn, a);
        if (s < 0)
            return fail(ed, where(ed) + ": the set " + a + " is empty");
        r.set = static_cast<uint16_t>(s);
        break;
    }
    case RULE_RUN: {
        int s1 = set_or_bytes(*syn, a), s2 = set_or_bytes(*syn, b);
        if (s1 < 0 || s2 < 0)
            return fail(ed, where(ed) + ": the set " + (s1 < 0 ? a : b) + " is empty");
        r.set = static_cast<uint16_t>(s1);
        r.set2 = static_cast<uint16_t>(s2);
        break;
    }
    case RULE_STRING:
    case RULE_ESCAPE:
        if (a.empty())
            return fail(ed, where(ed) + ": the string is empty");
        r.text = a;
        break;
    // Unlike the string and escape kinds, recall accepts empty texts here.
    case RULE_RECALL:
        r.text = a;
        r.suffix = b;
        break;
    case RULE_WORD: {
        size_t i = 0;
        // A keyword list must already be defined when a rule uses it, unlike a state, which may be
        // named ahead of its definition.
        while (i < syn->list_names.size() && syn->list_names[i] != a)
            ++i;
        if (i == syn->list_names.size())
            return fail(ed, where(ed) + ": no keyword list called " + a);
        r.list = static_cast<uint16_t>(i);
        break;
    }
    case RULE_REST:
    case RULE_ANY: break;
    }
    // A dash or an empty argument leaves the rule's next state at its default.
    if (next != "-" && !next.empty())
        r.next = state_of(ed, *syn, next);
    // Rules are referred to by 16-bit positions, so their number is capped before the cast below
    // could cut one off.
    if (syn->rules.size() >= 0xFFFE)
        return fail(ed, where(ed) + ": too many rules");
    syn->rules.push_back(std::move(r));
    // The rules of all states share one vector; a state holds the positions of its own, in the
    // order they were written.
    syn->states[owner].rules.push_back(static_cast<uint16_t>(syn->rules.size() - 1));
    return Status::True;
}

// Closes the open definition: it is compiled, put in the table of syntaxes and handed to the
// buffers that use it. If compiling fails it is discarded, and an earlier syntax of that name
// stays in force.
Status end_syntax(Editor& ed, bool, int)
{
    Syntax* syn = building(ed);
    if (!syn)
        return Status::False;
    std::string fault;
    if (!compile_syntax(*syn, fault)) {
        // The name is copied because the reset below destroys the syntax it belongs to.
        std::string name = syn->name;
        ed.syntax.building.reset();
        return fail(ed, fault + " (syntax " + name + " refused)");
    }
    // From here on the syntax is shared and read-only. Releasing it also leaves no definition
    // open, so a further rule needs a new define-syntax.
    std::shared_ptr<const Syntax> made(ed.syntax.building.release());
    ed.syntax.syntaxes[made->name] = made;
    // Buffers using an older definition take the new one.
    for (auto& [b, bs] : ed.syntax.buffers)
        if (bs.syntax && bs.syntax->name == made->name) {
            // What was worked out for the buffer under the old definition is cleared before the
            // new one is put in.
            bs.reset();
            bs.syntax = made;
        }
    redraw_buffer(ed, nullptr);
    return Status::True;
}

// Records which files a syntax is for, by name patterns and optionally by first-line texts. It
// needs no open definition, and the syntax need not be loaded: use_syntax looks for its file when
// a buffer first asks for it.
Status define_syntax_files(Editor& ed, bool, int)
{
    std::string name, patterns, first;
    if (Status s = name_and_value(ed, "Syntax: ", name, "File names: ", patterns); s != Status::True)
        return s;
    bool has_first = optional_argument(ed, first);
    name = lowered(name);
    for (const std::string& p : words_of(patterns))
        ed.syntax.by_name.emplace_back(p, name);
    if (has_first)
        for (const std::string& w : words_of(first))
            ed.syntax.by_first.emplace_back(w, name);
    return Status::True;
}

// Gives a buffer the syntax of a name, loading its file if it is not defined yet; "none" or an
// empty name takes the syntax away. On failure the buffer keeps what it had.
Status use_syntax(Editor& ed, Buffer* b, const std::string& wanted)
{
    std::string name = lowered(wanted);
    if (name.empty() || name == "none") {
        set_buffer_syntax(ed.syntax, b, nullptr);
        redraw_buffer(ed, b);
        return Status::True;
    }
    auto it = ed.syntax.syntaxes.find(name);
    if (it == ed.syntax.syntaxes.end() && ed.syntax.loading.count(name)) {
        // Its own file, read by the syntax being loaded: decided once shown.
        ed.syntax.undecided.insert(b);
        return Status::True;
    }
    if (it == ed.syntax.syntaxes.end()) {
        // The name becomes part of a path, so one with a slash, a dot or another character outside
        // this list is not looked for on disk. "c++" passes.
        bool plain = name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_+-") == std::string::npos;
        std::string path = plain ? find_syntax_file(ed, name) : std::string();
        // Loading runs a macro file inside whatever is running already, so it is skipped when the
        // nesting is close to its limit.
        if (!path.empty() && ed.macro.depth < MACRO_DEPTH_MAX - 1) {
            // Read quietly: only a fault in the file is reported.
            ed.syntax.loading.insert(name);
            // The old value is kept and put back after the run, so the quiet reading does not
            // outlast the file. The status of the run is not used: what counts is whether the
            // syntax is defined afterwards.
            bool discmd = std::exchange(ed.vars.discmd, false);
            execute_macro_file(ed, path);
            ed.vars.discmd = discmd;
            ed.syntax.loading.erase(name);
        }
        // The search is repeated because the file just run may have added the entry through
        // end-syntax.
        it = ed.syntax.syntaxes.find(name);
        if (it == ed.syntax.syntaxes.end())
            return fail(ed, "No syntax called " + wanted);
    }
    BufferSyntax* now = buffer_syntax(ed.syntax, b);
    // Choosing the syntax a buffer already has changes nothing and spares a redraw. The objects
    // are compared, not the names, so a newer definition of the same name counts as different.
    if (!now || now->syntax != it->second) {
        set_buffer_syntax(ed.syntax, b, it->second);
        redraw_buffer(ed, b);
    }
    return Status::True;
}

namespace {

// Both kinds of slash end a folder on every host: "src/a.c" and "src\a.c" both give "a.c".
std::string base_name(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The syntax a first line names: "#!/usr/bin/env python3" by its program,
// "-*- mode: c++ -*-" by its mode, or a start of the line given as it is.
std::string syntax_of_first_line(const SyntaxStore& s, const std::string& line)
{
    size_t mode = line.find("-*-");
    if (mode != std::string::npos) {
        size_t end = line.find("-*-", mode + 3);
        // For "-*- mode: c++ -*-" the closing mark is at 14, so 11 characters from 3 on are kept.
        // After "mode:" there remains " c++ ", and the word from 1 up to 4 is "c++". Without
        // "mode:" the first word between the marks is taken.
        std::string inside = line.substr(mode + 3, end == std::string::npos ? std::string::npos : end - mode - 3);
        size_t m = lowered(inside).find("mode:");
        std::string word = m == std::string::npos ? inside : inside.substr(m + 5);
        size_t a = word.find_first_not_of(" \t");
        size_t b = word.find_first_of(" \t;", a);
        if (a != std::string::npos) {
            std::string named = lowered(word.substr(a, b == std::string::npos ? std::string::npos : b - a));
            for (const auto& [text, name] : s.by_first)
                if (text == named)
                    return name;
            // A mode without an entry in the table is taken as the name of a syntax itself.
            return named;
        }
    }
    if (line.rfind("#!", 0) == 0) {
        // A line of only "#!" and blanks gives no position; the line's length is used instead, so
        // that substr returns an empty text and does not throw.
        size_t from = std::min(line.find_first_not_of(" \t", 2), line.size());
        size_t end = line.find_first_of(" \t", from);
        std::string program = base_name(line.substr(from, end == std::string::npos ? std::string::npos : end - from));
        // For "#!/usr/bin/env python3" the first program is env, so the word after it counts.
        if (program == "env" && end != std::string::npos) {
            size_t a = line.find_first_not_of(" \t", end);
            size_t b = line.find_first_of(" \t", a);
            program = a == std::string::npos ? "" : line.substr(a, b == std::string::npos ? std::string::npos : b - a);
        }
        // Version numbers at the end are cut off, so "python3" and "python3.11" are both looked up
        // as "python".
        while (!program.empty() && (std::isdigit(static_cast<unsigned char>(program.back())) || program.back() == '.'))
            program.pop_back();
        for (const auto& [text, name] : s.by_first)
            if (text == program)
                return name;
    }
    // Entries that begin with a letter or digit are names of programs or modes and are not
    // compared with the start of the line; otherwise "python" would claim a text that merely
    // begins with that word.
    for (const auto& [text, name] : s.by_first)
        if (!text.empty() && !std::isalnum(static_cast<unsigned char>(text[0])) && line.rfind(text, 0) == 0)
            return name;
    return "";
}

// The syntax the buffer's file name or first line asks for; "" for none.
std::string syntax_for(Editor& ed, Buffer* b)
{
    std::string name;
    // The first line is asked before the file name, and only its first 200 bytes are looked at. An
    // empty buffer has no first line, its list leading straight back to the header.
    if (b->first_line() != b->header)
        name = syntax_of_first_line(ed.syntax, b->first_line()->str().substr(0, 200));
    if (name.empty()) {
        std::string base = base_name(b->file_name);
        size_t best = 0;
        for (const auto& [pattern, syntax] : ed.syntax.by_name) {
            // A pattern with a leading dot is an ending, compared in either case, and needs
            // something before it: ".c" fits "A.C" but not a file called ".c". Other patterns must
            // equal the whole name exactly.
            bool fits = pattern[0] == '.' ? base.size() > pattern.size() &&
                                                lowered(base.substr(base.size() - pattern.size())) == lowered(pattern)
                                          : base == pattern;
            // The longest pattern wins, and the earlier one on a tie: for "a.html.erb",
            // ".html.erb" with 9 characters beats ".erb" with 4.
            if (fits && pattern.size() > best) {
                best = pattern.size();
                name = syntax;
            }
        }
    }
    return name;
}

} // namespace

// Decides a buffer whose text is there. When neither the first line nor the name asks for a
// syntax, the buffer is left as it is.
void choose_syntax_by_text(Editor& ed, Buffer* b)
{
    std::string name = syntax_for(ed, b);
    if (!name.empty())
        use_syntax(ed, b, name);
}

// From the read hook the text is not read yet: a buffer the name alone
// does not decide is decided by its first line when it is first shown.
Status choose_syntax(Editor& ed, bool, int)
{
    Buffer* b = ed.current_buffer();
    if (!b)
        return Status::False;
    std::string name = syntax_for(ed, b);
    // A buffer no window shows (a macro file being read to run, which the
    // read hook shows only while it runs) is decided only if it is ever shown.
    bool hidden = b->window_count == 0 || b == ed.macro.reading_to_run;
    if (name.empty() || hidden) {
        set_buffer_syntax(ed.syntax, b, nullptr);
        // The buffer is put aside only while its answer may still change: it is empty, not active
        // yet, or hidden. One with its text in place and no match simply has no syntax.
        if (b->first_line() == b->header || b->active == 0 || hidden)
            ed.syntax.undecided.insert(b);
        return Status::True;
    }
    Status s = use_syntax(ed, b, name);
    // A syntax that cannot be had must not leave the buffer with the one of its former name or
    // text.
    if (s != Status::True)
        set_buffer_syntax(ed.syntax, b, nullptr);
    return s;
}

// The variables: $syntax, $synlong and one colour per role ($syncomment ...).
namespace {

constexpr int SYNTAX_VAR = 0, SYNLONG_VAR = 1;
// The order matters: after the first two, the name at position i stands for the colour of role i -
// 1, so "syncomment" at 2 is role 1. Role 0 has no variable.
const char* const syntax_var_names[] = {"syntax",     "synlong",     "syncomment",  "synstring", "synkeyword",
                                        "syntype",    "synnumber",   "synpreproc",  "synconstant", "synerror",
                                        "synspecial", "synfunction", "synheading",  "synadded",  "synremoved",
                                        "synlinenumber", "syndiagerror", "syndiagwarning"};
constexpr int SYNTAX_VARS = static_cast<int>(std::size(syntax_var_names));
// Two names that are not colours, less role 0 which has none, make one more than there are roles.
// A role added without its variable stops the build here.
static_assert(SYNTAX_VARS == ROLE_COUNT + 1);

// Writes a colour in a form parse_color reads back: a name for the lowest numbers, then a decimal
// number up to 255, then #rrggbb.
std::string color_text(int32_t c)
{
    if (c >= 0 && c < NUM_COLORS)
        return color_names[c];
    if (c >= 0 && c < 256)
        return int_to_string(c);
    static const char* hex = "0123456789abcdef";
    std::string s = "#";
    // Six digits are written from the highest down, with shifts 20 to 0. The mark parse_color sets
    // in bit 24 lies above them and does not show.
    for (int shift = 20; shift >= 0; shift -= 4)
        s.push_back(hex[(c >> shift) & 15]);
    return s;
}

// A colour name of the 16, a number 0 to 255, or #rrggbb; -1 when none.
int32_t parse_color(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int named = color_number(upper.c_str());
    if (named >= 0)
        return named;
    if (text.size() == 7 && text[0] == '#' &&
        text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
        return 0x1000000 | static_cast<int32_t>(std::strtol(text.c_str() + 1, nullptr, 16));
    // At most three digits keep atoi within range; "300" gets this far but fails the test below
    // and ends as -1.
    if (!text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos) {
        int n = std::atoi(text.c_str());
        if (n < 256)
            return n;
    }
    return -1;
}

} // namespace

int syntax_variable_count() { return SYNTAX_VARS; }
const char* syntax_variable_name(int i) { return syntax_var_names[i]; }

// The position found here is the one the get and set functions take; -1 means the name is not one
// of these variables.
int find_syntax_variable(std::string_view name)
{
    for (int i = 0; i < SYNTAX_VARS; ++i)
        if (name == syntax_var_names[i])
            return i;
    return -1;
}

// Reads a variable for the current buffer or the whole editor. $syntax is empty when the buffer
// has no syntax.
std::string syntax_variable_get(Editor& ed, int i)
{
    if (i == SYNTAX_VAR) {
        BufferSyntax* bs = buffer_syntax(ed.syntax, ed.current_buffer());
        return bs ? bs->syntax->name : "";
    }
    if (i == SYNLONG_VAR)
        return int_to_string(ed.syntax.long_line);
    return color_text(ed.syntax.colors[static_cast<size_t>(i - 1)]);
}

// Setting $syntax goes through use_syntax and so may load a file, and it fails without a current
// buffer. The other variables belong to the whole editor, so a change redraws the windows of all
// buffers.
Status syntax_variable_set(Editor& ed, int i, const std::string& value)
{
    if (i == SYNTAX_VAR)
        return ed.current_buffer() ? use_syntax(ed, ed.current_buffer(), value) : Status::False;
    if (i == SYNLONG_VAR) {
        // Text that is not a number counts as 0, and a negative number is raised to 0.
        int n = std::atoi(value.c_str());
        ed.syntax.long_line = n < 0 ? 0 : n;
        redraw_buffer(ed, nullptr);
        return Status::True;
    }
    int32_t c = parse_color(value);
    // A value that is no colour is refused before anything is stored, so the old colour stays.
    if (c < 0)
        return fail(ed, "A colour is one of the 16 names, a number to 255 or #rrggbb");
    ed.syntax.colors[static_cast<size_t>(i - 1)] = c;
    redraw_buffer(ed, nullptr);
    ed.display.full_redraw = true;
    return Status::True;
}

} // namespace kavro
