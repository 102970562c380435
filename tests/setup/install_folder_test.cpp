// The folder the install worker installs into: the default one, the chosen
// one normalised before anything is written, and one that holds what a
// removal would take refused with nothing written.
#include <string>
#include <vector>

#include "install_util.h"

using InstallWorker = InstallFixture;

// Each case gets a fresh folder holding the named files, and optionally an install.log and an
// uninstall entry naming that folder. The install then either refuses and leaves every file, the
// log, the entry and both links as they were, or completes. Files whose names are not among the
// install's own are checked untouched in both branches.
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
        // The entry and both links are cleared before each case so an earlier case's install
        // cannot decide whether this one counts as registered or has links.
        platform_key_delete(QLBK_UNINSTALL_KEY);
        platform_delete_file(desktop_link.c_str());
        platform_delete_file(menu_link.c_str());
        // The counter gives each case its own parent folder (case0, case1, ...), so nothing
        // written by one case is seen by the next.
        const std::string target = test_join(scratch.folder("case" + std::to_string(index++)), SETUP_TITLE);
        ASSERT_TRUE(test_make_folders(target));
        for (const std::string& name : c.names)
            ASSERT_TRUE(test_write_file(test_join(target, name), "mine " + name));
        std::string log_bytes;
        // With listed set, the log holds the full paths of its non-empty names, so {""} yields a
        // log with no lines. Otherwise a non-empty c.log is written as it stands, except
        // "Manual.pdf", which becomes one full-path line like a real log's.
        if (!c.listed.empty()) {
            std::vector<std::string> lines;
            for (const std::string& name : c.listed)
                if (!name.empty())
                    lines.push_back(test_join(target, name));
            log_bytes = test_text_lines(lines);
        } else if (!c.log.empty()) {
            log_bytes = c.log == "Manual.pdf" ? test_text_lines({test_join(target, c.log)}) : c.log;
        }
        // has_log is true for the {""} case even though log_bytes is empty, so an empty
        // install.log file exists there.
        const bool has_log = !c.listed.empty() || !c.log.empty();
        if (has_log) {
            ASSERT_TRUE(test_write_file(test_join(target, "install.log"), log_bytes));
        }
        // Only InstallLocation is written and committed to the key, which is enough for
        // test_entry_exists to report an entry naming the target.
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
            // A byte comparison cannot tell an empty log from a missing one, so the next check
            // tests presence separately.
            EXPECT_EQ(test_read_file(test_join(target, "install.log")), log_bytes);
            EXPECT_EQ(platform_presence(test_join(target, "install.log").c_str()),
                      has_log ? PlatformPresent : PlatformGone);
            // A refusal keeps the entry exactly when the case registered one beforehand, and never
            // adds one.
            EXPECT_EQ(test_entry_exists(), c.registered);
            EXPECT_FALSE(test_file_exists(desktop_link));
            EXPECT_FALSE(test_file_exists(menu_link));
        } else {
            EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
            // Only containment is checked: every line a first install with both shortcuts writes
            // must appear, whatever else the log holds.
            for (const std::string& path : expected_log(target, 1, 1))
                EXPECT_TRUE(contains(log_lines(target), path)) << path;
            EXPECT_TRUE(test_entry_exists());
        }
        // The game's settings and files of other names are never written over.
        for (const std::string& name : c.names) {
            // index and temp only receive ours_name_kind's outputs, and this index shadows the
            // case counter inside the block. OursLineNone picks the names the install never
            // claims.
            int index, temp;
            if (ours_name_kind(name.c_str(), &index, &temp) == OursLineNone) {
                EXPECT_EQ(test_read_file(test_join(target, name)), "mine " + name) << name;
            }
        }
    }
}

// The process runs from root so the relative case resolves under root/Games. Each successful case
// is detected and removed again, which leaves neither entry nor folder for the next case.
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
    // For example, Games/./x/..//LocalC loses ".", the "x/.." pair and the doubled separator, and
    // becomes Games/LocalC. The 1000-letter relative name only fails after being joined to root.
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
    // Windows drops trailing dots and spaces from a name, so "LocalX. ." must install as plain
    // LocalX.
    cases.push_back({"with trailing dots and spaces", test_join(games, "LocalX. ."), test_join(games, "LocalX")});
#endif
    ASSERT_TRUE(test_make_folders(games));
    // An empty result means the folder could not be changed; the earlier folder is restored after
    // the loop.
    const std::string previous = test_change_folder(root);
    ASSERT_FALSE(previous.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_key_delete(QLBK_UNINSTALL_KEY);
        run_install(c.chosen);
        // install_job.folder holds the text as chosen, while the entry and log use the normalised
        // path.
        EXPECT_STREQ(install_job.folder, c.chosen.c_str()) << "the page keeps what was chosen";
        if (c.installed.empty()) {
            EXPECT_EQ(install_job.status.load(), InstallFailed);
            EXPECT_EQ(std::string(install_job.error_text), bad);
            EXPECT_FALSE(test_entry_exists());
            continue;
        }
        EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        // Here the log is compared whole, since the folder was created fresh for this case.
        EXPECT_EQ(log_lines(c.installed), expected_log(c.installed, 1, 1));
        std::string location;
        EXPECT_TRUE(test_entry_text("InstallLocation", &location));
        EXPECT_EQ(location, c.installed);
        // The removal uses existing_install_dir as read back from the entry, so the round trip
        // goes through the normalised location.
        setup_detect_install();
        EXPECT_EQ(install_found, 1) << "the install is offered again";
        uninstall_run(existing_install_dir, 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_FALSE(platform_is_folder(c.installed.c_str()));
    }
    EXPECT_FALSE(test_change_folder(previous).empty());
}

TEST_F(InstallWorker, TheDefaultFolderIsInTheLocalDataFolderOrNone)
{
    char known[780];
    // The expected default is that known folder joined with Programs and the title.
    setup_known_folder(PLATFORM_FOLDER_LOCAL_APPDATA, known);
    ASSERT_TRUE(known[0]);
    char out[1024] = "stale";
    setup_default_install_folder(out, sizeof out);
    EXPECT_EQ(std::string(out), test_join(test_join(known, "Programs"), SETUP_TITLE));
    // Twenty bytes cannot hold the path, so the result must be empty rather than a shorter,
    // different folder.
    char small[20] = "stale";
    setup_default_install_folder(small, sizeof small);
    EXPECT_STREQ(small, "") << "a cut folder would be another one";
#ifndef _WIN32
    // A data folder longer than the path buffers is no folder at all, and
    // never the root's "/Programs/Quillbrook".
    const std::string overlong = test_join(root, std::string(5000, 'd'));
    // A 5000-letter segment makes the data folder too long for the buffers; XDG_DATA_HOME is set
    // back to root/data at the end.
    test_set_env("XDG_DATA_HOME", overlong.c_str());
    setup_default_install_folder(out, sizeof out);
    ASSERT_STREQ(out, "") << "an install into it would write at the root";
    // The install of that empty folder says why.
    run_install(out);
    EXPECT_EQ(install_job.status.load(), InstallFailed);
    EXPECT_STREQ(install_job.error_text,
                 "Can't use this folder: its path is missing or too long. Choose another location.");
    // The refused install must not have made the root-level folder that an empty default would
    // point at.
    EXPECT_FALSE(platform_is_folder("/Programs"));
    test_set_env("XDG_DATA_HOME", test_join(root, "data").c_str());
#endif
}
