// Why a change failed (platform_last_error, platform_error_kind,
// platform_error_text), in both trees: failures the system really gives
// here, each told by its kind in the player's terms, and by the system's
// own words.
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform.h"
#include "platform_test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using PlatformErrors = PlatformScratch;

// The kind and the system's words of the error the failure left.
struct Told {
    int kind;
    std::string words;
};

Told told()
{
    const int error = platform_last_error();
    char words[256] = "";
    platform_error_text(error, words, sizeof words);
    return Told{error ? platform_error_kind(error) : -1, words};
}

TEST_F(PlatformErrors, AFullDiskIsToldAsNoSpace)
{
#ifdef _WIN32
    GTEST_SKIP() << "no disk can be filled from a test here";
#else
    // /dev/full fails every write with the error of a full disk.
    FILE* f = fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    platform_clear_error();
    EXPECT_NE(fputs("a line\n", f) == EOF || fflush(f) != 0, 0);
    const Told t = told();
    fclose(f);
    EXPECT_EQ(t.kind, PlatformErrorNoSpace) << t.words;
    // A real file system that has filled.
    const std::string disk = test_join(root, "small");
    if (!test_small_disk(disk, 64, false))
        GTEST_SKIP() << "no file system of this test's own can be made here (root and mount namespaces needed)";
    FILE* g = platform_create_file(test_join(disk, "big").c_str(), 0);
    ASSERT_NE(g, nullptr);
    platform_clear_error();
    std::string bytes(256 * 1024, 'x');
    const bool whole = fwrite(bytes.data(), 1, bytes.size(), g) == bytes.size() && fflush(g) == 0;
    EXPECT_FALSE(whole);
    const Told u = told();
    fclose(g);
    EXPECT_EQ(u.kind, PlatformErrorNoSpace) << u.words;
#endif
}

TEST_F(PlatformErrors, AReadOnlyDiskIsToldAsReadOnly)
{
    const std::string disk = test_join(root, "readonly");
    if (!test_small_disk(disk, 64, true))
        GTEST_SKIP() << "no file system of this test's own can be made here (POSIX, root and mount namespaces needed)";
    platform_clear_error();
    EXPECT_EQ(platform_create_file(test_join(disk, "new").c_str(), 0), nullptr);
    const Told t = told();
    EXPECT_EQ(t.kind, PlatformErrorReadOnly) << t.words;
}

TEST_F(PlatformErrors, AFileInUseIsToldAsInUse)
{
#ifdef _WIN32
    // Held open by another handle that shares nothing: a sharing violation.
    const std::string path = test_join(root, "held.bin");
    ASSERT_TRUE(test_write_file(path, "held"));
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    platform_clear_error();
    EXPECT_EQ(platform_replace_file(test_join(root, "missing").c_str(), path.c_str()), 0);
    platform_clear_error();
    EXPECT_EQ(platform_delete_file(path.c_str()), 0);
    const Told t = told();
    CloseHandle(held);
    EXPECT_EQ(t.kind, PlatformErrorInUse) << t.words;
    // A running program's file, which Windows will not replace, saying
    // "access denied": a copy of the system's ping, pinging for a while.
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    const std::string program = test_join(root, "running.exe");
    ASSERT_TRUE(CopyFileA((std::string(system) + "\\ping.exe").c_str(), program.c_str(), FALSE));
    TestProcess running;
    ASSERT_TRUE(test_start_program(program, {"-n", "30", "127.0.0.1"}, &running));
    Sleep(1000);
    const std::string replacement = test_join(root, "replacement.exe");
    ASSERT_TRUE(test_write_file(replacement, "new"));
    platform_clear_error();
    EXPECT_EQ(platform_replace_file(replacement.c_str(), program.c_str()), 0);
    const Told r = told();
    test_kill_program(&running);
    test_wait_program(&running);
    EXPECT_EQ(r.kind, PlatformErrorInUse) << r.words;
#else
    // This very program's file, running, cannot be opened for writing.
    char self[4096];
    ASSERT_TRUE(platform_module_path(self, sizeof self));
    platform_clear_error();
    EXPECT_EQ(platform_fopen(self, "r+b"), nullptr);
    const Told t = told();
    EXPECT_EQ(t.kind, PlatformErrorInUse) << t.words;
#endif
    EXPECT_FALSE(t.words.empty());
}

TEST_F(PlatformErrors, AFileThatMayNotBeWrittenIsToldAsDenied)
{
#ifdef _WIN32
    // A folder opened for writing as a file (wine, run as root, lets the
    // read-only attribute pass, as POSIX root does file permissions).
    const std::string folder = test_join(root, "closed");
    ASSERT_TRUE(platform_make_folder(folder.c_str()));
    platform_clear_error();
    HANDLE h = CreateFileA(folder.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    const Told t = told();
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
#else
    PermissionsApply permissions;
    if (!permissions.active)
        GTEST_SKIP() << "file permissions cannot be made to hold for this process";
    const std::string folder = test_join(root, "closed");
    ASSERT_TRUE(platform_make_folder(folder.c_str()));
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    platform_clear_error();
    EXPECT_EQ(platform_create_file(test_join(folder, "new").c_str(), 0), nullptr);
    const Told t = told();
    chmod(folder.c_str(), 0755);
#endif
    EXPECT_EQ(t.kind, PlatformErrorDenied) << t.words;
}

// The system's words come without the period and line end that Windows
// puts after them.
TEST_F(PlatformErrors, TheSystemsWordsEndWithoutAPeriod)
{
#ifdef _WIN32
    const int codes[] = {ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_SHARING_VIOLATION};
#else
    const int codes[] = {EACCES, ENOSPC, ETXTBSY};
#endif
    for (int code : codes) {
        char words[256];
        platform_error_text(code, words, sizeof words);
        ASSERT_GT(strlen(words), 3u) << code;
        EXPECT_NE(words[strlen(words) - 1], '.') << words;
        EXPECT_NE(words[strlen(words) - 1], '\n') << words;
    }
}

} // namespace
