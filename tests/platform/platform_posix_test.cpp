// The POSIX side of the platform layer (platform/posix_*.cpp): the XDG
// folders, the key store's files, desktop entries, the zenity / kdialog
// dialogs, starting programs without a shell and details of files and
// listings.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "contract.h"
#include "files.h"
#include "platform.h"
#include "system.h"

namespace {

bool put_file(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    ok = fchmod(fd, mode) == 0 && ok;
    return close(fd) == 0 && ok;
}

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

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

// Each test starts with a scratch HOME and no XDG variables; every variable
// the POSIX side reads is put back at the end.
class PlatformPosix : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string root = scratch.path;
    std::string home = root + "/home";
    SavedEnv saved_env{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "PATH"};

    void SetUp() override
    {
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        test_set_env("HOME", home.c_str());
        test_set_env("XDG_DATA_HOME", nullptr);
        test_set_env("XDG_CONFIG_HOME", nullptr);
        test_set_env("XDG_DESKTOP_DIR", nullptr);
    }

    // Sets a variable, or removes it when value is null; "~" at the start
    // stands for the scratch home.
    void set_variable(const char* name, const char* value)
    {
        if (!value) {
            test_set_env(name, nullptr);
            return;
        }
        std::string v = value[0] == '~' ? home + (value + 1) : std::string(value);
        test_set_env(name, v.c_str());
    }

    std::string known(int csidl)
    {
        char out[780];
        return platform_known_folder(csidl, out, sizeof out) ? std::string(out) : "<none>";
    }
};

// ---- known folders ----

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
        std::string expected = home + (c.expected + 1);
        EXPECT_EQ(known(PLATFORM_FOLDER_LOCAL_APPDATA), expected) << c.expected;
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
        std::string config = c.config_home ? home + (c.config_home + 1) : home + "/.config";
        mkdir(config.c_str(), 0700);
        unlink((config + "/user-dirs.dirs").c_str());
        if (c.user_dirs) {
            ASSERT_TRUE(put_file(config + "/user-dirs.dirs", c.user_dirs));
        }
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
    EXPECT_EQ(platform_known_folder(PLATFORM_FOLDER_LOCAL_APPDATA, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(platform_known_folder(PLATFORM_FOLDER_DESKTOP, out, sizeof out), 0);
    set_variable("XDG_DATA_HOME", "~/d");
    EXPECT_EQ(known(PLATFORM_FOLDER_LOCAL_APPDATA), home + "/d") << "the variable suffices";
}

// ---- the key store ----

using PlatformPosixKeys = PlatformPosix;

const char* const uninstall_key = QLBK_UNINSTALL_KEY;

TEST_F(PlatformPosixKeys, KeyIsATextFileOfValuesInOrder)
{
    set_variable("XDG_DATA_HOME", "~/data");
    const std::string store = home + "/data/qlbk-registry";
    const std::string file =
        store + "/Software/Microsoft/Windows/CurrentVersion/Uninstall/" QLBK_PER_USER_NAME ".reg";
    char staging[4096];
    ASSERT_EQ(platform_key_staging_path(uninstall_key, staging, sizeof staging), 1);
    EXPECT_EQ(std::string(staging), file + ".new");
    PlatformKey k;
    ASSERT_EQ(platform_key_open(uninstall_key, 1, &k), 1);
    EXPECT_FALSE(exists(file)) << "nothing is made before the commit";
    EXPECT_EQ(platform_key_set_text(&k, "DisplayName", "Quillbrook (native PC edition)"), 1);
    EXPECT_EQ(platform_key_set_text(&k, "InstallLocation", "/games/q"), 1);
    EXPECT_EQ(platform_key_set_number(&k, "EstimatedSize", 2958), 1);
    EXPECT_EQ(platform_key_set_number(&k, "NoModify", 4294967295u), 1);
    EXPECT_FALSE(exists(file)) << "a key is never found half written";
    char out[256];
    EXPECT_EQ(platform_key_get_text(&k, "InstallLocation", out, sizeof out), 1)
        << "the key opened for writing answers with what was set";
    EXPECT_STREQ(out, "/games/q");
    EXPECT_EQ(platform_key_commit(&k), 1);
    platform_key_close(&k);
    std::string bytes;
    ASSERT_TRUE(test_read_file(file, &bytes));
    EXPECT_EQ(bytes, "DisplayName=sz:Quillbrook (native PC edition)\n"
                     "InstallLocation=sz:/games/q\n"
                     "EstimatedSize=dword:2958\n"
                     "NoModify=dword:4294967295\n");

    // Replacing values keeps their places; names compare ignoring case.
    // Values set and not committed change nothing (a program that ends
    // between two values leaves the key whole).
    ASSERT_EQ(platform_key_open(uninstall_key, 1, &k), 1);
    EXPECT_EQ(platform_key_set_text(&k, "InstallLocation", "/games/cut"), 1);
    platform_key_close(&k);
    ASSERT_TRUE(test_read_file(file, &bytes));
    EXPECT_NE(bytes.find("InstallLocation=sz:/games/q\n"), std::string::npos);
    // A staging file that a commit cut short left is written over.
    ASSERT_TRUE(put_file(staging, "left by a commit that was cut short", 0600));
    ASSERT_EQ(platform_key_open(uninstall_key, 1, &k), 1);
    EXPECT_EQ(platform_key_set_text(&k, "installlocation", "/games/new"), 1);
    EXPECT_EQ(platform_key_set_text(&k, "EstimatedSize", "text now"), 1);
    // Line ends, backslashes and "=" in names cannot break the file.
    EXPECT_EQ(platform_key_set_text(&k, "a=b\nc", "x\ny\\n\rz"), 1);
    EXPECT_EQ(platform_key_commit(&k), 1);
    platform_key_close(&k);
    ASSERT_TRUE(test_read_file(file, &bytes));
    EXPECT_EQ(bytes, "DisplayName=sz:Quillbrook (native PC edition)\n"
                     "installlocation=sz:/games/new\n"
                     "EstimatedSize=sz:text now\n"
                     "NoModify=dword:4294967295\n"
                     "a\\=b\\nc=sz:x\\ny\\\\n\\rz\n");

    ASSERT_EQ(platform_key_open(uninstall_key, 0, &k), 1);
    EXPECT_EQ(platform_key_get_text(&k, "a=b\nc", out, sizeof out), 1);
    EXPECT_STREQ(out, "x\ny\\n\rz");
    EXPECT_EQ(platform_key_get_text(&k, "INSTALLLOCATION", out, sizeof out), 1);
    EXPECT_STREQ(out, "/games/new");
    EXPECT_EQ(platform_key_get_text(&k, "NoModify", out, sizeof out), 0);
    EXPECT_EQ(platform_key_commit(&k), 0) << "opened for reading";
    platform_key_close(&k);

    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(exists(file + ".new")) << "no temporary file left";

    // Deleting the key removes its file and the folders left empty; the
    // store's root stays.
    EXPECT_EQ(platform_key_delete(uninstall_key), 1);
    EXPECT_FALSE(exists(file));
    EXPECT_FALSE(exists(store + "/Software"));
    EXPECT_TRUE(exists(store));
}

TEST_F(PlatformPosixKeys, KeyWithSubkeysStays)
{
    set_variable("XDG_DATA_HOME", "~/data");
    PlatformKey k;
    ASSERT_EQ(platform_key_open("Software\\Parent", 1, &k), 1);
    EXPECT_EQ(platform_key_commit(&k), 1);
    platform_key_close(&k);
    ASSERT_EQ(platform_key_open("Software\\Parent\\Child", 1, &k), 1);
    EXPECT_EQ(platform_key_commit(&k), 1);
    platform_key_close(&k);
    EXPECT_EQ(platform_key_delete("Software\\Parent"), 0);
    EXPECT_EQ(platform_key_open("Software\\Parent", 0, &k), 1);
    platform_key_close(&k);
    EXPECT_EQ(platform_key_delete("Software\\Parent\\Child"), 1);
    EXPECT_EQ(platform_key_delete("Software\\Parent"), 1);
}

TEST_F(PlatformPosixKeys, KeysThatWouldLeaveTheStoreAreRefused)
{
    set_variable("XDG_DATA_HOME", "~/data");
    const char* const bad[] = {"", "..", "Software\\..\\..\\escape", "Software\\\\Double",
                               "\\Leading", "Trailing\\", "With/Slash", "Software\\.\\Dot"};
    for (const char* key : bad) {
        PlatformKey k;
        EXPECT_EQ(platform_key_open(key, 1, &k), 0) << key;
        EXPECT_EQ(k.handle, nullptr) << key;
        EXPECT_EQ(platform_key_delete(key), 0) << key;
    }
    EXPECT_FALSE(exists(home + "/escape.reg"));
    EXPECT_FALSE(exists(home + "/data/escape.reg"));
}

TEST_F(PlatformPosixKeys, HandWrittenFileIsRead)
{
    set_variable("XDG_DATA_HOME", "~/data");
    const std::string folder = home + "/data/qlbk-registry/Software";
    ASSERT_EQ(mkdir((home + "/data").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/data/qlbk-registry").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // No final line end, an empty line and a line without "=".
    ASSERT_TRUE(put_file(folder + "/Hand.reg", "junk\n\nOne=sz:first=1\nTwo=dword:2\nLast=sz:end"));
    PlatformKey k;
    ASSERT_EQ(platform_key_open("Software\\Hand", 0, &k), 1);
    struct Read {
        const char* name;
        int ok;
        const char* text;
    };
    const Read reads[] = {{"One", 1, "first=1"}, {"Two", 0, ""}, {"Last", 1, "end"},
                          {"junk", 0, ""}};
    for (const Read& r : reads) {
        char out[64];
        EXPECT_EQ(platform_key_get_text(&k, r.name, out, sizeof out), r.ok) << r.name;
        EXPECT_STREQ(out, r.text) << r.name;
    }
    platform_key_close(&k);
}

// ---- shortcuts ----

using PlatformPosixShortcuts = PlatformPosix;

TEST_F(PlatformPosixShortcuts, DesktopEntryQuotesAndEscapes)
{
    struct Case {
        const char* target;
        const char* folder;
        const char* description;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/p/Games/Quillbrook/QLBK", "/home/p/Games/Quillbrook", "Quillbrook",
         "[Desktop Entry]\nType=Application\nName=Quillbrook\n"
         "Exec=\"/home/p/Games/Quillbrook/QLBK\"\nPath=/home/p/Games/Quillbrook\n"
         "Terminal=false\n"},
        // Exec: ", `, $ and \ escaped inside the quotes, then every backslash
        // doubled as a string value; % doubled.
        {"/opt/My \"Q\" `x` $HOME\\b 100%/QLBK", "/opt/a\\b", " Two\nlines",
         "[Desktop Entry]\nType=Application\nName=\\sTwo\\nlines\n"
         "Exec=\"/opt/My \\\\\"Q\\\\\" \\\\`x\\\\` \\\\$HOME\\\\\\\\b 100%%/QLBK\"\n"
         "Path=/opt/a\\\\b\nTerminal=false\n"},
        {"/q/QLBK", "", "Q",
         "[Desktop Entry]\nType=Application\nName=Q\nExec=\"/q/QLBK\"\nTerminal=false\n"},
    };
    for (const Case& c : cases) {
        const std::string link = root + "/Quillbrook.desktop";
        ASSERT_EQ(platform_make_shortcut(link.c_str(), c.target, c.folder, c.description), 1)
            << c.target;
        std::string bytes;
        ASSERT_TRUE(test_read_file(link, &bytes));
        EXPECT_EQ(bytes, c.expected) << c.target;
        struct stat st;
        ASSERT_EQ(stat(link.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u) << c.target;
    }
}

TEST_F(PlatformPosixShortcuts, HandWrittenEntriesGiveTheirProgram)
{
    // The player's own entries, as desktops and editors write them: the
    // program is the Exec key's first argument in the [Desktop Entry] group.
    struct Case {
        const char* text;
        const char* program; // null: no program can be read
        int arguments;       // what follows the program
    };
    const Case cases[] = {
        {"[Desktop Entry]\nName=Q\nExec=/usr/bin/fceux %f\n", "/usr/bin/fceux", 1},
        {"[Desktop Entry]\r\nExec = \"/home/p/My Games/QLBK\" --full\r\n", "/home/p/My Games/QLBK", 1},
        {"[Desktop Entry]\nExec=\"/home/p/QLBK\"\t \n", "/home/p/QLBK", 0},
        {"[Desktop Entry]\nExec=/home/p/QLBK\n", "/home/p/QLBK", 0},
        {"# comment\n[Desktop Entry]\nExec=\"/a/100%%\\\\sure\"\n", "/a/100%\\sure", 0},
        {"[Desktop Entry]\nExec=\\s/lead\n", "/lead", 0},
        {"[Desktop Action play]\nExec=/x/other\n[Desktop Entry]\nExec=/x/QLBK\n", "/x/QLBK", 0},
        {"[Desktop Entry]\nExecutable=/x/not-the-key\n", nullptr, 0},
        {"[Other]\nExec=/x/QLBK\n", nullptr, 0},
        {"[Desktop Entry]\nExec=\"/x/unended\n", nullptr, 0},
        {"[Desktop Entry]\nExec=\n", nullptr, 0},
        {"", nullptr, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string link = root + "/e" + std::to_string(index++) + ".desktop";
        ASSERT_TRUE(test_write_file(link, c.text));
        char out[256] = "stale";
        int arguments = -1;
        const int read = platform_read_shortcut(link.c_str(), out, sizeof out, &arguments);
        EXPECT_EQ(arguments, c.arguments) << c.text;
        if (c.program && c.program[0]) {
            EXPECT_EQ(read, 1) << c.text;
            EXPECT_STREQ(out, c.program) << c.text;
        } else {
            EXPECT_EQ(read, 0) << c.text;
            EXPECT_STREQ(out, "") << c.text;
        }
    }
    // A FIFO in the shortcut's place is refused without waiting.
    const std::string fifo = root + "/fifo.desktop";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    char out[64];
    int arguments = 0;
    EXPECT_EQ(platform_read_shortcut(fifo.c_str(), out, sizeof out, &arguments), 0);
}

TEST_F(PlatformPosixShortcuts, ControlCharactersInPathsAreRefused)
{
    const std::string link = root + "/Bad.desktop";
    EXPECT_EQ(platform_make_shortcut(link.c_str(), "/q/QL\nBK", "/q", "Q"), 0);
    EXPECT_EQ(platform_make_shortcut(link.c_str(), "/q/QLBK", "/q\t", "Q"), 0);
    EXPECT_EQ(platform_make_shortcut(link.c_str(), "", "/q", "Q"), 0);
    EXPECT_FALSE(exists(link));
}

// ---- dialogs ----

using PlatformPosixDialogs = PlatformPosix;

TEST_F(PlatformPosixDialogs, ZenityOrKdialogGivesThePickedPath)
{
    const std::string bin = root + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string args = root + "/args.txt";
    struct Case {
        const char* tool;    // the one tool present, null: none
        const char* script;  // its body after recording its arguments
        int folder;          // pick a folder rather than a file
        int expected;
        const char* out;
        const char* args;    // the arguments it was given, one a line
    };
    const Case cases[] = {
        {"zenity", "printf '%s\\n' '/roms/Gr\xC3\xBC\xC3\x9F" "e.nes'", 0, 1,
         "/roms/Gr\xC3\xBC\xC3\x9F" "e.nes",
         "--file-selection\n--title=Select your Quillbrook ROM\n"
         "--file-filter=NES ROM (.nes, .zip) | *.nes *.zip\n--file-filter=All files | *\n"},
        {"zenity", "printf '%s\\n' '/games'", 1, 1, "/games",
         "--file-selection\n--directory\n--title=Select your Quillbrook ROM\n"},
        {"zenity", "exit 1", 0, 0, "", nullptr},                 // cancelled
        {"zenity", "printf ''", 0, 0, "", nullptr},               // nothing chosen
        {"kdialog", "printf '%s\\n' '/k/rom.zip'", 0, 1, "/k/rom.zip",
         "--title\nSelect your Quillbrook ROM\n--getopenfilename\n~\n"
         "*.nes *.zip|NES ROM (.nes, .zip)\n*|All files\n"},
        {"kdialog", "printf '%s\\n' '/k/folder'", 1, 1, "/k/folder",
         "--title\nSelect your Quillbrook ROM\n--getexistingdirectory\n~\n"},
        {nullptr, "", 0, 0, "", nullptr},                         // no tool at all
    };
    test_set_env("PATH", bin.c_str());
    for (const Case& c : cases) {
        unlink((bin + "/zenity").c_str());
        unlink((bin + "/kdialog").c_str());
        unlink(args.c_str());
        if (c.tool) {
            ASSERT_TRUE(put_file(bin + "/" + c.tool,
                                 "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                     args + "'\n" + c.script + "\n",
                                 0755));
        }
        char out[2048] = "untouched";
        int result = c.folder
                         ? platform_pick_folder(nullptr, "Select your Quillbrook ROM", out, sizeof out)
                         : platform_pick_file(nullptr, "Select your Quillbrook ROM", out, sizeof out);
        EXPECT_EQ(result, c.expected) << (c.tool ? c.tool : "none") << " " << c.script;
        EXPECT_STREQ(out, c.out) << (c.tool ? c.tool : "none") << " " << c.script;
        if (c.args) {
            std::string expected = c.args;
            size_t tilde = expected.find('~');
            if (tilde != std::string::npos)
                expected.replace(tilde, 1, home);
            std::string given;
            ASSERT_TRUE(test_read_file(args, &given));
            EXPECT_EQ(given, expected);
        }
    }
}

TEST_F(PlatformPosixDialogs, PathTooLongForTheBufferIsNotTaken)
{
    const std::string bin = root + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    ASSERT_TRUE(put_file(bin + "/zenity", "#!/bin/sh\nprintf '%s\\n' '/a/b/c/d/e/f/g/h'\n", 0755));
    test_set_env("PATH", bin.c_str());
    char out[8];
    EXPECT_EQ(platform_pick_file(nullptr, "t", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

// ---- starting programs ----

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

TEST_F(PlatformPosixProcess, DeleteAfterExitLeavesNoChild)
{
    const std::string folder = root + "/q";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(put_file(folder + "/Uninstall", "x", 0755));
    ASSERT_TRUE(put_file(folder + "/install.log", folder + "/Uninstall\n", 0644));
    ASSERT_EQ(platform_delete_after_exit((folder + "/Uninstall").c_str(),
                                         (folder + "/install.log").c_str(), folder.c_str()),
              1);
    EXPECT_TRUE(no_children());
    // Not this program's own file: it goes without waiting, so nothing can
    // be said about it before the folder is gone.
    for (int i = 0; i < 300 && exists(folder); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(exists(folder));
}

// ---- files and listings ----

using PlatformPosixFiles = PlatformPosix;

TEST_F(PlatformPosixFiles, CopyKeepsPermissionsAndRefusesItself)
{
    const std::string from = root + "/setup";
    const std::string to = root + "/Uninstall";
    ASSERT_TRUE(put_file(from, "program bytes", 0750));
    ASSERT_TRUE(put_file(to, "old and longer content", 0600));
    ASSERT_EQ(platform_copy_file(from.c_str(), to.c_str()), 1);
    struct stat st;
    ASSERT_EQ(stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    std::string bytes;
    ASSERT_TRUE(test_read_file(to, &bytes));
    EXPECT_EQ(bytes, "program bytes");

    EXPECT_EQ(platform_copy_file(from.c_str(), from.c_str()), 0);
    ASSERT_EQ(symlink(from.c_str(), (root + "/link").c_str()), 0);
    EXPECT_EQ(platform_copy_file(from.c_str(), (root + "/link").c_str()), 0);
    ASSERT_TRUE(test_read_file(from, &bytes));
    EXPECT_EQ(bytes, "program bytes") << "a copy onto itself must not empty the file";
    EXPECT_EQ(platform_copy_file(root.c_str(), to.c_str()), 0) << "a folder is not copied";
}

// Runs check in a child process, so that a call that waits for ever ends
// the child with SIGALRM instead of hanging the tests. The child prints what
// check found wrong; nothing when all is well.
void expect_in_child(const std::function<std::string()>& check)
{
    EXPECT_EXIT(
        {
            alarm(60);
            std::string wrong = check();
            fputs(wrong.c_str(), stderr);
            _exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The type bits of what path names (not followed), 0 when nothing is there.
mode_t kind_of(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// What each fopen mode gives on a regular file holding "old" and on a
// missing name: the file is read to its end when the mode reads, then "N"
// written when it writes.
struct FopenMode {
    const char* mode;
    const char* read;    // what a regular file reads as; null: not read
    const char* after;   // the regular file afterwards
    const char* made;    // a missing name afterwards; null: not opened, not made
};
const FopenMode fopen_modes[] = {
    {"r", "old", "old", nullptr},   {"rb", "old", "old", nullptr},
    {"r+", "old", "oldN", nullptr}, {"rb+", "old", "oldN", nullptr},
    {"w", nullptr, "N", "N"},       {"wb", nullptr, "N", "N"},
    {"w+", "", "N", "N"},           {"a", nullptr, "oldN", "N"},
    {"ab", nullptr, "oldN", "N"},   {"a+", "old", "oldN", "N"},
};

// Opens path in mode, reads it to its end when the mode reads (it must read
// as expect_read) and writes "N" when the mode writes; "" when it opened and
// behaved or did not open, else what went wrong. opened tells whether it
// opened.
std::string use_file(const std::string& path, const FopenMode& m, const char* expect_read,
                     bool* opened)
{
    FILE* f = platform_fopen(path.c_str(), m.mode);
    *opened = f != nullptr;
    if (!f)
        return "";
    std::string wrong;
    if (m.read) {
        std::string got;
        int c;
        while ((c = fgetc(f)) != EOF)
            got += (char)c;
        if (got != expect_read)
            wrong += path + " " + m.mode + ": read '" + got + "'\n";
    }
    if (m.mode[0] != 'r' || strchr(m.mode, '+'))
        if (fputs("N", f) < 0)
            wrong += path + " " + m.mode + ": cannot write\n";
    if (fclose(f) != 0)
        wrong += path + " " + m.mode + ": close failed\n";
    return wrong;
}

TEST_F(PlatformPosixFiles, FopenOpensRegularFilesInEveryMode)
{
    for (const FopenMode& m : fopen_modes) {
        const std::string file = root + "/regular";
        ASSERT_TRUE(put_file(file, "old"));
        bool opened = false;
        EXPECT_EQ(use_file(file, m, m.read, &opened), "") << m.mode;
        EXPECT_TRUE(opened) << m.mode;
        std::string bytes;
        ASSERT_TRUE(test_read_file(file, &bytes));
        EXPECT_EQ(bytes, m.after) << m.mode;

        const std::string missing = root + "/missing";
        unlink(missing.c_str());
        EXPECT_EQ(use_file(missing, m, "", &opened), "") << m.mode;
        EXPECT_EQ(opened, m.made != nullptr) << m.mode;
        if (m.made) {
            ASSERT_TRUE(test_read_file(missing, &bytes)) << m.mode;
            EXPECT_EQ(bytes, m.made) << m.mode;
            EXPECT_EQ(kind_of(missing), (mode_t)S_IFREG) << m.mode;
        } else {
            EXPECT_EQ(kind_of(missing), 0u) << m.mode << ": made";
        }
    }
    EXPECT_EQ(platform_fopen((root + "/regular").c_str(), "q"), nullptr) << "no such mode";
}

// A FIFO (with no writer and no reader, or with a reader waiting), a device
// and a folder under a file's name: every mode refuses it at once, and it
// stays what it was. A FIFO's open waits for its other end and a blocking
// read of one waits for data, so all of this runs in a child that an alarm
// ends.
TEST_F(PlatformPosixFiles, FopenRefusesFifoDeviceAndFolderWithoutWaiting)
{
    const std::string fifo = root + "/qlbknative.ini";
    const std::string folder = root + "/folder.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    expect_in_child([&]() {
        std::string wrong;
        struct Thing {
            std::string path;
            mode_t kind;
            bool reader; // a reader holds the FIFO open meanwhile
        };
        const Thing things[] = {{fifo, S_IFIFO, false}, {fifo, S_IFIFO, true},
                                {"/dev/null", S_IFCHR, false}, {folder, S_IFDIR, false}};
        for (const Thing& t : things) {
            int reader = t.reader ? open(t.path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
            for (const FopenMode& m : fopen_modes) {
                bool opened = false;
                wrong += use_file(t.path, m, "", &opened);
                if (opened)
                    wrong += t.path + " opened with " + m.mode + "\n";
                if (kind_of(t.path) != t.kind)
                    wrong += t.path + " changed its kind with " + m.mode + "\n";
            }
            if (reader >= 0) {
                char c;
                if (read(reader, &c, 1) > 0)
                    wrong += "something was written into the FIFO\n";
                close(reader);
            }
            int64_t size = 1;
            if (platform_open_regular(t.path.c_str(), &size) || size != 0)
                wrong += t.path + " opened as a regular file\n";
        }
        return wrong;
    });
}

// The other files the platform layer opens, with a FIFO in a file's place:
// a copy's destination, a key file, user-dirs.dirs and a shortcut. Each is
// refused (or passed over) without waiting; the same calls with regular
// files work in the tests above.
TEST_F(PlatformPosixFiles, FifoInPlaceOfOtherFilesIsRefusedWithoutWaiting)
{
    set_variable("XDG_DATA_HOME", "~/data");
    const std::string from = root + "/setup";
    ASSERT_TRUE(put_file(from, "program bytes", 0755));
    const std::string store = home + "/data/qlbk-registry/Software";
    ASSERT_EQ(mkdir((home + "/data").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/data/qlbk-registry").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(store.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/.config").c_str(), 0700), 0);
    const std::string fifos[] = {root + "/Uninstall", store + "/Fifo.reg",
                                 store + "/Written.reg.new", home + "/.config/user-dirs.dirs",
                                 root + "/Quillbrook.desktop", store + "/Source.reg"};
    for (const std::string& f : fifos)
        ASSERT_EQ(mkfifo(f.c_str(), 0600), 0) << f;
    expect_in_child([&]() {
        std::string wrong;
        if (platform_copy_file(from.c_str(), fifos[0].c_str()))
            wrong += "copied into a FIFO\n";
        if (platform_copy_file(fifos[5].c_str(), (root + "/copy").c_str()) ||
            kind_of(root + "/copy") != 0)
            wrong += "copied from a FIFO\n";
        PlatformKey key;
        if (platform_key_open("Software\\Fifo", 1, &key) ||
            platform_key_open("Software\\Fifo", 0, &key))
            wrong += "a FIFO opened as a key\n";
        // A key whose staging name is a FIFO: its values cannot be
        // committed, and nothing waits.
        if (!platform_key_open("Software\\Written", 1, &key)) {
            wrong += "the key did not open\n";
        } else {
            if (!platform_key_set_text(&key, "Name", "value"))
                wrong += "a value could not be set in memory\n";
            if (platform_key_commit(&key))
                wrong += "a key was committed through a FIFO\n";
            platform_key_close(&key);
        }
        if (known(PLATFORM_FOLDER_DESKTOP) != home + "/Desktop")
            wrong += "desktop with a FIFO for user-dirs.dirs: " + known(PLATFORM_FOLDER_DESKTOP) +
                     "\n";
        if (platform_make_shortcut(fifos[4].c_str(), "/q/QLBK", "/q", "Quillbrook"))
            wrong += "a shortcut saved into a FIFO\n";
        for (const std::string& f : fifos)
            if (kind_of(f) != S_IFIFO)
                wrong += f + " is no FIFO any more\n";
        return wrong;
    });
}

TEST_F(PlatformPosixFiles, ListingIsSortedFollowsLinksAndKeepsLowSizeBits)
{
    const std::string folder = root + "/list";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder + "/b-folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink((folder + "/b-folder").c_str(), (folder + "/a-link").c_str()), 0);
    ASSERT_TRUE(put_file(folder + "/C-file", "12345"));
    // A sparse file just over 4 GiB: only the low 32 bits of its size.
    int fd = open((folder + "/d-big").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (off_t)0x100000000LL + 7), 0);
    close(fd);
    struct Expected {
        const char* name;
        int is_folder;
        uint32_t size_low;
    };
    const Expected expected[] = {
        {".", 1, 0}, {"..", 1, 0}, {"C-file", 0, 5}, {"a-link", 1, 0}, {"b-folder", 1, 0},
        {"d-big", 0, 7},
    };
    PlatformDir dir;
    ASSERT_EQ(platform_dir_first(folder.c_str(), &dir), 1);
    size_t i = 0;
    do {
        ASSERT_LT(i, sizeof expected / sizeof expected[0]) << dir.name;
        EXPECT_STREQ(dir.name, expected[i].name);
        EXPECT_EQ(dir.is_folder, expected[i].is_folder) << dir.name;
        if (!expected[i].is_folder) {
            EXPECT_EQ(dir.size_low, expected[i].size_low) << dir.name;
        }
        i++;
    } while (platform_dir_next(&dir));
    platform_dir_close(&dir);
    EXPECT_EQ(i, sizeof expected / sizeof expected[0]);
    EXPECT_EQ(dir.handle, nullptr);
}

} // namespace
