// The install worker: folders, the files it writes, the install log, the
// shortcuts, the uninstall entry and its failures.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <set>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "assets.h"
#include "install_util.h"

using InstallWorker = InstallFixture;

namespace {

std::string bytes_of(const void* data, size_t size)
{
    return std::string((const char*)data, size);
}

#ifdef __linux__
// Program units (16 KB) for an image larger than the game program.
int image_units_beyond_the_game()
{
    return (int)(game_program_size / 16384 + 8);
}
#endif

} // namespace

TEST_F(InstallWorker, FullInstallWritesLayoutLogAndEntry)
{
    ASSERT_FALSE(platform_is_folder(test_join(root, "Games").c_str()));
    run_install(folder);

    EXPECT_EQ(install_job.status.load(), InstallDone);
    EXPECT_EQ(install_job.progress.load(), 1.0f);
    EXPECT_STREQ(install_job.error_text, "");
    EXPECT_EQ(install_job.log, nullptr);
    char status[300];
    install_get_status_text(status, sizeof status);
    EXPECT_STREQ(status, "Adding shortcuts");

    // The two missing folders were made in turn.
    EXPECT_TRUE(platform_is_folder(folder.c_str()));

    // Every file byte for byte.
    std::string bytes;
    ASSERT_TRUE(test_read_file(test_join(folder, SETUP_GAME_FILE), &bytes));
    EXPECT_EQ(bytes.size(), (size_t)game_program_size);
    EXPECT_TRUE(bytes == bytes_of(game_program_image, game_program_size));
    ASSERT_TRUE(test_read_file(test_join(folder, "README.txt"), &bytes));
    EXPECT_EQ(bytes, bytes_of(readme_text, README_TEXT_BYTES));
    ASSERT_TRUE(test_read_file(test_join(folder, QLBK_CART_FILE), &bytes));
    EXPECT_EQ(bytes, bytes_of(image.data(), image.size()));
    char self_path[1024];
    ASSERT_TRUE(platform_module_path(self_path, sizeof self_path));
    std::string self_bytes;
    ASSERT_TRUE(test_read_file(self_path, &self_bytes));
    ASSERT_TRUE(test_read_file(test_join(folder, SETUP_UNINSTALLER_FILE), &bytes));
    EXPECT_TRUE(bytes == self_bytes) << "the uninstaller is not a copy of the running program";

    // The log: each file's temporary name, the file, and the temporary name
    // done with, in the order written, with the system's line ends; never
    // itself. No temporary file is left.
    std::vector<std::string> expected = expected_log(folder, 1, 1);
    ASSERT_TRUE(contains(expected, desktop_link) && contains(expected, menu_link))
        << "a known folder is missing";
    ASSERT_TRUE(test_read_file(test_join(folder, "install.log"), &bytes));
    EXPECT_EQ(bytes, test_text_lines(expected));
    for (const std::string& path : layout_files(folder))
        EXPECT_EQ(platform_presence((path + ".new").c_str()), PlatformGone) << path;
    EXPECT_TRUE(test_file_exists(desktop_link));
    EXPECT_TRUE(test_file_exists(menu_link));
    EXPECT_EQ(install_job.desktop_result, ShortcutMade);
    EXPECT_EQ(install_job.menu_result, ShortcutMade);

    // The entry's text values.
    struct TextValue {
        const char* name;
        std::string value;
    };
    const TextValue texts[] = {
        {"DisplayName", "Quillbrook (native PC edition)"},
        {"DisplayIcon", test_join(folder, SETUP_GAME_FILE)},
        {"UninstallString", "\"" + test_join(folder, SETUP_UNINSTALLER_FILE) + "\" /uninstall"},
        {"InstallLocation", folder},
        {"Publisher", "Personal native recompile"},
        {"DisplayVersion", "1.0"},
    };
    for (const TextValue& t : texts) {
        std::string value;
        EXPECT_TRUE(test_entry_text(t.name, &value)) << t.name;
        EXPECT_EQ(value, t.value) << t.name;
    }
    // The numbers are not text values.
    for (const char* name : {"NoModify", "NoRepair", "EstimatedSize"}) {
        std::string value;
        EXPECT_FALSE(test_entry_text(name, &value)) << name << " reads as text: " << value;
    }
    EXPECT_EQ(test_entry_number("NoModify"), 1);
    EXPECT_EQ(test_entry_number("NoRepair"), 1);
    EXPECT_EQ(test_entry_number("EstimatedSize"), (int64_t)(game_program_size / 1024 + 400));
    EXPECT_GE(test_entry_number("EstimatedSize"), 400);
    EXPECT_EQ(test_entry_number("DisplayName"), -1); // a text, not a number
#ifndef _WIN32
    const std::vector<std::string> order = {
        "DisplayName", "DisplayIcon", "UninstallString", "InstallLocation", "Publisher",
        "DisplayVersion", "NoModify", "NoRepair", "EstimatedSize"};
    EXPECT_EQ(test_entry_value_names(), order);
#endif
}

TEST_F(InstallWorker, ShortcutOptionsDecideTheLinksAndLogLines)
{
    struct Case {
        int desktop, menu;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "desktop " << c.desktop << " menu " << c.menu);
        platform_delete_file(desktop_link.c_str());
        platform_delete_file(menu_link.c_str());
        platform_key_delete(QLBK_UNINSTALL_KEY);
        desktop_shortcut = c.desktop;
        start_menu_shortcut = c.menu;
        const std::string target = folder + std::to_string(c.desktop) + std::to_string(c.menu);
        run_install(target);
        EXPECT_EQ(install_job.status.load(), InstallDone);
        EXPECT_EQ(log_lines(target), expected_log(target, c.desktop, c.menu));
        std::vector<std::string> paths = layout_files(target);
        if (c.desktop)
            paths.push_back(desktop_link);
        if (c.menu)
            paths.push_back(menu_link);
        EXPECT_EQ(path_lines(target), paths);
        EXPECT_EQ(test_file_exists(desktop_link), c.desktop);
        EXPECT_EQ(test_file_exists(menu_link), c.menu);
        EXPECT_EQ(install_job.desktop_result, c.desktop ? ShortcutMade : ShortcutNotAsked);
        EXPECT_EQ(install_job.menu_result, c.menu ? ShortcutMade : ShortcutNotAsked);
        // The entry is written whatever the options.
        std::string location;
        EXPECT_TRUE(test_entry_text("InstallLocation", &location));
        EXPECT_EQ(location, target);
    }
}

TEST_F(InstallWorker, ReinstallReplacesFilesAndKeepsTheEarlierLines)
{
    // The first install without the start menu's shortcut; the second with
    // it appends its line.
    start_menu_shortcut = 0;
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    ASSERT_EQ(log_lines(folder), expected_log(folder, 1, 0));
    start_menu_shortcut = 1;
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    std::vector<std::string> paths = layout_files(folder);
    paths.push_back(desktop_link);
    paths.push_back(menu_link);
    EXPECT_EQ(path_lines(folder), paths);
    EXPECT_TRUE(temps_ours(folder).empty());

    // Spoil the files, then install again without shortcuts.
    for (const std::string& path : layout_files(folder))
        ASSERT_TRUE(test_write_file(path, "stale"));
    desktop_shortcut = 0;
    start_menu_shortcut = 0;
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;

    // The log already listed everything: it lists it as it did, and no
    // temporary name is ours. The earlier shortcuts stay on disk, and so they
    // stay listed, once.
    EXPECT_EQ(path_lines(folder), paths);
    EXPECT_TRUE(temps_ours(folder).empty());
    EXPECT_TRUE(test_file_exists(desktop_link));
    EXPECT_TRUE(test_file_exists(menu_link));
    std::string bytes;
    ASSERT_TRUE(test_read_file(test_join(folder, SETUP_GAME_FILE), &bytes));
    EXPECT_TRUE(bytes == bytes_of(game_program_image, game_program_size));
    ASSERT_TRUE(test_read_file(test_join(folder, "README.txt"), &bytes));
    EXPECT_EQ(bytes, bytes_of(readme_text, README_TEXT_BYTES));
    ASSERT_TRUE(test_read_file(test_join(folder, QLBK_CART_FILE), &bytes));
    EXPECT_EQ(bytes, bytes_of(image.data(), image.size()));
    ASSERT_TRUE(test_read_file(test_join(folder, SETUP_UNINSTALLER_FILE), &bytes));
    EXPECT_GT(bytes.size(), 5u);

    // A shortcut deleted by hand meanwhile stays listed; one made again is
    // not listed twice.
    ASSERT_TRUE(platform_delete_file(desktop_link.c_str()));
    desktop_shortcut = 1;
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    EXPECT_EQ(path_lines(folder), paths);
    EXPECT_TRUE(temps_ours(folder).empty());
    EXPECT_TRUE(test_file_exists(desktop_link));

    // The removal takes every shortcut an install saved.
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_FALSE(test_file_exists(desktop_link));
    EXPECT_FALSE(test_file_exists(menu_link));
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
}

TEST_F(InstallWorker, AReinstallAppendsToTheLogInItsOwnEncoding)
{
    // The log of an install without shortcuts, saved again by an editor as
    // UTF-16 with CR LF and no line end after its last line.
    desktop_shortcut = 0;
    start_menu_shortcut = 0;
    const std::string target = test_join(test_join(root, "Games"), "Zo\xC3\xAB");
    run_install(target);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    std::string utf16 = "\xFF\xFE";
    const std::vector<std::string> lines = log_lines(target);
    for (size_t i = 0; i < lines.size(); i++) {
        std::string line = lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
        for (size_t k = 0; k < line.size(); k++) {
            unsigned code = (unsigned char)line[k];
            if (code >= 0xC0) {
                code = (code & 0x1F) << 6 | ((unsigned char)line[k + 1] & 0x3F);
                k++;
            }
            utf16 += std::string{(char)code, (char)(code >> 8)};
        }
    }
    ASSERT_TRUE(test_write_file(test_join(target, "install.log"), utf16));

    desktop_shortcut = 1;
    run_install(target);
    ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
    static OursLog log;
    ours_read_log(target.c_str(), &log);
    ASSERT_EQ(log.state, OursLogOurs);
    EXPECT_EQ(log.encoding, LogUtf16Le);
    static InstallLogReader reader;
    const std::string bytes = test_read_file(test_join(target, "install.log"));
    install_log_read_memory(&reader, (const uint8_t*)bytes.data(), bytes.size());
    std::vector<std::string> read;
    char line[INSTALL_LOG_LINE_MAX + 1];
    while (install_log_read_line(&reader, line))
        read.push_back(line);
    // The reinstall's lines after the earlier ones: each file's temporary
    // name and its done line (the files are listed already), the new
    // shortcut, the entry's staging file.
    std::vector<std::string> expected = expected_log(target, 0, 0);
    const std::string done = INSTALL_LOG_DONE;
    for (const std::string& file : layout_files(target)) {
        expected.push_back(file + ".new");
        expected.push_back(done + file + ".new");
    }
    for (const std::string& path : {desktop_link + ".new", desktop_link, done + desktop_link + ".new"})
        expected.push_back(path);
    char staging[1300];
    if (platform_key_staging_path(QLBK_UNINSTALL_KEY, staging, sizeof staging)) {
        expected.push_back(staging);
        expected.push_back(done + staging);
    }
    EXPECT_EQ(read, expected) << "the new lines are appended as lines of their own";
    uninstall_run(target.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_FALSE(test_file_exists(desktop_link));
}

TEST_F(InstallWorker, AFailedReinstallKeepsTheEarlierFilesAndLines)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::vector<std::string> paths = path_lines(folder);
    const std::string game = test_join(folder, SETUP_GAME_FILE);
#ifdef _WIN32
    // The game is running: its program is open and cannot be replaced.
    HANDLE running = CreateFileW(std::filesystem::u8path(game).wstring().c_str(), GENERIC_READ,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
#else
    // A folder in the game program's place cannot be replaced either.
    ASSERT_TRUE(platform_delete_file(game.c_str()));
    ASSERT_TRUE(platform_make_folder(game.c_str()));
#endif
    run_install(folder);
    EXPECT_EQ(install_job.status.load(), InstallFailed);
    EXPECT_STREQ(install_job.error_text, "Can't write " SETUP_GAME_FILE ". Is the game still running?");
    EXPECT_EQ(path_lines(folder), paths);
    EXPECT_TRUE(temps_ours(folder).empty()) << "the temporary name is done with";
    EXPECT_EQ(platform_presence((game + ".new").c_str()), PlatformGone) << "no temporary file left";
    EXPECT_TRUE(test_entry_exists()) << "the earlier install's entry stays";
#ifdef _WIN32
    CloseHandle(running);
    std::string bytes;
    ASSERT_TRUE(test_read_file(game, &bytes));
    EXPECT_TRUE(bytes == bytes_of(game_program_image, game_program_size));
#else
    ASSERT_TRUE(platform_remove_folder(game.c_str()));
#endif

    // The removal afterwards still finds every file of the install.
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    for (const std::string& path : paths)
        EXPECT_FALSE(test_file_exists(path)) << path;
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
    EXPECT_FALSE(test_entry_exists());
}

TEST_F(InstallWorker, AFolderHoldingWhatARemovalWouldTakeIsRefused)
{
    const std::string refused =
        "This folder already holds other files. Choose an empty folder for " SETUP_TITLE ".";
    struct Case {
        const char* what;
        std::vector<std::string> names;  // files already in the folder
        std::vector<std::string> listed; // of them, the ones a log of ours lists ("" alone: an empty log)
        std::string log;                 // another program's log ("" for none)
        int registered;                  // the entry names the folder
        const char* error;               // null: installs
    };
    const Case cases[] = {
        {"the player's own image, README and settings",
         {QLBK_CART_FILE, "README.txt", QLBK_SETTINGS_FILE}, {}, "", 0, refused.c_str()},
        {"a foreign game program", {SETUP_GAME_FILE}, {}, "", 0, refused.c_str()},
        {"a foreign uninstaller beside a log of ours", {SETUP_UNINSTALLER_FILE, "README.txt"},
         {"README.txt"}, "", 0, refused.c_str()},
        {"the player's own install.log", {"notes.txt"}, {}, "my own notes\n", 0, refused.c_str()},
        {"another program's log listing its manual", {"Manual.pdf"}, {}, "Manual.pdf", 0,
         refused.c_str()},
        {"a save of the sibling game", {"CMOS.GRN"}, {}, "", 0, refused.c_str()},
        {"the sibling game's settings", {"grnnative.ini"}, {}, "", 0, refused.c_str()},
        {"the sibling game's log", {"grnnative.log", "notes.txt"}, {}, "", 0, refused.c_str()},
        // The entry makes a folder ours for the entry and the shortcuts only:
        // the player's folder made again at the registered path is theirs.
        {"the player's files at the registered folder", {SETUP_GAME_FILE, QLBK_CART_FILE, "README.txt"},
         {}, "", 1, refused.c_str()},
        {"only the game's settings", {QLBK_SETTINGS_FILE}, {}, "", 0, nullptr},
        {"other names only", {"notes.txt", "shot_0001.ppm"}, {}, "", 0, nullptr},
        {"an empty log", {}, {""}, "", 0, nullptr},
        {"an earlier install whose log lists them", {SETUP_GAME_FILE, "README.txt"},
         {SETUP_GAME_FILE, "README.txt"}, "", 0, nullptr},
        {"an earlier install of ours beside the sibling game's files", {SETUP_GAME_FILE, "CMOS.GRN"},
         {SETUP_GAME_FILE}, "", 0, nullptr},
        {"an empty registered folder", {}, {}, "", 1, nullptr},
        {"an empty folder", {}, {}, "", 0, nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_key_delete(QLBK_UNINSTALL_KEY);
        platform_delete_file(desktop_link.c_str());
        platform_delete_file(menu_link.c_str());
        const std::string target = test_join(scratch.folder("case" + std::to_string(index++)), SETUP_TITLE);
        ASSERT_TRUE(test_make_folders(target));
        for (const std::string& name : c.names)
            ASSERT_TRUE(test_write_file(test_join(target, name), "mine " + name));
        std::string log_bytes;
        if (!c.listed.empty()) {
            std::vector<std::string> lines;
            for (const std::string& name : c.listed)
                if (!name.empty())
                    lines.push_back(test_join(target, name));
            log_bytes = test_text_lines(lines);
        } else if (!c.log.empty()) {
            log_bytes = c.log == "Manual.pdf" ? test_text_lines({test_join(target, c.log)}) : c.log;
        }
        const bool has_log = !c.listed.empty() || !c.log.empty();
        if (has_log) {
            ASSERT_TRUE(test_write_file(test_join(target, "install.log"), log_bytes));
        }
        if (c.registered) {
            PlatformKey key;
            ASSERT_TRUE(platform_key_open(QLBK_UNINSTALL_KEY, 1, &key));
            EXPECT_TRUE(platform_key_set_text(&key, "InstallLocation", target.c_str()));
            EXPECT_TRUE(platform_key_commit(&key));
            platform_key_close(&key);
        }

        run_install(target);
        if (c.error) {
            EXPECT_EQ(install_job.status.load(), InstallFailed);
            EXPECT_STREQ(install_job.error_text, c.error);
            // Nothing written: the files as they were, the log as it was, no
            // entry or link.
            for (const std::string& name : c.names)
                EXPECT_EQ(test_read_file(test_join(target, name)), "mine " + name) << name;
            EXPECT_EQ(test_read_file(test_join(target, "install.log")), log_bytes);
            EXPECT_EQ(platform_presence(test_join(target, "install.log").c_str()),
                      has_log ? PlatformPresent : PlatformGone);
            EXPECT_EQ(test_entry_exists(), c.registered);
            EXPECT_FALSE(test_file_exists(desktop_link));
            EXPECT_FALSE(test_file_exists(menu_link));
        } else {
            EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
            for (const std::string& path : expected_log(target, 1, 1))
                EXPECT_TRUE(contains(log_lines(target), path)) << path;
            EXPECT_TRUE(test_entry_exists());
        }
        // The game's settings and files of other names are never written over.
        for (const std::string& name : c.names) {
            int index, temp;
            if (ours_name_kind(name.c_str(), &index, &temp) == OursLineNone) {
                EXPECT_EQ(test_read_file(test_join(target, name)), "mine " + name) << name;
            }
        }
    }
}

TEST_F(InstallWorker, TheFolderIsNormalisedBeforeAnythingIsWritten)
{
    const std::string games = test_join(root, "Games");
    const std::string bad =
        "Can't use this folder: its path is missing or too long. Choose another location.";
    struct Case {
        const char* what;
        std::string chosen;
        std::string installed; // "" when the install fails with bad
    };
    std::vector<Case> cases = {
        {"as it is", test_join(games, "LocalA"), test_join(games, "LocalA")},
        {"with a trailing separator", test_join(games, "LocalB") + PLATFORM_SEP, test_join(games, "LocalB")},
        {"with \".\", \"..\" and doubled separators",
         games + PLATFORM_SEP "." PLATFORM_SEP "x" PLATFORM_SEP ".." PLATFORM_SEP PLATFORM_SEP "LocalC",
         test_join(games, "LocalC")},
        {"relative to the current folder", std::string("Games") + PLATFORM_SEP "LocalD",
         test_join(games, "LocalD")},
        {"empty", "", ""},
        {"a root", PLATFORM_SEP, ""},
        {"too long once made absolute", std::string("Games") + PLATFORM_SEP + std::string(1000, 'x'),
         ""},
    };
#ifdef _WIN32
    cases.push_back({"with trailing dots and spaces", test_join(games, "LocalX. ."), test_join(games, "LocalX")});
#endif
    ASSERT_TRUE(test_make_folders(games));
    const std::string previous = test_change_folder(root);
    ASSERT_FALSE(previous.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_key_delete(QLBK_UNINSTALL_KEY);
        run_install(c.chosen);
        EXPECT_STREQ(install_job.folder, c.chosen.c_str()) << "the page keeps what was chosen";
        if (c.installed.empty()) {
            EXPECT_EQ(install_job.status.load(), InstallFailed);
            EXPECT_EQ(std::string(install_job.error_text), bad);
            EXPECT_FALSE(test_entry_exists());
            continue;
        }
        EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        EXPECT_EQ(log_lines(c.installed), expected_log(c.installed, 1, 1));
        std::string location;
        EXPECT_TRUE(test_entry_text("InstallLocation", &location));
        EXPECT_EQ(location, c.installed);
        setup_detect_install();
        EXPECT_EQ(install_found, 1) << "the install is offered again";
        uninstall_run(existing_install_dir, 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_FALSE(platform_is_folder(c.installed.c_str()));
    }
    EXPECT_FALSE(test_change_folder(previous).empty());
}

TEST_F(InstallWorker, FailuresBeforeWritingStopWithTheirText)
{
    struct Case {
        const char* what;
        int blocker; // 1 the parent is a file; 2 no image to install
        const char* error;
        float progress;
    };
    const Case cases[] = {
        {"parent is a file", 1, "Can't create the folder. Try another location.", 0.0f},
        {"no image", 2, "Can't write the ROM file.", 0.25f},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = scratch.folder("case" + std::to_string(index++));
        std::string target = test_join(base, SETUP_TITLE);
        if (c.blocker == 1) {
            ASSERT_TRUE(test_write_file(test_join(base, "parent"), "a file"));
            target = test_join(test_join(base, "parent"), SETUP_TITLE);
        }
        rom_verdict.image = c.blocker == 2 ? nullptr : image.data();
        rom_verdict.image_size = c.blocker == 2 ? 0 : (int32_t)image.size();

        run_install(target);
        EXPECT_EQ(install_job.status.load(), InstallFailed);
        EXPECT_STREQ(install_job.error_text, c.error);
        EXPECT_EQ(install_job.progress.load(), c.progress);
        EXPECT_EQ(install_job.log, nullptr);
        // A new folder: what was written is taken back, the folder too.
        EXPECT_EQ(platform_presence(target.c_str()), PlatformGone);
        EXPECT_EQ(folder_names(base), c.blocker == 1 ? std::vector<std::string>({"parent"})
                                                     : std::vector<std::string>());
        EXPECT_FALSE(test_entry_exists()) << "no entry after a failed install";
        EXPECT_FALSE(test_file_exists(desktop_link));
    }
}

// Every file can fail to be written; here each is kept from being written
// by things in the way of all its temporary names (and, on Linux, by a
// file size limit as a full disk does, in the middle of the file).
TEST_F(InstallWorker, AFailedWriteFailsTheInstallAndLeavesAStateThatCanBeFinished)
{
    struct File {
        const char* name;
        const char* error;
    };
    const File files[] = {
        {SETUP_GAME_FILE, "Can't write " SETUP_GAME_FILE ". Is the game still running?"},
        {SETUP_README_FILE, "Can't write " SETUP_README_FILE "."},
        {QLBK_CART_FILE, "Can't write the ROM file."},
        {SETUP_UNINSTALLER_FILE, "Can't write " SETUP_UNINSTALLER_FILE "."},
    };
    int index = 0;
    for (const File& f : files) {
        for (int earlier = 0; earlier <= 1; earlier++) {
            SCOPED_TRACE(std::string(f.name) + (earlier ? ", over an install of ours" : ", a new folder"));
            platform_key_delete(QLBK_UNINSTALL_KEY);
            platform_delete_file(desktop_link.c_str());
            platform_delete_file(menu_link.c_str());
            const std::string target = test_join(scratch.folder("f" + std::to_string(index++)), SETUP_TITLE);
            std::string earlier_log;
            std::vector<std::string> earlier_bytes;
            if (earlier) {
                run_install(target);
                ASSERT_EQ(install_job.status.load(), InstallDone);
                earlier_log = test_text_lines(path_lines(target));
                for (const std::string& path : layout_files(target))
                    earlier_bytes.push_back(test_read_file(path));
            } else {
                ASSERT_TRUE(test_make_folders(target));
            }
            // Something of the player's at each temporary name.
            const std::string path = test_join(target, f.name);
            for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
                char temp[1400];
                ASSERT_TRUE(setup_temp_path(path.c_str(), k, temp, sizeof temp));
                ASSERT_TRUE(platform_make_folder(temp));
            }

            run_install(target);
            EXPECT_EQ(install_job.status.load(), InstallFailed);
            EXPECT_STREQ(install_job.error_text, f.error);
            if (earlier) {
                // The earlier install as it was: its files whole, its log
                // (no temporary name left ours) and entry, its shortcuts.
                EXPECT_EQ(test_text_lines(path_lines(target)), earlier_log);
                EXPECT_TRUE(temps_ours(target).empty());
                std::vector<std::string> now;
                for (const std::string& p : layout_files(target))
                    now.push_back(test_read_file(p));
                EXPECT_TRUE(now == earlier_bytes);
                EXPECT_TRUE(test_entry_exists());
                EXPECT_TRUE(test_file_exists(desktop_link));
            } else {
                // Taken back: only what the player had is there.
                std::vector<std::string> expected;
                for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
                    char temp[1400];
                    setup_temp_path(f.name, k, temp, sizeof temp);
                    expected.push_back(temp);
                }
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(folder_names(target), expected);
                EXPECT_FALSE(test_entry_exists());
                EXPECT_FALSE(test_file_exists(desktop_link));
                EXPECT_FALSE(test_file_exists(menu_link));
            }
        }
    }
}

#ifdef __linux__
TEST_F(InstallWorker, AWriteThatFailsMidwayFailsTheInstall)
{
    // A disk that fills: a write past the limit fails. The limits fall
    // between the files' sizes, so that each file in turn is the first one
    // too large; a bigger image makes the image the first.
    char self[1024];
    ASSERT_TRUE(platform_module_path(self, sizeof self));
    std::string self_bytes;
    ASSERT_TRUE(test_read_file(self, &self_bytes));
    std::vector<uint8_t> big_image = ines_random_image(image_units_beyond_the_game(), 32, 4, 9);
    ASSERT_GT(big_image.size(), (size_t)game_program_size);
    ASSERT_GT(self_bytes.size(), big_image.size());
    const char* game_error = "Can't write " SETUP_GAME_FILE ". Is the game still running?";
    struct Case {
        const char* what;
        long long limit;
        int big;
        const char* error;
        const char* error_earlier; // over an install of ours
    };
    const Case cases[] = {
        {"the log's first line", 0, 0, "Can't write install.log.", "Can't write install.log."},
        {"the game program", 16384, 0, game_error, game_error},
        {"the image", (long long)game_program_size + 4096, 1, "Can't write the ROM file.",
         "Can't write the ROM file."},
        {"the uninstaller", (long long)big_image.size() + 4096, 1,
         "Can't write " SETUP_UNINSTALLER_FILE ".", "Can't write " SETUP_UNINSTALLER_FILE "."},
    };
    int index = 0;
    for (const Case& c : cases) {
        for (int earlier = 0; earlier <= 1; earlier++) {
            SCOPED_TRACE(std::string(c.what) + (earlier ? ", over an install of ours" : ", a new folder"));
            platform_key_delete(QLBK_UNINSTALL_KEY);
            platform_delete_file(desktop_link.c_str());
            platform_delete_file(menu_link.c_str());
            const std::string base = scratch.folder("m" + std::to_string(index++));
            const std::string target = test_join(test_join(base, "Programs"), SETUP_TITLE);
            std::string earlier_log;
            if (earlier) {
                run_install(target);
                ASSERT_EQ(install_job.status.load(), InstallDone);
                earlier_log = test_text_lines(path_lines(target));
            }
            if (c.big) {
                rom_verdict.image = big_image.data();
                rom_verdict.image_size = (int32_t)big_image.size();
            }
            {
                FileSizeLimit limit(c.limit);
                ASSERT_TRUE(limit.active);
                run_install(target);
            }
            rom_verdict.image = image.data();
            rom_verdict.image_size = (int32_t)image.size();
            EXPECT_EQ(install_job.status.load(), InstallFailed);
            EXPECT_STREQ(install_job.error_text, earlier ? c.error_earlier : c.error);
            if (earlier) {
                // Each file whole: the earlier one, or the new one once it
                // was written whole.
                EXPECT_EQ(test_text_lines(path_lines(target)), earlier_log);
                EXPECT_TRUE(temps_ours(target).empty());
                const std::string cart = test_read_file(test_join(target, QLBK_CART_FILE));
                EXPECT_TRUE(cart == bytes_of(image.data(), image.size()) ||
                            (c.big && cart == bytes_of(big_image.data(), big_image.size())));
                EXPECT_TRUE(test_read_file(test_join(target, SETUP_UNINSTALLER_FILE)) == self_bytes);
                for (const std::string& name : folder_names(target))
                    EXPECT_EQ(name.find(".new"), std::string::npos) << name << " left behind";
                EXPECT_TRUE(test_entry_exists());
            } else {
                // Nothing left, not even the folders the install made.
                EXPECT_EQ(folder_names(base), std::vector<std::string>());
                EXPECT_FALSE(test_entry_exists());
                EXPECT_FALSE(test_file_exists(desktop_link));
            }
        }
    }
}

// A kill at any moment leaves a log that names everything written: a file
// size limit whose signal is not ignored ends the install in the middle of
// a file, as a kill would.
TEST_F(InstallWorker, AKilledInstallLeavesALogThatNamesAllItWrote)
{
    struct Case {
        const char* what;
        long long limit;
    };
    const Case cases[] = {
        {"while the game program is written", 16384},
        {"while the uninstaller is copied", (long long)game_program_size + 4096},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_key_delete(QLBK_UNINSTALL_KEY);
        const std::string target = test_join(scratch.folder("k" + std::to_string(index++)), SETUP_TITLE);
        snprintf(install_job.folder, sizeof install_job.folder, "%s", target.c_str());
        install_prepare(rom_verdict.image, rom_verdict.image_size, 1, 1);
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct rlimit none = {0, 0};
            setrlimit(RLIMIT_CORE, &none);
            signal(SIGXFSZ, SIG_DFL);
            struct rlimit limit = {(rlim_t)c.limit, (rlim_t)c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            install_thread(nullptr);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the install was not cut off";

        // Everything in the folder but the log is in the log.
        const std::vector<std::string> lines = log_lines(target);
        std::vector<std::string> names = folder_names(target);
        ASSERT_GT(names.size(), 1u);
        for (const std::string& name : names) {
            if (name != "install.log") {
                EXPECT_TRUE(contains(lines, test_join(target, name))) << name << " is not in the log";
            }
        }

        // The retry installs; the removal then takes everything.
        run_install(target);
        EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        uninstall_run(target.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_EQ(platform_presence(target.c_str()), PlatformGone);
        EXPECT_FALSE(test_entry_exists());
    }
}

TEST_F(InstallWorker, AFailedReinstallOfThePickedImageLeavesItWhole)
{
    // The player picks the installed image itself, then the write of the
    // new one fails midway.
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::string installed = test_join(folder, QLBK_CART_FILE);
    const std::string picked = test_read_file(installed);
    ASSERT_EQ(picked.size(), image.size());
    std::vector<uint8_t> bigger = ines_random_image(image_units_beyond_the_game(), 32, 4, 5);
    rom_verdict.image = bigger.data();
    rom_verdict.image_size = (int32_t)bigger.size();
    {
        FileSizeLimit limit((long long)game_program_size + 4096);
        ASSERT_TRUE(limit.active);
        run_install(folder);
    }
    EXPECT_EQ(install_job.status.load(), InstallFailed);
    EXPECT_TRUE(test_read_file(installed) == picked) << "the picked image was written over";
    EXPECT_EQ(platform_presence((installed + ".new").c_str()), PlatformGone);
}
#endif

TEST_F(InstallWorker, FilesAreReplacedNeverWrittenThroughALink)
{
    // The player's own image elsewhere, and the installed image made a link
    // to it (a symbolic link, or a second name of the same file).
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::string players = test_join(scratch.folder("Roms"), "mine.nes");
    const std::string installed = test_join(folder, QLBK_CART_FILE);
    for (int kind = 0; kind < 2; kind++) {
        SCOPED_TRACE(kind == 0 ? "a symbolic link" : "a hard link");
        ASSERT_TRUE(test_write_file(players, "the player's own image"));
        ASSERT_TRUE(platform_delete_file(installed.c_str()));
        const bool made = kind == 0 ? test_make_file_link(players, installed) && platform_is_link(installed.c_str())
                                    : test_make_hard_link(players, installed);
        if (!made) {
            platform_delete_file(installed.c_str());
            ASSERT_TRUE(test_write_file(installed, "x"));
            continue; // no such links here
        }
        std::vector<uint8_t> other = ines_random_image(1, 1, 4, 77 + (uint32_t)kind);
        rom_verdict.image = other.data();
        rom_verdict.image_size = (int32_t)other.size();
        run_install(folder);
        EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        EXPECT_EQ(test_read_file(players), "the player's own image");
        EXPECT_TRUE(test_read_file(installed) == bytes_of(other.data(), other.size()));
        EXPECT_EQ(platform_is_link(installed.c_str()), 0);
        EXPECT_EQ(platform_same_file(installed.c_str(), players.c_str()), 0);
    }
}

TEST_F(InstallWorker, WriteFileLogsBeforeItWritesAndReplacesWhole)
{
    const std::string target = scratch.folder("w");
    const std::string log_path = test_join(root, "files.log");
    install_prepare(nullptr, 0, 0, 0);
    install_job.log = platform_fopen(log_path.c_str(), "wb");
    ASSERT_NE(install_job.log, nullptr);

    const std::string long_folder = target + PLATFORM_SEP + std::string(1300, 'x');
    struct Case {
        std::string folder;
        const char* name;
        const void* data;
        int64_t length;
        int expected;
        int logged; // the lines written for it: 0 none, 1 the temporary name and
                    // its done line (nothing made), 2 the file between them
    };
    const char payload[] = "payload bytes";
    ASSERT_TRUE(test_write_file(test_join(target, "old.bin"), "an older file"));
    const Case cases[] = {
        {target, "a.bin", payload, 13, 1, 2},
        {target, "empty.bin", nullptr, 0, 1, 2},
        {target, "old.bin", payload, 4, 1, 2},
        {test_join(root, "missing"), "b.bin", payload, 13, 0, 1}, // no folder to write in
        {long_folder, "c.bin", payload, 13, 0, 0},
        {target, "d.bin", nullptr, 5, 0, 0},
    };
    std::vector<std::string> logged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(install_write_file(c.folder.c_str(), c.name, c.data, c.length), c.expected);
        const std::string path = test_join(c.folder, c.name);
        if (c.logged >= 1)
            logged.push_back(path + ".new");
        if (c.logged >= 2)
            logged.push_back(path);
        if (c.logged >= 1)
            logged.push_back(INSTALL_LOG_DONE + path + ".new");
        if (c.folder != long_folder) {
            EXPECT_EQ(platform_presence((path + ".new").c_str()), PlatformGone) << "left behind";
        }
        if (c.expected) {
            EXPECT_EQ(test_read_file(path),
                      c.data ? std::string((const char*)c.data, (size_t)c.length) : std::string());
        }
    }
    EXPECT_EQ(install_log_failed(), 0);
    fclose(install_job.log);
    install_job.log = nullptr;
    EXPECT_EQ(test_split_lines(test_read_file(log_path)), logged);
    EXPECT_FALSE(test_file_exists(test_join(target, "d.bin")));

    // Without a log the file is still written.
    EXPECT_EQ(install_write_file(target.c_str(), "e.bin", payload, 4), 1);
    EXPECT_EQ(test_read_file(test_join(target, "e.bin")), "payl");
}

TEST_F(InstallWorker, OnItsOwnThreadPublishesStepsWithoutTornTexts)
{
    const std::set<std::string> steps = {"",
                                         "Creating folder",
                                         "Writing " SETUP_GAME_FILE,
                                         "Copying your ROM",
                                         "Adding shortcuts"};
    install_set_status_text("");
    snprintf(install_job.folder, sizeof install_job.folder, "%s", folder.c_str());
    install_prepare(rom_verdict.image, rom_verdict.image_size, desktop_shortcut,
                    start_menu_shortcut);
    SDL_Thread* worker = SDL_CreateThread(install_thread, "install", nullptr);
    ASSERT_NE(worker, nullptr) << SDL_GetError();

    float last = 0.0f;
    int polls = 0;
    for (;;) {
        int32_t status = install_job.status.load();
        float progress = install_job.progress.load();
        char text[300];
        install_get_status_text(text, sizeof text);
        EXPECT_TRUE(steps.count(text)) << "status text \"" << text << "\"";
        EXPECT_GE(progress, last);
        last = progress;
        polls++;
        if (status != InstallRunning)
            break;
        SDL_Delay(1);
    }
    int result = -1;
    SDL_WaitThread(worker, &result);
    EXPECT_EQ(result, 0);
    EXPECT_GT(polls, 0);
    EXPECT_EQ(install_job.status.load(), InstallDone);
    EXPECT_EQ(install_job.progress.load(), 1.0f);
    EXPECT_NE(install_job.status_lock, nullptr);
    EXPECT_EQ(log_lines(folder), expected_log(folder, 1, 1));
}

TEST_F(InstallWorker, StatusTextIsCutToItsBuffers)
{
    std::string long_text(500, 'y');
    install_set_status_text(long_text.c_str());
    char out[400];
    install_get_status_text(out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(299, 'y'));
    char small[8];
    install_get_status_text(small, sizeof small);
    EXPECT_STREQ(small, "yyyyyyy");
}

TEST_F(InstallWorker, ShortcutIsLoggedBeforeItIsSaved)
{
    std::string log_path = test_join(root, "links.log");
    install_prepare(nullptr, 0, 0, 0);
    install_job.log = platform_fopen(log_path.c_str(), "wb");
    ASSERT_NE(install_job.log, nullptr);
    std::string target = test_join(root, SETUP_GAME_FILE);
    ASSERT_TRUE(test_write_file(target, "program"));
    std::string saved = test_join(root, "saved" PLATFORM_LINK);
    std::string unsaved = test_join(test_join(root, "missing"), "unsaved" PLATFORM_LINK);

    EXPECT_EQ(install_make_shortcut(unsaved.c_str(), target.c_str(), root.c_str()), 0);
    EXPECT_EQ(install_make_shortcut(saved.c_str(), target.c_str(), root.c_str()), 1);
    fclose(install_job.log);
    install_job.log = nullptr;

    // Each written as files are: under a logged temporary name, the
    // shortcut logged before it is moved over its name. The one that could
    // not be made leaves only its temporary name, done with.
    EXPECT_TRUE(test_file_exists(saved));
    EXPECT_FALSE(test_file_exists(unsaved));
    EXPECT_FALSE(test_file_exists(saved + ".new"));
    const std::string done = INSTALL_LOG_DONE;
    EXPECT_EQ(test_split_lines(test_read_file(log_path)),
              std::vector<std::string>({unsaved + ".new", done + unsaved + ".new", saved + ".new",
                                        saved, done + saved + ".new"}));
}

TEST_F(InstallWorker, OnlyShortcutsOfAnInstallOfOursAreReplaced)
{
    const std::string emulator = test_join(scratch.folder("Emulator"), "emulator" PLATFORM_EXE);
    ASSERT_TRUE(test_write_file(emulator, "another program"));
    const std::string first = test_join(scratch.folder("First"), SETUP_TITLE);
    struct Case {
        const char* what;
        std::string desktop_target; // what the desktop shortcut starts before ("" none)
        int result;
    };
    const Case cases[] = {
        {"no shortcut there", "", ShortcutMade},
        {"the player's own, starting their emulator", emulator, ShortcutKept},
        {"one of another install of ours", test_join(first, SETUP_GAME_FILE), ShortcutMade},
        {"one of the registered install, whose folder is gone",
         test_join(test_join(root, "Gone"), SETUP_GAME_FILE), ShortcutMade},
        {"one of this folder's earlier install", test_join(folder, SETUP_GAME_FILE), ShortcutMade},
    };
    // The first install, which the third case's shortcut starts.
    start_menu_shortcut = 0;
    desktop_shortcut = 0;
    run_install(first);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    desktop_shortcut = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_delete_file(desktop_link.c_str());
        platform_key_delete(QLBK_UNINSTALL_KEY);
        if (c.what == cases[3].what) {
            PlatformKey key;
            ASSERT_TRUE(platform_key_open(QLBK_UNINSTALL_KEY, 1, &key));
            platform_key_set_text(&key, "InstallLocation", test_join(root, "Gone").c_str());
            EXPECT_TRUE(platform_key_commit(&key));
            platform_key_close(&key);
        }
        if (!c.desktop_target.empty()) {
            ASSERT_EQ(platform_make_shortcut(desktop_link.c_str(), c.desktop_target.c_str(), root.c_str(),
                                             "Mine"),
                      1);
        }
        const std::string before = test_read_file(desktop_link);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        EXPECT_EQ(install_job.desktop_result, c.result);
        char target[1500];
        int arguments = 0;
        ASSERT_EQ(platform_read_shortcut(desktop_link.c_str(), target, sizeof target, &arguments), 1);
        if (c.result == ShortcutKept) {
            EXPECT_EQ(test_read_file(desktop_link), before) << "the player's shortcut was written over";
            EXPECT_FALSE(contains(log_lines(folder), desktop_link)) << "logged, the removal would take it";
        } else {
            EXPECT_EQ(std::string(target), test_join(folder, SETUP_GAME_FILE));
            EXPECT_TRUE(contains(log_lines(folder), desktop_link));
        }
        // The removal of this install keeps the player's shortcut.
        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_EQ(test_file_exists(desktop_link), c.result == ShortcutKept);
    }
}

TEST_F(InstallWorker, TheDefaultFolderIsInTheLocalDataFolderOrNone)
{
    char known[780];
    setup_known_folder(PLATFORM_FOLDER_LOCAL_APPDATA, known);
    ASSERT_TRUE(known[0]);
    char out[1024] = "stale";
    setup_default_install_folder(out, sizeof out);
    EXPECT_EQ(std::string(out), test_join(test_join(known, "Programs"), SETUP_TITLE));
    char small[20] = "stale";
    setup_default_install_folder(small, sizeof small);
    EXPECT_STREQ(small, "") << "a cut folder would be another one";
#ifndef _WIN32
    // A data folder longer than the path buffers is no folder at all, and
    // never the root's "/Programs/Quillbrook".
    const std::string overlong = test_join(root, std::string(5000, 'd'));
    test_set_env("XDG_DATA_HOME", overlong.c_str());
    setup_default_install_folder(out, sizeof out);
    ASSERT_STREQ(out, "") << "an install into it would write at the root";
    // The install of that empty folder says why.
    run_install(out);
    EXPECT_EQ(install_job.status.load(), InstallFailed);
    EXPECT_STREQ(install_job.error_text,
                 "Can't use this folder: its path is missing or too long. Choose another location.");
    EXPECT_FALSE(platform_is_folder("/Programs"));
    test_set_env("XDG_DATA_HOME", test_join(root, "data").c_str());
#endif
}
