// The POSIX side's known folders (platform/posix_env.cpp): the XDG data
// folder and the desktop, from the variables, user-dirs.dirs or HOME.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform.h"
#include "platform_posix_test_support.h"

namespace {

using PlatformPosixFolders = PlatformPosix;

TEST_F(PlatformPosixFolders, DataFoldersFollowXdgDataHomeAndAreMade)
{
    struct Case {
        const char* data_home; // null: unset
        const char* expected;  // "~" is the scratch home
    };
    const Case cases[] = {
        {nullptr, "~/.local/share"},
        {"", "~/.local/share"},
        {"relative/data", "~/.local/share"}, // only absolute paths count
        {"~/xdg data", "~/xdg data"},
    };
    for (const Case& c : cases) {
        set_variable("XDG_DATA_HOME", c.data_home);
        // c.expected + 1 skips the leading ~, e.g. "~/.local/share" becomes home +
        // "/.local/share".
        std::string expected = home + (c.expected + 1);
        EXPECT_EQ(known(PLATFORM_FOLDER_LOCAL_APPDATA), expected) << c.expected;
        // The programs folder is the data folder plus /applications. The next check shows the call
        // also creates it on disk.
        EXPECT_EQ(known(PLATFORM_FOLDER_PROGRAMS), expected + "/applications") << c.expected;
        EXPECT_EQ(platform_is_folder((expected + "/applications").c_str()), 1) << c.expected;
    }
}

TEST_F(PlatformPosixFolders, DesktopFromVariableUserDirsOrHome)
{
    struct Case {
        const char* variable;    // XDG_DESKTOP_DIR, null: unset
        const char* config_home; // XDG_CONFIG_HOME, null: unset (~/.config)
        const char* user_dirs;   // content of user-dirs.dirs, null: no file
        const char* expected;    // "~" is the scratch home
    };
    // Cases in order: an absolute variable beats user-dirs.dirs; $HOME in the file becomes the
    // home, also under XDG_CONFIG_HOME. The entry may sit among others with leading spaces;
    // escaped quotes and dollars are unescaped; "$HOME/" alone gives the home. Unquoted, $HOMEX,
    // relative or commented values, a relative variable, or no file all fall back to ~/Desktop.
    const Case cases[] = {
        {"/srv/desk", nullptr, "XDG_DESKTOP_DIR=\"$HOME/Other\"\n", "/srv/desk"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "~/Schreibtisch"},
        {nullptr, "~/cfg", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "~/Bureau"},
        {nullptr, nullptr,
         "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
         "  XDG_DESKTOP_DIR=\"/data/Desk top\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "/data/Desk top"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\" \\$1\"\n",
         "~/My \"Desk\" $1"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"$HOME/\"\n", "~"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=$HOME/Unquoted\n", "~/Desktop"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"$HOMEX/d\"\n", "~/Desktop"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"relative\"\n", "~/Desktop"},
        {nullptr, nullptr, "#XDG_DESKTOP_DIR=\"/commented\"\n", "~/Desktop"},
        {"relative", nullptr, nullptr, "~/Desktop"},
        {nullptr, nullptr, nullptr, "~/Desktop"},
    };
    for (const Case& c : cases) {
        set_variable("XDG_DESKTOP_DIR", c.variable);
        set_variable("XDG_CONFIG_HOME", c.config_home);
        // user-dirs.dirs is read from XDG_CONFIG_HOME when set, else from ~/.config.
        std::string config = c.config_home ? home + (c.config_home + 1) : home + "/.config";
        // The result is not checked, since the folder may already exist from an earlier case.
        mkdir(config.c_str(), 0700);
        // Removed first, so a case with no user_dirs really finds no file.
        unlink((config + "/user-dirs.dirs").c_str());
        if (c.user_dirs) {
            ASSERT_TRUE(put_file(config + "/user-dirs.dirs", c.user_dirs));
        }
        // Only expected paths beginning with ~ are joined to the home; absolute ones are compared
        // as written.
        std::string expected = c.expected[0] == '~' ? home + (c.expected + 1) : c.expected;
        EXPECT_EQ(known(PLATFORM_FOLDER_DESKTOP), expected)
            << (c.variable ? c.variable : "-") << " / " << (c.user_dirs ? c.user_dirs : "-");
        if (c.user_dirs)
            unlink((config + "/user-dirs.dirs").c_str());
    }
}

TEST_F(PlatformPosixFolders, NoHomeMeansNoFolder)
{
    test_set_env("HOME", nullptr);
    char out[780] = "x";
    // With HOME unset, both folders fail with 0 and the prefilled "x" is cleared to the empty
    // string.
    EXPECT_EQ(platform_known_folder(PLATFORM_FOLDER_LOCAL_APPDATA, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(platform_known_folder(PLATFORM_FOLDER_DESKTOP, out, sizeof out), 0);
    // As in the cases above, ~ in a value set through set_variable stands for the scratch home. An
    // absolute XDG_DATA_HOME needs no HOME.
    set_variable("XDG_DATA_HOME", "~/d");
    EXPECT_EQ(known(PLATFORM_FOLDER_LOCAL_APPDATA), home + "/d") << "the variable suffices";
}

} // namespace
