/*
 * Covers how the host gets its settings: the INI parser and its lookups, the path of the settings
 * file, the folders searched for data, and the command line options taken out before the editor
 * sees its arguments. Most checks pass text and paths straight to the functions. The folder tests
 * also use the real environment and the path of the running program, so one of them changes
 * XDG_CONFIG_HOME and puts it back.
 */
#include "host/posix/ini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/posix/program_path.h"
#include "host/tty/host_info.h"
#include "host/tty/host_options.h"

namespace kavro {
namespace {

TEST(IniFile, LooksUpAsTheProfileFunctionsDo)
{
    // The text mixes line endings, letter case, blanks, quotes, repeated keys and a repeated
    // section, so that each lookup below depends on one parsing rule.
    IniFile ini = IniFile::parse("; settings\r\n"
                                 "Shell=outside\n"
                                 "[Other]\nShell=other\n"
                                 "[kavrowrite]\r\n"
                                 "  shell = /bin/sh -c  \r\n"
                                 "SHELL=second\n"
                                 "FontName=\"Fixed Sys\"\n"
                                 "TimeSlice=250ms\n"
                                 "Colors=many\n"
                                 "Empty=\n"
                                 "no equals sign\n"
                                 "[Kavrowrite]\nInitialSize=maximize\n");
    // Section and key match in any case and the blanks around the value go. The first match wins:
    // neither the later SHELL=second nor the Shell before any section is returned.
    EXPECT_EQ(ini.get_string(SETTINGS_SECTION, "Shell", "sh"), "/bin/sh -c");
    EXPECT_EQ(ini.get_string("OTHER", "shell", ""), "other");
    EXPECT_EQ(ini.get_string(SETTINGS_SECTION, "FontName", ""), "Fixed Sys");
    // A key that is present but empty gives the empty text; the default is only for a missing key.
    EXPECT_EQ(ini.get_string(SETTINGS_SECTION, "Empty", "default"), "");
    EXPECT_EQ(ini.get_string(SETTINGS_SECTION, "Missing", "default"), "default");
    // The key stands only under the second heading of the same name, so the lookup must not stop
    // at the end of the first.
    EXPECT_EQ(ini.get_string(SETTINGS_SECTION, "InitialSize", ""), "maximize");
    EXPECT_EQ(ini.get_int(SETTINGS_SECTION, "TimeSlice", 100), 250);
    // Text without leading digits reads as 0, not as the default 7, while 250ms above gives its
    // leading 250.
    EXPECT_EQ(ini.get_int(SETTINGS_SECTION, "Colors", 7), 0);
    EXPECT_EQ(ini.get_int(SETTINGS_SECTION, "Missing", 100), 100);
    // A file that cannot be opened acts as an empty one, so defaults apply.
    EXPECT_EQ(IniFile::load("/nonexistent/KAVRO.INI").get_int(SETTINGS_SECTION, "TimeSlice", 100), 100);

    EXPECT_EQ(settings_file_path("/x/cfg", "/home/u"), "/x/cfg/kavro/KAVRO.INI");
    EXPECT_EQ(settings_file_path("relative", "/home/u"), "/home/u/.config/kavro/KAVRO.INI");
    EXPECT_EQ(settings_file_path(nullptr, "/home/u"), "/home/u/.config/kavro/KAVRO.INI");
    EXPECT_EQ(settings_file_path(nullptr, nullptr), "");
}

TEST(SearchFolders, TheUsersFolderComesBeforeTheInstalledOnes)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    std::string keep = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    std::vector<std::string> dirs = default_search_dirs();
    ASSERT_GE(dirs.size(), 2u);
    EXPECT_EQ(dirs.front(), "/x/cfg/kavro/");
    EXPECT_EQ(dirs.back(), "/usr/share/kavro/");
    for (const std::string& d : dirs)
        EXPECT_EQ(d.back(), '/') << d;
    if (saved)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(SearchFolders, TheDataFoldersGoWithTheProgram)
{
    // Two folders are expected for each program: share/kavro beside the program's own folder, then
    // share/kavro inside it. For /kavro both come out the same, as the root has no parent, and an
    // empty path gives none.
    struct Case {
        const char* executable;
        std::vector<std::string> dirs;
    } cases[] = {
        {"/usr/bin/kavro", {"/usr/share/kavro/", "/usr/bin/share/kavro/"}},
        {"/opt/k/bin/kavro", {"/opt/k/share/kavro/", "/opt/k/bin/share/kavro/"}}, // installed anywhere
        {"/home/u/src/build/kavro", {"/home/u/src/share/kavro/", "/home/u/src/build/share/kavro/"}}, // a build
        {"/kavro", {"/share/kavro/", "/share/kavro/"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data_dirs_of(c.executable), c.dirs) << c.executable;
    // The running program is found, links resolved, and its folders are searched.
    std::string self = executable_path();
    ASSERT_FALSE(self.empty());
    // The name of the test binary itself, so renaming the build target breaks this check.
    EXPECT_EQ(std::filesystem::path(self).filename(), "settings_file_test");
    std::vector<std::string> dirs = default_search_dirs();
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), data_dirs_of(self)[0]), dirs.end());
}

TEST(HostOptions, ComeFirstAndAreRemoved)
{
    // Host options count only up to the first argument that is not one: --size 9x9 is an error in
    // front, but after "a" it is passed on unread. A "--" ends them too and is itself removed.
    struct Case {
        std::vector<const char*> argv;
        bool batch;
        int cols, rows;
        std::vector<std::string> rest;
        bool error;
    } cases[] = {
        {{"kavro", "notes.txt"}, false, 80, 24, {"notes.txt"}, false},
        {{"kavro", "--batch", "--size", "100x30", "--dump-screen", "-v", "a"}, true, 100, 30, {"-v", "a"}, false},
        {{"kavro", "--batch", "--size=40x10", "--", "--batch"}, true, 40, 10, {"--batch"}, false},
        {{"kavro", "--batch", "a", "--size", "9x9"}, true, 80, 24, {"a", "--size", "9x9"}, false},
        {{"kavro", "--batch", "--size", "9x9"}, true, 80, 24, {}, true},
        {{"kavro", "--batch", "--size", "80x"}, true, 80, 24, {}, true},
        {{"kavro", "--batch", "--size"}, true, 80, 24, {}, true},
        {{"kavro", "--size", "80x24"}, false, 80, 24, {}, true},
        {{"kavro", "--bogus"}, false, 80, 24, {}, true},
    };
    for (const Case& c : cases) {
        HostOptions o = parse_host_options(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(!o.error.empty(), c.error) << c.argv[1];
        // After an error only the error is checked, so the sizes in those rows have no effect.
        if (c.error)
            continue;
        EXPECT_EQ(o.batch, c.batch);
        EXPECT_EQ(o.cols, c.cols);
        EXPECT_EQ(o.rows, c.rows);
        EXPECT_EQ(o.editor_args, c.rest);
    }
}

} // namespace
} // namespace kavro
