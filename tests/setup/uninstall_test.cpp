// Finding an existing install and removing one.
#include <string.h>

#include "install_util.h"

using UninstallRun = InstallFixture;
using DetectInstall = InstallFixture;

namespace {

// The names deleted after the logged files.
const char* const fixed_names[] = {"grnnative.ini", "grnnative.log", "CMOS.GRN", "qlbknative.ini",
                                   "install.log"};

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
    ASSERT_TRUE(platform_key_open(SETUP_UNINSTALL_KEY, 1, &key));
    for (const auto& v : values)
        EXPECT_TRUE(platform_key_set_text(&key, v.first, v.second.c_str()));
    platform_key_close(&key);
}

} // namespace

TEST_F(UninstallRun, SetupModeRemovesTheWholeInstall)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    std::vector<std::string> logged = expected_log(folder, 1, 1);
    ASSERT_EQ(log_lines(folder), logged);
    make_files(folder, {"grnnative.ini", "grnnative.log", "CMOS.GRN", "qlbknative.ini"});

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

        uninstall_run(dir.c_str(), 0);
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
    make_files(dir, {"grnnative.ini", "grnnative.log", "CMOS.GRN", "qlbknative.ini", SETUP_GAME_FILE,
                     "README.txt", "Quillbrook.nes"});

    uninstall_run(dir.c_str(), 0);
    for (const char* name : fixed_names)
        EXPECT_FALSE(test_file_exists(test_join(dir, name))) << name;
    for (const char* name : {SETUP_GAME_FILE, "README.txt", "Quillbrook.nes"})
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

TEST_F(UninstallRun, SelfModeSkipsTheRunningProgramsLine)
{
    char module[1024];
    ASSERT_TRUE(platform_module_path(module, sizeof module));
    std::string dir = test_join(root, "self");
    ASSERT_TRUE(platform_make_folder(dir.c_str()));
    std::string installed = test_join(dir, SETUP_UNINSTALLER_FILE);
    std::string installed_other_case = test_join(dir, test_swap_case(SETUP_UNINSTALLER_FILE).c_str());

    struct Case {
        const char* what;
        std::string own;     // the running program's path as uninstall_run finds it
        std::string line;    // the log line that names it
        int self;
        int line_kept;       // the file named by the line is still there
    };
    const Case cases[] = {
        {"this program, other case", module, test_swap_case(module), 1, 1},
        {"installed uninstaller, other case", installed, installed_other_case, 1, 1},
        {"setup mode deletes that line", installed, installed_other_case, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_files(dir, {SETUP_UNINSTALLER_FILE, test_swap_case(SETUP_UNINSTALLER_FILE), "other.bin"});
        std::vector<std::string> lines = {test_join(dir, "other.bin"), c.line};
        ASSERT_TRUE(test_write_file(test_join(dir, "install.log"), test_text_lines(lines)));

        uninstall_remove_files(dir.c_str(), c.own.c_str(), c.self);
        EXPECT_FALSE(test_file_exists(test_join(dir, "other.bin")));
        EXPECT_FALSE(test_file_exists(test_join(dir, "install.log")));
        EXPECT_TRUE(test_file_exists(module)) << "the running program was deleted";
        if (c.line != test_swap_case(module)) {
            EXPECT_EQ(test_file_exists(c.line), c.line_kept);
        }
    }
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
        {"missing folder", 1, "/no/such/place/Quillbrook", "/no/such/place/Quillbrook", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_key_delete(SETUP_UNINSTALL_KEY);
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
    platform_key_delete(SETUP_UNINSTALL_KEY);
    PlatformKey key;
    ASSERT_TRUE(platform_key_open(SETUP_UNINSTALL_KEY, 1, &key));
    EXPECT_TRUE(platform_key_set_number(&key, "InstallLocation", 7));
    platform_key_close(&key);
    setup_detect_install();
    EXPECT_STREQ(existing_install_dir, "");
    EXPECT_EQ(install_found, 0);
}
