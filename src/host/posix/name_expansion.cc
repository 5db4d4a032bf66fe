/*
 * Expands a typed name in one pass from left to right: first a leading tilde, then variables
 * through the lookup the caller supplies. Substituted text goes straight to the output and is not
 * scanned again, so a '$' inside a value stays literal.
 */
#include "host/posix/name_expansion.h"

#include <pwd.h>
#include <unistd.h>

namespace kavro {

namespace {

bool name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }

std::optional<std::string> home_folder(const EnvironmentLookup& getenv)
{
    if (std::optional<std::string> home = getenv("HOME"); home && !home->empty())
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return std::string(pw->pw_dir);
    return std::nullopt;
}

} // namespace

std::string posix_expand_file_name(const std::string& typed, const EnvironmentLookup& getenv)
{
    std::string out;
    size_t i = 0;
    if (!typed.empty() && typed[0] == '~' && (typed.size() == 1 || typed[1] == '/')) {
        if (std::optional<std::string> home = home_folder(getenv)) {
            out = *home;
            // With a home of "/", "~/x" gives "/x" and not "//x".
            if (typed.size() > 1 && !out.empty() && out.back() == '/')
                out.pop_back();
            i = 1;
        }
    }
    while (i < typed.size()) {
        char c = typed[i];
        if (c != '$' || i + 1 >= typed.size()) {
            out += c;
            ++i;
            continue;
        }
        bool braced = typed[i + 1] == '{';
        size_t from = i + (braced ? 2 : 1);
        size_t end = from;
        while (end < typed.size() && name_char(typed[end]) && (end > from || name_start(typed[end])))
            ++end;
        // A name that is empty, starts with a digit or lacks its closing brace is not looked up.
        bool whole = end > from && (!braced || (end < typed.size() && typed[end] == '}'));
        std::optional<std::string> value = whole ? getenv(typed.substr(from, end - from)) : std::nullopt;
        if (!value) {
            // Only the '$' is copied and the scan resumes right after it, so "$$HOME" keeps its
            // first '$' and still expands the rest.
            out += c;
            ++i;
            continue;
        }
        out += *value;
        i = end + (braced ? 1 : 0);
    }
    return out;
}

} // namespace kavro
