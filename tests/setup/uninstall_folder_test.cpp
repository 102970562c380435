// Which folder a removal takes for the install: the one the uninstall entry
// names, with or without a log of ours, gone or moved by hand, spelled
// another way; the entry read back and cleared only with its own folder;
// and folders that hold no install of ours left whole.
#include <stdio.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "uninstall_util.h"

using UninstallRun = InstallFixture;
using DetectInstall = InstallFixture;

namespace {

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

} // namespace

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
            // The page shows the folder it speaks of.
            write_entry({{"InstallLocation", folder}});
            uninstall_run(folder.c_str(), self);
            EXPECT_EQ(uninstall_outcome, UninstallListMissing);
            EXPECT_EQ(std::string(uninstall_outcome_folder), folder);

            // The player deletes the folder; a new install there goes ahead.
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
              UninstallMoved);
    EXPECT_EQ(folder_names(moved), names);
    EXPECT_FALSE(test_entry_exists());
    EXPECT_FALSE(test_file_exists(desktop_link));
    EXPECT_FALSE(test_file_exists(menu_link));

    // With no entry at all, the copy elsewhere finds nothing to do.
    EXPECT_EQ(uninstall_remove(downloads.c_str(), test_join(downloads, "setup" PLATFORM_EXE).c_str(), 1),
              UninstallNotFound);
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
            } else {
                setup_detect_install();
                ASSERT_EQ(install_found, 1);
                uninstall_run(existing_install_dir, 0);
                EXPECT_EQ(uninstall_outcome, UninstallRemoved);
            }
            EXPECT_FALSE(platform_is_folder(target.c_str()));
            for (const std::string& path : logged)
                EXPECT_FALSE(test_file_exists(path)) << path;
            EXPECT_FALSE(test_file_exists(test_join(target, QLBK_SETTINGS_FILE)));
            EXPECT_FALSE(test_file_exists(test_join(target, "install.log")));
            EXPECT_FALSE(test_entry_exists());
            platform_delete_file(own.c_str());
            platform_remove_folder(target.c_str());
        }
    }
#ifndef _WIN32
    test_remove_link(test_join(root, "via"));
#endif
}

