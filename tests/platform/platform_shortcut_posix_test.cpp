// The POSIX side's shortcuts (platform/posix_shortcut.cpp): desktop entries
// written quoted and escaped, and the program that hand-written ones start.
#include <sys/stat.h>

#include <string>

#include "platform.h"
#include "platform_posix_test_support.h"

namespace {

using PlatformPosixShortcuts = PlatformPosix;

TEST_F(PlatformPosixShortcuts, DesktopEntryQuotesAndEscapes)
{
    // One entry to write: target, working folder and name go in, and expected is the whole file
    // that must come out, byte for byte.
    struct Case {
        const char* target;
        const char* folder;
        const char* description;
        const char* expected;
    };
    // In the second case the name's leading space is written as \s and its newline as \n, so the
    // Name value stays on one line; in the third an empty folder leaves out the Path line
    // altogether.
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
        // Every case writes to the same path, so each one replaces the last, and the whole-file
        // comparison shows that nothing of an earlier entry is left.
        const std::string link = root + "/Quillbrook.desktop";
        ASSERT_EQ(platform_make_shortcut(link.c_str(), c.target, c.folder, c.description), 1)
            << c.target;
        std::string bytes;
        ASSERT_TRUE(test_read_file(link, &bytes));
        EXPECT_EQ(bytes, c.expected) << c.target;
        struct stat st;
        ASSERT_EQ(stat(link.c_str(), &st), 0);
        // Each entry written, whatever its content, must have mode 0755.
        EXPECT_EQ(st.st_mode & 0777, 0755u) << c.target;
    }
}

TEST_F(PlatformPosixShortcuts, HandWrittenEntriesGiveTheirProgram)
{
    // The player's own entries, as desktops and editors write them: the
    // program is the Exec key's first argument in the [Desktop Entry] group
    // of an application (an entry of another type starts no program).
    struct Case {
        // Raw bytes of the entry, written as they are, with CR LF line ends and a leading
        // byte-order mark among them.
        const char* text;
        const char* program; // null: no program can be read
        // Expected even when no program is read, and then 0.
        int arguments;       // what follows the program
    };
    // A line's order within the group does not matter: Exec may come before Type. A % doubled or a
    // backslash doubled in the file comes back single, and an escaped space before the path is
    // dropped.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Q\nExec=/usr/bin/fceux %f\n", "/usr/bin/fceux", 1},
        {"[Desktop Entry]\r\nType=Application\r\nExec = \"/home/p/My Games/QLBK\" --full\r\n",
         "/home/p/My Games/QLBK", 1},
        {"[Desktop Entry]\nType=Application\nExec=\"/home/p/QLBK\"\t \n", "/home/p/QLBK", 0},
        {"[Desktop Entry]\nExec=/home/p/QLBK\nType = Application\n", "/home/p/QLBK", 0},
        {"\xEF\xBB\xBF[Desktop Entry]\r\nType=Application\r\nExec=\"/home/p/QLBK\"\r\n", "/home/p/QLBK", 0},
        {"# comment\n[Desktop Entry]\nType=Application\nExec=\"/a/100%%\\\\sure\"\n", "/a/100%\\sure", 0},
        {"[Desktop Entry]\nType=Application\nExec=\\s/lead\n", "/lead", 0},
        {"[Desktop Action play]\nExec=/x/other\n[Desktop Entry]\nType=Application\nExec=/x/QLBK\n",
         "/x/QLBK", 0},
        {"[Desktop Entry]\nType=Application\nExecutable=/x/not-the-key\n", nullptr, 0},
        {"[Other]\nType=Application\nExec=/x/QLBK\n", nullptr, 0},
        {"[Desktop Entry]\nType=Application\nExec=\"/x/unended\n", nullptr, 0},
        {"[Desktop Entry]\nType=Application\nExec=\n", nullptr, 0},
        {"[Desktop Entry]\nExec=/home/p/QLBK\n", nullptr, 0},
        {"[Desktop Entry]\nType=Link\nURL=https://example.org/\nExec=/home/p/QLBK\n", nullptr, 0},
        {"[Desktop Entry]\nType=Directory\nExec=/home/p/QLBK\n", nullptr, 0},
        {"", nullptr, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A fresh name per case, so no entry can stand in for another.
        const std::string link = root + "/e" + std::to_string(index++) + ".desktop";
        ASSERT_TRUE(test_write_file(link, c.text));
        // Filled with old text so the test sees that a failed read leaves out empty.
        char out[256] = "stale";
        // Starts at -1 so the test sees that the count is set on every read, the failed ones too.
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
    // No writer ever opens this FIFO, so a reader that opened it with a blocking open would hang
    // the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    char out[64];
    int arguments = 0;
    EXPECT_EQ(platform_read_shortcut(fifo.c_str(), out, sizeof out, &arguments), 0);
}

// A newline or tab in the target or folder would split or bend a line of the entry; such paths,
// and an empty target, make no shortcut.
TEST_F(PlatformPosixShortcuts, ControlCharactersInPathsAreRefused)
{
    const std::string link = root + "/Bad.desktop";
    EXPECT_EQ(platform_make_shortcut(link.c_str(), "/q/QL\nBK", "/q", "Q"), 0);
    EXPECT_EQ(platform_make_shortcut(link.c_str(), "/q/QLBK", "/q\t", "Q"), 0);
    EXPECT_EQ(platform_make_shortcut(link.c_str(), "", "/q", "Q"), 0);
    // After all three refusals, nothing exists at the link's path.
    EXPECT_FALSE(exists(link));
}

} // namespace
