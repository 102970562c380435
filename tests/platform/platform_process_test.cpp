// The platform layer's processes and the setup lock
// (platform/posix_process.cpp, platform/win32_process.cpp,
// platform/posix_lock.cpp, platform/win32_lock.cpp), in both trees: the
// delayed self-deletion, and one process's hold of the lock.
#include <stdio.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform.h"
#include "platform_test_support.h"

namespace {

using PlatformProcess = PlatformScratch;

bool wait_until_gone(const std::string& path)
{
    for (int i = 0; i < 300; i++) { // 30 s at most (a loaded machine); about 2 s expected
        FILE* f = platform_fopen(path.c_str(), "rb");
        if (!f && !platform_is_folder(path.c_str()))
            return true;
        if (f)
            fclose(f);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Waits until the delete command has removed file. Under wine a newly
// started process now and then ends before it has run at all (the test
// runner meets the same with test programs); there the command is started
// once more, so that only a command that really does not work fails.
bool deleted_after_exit(const std::string& file, const std::string& then,
                        const std::string& folder)
{
    if (wait_until_gone(file) && wait_until_gone(then))
        return true;
    if (!test_under_wine())
        return false;
    fprintf(stderr, "the delete command did not run under wine; starting it again\n");
    return platform_delete_after_exit(file.c_str(), then.c_str(), folder.c_str()) == 1 &&
           wait_until_gone(file) && wait_until_gone(then);
}

TEST_F(PlatformProcess, DeleteAfterExitRemovesFileAndEmptyFolder)
{
    // Names that a command line would read as variables, separators or
    // escapes must reach the deletion as plain text: were "%OS%" expanded,
    // the folder would stay (and another one could go).
    struct Case {
        const char* folder;
        bool on_wine; // also under wine
    };
    // A folder past MAX_PATH too, five names of 60 letters deep.
    std::string deep;
    for (int i = 0; i < 5; i++)
        deep += (i ? PLATFORM_SEP : "") + std::string(59, (char)('a' + i)) + "\xC3\xA9";
    const Case cases[] = {
        {"100% & !done ^x (1)", true},
        {"%OS%", false},
        {"Gr\xC3\xBC\xC3\x9F" "e Quillbrook", true},
        {deep.c_str(), true},
    };
    const std::string decoy = test_join(root, "decoy");
    ASSERT_EQ(platform_make_folder(decoy.c_str()), 1);
    ASSERT_TRUE(test_write_file(test_join(decoy, "keep"), "keep"));
    std::vector<std::string> folders;
    for (const Case& c : cases) {
        if (!c.on_wine && test_under_wine())
            continue;
        const std::string folder = test_join(root, c.folder);
        for (size_t at = root.size() + 1; (at = folder.find(PLATFORM_SEP, at)) != std::string::npos; at++)
            platform_make_folder(folder.substr(0, at).c_str());
        ASSERT_EQ(platform_make_folder(folder.c_str()), 1) << c.folder;
        const std::string file = test_join(folder, "Uninstall" PLATFORM_EXE);
        const std::string log = test_join(folder, "install.log");
        ASSERT_TRUE(test_write_file(file, "program")) << c.folder;
        ASSERT_TRUE(test_write_file(log, file + TEST_LINE_END)) << c.folder;
        ASSERT_EQ(platform_delete_after_exit(file.c_str(), log.c_str(), folder.c_str()), 1) << c.folder;
        folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        EXPECT_TRUE(deleted_after_exit(test_join(folder, "Uninstall" PLATFORM_EXE),
                                       test_join(folder, "install.log"), folder))
            << folder;
        EXPECT_TRUE(wait_until_gone(folder)) << folder;
    }
    std::string bytes;
    EXPECT_TRUE(test_read_file(test_join(decoy, "keep"), &bytes)) << "another folder is untouched";

    EXPECT_EQ(platform_delete_after_exit("", nullptr, decoy.c_str()), 0);
    EXPECT_EQ(platform_delete_after_exit(test_join(decoy, "keep").c_str(), nullptr, ""), 0);
}

TEST_F(PlatformProcess, DeleteAfterExitKeepsAFolderThatIsNotEmpty)
{
    const std::string folder = test_join(root, "Quillbrook");
    ASSERT_EQ(platform_make_folder(folder.c_str()), 1);
    const std::string file = test_join(folder, "Uninstall" PLATFORM_EXE);
    const std::string other = test_join(folder, "screenshot.ppm");
    const std::string log = test_join(folder, "install.log");
    ASSERT_TRUE(test_write_file(file, "program"));
    ASSERT_TRUE(test_write_file(other, "P6"));
    ASSERT_TRUE(test_write_file(log, file + TEST_LINE_END));
    ASSERT_EQ(platform_delete_after_exit(file.c_str(), log.c_str(), folder.c_str()), 1);
    EXPECT_TRUE(deleted_after_exit(file, log, folder));
    std::string bytes;
    EXPECT_TRUE(test_read_file(other, &bytes));
    EXPECT_EQ(platform_is_folder(folder.c_str()), 1);
}

#ifdef _WIN32
// Windows: a file that is in use (here held open without delete sharing, as
// a running program's file is) cannot be deleted. The command keeps trying
// until it can, however long that is (within its minute), and only then
// deletes the log that lists it and removes the folder: until then the
// folder holds a log that names the file.
TEST_F(PlatformProcess, DeleteAfterExitWaitsWhileTheFileIsInUse)
{
    const std::string folder = test_join(root, "Quillbrook");
    const std::string file = test_join(folder, "Uninstall.exe");
    ASSERT_EQ(platform_make_folder(folder.c_str()), 1);
    // Under wine a newly started command now and then ends before it has
    // run at all: there the whole case is tried once more, so that only a
    // command that gives up too early fails.
    const int attempts = test_under_wine() ? 2 : 1;
    bool gone = false;
    const std::string log = test_join(folder, "install.log");
    for (int attempt = 0; attempt < attempts && !gone; attempt++) {
        ASSERT_TRUE(test_write_file(file, "program"));
        ASSERT_TRUE(test_write_file(log, file + TEST_LINE_END));
        FILE* held = platform_fopen(file.c_str(), "rb");
        ASSERT_NE(held, nullptr);
        ASSERT_EQ(platform_delete_after_exit(file.c_str(), log.c_str(), folder.c_str()), 1);
        // Held longer than a command that tried once after a fixed wait would
        // have waited.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::string bytes;
        EXPECT_TRUE(test_read_file(file, &bytes)) << "deleted while in use";
        EXPECT_TRUE(test_read_file(log, &bytes)) << "the log went before the file it lists";
        EXPECT_EQ(platform_is_folder(folder.c_str()), 1);
        fclose(held);
        gone = wait_until_gone(file) && wait_until_gone(log) && wait_until_gone(folder);
        if (!gone && attempt + 1 < attempts)
            fprintf(stderr, "the delete command did not finish under wine; trying once more\n");
    }
    EXPECT_TRUE(gone) << "the file and folder stay once the file is free";
}
#endif

using PlatformLock = PlatformScratch;

// Within one process the setup lock is held once: taking it again while
// held is no second hold, and one release lets it go. (Another process's
// hold is tried by the setup's kill tests, with a process that holds it.)
// Under wine the mutex is the prefix's, which a setup test running beside
// may hold for a moment: the first take waits for that.
TEST_F(PlatformLock, OneProcessHoldsTheSetupLockOnce)
{
    ASSERT_EQ(platform_setup_lock_take(60000), PlatformLockHeld);
    EXPECT_EQ(platform_setup_lock_take(0), PlatformLockHeld) << "held already";
    platform_setup_lock_release();
    platform_setup_lock_release(); // not held: nothing
    EXPECT_EQ(platform_setup_lock_take(60000), PlatformLockHeld) << "free again";
    platform_setup_lock_release();
}

} // namespace
