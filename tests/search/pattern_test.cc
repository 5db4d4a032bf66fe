// The MAGIC pattern compiler and matcher, driven through scan.
#include <gtest/gtest.h>

#include <random>

#include "commands/text_fixture.h"
#include "search/pattern.h"
#include "search/search.h"

namespace kavro::testing {
namespace {

// A random pattern of the atoms given, each perhaps closed, one perhaps in
// a group, perhaps anchored; and a random text of the letters given.
struct RandomPatterns {
    std::mt19937 rng;
    std::vector<std::string> atoms;
    std::vector<std::string> letters;
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    std::string pattern()
    {
        const char* closures[] = {"", "", "*", "+", "?"};
        std::string p = pick(6) == 0 ? "^" : "";
        int atoms_n = 1 + pick(4);
        int group_at = pick(atoms_n + 2); // beyond the atoms: no group
        for (int i = 0; i < atoms_n; ++i) {
            if (i == group_at)
                p += "\\(";
            const std::string& atom = atoms[static_cast<size_t>(pick(static_cast<int>(atoms.size())))];
            p += atom;
            if (atom[0] != '\\' && (atom.size() == 1 || atom[0] == '[' || static_cast<unsigned char>(atom[0]) >= 0x80))
                p += closures[pick(5)];
            if (i == group_at)
                p += "\\)";
        }
        if (pick(6) == 0)
            p += "$";
        return p;
    }
    std::string text(int most)
    {
        std::string t;
        for (int i = pick(most); i > 0; --i)
            t += letters[static_cast<size_t>(pick(static_cast<int>(letters.size())))];
        return t;
    }
};

class Pattern : public TextTest {
protected:
    // Compiles the pattern in MODE_MAGIC (plus extra modes) and searches the
    // text from its '|' (or its start); the matched text, or "-" when none.
    std::string find(const std::string& pattern, const std::string& picture, int dir = SEARCH_FORWARD,
                     uint32_t modes = 0)
    {
        set_text(picture.find('|') == std::string::npos ? "|" + picture : picture);
        set_modes(MODE_MAGIC | modes);
        set_search_pattern(ed, pattern);
        if (compile_search(ed) != Status::True)
            return "compile failed: " + message();
        Status s = scan(ed, search_list(ed, dir), dir, dir == SEARCH_FORWARD, 1);
        if (s != Status::True)
            return "-";
        std::string m = ed.search.match;
        for (char& c : m)
            if (c == '\r')
                c = '\n';
        return m;
    }

    // For each of rounds random patterns and texts, searched from one end
    // in MAGIC mode and the modes given: the scan, whose closures remember
    // where the rest of the pattern failed, finds what trying every start
    // afresh, in the order of the search, finds first.
    void expect_scans_as_fresh_starts(RandomPatterns& r, uint32_t modes, int rounds)
    {
        for (int round = 0; round < rounds && !HasFatalFailure(); ++round) {
            std::string pattern = r.pattern();
            std::string text = r.text(30);
            int dir = r.pick(2) == 0 ? SEARCH_FORWARD : SEARCH_REVERSE;
            SCOPED_TRACE("'" + pattern + "' in '" + text + (dir == SEARCH_FORWARD ? "' forward" : "' reverse"));
            set_text(dir == SEARCH_FORWARD ? "|" + text : text + "|");
            set_modes(MODE_MAGIC | modes);
            set_search_pattern(ed, pattern);
            ASSERT_EQ(compile_search(ed), Status::True);
            // A plain pattern is found by the skip scan alone, which folds
            // characters beyond ASCII too; a fresh start compares its bytes.
            if (!ed.search.has_magic && !(modes & MODE_EXACT) && ed.store.utf8)
                continue;
            expect_scan_as_fresh_starts(dir);
        }
    }
    void expect_scan_as_fresh_starts(int dir)
    {
        const auto& list = search_list(ed, dir);
        Buffer* b = ed.current_buffer();
        SearchPos start{ed.current_window()->dot_line, ed.current_window()->dot_offset};
        std::string expected = "-";
        SearchPos expected_at;
        while (peek_char(b, start, dir) >= 0) {
            Matcher fresh(ed, list, dir, false);
            SearchPos end = start;
            long length = 0;
            if (fresh.match(0, end, length, 0)) {
                expected_at = dir == SEARCH_FORWARD ? start : end;
                expected = text_from(b, expected_at, length);
                break;
            }
            next_char(b, start, dir);
        }
        std::string found = "-";
        if (scan(ed, list, dir, true, 1) == Status::True) {
            found = ed.search.match;
            EXPECT_TRUE(ed.search.match_start == expected_at);
        }
        ASSERT_EQ(found, expected);
    }
};

struct Case {
    const char* pattern;
    const char* text;
    const char* match; // "-" when nothing matches
};

TEST_F(Pattern, ForwardMatches)
{
    const Case cases[] = {
        // closures
        {"a*b", "xb", "b"},
        {"a*b", "xaaab", "aaab"},
        {"a+b", "b", "-"},
        {"a+b", "xab", "ab"},
        {"colou?r", "color", "color"},
        {"colou?r", "colour", "colour"},
        {"ab*", "abbbc", "abbb"},
        {"ab*", "ac", "a"},
        {"*a", "x*a", "*a"},  // a stray closure is literal
        {"a**", "aa**", "aa*"}, // a* then a literal '*'
        {"x.*z", "xabzcz", "xabzcz"}, // greedy
        {".*", "ab\ncd", "ab"},         // stops at the line end
        {"[^x]*", "ab\ncd", "ab\ncd\n"}, // runs across lines to the end
        // anchors
        {"^abc", "xabc\nabc", "abc"},
        {"a^b", "a^b", "a^b"},
        {"abc$", "abcd\nabc", "abc"},
        {"a$b", "a$b", "a$b"},
        {"^$", "x\n\ny", ""},
        // classes
        {"[a-c]x", "axbx", "ax"},
        {"[a-c]x", "dxbx", "bx"},
        {"[-a]+", "x-a-", "-a-"},
        {"[a-]+", "x-a-", "-a-"},
        {"[c-a]+", "xc-ab", "c-a"},
        {"[\\]]", "a]", "]"},
        {"[\xe9]", "caf\xe9", "\xe9"},
        {"[a-z]+", "12ABc3", "ABc"},
        {"[^a-z]+", "abC12d", "12"},
        {"[^x]", "x\ny", "\n"},
        // escapes and words
        {"a\\.b", "axb a.b", "a.b"},
        {"\\<the\\>", "other the", "the"},
        {"\\<the\\>", "theme", "-"},
        {"x\\", "ax\\", "x\\"},
        // groups
        {"\\(a\\)\\(b\\)", "xab", "ab"},
        {"a\\)b", "a)b", "a)b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        EXPECT_EQ(find(c.pattern, c.text), c.match);
    }
}

// A pattern whose matches stay within a line passes over the lines that
// lack a literal it holds; the others are searched as before.
TEST_F(Pattern, LinesWithoutTheLiteralArePassedOver)
{
    const Case cases[] = {
        {"\\(b[a-z]*\\) \\(fox\\)", "brown dog\nfox\nthe brown fox", "brown fox"},
        {"\\(b[a-z]*\\) \\(fox\\)", "brown dog\nbrown\nfox", "-"},
        {"b[a-z]*x", "box\nbbbb\nbax", "box"},
        {"b[a-z]*x", "bbbb\nx\nbax", "bax"},
        {"x[0-9]+y", "x1\ny\nX22Y", "X22Y"},
        {"[a-z]+QZ", "abc\nz\nabcqz", "abcqz"},
        {"^ab.*cd$", "ab\ncd\nabxcd", "abxcd"},
        {"a*b*c", "aab\nxc", "c"},       // the literals are in closures
        {"a[^x]*q", "ab\ncq", "ab\ncq"}, // [^x] holds the line end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        EXPECT_EQ(find(c.pattern, c.text), c.match);
    }
    // Point inside a line: only what follows it counts.
    EXPECT_EQ(find("b[a-z]*x", "box |box\nbux"), "box");
    EXPECT_EQ(find("b[a-z]*x", "box bo|x\nbux"), "bux");
}

TEST_F(Pattern, ReverseMatchesTheNearestBeforePoint)
{
    const Case cases[] = {
        {"a+b", "ab aab x|", "aab"},
        {"\\<the\\>", "the other|", "the"},
        {"^ab", "ab ab|", "ab"},
        {"b$", "ab\nab|x", "b"},
        {"x.*z", "xaz xbz|", "xaz xbz"}, // greedy reading backwards
        {"[0-9]+", "a12b345|", "345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        EXPECT_EQ(find(c.pattern, c.text, SEARCH_REVERSE), c.match);
    }
}

TEST_F(Pattern, ExactModeKeepsCase)
{
    EXPECT_EQ(find("[a-z]+", "AB", SEARCH_FORWARD, MODE_EXACT), "-");
    EXPECT_EQ(find("A.C", "abc", SEARCH_FORWARD, MODE_EXACT), "-");
    EXPECT_EQ(find("A.C", "abc"), "abc");
}

TEST_F(Pattern, GroupsAreRecordedInBothDirections)
{
    EXPECT_EQ(find("\\(a*\\)-\\(b+\\)", "x aa-bbb"), "aa-bbb");
    EXPECT_EQ(ed.search.group_texts[1], "aa");
    EXPECT_EQ(ed.search.group_texts[2], "bbb");
    EXPECT_EQ(ed.search.group_texts[3], "");
    EXPECT_EQ(find("\\(a*\\)-\\(b+\\)", "aa-bbb x|", SEARCH_REVERSE), "aa-bbb");
    EXPECT_EQ(ed.search.group_texts[1], "aa");
    EXPECT_EQ(ed.search.group_texts[2], "bbb");
}

TEST_F(Pattern, PlainPatternsStayPlainInMagicMode)
{
    set_modes(MODE_MAGIC);
    set_search_pattern(ed, "abc");
    ASSERT_EQ(compile_search(ed), Status::True);
    EXPECT_FALSE(ed.search.has_magic);
    EXPECT_EQ(&search_list(ed, SEARCH_FORWARD), &ed.search.plain_forward);
    set_search_pattern(ed, "ab\\c");
    ASSERT_EQ(compile_search(ed), Status::True);
    EXPECT_TRUE(ed.search.has_magic);
}

TEST_F(Pattern, CompileErrors)
{
    struct Error {
        const char* pattern;
        const char* message;
    };
    const Error cases[] = {
        {"\\(a\\)\\(b\\)\\(c\\)\\(d\\)\\(e\\)\\(f\\)\\(g\\)\\(h\\)\\(i\\)\\(j\\)", "Too many groups"},
        {"\\(ab", "Group not ended"},
        {"[abc", "%Character class not ended"},
        {"[a\\", "%Character class not ended"},
        {"[]", "%No characters in character class"},
        {"[^]", "%No characters in character class"},
    };
    for (const Error& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(find(c.pattern, "abc"), std::string("compile failed: ") + c.message);
        EXPECT_TRUE(ed.search.magic_forward.empty()); // nothing stays compiled
    }
}

TEST_F(Pattern, ReplacementPieces)
{
    struct Rep {
        const char* pattern;
        const char* replacement;
        const char* text;
        const char* expansion;
    };
    const Rep cases[] = {
        {"foo", "<&>", "foo", "<foo>"},
        {"\\(a\\)\\(b\\)", "\\1-\\2", "ab", "a-b"},
        {"\\(a\\)", "[\\3]", "a", "[]"},
        {"foo", "\\&", "foo", "&"},
        {"foo", "a\\", "foo", "a\\"},
        {"foo", "plain", "foo", "plain"},
    };
    for (const Rep& c : cases) {
        SCOPED_TRACE(c.replacement);
        ASSERT_EQ(find(c.pattern, c.text), c.text);
        set_replace_pattern(ed, c.replacement);
        ASSERT_EQ(compile_replace(ed), Status::True);
        EXPECT_EQ(expand_replacement(ed), c.expansion);
    }
    EXPECT_FALSE(ed.search.replace_magic); // "plain" has no & or backslash
}

// A closure retried from every start of a long line must not walk the line
// again each time, nor may a run across lines be walked once per start.
TEST_F(Pattern, LongLinesStayLinear)
{
    const std::string line(400000, 'a');
    EXPECT_EQ(find(".*b", line), "-");
    EXPECT_EQ(find("a*a*a*b", line), "-");
    EXPECT_EQ(find("[^x]*y", line + "\n" + line), "-");
    EXPECT_EQ(find("a+c", line + "c").size(), line.size() + 1);
    EXPECT_EQ(find("xa*", line + "\n" + line + "|", SEARCH_REVERSE), "-");
}

// Many optional characters ahead of an element that fails: every way of
// giving characters back leads to the same few places, each tried once.
TEST_F(Pattern, ManyOptionalCharactersBeforeAFailure)
{
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::string line(30, 'a');
    struct Row {
        std::string pattern, picture, match;
        int dir;
    };
    const Row rows[] = {
        {repeat("a?", 30) + "b", line, "-", SEARCH_FORWARD},
        {repeat("a?", 30) + "b", line + "\n" + line, "-", SEARCH_FORWARD},
        {repeat("a?", 30) + "b", line + "|", "-", SEARCH_REVERSE},
        {repeat(".?", 30) + "b", line, "-", SEARCH_FORWARD},
        {repeat("[ab]?", 24) + "c", line, "-", SEARCH_FORWARD},
        {repeat("a?", 15) + repeat("a*", 15) + "b", line, "-", SEARCH_FORWARD},
        // each optional one gives its character back
        {repeat("a?", 30) + line, line, line, SEARCH_FORWARD},
        {repeat("a?", 30) + line, line + "|", line, SEARCH_REVERSE},
        {"\\(" + repeat("a?", 30) + "\\)c", "x" + line + "c", line + "c", SEARCH_FORWARD},
    };
    for (bool utf8 : {false, true}) {
        ed.store.utf8 = utf8;
        for (const Row& r : rows) {
            SCOPED_TRACE(r.pattern + " in " + r.picture + (utf8 ? " (UTF-8)" : ""));
            EXPECT_EQ(find(r.pattern, r.picture, r.dir), r.match);
        }
    }
}

// Optional characters in groups: the same matches and group texts as
// trying every choice in order, greedy first.
TEST_F(Pattern, OptionalCharactersInGroups)
{
    struct Row {
        const char* pattern;
        const char* picture;
        int dir;
        const char* match;
        const char* group1;
        const char* group2;
    };
    const Row rows[] = {
        {"\\(a?\\)\\(a?\\)a", "aa", SEARCH_FORWARD, "aa", "a", ""},
        {"\\(a?\\)\\(a?\\)a", "aa|", SEARCH_REVERSE, "aa", "", "a"},
        {"\\(a?\\)a", "a", SEARCH_FORWARD, "a", "", ""},
        {"\\(.?\\)\\(.?\\)b", "ab", SEARCH_FORWARD, "ab", "a", ""},
        {"\\(a?a?\\)\\(a?\\)c", "aab aac", SEARCH_FORWARD, "aac", "aa", ""},
        {"\\(a?b?\\)\\(a?b?\\)c", "ab abac", SEARCH_FORWARD, "abac", "ab", "a"},
        {"x\\(a?\\)\\(b?\\)\\(a?\\)y", "xay xby", SEARCH_FORWARD, "xay", "a", ""},
        {"\\(a?\\)\\(a?\\)\\(a?\\)b", "aac", SEARCH_FORWARD, "-", "", ""},
        {"\\(a?\\)\\(a*\\)\\(a?\\)b", "aaab", SEARCH_FORWARD, "aaab", "a", "aa"},
        {"\\(a?\\)\\(a?\\)\\(a?\\)b", "aab|", SEARCH_REVERSE, "aab", "", "a"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.pattern) + " in " + r.picture);
        ed.search = SearchState{};
        EXPECT_EQ(find(r.pattern, r.picture, r.dir), r.match);
        if (std::string(r.match) != "-") {
            EXPECT_EQ(ed.search.group_texts[1], r.group1);
            EXPECT_EQ(ed.search.group_texts[2], r.group2);
        }
    }
}

// The bytes a match can begin with, for a pattern that begins with a
// character or a literal: those chars_equal finds equal to its first byte,
// and in UTF-8 text, before a single character, any byte above 127 (which
// may begin a character of the other case).
TEST_F(Pattern, FirstCharactersAreThoseCharsEqualFinds)
{
    const struct {
        const char* pattern;
        bool single; // the list begins with one character
    } rows[] = {
        {"b[a-z]*", true}, {"\\(B\\)x", true}, {"\\(\\(x\\)\\)", true}, {"1.", true},
        {"\xe9.", true},  {"\xdf*", false},      {"\xff.", true},               {"the[0-9]", false},
        {"Q+", true},      {"[b]the", false},      {"\\<then", false},         {"\xe9the", false},
        {"\\(\xe9t\\)", false},
    };
    for (bool utf8 : {false, true}) {
        for (uint32_t modes : {0u, MODE_EXACT}) {
            ed.store.utf8 = utf8;
            set_modes(MODE_MAGIC | modes);
            for (const auto& r : rows) {
                SCOPED_TRACE(std::string(r.pattern) + (utf8 ? " UTF-8" : "") + (modes ? " EXACT" : ""));
                set_search_pattern(ed, r.pattern);
                ASSERT_EQ(compile_search(ed), Status::True);
                const auto& list = ed.search.magic_forward;
                size_t first = 0;
                auto consumes_nothing = [](const PatternElement& e) {
                    int kind = e.kind & PAT_KIND_MASK;
                    return kind == PAT_GROUP_START || kind == PAT_WORD_START;
                };
                while (consumes_nothing(list[first]))
                    ++first;
                const PatternElement& e = list[first];
                int kind = e.kind & PAT_KIND_MASK;
                if (kind != PAT_CHAR && kind != PAT_STRING && kind != PAT_SKIP)
                    continue; // a class: its own members
                int p = kind == PAT_CHAR ? e.c : static_cast<unsigned char>(e.text[0]);
                Matcher m(ed, list, SEARCH_FORWARD);
                std::array<bool, 256> set{};
                bool known = m.first_chars(0, set);
                ASSERT_EQ(known, (e.kind & (CLOSE_STAR | CLOSE_QUERY)) == 0);
                if (!known)
                    continue;
                for (int c = 0; c < 256; ++c)
                    ASSERT_EQ(set[static_cast<size_t>(c)], chars_equal(ed, c, p) || (utf8 && r.single && c >= 0x80))
                        << "byte " << c;
            }
        }
    }
}

// What the scan finds is what trying every start afresh finds.
TEST_F(Pattern, RememberedFailuresChangeNoResult)
{
    RandomPatterns r{std::mt19937(7),
                     {"a", "b", "ab", ".", "[ab]", "[^a]", " ", "\\<", "\\>"},
                     {"a", "a", "b", "b", "A", " ", "\n"}};
    expect_scans_as_fresh_starts(r, 0, 3000);
}

// In text of ASCII alone a pattern matches the same in UTF-8 text as in
// 8-bit text: the same places, lengths and groups, also where a closure
// runs up to a line end and the rest then needs the characters given back.
TEST_F(Pattern, AsciiMatchesAlikeInUtf8AndBytes)
{
    RandomPatterns r{std::mt19937(5),
                     {"a", "b", "ab", ".", "[ab]", "[^a]", "[a-c]", " ", "\\<", "\\>"},
                     {"a", "a", "b", "b", "c", "A", " ", "\n"}};
    for (int round = 0; round < 2000; ++round) {
        std::string pattern = r.pattern();
        std::string text = r.text(40);
        int dir = r.pick(2) == 0 ? SEARCH_FORWARD : SEARCH_REVERSE;
        const uint32_t modes = MODE_MAGIC | (r.pick(3) == 0 ? MODE_EXACT : 0);
        SCOPED_TRACE("'" + pattern + "' in '" + text + (dir == SEARCH_FORWARD ? "' forward" : "' reverse"));
        std::vector<std::string> seen[2];
        for (bool utf8 : {false, true}) {
            ed.store.utf8 = utf8;
            ed.search = SearchState{};
            set_text(dir == SEARCH_FORWARD ? "|" + text : text + "|");
            set_modes(modes);
            set_search_pattern(ed, pattern);
            ASSERT_EQ(compile_search(ed), Status::True);
            std::vector<std::string>& out = seen[utf8];
            for (int count = 0; count < 3 && scan(ed, search_list(ed, dir), dir, true, 1) == Status::True; ++count) {
                const TextWindow* w = ed.current_window();
                out.push_back(std::to_string(line_number(ed.current_buffer(), w->dot_line)) + "/" +
                              std::to_string(w->dot_offset) + " " + ed.search.match + " " + ed.search.group_texts[1]);
                if (ed.search.match_length == 0)
                    break;
            }
        }
        ASSERT_EQ(seen[1], seen[0]);
    }
}

// In UTF-8 text, with characters of two bytes among the ASCII ones, what
// the scan finds with closures remembering where the rest failed is what
// trying every start afresh finds, with case and without.
TEST_F(Pattern, RememberedFailuresChangeNoResultInUtf8)
{
    ed.store.utf8 = true;
    RandomPatterns r{std::mt19937(9),
                     {"a", "\xc3\xa9", ".", "[a\xc3\xa9]", "[^a]", " ", "a\xc3\xa9", "\\<"},
                     {"a", "a", "\xc3\xa9", "\xc3\x89", "A", " ", "\n"}};
    expect_scans_as_fresh_starts(r, MODE_EXACT, 3000);
    expect_scans_as_fresh_starts(r, 0, 3000);
}

// A character beyond ASCII in a literal folds its case wherever it stands
// in a pattern, as in a plain search; in EXACT mode it does not.
TEST_F(Pattern, CharactersBeyondAsciiFoldInLiterals)
{
    ed.store.utf8 = true;
    const struct {
        uint32_t modes;
        const char* pattern;
        const char* text;
        const char* match;
    } cases[] = {
        {0, ".af\xc3\xa9", "a caf\xc3\x89 b", "caf\xc3\x89"},
        {0, "caf\xc3\xa9.", "a CAF\xc3\x89 b", "CAF\xc3\x89 "},
        {0, "\xc3\xa9t\xc3\xa9s*", "\xc3\x89T\xc3\x89SS", "\xc3\x89T\xc3\x89SS"},
        {0, "x\xc3\xa9*y", "X\xc3\x89\xc3\xa9Y", "X\xc3\x89\xc3\xa9Y"},
        {0, "\\(a\xc3\xa9\\)b", "xA\xc3\x89" "B", "A\xc3\x89" "B"},
        {MODE_EXACT, ".af\xc3\xa9", "a caf\xc3\x89 b", "-"},
        {MODE_EXACT, ".af\xc3\xa9", "a caf\xc3\xa9 b", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        EXPECT_EQ(find(c.pattern, c.text, SEARCH_FORWARD, c.modes), c.match);
        EXPECT_EQ(find(c.pattern, std::string(c.text) + "|", SEARCH_REVERSE, c.modes), c.match);
    }
}

} // namespace
} // namespace kavro::testing
