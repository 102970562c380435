// The install worker: folders, the files it writes, the install log, the
// shortcuts, the uninstall entry and its failures.
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <set>

#ifdef _WIN32
#include <windows.h>
#endif

#include "assets.h"
#include "install_util.h"

using InstallWorker = InstallFixture;

namespace {

std::string bytes_of(const void* data, size_t size)
{
    return std::string((const char*)data, size);
}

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

    // The log: one line a file in the order written, text-mode line ends,
    // never itself.
    std::vector<std::string> expected = expected_log(folder, 1, 1);
    ASSERT_EQ(expected.size(), 6u) << "a known folder is missing";
    ASSERT_TRUE(test_read_file(test_join(folder, "install.log"), &bytes));
    EXPECT_EQ(bytes, test_text_lines(expected));
    EXPECT_TRUE(test_file_exists(desktop_link));
    EXPECT_TRUE(test_file_exists(menu_link));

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
        run_install(folder);
        EXPECT_EQ(install_job.status.load(), InstallDone);
        std::vector<std::string> expected = expected_log(folder, c.desktop, c.menu);
        EXPECT_EQ(expected.size(), (size_t)(4 + c.desktop + c.menu));
        EXPECT_EQ(log_lines(folder), expected);
        EXPECT_EQ(test_file_exists(desktop_link), c.desktop);
        EXPECT_EQ(test_file_exists(menu_link), c.menu);
        // The entry is written whatever the options.
        std::string location;
        EXPECT_TRUE(test_entry_text("InstallLocation", &location));
        EXPECT_EQ(location, folder);
    }
}

TEST_F(InstallWorker, ReinstallOverwritesFilesAndKeepsTheEarlierLines)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    ASSERT_EQ(log_lines(folder).size(), 6u);

    // Spoil the files, then install again without shortcuts.
    const char* names[] = {SETUP_GAME_FILE, "README.txt", QLBK_CART_FILE, SETUP_UNINSTALLER_FILE};
    for (const char* name : names)
        ASSERT_TRUE(test_write_file(test_join(folder, name), "stale"));
    desktop_shortcut = 0;
    start_menu_shortcut = 0;
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);

    // The earlier shortcuts stay on disk, and so they stay listed, once.
    std::string bytes;
    ASSERT_TRUE(test_read_file(test_join(folder, "install.log"), &bytes));
    EXPECT_EQ(bytes, test_text_lines(expected_log(folder, 1, 1)));
    EXPECT_TRUE(test_file_exists(desktop_link));
    EXPECT_TRUE(test_file_exists(menu_link));
    ASSERT_TRUE(test_read_file(test_join(folder, SETUP_GAME_FILE), &bytes));
    EXPECT_TRUE(bytes == bytes_of(game_program_image, game_program_size));
    ASSERT_TRUE(test_read_file(test_join(folder, "README.txt"), &bytes));
    EXPECT_EQ(bytes, bytes_of(readme_text, README_TEXT_BYTES));
    ASSERT_TRUE(test_read_file(test_join(folder, QLBK_CART_FILE), &bytes));
    EXPECT_EQ(bytes, bytes_of(image.data(), image.size()));
    ASSERT_TRUE(test_read_file(test_join(folder, SETUP_UNINSTALLER_FILE), &bytes));
    EXPECT_GT(bytes.size(), 5u);

    // A shortcut deleted by hand meanwhile is no longer listed.
    ASSERT_TRUE(platform_delete_file(desktop_link.c_str()));
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    EXPECT_EQ(log_lines(folder), expected_log(folder, 0, 1));

    // The removal takes the shortcut an earlier install saved.
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_FALSE(test_file_exists(menu_link));
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
}

TEST_F(InstallWorker, AFailedReinstallKeepsTheEarlierLines)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::vector<std::string> logged = expected_log(folder, 1, 1);
    const std::string game = test_join(folder, SETUP_GAME_FILE);
#ifdef _WIN32
    // The game is running: its program is open and cannot be written.
    HANDLE running = CreateFileW(std::filesystem::u8path(game).wstring().c_str(), GENERIC_READ,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
#else
    // A folder in the game program's place cannot be written either.
    ASSERT_TRUE(platform_delete_file(game.c_str()));
    ASSERT_TRUE(platform_make_folder(game.c_str()));
#endif
    run_install(folder);
    EXPECT_EQ(install_job.status.load(), InstallFailed);
    EXPECT_STREQ(install_job.error_text, "Can't write " SETUP_GAME_FILE ". Is the game still running?");
    EXPECT_EQ(log_lines(folder), logged);
#ifdef _WIN32
    CloseHandle(running);
#else
    ASSERT_TRUE(platform_remove_folder(game.c_str()));
#endif

    // The removal afterwards still finds every file of the install.
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    for (const std::string& path : logged)
        EXPECT_FALSE(test_file_exists(path)) << path;
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
    EXPECT_FALSE(test_entry_exists());
}

TEST_F(InstallWorker, AFolderHoldingOthersFilesUnderTheLayoutNamesIsRefused)
{
    const std::string refused =
        "This folder already holds other files. Choose an empty folder for " SETUP_TITLE ".";
    struct Case {
        const char* what;
        std::vector<std::string> names; // files already in the folder
        std::vector<std::string> listed; // of them, the ones its log lists
        int registered;                  // the entry names the folder
        const char* error;               // null: installs
    };
    const Case cases[] = {
        {"the player's own image, README and settings",
         {QLBK_CART_FILE, "README.txt", QLBK_SETTINGS_FILE}, {}, 0, refused.c_str()},
        {"a foreign game program", {SETUP_GAME_FILE}, {}, 0, refused.c_str()},
        {"a foreign uninstaller beside a log of ours", {SETUP_UNINSTALLER_FILE, "README.txt"},
         {"README.txt"}, 0, refused.c_str()},
        {"only the game's settings", {QLBK_SETTINGS_FILE}, {}, 0, nullptr},
        {"other names only", {"notes.txt", "CMOS.GRN"}, {}, 0, nullptr},
        // Another program's log is not taken over: the removal would delete
        // what it lists.
        {"a foreign log listing the player's notes", {"notes.txt"}, {"notes.txt"}, 0, nullptr},
        {"an earlier install whose log lists them", {SETUP_GAME_FILE, "README.txt"},
         {SETUP_GAME_FILE, "README.txt"}, 0, nullptr},
        {"the registered install", {SETUP_GAME_FILE, QLBK_CART_FILE}, {}, 1, nullptr},
        {"an empty folder", {}, {}, 0, nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_key_delete(QLBK_UNINSTALL_KEY);
        platform_delete_file(desktop_link.c_str());
        platform_delete_file(menu_link.c_str());
        const std::string target = test_join(scratch.folder("case" + std::to_string(index++)), SETUP_TITLE);
        ASSERT_TRUE(test_make_folders(target));
        std::vector<std::string> lines;
        for (const std::string& name : c.names)
            ASSERT_TRUE(test_write_file(test_join(target, name), "mine " + name));
        for (const std::string& name : c.listed)
            lines.push_back(test_join(target, name));
        if (!lines.empty()) {
            ASSERT_TRUE(test_write_file(test_join(target, "install.log"), test_text_lines(lines)));
        }
        if (c.registered) {
            PlatformKey key;
            ASSERT_TRUE(platform_key_open(QLBK_UNINSTALL_KEY, 1, &key));
            EXPECT_TRUE(platform_key_set_text(&key, "InstallLocation", target.c_str()));
            platform_key_close(&key);
        }

        run_install(target);
        if (c.error) {
            EXPECT_EQ(install_job.status.load(), InstallFailed);
            EXPECT_STREQ(install_job.error_text, c.error);
            // Nothing written: the files as they were, no log, entry or link.
            for (const std::string& name : c.names)
                EXPECT_EQ(test_read_file(test_join(target, name)), "mine " + name) << name;
            EXPECT_EQ(log_lines(target), lines);
            EXPECT_FALSE(test_entry_exists());
            EXPECT_FALSE(test_file_exists(desktop_link));
            EXPECT_FALSE(test_file_exists(menu_link));
        } else {
            EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
            EXPECT_EQ(log_lines(target), expected_log(target, 1, 1));
            EXPECT_TRUE(test_entry_exists());
        }
        // The game's settings are never written over.
        for (const std::string& name : c.names) {
            if (name == QLBK_SETTINGS_FILE) {
                EXPECT_EQ(test_read_file(test_join(target, name)), "mine " + name);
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

TEST_F(InstallWorker, FailuresStopWithTheirTextAndWhatWasLogged)
{
    struct Case {
        const char* what;
        int blocker;        // 0 none, 1 the parent is a file, 2 a folder named as the game program
        int no_image;
        const char* error;
        float progress;
        int log_exists;     // the log file is there afterwards
        size_t log_count;   // its lines
    };
    const Case cases[] = {
        {"parent is a file", 1, 0, "Can't create the folder. Try another location.", 0.0f, 0, 0},
        {"game program blocked", 2, 0, "Can't write " SETUP_GAME_FILE ". Is the game still running?",
         0.05f, 1, 1},
        {"no image", 0, 1, "Can't write the ROM file.", 0.25f, 1, 2},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string base = test_join(root, ("case" + std::to_string(index++)).c_str());
        ASSERT_TRUE(platform_make_folder(base.c_str()));
        std::string target = test_join(base, SETUP_TITLE);
        if (c.blocker == 1) {
            ASSERT_TRUE(test_write_file(test_join(base, "parent"), "a file"));
            target = test_join(test_join(base, "parent"), SETUP_TITLE);
        } else if (c.blocker == 2) {
            // An earlier install's log lists what now stands in the way.
            ASSERT_TRUE(platform_make_folder(target.c_str()));
            ASSERT_TRUE(platform_make_folder(test_join(target, SETUP_GAME_FILE).c_str()));
            ASSERT_TRUE(test_write_file(test_join(target, "install.log"),
                                        test_text_lines({test_join(target, SETUP_GAME_FILE)})));
        }
        rom_verdict.image = c.no_image ? nullptr : image.data();
        rom_verdict.image_size = c.no_image ? 0 : (int32_t)image.size();

        run_install(target);
        EXPECT_EQ(install_job.status.load(), InstallFailed);
        EXPECT_STREQ(install_job.error_text, c.error);
        EXPECT_EQ(install_job.progress.load(), c.progress);
        EXPECT_EQ(install_job.log, nullptr);
        std::string log;
        EXPECT_EQ(test_read_file(test_join(target, "install.log"), &log), c.log_exists);
        std::vector<std::string> lines = test_split_lines(log);
        EXPECT_EQ(lines.size(), c.log_count);
        std::vector<std::string> full = expected_log(target, 0, 0);
        for (size_t i = 0; i < lines.size() && i < full.size(); i++)
            EXPECT_EQ(lines[i], full[i]);
        EXPECT_FALSE(test_file_exists(test_join(target, QLBK_CART_FILE)));
        EXPECT_FALSE(test_entry_exists()) << "no entry after a failed install";
    }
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

TEST_F(InstallWorker, WriteFileLogsOnlyWhatItWrote)
{
    ASSERT_TRUE(platform_make_folder(test_join(root, "w").c_str()));
    std::string target = test_join(root, "w");
    std::string log_path = test_join(root, "files.log");
    install_job.log = platform_fopen(log_path.c_str(), "w");
    ASSERT_NE(install_job.log, nullptr);

    std::string long_folder = target + PLATFORM_SEP + std::string(1300, 'x');
    struct Case {
        std::string folder;
        const char* name;
        const void* data;
        int64_t length;
        int expected;
    };
    const char payload[] = "payload bytes";
    const Case cases[] = {
        {target, "a.bin", payload, 13, 1},
        {target, "empty.bin", nullptr, 0, 1},
        {test_join(root, "missing"), "b.bin", payload, 13, 0},
        {long_folder, "c.bin", payload, 13, 0},
        {target, "d.bin", nullptr, 5, 0},
    };
    std::vector<std::string> logged;
#ifdef __linux__
    // Every write into /dev/full fails when the data is flushed at the close.
    EXPECT_EQ(install_write_file("/dev", "full", payload, 13), 0);
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(install_write_file(c.folder.c_str(), c.name, c.data, c.length), c.expected);
        std::string path = test_join(c.folder, c.name);
        std::string bytes;
        if (c.expected) {
            logged.push_back(path);
            ASSERT_TRUE(test_read_file(path, &bytes));
            EXPECT_EQ(bytes, c.data ? std::string((const char*)c.data, (size_t)c.length) : std::string());
        }
    }
    fclose(install_job.log);
    install_job.log = nullptr;
    std::string bytes;
    ASSERT_TRUE(test_read_file(log_path, &bytes));
    EXPECT_EQ(bytes, test_text_lines(logged));
    EXPECT_FALSE(test_file_exists(test_join(target, "d.bin")));

    // Without a log the file is still written.
    EXPECT_EQ(install_write_file(target.c_str(), "e.bin", payload, 4), 1);
    ASSERT_TRUE(test_read_file(test_join(target, "e.bin"), &bytes));
    EXPECT_EQ(bytes, "payl");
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

TEST_F(InstallWorker, ShortcutIsLoggedOnlyWhenSaved)
{
    std::string log_path = test_join(root, "links.log");
    install_job.log = platform_fopen(log_path.c_str(), "w");
    ASSERT_NE(install_job.log, nullptr);
    std::string target = test_join(root, SETUP_GAME_FILE);
    ASSERT_TRUE(test_write_file(target, "program"));
    std::string saved = test_join(root, "saved" PLATFORM_LINK);
    std::string unsaved = test_join(test_join(root, "missing"), "unsaved" PLATFORM_LINK);

    install_make_shortcut(unsaved.c_str(), target.c_str(), root.c_str());
    install_make_shortcut(saved.c_str(), target.c_str(), root.c_str());
    fclose(install_job.log);
    install_job.log = nullptr;

    EXPECT_TRUE(test_file_exists(saved));
    EXPECT_FALSE(test_file_exists(unsaved));
    std::string bytes;
    ASSERT_TRUE(test_read_file(log_path, &bytes));
    EXPECT_EQ(bytes, test_text_lines({saved}));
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
