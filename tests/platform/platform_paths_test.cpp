// The platform layer's paths (platform/posix_paths.cpp,
// platform/win32_paths.cpp), in both trees: the full path, links told from
// what they lead to, and paths compared as the system compares them.
#include <string>
#include <vector>

#include "platform.h"
#include "platform_test_support.h"

namespace {

using PlatformPaths = PlatformScratch;

TEST_F(PlatformPaths, FullPathIsTheNormalisedAbsolutePath)
{
    const std::string previous = test_change_folder(root);
    ASSERT_FALSE(previous.empty());
    // The current folder as the system spells it.
    char here[1024];
    ASSERT_EQ(platform_full_path(".", here, sizeof here), 1);
    PlatformFileId a, b;
    ASSERT_EQ(platform_file_id(here, &a), 1);
    ASSERT_EQ(platform_file_id(root.c_str(), &b), 1);
    EXPECT_TRUE(a.volume == b.volume && a.index == b.index) << here;
    const std::string h = here;
    struct Case {
        std::string path;
        std::string full; // "" when there is none
    };
    const Case cases[] = {
#ifdef _WIN32
        {"C:\\Games\\LocalX.", "C:\\Games\\LocalX"},
        {"C:\\Games\\LocalX. . ", "C:\\Games\\LocalX"},
        {"C:/Games//Quill/./x/../Quillbrook\\", "C:\\Games\\Quill\\Quillbrook\\"},
        {"c:\\Zo\xC3\xAB\\..\\..\\..\\Games", "c:\\Games"},
        {"rel\\x", h + "\\rel\\x"},
        {"rel/x/..", h + "\\rel"},
#else
        {"/home/zoe/Games", "/home/zoe/Games"},
        {"/home//zoe/./Games/", "/home/zoe/Games"},
        {"/home/zoe/x/../../Zo\xC3\xAB/Games", "/home/Zo\xC3\xAB/Games"},
        {"/..", "/"},
        {"//", "/"},
        {"/a/../..", "/"},
        {"/home/zoe/LocalX.", "/home/zoe/LocalX."},
        {"rel/x", h + "/rel/x"},
        {"rel/x/..", h + "/rel"},
        {".", h},
#endif
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[1024] = "stale";
        EXPECT_EQ(platform_full_path(c.path.c_str(), out, sizeof out), c.full.empty() ? 0 : 1)
            << c.path;
        EXPECT_EQ(std::string(out), c.full) << c.path;
    }
    // A result that does not fit is none.
    char tiny[8] = "stale";
    EXPECT_EQ(platform_full_path("rel/longer/than/eight", tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "");
    EXPECT_FALSE(test_change_folder(previous).empty());
}

TEST_F(PlatformPaths, LinksAreToldFromWhatTheyLeadTo)
{
    const std::string folder = scratch.folder("target");
    const std::string other = scratch.folder("other");
    const std::string file = test_join(folder, "file.bin");
    ASSERT_TRUE(test_write_file(file, "x"));
    const std::string folder_link = test_join(root, "folder-link");
    const std::string file_link = test_join(root, "file-link");
    // Wine takes the call but makes no link.
    if (!test_make_folder_link(folder, folder_link) || !test_make_file_link(file, file_link) ||
        !platform_is_folder(folder_link.c_str()) || !test_file_exists(file_link))
        GTEST_SKIP() << "no links can be made here";
    struct Case {
        std::string path;
        int is_link;
    };
    const Case cases[] = {
        {folder_link, 1}, {file_link, 1}, {folder, 0}, {file, 0},
        {test_join(folder_link, "file.bin"), 0}, {test_join(root, "missing"), 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform_is_link(c.path.c_str()), c.is_link) << c.path;

    // The same file however it is reached; links are followed.
    struct Pair {
        std::string a, b;
        int same;
    };
    const Pair pairs[] = {
        {folder, folder_link, 1},
        {file, file_link, 1},
        {file, test_join(folder_link, "file.bin"), 1},
        {folder, folder + PLATFORM_SEP "." PLATFORM_SEP, 1},
        {folder, other, 0},
        {folder, file, 0},
        // What cannot be identified is the same only as the same path.
        {test_join(root, "missing"), test_join(root, "missing"), 1},
        {test_join(root, "missing"), test_join(root, "missing") + PLATFORM_SEP, 1},
        {test_join(root, "missing"), test_join(root, "other-missing"), 0},
        {test_join(root, "missing"), folder, 0},
        {"", "", 0},
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(platform_same_file(p.a.c_str(), p.b.c_str()), p.same) << p.a << " | " << p.b;

    // On a volume that gives no identity, a link is not what it leads to:
    // only the same path is the same file.
    platform_file_ids_withheld = 1;
    PlatformFileId id;
    EXPECT_EQ(platform_file_id(folder.c_str(), &id), 0);
    const Pair withheld[] = {
        {folder, folder_link, 0},
        {file, test_join(folder_link, "file.bin"), 0},
        {folder, other, 0},
        {folder, folder + PLATFORM_SEP "." PLATFORM_SEP, 1},
        {file, file, 1},
    };
    for (const Pair& p : withheld)
        EXPECT_EQ(platform_same_file(p.a.c_str(), p.b.c_str()), p.same)
            << "withheld: " << p.a << " | " << p.b;
    platform_file_ids_withheld = 0;
    test_remove_link(folder_link);
    test_remove_link(file_link);
}

TEST_F(PlatformPaths, SamePathComparesNamesAsTheSystemDoes)
{
    struct Pair {
        std::string a, b;
        int same;
    };
    const std::string base = test_join(root, "Games");
    std::vector<Pair> pairs = {
        {base, base, 1},
        {base, base + PLATFORM_SEP, 1},
        {base, test_join(test_join(base, "x"), ".."), 1},
        {base, test_join(root, "Other"), 0},
        {base, "", 0},
    };
#ifdef _WIN32
    pairs.push_back({base, test_join(root, "gAMES"), 1});
    pairs.push_back({base, root + "/Games", 1});
#else
    pairs.push_back({base, test_join(root, "gAMES"), 0});
#endif
    for (const Pair& p : pairs)
        EXPECT_EQ(platform_same_path(p.a.c_str(), p.b.c_str()), p.same) << p.a << " | " << p.b;
}

} // namespace
