// The platform layer's processes and the setup lock
// (platform/posix_process.cpp, platform/win32_process.cpp,
// platform/posix_lock.cpp, platform/win32_lock.cpp), in both trees: the
// deletion of a program's own file once it has ended, starting a program
// with its arguments, waiting for a process, whether a running program's
// file can go, the temporary folder, a copy at a new name, and one
// process's hold of the lock.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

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
// started command now and then ends before it has run at all (the test
// runner meets the same with test programs); there the command is started
// once more, so that only a command that really does not work fails.
bool deleted_after_exit(const std::string& file)
{
    if (wait_until_gone(file))
        return true;
    if (!test_under_wine())
        return false;
    fprintf(stderr, "the delete command did not run under wine; starting it again\n");
    return platform_delete_after_exit(file.c_str()) == 1 && wait_until_gone(file);
}

TEST_F(PlatformProcess, DeleteAfterExitDeletesThatFileAlone)
{
    // Names that a command line would read as variables, separators or
    // escapes must reach the deletion as plain text: were "%OS%" expanded,
    // the file would stay (and another one could go).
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
        const std::string file = test_join(folder, "Quillbrook-uninstall-1-0" PLATFORM_EXE);
        ASSERT_TRUE(test_write_file(file, "program")) << c.folder;
        ASSERT_TRUE(test_write_file(test_join(folder, "beside.txt"), "stays")) << c.folder;
        ASSERT_EQ(platform_delete_after_exit(file.c_str()), 1) << c.folder;
        folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        EXPECT_TRUE(deleted_after_exit(test_join(folder, "Quillbrook-uninstall-1-0" PLATFORM_EXE))) << folder;
        // Some time for a command that would go on to delete more.
        std::this_thread::sleep_for(std::chrono::seconds(test_under_wine() ? 3 : 0));
        EXPECT_EQ(test_read_file(test_join(folder, "beside.txt")), "stays") << folder;
        EXPECT_EQ(platform_is_folder(folder.c_str()), 1) << "the folder stays: " << folder;
    }
    EXPECT_EQ(test_read_file(test_join(decoy, "keep")), "keep") << "another folder is untouched";
    EXPECT_EQ(platform_delete_after_exit(""), 0);
}

#ifdef _WIN32
// Windows: a file that is in use (here held open without delete sharing, as
// a running program's file is) cannot be deleted. The command keeps trying
// until it can, however long that is (within its minute).
TEST_F(PlatformProcess, DeleteAfterExitWaitsWhileTheFileIsInUse)
{
    const std::string folder = test_join(root, "Temp");
    const std::string file = test_join(folder, "Quillbrook-uninstall-1-0.exe");
    ASSERT_EQ(platform_make_folder(folder.c_str()), 1);
    // Under wine a newly started command now and then ends before it has
    // run at all: there the whole case is tried once more, so that only a
    // command that gives up too early fails.
    const int attempts = test_under_wine() ? 2 : 1;
    bool gone = false;
    for (int attempt = 0; attempt < attempts && !gone; attempt++) {
        ASSERT_TRUE(test_write_file(file, "program"));
        FILE* held = platform_fopen(file.c_str(), "rb");
        ASSERT_NE(held, nullptr);
        ASSERT_EQ(platform_delete_after_exit(file.c_str()), 1);
        // Held longer than a command that tried once after a fixed wait would
        // have waited.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::string bytes;
        EXPECT_TRUE(test_read_file(file, &bytes)) << "deleted while in use";
        fclose(held);
        gone = wait_until_gone(file);
        if (!gone && attempt + 1 < attempts)
            fprintf(stderr, "the delete command did not finish under wine; trying once more\n");
    }
    EXPECT_TRUE(gone) << "the file stays once it is free";
    EXPECT_EQ(platform_is_folder(folder.c_str()), 1) << "the folder stays";
}
#endif

// Waits up to 30 s for the child's report; its lines.
std::vector<std::string> child_report(const std::string& report)
{
    std::string text;
    for (int i = 0; i < 300 && !test_read_file(report, &text); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return test_split_lines(text);
}

// Every argument reaches the started program as it was given, however the
// command line must quote it, and it runs in the working folder given.
TEST_F(PlatformProcess, StartProgramHandsOverEachArgumentWhole)
{
    std::string deep = root;
    for (int i = 0; i < 5; i++)
        deep += PLATFORM_SEP + std::string(59, (char)('a' + i)) + "\xC3\xA9";
    ASSERT_GT(deep.size(), 300u) << "past MAX_PATH";
    const std::vector<std::string> args = {
        "plain",
        "two words",
        "",
        std::string(test_non_ascii_folder) + PLATFORM_SEP + test_non_ascii_name,
        "C:\\Program Files\\Quillbrook\\",
        "a \"quoted\" word",
        "back\\\"slash\\\\",
        "\\\\server\\share\\",
        "%OS% & !x ^y",
        deep,
    };
    const std::string folder = scratch.folder(std::string("work ") + test_non_ascii_name);
    const std::string report = test_join(root, "report.txt");
    std::vector<const char*> given = {report.c_str()};
    for (const std::string& a : args)
        given.push_back(a.c_str());
    int error = -1;
    ASSERT_EQ(platform_start_program(QLBK_ARGS_CHILD, given.data(), (int)given.size(), folder.c_str(), &error),
              1);
    const std::vector<std::string> lines = child_report(report);
    ASSERT_EQ(lines.size(), args.size() + 2) << test_read_file(report);
    EXPECT_EQ(platform_same_file(lines[1].c_str(), folder.c_str()), 1) << lines[1];
    for (size_t i = 0; i < args.size(); i++)
        EXPECT_EQ(lines[2 + i], args[i]) << "argument " << i;

    EXPECT_EQ(error, 0);
    EXPECT_EQ(platform_start_program(test_join(root, "missing" PLATFORM_EXE).c_str(), given.data(), 1,
                                     nullptr, &error),
              0);
    EXPECT_NE(error, 0) << "why, in the system's number";
    EXPECT_EQ(platform_start_program(QLBK_ARGS_CHILD, given.data(), 1, test_join(root, "missing").c_str(), &error),
              0)
        << "the working folder must exist";
}

// A process is waited for until it ends, and no longer than asked.
TEST_F(PlatformProcess, WaitProcessEndWaitsForThatProcess)
{
    const std::string report = test_join(root, "report.txt");
    ASSERT_TRUE(test_write_file(report + ".hold", "run on"));
    const char* given[] = {report.c_str()};
    int error = 0;
    ASSERT_EQ(platform_start_program(QLBK_ARGS_CHILD, given, 1, nullptr, &error), 1);
    const std::vector<std::string> lines = child_report(report);
    ASSERT_GE(lines.size(), 2u);
    const uint32_t child = (uint32_t)std::stoul(lines[0]);
    EXPECT_EQ(platform_wait_process_end(child, 0), 0) << "it runs";
    EXPECT_EQ(platform_wait_process_end(child, 300), 0) << "it runs on";
    EXPECT_EQ(platform_wait_process_end(platform_process_id(), 100), 0) << "this process runs";
    ASSERT_TRUE(platform_delete_file((report + ".hold").c_str()));
    EXPECT_EQ(platform_wait_process_end(child, 30000), 1);
}

// What the platform says of a running program's file is so: a program's
// own file, while it runs, can be deleted on POSIX and cannot on Windows.
TEST_F(PlatformProcess, ARunningProgramsFileIsDeletableOnlyWhereSaid)
{
    const std::string program = test_join(root, "child" PLATFORM_EXE);
    int error = 0;
    ASSERT_EQ(platform_copy_new(QLBK_ARGS_CHILD, program.c_str(), &error), 1) << error;
    const std::string report = test_join(root, "report.txt");
    ASSERT_TRUE(test_write_file(report + ".hold", "run on"));
    const char* given[] = {report.c_str()};
    ASSERT_EQ(platform_start_program(program.c_str(), given, 1, nullptr, &error), 1);
    const std::vector<std::string> lines = child_report(report);
    ASSERT_GE(lines.size(), 2u);
    const uint32_t child = (uint32_t)std::stoul(lines[0]);
    EXPECT_EQ(platform_wait_process_end(child, 0), 0) << "it runs";
    EXPECT_EQ(platform_delete_file(program.c_str()), platform_running_program_deletable());
    platform_delete_file((report + ".hold").c_str());
    EXPECT_EQ(platform_wait_process_end(child, 30000), 1);
}

// The temporary folder: what the system names, without a trailing
// separator.
TEST_F(PlatformProcess, TempFolderIsTheSystemsWithoutATrailingSeparator)
{
    SavedEnv saved{"TMP", "TEMP", "TMPDIR"};
    const std::string folder = scratch.folder(std::string("tmp ") + test_non_ascii_name);
    char out[1024];
    int error = 0;
#ifdef _WIN32
    test_set_env("TMP", (folder + "\\").c_str());
    ASSERT_EQ(platform_temp_folder(out, sizeof out, &error), 1) << error;
    EXPECT_EQ(std::string(out), folder);
    test_set_env("TMP", "C:\\");
    ASSERT_EQ(platform_temp_folder(out, sizeof out, &error), 1) << error;
    EXPECT_STREQ(out, "C:\\") << "a drive's root keeps its separator";
#else
    test_set_env("TMPDIR", (folder + "//").c_str());
    ASSERT_EQ(platform_temp_folder(out, sizeof out, &error), 1);
    EXPECT_EQ(std::string(out), folder);
    for (const char* other : {"", "relative/tmp"}) {
        test_set_env("TMPDIR", other);
        ASSERT_EQ(platform_temp_folder(out, sizeof out, &error), 1);
        EXPECT_STREQ(out, "/tmp") << "TMPDIR " << other;
    }
    test_set_env("TMPDIR", nullptr);
    ASSERT_EQ(platform_temp_folder(out, sizeof out, &error), 1);
    EXPECT_STREQ(out, "/tmp");
    test_set_env("TMPDIR", "/");
    ASSERT_EQ(platform_temp_folder(out, sizeof out, &error), 1);
    EXPECT_STREQ(out, "/") << "the root keeps its separator";
#endif
    test_set_env("TMPDIR", folder.c_str());
    test_set_env("TMP", folder.c_str());
    EXPECT_EQ(platform_temp_folder(out, 8, &error), 0) << "does not fit";
    EXPECT_STREQ(out, "");
}

// A copy is made only at a new name, whole; what is at the name stays as it
// was, and a copy that cannot be made says why in the system's words.
TEST_F(PlatformProcess, CopyNewMakesOnlyANewFileAndSaysWhyNot)
{
    std::string bytes;
    for (int i = 0; i < 200000; i++)
        bytes += (char)(i * 7 + i / 251);
    const std::string from = test_join(root, "from.bin");
    ASSERT_TRUE(test_write_file(from, bytes));
    const std::string to = test_join(scratch.folder(test_non_ascii_folder), "copy" PLATFORM_EXE);
    int error = 0;
    ASSERT_EQ(platform_copy_new(from.c_str(), to.c_str(), &error), 1) << error;
    EXPECT_EQ(test_read_file(to), bytes);
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "runnable";
#endif
    // Whatever is at the name stays: a file, a folder.
    ASSERT_TRUE(test_write_file(to, "the player's"));
    error = 0;
    EXPECT_EQ(platform_copy_new(from.c_str(), to.c_str(), &error), 0);
    EXPECT_NE(error, 0);
    EXPECT_EQ(test_read_file(to), "the player's");
    const std::string folder = scratch.folder("a folder");
    EXPECT_EQ(platform_copy_new(from.c_str(), folder.c_str(), &error), 0);
    EXPECT_EQ(platform_is_folder(folder.c_str()), 1);

    // Into a "folder" that is a file: the system's reason, in its words.
    const std::string into_file = test_join(test_join(root, "from.bin"), "copy" PLATFORM_EXE);
    error = 0;
    EXPECT_EQ(platform_copy_new(from.c_str(), into_file.c_str(), &error), 0);
    char text[300];
    platform_error_text(error, text, sizeof text);
#ifdef _WIN32
    wchar_t wide[512];
    char expected[600] = "";
    ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             (DWORD)error, 0, wide, 512, nullptr),
              0u);
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, expected, sizeof expected, nullptr, nullptr);
    std::string want = expected;
#else
    EXPECT_EQ(error, ENOTDIR);
    std::string want = strerror(ENOTDIR);
#endif
    while (!want.empty() && (want.back() == '\n' || want.back() == '\r' || want.back() == '.' ||
                             want.back() == ' '))
        want.pop_back();
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(std::string(text), want);
    EXPECT_EQ(platform_copy_new(test_join(root, "missing").c_str(), test_join(root, "new").c_str(), &error),
              0);
    EXPECT_EQ(platform_presence(test_join(root, "new").c_str()), PlatformGone) << "nothing made";
}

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
