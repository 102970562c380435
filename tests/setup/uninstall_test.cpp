// Finding an existing install and removing one.
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <functional>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "install_util.h"

using UninstallRun = InstallFixture;
using DetectInstall = InstallFixture;

namespace {

// The names deleted after the logged files.
const char* const fixed_names[] = {"grnnative.ini", "grnnative.log", "CMOS.GRN", QLBK_SETTINGS_FILE,
                                   "install.log"};

// Every ASCII letter with its case swapped.
std::string swap_case(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return out;
}

// Writes each name in folder with a little content.
void make_files(const std::string& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        ASSERT_TRUE(test_write_file(test_join(folder, name.c_str()), "x" + name)) << name;
}

// Writes the uninstall entry with only the given text values.
void write_entry(const std::vector<std::pair<const char*, std::string>>& values)
{
    PlatformKey key;
    ASSERT_TRUE(platform_key_open(QLBK_UNINSTALL_KEY, 1, &key));
    for (const auto& v : values)
        EXPECT_TRUE(platform_key_set_text(&key, v.first, v.second.c_str()));
    platform_key_close(&key);
}

// The entry of an install in folder, holding what the removal reads of it.
void register_folder(const std::string& folder)
{
    platform_key_delete(QLBK_UNINSTALL_KEY);
    write_entry({{"DisplayName", "x"}, {"InstallLocation", folder}});
}

// The self-deletion left for the program's end, as a pair of paths.
std::pair<std::string, std::string> exit_removal()
{
    return {uninstall_exit_file, uninstall_exit_folder};
}

void forget_exit_removal()
{
    uninstall_exit_file[0] = 0;
    uninstall_exit_folder[0] = 0;
}

} // namespace

// ---- which paths a removal may touch (pure text) ----

TEST(UninstallFolderRule, OnlyAbsoluteFoldersBelowARootAreInstalls)
{
    struct Case {
        int style;
        const char* folder;
        int allowed;
    };
    const Case cases[] = {
        {PathStylePosix, "/home/zoe/.local/share/Programs/Quillbrook", 1},
        {PathStylePosix, "/opt/Quillbrook/", 1},
        {PathStylePosix, "/q", 1},
        {PathStylePosix, "", 0},
        {PathStylePosix, "/", 0},
        {PathStylePosix, "//", 0},
        {PathStylePosix, "///", 0},
        {PathStylePosix, ".", 0},
        {PathStylePosix, "..", 0},
        {PathStylePosix, "Games/Quillbrook", 0},
        {PathStylePosix, "~/Quillbrook", 0},
        {PathStylePosix, "/home/zoe/../../etc", 0},
        {PathStylePosix, "/home/zoe/./Quillbrook", 0},
        {PathStylePosix, "C:\\Games\\Quillbrook", 0},
        {PathStyleWindows, "C:\\Users\\Zo\xC3\xAB\\AppData\\Local\\Programs\\Quillbrook", 1},
        {PathStyleWindows, "d:/Games/Quillbrook/", 1},
        {PathStyleWindows, "\\\\server\\share\\Games", 1},
        {PathStyleWindows, "C:", 0},
        {PathStyleWindows, "C:\\", 0},
        {PathStyleWindows, "C:/", 0},
        {PathStyleWindows, "C:\\\\", 0},
        {PathStyleWindows, "C:Games", 0},
        {PathStyleWindows, "\\Games\\Quillbrook", 0},
        {PathStyleWindows, "\\\\server\\share", 0},
        {PathStyleWindows, "\\\\server\\share\\", 0},
        {PathStyleWindows, "\\\\server", 0},
        {PathStyleWindows, "\\\\?\\C:\\Games", 0},
        {PathStyleWindows, "\\\\.\\C:\\Games", 0},
        {PathStyleWindows, "/", 0},
        {PathStyleWindows, ".", 0},
        {PathStyleWindows, "Quillbrook", 0},
        {PathStyleWindows, "C:\\Games\\..\\Windows", 0},
        {PathStyleWindows, "C:\\Games\\.. \\Windows", 0},
        {PathStyleWindows, "C:\\Games\\...", 0},
        {PathStyleWindows, "C:\\Games:stream", 0},
        {PathStyleWindows, "/home/zoe/Quillbrook", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uninstall_folder_allowed_as(c.style, c.folder), c.allowed)
            << (c.style == PathStyleWindows ? "windows " : "posix ") << c.folder;
    EXPECT_EQ(uninstall_folder_allowed_as(PathStylePosix, nullptr), 0);
}

TEST(UninstallPathRule, OnlyPathsBelowTheFolderAndTheTwoShortcutsGo)
{
    struct Case {
        int style;
        const char* folder;
        const char* line;
        int allowed;
    };
    const char* const pf = "/home/zoe/Games/Quillbrook";
    const char* const wf = "C:\\Games\\Quillbrook";
    const Case cases[] = {
        // What an install writes.
        {PathStylePosix, pf, "/home/zoe/Games/Quillbrook/QLBK", 1},
        {PathStylePosix, pf, "/home/zoe/Desktop/Quillbrook.desktop", 1},
        {PathStylePosix, pf, "/home/zoe/.local/share/applications/Quillbrook.desktop", 1},
        {PathStylePosix, "/home/zoe/Games/Quillbrook/", "/home/zoe/Games/Quillbrook/QLBK", 1},
        {PathStylePosix, pf, "/home/zoe/Games/Quillbrook//sub/file", 1},
        {PathStylePosix, pf, "//home/zoe/Games/Quillbrook/QLBK", 1},
        // Anything else.
        {PathStylePosix, pf, "/etc/passwd", 0},
        {PathStylePosix, pf, "/home/zoe/Games/Quillbrook", 0},
        {PathStylePosix, pf, "/home/zoe/Games/Quillbrook/", 0},
        {PathStylePosix, pf, "/home/zoe/Games/Quillbrook/../../.bashrc", 0},
        {PathStylePosix, pf, "/home/zoe/Games/Quillbrook/./QLBK", 0},
        {PathStylePosix, pf, "/home/zoe/Games/Quillbrook/sub/..", 0},
        {PathStylePosix, pf, "/home/zoe/Games/QuillbrookOld/QLBK", 0},
        {PathStylePosix, pf, "/home/zoe/Games/Quill", 0},
        {PathStylePosix, pf, "/home/zoe/Games/quillbrook/QLBK", 0},
        {PathStylePosix, pf, "/home/zoe/Games/Quillbrook\\..\\..\\x", 0},
        {PathStylePosix, pf, "QLBK", 0},
        {PathStylePosix, pf, "Games/Quillbrook/QLBK", 0},
        {PathStylePosix, pf, "../x", 0},
        {PathStylePosix, pf, "", 0},
        {PathStylePosix, pf, "/home/zoe/Desktop/Other.desktop", 0},
        {PathStylePosix, pf, "/home/zoe/Desktop/./Quillbrook.desktop", 0},
        {PathStylePosix, pf, "/home/zoe/Desktop/Quillbrook.desktop/", 0},
        {PathStylePosix, "/", "/etc/passwd", 0},
        {PathStylePosix, "//", "//etc/passwd", 0},
        {PathStylePosix, ".", "./QLBK", 0},
        {PathStylePosix, "Games", "Games/QLBK", 0},
        {PathStylePosix, "/home/zoe/../zoe/Games", "/home/zoe/Games/x", 0},
        // The same on Windows, where "/" and "\" both separate and ASCII case
        // does not count.
        {PathStyleWindows, wf, "C:\\Games\\Quillbrook\\QLBK.exe", 1},
        {PathStyleWindows, wf, "c:/games/QUILLBROOK/Uninstall.exe", 1},
        {PathStyleWindows, wf, "C:\\Games\\Quillbrook\\\\README.txt", 1},
        {PathStyleWindows, wf, "C:\\Users\\Zo\xC3\xAB\\Desktop\\Quillbrook.lnk", 1},
        {PathStyleWindows, wf, "C:\\Users\\Zo\xC3\xAB\\Start Menu\\Programs\\Quillbrook.lnk", 1},
        {PathStyleWindows, "\\\\nas\\games\\Quillbrook", "\\\\NAS\\Games\\Quillbrook\\QLBK.exe", 1},
        {PathStyleWindows, wf, "C:\\Windows\\win.ini", 0},
        {PathStyleWindows, wf, "D:\\Games\\Quillbrook\\QLBK.exe", 0},
        {PathStyleWindows, wf, "C:\\Games\\Quillbrook\\..\\..\\Windows\\win.ini", 0},
        {PathStyleWindows, wf, "C:\\Games\\Quillbrook/..\\x", 0},
        {PathStyleWindows, wf, "C:\\Games\\Quillbrook\\.. \\x", 0},
        {PathStyleWindows, wf, "C:\\Games\\Quillbrook\\...\\x", 0},
        {PathStyleWindows, wf, "C:\\Games\\Quillbrook\\QLBK.exe.", 0},
        {PathStyleWindows, wf, "C:\\Games\\Quillbrook\\QLBK.exe:stream", 0},
        {PathStyleWindows, wf, "C:\\Games\\Quillbrook\\*", 0},
        {PathStyleWindows, wf, "C:\\Games\\QuillbrookOld\\QLBK.exe", 0},
        {PathStyleWindows, wf, "C:Games\\Quillbrook\\QLBK.exe", 0},
        {PathStyleWindows, wf, "\\Games\\Quillbrook\\QLBK.exe", 0},
        {PathStyleWindows, wf, "Quillbrook\\QLBK.exe", 0},
        {PathStyleWindows, wf, "\\\\?\\C:\\Games\\Quillbrook\\QLBK.exe", 0},
        {PathStyleWindows, wf, "\\\\.\\C:\\Games\\Quillbrook\\QLBK.exe", 0},
        {PathStyleWindows, wf, "\\\\server\\share\\Games\\Quillbrook\\QLBK.exe", 0},
        {PathStyleWindows, wf, "C:\\Users\\Zo\xC3\xAB\\Desktop\\Other.lnk", 0},
        {PathStyleWindows, wf, "c:\\users\\zo\xC3\xAB\\desktop\\quillbrook.lnk", 0},
        {PathStyleWindows, "C:\\", "C:\\Windows\\win.ini", 0},
        {PathStyleWindows, "C:", "C:\\Windows\\win.ini", 0},
        {PathStyleWindows, "\\\\server\\share", "\\\\server\\share\\x", 0},
        {PathStyleWindows, ".", ".\\QLBK.exe", 0},
    };
    for (const Case& c : cases) {
        const bool windows = c.style == PathStyleWindows;
        const char* desktop = windows ? "C:\\Users\\Zo\xC3\xAB\\Desktop\\Quillbrook.lnk"
                                      : "/home/zoe/Desktop/Quillbrook.desktop";
        const char* programs =
            windows ? "C:\\Users\\Zo\xC3\xAB\\Start Menu\\Programs\\Quillbrook.lnk"
                    : "/home/zoe/.local/share/applications/Quillbrook.desktop";
        EXPECT_EQ(uninstall_path_allowed_as(c.style, c.folder, c.line, desktop, programs), c.allowed)
            << (windows ? "windows " : "posix ") << c.folder << " | " << c.line;
    }

    // The shortcut paths count only when they are given, and only exactly.
    EXPECT_EQ(uninstall_path_allowed_as(PathStylePosix, pf, "/home/zoe/Desktop/Quillbrook.desktop",
                                        nullptr, ""),
              0);
    EXPECT_EQ(uninstall_path_allowed_as(PathStylePosix, "/", "/home/zoe/Desktop/Quillbrook.desktop",
                                        "/home/zoe/Desktop/Quillbrook.desktop", nullptr),
              0)
        << "nothing at all for a root";
    EXPECT_EQ(uninstall_path_allowed_as(PathStylePosix, pf, "x", "x", "x"), 0)
        << "a relative shortcut path is no shortcut";
    EXPECT_EQ(uninstall_path_allowed_as(PathStylePosix, pf, nullptr, nullptr, nullptr), 0);
}

TEST_F(UninstallRun, SetupModeRemovesTheWholeInstall)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    std::vector<std::string> logged = expected_log(folder, 1, 1);
    ASSERT_EQ(log_lines(folder), logged);
    make_files(folder, {"grnnative.ini", "grnnative.log", "CMOS.GRN", QLBK_SETTINGS_FILE});

    setup_detect_install();
    ASSERT_EQ(install_found, 1);
    ASSERT_EQ(std::string(existing_install_dir), folder);

    uninstall_run(existing_install_dir, 0);
    for (const std::string& path : logged)
        EXPECT_FALSE(test_file_exists(path)) << path;
    for (const char* name : fixed_names)
        EXPECT_FALSE(test_file_exists(test_join(folder, name))) << name;
    EXPECT_FALSE(test_entry_exists());
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
    EXPECT_TRUE(platform_is_folder(test_join(root, "Games").c_str())) << "only the install folder goes";
    EXPECT_EQ(install_found, 0);
    EXPECT_STREQ(existing_install_dir, "");
}

TEST_F(UninstallRun, StrayFileKeepsItAndTheFolder)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    make_files(folder, {"shot_0001.ppm"});

    uninstall_run(folder.c_str(), 0);
    EXPECT_TRUE(platform_is_folder(folder.c_str()));
    EXPECT_TRUE(test_file_exists(test_join(folder, "shot_0001.ppm")));
    for (const std::string& path : expected_log(folder, 1, 1))
        EXPECT_FALSE(test_file_exists(path)) << path;
    EXPECT_FALSE(test_file_exists(test_join(folder, "install.log")));
    EXPECT_FALSE(test_entry_exists());
    EXPECT_EQ(install_found, 0);
}

TEST_F(UninstallRun, LogLineEndsAndEmptyLinesDeleteTheSame)
{
    // %s stands for the three logged paths in turn (a, b, c).
    const char* const layouts[] = {
        "A\r\n\r\nB\r\nC\r\n",
        "A\n\nB\n\n\nC\n",
        "A\nB\nC",
        "\nA\r\nB\r\r\n\r\nC\n\n",
    };
    int index = 0;
    for (const char* layout : layouts) {
        SCOPED_TRACE(testing::Message() << "layout " << index);
        std::string dir = test_join(root, ("log" + std::to_string(index++)).c_str());
        ASSERT_TRUE(platform_make_folder(dir.c_str()));
        make_files(dir, {"a.bin", "b.bin", "c.bin", "keep.bin"});
        std::string log;
        for (const char* p = layout; *p; p++) {
            if (*p >= 'A' && *p <= 'C')
                log += test_join(dir, *p == 'A' ? "a.bin" : *p == 'B' ? "b.bin" : "c.bin");
            else
                log += *p;
        }
        ASSERT_TRUE(test_write_file(test_join(dir, "install.log"), log));
        register_folder(dir);

        uninstall_run(dir.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_FALSE(test_entry_exists());
        for (const char* name : {"a.bin", "b.bin", "c.bin", "install.log"})
            EXPECT_FALSE(test_file_exists(test_join(dir, name))) << name;
        EXPECT_TRUE(test_file_exists(test_join(dir, "keep.bin")));
        EXPECT_TRUE(platform_is_folder(dir.c_str()));
    }
}

TEST_F(UninstallRun, WithoutALogOnlyTheFixedNamesGo)
{
    std::string dir = test_join(root, "nolog");
    ASSERT_TRUE(platform_make_folder(dir.c_str()));
    make_files(dir, {"grnnative.ini", "grnnative.log", "CMOS.GRN", QLBK_SETTINGS_FILE, SETUP_GAME_FILE,
                     "README.txt", QLBK_CART_FILE});
    register_folder(dir);

    uninstall_run(dir.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    for (const char* name : fixed_names)
        EXPECT_FALSE(test_file_exists(test_join(dir, name))) << name;
    for (const char* name : {SETUP_GAME_FILE, "README.txt", QLBK_CART_FILE})
        EXPECT_TRUE(test_file_exists(test_join(dir, name))) << name;
    EXPECT_TRUE(platform_is_folder(dir.c_str()));
}

TEST_F(UninstallRun, TrailingSeparatorIsTheSameFolder)
{
    const char* const endings[] = {PLATFORM_SEP, "/"};
    int index = 0;
    for (const char* ending : endings) {
        SCOPED_TRACE(testing::Message() << "ending " << ending);
        std::string target = test_join(root, ("sep" + std::to_string(index++)).c_str());
        desktop_shortcut = 0;
        start_menu_shortcut = 0;
        run_install(target);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        std::vector<std::string> logged = expected_log(target, 0, 0);

        uninstall_run((target + ending).c_str(), 0);
        for (const std::string& path : logged)
            EXPECT_FALSE(test_file_exists(path)) << path;
        EXPECT_FALSE(platform_is_folder(target.c_str()));
        EXPECT_FALSE(test_entry_exists());
    }
}

TEST_F(UninstallRun, EmptyFolderDeletesNothing)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    std::vector<std::string> logged = expected_log(folder, 1, 1);

    const char* const folders[] = {"", "/", "\\"};
    for (const char* given : folders) {
        SCOPED_TRACE(testing::Message() << "folder \"" << given << "\"");
        uninstall_run(given, 0);
        EXPECT_TRUE(test_entry_exists());
        for (const std::string& path : logged)
            EXPECT_TRUE(test_file_exists(path)) << path;
        EXPECT_TRUE(test_file_exists(test_join(folder, "install.log")));
        EXPECT_EQ(install_found, 1);
        EXPECT_EQ(std::string(existing_install_dir), folder);
    }
}

TEST_F(UninstallRun, HostileLogLinesDeleteNothingOutsideTheInstall)
{
    // Files outside the install that a hostile log names; each case's line
    // stands in the log between two lines that are the install's own.
    const std::string games = test_join(root, "Games");
    const std::string sibling = test_join(games, "QuillbrookOld");
    const std::string here = test_join(root, "here");
    ASSERT_TRUE(platform_make_folder(games.c_str()));
    ASSERT_TRUE(platform_make_folder(sibling.c_str()));
    ASSERT_TRUE(platform_make_folder(here.c_str()));
    const std::string top_victim = test_join(root, "victim.txt");
    const std::string games_victim = test_join(games, "victim.txt");
    const std::string sibling_victim = test_join(sibling, "victim.txt");
    const std::string here_victim = test_join(here, "victim.txt");
    char known[780];
    setup_known_folder(PLATFORM_FOLDER_DESKTOP, known);
    ASSERT_TRUE(known[0]);
    const std::string desktop_victim = test_join(known, "Other" PLATFORM_LINK);

    // A line longer than the 1,499 bytes read at once, whose tail alone
    // names a file outside.
    std::string long_line = test_join(folder, "");
    long_line += std::string(1499 - long_line.size(), 'a');
    ASSERT_EQ(long_line.size(), 1499u);
    const std::string tail_victim = test_join(root, "tail.txt");
    long_line += tail_victim;

    struct Case {
        const char* what;
        std::string line;
        std::string victim;
    };
    const std::string up = std::string(PLATFORM_SEP) + "..";
    const Case cases[] = {
        {"an absolute path elsewhere", top_victim, top_victim},
        {"up and out of the folder", folder + up + up + PLATFORM_SEP "victim.txt", top_victim},
        {"up with the other separator", folder + "/../victim.txt", games_victim},
        {"through a name meaning here", folder + PLATFORM_SEP "." + up + PLATFORM_SEP "victim.txt",
         games_victim},
        {"a folder that starts with the same name", sibling_victim, sibling_victim},
        {"a relative path (the current folder)", "victim.txt", here_victim},
        {"a relative path upwards", std::string("..") + PLATFORM_SEP "Games" PLATFORM_SEP "victim.txt",
         games_victim},
        {"another file in the desktop folder", desktop_victim, desktop_victim},
        {"the tail of an over-long line", long_line, tail_victim},
    };
    const std::string previous = test_change_folder(here);
    ASSERT_FALSE(previous.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(platform_make_folder(folder.c_str()) || platform_is_folder(folder.c_str()));
        make_files(folder, {"before.bin", "after.bin"});
        for (const std::string& victim :
             {top_victim, games_victim, sibling_victim, here_victim, desktop_victim, tail_victim})
            ASSERT_TRUE(test_write_file(victim, "keep")) << victim;
        ASSERT_TRUE(test_write_file(
            test_join(folder, "install.log"),
            test_text_lines({test_join(folder, "before.bin"), c.line, test_join(folder, "after.bin")})));
        register_folder(folder);

        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_TRUE(test_file_exists(c.victim)) << c.victim;
        EXPECT_FALSE(test_file_exists(test_join(folder, "before.bin")));
        EXPECT_FALSE(test_file_exists(test_join(folder, "after.bin")));
        EXPECT_FALSE(platform_is_folder(folder.c_str())) << "the emptied folder goes";
    }
    EXPECT_FALSE(test_change_folder(previous).empty());
    for (const std::string& victim :
         {top_victim, games_victim, sibling_victim, here_victim, desktop_victim, tail_victim})
        platform_delete_file(victim.c_str());
}

TEST_F(UninstallRun, HostileInstallLocationsDeleteNothing)
{
    // The current folder holds what a removal would delete there: a log
    // naming a file, and the fixed names.
    const std::string here = test_join(root, "here");
    const std::string nested = test_join(test_join(here, "rel"), "dir");
    ASSERT_TRUE(platform_make_folder(here.c_str()));
    ASSERT_TRUE(platform_make_folder(test_join(here, "rel").c_str()));
    ASSERT_TRUE(platform_make_folder(nested.c_str()));
    const std::string victim = test_join(root, "victim.txt");
    ASSERT_TRUE(test_write_file(victim, "keep"));
    for (const std::string& dir : {here, nested}) {
        make_files(dir, {"grnnative.ini", "grnnative.log", "CMOS.GRN", QLBK_SETTINGS_FILE, "listed.bin"});
        ASSERT_TRUE(test_write_file(test_join(dir, "install.log"),
                                    test_text_lines({"listed.bin", victim})));
    }
    // A real install, reached only through a name with "..".
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    std::vector<std::string> logged = expected_log(folder, 1, 1);

    std::vector<std::string> locations = {
        ".",
        std::string("rel") + PLATFORM_SEP "dir",
        folder + PLATFORM_SEP ".." PLATFORM_SEP SETUP_TITLE,
        test_join(root, "Games") + PLATFORM_SEP "." PLATFORM_SEP SETUP_TITLE,
    };
#ifdef _WIN32
    for (const char* root_form : {"C:", "C:\\", "c:/", "\\\\server\\share", "\\\\server\\share\\",
                                  "\\Games", "C:Games"})
        locations.push_back(root_form);
#else
    for (const char* root_form : {"/", "//", "///"})
        locations.push_back(root_form);
#endif

    const std::string previous = test_change_folder(here);
    ASSERT_FALSE(previous.empty());
    for (const std::string& location : locations) {
        SCOPED_TRACE("InstallLocation " + location);
        // The entry names it; the setup then sees no install.
        platform_key_delete(QLBK_UNINSTALL_KEY);
        write_entry({{"DisplayName", "x"}, {"InstallLocation", location}});
        setup_detect_install();
        EXPECT_STREQ(existing_install_dir, "");
        EXPECT_EQ(install_found, 0);

        // Removing it, in either mode, deletes no file, no entry and no
        // folder (self mode's folder comes from the program's own path, so
        // only the file step is tried with it).
        uninstall_run(location.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallNotFound);
        EXPECT_EQ(uninstall_remove(location.c_str(), "", 1), UninstallNotFound);
        EXPECT_TRUE(test_entry_exists());
        for (const std::string& dir : {here, nested}) {
            for (const char* name : {"grnnative.ini", "grnnative.log", "CMOS.GRN", QLBK_SETTINGS_FILE,
                                     "listed.bin", "install.log"})
                EXPECT_TRUE(test_file_exists(test_join(dir, name))) << dir << " " << name;
        }
        EXPECT_TRUE(test_file_exists(victim));
        for (const std::string& path : logged)
            EXPECT_TRUE(test_file_exists(path)) << path;
    }
    EXPECT_FALSE(test_change_folder(previous).empty());
}

TEST_F(UninstallRun, ALinkInTheFolderGoesAndItsTargetStays)
{
    const std::string target = test_join(root, "target.nes");
    ASSERT_TRUE(test_write_file(target, "image"));
    ASSERT_TRUE(platform_make_folder(test_join(root, "Games").c_str()));
    ASSERT_TRUE(platform_make_folder(folder.c_str()));
    const std::string link = test_join(folder, QLBK_CART_FILE);
    // Wine takes the call but makes no link.
    if (!test_make_file_link(target, link) || !test_file_exists(link))
        GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(test_write_file(test_join(folder, "install.log"), test_text_lines({link})));
    register_folder(folder);

    uninstall_run(folder.c_str(), 0);
    EXPECT_FALSE(test_file_exists(link));
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
    std::string bytes;
    EXPECT_TRUE(test_read_file(target, &bytes));
    EXPECT_EQ(bytes, "image");
}

TEST_F(UninstallRun, SelfModeLeavesTheRunningUninstallerToTheEnd)
{
    char module[1024];
    ASSERT_TRUE(platform_module_path(module, sizeof module));
    std::string dir = test_join(root, "self");
    std::string installed = test_join(dir, SETUP_UNINSTALLER_FILE);
    // The log names the uninstaller as an install may have spelled it.
#ifdef _WIN32
    const std::string spelled = test_join(swap_case(dir), SETUP_UNINSTALLER_FILE);
#else
    const std::string spelled = dir + "//" SETUP_UNINSTALLER_FILE;
#endif

    struct Case {
        const char* what;
        std::string own;  // the running program as uninstall_run finds it
        int self;
        int outcome;
        int uninstaller_kept; // the folder's uninstaller is still there
        int exit_removal;     // its deletion is left for the program's end
    };
    const Case cases[] = {
        {"the installed uninstaller", installed, 1, UninstallRemoved, 1, 1},
        {"setup mode deletes the uninstaller itself", module, 0, UninstallRemoved, 0, 0},
        {"a program the log does not name", module, 1, UninstallNotFound, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget_exit_removal();
        ASSERT_TRUE(platform_make_folder(dir.c_str()) || platform_is_folder(dir.c_str()));
        make_files(dir, {SETUP_UNINSTALLER_FILE, "other.bin"});
        std::vector<std::string> lines = {test_join(dir, "other.bin"), spelled};
        ASSERT_TRUE(test_write_file(test_join(dir, "install.log"), test_text_lines(lines)));

        EXPECT_EQ(uninstall_remove(dir.c_str(), c.own.c_str(), c.self), c.outcome);
        const int removed = c.outcome == UninstallRemoved;
        EXPECT_EQ(test_file_exists(test_join(dir, "other.bin")), !removed);
        EXPECT_EQ(test_file_exists(test_join(dir, "install.log")), !removed);
        EXPECT_EQ(test_file_exists(installed), c.uninstaller_kept);
        EXPECT_TRUE(test_file_exists(module)) << "the running program was deleted";
        const std::pair<std::string, std::string> none;
        EXPECT_EQ(exit_removal(), c.exit_removal ? std::make_pair(c.own, dir) : none);
        EXPECT_EQ(platform_is_folder(dir.c_str()), !removed || c.uninstaller_kept);
    }
    forget_exit_removal();
}

TEST_F(UninstallRun, SelfModeRemovesOnlyTheEntryOfItsOwnFolder)
{
    const std::string elsewhere = test_join(root, "Downloads");
    ASSERT_TRUE(test_make_folders(folder));
    ASSERT_TRUE(test_make_folders(elsewhere));
    ASSERT_TRUE(test_make_folders(folder + "2"));
#ifdef _WIN32
    const int other_case_is_same = 1; // the file system ignores case
#else
    const int other_case_is_same = 0;
#endif
    struct Case {
        const char* what;
        int has_location;      // the entry has an InstallLocation
        std::string location;
        std::string removed;   // the folder being removed
        int self;
        int entry_goes;
    };
    const Case cases[] = {
        {"its own folder", 1, folder, folder, 1, 1},
        {"other ASCII case, trailing separator", 1, swap_case(folder) + PLATFORM_SEP, folder, 1,
         other_case_is_same},
        {"trailing slash", 1, folder + "/", folder, 1, 1},
        {"doubled separators", 1, test_join(root + PLATFORM_SEP, "Games") + PLATFORM_SEP PLATFORM_SEP SETUP_TITLE,
         folder, 1, 1},
        {"a copy run from another folder", 1, folder, elsewhere, 1, 0},
        {"a folder that only starts like it", 1, folder + "2", folder, 1, 0},
        {"an entry without InstallLocation", 0, "", folder, 1, 0},
        {"setup mode removes the entry it found", 1, folder, elsewhere, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_key_delete(QLBK_UNINSTALL_KEY);
        std::vector<std::pair<const char*, std::string>> values = {{"DisplayName", "x"}};
        if (c.has_location)
            values.push_back({"InstallLocation", c.location});
        write_entry(values);
        uninstall_remove_entry(c.removed.c_str(), c.self);
        EXPECT_EQ(test_entry_exists(), !c.entry_goes);
    }
    platform_key_delete(QLBK_UNINSTALL_KEY);
    uninstall_remove_entry(folder.c_str(), 1); // no entry at all: nothing to do
    EXPECT_FALSE(test_entry_exists());
}

TEST_F(DetectInstall, ReadsTheEntryAndLooksForTheGameProgram)
{
    std::string with_game = test_join(root, "with");
    std::string without_game = test_join(root, "without");
    std::string game_folder = test_join(root, "folder-named-game");
    ASSERT_TRUE(platform_make_folder(with_game.c_str()));
    ASSERT_TRUE(platform_make_folder(without_game.c_str()));
    ASSERT_TRUE(platform_make_folder(game_folder.c_str()));
    make_files(with_game, {SETUP_GAME_FILE});
    make_files(without_game, {"README.txt"});
    const std::string missing = test_join(test_join(root, "no-such-place"), SETUP_TITLE);
    ASSERT_TRUE(platform_make_folder(test_join(game_folder, SETUP_GAME_FILE).c_str()));

    struct Case {
        const char* what;
        int entry;               // write an entry
        const char* location;    // its InstallLocation, null for none
        std::string expected_dir;
        int expected_found;
    };
    const Case cases[] = {
        {"no entry", 0, nullptr, "", 0},
        {"entry without InstallLocation", 1, nullptr, "", 0},
        {"folder with the game program", 1, with_game.c_str(), with_game, 1},
        {"folder without the game program", 1, without_game.c_str(), without_game, 0},
        {"game program name is a folder", 1, game_folder.c_str(), game_folder, 0},
        {"missing folder", 1, missing.c_str(), missing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_key_delete(QLBK_UNINSTALL_KEY);
        snprintf(existing_install_dir, sizeof existing_install_dir, "stale");
        install_found = 1;
        if (c.entry) {
            std::vector<std::pair<const char*, std::string>> values = {{"DisplayName", "x"}};
            if (c.location)
                values.push_back({"InstallLocation", c.location});
            write_entry(values);
        }
        setup_detect_install();
        EXPECT_EQ(std::string(existing_install_dir), c.expected_dir);
        EXPECT_EQ(install_found, c.expected_found);
    }

    // A number where the folder's text should be counts as no folder.
    platform_key_delete(QLBK_UNINSTALL_KEY);
    PlatformKey key;
    ASSERT_TRUE(platform_key_open(QLBK_UNINSTALL_KEY, 1, &key));
    EXPECT_TRUE(platform_key_set_number(&key, "InstallLocation", 7));
    platform_key_close(&key);
    setup_detect_install();
    EXPECT_STREQ(existing_install_dir, "");
    EXPECT_EQ(install_found, 0);
}

// ---- only an install of ours, however it is spelled ----

TEST_F(UninstallRun, AFolderThatHoldsNoInstallOfOursIsLeftWhole)
{
    // The real install, registered, elsewhere.
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::vector<std::string> logged = expected_log(folder, 1, 1);

    // A download folder with the setup program, and another program's folder
    // whose own log lists its manual.
    const std::string downloads = scratch.folder("Downloads");
    const std::string other = scratch.folder("Grendor");
    const std::string setup_copy = test_join(downloads, "setup" PLATFORM_EXE);
    const std::string manual = test_join(other, "Manual.pdf");
    struct Case {
        const char* what;
        std::string dir;
        std::vector<std::string> names; // its files
        std::string log;                // its install.log ("" for none)
        std::string own;                // the running program
        int self;
    };
    const Case cases[] = {
        {"the setup started with /uninstall in a download folder", downloads,
         {"setup" PLATFORM_EXE, "game.nes", "notes.txt", QLBK_SETTINGS_FILE}, "", setup_copy, 1},
        {"the setup run in another program's folder with its own log", other,
         {"CMOS.GRN", "grnnative.ini", "grnnative.log", "Manual.pdf", "Grendor" PLATFORM_EXE,
          "setup" PLATFORM_EXE},
         test_text_lines({manual, test_join(other, "Grendor" PLATFORM_EXE)}),
         test_join(other, "setup" PLATFORM_EXE), 1},
        {"the same folder from the setup's page", other,
         {"CMOS.GRN", "grnnative.ini", "Manual.pdf", SETUP_UNINSTALLER_FILE},
         test_text_lines({manual}), setup_copy, 0},
        {"a log naming the running program outside the folder", other,
         {"CMOS.GRN", "Manual.pdf"}, test_text_lines({manual, setup_copy}), setup_copy, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget_exit_removal();
        make_files(c.dir, c.names);
        if (!c.log.empty()) {
            ASSERT_TRUE(test_write_file(test_join(c.dir, "install.log"), c.log));
        }

        EXPECT_EQ(uninstall_remove(c.dir.c_str(), c.own.c_str(), c.self), UninstallNotFound);
        for (const std::string& name : c.names) {
            std::string bytes;
            EXPECT_TRUE(test_read_file(test_join(c.dir, name), &bytes)) << name;
            EXPECT_EQ(bytes, "x" + name);
        }
        if (!c.log.empty()) {
            EXPECT_EQ(test_read_file(test_join(c.dir, "install.log")), c.log);
        }
        EXPECT_EQ(exit_removal(), std::make_pair(std::string(), std::string()))
            << "no self-deletion";
        // The real install and its entry are untouched.
        EXPECT_TRUE(test_entry_exists());
        for (const std::string& path : logged)
            EXPECT_TRUE(test_file_exists(path)) << path;
    }
    // Through uninstall_run the page learns of it.
    uninstall_run(downloads.c_str(), 1);
    EXPECT_EQ(uninstall_outcome, UninstallNotFound);
    EXPECT_EQ(install_found, 1);
}

TEST_F(UninstallRun, TheInstallIsRemovedHoweverItsFolderIsSpelled)
{
    // Each way an install may have spelled its folder in the entry and the
    // log, while the uninstaller finds itself in the folder as the system
    // names it now.
    struct Spelling {
        const char* what;
        std::string folder; // "" when this system has no such spelling
    };
    std::vector<Spelling> spellings = {
        {"as the system names it", folder},
        {"with a trailing separator", folder + PLATFORM_SEP},
    };
    ASSERT_TRUE(test_make_folders(folder));
#ifdef _WIN32
    wchar_t short_form[1024];
    const std::wstring wide = std::filesystem::u8path(folder).wstring();
    DWORD units = GetShortPathNameW(wide.c_str(), short_form, 1024);
    std::string short_folder;
    if (units > 0 && units < 1024)
        short_folder = std::filesystem::path(std::wstring(short_form, units)).u8string();
    if (short_folder != folder)
        spellings.push_back({"as an 8.3 alias", short_folder});
    // The install folder itself named with a non-ASCII letter, spelled in
    // the other case.
    const std::string accented = test_join(test_join(root, "Games"), "Zo\xC3\xAB Quillbrook");
    spellings.push_back({"in another non-ASCII case", test_join(test_join(root, "Games"),
                                                                "ZO\xC3\x8B QUILLBROOK")});
#else
    const std::string accented;
    // XDG_DATA_HOME through a link, and a HOME that ended in "/".
    const std::string via = test_join(root, "via");
    if (test_make_folder_link(test_join(root, "Games"), via))
        spellings.push_back({"through a link above the folder", test_join(via, SETUP_TITLE)});
    spellings.push_back({"with doubled separators", root + "//Games//" SETUP_TITLE});
#endif
    for (const Spelling& spelling : spellings) {
        for (int self = 1; self >= 0; self--) {
            SCOPED_TRACE(std::string(spelling.what) + (self ? " (self mode)" : " (setup mode)"));
            forget_exit_removal();
            const std::string target =
                !accented.empty() && spelling.folder.find("\xC3\x8B") != std::string::npos
                    ? accented
                    : folder;
            run_install(target);
            ASSERT_EQ(install_job.status.load(), InstallDone);
            const std::vector<std::string> logged = expected_log(target, 1, 1);
            // The entry and the log as that install wrote them.
            std::vector<std::string> respelled;
            for (const std::string& line : logged)
                respelled.push_back(line.compare(0, target.size(), target) == 0
                                        ? test_join(spelling.folder, line.substr(target.size() + 1))
                                        : line);
            ASSERT_TRUE(test_write_file(test_join(target, "install.log"), test_text_lines(respelled)));
            write_entry({{"InstallLocation", spelling.folder}});
            make_files(target, {QLBK_SETTINGS_FILE});

            const std::string own = test_join(target, SETUP_UNINSTALLER_FILE);
            if (self) {
                EXPECT_EQ(uninstall_remove(target.c_str(), own.c_str(), 1), UninstallRemoved);
                EXPECT_EQ(exit_removal(), std::make_pair(own, target));
                EXPECT_TRUE(test_file_exists(own)) << "left to the command at the end";
            } else {
                setup_detect_install();
                ASSERT_EQ(install_found, 1);
                uninstall_run(existing_install_dir, 0);
                EXPECT_EQ(uninstall_outcome, UninstallRemoved);
                EXPECT_FALSE(platform_is_folder(target.c_str()));
            }
            for (const std::string& path : logged) {
                if (path != own) {
                    EXPECT_FALSE(test_file_exists(path)) << path;
                }
            }
            EXPECT_FALSE(test_file_exists(test_join(target, QLBK_SETTINGS_FILE)));
            EXPECT_FALSE(test_file_exists(test_join(target, "install.log")));
            EXPECT_FALSE(test_entry_exists());
            platform_delete_file(own.c_str());
            platform_remove_folder(target.c_str());
        }
    }
    forget_exit_removal();
#ifndef _WIN32
    test_remove_link(test_join(root, "via"));
#endif
}

TEST_F(UninstallRun, ALineThroughALinkInTheFolderDeletesNothingOutside)
{
    const std::string outside = scratch.folder("outside");
    const std::string victim = test_join(outside, "victim.txt");
    ASSERT_TRUE(test_write_file(victim, "keep"));
    ASSERT_TRUE(test_make_folders(test_join(folder, "saves")));
    const std::string link = test_join(folder, "linked");
    // Wine takes the call but makes no link.
    if (!test_make_folder_link(outside, link) || !test_file_exists(test_join(link, "victim.txt")))
        GTEST_SKIP() << "no folder links here";
    // The honest line into a real subfolder beside the crafted one.
    const std::string save = test_join(test_join(folder, "saves"), "slot1.sav");
    ASSERT_TRUE(test_write_file(save, "save"));
    ASSERT_TRUE(test_write_file(test_join(folder, "install.log"),
                                test_text_lines({save, test_join(link, "victim.txt")})));
    register_folder(folder);

    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_EQ(test_read_file(victim), "keep");
    EXPECT_FALSE(test_file_exists(save));
    EXPECT_FALSE(test_entry_exists());
    test_remove_link(link);
}

TEST_F(UninstallRun, FilesThatCannotGoMakeAnIncompleteRemovalThatASecondRunFinishes)
{
    // What keeps a file of the install, and what lets it go again.
    struct Case {
        const char* what;
        std::string blocked;              // the logged path that stays
        std::function<bool()> block;      // false: cannot be done here
        std::function<void()> unblock;
    };
    const std::string readme = test_join(folder, "README.txt");
    const std::string sub = test_join(folder, "saves");
    const std::string save = test_join(sub, "slot1.sav");
    std::vector<Case> cases;
#ifdef _WIN32
    // The game holds its program open (no delete sharing).
    HANDLE held = INVALID_HANDLE_VALUE;
    const std::string game = test_join(folder, SETUP_GAME_FILE);
    cases.push_back({"the game is running", game,
                     [&] {
                         held = CreateFileW(std::filesystem::u8path(game).wstring().c_str(),
                                            GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
                         return held != INVALID_HANDLE_VALUE;
                     },
                     [&] { CloseHandle(held); }});
#else
    // A logged file in a subfolder the player made read-only.
    cases.push_back({"a file in a read-only folder", save,
                     [&] { return geteuid() != 0 && chmod(sub.c_str(), 0555) == 0; },
                     [&] { chmod(sub.c_str(), 0755); }});
#endif
    // A folder now where the install wrote its README.
    cases.push_back({"a folder where a file was", readme,
                     [&] {
                         return platform_delete_file(readme.c_str()) &&
                                platform_make_folder(readme.c_str()) &&
                                test_write_file(test_join(readme, "x"), "x");
                     },
                     [&] {
                         platform_delete_file(test_join(readme, "x").c_str());
                         platform_remove_folder(readme.c_str());
                     }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget_exit_removal();
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        ASSERT_TRUE(test_make_folders(sub));
        ASSERT_TRUE(test_write_file(save, "save"));
        std::vector<std::string> logged = expected_log(folder, 1, 1);
        logged.insert(logged.begin() + 3, save);
        ASSERT_TRUE(test_write_file(test_join(folder, "install.log"), test_text_lines(logged)));
        const std::string own = test_join(folder, SETUP_UNINSTALLER_FILE);
        if (!c.block()) {
            std::printf("[ SKIPPED  ] %s: cannot be made here (running as root?)\n", c.what);
            uninstall_run(folder.c_str(), 0);
            continue;
        }

        // The installed uninstaller: what stays is said, kept in the log, and
        // the uninstaller and the entry stay for the next run.
        EXPECT_EQ(uninstall_remove(folder.c_str(), own.c_str(), 1), UninstallIncomplete);
        EXPECT_TRUE(setup_path_exists(c.blocked.c_str()));
        for (const std::string& path : logged) {
            if (path != c.blocked && path != own) {
                EXPECT_FALSE(setup_path_exists(path.c_str())) << path;
            }
        }
        EXPECT_EQ(log_lines(folder), std::vector<std::string>({c.blocked, own}));
        EXPECT_TRUE(test_file_exists(own));
        EXPECT_TRUE(test_entry_exists());
        EXPECT_EQ(exit_removal(), std::make_pair(std::string(), std::string()))
            << "no self-deletion after an incomplete removal";

        // Once the file is free, a second run from the entry finishes it.
        c.unblock();
        setup_detect_install();
        uninstall_run(existing_install_dir, 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        for (const std::string& path : logged)
            EXPECT_FALSE(setup_path_exists(path.c_str())) << path;
        EXPECT_FALSE(test_file_exists(test_join(folder, "install.log")));
        EXPECT_FALSE(test_entry_exists());
        // The emptied subfolder keeps the folder, as a player's file would.
        EXPECT_TRUE(platform_remove_folder(sub.c_str()));
        EXPECT_TRUE(platform_remove_folder(folder.c_str()));
    }
}

// From the setup's page the folder's uninstaller goes last, once all else
// is gone; when it cannot (another copy of it runs; here a folder stands in
// its place), the removal is incomplete: the log keeps it and the entry
// stays, and a second run finishes.
TEST_F(UninstallRun, AnUninstallerThatCannotGoKeepsTheLogAndTheEntry)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::vector<std::string> logged = expected_log(folder, 1, 1);
    const std::string uninstaller = test_join(folder, SETUP_UNINSTALLER_FILE);
    ASSERT_TRUE(platform_delete_file(uninstaller.c_str()));
    ASSERT_TRUE(platform_make_folder(uninstaller.c_str()));
    ASSERT_TRUE(test_write_file(test_join(uninstaller, "x"), "x"));

    setup_detect_install();
    uninstall_run(existing_install_dir, 0);
    EXPECT_EQ(uninstall_outcome, UninstallIncomplete);
    for (const std::string& path : logged) {
        if (path != uninstaller) {
            EXPECT_FALSE(setup_path_exists(path.c_str())) << path;
        }
    }
    EXPECT_EQ(log_lines(folder), std::vector<std::string>({uninstaller}));
    EXPECT_TRUE(test_entry_exists());

    ASSERT_TRUE(platform_delete_file(test_join(uninstaller, "x").c_str()));
    ASSERT_TRUE(platform_remove_folder(uninstaller.c_str()));
    ASSERT_TRUE(test_write_file(uninstaller, "uninstaller"));
    setup_detect_install();
    uninstall_run(existing_install_dir, 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_FALSE(test_file_exists(uninstaller));
    EXPECT_FALSE(test_entry_exists());
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
}

TEST_F(UninstallRun, ReadOnlyFilesOfTheInstallAreDeleted)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::vector<std::string> logged = expected_log(folder, 1, 1);
    for (const char* name : {"README.txt", QLBK_CART_FILE, SETUP_UNINSTALLER_FILE}) {
        const std::string path = test_join(folder, name);
#ifdef _WIN32
        ASSERT_TRUE(SetFileAttributesW(std::filesystem::u8path(path).wstring().c_str(),
                                       FILE_ATTRIBUTE_READONLY));
#else
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
#endif
    }
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    for (const std::string& path : logged)
        EXPECT_FALSE(test_file_exists(path)) << path;
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
    EXPECT_FALSE(test_entry_exists());
}
