// How the install worker writes each file: logged first, whole under a
// temporary name and then moved over its name, never through a link; and
// what a write that fails, or an install killed midway, leaves: a state
// that the next install or the removal finishes.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "install_util.h"

using InstallWorker = InstallFixture;

namespace {

#ifdef __linux__
// Program units (16 KB) for an image larger than the game program.
int image_units_beyond_the_game()
{
    return (int)(game_program_size / 16384 + 8);
}
#endif

// The log written anew fails at the last step: on Linux its writes (a file
// size limit from the moment its temporary name is made, as a disk that
// fills), on Windows its move over install.log (the log held open by
// another program, without sharing its deletion).
std::string anew_log_path;
#ifdef _WIN32
HANDLE anew_holder = INVALID_HANDLE_VALUE;
#else
FileSizeLimit* anew_limit = nullptr;
#endif

void fail_log_anew(const char* what, const char* path)
{
#ifdef _WIN32
    if (strcmp(what, "replace") == 0 && anew_log_path == path && anew_holder == INVALID_HANDLE_VALUE)
        anew_holder = CreateFileW(std::filesystem::u8path(anew_log_path).wstring().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
#else
    if (strcmp(what, "create") == 0 && anew_log_path + ".new" == path && !anew_limit)
        anew_limit = new FileSizeLimit(8);
#endif
}

// Lets go what fail_log_anew holds; true when it had failed a step.
bool fail_log_anew_ended()
{
#ifdef _WIN32
    const bool failed = anew_holder != INVALID_HANDLE_VALUE;
    if (failed)
        CloseHandle(anew_holder);
    anew_holder = INVALID_HANDLE_VALUE;
#else
    const bool failed = anew_limit && anew_limit->active;
    delete anew_limit;
    anew_limit = nullptr;
#endif
    return failed;
}

} // namespace

// The log written anew cannot be put in place (a full disk, the log held):
// the install is whole all the same and ends on the done page, and the
// write-ahead log stands, with the temporary name it was being written
// under still ours, so that the next install or the removal clears it.
TEST_F(InstallWorker, ALogThatCannotBeWrittenAnewLeavesTheWriteAheadLog)
{
    const std::string log_path = test_join(folder, SETUP_LOG_FILE);
    for (int finish_by_removal = 0; finish_by_removal < 2; finish_by_removal++) {
        SCOPED_TRACE(finish_by_removal ? "finished by the removal" : "finished by the next install");
        run_install(folder);
        ASSERT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        const std::string first = test_read_file(log_path);

        anew_log_path = log_path;
        platform_change_hook = fail_log_anew;
        run_install(folder);
        platform_change_hook = nullptr;
        ASSERT_TRUE(fail_log_anew_ended()) << "the step was not made to fail";
        EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
        EXPECT_EQ(install_job.desktop_result, ShortcutMade);
        EXPECT_EQ(install_job.menu_result, ShortcutMade);
        EXPECT_EQ(install_job.entry_result, EntryWritten);
        static OursLog log;
        ours_read_log(folder.c_str(), &log);
        EXPECT_EQ(log.state, OursLogOurs);
        EXPECT_EQ(log.log_temp_ours[0], 1) << "the log's temporary name is not ours";
        ours_log_release(&log);
        EXPECT_NE(test_read_file(log_path), first) << "not the write-ahead log";
        EXPECT_EQ(platform_presence((log_path + ".new").c_str()), PlatformGone);

        if (finish_by_removal) {
            ASSERT_TRUE(test_write_file(log_path + ".new", "a log cut short"));
            uninstall_run(folder.c_str(), 0);
            EXPECT_EQ(uninstall_outcome, UninstallRemoved);
            EXPECT_EQ(platform_presence(folder.c_str()), PlatformGone);
        } else {
            run_install(folder);
            EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
            EXPECT_EQ(test_read_file(log_path), first);
            uninstall_run(folder.c_str(), 0);
            EXPECT_EQ(uninstall_outcome, UninstallRemoved);
        }
        EXPECT_FALSE(test_entry_exists());
    }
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

// A write that fails says why where the system says it: a disk that is full
// at the game program or at the image, a read-only disk, a folder the user
// may not write. Beside them, the same disk with room installs whole. The
// disks are small file systems of the test's own (POSIX, as root).
TEST_F(InstallWorker, AFailedWriteSaysWhyWhereTheSystemSays)
{
    const int game_kib = (int)((game_program_size + 4095) / 4096 * 4);
    // The uninstaller is a copy of the running program, this test's.
    char self[4096];
    ASSERT_TRUE(platform_module_path(self, sizeof self));
    int64_t self_size = 0;
    FILE* own = platform_open_regular(self, &self_size);
    ASSERT_NE(own, nullptr);
    fclose(own);
    const struct {
        const char* what;
        int kib;        // the disk's size; 0: no disk of its own, a folder the user may not write
        bool read_only;
        const char* text; // null: the install is whole
    } cases[] = {
        {"a disk too small for the game program", 64, false, "Can't write " SETUP_GAME_FILE ": the disk is full."},
        {"a disk that fills at the image", game_kib + 16, false, "Can't write the ROM file: the disk is full."},
        {"a read-only disk", 64, true, "Can't write " SETUP_LOG_FILE ": the disk is read-only."},
        {"a folder the user may not write", 0, false, "Can't write " SETUP_LOG_FILE ": access is denied."},
        {"a disk with room", game_kib + (int)(self_size / 1024) + 1024, false, nullptr},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = test_join(root, "disk" + std::to_string(index++));
        PermissionsApply permissions;
        if (c.kib == 0) {
            if (!permissions.active)
                GTEST_SKIP() << "file permissions cannot be made to hold for this process";
            ASSERT_TRUE(platform_make_folder(target.c_str()));
            ASSERT_EQ(chmod(target.c_str(), 0555), 0);
        } else if (!test_small_disk(target, c.kib, c.read_only)) {
            GTEST_SKIP() << "no file system of this test's own can be made here (POSIX, root and mount namespaces needed)";
        }
        run_install(target);
        if (!c.text) {
            EXPECT_EQ(install_job.status.load(), InstallDone) << install_job.error_text;
            uninstall_run(target.c_str(), 0);
            EXPECT_EQ(uninstall_outcome, UninstallRemoved);
            continue;
        }
        EXPECT_EQ(install_job.status.load(), InstallFailed);
        EXPECT_STREQ(install_job.error_text, c.text);
        EXPECT_EQ(folder_names(target), std::vector<std::string>()) << "taken back";
        EXPECT_FALSE(test_entry_exists());
        if (c.kib == 0)
            chmod(target.c_str(), 0755);
    }
}

// The words for each kind of failure the system names; where it names none,
// or the file is in use, the file's own text.
TEST(InstallFailureText, SaysWhyWhereTheSystemSaysIt)
{
#ifdef _WIN32
    const int full = ERROR_DISK_FULL, read_only = ERROR_WRITE_PROTECT, denied = ERROR_ACCESS_DENIED,
              unsupported = ERROR_NOT_SUPPORTED, in_use = ERROR_SHARING_VIOLATION;
#else
    const int full = ENOSPC, read_only = EROFS, denied = EACCES, unsupported = ENOSYS,
              in_use = ETXTBSY;
#endif
    const char* question = "Can't write QLBK. Is the game still running?";
    const struct {
        int error;
        const char* unknown;
        const char* text;
    } cases[] = {
        {full, question, "Can't write QLBK: the disk is full."},
        {read_only, question, "Can't write QLBK: the disk is read-only."},
        {denied, question, "Can't write QLBK: access is denied."},
        {unsupported, question, "Can't write QLBK: the disk does not support it."},
        {in_use, question, question},
        {0, question, question},
        {in_use, nullptr, "Can't write QLBK."},
    };
    for (const auto& c : cases) {
        char text[300];
        install_failure_text("QLBK", c.unknown, c.error, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.error;
    }
}
