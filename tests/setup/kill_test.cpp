// A setup killed at any moment: the install, a reinstall, the removal from
// the setup's page and the installed uninstaller's, and the making of the
// uninstaller's copy in the temporary folder, each killed just before
// every change it makes in turn (setup_kill_child), in a process of its own
// that the system ends at once. Whatever the kill left, the next install
// ends on "All done!" with the install whole, and the removal after it
// leaves no file, no entry and no shortcut; and a removal cut short is
// finished by the next removal as well.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "handoff.h"
#include "install_util.h"

#include "actions.h"
#include "pages.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
const int killed_status = 86;
#else
const int killed_status = 137; // SIGKILL
#endif

// The kinds of run that are killed.
enum KillJob { KillInstall, KillReinstall, KillRemove, KillUninstall, KillCopy };

struct KillRun : InstallFixture {
    std::string image_path; // the image, as a file for the child
    std::string note;       // where the child says which change it stopped at
    std::string temp;       // the temporary folder of the child
    SavedEnv saved_temp{"TMP", "TEMP", "TMPDIR"};

    void SetUp() override
    {
        InstallFixture::SetUp();
        if (IsSkipped())
            return;
        image_path = test_join(root, "game.nes");
        ASSERT_TRUE(test_write_file(image_path, image));
        note = test_join(root, "killed-at.txt");
        temp = scratch.folder("Temp");
        for (const char* name : {"TMP", "TEMP", "TMPDIR"})
            test_set_env(name, temp.c_str());
    }

    // What is in the temporary folder is at most one file, of a copy's form
    // (what a copy's making cut short leaves); it is deleted.
    void expect_at_most_a_copy()
    {
        const std::vector<std::string> names = folder_names(temp);
        EXPECT_LE(names.size(), 1u);
        for (const std::string& name : names) {
            EXPECT_TRUE(handoff_is_copy_name(name.c_str())) << name;
            platform_delete_file(test_join(temp, name).c_str());
        }
    }

    // Everything of an install gone from the machine: the folder, the entry,
    // the shortcuts and whatever was written beside them.
    void clean_machine()
    {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
        platform_key_delete(QLBK_UNINSTALL_KEY);
        char staging[1300];
        if (platform_key_staging_path(QLBK_UNINSTALL_KEY, staging, sizeof staging))
            platform_delete_file(staging);
        for (const std::string& link : {desktop_link, menu_link}) {
            platform_delete_file(link.c_str());
            for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
                char temp[1520];
                if (setup_temp_path(link.c_str(), k, temp, sizeof temp))
                    platform_delete_file(temp);
            }
        }
    }

    // The names in the shortcut folders that are the install's (its
    // shortcut and that shortcut's temporary names).
    std::vector<std::string> shortcut_files()
    {
        std::vector<std::string> found;
        for (const std::string& link : {desktop_link, menu_link}) {
            if (test_file_exists(link) || platform_presence(link.c_str()) != PlatformGone)
                found.push_back(link);
            for (int k = 0; k < SETUP_TEMP_NAMES; k++) {
                char temp[1520];
                if (setup_temp_path(link.c_str(), k, temp, sizeof temp) &&
                    platform_presence(temp) != PlatformGone)
                    found.push_back(temp);
            }
        }
        return found;
    }

    // The install in folder is whole, as a run that was never killed leaves
    // it: every file, nothing left at a temporary name, a log of ours that
    // lists exactly what a first install's lists, the entry and both
    // shortcuts starting the game program.
    void expect_whole()
    {
        EXPECT_EQ(test_read_file(test_join(folder, SETUP_LOG_FILE)),
                  test_text_lines(expected_log(folder, 1, 1)));
        for (const std::string& file : layout_files(folder))
            EXPECT_TRUE(test_file_exists(file)) << file;
        std::vector<std::string> expected = {SETUP_GAME_FILE, QLBK_CART_FILE, SETUP_README_FILE,
                                             SETUP_UNINSTALLER_FILE, SETUP_LOG_FILE};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folder_names(folder), expected);
        EXPECT_TRUE(temps_ours(folder).empty());
        std::string location;
        EXPECT_TRUE(test_entry_text("InstallLocation", &location));
        EXPECT_EQ(location, folder);
        std::string icon;
        EXPECT_TRUE(test_entry_text("DisplayIcon", &icon)) << "the entry is whole";
        EXPECT_EQ(shortcut_files(), std::vector<std::string>({desktop_link, menu_link}));
        for (const std::string& link : {desktop_link, menu_link})
            EXPECT_EQ(ours_shortcut_starts(link.c_str(), folder.c_str()), 1) << link;
        char staging[1300];
        if (platform_key_staging_path(QLBK_UNINSTALL_KEY, staging, sizeof staging)) {
            EXPECT_EQ(platform_presence(staging), PlatformGone) << staging;
        }
    }

    // The bytes of every file of the install in folder and of its log.
    std::vector<std::string> made_now()
    {
        std::vector<std::string> made;
        for (const std::string& path : layout_files(folder))
            made.push_back(test_read_file(path));
        made.push_back(test_read_file(test_join(folder, SETUP_LOG_FILE)));
        return made;
    }

    // The install in folder as it was made (made_now): every file and the
    // log byte for byte, the entry and both shortcuts.
    void expect_as_made(const std::vector<std::string>& made)
    {
        EXPECT_TRUE(made_now() == made) << "a file or the log changed";
        EXPECT_TRUE(test_entry_exists());
        EXPECT_EQ(shortcut_files(), std::vector<std::string>({desktop_link, menu_link}));
    }

    // Nothing of the install is left anywhere: no file, no entry, no
    // shortcut (a removal killed just before it removed the emptied folder
    // leaves that folder, empty).
    void expect_gone()
    {
        EXPECT_EQ(folder_names(folder), std::vector<std::string>());
        EXPECT_FALSE(test_entry_exists());
        EXPECT_EQ(shortcut_files(), std::vector<std::string>());
        char staging[1300];
        if (platform_key_staging_path(QLBK_UNINSTALL_KEY, staging, sizeof staging)) {
            EXPECT_EQ(platform_presence(staging), PlatformGone) << staging;
        }
    }

    // The removal as the player can start it: from the setup's page while
    // the entry names the folder, else with the folder's own uninstaller.
    void remove_as_the_player_can()
    {
        std::string location;
        if (test_entry_text("InstallLocation", &location) && location == folder) {
            uninstall_run(folder.c_str(), 0);
            EXPECT_EQ(uninstall_outcome, UninstallRemoved);
            return;
        }
        const std::string own = test_join(folder, SETUP_UNINSTALLER_FILE);
        if (folder_names(folder).empty()) {
            platform_remove_folder(folder.c_str());
            return; // nothing is left to remove
        }
        ASSERT_TRUE(test_file_exists(own)) << "nothing can start a removal of what is left";
        ASSERT_EQ(platform_setup_lock_take(INSTALL_LOCK_WAIT_MS), 1);
        EXPECT_EQ(uninstall_remove(folder.c_str(), own.c_str(), 1), UninstallRemoved);
        platform_setup_lock_release();
    }

    // Runs job killed before its change number at, with the state it needs
    // made first; the child's status.
    int run_killed(KillJob job, int at)
    {
        clean_machine();
        if (job != KillInstall) {
            run_install(folder);
            EXPECT_EQ(install_job.status.load(), InstallDone);
        }
        platform_delete_file(note.c_str());
        const std::string n = std::to_string(at);
        switch (job) {
        case KillInstall:
        case KillReinstall:
            return test_run_program(QLBK_KILL_CHILD, {"install", folder, image_path, n, note});
        case KillRemove:
            return test_run_program(QLBK_KILL_CHILD, {"remove", folder, n, note});
        case KillUninstall:
            return test_run_program(QLBK_KILL_CHILD, {"uninstall", folder, n, note});
        case KillCopy:
            return test_run_program(QLBK_KILL_CHILD, {"copy", n, note});
        }
        return -1;
    }

    // Kills job at every change it makes, one run a change, and finishes
    // each with finish_by_removal (a removal first) or the next install and
    // its removal; the number of changes.
    int sweep(KillJob job, bool finish_by_removal)
    {
        int at = 1;
        for (; at < 200; at++) {
            // The last run makes all its changes and ends, as an uninstaller
            // killed while its last page shows.
            const int status = run_killed(job, at);
            const bool ended = status == 0;
            const std::string stopped = ended ? "the end" : "change " + test_read_file(note);
            SCOPED_TRACE("killed before " + stopped);
            if (!ended) {
                EXPECT_EQ(status, killed_status);
            }
            if (!ended && status != killed_status)
                break;
            expect_at_most_a_copy();
            if (finish_by_removal) {
                remove_as_the_player_can();
                expect_gone();
            } else {
                run_install(folder);
                EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
                expect_whole();
                uninstall_run(folder.c_str(), 0);
                EXPECT_EQ(uninstall_outcome, UninstallRemoved);
                expect_gone();
            }
            if (HasFailure() || ended)
                break;
        }
        printf("killed before each of %d changes\n", at - 1);
        return at - 1;
    }
};

} // namespace

TEST_F(KillRun, AnInstallKilledAnywhereIsFinishedByTheNextOne)
{
    const int changes = sweep(KillInstall, false);
    EXPECT_GT(changes, 20) << "folders, the log, four files, two shortcuts and the entry";
}

TEST_F(KillRun, AReinstallKilledAnywhereIsFinishedByTheNextOne)
{
    EXPECT_GT(sweep(KillReinstall, false), 20);
}

TEST_F(KillRun, ARemovalKilledAnywhereIsFinishedByTheNextInstallOrRemoval)
{
    const int changes = sweep(KillRemove, false);
    EXPECT_GE(sweep(KillRemove, true), changes);
    EXPECT_GT(changes, 6) << "two shortcuts, four files, the log, the entry";
}

TEST_F(KillRun, TheUninstallerKilledAnywhereIsFinishedByTheNextInstallOrRemoval)
{
    const int changes = sweep(KillUninstall, false);
    EXPECT_GE(sweep(KillUninstall, true), changes);
    EXPECT_GT(changes, 6) << "two shortcuts, four files, the log, the entry";
}

// The uninstaller's copy killed while it is made in the temporary folder:
// nothing of the install is changed, and at most the copy cut short is left
// there.
TEST_F(KillRun, TheUninstallersCopyKilledWhileMadeChangesNothingOfTheInstall)
{
    const int changes = sweep(KillCopy, false);
    EXPECT_GE(sweep(KillCopy, true), changes);
    EXPECT_GE(changes, 1) << "the copy";
}

// Another setup that holds the lock: an install and both removals change
// nothing and say that another setup runs; once it ends, however it ends,
// the next one goes ahead.
TEST_F(KillRun, WhileAnotherSetupChangesAnInstallNothingIsChanged)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::vector<std::string> made = made_now();
    const std::string ready = test_join(root, "ready");
    const std::string release = test_join(root, "release");

    for (int ending = 0; ending < 2; ending++) {
        SCOPED_TRACE(ending ? "the holder is killed" : "the holder lets go");
        platform_delete_file(ready.c_str());
        platform_delete_file(release.c_str());
        TestProcess holder;
        ASSERT_TRUE(test_start_program(QLBK_KILL_CHILD, {"hold", ready, release}, &holder));
        for (int i = 0; i < 600 && test_read_file(ready).empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(test_read_file(ready), "held");

        run_install(folder);
        EXPECT_EQ(install_job.status.load(), InstallFailed);
        EXPECT_STREQ(install_job.error_text, SETUP_BUSY_TEXT);
        uninstall_run(folder.c_str(), 0);
        EXPECT_EQ(uninstall_outcome, UninstallBusy);
        uninstall_run(folder.c_str(), 1);
        EXPECT_EQ(uninstall_outcome, UninstallBusy);
        EXPECT_EQ(install_found, 1) << "the pages look at the install again";
        expect_as_made(made);

        if (ending) {
            test_kill_program(&holder);
        } else {
            ASSERT_TRUE(test_write_file(release, "go"));
        }
        test_wait_program(&holder);
        ASSERT_EQ(platform_setup_lock_take(0), PlatformLockHeld) << "let go when its holder ended";
        platform_setup_lock_release();
    }
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    expect_gone();
}

// A removal that waits for another setup to let go of the lock waits on a
// worker of its own: the action returns at once, the confirm page goes on
// being drawn (saying it is removing) and only the music and quitting are
// taken; once it has waited, its page says that another setup runs, with
// nothing changed. Beside it, the same removal with the lock free.
TEST_F(KillRun, ARemovalWaitingForTheLockLeavesTheInterfaceFree)
{
    run_install(folder);
    ASSERT_EQ(install_job.status.load(), InstallDone);
    const std::vector<std::string> made = made_now();
    const std::string ready = test_join(root, "ready");
    const std::string release = test_join(root, "release");
    TestProcess holder;
    ASSERT_TRUE(test_start_program(QLBK_KILL_CHILD, {"hold", ready, release}, &holder));
    for (int i = 0; i < 600 && test_read_file(ready).empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(test_read_file(ready), "held");

    const int32_t saved_page = setup_page;
    const int32_t music = music_on.load();
    uninstall_mode = 0;
    setup_detect_install();
    setup_page = PageConfirmRemove;
    setup_do_action(ActionRemove);
    ASSERT_NE(removal_worker, nullptr) << "the removal runs on the interface thread";
    EXPECT_EQ(removal_done.load(), 0) << "the removal did not wait for the lock";
    EXPECT_EQ(setup_page, PageConfirmRemove);
    setup_do_action(ActionBackToSetup);
    setup_do_action(ActionToggleMusic);
    EXPECT_EQ(setup_page, PageConfirmRemove) << "an action went through while the removal runs";
    EXPECT_EQ(music_on.load(), music ^ 1);
    static uint32_t pixels[1024 * 576];
    setup_canvas = Canvas{pixels, 1024, 576};
    setup_draw_frame(0);
    int status = 0; // "Removing..." in the status colour, under the page's lines
    for (int y = 346; y < 370; y++)
        for (int x = 68; x < 400; x++)
            status += pixels[y * 1024 + x] == 0xFFB8AEA6u;
    EXPECT_GT(status, 20) << "the page does not say it is removing";
    ASSERT_TRUE(test_join_removal());
    EXPECT_EQ(setup_page, PageRemoved);
    EXPECT_EQ(uninstall_outcome, UninstallBusy);
    expect_as_made(made);

    ASSERT_TRUE(test_write_file(release, "go"));
    test_wait_program(&holder);
    setup_page = PageConfirmRemove;
    setup_do_action(ActionRemove);
    ASSERT_TRUE(test_join_removal());
    EXPECT_EQ(setup_page, PageRemoved);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    expect_gone();
    music_on.store(music);
    setup_page = saved_page;
}

// A lock that cannot be used at all is never gone round: with a folder at
// the lock file's name (POSIX), or another kind of object under the mutex's
// name (Windows), an install and both removals change nothing and name the
// lock and the system's reason. Once the lock can be used again, the
// removal goes ahead. The install is made by another process.
TEST_F(KillRun, WhereTheLockCannotBeUsedNothingIsChanged)
{
    ASSERT_EQ(test_run_program(QLBK_KILL_CHILD, {"install", folder, image_path, "0", note}), 0);
    const std::vector<std::string> made = made_now();

#ifdef _WIN32
    // Under a name of this test's own, which this process has not taken
    // yet: the session's names are shared with the tests beside it.
    static const std::string own = "Local\\QLBKNative.Setup.test" + std::to_string(GetCurrentProcessId());
    platform_setup_lock_name = own.c_str();
    HANDLE squatter = CreateEventA(nullptr, TRUE, FALSE, own.c_str());
    ASSERT_NE(squatter, nullptr);
#else
    char store[1024];
    ASSERT_TRUE(platform_known_folder(PLATFORM_FOLDER_LOCAL_APPDATA, store, sizeof store));
    const std::string lock = test_join(test_join(store, "qlbk-registry"), "setup.lock");
    platform_delete_file(lock.c_str()); // the install's, a regular file
    ASSERT_TRUE(platform_make_folder(lock.c_str()));
#endif

    run_install(folder);
    EXPECT_EQ(install_job.status.load(), InstallFailed);
    char name[1024], why[256];
    platform_setup_lock_problem(name, sizeof name, why, sizeof why);
#ifndef _WIN32
    EXPECT_EQ(std::string(name), lock);
    EXPECT_STREQ(why, "a folder is in its place");
#endif
    EXPECT_EQ(std::string(install_job.error_text),
              std::string("Can't use the setup's lock (") + why + "): " + name);
    for (int self = 0; self < 2; self++) {
        uninstall_run(folder.c_str(), self);
        EXPECT_EQ(uninstall_outcome, UninstallLockUnusable);
        EXPECT_STREQ(uninstall_outcome_lock, name);
        EXPECT_STREQ(uninstall_outcome_why, why);
    }
    expect_as_made(made);

#ifdef _WIN32
    CloseHandle(squatter);
#else
    ASSERT_TRUE(platform_remove_folder(lock.c_str()));
#endif
    uninstall_run(folder.c_str(), 0);
    EXPECT_EQ(uninstall_outcome, UninstallRemoved);
    expect_gone();
}
