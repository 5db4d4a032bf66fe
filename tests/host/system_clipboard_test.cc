/*
 * Tests the clipboard bridge that runs outside programs, using shell scripts in a temporary folder
 * in place of the real tools. The fixture writes the scripts and looks them up through a made-up
 * environment, so the result does not depend on what the machine has installed. The tests then
 * check which program is chosen, that text survives a copy and a paste, and that failures are
 * reported without touching the caller's text.
 */
#include "host/posix/system_clipboard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/temp_dir.h"

namespace kavro {
namespace {

namespace fs = std::filesystem;

class SystemClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = kavro::testing::make_temp_dir("kavro-clip-");
        fs::create_directories(dir / "bin");
    }
    void TearDown() override { fs::remove_all(dir); }
    // A program on the fake PATH: a shell script.
    void program(const std::string& name, const std::string& script)
    {
        fs::path p = dir / "bin" / name;
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it is made executable and run.
        std::ofstream(p) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    std::optional<ClipboardPrograms> find(std::map<std::string, std::string> env)
    {
        // The map is a copy, so the caller's stays as it was. With the fake folder as the whole
        // PATH, a real xclip on the machine is never found.
        env["PATH"] = (dir / "bin").string();
        // An absent variable gives nullopt, distinct from one set to empty text.
        return find_clipboard_programs([&env](const std::string& name) -> std::optional<std::string> {
            auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
    }
    std::string read(const std::string& name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

TEST_F(SystemClipboard, TheDesktopChoosesThePrograms)
{
    // Wayland needs both wl-copy and wl-paste: with wl-copy alone the choice falls to xclip
    // through DISPLAY. An empty DISPLAY counts as no desktop.
    struct Case {
        std::vector<std::string> programs;
        std::map<std::string, std::string> env;
        std::string copy; // the program chosen, "" for none
        std::string paste_args;
    } cases[] = {
        {{"wl-copy", "wl-paste", "xclip", "xsel"}, {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "wl-copy", "--no-newline"},
        {{"wl-copy", "xclip"}, {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "xclip", "-selection clipboard -out"},
        {{"wl-copy", "wl-paste", "xclip"}, {{"DISPLAY", ":0"}}, "xclip", "-selection clipboard -out"},
        {{"xsel"}, {{"DISPLAY", ":0"}}, "xsel", "--clipboard --output"},
        {{"xclip", "xsel"}, {{"DISPLAY", ""}}, "", ""},
        {{"wl-copy", "wl-paste", "xclip", "xsel"}, {}, "", ""}, // no desktop: OSC 52 or the editor's own
        {{}, {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.programs) + " " + ::testing::PrintToString(c.env));
        // Scripts of the case before would otherwise still be found.
        fs::remove_all(dir / "bin");
        fs::create_directories(dir / "bin");
        for (const std::string& p : c.programs)
            program(p, "exit 0");
        std::optional<ClipboardPrograms> found = find(c.env);
        if (c.copy.empty()) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(fs::path(found->copy[0]).filename(), c.copy);
        EXPECT_EQ(fs::path(found->copy[0]).parent_path(), dir / "bin");
        std::string args;
        // Starts at 1 because element 0 is the path of the program.
        for (size_t i = 1; i < found->paste.size(); ++i)
            args += (i > 1 ? " " : "") + found->paste[i];
        EXPECT_EQ(args, c.paste_args);
    }
}

TEST_F(SystemClipboard, CopyGivesTheTextToTheProgramAndPasteTakesItsOutput)
{
    std::string clip = (dir / "clip").string();
    // One script plays both parts: with -out among its arguments it prints the file, otherwise it
    // stores its input there.
    program("xclip", "case \"$*\" in *-out*) cat '" + clip + "' ;; *) cat > '" + clip + "' ;; esac");
    std::optional<ClipboardPrograms> p = find({{"DISPLAY", ":0"}});
    ASSERT_TRUE(p);
    std::string big(300000, 'x'); // more than a pipe holds
    for (const std::string& text : {std::string("one\ntwo"), big}) {
        ASSERT_TRUE(clipboard_copy(*p, text));
        EXPECT_EQ(read("clip"), text);
        std::string back;
        ASSERT_TRUE(clipboard_paste(*p, back));
        EXPECT_EQ(back, text);
    }
    // Written behind the bridge's back to test paste alone: CR LF becomes LF, but a CR without LF
    // stays.
    std::ofstream(clip, std::ios::binary) << "dos\r\nlines\r\nlone\rcr";
    std::string back;
    ASSERT_TRUE(clipboard_paste(*p, back));
    EXPECT_EQ(back, "dos\nlines\nlone\rcr");
}

TEST_F(SystemClipboard, AProgramThatFailsOrStopsReadingIsAFailure)
{
    program("xclip", "exit 1");
    std::optional<ClipboardPrograms> p = find({{"DISPLAY", ":0"}});
    ASSERT_TRUE(p);
    std::string text = "kept";
    EXPECT_FALSE(clipboard_copy(*p, std::string(300000, 'y'))); // it never reads: no SIGPIPE either
    EXPECT_FALSE(clipboard_paste(*p, text));
    // A failed paste leaves the caller's text as it was, though the script ended with empty
    // output.
    EXPECT_EQ(text, "kept");
    // Built by hand, since the lookup would not return a program that does not exist; here the
    // start itself fails.
    ClipboardPrograms missing{{(dir / "bin" / "none").string()}, {(dir / "bin" / "none").string()}};
    EXPECT_FALSE(clipboard_copy(missing, "x"));
    EXPECT_FALSE(clipboard_paste(missing, text));
}

} // namespace
} // namespace kavro
