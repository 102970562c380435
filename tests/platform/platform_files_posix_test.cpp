// The POSIX side's files and listings (platform/posix_files.cpp,
// platform/posix_list.cpp): copies, fopen's modes on regular files, FIFOs,
// devices and folders refused without waiting, and the sorted listing.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform.h"
#include "platform_posix_test_support.h"

namespace {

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
