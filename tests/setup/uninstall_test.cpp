// Removing an install: what goes and what stays, the log however an editor
// saved it, the uninstaller taken in its turn, the shortcuts
// that start this install, and files that cannot go until a second run.
// Which folder is the install's is tried in uninstall_folder_test.cpp, that
// nothing outside it goes in uninstall_outside_test.cpp.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "actions.h"
#include "handoff.h"
#include "uninstall_util.h"

using UninstallRun = InstallFixture;

namespace {

// The names deleted after the logged files.
const char* const fixed_names[] = {"grnnative.ini", "grnnative.log", "CMOS.GRN", QLBK_SETTINGS_FILE,
                                   "install.log"};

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

// Whoever removes it, the install goes whole in one removal, the folder's
// uninstaller in its turn: nothing is left for the program's end, and the
// setup lock is let go before the removal returns.
TEST_F(UninstallRun, EveryRemovalTakesTheUninstallerInItsTurnAndLetsTheLockGo)
{
    char module[1024];
    ASSERT_TRUE(platform_module_path(module, sizeof module));
    const std::string temp = scratch.folder("Temp");
    struct Case {
        const char* what;
        std::string own;     // the running program ("": this test program)
        std::string kept;    // a file of it kept in the folder ("": none)
        int self;
    };
    const Case cases[] = {
        {"the installed uninstaller", test_join(folder, SETUP_UNINSTALLER_FILE), "", 1},
        {"its copy in the temporary folder", test_join(temp, "Quillbrook-uninstall-7-0" PLATFORM_EXE), "", 1},
        {"the setup kept in the folder under its download name, with /uninstall",
         test_join(folder, "setup" PLATFORM_EXE), "setup" PLATFORM_EXE, 1},
        {"setup mode from elsewhere", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        if (!c.kept.empty()) {
            ASSERT_TRUE(test_write_file(test_join(folder, c.kept), "a copy of the setup"));
        }
        const std::string own = c.own.empty() ? std::string(module) : c.own;

        ASSERT_EQ(platform_setup_lock_take(INSTALL_LOCK_WAIT_MS), 1);
        EXPECT_EQ(uninstall_remove(folder.c_str(), own.c_str(), c.self), UninstallRemoved);
        platform_setup_lock_release();
        EXPECT_TRUE(test_file_exists(module)) << "the running program was deleted";
        EXPECT_FALSE(test_entry_exists());
        if (c.kept.empty()) {
            EXPECT_EQ(platform_presence(folder.c_str()), PlatformGone) << "the folder stays";
        } else {
            // A file of the player's is never deleted, and keeps the folder.
            EXPECT_EQ(folder_names(folder), std::vector<std::string>({c.kept}));
            ASSERT_TRUE(platform_delete_file(test_join(folder, c.kept).c_str()));
            platform_remove_folder(folder.c_str());
        }
    }

    // Through uninstall_run in either mode: another process may take the
    // lock as soon as the removal has returned.
    const std::string ready = test_join(root, "ready");
    const std::string release = test_join(root, "release");
    for (int self = 0; self <= 1; self++) {
        SCOPED_TRACE(self ? "self mode" : "setup mode");
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        uninstall_run(folder.c_str(), self);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        platform_delete_file(ready.c_str());
        ASSERT_TRUE(test_write_file(release, "go"));
        EXPECT_EQ(test_run_program(QLBK_KILL_CHILD, {"hold", ready, release}), 0);
        EXPECT_EQ(test_read_file(ready), "held");
        platform_delete_file(release.c_str());
    }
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
// An entry that cannot be deleted (its folder in the store made one the
// user cannot write) keeps the removal from being whole: not "Removed";
// the entry names a folder that is gone, and the setup's first page
// finishes it once it can go.
TEST_F(UninstallRun, AnEntryThatCannotBeDeletedKeepsTheRemovalIncomplete)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::string keys = test_join(root, "data/qlbk-registry/Software/Microsoft/Windows/CurrentVersion/Uninstall");
    ASSERT_TRUE(platform_is_folder(keys.c_str()));
    ASSERT_EQ(chmod(keys.c_str(), 0555), 0);
    {
        PermissionsApply apply;
        if (!apply.active) {
            chmod(keys.c_str(), 0755);
            GTEST_SKIP() << "file permissions cannot be made to hold here";
        }
        uninstall_run(folder.c_str(), 0);
    }
    ASSERT_EQ(chmod(keys.c_str(), 0755), 0);
    EXPECT_EQ(uninstall_outcome, UninstallIncomplete);
    EXPECT_TRUE(test_entry_exists());
    EXPECT_EQ(platform_presence(folder.c_str()), PlatformGone) << "everything else went";
    setup_detect_install();
    EXPECT_EQ(std::string(existing_install_dir), folder) << "the first page offers to finish it";
    uninstall_run(existing_install_dir, 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_FALSE(test_entry_exists());
}

TEST_F(UninstallRun, AFolderOrLogThatCannotBeReadIsLeftAndSaidSo)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::string log = test_join(folder, SETUP_LOG_FILE);
    // The folder that cannot be entered, then the log alone that cannot be
    // read: the install's list cannot be read, and the page names it.
    for (const std::string& closed : {folder, log}) {
        SCOPED_TRACE(closed);
        ASSERT_EQ(chmod(closed.c_str(), 0), 0);
        {
            PermissionsApply apply;
            if (!apply.active) {
                chmod(closed.c_str(), 0755);
                GTEST_SKIP() << "file permissions cannot be made to hold here";
            }
            setup_detect_install();
            uninstall_run(existing_install_dir, 0);
        }
        ASSERT_EQ(chmod(closed.c_str(), closed == folder ? 0755 : 0644), 0);
        EXPECT_EQ(uninstall_outcome, UninstallLogUnreadable);
        EXPECT_EQ(std::string(uninstall_outcome_log), log);
        EXPECT_TRUE(test_entry_exists());
        for (const std::string& path : layout_files(folder))
            EXPECT_TRUE(test_file_exists(path)) << path;
        EXPECT_TRUE(test_file_exists(desktop_link));
    }

    // Read again, the removal finishes.
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_EQ(platform_presence(folder.c_str()), PlatformGone);
}
#endif

#ifdef _WIN32
// The uninstaller goes before the log: while either is held open by another
// program, the uninstaller stays (or, when the log is held, is put back: a
// copy of the running program) with a log that lists it, and the entry
// stays, so that a run from the setup's first page, or the uninstaller,
// finishes once it is free. From the setup's page as from the installed
// uninstaller's copy in the temporary folder.
TEST_F(UninstallRun, WhatHoldsTheLogOrTheUninstallerKeepsThemBoth)
{
    const std::string copy = test_join(scratch.folder("Temp"), "Quillbrook-uninstall-7-0.exe");
    ASSERT_TRUE(test_write_file(copy, "the running uninstaller"));
    for (int self = 0; self <= 1; self++)
    for (const char* held_name : {"install.log", SETUP_UNINSTALLER_FILE}) {
        SCOPED_TRACE(std::string(held_name) + (self ? " held, the uninstaller's copy" : " held, the setup's page"));
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        const std::string uninstaller = test_join(folder, SETUP_UNINSTALLER_FILE);
        const std::string installed = test_read_file(uninstaller);
        const std::string held_path = test_join(folder, held_name);
        HANDLE held = CreateFileW(std::filesystem::u8path(held_path).wstring().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        setup_detect_install();
        if (self) {
            ASSERT_EQ(platform_setup_lock_take(INSTALL_LOCK_WAIT_MS), 1);
            EXPECT_EQ(uninstall_remove(folder.c_str(), copy.c_str(), 1), UninstallIncomplete);
            platform_setup_lock_release();
        } else {
            uninstall_run(existing_install_dir, 0);
            EXPECT_EQ(uninstall_outcome, UninstallIncomplete);
        }
        EXPECT_EQ(test_read_file(uninstaller),
                  self && held_name == std::string("install.log") ? "the running uninstaller" : installed);
        EXPECT_TRUE(test_entry_exists());
        EXPECT_TRUE(contains(log_lines(folder), uninstaller));
        EXPECT_EQ(folder_names(folder), std::vector<std::string>({SETUP_UNINSTALLER_FILE, "install.log"}));
        CloseHandle(held);

        // A run from the setup's first page finishes it.
        setup_detect_install();
        EXPECT_EQ(std::string(existing_install_dir), folder);
        uninstall_run(existing_install_dir, 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_EQ(platform_presence(folder.c_str()), PlatformGone);
        EXPECT_FALSE(test_entry_exists());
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
    EXPECT_EQ(platform_presence(folder.c_str()), PlatformGone);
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

// Remove in uninstall mode: where the uninstaller could not be copied to the
// temporary folder nothing is changed and the page is told so; beside it,
// the folder given to the copy is removed.
TEST_F(UninstallRun, RemoveWithoutTheCopyChangesNothing)
{
    const int32_t saved_mode = uninstall_mode;
    const int32_t saved_page = setup_page;
    uninstall_mode = 1;
    for (int failed = 1; failed >= 0; failed--) {
        SCOPED_TRACE(failed ? "the copy failed" : "the copy runs");
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        std::vector<std::string> files;
        for (const std::string& path : layout_files(folder))
            files.push_back(test_read_file(path));
        handoff_failed = failed;
        snprintf(handoff_folder, sizeof handoff_folder, "%s", folder.c_str());
        setup_do_action(ActionRemove);
        ASSERT_TRUE(test_join_removal());
        EXPECT_EQ(setup_page, PageRemoved);
        EXPECT_EQ(std::string(uninstall_outcome_folder), folder);
        if (failed) {
            EXPECT_EQ(uninstall_outcome, UninstallNoCopy);
            std::vector<std::string> now;
            for (const std::string& path : layout_files(folder))
                now.push_back(test_read_file(path));
            EXPECT_TRUE(now == files) << "a file changed";
            EXPECT_TRUE(test_entry_exists());
            EXPECT_TRUE(test_file_exists(desktop_link));
        } else {
            EXPECT_EQ(uninstall_outcome, UninstallRemoved);
            EXPECT_EQ(platform_presence(folder.c_str()), PlatformGone);
            EXPECT_FALSE(test_entry_exists());
        }
    }
    handoff_failed = 0;
    handoff_folder[0] = 0;
    uninstall_mode = saved_mode;
    setup_page = saved_page;
}
