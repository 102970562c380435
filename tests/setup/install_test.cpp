// The install worker: the files it writes, the install log, the shortcuts
// and the uninstall entry, a reinstall over an earlier install, and the
// steps it publishes from its own thread. The folder it installs into is
// tried in install_folder_test.cpp, writes that fail in
// install_write_test.cpp.
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "assets.h"
#include "install_util.h"

using InstallWorker = InstallFixture;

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
    EXPECT_EQ(install_job.entry_result, EntryWritten);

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

namespace {

// The install log's bytes as they were when the log's temporary name was
// made: the write-ahead log, before the log written anew replaces it.
std::string write_ahead_log;
std::string write_ahead_path;

void keep_write_ahead_log(const char* what, const char* path)
{
    if (strcmp(what, "create") == 0 && write_ahead_path + ".new" == path)
        write_ahead_log = test_read_file(write_ahead_path);
}

} // namespace

// Every install leaves a log that lists what is ours now: however often the
// install is made again, its log is a first install's, byte for byte (it
// once grew by each run's temporary names and their done lines).
TEST_F(InstallWorker, ReinstallsLeaveTheLogAFirstInstallLeaves)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
    const std::string first = test_read_file(test_join(folder, SETUP_LOG_FILE));
    EXPECT_EQ(first, test_text_lines(expected_log(folder, 1, 1)));
    for (int run = 1; run <= 5; run++) {
        SCOPED_TRACE("reinstall " + std::to_string(run));
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        EXPECT_EQ(test_read_file(test_join(folder, SETUP_LOG_FILE)), first);
        EXPECT_EQ(folder_names(folder).size(), 5u) << "a temporary name is left";
    }
}

TEST_F(InstallWorker, AReinstallAppendsToTheLogInItsOwnEncodingThenWritesItAnew)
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
    write_ahead_path = test_join(target, "install.log");
    write_ahead_log.clear();
    platform_change_hook = keep_write_ahead_log;
    run_install(target);
    platform_change_hook = nullptr;
    ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;

    // Until everything was in place, the reinstall's lines went after the
    // earlier ones, in UTF-16: each file's temporary name and its done line
    // (the files are listed already), the new shortcut, the entry's staging
    // file, and last the log's own temporary name.
    static InstallLogReader reader;
    ASSERT_EQ(write_ahead_log.compare(0, 2, "\xFF\xFE"), 0) << "no longer UTF-16";
    install_log_read_memory(&reader, (const uint8_t*)write_ahead_log.data(), write_ahead_log.size());
    std::vector<std::string> read;
    char line[INSTALL_LOG_LINE_MAX + 1];
    while (install_log_read_line(&reader, line))
        read.push_back(line);
    EXPECT_EQ(reader.not_text, 0);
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
    expected.push_back(test_join(target, "install.log.new"));
    EXPECT_EQ(read, expected) << "the new lines are appended as lines of their own";

    // Then written anew, as a first install with that shortcut writes it.
    EXPECT_EQ(test_read_file(test_join(target, "install.log")), test_text_lines(expected_log(target, 1, 0)));
    EXPECT_EQ(folder_names(target).size(), 5u) << "the log's temporary name is gone";
    uninstall_run(target.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    EXPECT_FALSE(test_file_exists(desktop_link));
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
