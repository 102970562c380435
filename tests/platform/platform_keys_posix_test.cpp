// The POSIX side's key store (platform/posix_keys.cpp): a key is a text file
// of values in the order set, written whole, inside the store's folder.
#include <sys/stat.h>

#include <string>

#include "contract.h"
#include "platform.h"
#include "platform_posix_test_support.h"

namespace {

using PlatformPosixKeys = PlatformPosix;

// The uninstall key's name; the first test traces where its file lands under the store and what
// that file holds.
const char* const uninstall_key = QLBK_UNINSTALL_KEY;

TEST_F(PlatformPosixKeys, KeyIsATextFileOfValuesInOrder)
{
    // The "~" becomes the scratch home, so the store's root is <home>/data/qlbk-registry, as the
    // next line spells out.
    set_variable("XDG_DATA_HOME", "~/data");
    const std::string store = home + "/data/qlbk-registry";
    // Each backslash-separated part of the key name becomes a folder, and the last part becomes a
    // file with ".reg" appended.
    const std::string file =
        store + "/Software/Microsoft/Windows/CurrentVersion/Uninstall/" QLBK_PER_USER_NAME ".reg";
    char staging[4096];
    // The staging path is the key file's path plus ".new"; it can be asked for with no key open,
    // and it is used below to plant a stale staging file.
    ASSERT_EQ(platform_key_staging_path(uninstall_key, staging, sizeof staging), 1);
    EXPECT_EQ(std::string(staging), file + ".new");
    PlatformKey k;
    // Opening for writing (1) succeeds before the file exists; the values set next stay in memory
    // until the commit.
    ASSERT_EQ(platform_key_open(uninstall_key, 1, &k), 1);
    EXPECT_FALSE(exists(file)) << "nothing is made before the commit";
    EXPECT_EQ(platform_key_set_text(&k, "DisplayName", "Quillbrook (native PC edition)"), 1);
    EXPECT_EQ(platform_key_set_text(&k, "InstallLocation", "/games/q"), 1);
    EXPECT_EQ(platform_key_set_number(&k, "EstimatedSize", 2958), 1);
    // This is the largest 32-bit unsigned value, and it reads back in full as decimal, so numbers
    // are stored unsigned.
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
    // Each line is name=type:value, with "sz" for text and "dword" for numbers, in the order the
    // values were first set.
    EXPECT_EQ(bytes, "DisplayName=sz:Quillbrook (native PC edition)\n"
                     "InstallLocation=sz:/games/q\n"
                     "EstimatedSize=dword:2958\n"
                     "NoModify=dword:4294967295\n");

    // Replacing values keeps their places; names compare ignoring case.
    // Values set and not committed change nothing (a program that ends
    // between two values leaves the key whole).
    ASSERT_EQ(platform_key_open(uninstall_key, 1, &k), 1);
    EXPECT_EQ(platform_key_set_text(&k, "InstallLocation", "/games/cut"), 1);
    // Closing without a commit drops the change, so the line checked next still holds the first
    // location.
    platform_key_close(&k);
    ASSERT_TRUE(test_read_file(file, &bytes));
    EXPECT_NE(bytes.find("InstallLocation=sz:/games/q\n"), std::string::npos);
    // A staging file that a commit cut short left is written over.
    ASSERT_TRUE(put_file(staging, "left by a commit that was cut short", 0600));
    ASSERT_EQ(platform_key_open(uninstall_key, 1, &k), 1);
    // A name differing only in case replaces the existing value in place, and the stored name
    // takes the new spelling, as the expected bytes show.
    EXPECT_EQ(platform_key_set_text(&k, "installlocation", "/games/new"), 1);
    // A text replaces a number under the same name: the tag turns from dword to sz while the line
    // keeps its place.
    EXPECT_EQ(platform_key_set_text(&k, "EstimatedSize", "text now"), 1);
    // Line ends, backslashes and "=" in names cannot break the file.
    EXPECT_EQ(platform_key_set_text(&k, "a=b\nc", "x\ny\\n\rz"), 1);
    EXPECT_EQ(platform_key_commit(&k), 1);
    platform_key_close(&k);
    ASSERT_TRUE(test_read_file(file, &bytes));
    // In the last line "=" in a name becomes "\=", a line feed "\n", a carriage return "\r" and a
    // backslash "\\", so every value stays on one line and the first unescaped "=" ends the name.
    EXPECT_EQ(bytes, "DisplayName=sz:Quillbrook (native PC edition)\n"
                     "installlocation=sz:/games/new\n"
                     "EstimatedSize=sz:text now\n"
                     "NoModify=dword:4294967295\n"
                     "a\\=b\\nc=sz:x\\ny\\\\n\\rz\n");

    // Opened for reading (0), the file is parsed back and the escapes are undone, as the round
    // trip of "a=b\nc" shows.
    ASSERT_EQ(platform_key_open(uninstall_key, 0, &k), 1);
    EXPECT_EQ(platform_key_get_text(&k, "a=b\nc", out, sizeof out), 1);
    EXPECT_STREQ(out, "x\ny\\n\rz");
    EXPECT_EQ(platform_key_get_text(&k, "INSTALLLOCATION", out, sizeof out), 1);
    EXPECT_STREQ(out, "/games/new");
    // A dword value is not returned as text.
    EXPECT_EQ(platform_key_get_text(&k, "NoModify", out, sizeof out), 0);
    EXPECT_EQ(platform_key_commit(&k), 0) << "opened for reading";
    platform_key_close(&k);

    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No ".new" file remains after the commit, even though a stale one was planted before it.
    EXPECT_FALSE(exists(file + ".new")) << "no temporary file left";

    // Deleting the key removes its file and the folders left empty; the
    // store's root stays.
    EXPECT_EQ(platform_key_delete(uninstall_key), 1);
    EXPECT_FALSE(exists(file));
    // Deleting prunes the folders left empty up to, but not including, the store's root.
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
    // A key with a subkey below it is not deleted; it returns 0 and the key stays readable, as the
    // next open shows.
    EXPECT_EQ(platform_key_delete("Software\\Parent"), 0);
    EXPECT_EQ(platform_key_open("Software\\Parent", 0, &k), 1);
    platform_key_close(&k);
    EXPECT_EQ(platform_key_delete("Software\\Parent\\Child"), 1);
    // Once the child is gone, the parent is deleted.
    EXPECT_EQ(platform_key_delete("Software\\Parent"), 1);
}

TEST_F(PlatformPosixKeys, KeysThatWouldLeaveTheStoreAreRefused)
{
    set_variable("XDG_DATA_HOME", "~/data");
    // All of these are refused: an empty name, "." or ".." parts, empty parts from doubled,
    // leading or trailing separators, and "/" inside a part.
    const char* const bad[] = {"", "..", "Software\\..\\..\\escape", "Software\\\\Double",
                               "\\Leading", "Trailing\\", "With/Slash", "Software\\.\\Dot"};
    for (const char* key : bad) {
        PlatformKey k;
        EXPECT_EQ(platform_key_open(key, 1, &k), 0) << key;
        // A refused open leaves the handle null.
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
    // The store's folders are made by hand here, so reading does not depend on an earlier commit.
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
    // Only the first "=" splits the name from the value, so "first=1" survives; a line without "="
    // gives no value, and a last line without a line end is still read.
    const Read reads[] = {{"One", 1, "first=1"}, {"Two", 0, ""}, {"Last", 1, "end"},
                          {"junk", 0, ""}};
    for (const Read& r : reads) {
        char out[64];
        EXPECT_EQ(platform_key_get_text(&k, r.name, out, sizeof out), r.ok) << r.name;
        // A failed read leaves out empty.
        EXPECT_STREQ(out, r.text) << r.name;
    }
    platform_key_close(&k);
}

} // namespace
