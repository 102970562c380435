// The platform layer's shortcuts (platform/posix_shortcut.cpp,
// platform/win32_shortcut.cpp), in both trees: saved as a file, and read
// back for what they start and nothing else.
#include <string>
#include <vector>

#include "platform.h"
#include "platform_test_support.h"

namespace {

using PlatformShortcuts = PlatformScratch;

TEST_F(PlatformShortcuts, ShortcutIsSavedAsAFile)
{
    char target[1024];
    ASSERT_EQ(platform_module_path(target, sizeof target), 1);
    const std::string link = test_join(root, "Quillbrook" PLATFORM_LINK);
    ASSERT_EQ(platform_make_shortcut(link.c_str(), target, root.c_str(), "Quillbrook"), 1);
    std::string bytes;
    ASSERT_TRUE(test_read_file(link, &bytes));
#ifdef _WIN32
    // A shell link starts with its header size (76) and the link class id.
    ASSERT_GE(bytes.size(), 76u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x4C\0\0\0", 4));
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x01\x14\x02\x00", 4));
#else
    EXPECT_EQ(bytes.compare(0, 16, "[Desktop Entry]\n"), 0) << bytes;
#endif
    // What the shortcut starts, read back.
    char read[1500];
    int arguments = -1;
    ASSERT_EQ(platform_read_shortcut(link.c_str(), read, sizeof read, &arguments), 1);
    EXPECT_STREQ(read, target);
    EXPECT_EQ(arguments, 0) << "a saved shortcut hands its program no arguments";
    // A link into a folder that does not exist cannot be saved.
    EXPECT_EQ(platform_make_shortcut(test_join(test_join(root, "missing"), "Q" PLATFORM_LINK).c_str(),
                                     target, root.c_str(), "Quillbrook"),
              0);
}

TEST_F(PlatformShortcuts, ReadingTellsWhatAShortcutStartsAndNothingElse)
{
    // Targets that need every kind of quoting, read back as they were.
    const std::string folder = scratch.folder(test_non_ascii_folder);
    const char* const names[] = {"QLBK" PLATFORM_EXE, "with space & 100% fun" PLATFORM_EXE,
#ifndef _WIN32
                                 "quote\" dollar$ back\\slash `tick`",
#endif
                                 test_non_ascii_name};
    int index = 0;
    for (const char* name : names) {
        const std::string target = test_join(folder, name);
        ASSERT_TRUE(test_write_file(target, "program"));
        const std::string link = test_join(root, "s" + std::to_string(index++) + PLATFORM_LINK);
        ASSERT_EQ(platform_make_shortcut(link.c_str(), target.c_str(), folder.c_str(), "Quillbrook"), 1)
            << name;
        char read[1500];
        int arguments = -1;
        EXPECT_EQ(platform_read_shortcut(link.c_str(), read, sizeof read, &arguments), 1) << name;
        EXPECT_EQ(std::string(read), target);
        EXPECT_EQ(arguments, 0) << name;
        char small[8] = "x";
        EXPECT_EQ(platform_read_shortcut(link.c_str(), small, sizeof small, &arguments), 0) << "cut";
        EXPECT_STREQ(small, "");
    }

    // No shortcut: missing, a folder, a plain file, a link to a shortcut.
    const std::string plain = test_join(root, "plain" PLATFORM_LINK);
    ASSERT_TRUE(test_write_file(plain, "not a shortcut at all"));
    std::vector<std::string> none = {test_join(root, "missing" PLATFORM_LINK), folder, plain};
    const std::string linked = test_join(root, "linked" PLATFORM_LINK);
    if (test_make_file_link(test_join(root, "s0" PLATFORM_LINK), linked) &&
        platform_is_link(linked.c_str()))
        none.push_back(linked);
    for (const std::string& path : none) {
        char read[1500] = "stale";
        int arguments = -1;
        EXPECT_EQ(platform_read_shortcut(path.c_str(), read, sizeof read, &arguments), 0) << path;
        EXPECT_EQ(arguments, 0) << path;
        EXPECT_STREQ(read, "");
    }
}

} // namespace
