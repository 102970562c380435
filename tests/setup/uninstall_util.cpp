// Files and the uninstall entry written by hand (uninstall_util.h).
#include "uninstall_util.h"

void make_files(const std::string& folder, const std::vector<std::string>& names)
{
    // Each file holds "x" followed by its name, so no two files share content; a failed write
    // returns from make_files only, not from the calling test.
    for (const std::string& name : names)
        ASSERT_TRUE(test_write_file(test_join(folder, name.c_str()), "x" + name)) << name;
}

void write_entry(const std::vector<std::pair<const char*, std::string>>& values)
{
    PlatformKey key;
    ASSERT_TRUE(platform_key_open(QLBK_UNINSTALL_KEY, 1, &key));
    for (const auto& v : values)
        EXPECT_TRUE(platform_key_set_text(&key, v.first, v.second.c_str()));
    // The values are committed once, after all are set; EXPECT lets later values still be written
    // when one fails.
    EXPECT_TRUE(platform_key_commit(&key));
    platform_key_close(&key);
}
