// The POSIX side's starting of programs (platform/posix_process.cpp): without
// a shell, in their folder or through xdg-open, leaving no child behind; and
// a program's own file deleted at once.
#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform.h"
#include "platform_posix_test_support.h"

namespace {

// Waits up to 10 s for a file to appear with some content.
bool wait_for_file(const std::string& path, std::string* out)
{
    for (int i = 0; i < 100; i++) {
        if (test_read_file(path, out) && !out->empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

using PlatformPosixProcess = PlatformPosix;

// 1 when this process has no child left to reap (or to wait for).
bool no_children()
{
    int status;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST_F(PlatformPosixProcess, ShellOpenStartsAProgramDirectlyInItsFolder)
{
    const std::string folder = root + "/Quill brook";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string program = folder + "/QLBK";
    const std::string report = root + "/report.txt";
    ASSERT_TRUE(put_file(program, "#!/bin/sh\nprintf '%s|%s' \"$(pwd)\" \"$#\" > '" + report + "'\n",
                         0755));
    ASSERT_EQ(platform_shell_open(program.c_str(), folder.c_str()), 1);
    EXPECT_TRUE(no_children()) << "nothing left to reap";
    std::string text;
    ASSERT_TRUE(wait_for_file(report, &text));
    EXPECT_EQ(text, folder + "|0");

    EXPECT_EQ(platform_shell_open(program.c_str(), (root + "/missing").c_str()), 0)
        << "the working folder must exist";
    EXPECT_EQ(platform_shell_open("", nullptr), 0);
}

TEST_F(PlatformPosixProcess, ShellOpenHandsOtherPathsToXdgOpen)
{
    const std::string bin = root + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string report = root + "/opened.txt";
    const std::string folder = root + "/$(touch pwned); a folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    test_set_env("PATH", bin.c_str());
    EXPECT_EQ(platform_shell_open(folder.c_str(), nullptr), 0) << "no xdg-open";

    ASSERT_TRUE(put_file(bin + "/xdg-open",
                         "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + report + "'\n", 0755));
    ASSERT_EQ(platform_shell_open(folder.c_str(), nullptr), 1);
    EXPECT_TRUE(no_children());
    std::string text;
    ASSERT_TRUE(wait_for_file(report, &text));
    EXPECT_EQ(text, "1|" + folder);
    EXPECT_FALSE(exists(root + "/pwned")) << "no shell read the path";
    EXPECT_FALSE(exists("pwned"));

    // A file that is not a program goes to xdg-open too.
    const std::string readme = root + "/README.txt";
    ASSERT_TRUE(put_file(readme, "text", 0644));
    unlink(report.c_str());
    ASSERT_EQ(platform_shell_open(readme.c_str(), root.c_str()), 1);
    ASSERT_TRUE(wait_for_file(report, &text));
    EXPECT_EQ(text, "1|" + readme);
}

// POSIX: a running program's file may go, so it goes at once, and no
// process is left behind to do it later.
TEST_F(PlatformPosixProcess, DeleteAfterExitDeletesAtOnceAndStartsNothing)
{
    const std::string folder = root + "/q";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(put_file(folder + "/Quillbrook-uninstall-1-0", "x", 0755));
    ASSERT_EQ(platform_delete_after_exit((folder + "/Quillbrook-uninstall-1-0").c_str()), 1);
    EXPECT_FALSE(exists(folder + "/Quillbrook-uninstall-1-0"));
    EXPECT_TRUE(exists(folder)) << "the folder stays";
    EXPECT_TRUE(no_children());
}

} // namespace
