// The platform layer's files and folders (platform/posix_files.cpp,
// platform/win32_files.cpp, platform/platform_common.cpp), in both trees:
// UTF-8 names, listing, opening, output that the user names, identity,
// deletion, paths past MAX_PATH, and the writes that never go through a
// link (making, appending, replacing).
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform.h"
#include "platform_test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// One listed entry as the tests compare it: the name, whether it is a folder, and the low 32 bits
// of a file's size.
struct Entry {
    std::string name;
    int is_folder;
    uint32_t size_low;
    bool operator==(const Entry& o) const
    {
        // A folder's size is never compared, so expected folder entries can give 0 whatever the
        // listing reports for them.
        return name == o.name && is_folder == o.is_folder && (is_folder || size_low == o.size_low);
    }
};

// Lets googletest print an Entry in failure messages instead of raw bytes.
void PrintTo(const Entry& e, std::ostream* os)
{
    *os << e.name << (e.is_folder ? " (folder)" : "") << " " << e.size_low;
}

// The folder's entries without "." and "..", sorted by name.
std::vector<Entry> list_folder(const std::string& folder)
{
    std::vector<Entry> entries;
    PlatformDir dir;
    // When the first call fails, the empty vector comes back, so a missing folder lists the same
    // as an empty one.
    if (!platform_dir_first(folder.c_str(), &dir))
        return entries;
    do {
        if (strcmp(dir.name, ".") != 0 && strcmp(dir.name, "..") != 0)
            entries.push_back({dir.name, dir.is_folder, dir.size_low});
    } while (platform_dir_next(&dir));
    platform_dir_close(&dir);
    // Sorting by byte order makes the result independent of the order the system lists in; for
    // example "K\xC3\xA4se.nes" comes before "copy.bin" because 'K' sorts before 'c'.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

using PlatformFiles = PlatformScratch;

TEST_F(PlatformFiles, FolderWithUtf8NameHoldsWrittenCopiedAndListedFiles)
{
    // The literal is split before "e" because a hex escape would otherwise take the e as one more
    // hex digit.
    const std::string folder = test_join(root, "Gr\xC3\xBC\xC3\x9F" "e");
    ASSERT_EQ(platform_make_folder(folder.c_str()), 1);
    // Making a folder that already exists reports 0, so callers can tell that nothing new was
    // made.
    EXPECT_EQ(platform_make_folder(folder.c_str()), 0) << "the folder exists already";
    EXPECT_EQ(platform_is_folder(folder.c_str()), 1);

    const std::string first = test_join(folder, "K\xC3\xA4se.nes");
    const std::string second = test_join(folder, "copy.bin");
    const std::string sub = test_join(folder, "sub");
    // The bytes hold a NUL in the middle, so the length 11 is given; from a plain literal the
    // string would stop at "hello". The copy below must carry all 11 bytes.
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

    // copy.bin lists at 11 bytes, not the 300 it was written with, because the copy replaced it.
    // The folder sub is matched only as a folder.
    const std::vector<Entry> expected = {
        {"K\xC3\xA4se.nes", 0, 11},
        {"copy.bin", 0, 11},
        {"sub", 1, 0},
    };
    EXPECT_EQ(list_folder(folder), expected);

    // Removal refuses a folder that still holds entries and leaves it in place, which the next
    // line confirms.
    EXPECT_EQ(platform_remove_folder(folder.c_str()), 0) << "the folder is not empty";
    EXPECT_EQ(platform_is_folder(folder.c_str()), 1);
    EXPECT_EQ(platform_delete_file(first.c_str()), 1);
    EXPECT_EQ(platform_delete_file(first.c_str()), 0) << "already gone";
    // Deleting as a file refuses a folder; sub is still there and is removed two lines on with the
    // folder call.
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
    // A failed first call must still leave handle null.
    EXPECT_EQ(dir.handle, nullptr);
    // Only the last part of a path is made; a missing parent is not created along the way.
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
    // The size starts at -1, so a call that never sets it fails the check for 4.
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
    // An empty name opens nothing.
    EXPECT_EQ(platform_open_regular("", &size), nullptr);
}

// ---- output that the user names ----

namespace {

// What writing text to path through the output calls gave: whether it
// opened, whether the close reported every write done, and what was
// written on the error stream.
struct OutputRun {
    // Whether platform_fopen_output gave a stream.
    bool opened;
    // True only when platform_close_output returned 1.
    bool closed;
    // Everything written to stderr between the open and the close.
    std::string errors;
};

// The fwrite result is not checked: a write that fails has to show up in platform_close_output's
// result and on stderr. stderr is captured around both calls, so a message from either lands in
// errors.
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
    // The message must start with this prefix and the quoted path, and hold exactly one newline,
    // so it is a single line.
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
    // The cases run in order. The second writes the same file as the first, so reading back
    // "second" after 100000 bytes shows the open empties an existing file. The last three cases
    // must fail to open and be told.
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
        // Only the file case is read back; the null device and the refused paths hold nothing to
        // compare.
        if (c.path == file) {
            EXPECT_EQ(test_read_file(file), c.text) << c.what;
        }
    }
    // A failed open in a missing folder must make neither the folder nor the file.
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
    // 1 MiB of bytes, each i*7 + i/4096 kept to its low byte. The pattern shifts every 4096 bytes:
    // byte 0 is 0, and byte 4096 is 28672 + 1 = 28673, whose low byte is 1. A lost or repeated
    // block therefore shows up as a mismatch.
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
            // The reader is non-blocking and also opened for writing, so an empty FIFO gives no
            // data instead of end of file. The loop therefore polls, sleeping 5 ms between empty
            // reads.
            ssize_t n = read(reader, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, (size_t)n);
                continue;
            }
            if (last_pass)
                break;
            // written is read only after an empty read. Once it is true, one more pass drains what
            // is left, and the next empty read ends the loop.
            last_pass = written;
            if (!last_pass)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const OutputRun run = write_output(fifo, text);
    // written is set only after write_output has closed the stream, so every byte is already in
    // the FIFO when the drain starts its last pass.
    written = true;
    drain.join();
    close(reader);
    EXPECT_TRUE(run.opened);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);

    // /dev/full opens like any file, but its writes fail, so the close must report failure and one
    // line must be told.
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
    // Identity is the pair of volume and index; two folders may share one of the two, but never
    // both.
    EXPECT_FALSE(id_a.volume == id_b.volume && id_a.index == id_b.index) << "two folders";
    // A path through "." leads to the same folder, so it must give the same pair.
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
    // Shared only for reading, without delete sharing, so the delete below must fail while h is
    // open.
    HANDLE h = CreateFileW(wheld.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform_delete_file(held.c_str()), 0);
    // The failed delete must leave the read-only attribute as it was.
    EXPECT_TRUE(GetFileAttributesW(wheld.c_str()) & FILE_ATTRIBUTE_READONLY);
    CloseHandle(h);
    // Once the handle is closed, the same delete succeeds, even though the file is still
    // read-only.
    EXPECT_EQ(platform_delete_file(held.c_str()), 1);
#endif
}

TEST_F(PlatformFiles, PathsPastMaxPathWork)
{
    // Five folders of 60 letters below the scratch tree: past 300 units.
    std::string folder = root;
    std::vector<std::string> chain;
    for (int i = 0; i < 5; i++) {
        // 59 letters plus a two-byte UTF-8 sequence is 61 bytes. With its separator, each level
        // adds 62 bytes, so five levels add 310 bytes to root, which the check against 300 relies
        // on.
        folder = test_join(folder, std::string(59, (char)('a' + i)) + "\xC3\xA9");
        chain.push_back(folder);
        ASSERT_EQ(platform_make_folder(folder.c_str()), 1) << folder.size();
    }
    ASSERT_GT(folder.size(), 300u);
    EXPECT_EQ(platform_is_folder(folder.c_str()), 1);
    // Each call below is run on a path this long: making, opening, copying, identity, listing,
    // deleting and removing.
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
    // Removal goes from the deepest folder up, since each parent must be empty first. i-- > 0
    // visits 4 down to 0 without wrapping the unsigned index.
    for (size_t i = chain.size(); i-- > 0;)
        EXPECT_EQ(platform_remove_folder(chain[i].c_str()), 1) << i;
    EXPECT_EQ(platform_is_folder(chain[0].c_str()), 0);
}

using PlatformWrites = PlatformScratch;

// platform_presence has three answers. A name is Gone only when the lookup shows nothing there,
// Present when something (even a dangling link) is there, and Unknown when the lookup itself
// fails.
TEST_F(PlatformWrites, PresenceIsGoneOnlyWhenTheSystemSaysSo)
{
    const std::string file = test_join(root, "file.bin");
    ASSERT_TRUE(test_write_file(file, "x"));
    const std::string folder = scratch.folder("folder");
    struct Case {
        std::string path;
        int presence;
    };
    // A name below a regular file and the empty name count as Gone, the same as a missing name.
    std::vector<Case> cases = {
        {file, PlatformPresent},
        {folder, PlatformPresent},
        {test_join(root, "missing"), PlatformGone},
        {test_join(test_join(root, "missing"), "x"), PlatformGone},
        {test_join(file, "below-a-file"), PlatformGone},
        {"", PlatformGone},
    };
    const std::string dangling = test_join(root, "dangling");
    // Added only when a link can be made and is seen as a link. A link whose target is missing
    // still counts as present.
    if (test_make_file_link(test_join(root, "nothing"), dangling) && platform_is_link(dangling.c_str()))
        cases.push_back({dangling, PlatformPresent}); // a link to nothing is there
#ifndef _WIN32
    // Looking through a loop of links fails, and so tells nothing.
    const std::string loop = test_join(root, "loop");
    // The link names itself, so looking through it fails, and the path below it must come out
    // Unknown, not Gone.
    ASSERT_TRUE(test_make_file_link(loop, loop));
    cases.push_back({test_join(loop, "file.bin"), PlatformUnknown});
#endif
    for (const Case& c : cases)
        EXPECT_EQ(platform_presence(c.path.c_str()), c.presence) << c.path;
#ifndef _WIN32
    // A folder that cannot be entered: what is in it cannot be told.
    const std::string shut = scratch.folder("shut");
    ASSERT_TRUE(test_write_file(test_join(shut, "inside.bin"), "x"));
    // With mode 0, nothing inside the folder can be looked up, whether it exists or not.
    ASSERT_EQ(chmod(shut.c_str(), 0), 0);
    {
        PermissionsApply apply;
        // The two checks run only while apply.active holds; otherwise they are passed over.
        if (apply.active) {
            EXPECT_EQ(platform_presence(test_join(shut, "inside.bin").c_str()), PlatformUnknown);
            EXPECT_EQ(platform_presence(test_join(shut, "missing").c_str()), PlatformUnknown);
        }
    }
    // Mode 0755 restores search permission, so the tree's contents can be reached again
    // afterwards.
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
    // links is true only when both links were made and the first is seen as a link; otherwise the
    // two link names are left out of taken.
    const bool links = test_make_file_link(elsewhere, link) &&
                       test_make_file_link(test_join(root, "nothing.nes"), dangling) &&
                       platform_is_link(link.c_str());
    std::vector<std::string> taken = {fresh, scratch.folder("a-folder")};
    if (links) {
        taken.push_back(link);
        taken.push_back(dangling);
    }
    // Each taken name must be refused, and anything the call opened anyway is closed.
    for (const std::string& path : taken) {
        FILE* again = platform_create_file(path.c_str(), 0);
        EXPECT_EQ(again, nullptr) << path;
        if (again)
            fclose(again);
    }
    EXPECT_EQ(test_read_file(fresh), "new");
    EXPECT_EQ(test_read_file(elsewhere), "the player's own");
    // Creating at the dangling link must not make the file it points to.
    EXPECT_FALSE(test_file_exists(test_join(root, "nothing.nes")));
    EXPECT_EQ(platform_create_file(test_join(test_join(root, "missing"), "x").c_str(), 0), nullptr);
#ifndef _WIN32
    const std::string program = test_join(root, "program");
    // With 1 as the second argument the new file comes out with mode 0755; every other call here
    // passes 0.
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
    // Appending refuses a missing name (it makes nothing), a folder and, where links can be made,
    // a link to another file.
    std::vector<std::string> refused = {test_join(root, "missing.log"), scratch.folder("folder.log")};
    if (test_make_file_link(elsewhere, link) && platform_is_link(link.c_str()))
        refused.push_back(link);
    for (const std::string& path : refused) {
        FILE* g = platform_open_append(path.c_str());
        EXPECT_EQ(g, nullptr) << path;
        if (g)
            fclose(g);
    }
    // The linked file keeps its own content, so nothing was appended through the link.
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
    // Each case gets its own folder named by its kind, for example "replace2", so what one case
    // leaves behind cannot affect the next.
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
        // Where no symbolic link can be made, this case is passed over.
        if (c.kind == 2 && !test_make_file_link(elsewhere, to))
            continue; // no links here
        if (c.kind == 3) {
            ASSERT_TRUE(test_make_hard_link(elsewhere, to));
        }
        if (c.kind == 4) {
            ASSERT_TRUE(platform_make_folder(to.c_str()));
        }

        const int replaced = platform_replace_file(from.c_str(), to.c_str());
        // In every case the player's file keeps its content. Replacing changes the name to, and
        // never writes through a symbolic link or into data shared with a hard link.
        EXPECT_EQ(test_read_file(elsewhere), "the player's own");
        // A folder at the destination is not replaced: the call reports 0, the folder stays, and
        // from keeps its content.
        if (c.kind == 4) {
            EXPECT_EQ(replaced, 0);
            EXPECT_TRUE(platform_is_folder(to.c_str()));
            EXPECT_EQ(test_read_file(from), "ours");
            continue;
        }
        EXPECT_EQ(replaced, 1);
        EXPECT_EQ(test_read_file(to), "ours");
        // After the replace, to is a plain file, not a link, and from no longer exists, so the
        // content was moved rather than copied.
        EXPECT_EQ(platform_is_link(to.c_str()), 0);
        EXPECT_EQ(platform_presence(from.c_str()), PlatformGone);
    }
}

} // namespace
