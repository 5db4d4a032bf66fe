// The functions (&name): a fixed sorted table of names and argument counts.
#include <cstdlib>
#include <cstring>

#include "editor/bindings.h"
#include "editor/editor.h"
#include "editor/keys.h"
#include "editor/message_line.h"
#include "editor/prompt.h"
#include "files/file_commands.h"
#include "macro/abbrev.h"
#include "macro/eval.h"
#include "macro/exec.h"
#include "macro/startup_files.h"
#include "macro/values.h"
#include "search/search.h"
#include "text/chars.h"
#include "text/column.h"
#include "text/line_edit.h"

namespace kavro {

namespace {

// Evaluates the functions that macro lines call as &name. The name is put in lower case and found
// by binary search on its first three letters, which also tells how many arguments to read from
// the running line. An argument may itself be a function, so nested calls take their tokens from
// the same line in prefix order. Arguments arrive as strings, with the first two also converted to
// 32-bit numbers, and results go back as strings; many failures give the text "ERROR".
struct Function {
    const char* name;
    // At most 3, the number of argument strings evaluate_function has.
    int args;
};

// The first three letters must be in order and differ between entries, because the search compares
// nothing more.
const Function functions[] = {
    {"abbrev", 1}, {"abs", 1},      {"add", 2},    {"and", 2},      {"ascii", 1},   {"band", 2},   {"bind", 1},
    {"bnot", 1},   {"bor", 2},      {"bxor", 2},   {"call", 1},     {"cat", 2},     {"chr", 1},    {"divide", 2},
    {"env", 1},    {"equal", 2},    {"exist", 1},  {"find", 1},     {"greater", 2}, {"group", 1},  {"gtc", 0},
    {"gtk", 0},    {"indirect", 1}, {"isnum", 1},  {"left", 2},     {"length", 1},  {"less", 2},   {"lower", 1},
    {"mid", 3},    {"mkcol", 1},    {"mkline", 1}, {"modulo", 2},   {"negate", 1},  {"not", 1},    {"or", 2},
    {"reverse", 1}, {"right", 2},   {"rnd", 1},    {"sequal", 2},   {"sgreater", 2}, {"sindex", 2}, {"sless", 2},
    {"slower", 2}, {"subtract", 2}, {"supper", 2}, {"times", 2},    {"trim", 1},    {"true", 1},   {"upper", 1},
    {"xlate", 3},
};
static_assert(std::size(functions) == 50);

// Letters after the third are ignored, so "len" and "length" find the same entry. A shorter name
// must match whole: "or" is found, "gt" is not.
int find_function(const std::string& name)
{
    std::string key = name.substr(0, 3);
    int lo = 0, hi = static_cast<int>(std::size(functions)) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = std::strncmp(key.c_str(), functions[mid].name, 3);
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

// Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648 instead of overflowing.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The minimal standard generator in Schrage's form.
int32_t next_random(int32_t s)
{
    // Splitting the seed keeps both products within 32 bits. Seed 1 gives 16807; seed 127773 gives
    // -2836, which the correction turns into 2147480811.
    int32_t r = 16807 * (s % 127773) - 2836 * (s / 127773);
    if (r <= 0)
        r += 2147483647;
    return r;
}

// Positions count from 1 and 0 means not found: "lo" in "hello" gives 4. Characters are compared
// by chars_equal, whereas &sequal compares the strings exactly.
int32_t string_index(Editor& ed, const std::string& a, const std::string& b)
{
    if (b.empty())
        return a.empty() ? 0 : 1;
    // Adding on the left avoids an unsigned subtraction that would wrap when b is longer than a.
    for (size_t i = 0; i + b.size() <= a.size(); ++i) {
        size_t k = 0;
        while (k < b.size() &&
               chars_equal(ed, static_cast<unsigned char>(a[i + k]), static_cast<unsigned char>(b[k])))
            ++k;
        if (k == b.size())
            return static_cast<int32_t>(i + 1);
    }
    return 0;
}

// The window's mark m, or false after the report.
bool mark_of(Editor& ed, int32_t m, Line*& lp, int32_t& offset)
{
    TextWindow* w = ed.current_window();
    // The range is tested before m is used as an index; on false, lp and offset are left as they
    // were.
    if (m < 0 || m >= NMARKS || !w->mark_lines[static_cast<size_t>(m)]) {
        message_write(ed, "No mark %d in this window", m);
        return false;
    }
    lp = w->mark_lines[static_cast<size_t>(m)];
    offset = w->mark_offsets[static_cast<size_t>(m)];
    return true;
}

} // namespace

int function_count() { return static_cast<int>(std::size(functions)); }
// The index is not checked: it must lie between 0 and function_count() - 1.
const char* function_name(int i) { return functions[i].name; }

std::string evaluate_function(Editor& ed, std::string name)
{
    for (char& c : name)
        c = static_cast<char>(to_lower(ed.store, static_cast<unsigned char>(c)));
    int f = find_function(name);
    if (f < 0) {
        message_write(ed, "%%No such function as '%s'", name);
        return "ERROR";
    }
    std::string a, b, c;
    std::string* args[] = {&a, &b, &c};
    // Arguments are read left to right, and reading one may consume several tokens. In "&add 2
    // &times 3 4" the second argument takes &times, 3 and 4 and yields 12, so the sum is 14. The
    // first failed read stops the rest.
    for (int i = 0; i < functions[f].args; ++i)
        if (read_argument(ed, *args[i]) != Status::True)
            return "ERROR";
    const int32_t ia = string_to_int(a), ib = string_to_int(b);
    auto num = [](int64_t v) { return int_to_string(wrap(v)); };
    auto truth = [](bool t) { return std::string(truth_string(t)); };
    // Taken from the table, so a shortened name such as "sub" is compared below as "subtract".
    const std::string fn = functions[f].name;

    if (fn == "abbrev") return abbrev_expansion(ed, a);
    // Widened first, because the lowest 32-bit number has no positive counterpart; it wraps back
    // to itself.
    if (fn == "abs") return num(ia < 0 ? -static_cast<int64_t>(ia) : ia);
    if (fn == "add") return num(static_cast<int64_t>(ia) + ib);
    // Both arguments have been read by now, so a false first one does not spare the evaluation of
    // the second.
    if (fn == "and") return truth(string_truth(a) && string_truth(b));
    // Bytes above 127 count as negative: 0xE9 gives -23.
    if (fn == "ascii") return num(a.empty() ? 0 : static_cast<signed char>(a[0]));
    if (fn == "band") return num(ia & ib);
    if (fn == "bind") return key_binding_name(ed, a);
    if (fn == "bnot") return num(~ia);
    if (fn == "bor") return num(ia | ib);
    if (fn == "bxor") return num(ia ^ ib);
    if (fn == "call") {
        Buffer* p = find_procedure(ed, a);
        if (!p)
            return "ERROR";
        execute_macro_buffer(ed, p);
        // The procedure's status is not looked at. If it does not set rval, the value left there
        // earlier is the result.
        return ed.vars.rval;
    }
    if (fn == "cat") return std::string(text_prefix(a + b, TOKEN_SIZE - 1, ed.store.utf8));
    if (fn == "chr") {
        // In UTF-8 text a number is a code point, as $curchar has it.
        if (ed.store.utf8 && ia >= 0x80)
            return is_code_point(ia) ? utf8_encode(ia) : std::string();
        // Only the low byte counts, so 321 gives "A" when the text is not UTF-8; a low byte of
        // zero gives an empty string.
        return (ia & 0xFF) ? std::string(1, static_cast<char>(ia & 0xFF)) : std::string();
    }
    if (fn == "divide" || fn == "modulo") {
        if (ib == 0) {
            message_write(ed, "%%Division by Zero is illegal");
            return "ERROR";
        }
        // In 64 bits, dividing the lowest number by -1 does not overflow. Division cuts toward
        // zero: -7 by 2 gives -3, and modulo gives -1.
        int64_t x = ia, y = ib;
        return num(fn == "divide" ? x / y : x % y);
    }
    if (fn == "env") return ed.host.getenv(a).value_or("");
    if (fn == "equal") return truth(ia == ib);
    // Refused before any file is looked up, but after the argument was read, so the line's cursor
    // is already past it.
    if ((fn == "exist" || fn == "find") && ed.loop.restricted) {
        refuse_restricted(ed);
        return "ERROR";
    }
    if (fn == "exist") return truth(!a.empty() && file_exists(ed, a));
    if (fn == "find") return find_file_on_path(ed, a, true);
    if (fn == "greater") return truth(ia > ib);
    if (fn == "group") {
        if (ia < 0 || ia > 9)
            return "ERROR";
        return std::string(text_prefix(ed.search.group_texts[static_cast<size_t>(ia)], RESULT_SIZE, ed.store.utf8));
    }
    if (fn == "gtc") return key_to_text(get_command_key(ed));
    if (fn == "gtk") return std::string(1, static_cast<char>(key_to_char(get_key(ed))));
    // The argument's value is evaluated once more as a token: if %a holds "$fillcol", the result
    // is the value of $fillcol.
    if (fn == "indirect") return std::string(text_prefix(evaluate_token(ed, a).value_or(""), RESULT_SIZE, ed.store.utf8));
    if (fn == "isnum") return truth(is_number(a));
    if (fn == "left") return ib <= 0 ? std::string() : a.substr(0, static_cast<size_t>(ib));
    if (fn == "length") return num(static_cast<int64_t>(a.size()));
    if (fn == "less") return truth(ia < ib);
    if (fn == "lower") return text_to_lower(ed.store, a, ed.store.utf8);
    if (fn == "mid") {
        int64_t len = static_cast<int64_t>(a.size());
        int64_t pos = ib;
        // A position outside the text becomes the last character: "hello" with 9 and 2 gives "o",
        // with 2 and 3 "ell". For an empty text the position ends up as 1, past the length, and
        // the result is empty.
        if (pos > len || pos < 0)
            pos = len;
        if (pos == 0)
            pos = 1; // position 0 counts as the first character
        int32_t count = string_to_int(c);
        if (count <= 0 || pos > len)
            return "";
        return a.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(count));
    }
    if (fn == "mkcol" || fn == "mkline") {
        Line* lp;
        int32_t offset;
        if (!mark_of(ed, ia, lp, offset))
            return fn == "mkcol" ? "-1" : "0";
        return num(fn == "mkcol" ? column_at(ed, lp, offset) : line_number(ed.current_buffer(), lp));
    }
    if (fn == "negate") return num(-static_cast<int64_t>(ia));
    if (fn == "not") return truth(!string_truth(a));
    if (fn == "or") return truth(string_truth(a) || string_truth(b));
    if (fn == "reverse") return std::string(a.rbegin(), a.rend()).substr(0, RESULT_SIZE);
    // A negative or too large count gives the whole text; "hello" with 2 gives "lo", with 0
    // nothing.
    if (fn == "right")
        return ib < 0 || static_cast<size_t>(ib) >= a.size() ? a : a.substr(a.size() - static_cast<size_t>(ib));
    if (fn == "rnd") {
        // The new seed is stored so that the next draw continues from it. From seed 1 it becomes
        // 16807, and a range of 6 then gives 16807 % 6 + 1 = 2.
        ed.vars.seed = next_random(ed.vars.seed);
        int64_t range = ia < 0 ? -static_cast<int64_t>(ia) : ia;
        if (range == 0)
            return "0"; // no range to draw from
        return num(ed.vars.seed % range + 1);
    }
    if (fn == "sequal") return truth(a == b);
    if (fn == "sgreater") return truth(a > b);
    if (fn == "sindex") return num(string_index(ed, a, b));
    if (fn == "sless") return truth(a < b);
    if (fn == "slower" || fn == "supper") {
        // Only the first byte of each argument is used, and an empty one changes nothing. The
        // table belongs to the store, so the change outlasts this call.
        if (!a.empty() && !b.empty()) {
            unsigned char* table = fn == "slower" ? ed.store.upper_case_table : ed.store.lower_case_table;
            table[static_cast<unsigned char>(a[0])] = static_cast<unsigned char>(b[0]);
        }
        return "";
    }
    if (fn == "subtract") return num(static_cast<int64_t>(ia) - ib);
    if (fn == "times") return num(static_cast<int64_t>(ia) * ib);
    if (fn == "trim") {
        // Only blanks and tabs at the end go; leading ones stay.
        size_t end = a.find_last_not_of(" \t");
        return end == std::string::npos ? std::string() : a.substr(0, end + 1);
    }
    if (fn == "true") return truth(ia == 42);
    if (fn == "upper") return text_to_upper(ed.store, a, ed.store.utf8);
    // xlate
    std::string out;
    // A character found in b is replaced by the one at the same place in c, others are kept: "cab"
    // with "ab" and "xy" gives "cxy". If c is too short, the output ends there: with "x" it is
    // "cx".
    for (char ch : a) {
        size_t p = b.find(ch);
        if (p == std::string::npos)
            out.push_back(ch);
        else if (p < c.size())
            out.push_back(c[p]);
        else
            break;
    }
    return out;
}

} // namespace kavro
