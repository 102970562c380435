// The platform layer (platform/), in both trees: files and folders with
// UTF-8 names, folder listing, the uninstall entry store, the module path,
// known folders, shortcuts and the delayed self-deletion.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "platform.h"
#include "system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct Entry {
    std::string name;
    int is_folder;
    uint32_t size_low;
    bool operator==(const Entry& o) const
    {
        return name == o.name && is_folder == o.is_folder && (is_folder || size_low == o.size_low);
    }
};

void PrintTo(const Entry& e, std::ostream* os)
{
    *os << e.name << (e.is_folder ? " (folder)" : "") << " " << e.size_low;
}

// The folder's entries without "." and "..", sorted by name.
std::vector<Entry> list_folder(const std::string& folder)
{
    std::vector<Entry> entries;
    PlatformDir dir;
    if (!platform_dir_first(folder.c_str(), &dir))
        return entries;
    do {
        if (strcmp(dir.name, ".") != 0 && strcmp(dir.name, "..") != 0)
            entries.push_back({dir.name, dir.is_folder, dir.size_low});
    } while (platform_dir_next(&dir));
    platform_dir_close(&dir);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A scratch folder, and scratch data, config and desktop folders for the
// per-user services of the POSIX side (Windows does not read the
// variables), which are put back at the end.
class PlatformScratch : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string root = scratch.path;
    SavedEnv saved_env{"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"};

    void SetUp() override
    {
        test_set_env("XDG_DATA_HOME", test_join(root, "data").c_str());
        test_set_env("XDG_CONFIG_HOME", test_join(root, "config").c_str());
        test_set_env("XDG_DESKTOP_DIR", test_join(root, "desktop").c_str());
    }
};

using PlatformFiles = PlatformScratch;

TEST_F(PlatformFiles, FolderWithUtf8NameHoldsWrittenCopiedAndListedFiles)
{
    const std::string folder = test_join(root, "Gr\xC3\xBC\xC3\x9F" "e");
    ASSERT_EQ(platform_make_folder(folder.c_str()), 1);
    EXPECT_EQ(platform_make_folder(folder.c_str()), 0) << "the folder exists already";
    EXPECT_EQ(platform_is_folder(folder.c_str()), 1);

    const std::string first = test_join(folder, "K\xC3\xA4se.nes");
    const std::string second = test_join(folder, "copy.bin");
    const std::string sub = test_join(folder, "sub");
    ASSERT_TRUE(test_write_file(first, std::string("hello\0world", 11)));
    ASSERT_TRUE(test_write_file(second, std::string(300, 'x')));
    ASSERT_EQ(platform_make_folder(sub.c_str()), 1);
    EXPECT_EQ(platform_is_folder(first.c_str()), 0) << "a file is not a folder";
    EXPECT_EQ(platform_is_folder(test_join(folder, "missing").c_str()), 0);

    // A copy replaces the longer file that was there.
    ASSERT_EQ(platform_copy_file(first.c_str(), second.c_str()), 1);
    std::string bytes;
    ASSERT_TRUE(test_read_file(second, &bytes));
    EXPECT_EQ(bytes, std::string("hello\0world", 11));
    EXPECT_EQ(platform_copy_file(test_join(folder, "missing").c_str(), second.c_str()), 0);

    const std::vector<Entry> expected = {
        {"K\xC3\xA4se.nes", 0, 11},
        {"copy.bin", 0, 11},
        {"sub", 1, 0},
    };
    EXPECT_EQ(list_folder(folder), expected);

    EXPECT_EQ(platform_remove_folder(folder.c_str()), 0) << "the folder is not empty";
    EXPECT_EQ(platform_is_folder(folder.c_str()), 1);
    EXPECT_EQ(platform_delete_file(first.c_str()), 1);
    EXPECT_EQ(platform_delete_file(first.c_str()), 0) << "already gone";
    EXPECT_EQ(platform_delete_file(sub.c_str()), 0) << "a folder is not deleted as a file";
    EXPECT_EQ(platform_delete_file(second.c_str()), 1);
    EXPECT_EQ(platform_remove_folder(sub.c_str()), 1);
    EXPECT_EQ(list_folder(folder), std::vector<Entry>());
    EXPECT_EQ(platform_remove_folder(folder.c_str()), 1);
    EXPECT_EQ(platform_is_folder(folder.c_str()), 0);
    EXPECT_EQ(platform_remove_folder(folder.c_str()), 0);
}

TEST_F(PlatformFiles, MissingFoldersCannotBeListedOrMade)
{
    PlatformDir dir;
    EXPECT_EQ(platform_dir_first(test_join(root, "missing").c_str(), &dir), 0);
    EXPECT_EQ(dir.handle, nullptr);
    EXPECT_EQ(platform_make_folder(test_join(test_join(root, "missing"), "child").c_str()), 0)
        << "the parent must exist";
    EXPECT_EQ(platform_fopen(test_join(test_join(root, "missing"), "f").c_str(), "wb"), nullptr);
}

TEST_F(PlatformFiles, OnlyRegularFilesOpenForReading)
{
    const std::string folder = test_join(root, "Gr\xC3\xBC\xC3\x9F" "e");
    ASSERT_EQ(platform_make_folder(folder.c_str()), 1);
    const std::string file = test_join(folder, "game.nes");
    ASSERT_TRUE(test_write_file(file, "NES\x1a"));
    int64_t size = -1;
    FILE* f = platform_open_regular(file.c_str(), &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 4);
    char bytes[8] = {0};
    EXPECT_EQ(fread(bytes, 1, sizeof bytes, f), 4u);
    EXPECT_EQ(memcmp(bytes, "NES\x1a", 4), 0);
    fclose(f);
    EXPECT_EQ(platform_open_regular(folder.c_str(), &size), nullptr) << "a folder";
    EXPECT_EQ(platform_open_regular(test_join(folder, "missing").c_str(), &size), nullptr);
    EXPECT_EQ(platform_open_regular("", &size), nullptr);
}

// ---- output that the user names ----

namespace {

// What writing text to path through the output calls gave: whether it
// opened, whether the close reported every write done, and what was
// written on the error stream.
struct OutputRun {
    bool opened;
    bool closed;
    std::string errors;
};

OutputRun write_output(const std::string& path, const std::string& text)
{
    OutputRun run = {false, false, ""};
    ::testing::internal::CaptureStderr();
    FILE* f = platform_fopen_output(path.c_str(), "wb");
    run.opened = f != nullptr;
    if (f) {
        fwrite(text.data(), 1, text.size(), f);
        run.closed = platform_close_output(f, path.c_str()) == 1;
    }
    run.errors = ::testing::internal::GetCapturedStderr();
    return run;
}

// One line on the error stream that names path.
void expect_told(const OutputRun& run, const std::string& path, const char* what)
{
    const std::string head = "Could not write \"" + path + "\": ";
    EXPECT_EQ(run.errors.compare(0, head.size(), head), 0) << what << ": " << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << what << ": " << run.errors;
}

} // namespace

// A file named for output may be a new or an existing file or the null
// device; what cannot be opened is told on the error stream, with its path.
TEST_F(PlatformFiles, OutputThatTheUserNamesIsWrittenOrTold)
{
#ifdef _WIN32
    const std::string null_device = "NUL";
#else
    const std::string null_device = "/dev/null";
#endif
    const std::string folder = test_join(root, "Gr\xC3\xBC\xC3\x9F" "e");
    ASSERT_EQ(platform_make_folder(folder.c_str()), 1);
    const std::string file = test_join(folder, "tune.raw");
    const std::string missing = test_join(test_join(root, "missing"), "tune.raw");
    struct Case {
        const char* what;
        std::string path;
        std::string text;
        bool opens;
    };
    const Case cases[] = {
        {"a new file", file, std::string(100000, 'n'), true},
        {"an existing file, emptied first", file, "second", true},
        {"the null device", null_device, std::string(100000, 'z'), true},
        {"a folder", folder, "x", false},
        {"a file in a missing folder", missing, "x", false},
        {"no name", "", "x", false},
    };
    for (const Case& c : cases) {
        const OutputRun run = write_output(c.path, c.text);
        EXPECT_EQ(run.opened, c.opens) << c.what;
        if (c.opens) {
            EXPECT_TRUE(run.closed) << c.what;
            EXPECT_EQ(run.errors, "") << c.what;
        } else {
            expect_told(run, c.path, c.what);
        }
        if (c.path == file) {
            EXPECT_EQ(test_read_file(file), c.text) << c.what;
        }
    }
    EXPECT_FALSE(test_file_exists(missing));
}

#ifndef _WIN32
// A FIFO gets every byte, as its reader waits for them; a device that
// refuses the bytes (/dev/full) is told on the error stream.
TEST_F(PlatformFiles, OutputMayBeAFifoAndAFailedWriteIsTold)
{
    const std::string fifo = test_join(root, "tune.raw");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened both ways, the reader's end never waits for a writer and never
    // ends early: it takes what comes until the writer is done.
    int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string text(1 << 20, '\0');
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (char)(i * 7 + i / 4096);
    std::string got;
    std::atomic<bool> written(false);
    std::thread drain([&] {
        char buffer[65536];
        // Once the writer is done, one more pass takes what is left.
        bool last_pass = false;
        for (;;) {
            ssize_t n = read(reader, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, (size_t)n);
                continue;
            }
            if (last_pass)
                break;
            last_pass = written;
            if (!last_pass)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const OutputRun run = write_output(fifo, text);
    written = true;
    drain.join();
    close(reader);
    EXPECT_TRUE(run.opened);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);

    const OutputRun full = write_output("/dev/full", text);
    EXPECT_TRUE(full.opened);
    EXPECT_FALSE(full.closed);
    expect_told(full, "/dev/full", "/dev/full");
}
#endif

TEST_F(PlatformFiles, IdentityNamesTheFolderWhateverPathLeadsThere)
{
    const std::string a = test_join(root, "a");
    const std::string b = test_join(root, "b");
    ASSERT_EQ(platform_make_folder(a.c_str()), 1);
    ASSERT_EQ(platform_make_folder(b.c_str()), 1);
    PlatformFileId id_a, id_b, again;
    ASSERT_EQ(platform_file_id(a.c_str(), &id_a), 1);
    ASSERT_EQ(platform_file_id(b.c_str(), &id_b), 1);
    EXPECT_FALSE(id_a.volume == id_b.volume && id_a.index == id_b.index) << "two folders";
    ASSERT_EQ(platform_file_id((a + PLATFORM_SEP "." PLATFORM_SEP).c_str(), &again), 1);
    EXPECT_TRUE(again.volume == id_a.volume && again.index == id_a.index) << "the same folder";
    EXPECT_EQ(platform_file_id(test_join(root, "missing").c_str(), &again), 0);
}

TEST_F(PlatformFiles, ReadOnlyFilesAreDeletedAndFilesInUseAreNot)
{
    const std::string file = test_join(root, "read-only.bin");
    ASSERT_TRUE(test_write_file(file, "x"));
    // Read-only as each system marks it: Windows' attribute, POSIX's mode.
#ifdef _WIN32
    const std::wstring wide = std::filesystem::u8path(file).wstring();
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
#else
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
#endif
    EXPECT_EQ(platform_delete_file(file.c_str()), 1);
    EXPECT_FALSE(test_file_exists(file));
#ifdef _WIN32
    // A file held open without delete sharing stays, and keeps its
    // read-only attribute when it had one.
    const std::string held = test_join(root, "held.bin");
    ASSERT_TRUE(test_write_file(held, "x"));
    const std::wstring wheld = std::filesystem::u8path(held).wstring();
    ASSERT_TRUE(SetFileAttributesW(wheld.c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE h = CreateFileW(wheld.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform_delete_file(held.c_str()), 0);
    EXPECT_TRUE(GetFileAttributesW(wheld.c_str()) & FILE_ATTRIBUTE_READONLY);
    CloseHandle(h);
    EXPECT_EQ(platform_delete_file(held.c_str()), 1);
#endif
}

TEST_F(PlatformFiles, PathsPastMaxPathWork)
{
    // Five folders of 60 letters below the scratch tree: past 300 units.
    std::string folder = root;
    std::vector<std::string> chain;
    for (int i = 0; i < 5; i++) {
        folder = test_join(folder, std::string(59, (char)('a' + i)) + "\xC3\xA9");
        chain.push_back(folder);
        ASSERT_EQ(platform_make_folder(folder.c_str()), 1) << folder.size();
    }
    ASSERT_GT(folder.size(), 300u);
    EXPECT_EQ(platform_is_folder(folder.c_str()), 1);
    const std::string file = test_join(folder, "QLBK" PLATFORM_EXE);
    const std::string copy = test_join(folder, "Uninstall" PLATFORM_EXE);
    FILE* f = platform_fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("program", f);
    fclose(f);
    EXPECT_EQ(platform_copy_file(file.c_str(), copy.c_str()), 1);
    int64_t size = 0;
    f = platform_open_regular(copy.c_str(), &size);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(size, 7);
    PlatformFileId id;
    EXPECT_EQ(platform_file_id(file.c_str(), &id), 1);
    EXPECT_EQ(platform_same_file(copy.c_str(), copy.c_str()), 1);
    EXPECT_EQ(platform_is_link(file.c_str()), 0);
    const std::vector<Entry> expected = {{"QLBK" PLATFORM_EXE, 0, 7}, {"Uninstall" PLATFORM_EXE, 0, 7}};
    EXPECT_EQ(list_folder(folder), expected);
    EXPECT_EQ(platform_delete_file(file.c_str()), 1);
    EXPECT_EQ(platform_delete_file(copy.c_str()), 1);
    for (size_t i = chain.size(); i-- > 0;)
        EXPECT_EQ(platform_remove_folder(chain[i].c_str()), 1) << i;
    EXPECT_EQ(platform_is_folder(chain[0].c_str()), 0);
}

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

using PlatformWrites = PlatformScratch;

TEST_F(PlatformWrites, PresenceIsGoneOnlyWhenTheSystemSaysSo)
{
    const std::string file = test_join(root, "file.bin");
    ASSERT_TRUE(test_write_file(file, "x"));
    const std::string folder = scratch.folder("folder");
    struct Case {
        std::string path;
        int presence;
    };
    std::vector<Case> cases = {
        {file, PlatformPresent},
        {folder, PlatformPresent},
        {test_join(root, "missing"), PlatformGone},
        {test_join(test_join(root, "missing"), "x"), PlatformGone},
        {test_join(file, "below-a-file"), PlatformGone},
        {"", PlatformGone},
    };
    const std::string dangling = test_join(root, "dangling");
    if (test_make_file_link(test_join(root, "nothing"), dangling) && platform_is_link(dangling.c_str()))
        cases.push_back({dangling, PlatformPresent}); // a link to nothing is there
#ifndef _WIN32
    // Looking through a loop of links fails, and so tells nothing.
    const std::string loop = test_join(root, "loop");
    ASSERT_TRUE(test_make_file_link(loop, loop));
    cases.push_back({test_join(loop, "file.bin"), PlatformUnknown});
#endif
    for (const Case& c : cases)
        EXPECT_EQ(platform_presence(c.path.c_str()), c.presence) << c.path;
#ifndef _WIN32
    // A folder that cannot be entered: what is in it cannot be told.
    const std::string shut = scratch.folder("shut");
    ASSERT_TRUE(test_write_file(test_join(shut, "inside.bin"), "x"));
    ASSERT_EQ(chmod(shut.c_str(), 0), 0);
    {
        PermissionsApply apply;
        if (apply.active) {
            EXPECT_EQ(platform_presence(test_join(shut, "inside.bin").c_str()), PlatformUnknown);
            EXPECT_EQ(platform_presence(test_join(shut, "missing").c_str()), PlatformUnknown);
        }
    }
    ASSERT_EQ(chmod(shut.c_str(), 0755), 0);
#endif
}

TEST_F(PlatformWrites, CreateFileMakesOnlyNewFiles)
{
    const std::string fresh = test_join(root, test_non_ascii_name);
    FILE* f = platform_create_file(fresh.c_str(), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fwrite("new", 1, 3, f), 3u);
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(test_read_file(fresh), "new");

    // Whatever is at the name stays as it is: a file, a folder, a link and
    // what it leads to, a link to nothing.
    const std::string elsewhere = test_join(scratch.folder("elsewhere"), "players.nes");
    ASSERT_TRUE(test_write_file(elsewhere, "the player's own"));
    const std::string link = test_join(root, "link.nes");
    const std::string dangling = test_join(root, "dangling.nes");
    const bool links = test_make_file_link(elsewhere, link) &&
                       test_make_file_link(test_join(root, "nothing.nes"), dangling) &&
                       platform_is_link(link.c_str());
    std::vector<std::string> taken = {fresh, scratch.folder("a-folder")};
    if (links) {
        taken.push_back(link);
        taken.push_back(dangling);
    }
    for (const std::string& path : taken) {
        FILE* again = platform_create_file(path.c_str(), 0);
        EXPECT_EQ(again, nullptr) << path;
        if (again)
            fclose(again);
    }
    EXPECT_EQ(test_read_file(fresh), "new");
    EXPECT_EQ(test_read_file(elsewhere), "the player's own");
    EXPECT_FALSE(test_file_exists(test_join(root, "nothing.nes")));
    EXPECT_EQ(platform_create_file(test_join(test_join(root, "missing"), "x").c_str(), 0), nullptr);
#ifndef _WIN32
    const std::string program = test_join(root, "program");
    f = platform_create_file(program.c_str(), 1);
    ASSERT_NE(f, nullptr);
    fclose(f);
    struct stat st;
    ASSERT_EQ(stat(program.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
#endif
}

TEST_F(PlatformWrites, AppendOnlyToARegularFileItself)
{
    const std::string log = test_join(root, "install.log");
    ASSERT_TRUE(test_write_file(log, "one\n"));
    FILE* f = platform_open_append(log.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fputs("two\n", f) >= 0, true);
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(test_read_file(log), "one\ntwo\n");

    const std::string elsewhere = test_join(scratch.folder("elsewhere"), "notes.txt");
    ASSERT_TRUE(test_write_file(elsewhere, "mine\n"));
    const std::string link = test_join(root, "linked.log");
    std::vector<std::string> refused = {test_join(root, "missing.log"), scratch.folder("folder.log")};
    if (test_make_file_link(elsewhere, link) && platform_is_link(link.c_str()))
        refused.push_back(link);
    for (const std::string& path : refused) {
        FILE* g = platform_open_append(path.c_str());
        EXPECT_EQ(g, nullptr) << path;
        if (g)
            fclose(g);
    }
    EXPECT_EQ(test_read_file(elsewhere), "mine\n");
    EXPECT_FALSE(test_file_exists(test_join(root, "missing.log")));
}

TEST_F(PlatformWrites, ReplaceTakesTheNameNotWhatItLeadsTo)
{
    const std::string elsewhere = test_join(scratch.folder("elsewhere"), "players.nes");
    struct Case {
        const char* what;
        int kind; // 0 nothing, 1 a file, 2 a symbolic link, 3 a second name (hard link), 4 a folder
    };
    const Case cases[] = {{"nothing there", 0}, {"a file", 1}, {"a symbolic link", 2},
                          {"a second name of the player's file", 3}, {"a folder", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test_write_file(elsewhere, "the player's own"));
        const std::string folder = scratch.folder(std::string("replace") + std::to_string(c.kind));
        const std::string to = test_join(folder, "Quillbrook.nes");
        const std::string from = test_join(folder, "Quillbrook.nes.new");
        ASSERT_TRUE(test_write_file(from, "ours"));
        if (c.kind == 1) {
            ASSERT_TRUE(test_write_file(to, "older"));
        }
        if (c.kind == 2 && !test_make_file_link(elsewhere, to))
            continue; // no links here
        if (c.kind == 3) {
            ASSERT_TRUE(test_make_hard_link(elsewhere, to));
        }
        if (c.kind == 4) {
            ASSERT_TRUE(platform_make_folder(to.c_str()));
        }

        const int replaced = platform_replace_file(from.c_str(), to.c_str());
        EXPECT_EQ(test_read_file(elsewhere), "the player's own");
        if (c.kind == 4) {
            EXPECT_EQ(replaced, 0);
            EXPECT_TRUE(platform_is_folder(to.c_str()));
            EXPECT_EQ(test_read_file(from), "ours");
            continue;
        }
        EXPECT_EQ(replaced, 1);
        EXPECT_EQ(test_read_file(to), "ours");
        EXPECT_EQ(platform_is_link(to.c_str()), 0);
        EXPECT_EQ(platform_presence(from.c_str()), PlatformGone);
    }
}

using PlatformKeys = PlatformScratch;

// A key of this process's own, so that runs never meet.
std::string test_key()
{
    char key[200];
    snprintf(key, sizeof key, "Software\\QLBKPlatformTest\\Run%d", test_pid());
    return key;
}

TEST_F(PlatformKeys, ValuesRoundTripUntilTheKeyIsDeleted)
{
    const std::string key = test_key();
    PlatformKey k;
    ASSERT_EQ(platform_key_open(key.c_str(), 0, &k), 0) << "not created yet";

    ASSERT_EQ(platform_key_open(key.c_str(), 1, &k), 1);
    EXPECT_EQ(platform_key_set_text(&k, "InstallLocation", "first"), 1);
    EXPECT_EQ(platform_key_set_number(&k, "NoModify", 1), 1);
    EXPECT_EQ(platform_key_set_text(&k, "Publisher", "Personal native recompile"), 1);
    EXPECT_EQ(platform_key_set_text(&k, "Lines", "one\ntwo\\three\r"), 1);
    // Setting a value again replaces it.
    const char* location = "C:\\Games\\Gr\xC3\xBC\xC3\x9F" "e Quillbrook";
    EXPECT_EQ(platform_key_set_text(&k, "InstallLocation", location), 1);
    EXPECT_EQ(platform_key_commit(&k), 1) << "every value was set";
    platform_key_close(&k);
    EXPECT_EQ(k.handle, nullptr);

    struct Read {
        const char* name;
        int size;
        int ok;
        const char* text; // when ok
    };
    const Read reads[] = {
        {"InstallLocation", 1024, 1, location},
        {"Publisher", 1024, 1, "Personal native recompile"},
        {"Lines", 1024, 1, "one\ntwo\\three\r"},
        {"NoModify", 1024, 0, nullptr},   // a number is not a text
        {"Missing", 1024, 0, nullptr},    // no such value
        {"Publisher", 8, 0, nullptr},     // does not fit
        {"Publisher", 26, 1, "Personal native recompile"}, // just fits
    };
    ASSERT_EQ(platform_key_open(key.c_str(), 0, &k), 1);
    for (const Read& r : reads) {
        char out[1024];
        memset(out, 'z', sizeof out);
        EXPECT_EQ(platform_key_get_text(&k, r.name, out, r.size), r.ok) << r.name << " " << r.size;
        EXPECT_STREQ(out, r.ok ? r.text : "") << r.name << " " << r.size;
    }
    EXPECT_EQ(platform_key_set_text(&k, "Publisher", "x"), 0) << "opened for reading";
    EXPECT_EQ(platform_key_commit(&k), 0) << "opened for reading";
    platform_key_close(&k);

    EXPECT_EQ(platform_key_delete(key.c_str()), 1);
    EXPECT_EQ(platform_key_open(key.c_str(), 0, &k), 0) << "deleted";
    EXPECT_EQ(platform_key_delete(key.c_str()), 0) << "already deleted";
    // The parent key made on the way has no values; remove it too.
    platform_key_delete("Software\\QLBKPlatformTest");
}

#ifdef _WIN32
TEST_F(PlatformKeys, RegistryTextIsAPlainStringOfAtMost1023Units)
{
    const std::string key = test_key();
    const std::wstring wkey(key.begin(), key.end()); // ASCII
    PlatformKey k;
    ASSERT_EQ(platform_key_open(key.c_str(), 1, &k), 1);
    EXPECT_EQ(platform_key_set_text(&k, "Longest", std::string(1023, 'b').c_str()), 1);
    EXPECT_EQ(platform_key_set_text(&k, "TooLong", std::string(1024, 'a').c_str()), 1);
    EXPECT_EQ(platform_key_commit(&k), 1);
    platform_key_close(&k);

    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, wkey.c_str(), 0, KEY_READ | KEY_WRITE, &h),
              ERROR_SUCCESS);
    const wchar_t expand[] = L"%TEMP%\\Quillbrook";
    EXPECT_EQ(RegSetValueExW(h, L"Expandable", 0, REG_EXPAND_SZ, (const BYTE*)expand,
                             sizeof expand),
              ERROR_SUCCESS);
    // A text is stored with its terminator.
    DWORD type = 0;
    DWORD bytes = 0;
    EXPECT_EQ(RegQueryValueExW(h, L"Longest", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(bytes, 2048u);
    RegCloseKey(h);

    struct Read {
        const char* name;
        int ok;
    };
    const Read reads[] = {{"Longest", 1}, {"TooLong", 0}, {"Expandable", 0}};
    ASSERT_EQ(platform_key_open(key.c_str(), 0, &k), 1);
    for (const Read& r : reads) {
        char out[2048];
        EXPECT_EQ(platform_key_get_text(&k, r.name, out, sizeof out), r.ok) << r.name;
        EXPECT_EQ(std::string(out), r.ok ? std::string(1023, 'b') : std::string()) << r.name;
    }
    platform_key_close(&k);
    EXPECT_EQ(platform_key_delete(key.c_str()), 1);
    platform_key_delete("Software\\QLBKPlatformTest");
}
#endif

using PlatformModule = PlatformScratch;

TEST_F(PlatformModule, PathNamesThisTestProgram)
{
    char path[1024];
    ASSERT_EQ(platform_module_path(path, sizeof path), 1);
    EXPECT_TRUE(ends_with(path, PLATFORM_SEP "platform_tests" PLATFORM_EXE)) << path;
    FILE* f = platform_fopen(path, "rb");
    ASSERT_NE(f, nullptr) << path;
    char magic[2] = {0, 0};
    EXPECT_EQ(fread(magic, 1, 2, f), 2u);
    fclose(f);
#ifdef _WIN32
    EXPECT_EQ(std::string(magic, 2), "MZ");
#else
    EXPECT_EQ(std::string(magic, 2), "\x7F" "E");
#endif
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
        char tiny[2];
        EXPECT_EQ(platform_known_folder(csidl, tiny, sizeof tiny), 0) << csidl;
        EXPECT_STREQ(tiny, "") << csidl;
    }
    char path[780];
    EXPECT_EQ(platform_known_folder(0x7777, path, sizeof path), 0) << "no such folder";
    EXPECT_STREQ(path, "");
}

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

using PlatformProcess = PlatformScratch;

bool wait_until_gone(const std::string& path)
{
    for (int i = 0; i < 300; i++) { // 30 s at most (a loaded machine); about 2 s expected
        FILE* f = platform_fopen(path.c_str(), "rb");
        if (!f && !platform_is_folder(path.c_str()))
            return true;
        if (f)
            fclose(f);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Waits until the delete command has removed file. Under wine a newly
// started process now and then ends before it has run at all (the test
// runner meets the same with test programs); there the command is started
// once more, so that only a command that really does not work fails.
bool deleted_after_exit(const std::string& file, const std::string& then,
                        const std::string& folder)
{
    if (wait_until_gone(file) && wait_until_gone(then))
        return true;
    if (!test_under_wine())
        return false;
    fprintf(stderr, "the delete command did not run under wine; starting it again\n");
    return platform_delete_after_exit(file.c_str(), then.c_str(), folder.c_str()) == 1 &&
           wait_until_gone(file) && wait_until_gone(then);
}

TEST_F(PlatformProcess, DeleteAfterExitRemovesFileAndEmptyFolder)
{
    // Names that a command line would read as variables, separators or
    // escapes must reach the deletion as plain text: were "%OS%" expanded,
    // the folder would stay (and another one could go).
    struct Case {
        const char* folder;
        bool on_wine; // also under wine
    };
    // A folder past MAX_PATH too, five names of 60 letters deep.
    std::string deep;
    for (int i = 0; i < 5; i++)
        deep += (i ? PLATFORM_SEP : "") + std::string(59, (char)('a' + i)) + "\xC3\xA9";
    const Case cases[] = {
        {"100% & !done ^x (1)", true},
        {"%OS%", false},
        {"Gr\xC3\xBC\xC3\x9F" "e Quillbrook", true},
        {deep.c_str(), true},
    };
    const std::string decoy = test_join(root, "decoy");
    ASSERT_EQ(platform_make_folder(decoy.c_str()), 1);
    ASSERT_TRUE(test_write_file(test_join(decoy, "keep"), "keep"));
    std::vector<std::string> folders;
    for (const Case& c : cases) {
        if (!c.on_wine && test_under_wine())
            continue;
        const std::string folder = test_join(root, c.folder);
        for (size_t at = root.size() + 1; (at = folder.find(PLATFORM_SEP, at)) != std::string::npos; at++)
            platform_make_folder(folder.substr(0, at).c_str());
        ASSERT_EQ(platform_make_folder(folder.c_str()), 1) << c.folder;
        const std::string file = test_join(folder, "Uninstall" PLATFORM_EXE);
        const std::string log = test_join(folder, "install.log");
        ASSERT_TRUE(test_write_file(file, "program")) << c.folder;
        ASSERT_TRUE(test_write_file(log, file + TEST_LINE_END)) << c.folder;
        ASSERT_EQ(platform_delete_after_exit(file.c_str(), log.c_str(), folder.c_str()), 1) << c.folder;
        folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        EXPECT_TRUE(deleted_after_exit(test_join(folder, "Uninstall" PLATFORM_EXE),
                                       test_join(folder, "install.log"), folder))
            << folder;
        EXPECT_TRUE(wait_until_gone(folder)) << folder;
    }
    std::string bytes;
    EXPECT_TRUE(test_read_file(test_join(decoy, "keep"), &bytes)) << "another folder is untouched";

    EXPECT_EQ(platform_delete_after_exit("", nullptr, decoy.c_str()), 0);
    EXPECT_EQ(platform_delete_after_exit(test_join(decoy, "keep").c_str(), nullptr, ""), 0);
}

TEST_F(PlatformProcess, DeleteAfterExitKeepsAFolderThatIsNotEmpty)
{
    const std::string folder = test_join(root, "Quillbrook");
    ASSERT_EQ(platform_make_folder(folder.c_str()), 1);
    const std::string file = test_join(folder, "Uninstall" PLATFORM_EXE);
    const std::string other = test_join(folder, "screenshot.ppm");
    const std::string log = test_join(folder, "install.log");
    ASSERT_TRUE(test_write_file(file, "program"));
    ASSERT_TRUE(test_write_file(other, "P6"));
    ASSERT_TRUE(test_write_file(log, file + TEST_LINE_END));
    ASSERT_EQ(platform_delete_after_exit(file.c_str(), log.c_str(), folder.c_str()), 1);
    EXPECT_TRUE(deleted_after_exit(file, log, folder));
    std::string bytes;
    EXPECT_TRUE(test_read_file(other, &bytes));
    EXPECT_EQ(platform_is_folder(folder.c_str()), 1);
}

#ifdef _WIN32
// Windows: a file that is in use (here held open without delete sharing, as
// a running program's file is) cannot be deleted. The command keeps trying
// until it can, however long that is (within its minute), and only then
// deletes the log that lists it and removes the folder: until then the
// folder holds a log that names the file.
TEST_F(PlatformProcess, DeleteAfterExitWaitsWhileTheFileIsInUse)
{
    const std::string folder = test_join(root, "Quillbrook");
    const std::string file = test_join(folder, "Uninstall.exe");
    ASSERT_EQ(platform_make_folder(folder.c_str()), 1);
    // Under wine a newly started command now and then ends before it has
    // run at all: there the whole case is tried once more, so that only a
    // command that gives up too early fails.
    const int attempts = test_under_wine() ? 2 : 1;
    bool gone = false;
    const std::string log = test_join(folder, "install.log");
    for (int attempt = 0; attempt < attempts && !gone; attempt++) {
        ASSERT_TRUE(test_write_file(file, "program"));
        ASSERT_TRUE(test_write_file(log, file + TEST_LINE_END));
        FILE* held = platform_fopen(file.c_str(), "rb");
        ASSERT_NE(held, nullptr);
        ASSERT_EQ(platform_delete_after_exit(file.c_str(), log.c_str(), folder.c_str()), 1);
        // Held longer than a command that tried once after a fixed wait would
        // have waited.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::string bytes;
        EXPECT_TRUE(test_read_file(file, &bytes)) << "deleted while in use";
        EXPECT_TRUE(test_read_file(log, &bytes)) << "the log went before the file it lists";
        EXPECT_EQ(platform_is_folder(folder.c_str()), 1);
        fclose(held);
        gone = wait_until_gone(file) && wait_until_gone(log) && wait_until_gone(folder);
        if (!gone && attempt + 1 < attempts)
            fprintf(stderr, "the delete command did not finish under wine; trying once more\n");
    }
    EXPECT_TRUE(gone) << "the file and folder stay once the file is free";
}
#endif

using PlatformLock = PlatformScratch;

// Within one process the setup lock is held once: taking it again while
// held is no second hold, and one release lets it go. (Another process's
// hold is tried by the setup's kill tests, with a process that holds it.)
// Under wine the mutex is the prefix's, which a setup test running beside
// may hold for a moment: the first take waits for that.
TEST_F(PlatformLock, OneProcessHoldsTheSetupLockOnce)
{
    ASSERT_EQ(platform_setup_lock_take(60000), 1);
    EXPECT_EQ(platform_setup_lock_take(0), 1) << "held already";
    platform_setup_lock_release();
    platform_setup_lock_release(); // not held: nothing
    EXPECT_EQ(platform_setup_lock_take(60000), 1) << "free again";
    platform_setup_lock_release();
}

} // namespace
