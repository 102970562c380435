// The platform layer's view of its environment (platform/posix_env.cpp,
// platform/win32_env.cpp), in both trees: the running program's own path
// and the known folders.
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform.h"
#include "platform_test_support.h"

namespace {

// True when s ends with tail. The size check comes first, so s.size() - tail.size() cannot wrap
// around when tail is longer than s.
bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

using PlatformModule = PlatformScratch;

TEST_F(PlatformModule, PathNamesThisTestProgram)
{
    char path[1024];
    ASSERT_EQ(platform_module_path(path, sizeof path), 1);
    // The path must end in the separator, this test program's name and the system's executable
    // suffix, so a bare name or another program's path fails.
    EXPECT_TRUE(ends_with(path, PLATFORM_SEP "platform_tests" PLATFORM_EXE)) << path;
    FILE* f = platform_fopen(path, "rb");
    ASSERT_NE(f, nullptr) << path;
    // The file the path names must begin with the two bytes each system's executables start with,
    // which shows it is a real program file.
    char magic[2] = {0, 0};
    EXPECT_EQ(fread(magic, 1, 2, f), 2u);
    fclose(f);
#ifdef _WIN32
    EXPECT_EQ(std::string(magic, 2), "MZ");
#else
    EXPECT_EQ(std::string(magic, 2), "\x7F" "E");
#endif
    // Four bytes cannot hold the program's absolute path, so the call must report 0 and leave an
    // empty string rather than a cut path.
    char tiny[4];
    EXPECT_EQ(platform_module_path(tiny, sizeof tiny), 0) << "does not fit";
    EXPECT_STREQ(tiny, "");
}

using PlatformKnownFolders = PlatformScratch;

TEST_F(PlatformKnownFolders, EveryFolderHasAPath)
{
    const int folders[] = {PLATFORM_FOLDER_LOCAL_APPDATA, PLATFORM_FOLDER_DESKTOP,
                           PLATFORM_FOLDER_PROGRAMS};
    for (int csidl : folders) {
        char path[780];
        EXPECT_EQ(platform_known_folder(csidl, path, sizeof path), 1) << csidl;
        EXPECT_GT(strlen(path), 1u) << csidl;
        // Two bytes hold at most one character and the terminator, too little for any folder
        // checked above, so each must fail and leave an empty string.
        char tiny[2];
        EXPECT_EQ(platform_known_folder(csidl, tiny, sizeof tiny), 0) << csidl;
        EXPECT_STREQ(tiny, "") << csidl;
    }
    char path[780];
    // A folder number that none of the names above uses must be refused, again leaving the buffer
    // empty.
    EXPECT_EQ(platform_known_folder(0x7777, path, sizeof path), 0) << "no such folder";
    EXPECT_STREQ(path, "");
}

} // namespace
