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
    EXPECT_TRUE(platform_key_commit(&key));
    platform_key_close(&key);
}

// The entry of an install in folder, holding what the removal reads of it.
void register_folder(const std::string& folder)
{
    platform_key_delete(QLBK_UNINSTALL_KEY);
    write_entry({{"DisplayName", "x"}, {"InstallLocation", folder}});
}

// The self-deletion left for the program's end, as a pair of paths.
// The running program's file, the log and the folder.
std::vector<std::string> exit_removal()
{
    if (!uninstall_exit_file[0])
        return {};
    return {uninstall_exit_file, uninstall_exit_log, uninstall_exit_folder};
}

// What the self-deletion at the program's end leaves for: its file, the log
// that lists it, the folder.
std::vector<std::string> exit_removal_of(const std::string& own, const std::string& folder)
{
    return {own, test_join(folder, "install.log"), folder};
}

void forget_exit_removal()
{
    uninstall_exit_file[0] = 0;
    uninstall_exit_log[0] = 0;
    uninstall_exit_folder[0] = 0;
}

} // namespace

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

TEST_F(UninstallRun, EveryEncodingAndLineEndOfTheLogDeletesTheSame)
{
    // The log as editors save it again: line ends, empty lines, a byte
    // order mark, UTF-16 of either order.
    const char* const layouts[] = {"%\r\n\r\n", "%\n\n", "%\n", "\n%\r\r\n"};
    struct Encoding {
        const char* what;
        std::string bom;
        int utf16; // 0 no, 1 little-endian, 2 big-endian
    };
    const Encoding encodings[] = {{"UTF-8", "", 0},
                                  {"UTF-8 with a byte order mark", "\xEF\xBB\xBF", 0},
                                  {"UTF-16 LE", "\xFF\xFE", 1},
                                  {"UTF-16 BE", "\xFE\xFF", 2}};
    int index = 0;
    for (const Encoding& e : encodings) {
        for (const char* layout : layouts) {
            SCOPED_TRACE(testing::Message() << e.what << " layout " << index);
            const std::string target =
                test_join(scratch.folder("enc" + std::to_string(index++)), SETUP_TITLE + std::string("\xC3\xAB"));
            run_install(target);
            ASSERT_EQ(install_job.status.load(), InstallDone);
            std::string text;
            for (const std::string& line : log_lines(target))
                for (const char* p = layout; *p; p++)
                    text += *p == '%' ? line : std::string(1, *p);
            std::string bytes = e.bom;
            if (e.utf16) {
                // The paths here are ASCII but for one two-byte letter.
                for (size_t i = 0; i < text.size(); i++) {
                    unsigned code = (unsigned char)text[i];
                    if (code >= 0xC0) {
                        code = (code & 0x1F) << 6 | ((unsigned char)text[i + 1] & 0x3F);
                        i++;
                    }
                    char high = (char)(code >> 8), low = (char)code;
                    bytes += e.utf16 == 1 ? std::string{low, high} : std::string{high, low};
                }
            } else {
                bytes += text;
            }
            ASSERT_TRUE(test_write_file(test_join(target, "install.log"), bytes));

            uninstall_run(target.c_str(), 0);
            EXPECT_EQ(uninstall_outcome, UninstallRemoved);
            EXPECT_EQ(platform_presence(target.c_str()), PlatformGone);
            EXPECT_FALSE(test_entry_exists());
            EXPECT_FALSE(test_file_exists(desktop_link));
        }
    }
}

TEST_F(UninstallRun, ARegisteredFolderWithoutALogOfOursKeepsEveryFile)
{
    const std::string emulator = test_join(scratch.folder("Emulator"), "emulator" PLATFORM_EXE);
    ASSERT_TRUE(test_write_file(emulator, "another program"));
    struct Case {
        const char* what;
        std::string log; // "-": deleted by the player
    };
    const Case cases[] = {
        {"the log deleted by the player", "-"},
        {"another program's log in its place", "C:\\Other\\Manual.pdf\n/other/Manual.pdf\n"},
        {"a log no editor could read", "\xFF\xFE" "odd"},
    };
    for (int self = 0; self <= 1; self++) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (self ? " (self mode)" : " (setup mode)"));
            run_install(folder);
            ASSERT_EQ(install_job.status.load(), InstallDone);
            make_files(folder, {"grnnative.ini", "CMOS.GRN", QLBK_SETTINGS_FILE});
            const std::string log = test_join(folder, "install.log");
            ASSERT_TRUE(platform_delete_file(log.c_str()));
            if (c.log != "-") {
                ASSERT_TRUE(test_write_file(log, c.log));
            }
            // The start menu's shortcut is the player's own now.
            ASSERT_TRUE(platform_delete_file(menu_link.c_str()));
            ASSERT_EQ(platform_make_shortcut(menu_link.c_str(), emulator.c_str(), root.c_str(), "Mine"), 1);
            const std::vector<std::string> names = {SETUP_GAME_FILE, "README.txt", QLBK_CART_FILE,
                                                    SETUP_UNINSTALLER_FILE, "grnnative.ini", "CMOS.GRN",
                                                    QLBK_SETTINGS_FILE};
            std::vector<std::string> before;
            for (const std::string& name : names)
                before.push_back(test_read_file(test_join(folder, name)));

            const std::string own = test_join(folder, SETUP_UNINSTALLER_FILE);
            forget_exit_removal();
            EXPECT_EQ(uninstall_remove(folder.c_str(), own.c_str(), self), UninstallListMissing);
            // Not a file of the folder is touched; the entry and the
            // install's shortcut go, the player's stays.
            std::vector<std::string> after;
            for (const std::string& name : names)
                after.push_back(test_read_file(test_join(folder, name)));
            EXPECT_TRUE(after == before);
            EXPECT_EQ(test_read_file(log), c.log == "-" ? "" : c.log);
            EXPECT_FALSE(test_entry_exists());
            EXPECT_FALSE(test_file_exists(desktop_link));
            EXPECT_TRUE(test_file_exists(menu_link));
            EXPECT_EQ(exit_removal(), std::vector<std::string>());
            // The page shows the folder it speaks of.
            write_entry({{"InstallLocation", folder}});
            uninstall_run(folder.c_str(), self);
            EXPECT_EQ(uninstall_outcome, UninstallListMissing);
            EXPECT_EQ(std::string(uninstall_outcome_folder), folder);

            // The player deletes the folder; a new install there goes ahead.
            forget_exit_removal();
            std::filesystem::remove_all(std::filesystem::u8path(folder));
            platform_delete_file(menu_link.c_str());
        }
    }
}

TEST_F(UninstallRun, ARegisteredFolderThatIsGoneLeavesNothingBehind)
{
    // The player deleted the install folder by hand; its entry and
    // shortcuts are all that is left, and every way to remove clears them.
    const std::string downloads = scratch.folder("Downloads");
    const std::string emulator = test_join(scratch.folder("Emulator"), "emulator" PLATFORM_EXE);
    ASSERT_TRUE(test_write_file(emulator, "another program"));
    struct Case {
        const char* what;
        int self;
        std::string dir;     // "": the registered folder
        const char* program; // the running program's name there
    };
    const Case cases[] = {
        {"from the setup's page", 0, "", "setup" PLATFORM_EXE},
        {"from the setup run with /uninstall elsewhere", 1, downloads, "setup" PLATFORM_EXE},
        // No word of files left in the download folder, which holds no
        // install of ours.
        {"from a copy of the uninstaller elsewhere", 1, downloads, SETUP_UNINSTALLER_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        std::filesystem::remove_all(std::filesystem::u8path(folder));
        // The player's own shortcut beside the install's.
        ASSERT_TRUE(platform_delete_file(menu_link.c_str()));
        ASSERT_EQ(platform_make_shortcut(menu_link.c_str(), emulator.c_str(), root.c_str(), "Mine"), 1);
        make_files(downloads, {c.program, "CMOS.GRN", QLBK_SETTINGS_FILE});

        setup_detect_install();
        EXPECT_EQ(install_found, 0);
        ASSERT_EQ(std::string(existing_install_dir), folder) << "the page offers to clear it";
        const std::string dir = c.dir.empty() ? std::string(existing_install_dir) : c.dir;
        uninstall_run(dir.c_str(), c.self);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_FALSE(test_entry_exists());
        EXPECT_FALSE(test_file_exists(desktop_link));
        EXPECT_TRUE(test_file_exists(menu_link)) << "the player's shortcut";
        EXPECT_STREQ(existing_install_dir, "");
        for (const char* name : {c.program, "CMOS.GRN", QLBK_SETTINGS_FILE})
            EXPECT_TRUE(test_file_exists(test_join(downloads, name))) << name;
        EXPECT_EQ(exit_removal(), std::vector<std::string>());
        platform_delete_file(menu_link.c_str());
    }
    // An install moved by hand: its log names the old place, so nothing of
    // it is ours to delete where it is now. Its uninstaller clears the entry
    // and shortcuts of the place that is gone and says the files were left.
    const std::string moved = test_join(scratch.folder("Moved"), SETUP_TITLE);
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    std::filesystem::rename(std::filesystem::u8path(folder), std::filesystem::u8path(moved));
    const std::vector<std::string> names = folder_names(moved);
    EXPECT_EQ(uninstall_remove(moved.c_str(), test_join(moved, SETUP_UNINSTALLER_FILE).c_str(), 1),
              UninstallListMissing);
    EXPECT_EQ(folder_names(moved), names);
    EXPECT_FALSE(test_entry_exists());
    EXPECT_FALSE(test_file_exists(desktop_link));
    EXPECT_FALSE(test_file_exists(menu_link));
    EXPECT_EQ(exit_removal(), std::vector<std::string>());

    // With no entry at all, the copy elsewhere finds nothing to do.
    EXPECT_EQ(uninstall_remove(downloads.c_str(), test_join(downloads, "setup" PLATFORM_EXE).c_str(), 1),
              UninstallNotFound);
}

TEST_F(UninstallRun, WhatALogLineNamesThatIsNoFileOfOursIsPassedOver)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    // The player's saves folder, named in the log, and a folder where the
    // README was.
    const std::string saves = test_join(folder, "saves");
    ASSERT_TRUE(platform_make_folder(saves.c_str()));
    make_files(saves, {"slot1.sav"});
    const std::string readme = test_join(folder, SETUP_README_FILE);
    ASSERT_TRUE(platform_delete_file(readme.c_str()));
    ASSERT_TRUE(platform_make_folder(readme.c_str()));
    make_files(readme, {"inside.txt"});
    std::vector<std::string> lines = log_lines(folder);
    lines.push_back(saves);
    lines.push_back(saves + PLATFORM_SEP);
    lines.push_back(test_join(saves, "slot1.sav"));
    ASSERT_TRUE(test_write_file(test_join(folder, "install.log"), test_text_lines(lines)));

    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, run == 0 ? UninstallRemoved : UninstallNotFound);
        EXPECT_TRUE(test_file_exists(test_join(saves, "slot1.sav")));
        EXPECT_TRUE(test_file_exists(test_join(readme, "inside.txt")));
        EXPECT_FALSE(test_file_exists(test_join(folder, SETUP_GAME_FILE)));
        EXPECT_FALSE(test_entry_exists());
    }
    EXPECT_EQ(folder_names(folder), std::vector<std::string>({SETUP_README_FILE, "saves"}));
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
    const std::vector<std::string> logged = layout_files(folder);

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
    // Files outside the install, under the layout's names, that a hostile
    // log names; each case's line stands in the log between two lines that
    // are the install's own.
    const std::string games = test_join(root, "Games");
    const std::string sibling = test_join(games, "QuillbrookOld");
    const std::string here = test_join(root, "here");
    ASSERT_TRUE(test_make_folders(sibling));
    ASSERT_TRUE(platform_make_folder(here.c_str()));
    const std::string top_victim = test_join(root, SETUP_README_FILE);
    const std::string games_victim = test_join(games, SETUP_README_FILE);
    const std::string sibling_victim = test_join(sibling, SETUP_README_FILE);
    const std::string here_victim = test_join(here, SETUP_README_FILE);
    char known[780];
    setup_known_folder(PLATFORM_FOLDER_DESKTOP, known);
    ASSERT_TRUE(known[0]);
    const std::string desktop_victim = test_join(known, "Other" PLATFORM_LINK);

    // A line longer than the 1,499 bytes read at once, whose tail alone
    // names a file outside.
    std::string long_line = test_join(folder, "");
    long_line += std::string(1499 - long_line.size(), 'a');
    ASSERT_EQ(long_line.size(), 1499u);
    const std::string tail_victim = test_join(root, QLBK_CART_FILE);
    long_line += tail_victim;

    struct Case {
        const char* what;
        std::string line;
        std::string victim;
    };
    const std::string up = std::string(PLATFORM_SEP) + "..";
    const Case cases[] = {
        {"an absolute path elsewhere", top_victim, top_victim},
        {"up and out of the folder", folder + up + up + PLATFORM_SEP SETUP_README_FILE, top_victim},
        {"up with the other separator", folder + "/../" SETUP_README_FILE, games_victim},
        {"through a name meaning here", folder + PLATFORM_SEP "." + up + PLATFORM_SEP SETUP_README_FILE,
         games_victim},
        {"a folder that starts with the same name", sibling_victim, sibling_victim},
        {"a relative path (the current folder)", SETUP_README_FILE, here_victim},
        {"a relative path upwards", std::string("..") + PLATFORM_SEP "Games" PLATFORM_SEP SETUP_README_FILE,
         games_victim},
        {"another file in the desktop folder", desktop_victim, desktop_victim},
        {"the tail of an over-long line", long_line, tail_victim},
    };
    const std::string previous = test_change_folder(here);
    ASSERT_FALSE(previous.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        for (const std::string& victim :
             {top_victim, games_victim, sibling_victim, here_victim, desktop_victim, tail_victim})
            ASSERT_TRUE(test_write_file(victim, "keep")) << victim;
        std::vector<std::string> lines = log_lines(folder);
        lines.insert(lines.begin() + 1, c.line);
        ASSERT_TRUE(test_write_file(test_join(folder, "install.log"), test_text_lines(lines)));

        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_EQ(test_read_file(c.victim), "keep") << c.victim;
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
    const std::vector<std::string> logged = layout_files(folder);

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

TEST_F(UninstallRun, OnlyTheFoldersOwnUninstallerIsLeftToDeleteItself)
{
    char module[1024];
    ASSERT_TRUE(platform_module_path(module, sizeof module));
    struct Case {
        const char* what;
        std::string own_name; // the running program in the folder ("" : elsewhere)
        int self;
        int exit_removal;     // its deletion is left for the program's end
    };
    const Case cases[] = {
        {"the installed uninstaller", SETUP_UNINSTALLER_FILE, 1, 1},
        {"the setup kept in the folder under its download name, with /uninstall",
         "setup" PLATFORM_EXE, 1, 0},
        {"setup mode from elsewhere", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget_exit_removal();
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        std::string own = module;
        if (!c.own_name.empty()) {
            own = test_join(folder, c.own_name);
            if (c.own_name != SETUP_UNINSTALLER_FILE) {
                ASSERT_TRUE(test_write_file(own, "a copy of the setup"));
            }
        }
        const std::string uninstaller = test_join(folder, SETUP_UNINSTALLER_FILE);

        EXPECT_EQ(uninstall_remove(folder.c_str(), own.c_str(), c.self), UninstallRemoved);
        EXPECT_TRUE(test_file_exists(module)) << "the running program was deleted";
        EXPECT_EQ(exit_removal(), c.exit_removal ? exit_removal_of(own, folder) : std::vector<std::string>());
        EXPECT_EQ(test_file_exists(uninstaller), c.exit_removal) << "the uninstaller";
        // The log stays with the uninstaller, naming it, until it is gone.
        EXPECT_EQ(test_file_exists(test_join(folder, "install.log")), c.exit_removal);
        EXPECT_FALSE(test_entry_exists());
        if (c.exit_removal) {
            EXPECT_EQ(folder_names(folder), std::vector<std::string>({SETUP_UNINSTALLER_FILE, "install.log"}));
            ASSERT_TRUE(platform_delete_file(uninstaller.c_str()));
            ASSERT_TRUE(platform_delete_file(test_join(folder, "install.log").c_str()));
        } else if (!c.own_name.empty()) {
            // The running copy is never deleted, and keeps the folder.
            EXPECT_EQ(folder_names(folder), std::vector<std::string>({c.own_name}));
            ASSERT_TRUE(platform_delete_file(own.c_str()));
        }
        platform_remove_folder(folder.c_str());
    }
    forget_exit_removal();
}

TEST_F(UninstallRun, TheEntryGoesOnlyWithTheFolderItNames)
{
    const std::string elsewhere = scratch.folder("Downloads");
#ifdef _WIN32
    const int other_case_is_same = 1; // the file system ignores case
#else
    const int other_case_is_same = 0;
#endif
    struct Case {
        const char* what;
        int has_location;      // the entry has an InstallLocation
        std::string location;
        int entry_goes;
    };
    const Case cases[] = {
        {"its own folder", 1, folder, 1},
        {"other ASCII case, trailing separator", 1, swap_case(folder) + PLATFORM_SEP, other_case_is_same},
        {"trailing slash", 1, folder + "/", 1},
        {"doubled separators",
         1, test_join(root + PLATFORM_SEP, "Games") + PLATFORM_SEP PLATFORM_SEP SETUP_TITLE, 1},
        {"a folder that only starts like it", 1, folder + "2", 0},
        {"another folder", 1, elsewhere, 0},
        {"an entry without InstallLocation", 0, "", 0},
    };
    ASSERT_TRUE(test_make_folders(folder + "2"));
    for (int self = 0; self <= 1; self++) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (self ? " (self mode)" : " (setup mode)"));
            forget_exit_removal();
            run_install(folder);
            ASSERT_EQ(install_job.status.load(), InstallDone);
            platform_key_delete(QLBK_UNINSTALL_KEY);
            std::vector<std::pair<const char*, std::string>> values = {{"DisplayName", "x"}};
            if (c.has_location)
                values.push_back({"InstallLocation", c.location});
            write_entry(values);
            const std::string own = test_join(folder, SETUP_UNINSTALLER_FILE);
            EXPECT_EQ(uninstall_remove(folder.c_str(), own.c_str(), self), UninstallRemoved);
            EXPECT_EQ(test_entry_exists(), !c.entry_goes);
            platform_delete_file(own.c_str());
            platform_remove_folder(folder.c_str());
        }
    }
    // A copy run from another folder is not that install's: nothing goes.
    run_install(folder);
    EXPECT_EQ(uninstall_remove(elsewhere.c_str(), test_join(elsewhere, "setup" PLATFORM_EXE).c_str(), 1),
              UninstallNotFound);
    EXPECT_TRUE(test_entry_exists());
    for (const std::string& path : layout_files(folder))
        EXPECT_TRUE(test_file_exists(path)) << path;
    forget_exit_removal();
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
    EXPECT_TRUE(platform_key_commit(&key));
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
    const std::vector<std::string> logged = layout_files(folder);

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
    // Also on a volume that gives no file identity, where the download
    // folder and the install folder must not be taken for one.
    for (int withheld = 0; withheld <= 1; withheld++)
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (withheld ? " (no file identities)" : ""));
        forget_exit_removal();
        platform_file_ids_withheld = withheld;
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
        EXPECT_EQ(exit_removal(), std::vector<std::string>())
            << "no self-deletion";
        // The real install and its entry are untouched.
        EXPECT_TRUE(test_entry_exists());
        for (const std::string& path : logged)
            EXPECT_TRUE(test_file_exists(path)) << path;
        platform_file_ids_withheld = 0;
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
                EXPECT_EQ(exit_removal(), exit_removal_of(own, target));
                EXPECT_TRUE(test_file_exists(own)) << "left to the command at the end";
                EXPECT_TRUE(test_file_exists(test_join(target, "install.log"))) << "with its log";
                ASSERT_TRUE(platform_delete_file(test_join(target, "install.log").c_str()));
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
    const std::string victim = test_join(outside, SETUP_README_FILE);
    ASSERT_TRUE(test_write_file(victim, "keep"));
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::string link = test_join(folder, "linked");
    // Wine takes the call but makes no link.
    if (!test_make_folder_link(outside, link) || !test_file_exists(test_join(link, SETUP_README_FILE)))
        GTEST_SKIP() << "no folder links here";
    std::vector<std::string> lines = log_lines(folder);
    lines.push_back(test_join(link, SETUP_README_FILE));
    ASSERT_TRUE(test_write_file(test_join(folder, "install.log"), test_text_lines(lines)));

    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_EQ(test_read_file(victim), "keep");
    EXPECT_FALSE(test_file_exists(test_join(folder, SETUP_README_FILE)));
    EXPECT_FALSE(test_entry_exists());
    test_remove_link(link);
}

TEST_F(UninstallRun, FilesThatCannotGoMakeAnIncompleteRemovalThatASecondRunFinishes)
{
    // What keeps a file of the install, and what lets it go again.
    struct Case {
        const char* what;
        std::function<bool()> block; // false: cannot be done here
        std::function<void()> unblock;
    };
    std::vector<Case> cases;
#ifdef _WIN32
    // The game holds its program open (no delete sharing).
    HANDLE held = INVALID_HANDLE_VALUE;
    const std::string game = test_join(folder, SETUP_GAME_FILE);
    cases.push_back({"the game is running",
                     [&] {
                         held = CreateFileW(std::filesystem::u8path(game).wstring().c_str(),
                                            GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
                         return held != INVALID_HANDLE_VALUE;
                     },
                     [&] { CloseHandle(held); }});
#else
    // The player made the install folder read-only.
    PermissionsApply* apply = nullptr;
    cases.push_back({"a read-only install folder",
                     [&] {
                         apply = new PermissionsApply();
                         return apply->active && chmod(folder.c_str(), 0555) == 0;
                     },
                     [&] {
                         chmod(folder.c_str(), 0755);
                         delete apply;
                     }});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget_exit_removal();
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        const std::string log = test_read_file(test_join(folder, "install.log"));
        const std::string own = test_join(folder, SETUP_UNINSTALLER_FILE);
        if (!c.block()) {
            c.unblock();
            GTEST_SKIP() << c.what << ": cannot be made here";
        }

        // The installed uninstaller: what stays is said, and the log, the
        // uninstaller and the entry stay for the next run.
        EXPECT_EQ(uninstall_remove(folder.c_str(), own.c_str(), 1), UninstallIncomplete);
        EXPECT_EQ(test_read_file(test_join(folder, "install.log")), log);
        EXPECT_TRUE(test_file_exists(own));
        EXPECT_TRUE(test_entry_exists());
        EXPECT_EQ(exit_removal(), std::vector<std::string>())
            << "no self-deletion after an incomplete removal";

        // Once the file is free, a second run from the entry finishes it.
        c.unblock();
        setup_detect_install();
        uninstall_run(existing_install_dir, 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_EQ(platform_presence(folder.c_str()), PlatformGone);
        EXPECT_FALSE(test_entry_exists());
        EXPECT_FALSE(test_file_exists(desktop_link));
    }
}

#ifndef _WIN32
TEST_F(UninstallRun, AFolderThatCannotBeEnteredIsLeftAndSaidSo)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    ASSERT_EQ(chmod(folder.c_str(), 0), 0);
    {
        PermissionsApply apply;
        if (!apply.active) {
            chmod(folder.c_str(), 0755);
            GTEST_SKIP() << "file permissions cannot be made to hold here";
        }
        setup_detect_install();
        uninstall_run(existing_install_dir, 0);
    }
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(uninstall_outcome, UninstallIncomplete);
    EXPECT_TRUE(test_entry_exists());
    for (const std::string& path : layout_files(folder))
        EXPECT_TRUE(test_file_exists(path)) << path;
    EXPECT_TRUE(test_file_exists(desktop_link));

    // Entered again, the removal finishes.
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_EQ(platform_presence(folder.c_str()), PlatformGone);
}
#endif

#ifdef _WIN32
// From the setup's page the log goes before the uninstaller: while either
// is held open by another program, the uninstaller stays with a log that
// lists it, and the entry stays, so that running it again finishes.
TEST_F(UninstallRun, WhatHoldsTheLogOrTheUninstallerKeepsThemBoth)
{
    for (const char* held_name : {"install.log", SETUP_UNINSTALLER_FILE}) {
        SCOPED_TRACE(held_name);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        const std::string held_path = test_join(folder, held_name);
        HANDLE held = CreateFileW(std::filesystem::u8path(held_path).wstring().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        setup_detect_install();
        uninstall_run(existing_install_dir, 0);
        EXPECT_EQ(uninstall_outcome, UninstallIncomplete);
        const std::string uninstaller = test_join(folder, SETUP_UNINSTALLER_FILE);
        EXPECT_TRUE(test_file_exists(uninstaller));
        EXPECT_TRUE(test_entry_exists());
        EXPECT_TRUE(contains(log_lines(folder), uninstaller));
        CloseHandle(held);

        // The uninstaller run again finishes it.
        forget_exit_removal();
        EXPECT_EQ(uninstall_remove(folder.c_str(), uninstaller.c_str(), 1), UninstallRemoved);
        EXPECT_EQ(exit_removal(), exit_removal_of(uninstaller, folder));
        EXPECT_FALSE(test_entry_exists());
        ASSERT_TRUE(platform_delete_file(uninstaller.c_str()));
        ASSERT_TRUE(platform_delete_file(test_join(folder, "install.log").c_str()));
        ASSERT_TRUE(platform_remove_folder(folder.c_str()));
        forget_exit_removal();
    }
}
#endif

TEST_F(UninstallRun, ShortcutsGoOnlyWhenTheyStartThisInstall)
{
    // Two installs in two folders: the second took the shortcuts over. The
    // first one's removal leaves them to the second.
    const std::string second = test_join(scratch.folder("Second"), SETUP_TITLE);
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    run_install(second);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    EXPECT_EQ(install_job.desktop_result, ShortcutMade);
    const std::string first_uninstaller = test_join(folder, SETUP_UNINSTALLER_FILE);
    EXPECT_EQ(uninstall_remove(folder.c_str(), first_uninstaller.c_str(), 1), UninstallRemoved);
    forget_exit_removal();
    // What the command at the program's end does.
    ASSERT_TRUE(platform_delete_file(first_uninstaller.c_str()));
    ASSERT_TRUE(platform_delete_file(test_join(folder, "install.log").c_str()));
    ASSERT_TRUE(platform_remove_folder(folder.c_str()));
    char target[1500];
    int arguments = 0;
    ASSERT_EQ(platform_read_shortcut(desktop_link.c_str(), target, sizeof target, &arguments), 1);
    EXPECT_EQ(std::string(target), test_join(second, SETUP_GAME_FILE));
    ASSERT_EQ(platform_read_shortcut(menu_link.c_str(), target, sizeof target, &arguments), 1);
    EXPECT_TRUE(test_entry_exists()) << "the entry names the second install";
    uninstall_run(second.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_FALSE(test_file_exists(desktop_link));
    EXPECT_FALSE(test_file_exists(menu_link));

#ifndef _WIN32
    // The desktop moved after the install (the XDG desktop folder renamed):
    // the shortcut at its logged place goes, and so does one of ours at
    // today's place.
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::string moved = scratch.folder("Schreibtisch");
    const std::string today = test_join(moved, SETUP_SHORTCUT_FILE);
    ASSERT_EQ(platform_make_shortcut(today.c_str(), test_join(folder, SETUP_GAME_FILE).c_str(),
                                     folder.c_str(), SETUP_TITLE),
              1);
    test_set_env("XDG_DESKTOP_DIR", moved.c_str());
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_FALSE(test_file_exists(desktop_link)) << "at the logged place";
    EXPECT_FALSE(test_file_exists(today)) << "at today's place";
    test_set_env("XDG_DESKTOP_DIR", test_join(root, "desktop").c_str());
#endif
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
