// Nothing outside the install goes with a removal: not what a log line
// names that is no file of ours, not the targets of links in the folder,
// not what a hostile log or install location points at.
#include <string>
#include <vector>

#include "uninstall_util.h"

using UninstallRun = InstallFixture;

namespace {

// The entry of an install in folder, holding what the removal reads of it.
void register_folder(const std::string& folder)
{
    // Deleting the key first leaves the entry holding only the two values written next, with
    // nothing kept from an earlier install.
    platform_key_delete(QLBK_UNINSTALL_KEY);
    write_entry({{"DisplayName", "x"}, {"InstallLocation", folder}});
}

} // namespace

// A log line that names a folder, a folder with a trailing separator, a file inside the player's
// folder, or a folder standing where a logged file was, is passed over, while the game program
// still goes. The second run finds no entry and leaves the same files.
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
    // The README's logged path now names a folder with a file of the player's inside, not the file
    // the install wrote.
    ASSERT_TRUE(platform_make_folder(readme.c_str()));
    make_files(readme, {"inside.txt"});
    std::vector<std::string> lines = log_lines(folder);
    // The saves folder is listed bare, with a trailing separator, and through a file inside it;
    // none of the three may take slot1.sav with it.
    lines.push_back(saves);
    lines.push_back(saves + PLATFORM_SEP);
    lines.push_back(test_join(saves, "slot1.sav"));
    ASSERT_TRUE(test_write_file(test_join(folder, "install.log"), test_text_lines(lines)));

    // The second run sees the entry already gone and says UninstallNotFound; both runs must keep
    // the player's files.
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, run == 0 ? UninstallRemoved : UninstallNotFound);
        EXPECT_TRUE(test_file_exists(test_join(saves, "slot1.sav")));
        EXPECT_TRUE(test_file_exists(test_join(readme, "inside.txt")));
        EXPECT_FALSE(test_file_exists(test_join(folder, SETUP_GAME_FILE)));
        EXPECT_FALSE(test_entry_exists());
    }
    // The two folders of the player's are all that is left, and they keep the install folder from
    // going.
    EXPECT_EQ(folder_names(folder), std::vector<std::string>({SETUP_README_FILE, "saves"}));
}

// A folder that is empty or only a separator names no install: the entry, every layout file and
// the log stay, and the setup still sees the install at its folder.
TEST_F(UninstallRun, EmptyFolderDeletesNothing)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::vector<std::string> logged = layout_files(folder);

    // Both separators are tried on every platform, so a root spelled either way counts as no
    // folder.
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
    // The desktop as setup_known_folder reports it; a line naming another link file there must be
    // passed over.
    char known[780];
    setup_known_folder(PLATFORM_FOLDER_DESKTOP, known);
    ASSERT_TRUE(known[0]);
    const std::string desktop_victim = test_join(known, "Other" PLATFORM_LINK);

    // A line longer than the 1,499 bytes read at once, whose tail alone
    // names a file outside.
    std::string long_line = test_join(folder, "");
    // test_join(folder, "") yields the folder with a separator, padded with 'a' to exactly 1499
    // bytes. If that prefix is 40 bytes, 1459 letters are added. The path then appended to the
    // line would, read alone, name a file outside.
    long_line += std::string(1499 - long_line.size(), 'a');
    ASSERT_EQ(long_line.size(), 1499u);
    const std::string tail_victim = test_join(root, QLBK_CART_FILE);
    long_line += tail_victim;

    struct Case {
        const char* what;
        std::string line;
        std::string victim;
    };
    // Each use of up climbs one level: folder + up + up goes from Games/SETUP_TITLE to root, so
    // the line lands on top_victim, while "/../" climbs only to Games.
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
    // With here as the current folder, the bare README name resolves to here_victim and
    // "../Games/README" to games_victim, which is what the relative cases test.
    const std::string previous = test_change_folder(here);
    ASSERT_FALSE(previous.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone);
        // Every victim is written again for each case, so the check on this case's victim never
        // rests on an earlier case leaving it.
        for (const std::string& victim :
             {top_victim, games_victim, sibling_victim, here_victim, desktop_victim, tail_victim})
            ASSERT_TRUE(test_write_file(victim, "keep")) << victim;
        std::vector<std::string> lines = log_lines(folder);
        // Inserted after the first line, the hostile line has the install's own lines on both
        // sides, and the removal must go on past it to empty the folder.
        lines.insert(lines.begin() + 1, c.line);
        ASSERT_TRUE(test_write_file(test_join(folder, "install.log"), test_text_lines(lines)));

        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        EXPECT_EQ(test_read_file(c.victim), "keep") << c.victim;
        EXPECT_FALSE(platform_is_folder(folder.c_str())) << "the emptied folder goes";
    }
    // Going back to the earlier current folder keeps later tests from resolving relative paths
    // against here.
    EXPECT_FALSE(test_change_folder(previous).empty());
    for (const std::string& victim :
         {top_victim, games_victim, sibling_victim, here_victim, desktop_victim, tail_victim})
        platform_delete_file(victim.c_str());
}

// An InstallLocation that is relative, a root, or reaches the install only through "." or "..", is
// refused by detection and by both removal modes.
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
        // Each folder's log names a relative file and the absolute victim, so a location taken to
        // mean here or nested would find something to delete.
        ASSERT_TRUE(test_write_file(test_join(dir, "install.log"),
                                    test_text_lines({"listed.bin", victim})));
    }
    // A real install, reached only through a name with "..".
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::vector<std::string> logged = layout_files(folder);

    // The two relative names resolve to here and to nested under the current folder; the last two
    // reach the real install through ".." and ".", and must still be refused.
    std::vector<std::string> locations = {
        ".",
        std::string("rel") + PLATFORM_SEP "dir",
        folder + PLATFORM_SEP ".." PLATFORM_SEP SETUP_TITLE,
        test_join(root, "Games") + PLATFORM_SEP "." PLATFORM_SEP SETUP_TITLE,
    };
#ifdef _WIN32
    // Drive roots in three spellings, a share root with and without its separator, a root of the
    // current drive and a drive-relative name.
    for (const char* root_form : {"C:", "C:\\", "c:/", "\\\\server\\share", "\\\\server\\share\\",
                                  "\\Games", "C:Games"})
        locations.push_back(root_form);
#else
    // The POSIX root with one, two and three slashes.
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
        // Detection clears the folder it was handed rather than keeping any part of the location.
        EXPECT_STREQ(existing_install_dir, "");
        EXPECT_EQ(install_found, 0);

        // Removing it, in either mode, deletes no file, no entry and no
        // folder (self mode's folder comes from the program's own path, so
        // only the file step is tried with it).
        uninstall_run(location.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallNotFound);
        EXPECT_EQ(uninstall_remove(location.c_str(), "", 1), UninstallNotFound);
        EXPECT_TRUE(test_entry_exists());
        // Neither here nor nested may lose a fixed name, the listed file or its log.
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

// The log lists only the link, so it goes as a file of the install. Its target outside keeps its
// bytes, and with nothing else left the folder goes.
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
    // No install ran here, so the entry uninstall_run reads is written by hand.
    register_folder(folder);

    uninstall_run(folder.c_str(), 0);
    EXPECT_FALSE(test_file_exists(link));
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
    std::string bytes;
    EXPECT_TRUE(test_read_file(target, &bytes));
    EXPECT_EQ(bytes, "image");
}

// A line whose path runs through a folder link inside the install names a file outside. It is
// passed over while the install's own README still goes.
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
    // The link is taken down by itself, leaving the outside folder and its file as they were.
    test_remove_link(link);
}
