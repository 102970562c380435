// Permission cases of the settings path rule (POSIX only). Root ignores
// permission bits, so when the tests run as root the check runs in a child
// process that has dropped to the unprivileged user "nobody" (65534).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <SDL.h>

#include "contract.h"
#include "files.h"
#include "settings.h"

namespace {

void drop_root()
{
    if (geteuid() != 0)
        return;
    if (setgid(65534) != 0 || setuid(65534) != 0)
        _exit(3);
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// In the child: chooses the path for cart and exits 0 when it went to the
// per-user folder under user_data and is usable there.
[[noreturn]] void expect_per_user_path(const std::string& cart, const std::string& user_data)
{
    drop_root();
    SDL_setenv("XDG_DATA_HOME", user_data.c_str(), 1);
    settings_choose_path(cart.c_str());
    std::string chosen = settings_path;
    if (chosen != user_data + "/" QLBK_PER_USER_NAME "/" QLBK_PER_USER_NAME "/" QLBK_SETTINGS_FILE) {
        fprintf(stderr, "chosen path: %s\n", chosen.c_str());
        _exit(1);
    }
    settings = settings_defaults();
    settings.volume = 40;
    settings_save();
    settings = settings_defaults();
    settings_load();
    _exit(settings.volume == 40 ? 0 : 2);
}

class SettingsPermissions : public ::testing::Test {
protected:
    ScratchDir root;
    std::string cart;
    std::string user_data;
    void SetUp() override
    {
        chmod(root.path.c_str(), 0777);
        cart = root.file("cart");
        user_data = root.file("user");
        mkdir(cart.c_str(), 0777);
        mkdir(user_data.c_str(), 0777);
        chmod(cart.c_str(), 0777);
        chmod(user_data.c_str(), 0777);
    }
};

TEST_F(SettingsPermissions, ReadOnlyCartridgeDirUsesThePerUserFolder)
{
    chmod(cart.c_str(), 0555);
    EXPECT_EXIT(expect_per_user_path(cart + "/", user_data), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(test_file_exists(cart + "/" QLBK_SETTINGS_FILE));
}

TEST_F(SettingsPermissions, ReadOnlySettingsFileIsNeitherReadNorWritten)
{
    test_write_file(cart + "/" QLBK_SETTINGS_FILE, "volume=5\n");
    chmod((cart + "/" QLBK_SETTINGS_FILE).c_str(), 0444);
    EXPECT_EXIT(expect_per_user_path(cart + "/", user_data), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test_read_file(cart + "/" QLBK_SETTINGS_FILE), "volume=5\n");
}

TEST_F(SettingsPermissions, UnreadableSettingsFileKeepsTheDefaults)
{
    // Writable but unreadable: the probe passes, the reader cannot open it.
    test_write_file(cart + "/" QLBK_SETTINGS_FILE, "volume=5\n");
    chmod((cart + "/" QLBK_SETTINGS_FILE).c_str(), 0222);
    std::string path = cart + "/";
    EXPECT_EXIT(
        {
            drop_root();
            settings_choose_path(path.c_str());
            settings = settings_defaults();
            settings_load();
            _exit(ends_with(settings_path, "cart//" QLBK_SETTINGS_FILE) && settings.volume == 100 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
