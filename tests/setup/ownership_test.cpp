// Names that were ours once: a temporary name is the install's only until
// its file has been moved over its name, a shortcut only while it starts
// the game program as the install writes it, the uninstaller only while the
// log lists it, and a take-back takes only what its own run made. Beside
// each crafted case stands the honest one it must not change.
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "install_util.h"
#include "shortcut_util.h"

using Ownership = InstallFixture;

namespace {

// The temporary name number k of the file path.
std::string temp_of(const std::string& path, int k = 0)
{
    char temp[1520];
    EXPECT_TRUE(setup_temp_path(path.c_str(), k, temp, sizeof temp));
    return temp;
}

// The log of a run fails from one of its writes on, as on a disk that
// fills: the writes are counted from the line that logs first.
struct LogFailure {
    std::string first;   // the line the count starts at
    std::string scratch; // a file for test_fail_writes
    int fail_at;         // the write that fails first, 0 for first itself
    int count;           // -1 until first is logged
    bool failed;         // the log's writes fail now
};
LogFailure log_failure;

void log_failure_hook(const char* what, const char* path)
{
    if (strcmp(what, "log") != 0 || (log_failure.count < 0 && log_failure.first != path))
        return;
    if (++log_failure.count == log_failure.fail_at && !log_failure.failed)
        log_failure.failed = test_fail_writes(install_job.log, log_failure.scratch);
}

} // namespace

TEST_F(Ownership, WhatThePlayerPutsAtATemporaryNameLaterIsTheirs)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    // The player's files at the first temporary name of every file and of
    // the desktop shortcut, after the install that used those names.
    std::vector<std::string> theirs;
    for (const std::string& file : layout_files(folder))
        theirs.push_back(temp_of(file));
    theirs.push_back(temp_of(desktop_link));
    for (const std::string& path : theirs)
        ASSERT_TRUE(test_write_file(path, "the player's " + path));

    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
    for (const std::string& path : theirs)
        EXPECT_EQ(test_read_file(path), "the player's " + path) << "a reinstall took it";
    EXPECT_TRUE(temps_ours(folder).empty());
    // The honest reinstall beside it wrote every file whole, under the next
    // temporary names.
    EXPECT_EQ(ours_shortcut_starts(desktop_link.c_str(), folder.c_str()), 1);
    for (const std::string& file : layout_files(folder))
        EXPECT_EQ(platform_presence(temp_of(file, 1).c_str()), PlatformGone) << file;

    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    for (const std::string& path : theirs)
        EXPECT_EQ(test_read_file(path), "the player's " + path) << "the removal took it";
    for (const std::string& file : layout_files(folder))
        EXPECT_FALSE(test_file_exists(file)) << file;
    EXPECT_FALSE(test_file_exists(desktop_link));
    EXPECT_FALSE(test_entry_exists());
    for (const std::string& path : theirs) // the desktop is the real one on Windows
        platform_delete_file(path.c_str());
}

// The log is written anew under a temporary name of its own: one that the
// log still calls ours is what a run killed before its move left, and the
// removal deletes it; one whose done line follows, or that another
// folder's name, is the player's.
TEST_F(Ownership, ATemporaryNameOfTheLogIsOursOnlyWhileTheLogSaysSo)
{
    const std::string other = scratch.folder("Other");
    const std::string log_path = test_join(folder, SETUP_LOG_FILE);
    for (int crafted = 0; crafted < 2; crafted++) {
        SCOPED_TRACE(crafted ? "leftovers named in the log" : "the honest install");
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        std::vector<std::string> ours, theirs;
        if (crafted) {
            ours = {temp_of(log_path), temp_of(log_path, 2)};
            theirs = {temp_of(log_path, 1), temp_of(test_join(other, SETUP_LOG_FILE))};
            std::vector<std::string> lines = ours;
            lines.push_back(theirs[0]);
            lines.push_back(INSTALL_LOG_DONE + theirs[0]);
            lines.push_back(theirs[1]);
            std::string log = test_read_file(log_path);
            ASSERT_TRUE(test_write_file(log_path, log + test_text_lines(lines)));
            for (const std::string& path : ours)
                ASSERT_TRUE(test_write_file(path, "a log cut short"));
            for (const std::string& path : theirs)
                ASSERT_TRUE(test_write_file(path, "the player's"));
        }
        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        for (const std::string& path : ours)
            EXPECT_EQ(platform_presence(path.c_str()), PlatformGone) << path;
        for (const std::string& path : theirs)
            EXPECT_EQ(test_read_file(path), "the player's") << path;
        EXPECT_EQ(folder_names(folder),
                  crafted ? std::vector<std::string>({SETUP_LOG_FILE ".new2"}) : std::vector<std::string>());
        EXPECT_FALSE(test_entry_exists());
        for (const std::string& path : theirs)
            platform_delete_file(path.c_str());
        platform_remove_folder(folder.c_str());
    }
}

// A temporary name that the log calls ours (a run killed after it wrote the
// desktop shortcut's temporary file) is deleted when the log is written
// anew; one that cannot be deleted stays listed there, and the next install
// clears it once it can.
TEST_F(Ownership, ALeftoverThatCannotBeDeletedStaysListedInTheLogWrittenAnew)
{
    const std::string leftover = temp_of(desktop_link);
    const std::string log_path = test_join(folder, SETUP_LOG_FILE);
    for (int blocked = 0; blocked < 2; blocked++) {
        SCOPED_TRACE(blocked ? "it cannot be deleted" : "the honest case: it is deleted");
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        const std::string whole = test_read_file(log_path);
        ASSERT_TRUE(test_write_file(log_path, whole + test_text_lines({leftover})));
        ASSERT_TRUE(test_write_file(leftover, "a shortcut cut short"));
        {
#ifdef _WIN32
            HANDLE held = INVALID_HANDLE_VALUE;
            if (blocked) {
                held = CreateFileW(std::filesystem::u8path(leftover).wstring().c_str(), GENERIC_READ,
                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                ASSERT_NE(held, INVALID_HANDLE_VALUE);
            }
            run_install(folder);
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
#else
            // The desktop folder made read-only: nothing in it can go.
            const std::string desktop = test_join(root, "desktop");
            PermissionsApply apply;
            if (blocked && (!apply.active || chmod(desktop.c_str(), 0555) != 0))
                GTEST_SKIP() << "a file cannot be kept from deletion here";
            run_install(folder);
            chmod(desktop.c_str(), 0755);
#endif
        }
        ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        std::vector<std::string> expected = expected_log(folder, 1, 1);
        if (blocked)
            expected.push_back(leftover);
        EXPECT_EQ(test_read_file(log_path), test_text_lines(expected));
        EXPECT_EQ(platform_presence(leftover.c_str()), blocked ? PlatformPresent : PlatformGone);

        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        EXPECT_EQ(test_read_file(log_path), whole);
        EXPECT_EQ(platform_presence(leftover.c_str()), PlatformGone);
        EXPECT_EQ(ours_shortcut_starts(desktop_link.c_str(), folder.c_str()), 1);
    }
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
}

TEST_F(Ownership, AShortcutWithArgumentsOfThePlayersIsTheirs)
{
    struct Case {
        const char* what;
        const char* arguments; // null: the install's own shortcut, made again
        int result;            // of the reinstall's desktop shortcut
    };
    const Case cases[] = {
        {"the player's, with arguments and a name of their own", "--fullscreen", ShortcutKept},
        {"the install's own", nullptr, ShortcutMade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        const std::string game = test_join(folder, SETUP_GAME_FILE);
        if (c.arguments) {
            ASSERT_TRUE(platform_delete_file(desktop_link.c_str()));
            ASSERT_TRUE(test_make_shortcut_with_arguments(desktop_link, game, c.arguments));
        }
        const std::string before = test_read_file(desktop_link);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        EXPECT_EQ(install_job.desktop_result, c.result);
        if (c.arguments) {
            EXPECT_EQ(test_read_file(desktop_link), before) << "written over";
        }
        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_EQ(test_file_exists(desktop_link), c.arguments != nullptr);
        EXPECT_FALSE(test_file_exists(menu_link));
        platform_delete_file(desktop_link.c_str());
    }
}

// At a shortcut's name the install's log lists, whatever is no shortcut
// starting the game program is the player's: a reinstall keeps it and says
// so, and the removal leaves it. Beside them, the install's own shortcut,
// also as the player's tools save it again, is replaced and removed.
TEST_F(Ownership, WhatThePlayerPutsAtAShortcutsNameIsTheirs)
{
    for (const PlayerShortcutFile& kind : test_player_shortcut_files()) {
        SCOPED_TRACE(kind.what);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        ASSERT_TRUE(platform_delete_file(desktop_link.c_str()));
        ASSERT_TRUE(kind.make(desktop_link));
        const std::string theirs = test_read_file(desktop_link);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        EXPECT_EQ(install_job.desktop_result, kind.shortcut ? ShortcutKept : ShortcutKeptOther);
        EXPECT_EQ(install_job.menu_result, ShortcutMade);
        EXPECT_EQ(test_read_file(desktop_link), theirs) << "written over";
        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_EQ(test_read_file(desktop_link), theirs) << "deleted";
        EXPECT_FALSE(test_file_exists(menu_link));
        platform_delete_file(desktop_link.c_str());
    }
    for (int resaved = 0; resaved < 2; resaved++) {
        SCOPED_TRACE(resaved ? "the install's own, saved again by the player's tools" : "the install's own");
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        if (resaved && !test_resave_shortcut(desktop_link)) {
            platform_delete_file(desktop_link.c_str());
            continue; // no such form here
        }
        EXPECT_EQ(ours_shortcut_starts(desktop_link.c_str(), folder.c_str()), 1);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        EXPECT_EQ(install_job.desktop_result, ShortcutMade);
        if (resaved) {
            ASSERT_TRUE(test_resave_shortcut(desktop_link));
        }
        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_FALSE(test_file_exists(desktop_link)) << "left";
    }
}

// A log may name any file as a shortcut's place: only a file under the
// shortcut's own name (or its temporary names) in a log of ours counts,
// and only a shortcut that starts the game program there is deleted.
TEST_F(Ownership, OnlyTheShortcutsOwnNameCountsAsAShortcutsPlace)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::string game = test_join(folder, SETUP_GAME_FILE);
    const std::string others = test_join(root, "others");
    ASSERT_TRUE(platform_make_folder(others.c_str()));
    // Shortcuts to this install's game program and plain files, under
    // names that are not the shortcut's, each logged as a place.
    std::vector<std::string> named;
    for (const char* name : {"Quillbrook" PLATFORM_LINK ".bak", "notes.txt", "Quillbrook.txt",
                             "Game" PLATFORM_LINK, "Quillbrook" PLATFORM_LINK ".old"}) {
        const std::string path = test_join(others, name);
        ASSERT_EQ(platform_make_shortcut(path.c_str(), game.c_str(), folder.c_str(), "Q"), 1);
        named.push_back(path);
    }
    const std::string log_path = test_join(folder, SETUP_LOG_FILE);
    std::string log = test_read_file(log_path);
    for (const std::string& path : named)
        log += path + INSTALL_LOG_LINE_END + "done " + path + INSTALL_LOG_LINE_END;
    ASSERT_TRUE(test_write_file(log_path, log));
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    for (const std::string& path : named)
        EXPECT_TRUE(test_file_exists(path)) << path;
    EXPECT_FALSE(test_file_exists(desktop_link)) << "the install's own went";
}

TEST_F(Ownership, TheUninstallerGoesOnlyWhenTheLogListsIt)
{
    for (int listed = 0; listed <= 1; listed++) {
        SCOPED_TRACE(listed ? "listed" : "a log edited by hand, without it");
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        const std::string uninstaller = test_join(folder, SETUP_UNINSTALLER_FILE);
        if (!listed) {
            std::vector<std::string> kept;
            for (const std::string& line : log_lines(folder))
                if (line.find(SETUP_UNINSTALLER_FILE) == std::string::npos)
                    kept.push_back(line);
            ASSERT_TRUE(test_write_file(test_join(folder, SETUP_LOG_FILE), test_text_lines(kept)));
            ASSERT_TRUE(test_write_file(uninstaller, "the player's own"));
        }
        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_EQ(folder_names(folder),
                  listed ? std::vector<std::string>() : std::vector<std::string>({SETUP_UNINSTALLER_FILE}));
        EXPECT_FALSE(test_entry_exists());
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
    }
}

TEST_F(Ownership, ARemovalReadsEveryLineHoweverManySpellOneFile)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    std::vector<std::string> lines;
    for (int i = 2; i < 70; i++)
        lines.push_back(folder + std::string((size_t)i, PLATFORM_SEP[0]) + SETUP_GAME_FILE);
    for (const std::string& line : log_lines(folder))
        lines.push_back(line);
    ASSERT_TRUE(test_write_file(test_join(folder, SETUP_LOG_FILE), test_text_lines(lines)));
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_FALSE(platform_is_folder(folder.c_str())) << testing::PrintToString(folder_names(folder));
}

TEST_F(Ownership, ATakeBackTakesOnlyWhatItsRunMade)
{
    struct Case {
        const char* what;
        bool log;      // the folder holds an empty install.log of the player's
        bool existed;  // the folder was there
    };
    const Case cases[] = {
        {"an empty install.log of the player's", true, true},
        {"a folder of the player's, empty", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
        if (c.existed) {
            ASSERT_TRUE(test_make_folders(folder));
        }
        if (c.log) {
            ASSERT_TRUE(test_write_file(test_join(folder, SETUP_LOG_FILE), ""));
        }
        // The README cannot be written: every temporary name is taken.
        const std::string readme = test_join(folder, SETUP_README_FILE);
        for (int k = 0; c.existed && k < SETUP_TEMP_NAMES; k++)
            ASSERT_TRUE(platform_make_folder(temp_of(readme, k).c_str()));
        run_install(folder);
        EXPECT_EQ(install_job.status.load(), c.existed ? InstallFailed : InstallDone);
        if (!c.existed)
            continue;
        std::vector<std::string> left = folder_names(folder);
        std::vector<std::string> expected;
        for (int k = 0; k < SETUP_TEMP_NAMES; k++)
            expected.push_back(temp_of(SETUP_README_FILE, k));
        if (c.log)
            expected.push_back(SETUP_LOG_FILE);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        if (c.log) {
            EXPECT_EQ(test_read_file(test_join(folder, SETUP_LOG_FILE)), "") << "as it was";
        }
        EXPECT_FALSE(test_entry_exists());
    }
}

// Install A has both shortcuts and the entry; install B into another folder
// then finds the disk full at one of its log's writes from the desktop
// shortcut's line on. B is whole once its files are, so nothing is taken
// back: a shortcut or the entry that B could not log is A's as it was, and
// the done page says it was not made; what B made before is B's. The round
// whose log never fails is the honest one: B ends whole with its shortcuts
// and entry.
TEST_F(Ownership, AWholeInstallWhoseLogFailsLeavesWhatItDidNotMake)
{
    const std::string a = test_join(scratch.folder("A"), SETUP_TITLE);
    const std::string b = test_join(scratch.folder("B"), SETUP_TITLE);
    char staging[1300];
    const bool staged = platform_key_staging_path(QLBK_UNINSTALL_KEY, staging, sizeof staging);
    // From the desktop shortcut's line on: each shortcut's temporary name,
    // the shortcut, the temporary name done with (the shortcut is in place
    // by then); the entry's staging name and its done line (POSIX).
    const int desktop_in_place = 2, menu_in_place = 5, entry_in_place = staged ? 7 : 0;
    int fail_at = 0;
    for (;; fail_at++) {
        SCOPED_TRACE("the log's write " + std::to_string(fail_at) + " from the desktop shortcut's fails");
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(b), ignored);
        run_install(a);
        ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        const std::string a_desktop = test_read_file(desktop_link);
        const std::string a_menu = test_read_file(menu_link);
        std::string location;
        ASSERT_TRUE(test_entry_text("InstallLocation", &location));
        ASSERT_EQ(location, a);

        log_failure = {desktop_link + ".new", test_join(root, "full"), fail_at, -1, false};
        platform_change_hook = log_failure_hook;
        run_install(b);
        platform_change_hook = nullptr;
        const bool honest = !log_failure.failed;

        ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        static OursLog log;
        ours_read_log(b.c_str(), &log);
        EXPECT_EQ(log.state, OursLogOurs);
        for (int i = 0; i < SETUP_LAYOUT_FILES; i++) {
            EXPECT_EQ(log.listed[i], 1) << setup_layout_names[i];
            EXPECT_TRUE(test_file_exists(test_join(b, setup_layout_names[i])));
        }
        ours_log_release(&log);
        const struct {
            const std::string& path;
            int32_t result;
            const std::string& before;
            int in_place;
        } links[] = {{desktop_link, install_job.desktop_result, a_desktop, desktop_in_place},
                     {menu_link, install_job.menu_result, a_menu, menu_in_place}};
        for (const auto& link : links) {
            const bool made = honest || fail_at >= link.in_place;
            EXPECT_EQ(link.result, made ? ShortcutMade : ShortcutFailed) << link.path;
            EXPECT_EQ(ours_shortcut_starts(link.path.c_str(), (made ? b : a).c_str()), 1) << link.path;
            if (!made) {
                EXPECT_EQ(test_read_file(link.path), link.before) << link.path << " is not A's as it was";
            }
            EXPECT_EQ(platform_presence(temp_of(link.path).c_str()), PlatformGone) << link.path;
        }
        const bool written = honest || fail_at >= entry_in_place;
        EXPECT_EQ(install_job.entry_result, written ? EntryWritten : EntryFailed);
        EXPECT_TRUE(test_entry_text("DisplayIcon", &location)) << "the entry is whole";
        EXPECT_TRUE(test_entry_text("InstallLocation", &location));
        EXPECT_EQ(location, written ? b : a);
        if (staged) {
            EXPECT_EQ(platform_presence(staging), PlatformGone);
        }

        // B's removal takes B and leaves what is A's.
        uninstall_run(b.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        for (const auto& link : links)
            EXPECT_EQ(test_file_exists(link.path), link.result == ShortcutFailed) << link.path;
        if (HasFailure() || honest)
            break;
    }
    EXPECT_GT(fail_at, entry_in_place) << "not every write was made to fail";
    uninstall_run(a.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
}

TEST_F(Ownership, AnEntryCutShortBeforeItsLocationStillNamesItsFolder)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    // The entry as a write of its values one by one leaves it when it is
    // cut short before InstallLocation (the registry keeps each value).
    platform_key_delete(QLBK_UNINSTALL_KEY);
    PlatformKey key;
    ASSERT_TRUE(platform_key_open(QLBK_UNINSTALL_KEY, 1, &key));
    platform_key_set_text(&key, "DisplayName", "Quillbrook (native PC edition)");
    platform_key_set_text(&key, "DisplayIcon", test_join(folder, SETUP_GAME_FILE).c_str());
    platform_key_set_text(&key, "UninstallString",
                          ("\"" + test_join(folder, SETUP_UNINSTALLER_FILE) + "\" /uninstall").c_str());
    ASSERT_TRUE(platform_key_commit(&key));
    platform_key_close(&key);
    setup_detect_install();
    EXPECT_EQ(std::string(existing_install_dir), folder);
    EXPECT_EQ(install_found, 1);
    uninstall_run(existing_install_dir, 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_FALSE(test_entry_exists());
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
}

#ifndef _WIN32
// POSIX only: a user's own registry cannot be made unwritable from a test.
TEST_F(Ownership, AnEntryThatCannotBeWrittenIsToldAndTheFolderStillRemovesItself)
{
    // A file in the way of the entry's folder in the store: no key can be
    // written below it (the store itself, which holds the setup lock, is
    // fine).
    const std::string store = test_join(test_join(test_join(root, "data"), "qlbk-registry"), "Software");
    std::error_code ignored;
    std::filesystem::remove_all(store, ignored);
    ASSERT_TRUE(platform_make_folder(test_join(test_join(root, "data"), "qlbk-registry").c_str()) ||
                platform_is_folder(test_join(test_join(root, "data"), "qlbk-registry").c_str()));
    ASSERT_TRUE(test_write_file(store, "in the way"));
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
    EXPECT_EQ(install_job.entry_result, EntryFailed);
    EXPECT_FALSE(test_entry_exists());
    EXPECT_TRUE(test_file_exists(test_join(folder, SETUP_UNINSTALLER_FILE)));
    // As the done page says: the folder's uninstaller removes it all.
    const std::string own = test_join(folder, SETUP_UNINSTALLER_FILE);
    EXPECT_EQ(uninstall_remove(folder.c_str(), own.c_str(), 1), UninstallRemoved);
    EXPECT_FALSE(test_file_exists(desktop_link));
    EXPECT_FALSE(test_file_exists(menu_link));
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
    platform_delete_file(store.c_str());
}
#endif
