// Cartridge picking: the candidate list built from a folder, a ZIP archive's
// central directory or a single file.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "pick.h"
#include "platform.h"
#include "zip_build.h"

namespace {


// Tests the candidate list that rom_collect_candidates builds in the global candidate_list from a
// folder, a ZIP archive or a single file, along with rom_add_candidate's growth and
// rom_scan_folder's depth and size limits. Each fixture test starts and ends with
// rom_free_candidates, so no list or open archive carries over between tests. Archives come from
// zip_build, where ZipMember and ZipEnd fields override what goes into the central records and the
// end record. ZipLayout reports the directory offset and each record's offset within it, and the
// tests use these to aim a cut or a corrupted byte at an exact spot. candidate_names reads the
// entries' names in list order, so tests can compare both content and order.
std::vector<std::string> candidate_names()
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < candidate_list.count; i++)
        names.push_back(candidate_list.entries[i].name);
    return names;
}

// Copies each character as one byte, with no terminator, so "hello" gives 5 bytes of member
// content.
Bytes text_bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Freeing on both sides keeps each test's list, and any archive it holds open, from leaking into
// the next test.
struct PickTest : ::testing::Test {
    ScratchDir dir;
    void SetUp() override { rom_free_candidates(); }
    void TearDown() override { rom_free_candidates(); }

    // Writes the archive as name in the scratch folder and collects it.
    int collect_archive(const Bytes& archive, const std::string& name = "test.zip")
    {
        // The previous list, and any archive it holds open, is released before the file is
        // rewritten, so one test can collect several archives in turn.
        rom_free_candidates();
        test_write_file(dir.file(name), archive);
        // The return value is passed through unchanged: 1 for a readable list, 0 for a directory
        // that cannot be read, -1 when no end record is found.
        return rom_collect_candidates(dir.file(name).c_str());
    }
};

// These aliases give separate suite names to the same fixture, so each group of tests is reported
// under its own heading.
typedef PickTest PickZip;
typedef PickTest PickFolder;
typedef PickTest PickFile;

} // namespace

// ---- the list itself ----

TEST(PickList, GrowsBy256ThenDoublesAndClearsEachNewEntry)
{
    // A plain TEST has no SetUp, so the list is emptied here before counting begins.
    rom_free_candidates();
    struct Step {
        int32_t count_after;
        int32_t capacity;
    };
    // Each step adds entries up to count_after and then checks the capacity: the first entry
    // allocates 256, entry 257 doubles it to 512, and entry 513 doubles it to 1024.
    const Step steps[] = {{1, 256}, {256, 256}, {257, 512}, {512, 512}, {513, 1024}};
    int32_t added = 0;
    for (const Step& s : steps) {
        while (added < s.count_after) {
            RomCandidate* c = rom_add_candidate();
            ASSERT_NE(c, nullptr);
            // Every new entry must come back zeroed, including entries in freshly grown storage.
            EXPECT_EQ(c->name[0], '\0');
            EXPECT_EQ(c->size, 0);
            EXPECT_EQ(c->local_header_offset, 0);
            EXPECT_EQ(c->compressed_size, 0);
            EXPECT_EQ(c->method, 0);
            EXPECT_EQ(c->path, nullptr);
            // Each entry gets its own name and size so the loop below can confirm that every entry
            // moved intact when the storage grew.
            snprintf(c->name, sizeof c->name, "n%d", (int)added);
            c->size = added;
            added++;
        }
        EXPECT_EQ(candidate_list.count, s.count_after);
        EXPECT_EQ(candidate_list.capacity, s.capacity);
    }
    // Earlier entries survive the moves.
    for (int32_t i = 0; i < candidate_list.count; i++) {
        char expected[16];
        snprintf(expected, sizeof expected, "n%d", (int)i);
        ASSERT_STREQ(candidate_list.entries[i].name, expected);
        ASSERT_EQ(candidate_list.entries[i].size, i);
    }
    rom_free_candidates();
}

// ---- archives ----

TEST_F(PickZip, ListsMembersInDirectoryOrderWithTheirCentralFields)
{
    ZipMember stored;
    stored.name = "a.nes";
    stored.content = ines_random_image(1, 1, 4, 3);
    // Nine extra bytes in the first local header only, so the second offset below can only be
    // right if it is taken from the central record.
    stored.local_extra = 9;
    ZipMember deflated;
    // The stored backslash comes back as a slash in the listed name.
    deflated.name = "roms\\game.nes";
    deflated.content = ines_random_image(2, 1, 4, 4);
    deflated.method = 8;
    deflated.central_extra = 12;
    deflated.central_comment = 7;
    ZipMember folder;
    // A name ending in "/" is a folder record and is left out of the list.
    folder.name = "roms/";
    ZipMember other;
    other.name = "notes.txt";
    other.content = text_bytes("hello");
    // Neither the method number nor the suffix filters the list, so "notes.txt" with method 14 is
    // still listed.
    other.method = 14;
    Bytes archive = zip_build({stored, deflated, folder, other});

    ASSERT_EQ(collect_archive(archive), 1);
    EXPECT_EQ(candidate_list.is_zip, 1);
    EXPECT_NE(candidate_list.zip.file, nullptr);
    EXPECT_EQ(std::string(candidate_list.source_path), dir.file("test.zip"));
    // Four members give three entries in directory order, because the folder record is dropped.
    ASSERT_EQ(candidate_names(), (std::vector<std::string>{"a.nes", "roms/game.nes", "notes.txt"}));

    const RomCandidate* e = candidate_list.entries;
    EXPECT_EQ(e[0].method, 0);
    EXPECT_EQ(e[0].size, (int32_t)stored.content.size());
    EXPECT_EQ(e[0].compressed_size, (int32_t)stored.content.size());
    EXPECT_EQ(e[0].local_header_offset, 0);
    EXPECT_EQ(e[1].method, 8);
    EXPECT_EQ(e[1].size, (int32_t)deflated.content.size());
    // zip_build deflates a method 8 member, so the compressed size is that of the raw deflate
    // stream.
    EXPECT_EQ(e[1].compressed_size, (int32_t)zip_deflate_raw(deflated.content).size());
    // Second local header: 30 + name + extra + data of the first.
    EXPECT_EQ(e[1].local_header_offset, (int32_t)(30 + 5 + 9 + stored.content.size()));
    EXPECT_EQ(e[2].method, 14);
    // The size 5 is the length of "hello".
    EXPECT_EQ(e[2].size, 5);
    // Archive entries have no file path; their data is found through local_header_offset in the
    // open archive.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(e[i].path, nullptr);
}

TEST_F(PickZip, FindsTheEndRecordNearestTheEndWithinTheLast66000Bytes)
{
    ZipMember one;
    one.name = "one.nes";
    one.content = text_bytes("1111");
    ZipMember two = one;
    two.name = "two.nes";

    // A maximal comment: the end record is 65,557 bytes before the end.
    {
        ZipEnd end;
        end.comment = std::string(65535, 'x');
        // With a 65,535-byte comment, the end record sits at the far edge of the search and must
        // still be found.
        ASSERT_EQ(collect_archive(zip_build({one, two}, end)), 1);
        EXPECT_EQ(candidate_names(), (std::vector<std::string>{"one.nes", "two.nes"}));
    }
    // A comment holding a second end record that names only the first
    // record: the later occurrence wins.
    {
        ZipLayout layout;
        zip_build({one, two}, ZipEnd(), &layout);
        // This builds a second end record inside the comment: the signature, then 6 zero bytes for
        // the two disk numbers and this disk's record count, then a total of 1 record.
        std::string fake("PK\x05\x06", 4);
        fake += std::string(6, '\0');
        fake += std::string("\x01\x00", 2);                       // one record
        // The second record's offset within the directory equals the first record's length, so
        // this directory size covers only one.nes.
        uint32_t first_size = layout.record_offsets[1];
        for (int i = 0; i < 4; i++)
            fake += (char)(uint8_t)(first_size >> (8 * i));
        for (int i = 0; i < 4; i++)
            fake += (char)(uint8_t)(layout.dir_offset >> (8 * i));
        fake += std::string("\x00\x00", 2);
        ZipEnd end;
        // The fake record lies nearer the end than the real one, so a search running backward from
        // the end meets it first and lists one.nes alone.
        end.comment = "note " + fake + " end";
        ASSERT_EQ(collect_archive(zip_build({one, two}, end)), 1);
        EXPECT_EQ(candidate_names(), (std::vector<std::string>{"one.nes"}));
    }
    // An end record followed by more than 65,978 bytes lies outside the
    // searched tail; one followed by exactly 65,978 bytes is its first byte.
    struct Tail {
        size_t trailing;
        int expected;
    };
    // The 22-byte record plus 65,978 trailing bytes puts the record's start exactly 66,000 bytes
    // from the end, so it is found; one byte more pushes it out and gives -1.
    const Tail tails[] = {{65978, 1}, {65979, -1}};
    for (const Tail& t : tails) {
        Bytes archive = zip_build({one});
        // The appended zero bytes hold no signature, so they can only push the real record away.
        archive.insert(archive.end(), t.trailing, 0);
        EXPECT_EQ(collect_archive(archive), t.expected) << t.trailing;
    }
}

TEST_F(PickZip, TooShortOrWithoutEndRecordGivesMinusOne)
{
    Bytes empty_archive = zip_build({});
    // An archive with no members is just the 22-byte end record.
    ASSERT_EQ(empty_archive.size(), 22u);
    // Every cut shorter than 22 bytes fails, leaving neither entries nor an open archive.
    for (size_t n = 0; n <= 21; n++) {
        Bytes cut(empty_archive.begin(), empty_archive.begin() + (long)n);
        EXPECT_EQ(collect_archive(cut), -1) << n << " bytes";
        EXPECT_EQ(candidate_list.count, 0);
        EXPECT_EQ(candidate_list.zip.file, nullptr);
    }
    // Every byte equals the first byte of the signature, yet no full end record appears anywhere,
    // so the result is -1.
    EXPECT_EQ(collect_archive(Bytes(5000, 0x50)), -1);
    // The complete 22-byte record is a valid archive: it returns 1 with zero entries and is_zip
    // set.
    EXPECT_EQ(collect_archive(empty_archive), 1);
    EXPECT_EQ(candidate_list.count, 0);
    EXPECT_EQ(candidate_list.is_zip, 1);
}

TEST_F(PickZip, ZeroRecordsOrASmallDirectoryGivesAnEmptyList)
{
    ZipMember m;
    m.name = "game.nes";
    m.content = text_bytes("abc");
    struct Case {
        const char* what;
        int64_t records;
        int64_t dir_size;
        int expected_count;
    };
    // A -1 leaves that field as zip_build computes it. The 46-byte case holds the fixed part of
    // the record but not its 8-byte name "game.nes", so the record runs past the directory and
    // nothing is listed.
    const Case cases[] = {
        {"end record says 0 records", 0, -1, 0},
        {"directory of 45 bytes", -1, 45, 0},
        {"directory of 46 bytes: the fixed part of the one record", -1, 46, 0},
        {"the whole directory", -1, -1, 1},
    };
    for (const Case& c : cases) {
        ZipEnd end;
        end.records = c.records;
        end.dir_size = c.dir_size;
        // A short or empty directory still returns 1; only the entry count shows the difference.
        EXPECT_EQ(collect_archive(zip_build({m}, end)), 1) << c.what;
        EXPECT_EQ(candidate_list.count, c.expected_count) << c.what;
    }
}

TEST_F(PickZip, NameRules)
{
    struct Case {
        std::string name;
        const char* listed_as; // null: passed over
    };
    // 254 + 4 gives a 258-byte name, which is listed; 255 + 4 gives 259 bytes, which is passed
    // over.
    const std::string n258 = std::string(254, 'n') + ".nes";
    const std::string n259 = std::string(255, 'n') + ".nes";
    const Case cases[] = {
        {"roms\\game.nes", "roms/game.nes"},
        {"roms/", nullptr},
        {"a\\b\\c.nes", "a/b/c.nes"},
        {"roms\\", "roms/"}, // only a "/" marks a folder record
        {"", nullptr},
        {n258, n258.c_str()},
        {n259, nullptr},
    };
    for (const Case& c : cases) {
        ZipMember m;
        m.name = c.name;
        m.content = text_bytes("data");
        ZipMember after;
        after.name = "after.nes";
        after.content = text_bytes("x");
        // The member "after.nes" follows each case, which shows that passing over a record does
        // not end the walk.
        ASSERT_EQ(collect_archive(zip_build({m, after})), 1) << c.name;
        std::vector<std::string> expected;
        if (c.listed_as != nullptr)
            expected.push_back(c.listed_as);
        expected.push_back("after.nes");
        EXPECT_EQ(candidate_names(), expected) << c.name;
    }
}

TEST_F(PickZip, DamagedDirectoryKeepsWhatCameBefore)
{
    std::vector<ZipMember> members(4);
    for (size_t i = 0; i < members.size(); i++) {
        members[i].name = "m" + std::to_string(i) + ".nes";
        members[i].content = text_bytes("content " + std::to_string(i));
        // A 3-byte comment on every record gives a cut somewhere to land past the name.
        members[i].central_comment = 3;
    }
    const std::vector<std::string> first_two = {"m0.nes", "m1.nes"};

    // Third record without its signature.
    {
        std::vector<ZipMember> m = members;
        // The walk stops at the first record without a signature, yet still returns 1 with the
        // records before it.
        m[2].broken_signature = true;
        ASSERT_EQ(collect_archive(zip_build(m)), 1);
        EXPECT_EQ(candidate_names(), first_two);
    }
    // The record count ends the walk.
    {
        ZipEnd end;
        // Two is less than the four records present, so the count, not the bytes, ends the walk.
        end.records = 2;
        ASSERT_EQ(collect_archive(zip_build(members, end)), 1);
        EXPECT_EQ(candidate_names(), first_two);
    }
    // A directory size that cuts into the third record (its fixed part, its
    // name or its comment): the record runs past the bytes read and ends the
    // walk there.
    ZipLayout layout;
    zip_build(members, ZipEnd(), &layout);
    const uint32_t third = layout.record_offsets[2];
    // With 6-byte names and 3-byte comments, third + 48 ends two bytes into the name, third + 54
    // ends two bytes into the comment, and the last cut stops one byte short of the third record's
    // end.
    const uint32_t cuts[] = {third + 46 + 2, third + 46 + 6 + 2, layout.record_offsets[3] - 1};
    for (uint32_t cut : cuts) {
        ZipEnd end;
        end.dir_size = cut;
        ASSERT_EQ(collect_archive(zip_build(members, end)), 1) << cut;
        EXPECT_EQ(candidate_names(), first_two) << cut;
    }
    // A record whose name length points far past the directory.
    {
        std::vector<ZipMember> m = members;
        Bytes archive = zip_build(m, ZipEnd(), &layout);
        // Byte 28 of a central record is where its name length field starts, so 0xFF 0xFF claims a
        // 65,535-byte name.
        size_t at = layout.dir_offset + layout.record_offsets[2] + 28;
        archive[at] = 0xFF;
        archive[at + 1] = 0xFF;
        ASSERT_EQ(collect_archive(archive), 1);
        EXPECT_EQ(candidate_names(), first_two);
    }
}

TEST_F(PickZip, DirectoryThatCannotBeReadGivesZero)
{
    ZipMember m;
    m.name = "game.nes";
    m.content = text_bytes("abcdef");
    ZipLayout layout;
    zip_build({m}, ZipEnd(), &layout);
    struct Case {
        const char* what;
        int64_t dir_size;
        int64_t dir_offset;
    };
    // Adding 23 asks for the directory plus the 22-byte end record plus one byte more than the
    // file holds. Both offset cases point outside the archive.
    const Case cases[] = {
        {"directory one byte longer than the archive holds", layout.dir_size + 23, -1},
        {"directory size 0xFFFFFFFF", 0xFFFFFFFFll, -1},
        {"offset past the end", -1, 0x7FFFFFF0ll},
        {"offset 0xFFFFFFFF", -1, 0xFFFFFFFFll},
    };
    for (const Case& c : cases) {
        ZipEnd end;
        end.dir_size = c.dir_size;
        end.dir_offset = c.dir_offset;
        // An unreadable directory gives 0, with an empty list and the archive closed.
        EXPECT_EQ(collect_archive(zip_build({m}, end)), 0) << c.what;
        EXPECT_EQ(candidate_list.count, 0) << c.what;
        EXPECT_EQ(candidate_list.zip.file, nullptr) << c.what;
    }
    // A directory that reaches exactly to the archive's last byte (here it
    // takes in the end record) is read in full.
    ZipEnd end;
    // Adding exactly 22 reaches the last byte, which is the boundary case that still reads.
    end.dir_size = layout.dir_size + 22;
    EXPECT_EQ(collect_archive(zip_build({m}, end)), 1);
    EXPECT_EQ(candidate_names(), (std::vector<std::string>{"game.nes"}));

    rom_free_candidates();
    // A path ending in .zip is taken as an archive even when no file exists, so unlike the missing
    // single file below, no named entry is left and the result is 0.
    EXPECT_EQ(rom_collect_candidates(dir.file("missing.zip").c_str()), 0);
    EXPECT_EQ(candidate_list.count, 0);
}

TEST_F(PickZip, TheDirectoryIsReadAWindowAtATime)
{
    // A directory several windows long, with records of the greatest length
    // (46 + 3 x 65,535 bytes, names of 258 bytes aside) among short ones:
    // every record is walked, across every boundary, in order.
    std::vector<ZipMember> members;
    std::vector<std::string> expected;
    for (int i = 0; i < 2000; i++) {
        ZipMember m = zip_member("set/" + std::string(200, 'n') + std::to_string(i) + ".nes", text_bytes("x"));
        // Records 7, 407, 807, 1207 and 1607 each carry 2 x 65,535 bytes of extra field and
        // comment, so several of them span a window boundary.
        if (i % 400 == 7) {
            m.central_extra = 65535;
            m.central_comment = 65535;
        }
        expected.push_back(m.name);
        members.push_back(m);
    }
    ZipLayout layout;
    const Bytes archive = zip_build(members, ZipEnd(), &layout);
    // A directory more than twice ZIP_WINDOW_MAX long forces at least three windows.
    ASSERT_GT(layout.dir_size, 2u * ZIP_WINDOW_MAX);
    ASSERT_EQ(collect_archive(archive), 1);
    EXPECT_EQ(candidate_names(), expected);

    // A 1.9 GB file, a hole but for its end record, which claims a directory
    // of the whole length: the walk ends at the first record's missing
    // signature, and the memory held is one window.
    const std::string huge = dir.file("huge.zip");
    const int64_t length = 1900000000;
    // The end record claims 65,535 records and a directory running from offset 0 up to the end
    // record, over a file that is otherwise empty.
    ASSERT_TRUE(zip_write_sparse(huge, Bytes(), length, zip_end_record(65535, (uint32_t)(length - 22), 0)));
    ZipArchive zip;
    ZipDirectory directory;
    ASSERT_EQ(zip_open(huge.c_str(), &zip, &directory), 1);
    EXPECT_EQ(directory.size, (uint32_t)(length - 22));
    // The window stays bounded even though the claimed directory is almost 1.9 GB.
    EXPECT_LE(directory.window_capacity, (uint32_t)ZIP_WINDOW_MAX);
    ZipRecord record;
    // Offset 0 holds zero bytes rather than a signature, so the first call already ends the walk.
    EXPECT_EQ(zip_next_record(&directory, &record), 0);
    // The directory is freed before its archive is closed.
    zip_free_directory(&directory);
    zip_close(&zip);
}

TEST_F(PickZip, SizesAndOffsetsOf2GiBOrMoreAreKeptAsTheyStand)
{
    ZipMember m;
    m.name = "big.nes";
    m.content = text_bytes("abc");
    m.central_size = 0x80000000ll;
    m.central_compressed = 0xFFFFFFFFll;
    m.central_offset = 0x80000010ll;
    ASSERT_EQ(collect_archive(zip_build({m})), 1);
    ASSERT_EQ(candidate_list.count, 1);
    // Each 32-bit value is kept as a bit pattern in int32_t: 0x80000000 reads as INT32_MIN,
    // 0xFFFFFFFF as -1, and the offset wraps the same way.
    EXPECT_EQ(candidate_list.entries[0].size, INT32_MIN);
    EXPECT_EQ(candidate_list.entries[0].compressed_size, -1);
    EXPECT_EQ(candidate_list.entries[0].local_header_offset, (int32_t)0x80000010u);
}

TEST_F(PickZip, ArchiveSuffixIgnoresCase)
{
    ZipMember m;
    m.name = "inside.nes";
    m.content = text_bytes("abc");
    // An upper-case "GAME.ZIP" is still opened as an archive.
    ASSERT_EQ(collect_archive(zip_build({m}), "GAME.ZIP"), 1);
    EXPECT_EQ(candidate_list.is_zip, 1);
    EXPECT_EQ(candidate_names(), (std::vector<std::string>{"inside.nes"}));
}

// The list owns its archive: building the next list, whatever it is built
// from, closes the last one, so that no check leaves an archive open behind
// it. Linux counts the descriptors; Windows cannot delete a file still open.
TEST_F(PickZip, CollectingAgainClosesTheLastArchive)
{
    ZipMember m;
    m.name = "inside.nes";
    m.content = text_bytes("abc");
#ifdef __linux__
    // Counts the entries of /proc/self/fd. The iterator's own descriptor is counted on both calls,
    // so the two counts stay comparable.
    auto open_descriptors = [] {
        int count = 0;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            count++;
        return count;
    };
    const int before = open_descriptors();
#endif
    ASSERT_EQ(collect_archive(zip_build({m}), "first.zip"), 1);
    ASSERT_NE(candidate_list.zip.file, nullptr);
    test_write_file(dir.file("second.zip"), zip_build({m}));
    ASSERT_EQ(rom_collect_candidates(dir.file("second.zip").c_str()), 1);
    // Collecting a folder must close the second archive, just as the second collect closed the
    // first.
    ASSERT_EQ(rom_collect_candidates(dir.path.c_str()), 1); // a folder: no archive
    EXPECT_EQ(candidate_list.zip.file, nullptr);
    EXPECT_EQ(candidate_list.is_zip, 0);
#ifdef __linux__
    EXPECT_EQ(open_descriptors(), before);
#endif
    // On Windows these removals succeed only if neither archive is still open.
    EXPECT_EQ(remove(dir.file("first.zip").c_str()), 0);
    EXPECT_EQ(remove(dir.file("second.zip").c_str()), 0);
}

// ---- single files ----

TEST_F(PickFile, AnyNameIsOneCandidateWithItsLengthAndPath)
{
    // Each of these names, including a bare "zip" and a ".nes.bak", becomes a single plain
    // candidate.
    const char* names[] = {"game.nes", "game.nes.bak", "readme.txt", "zip"};
    for (const char* name : names) {
        rom_free_candidates();
        test_write_file(dir.file(name), Bytes(1234, 7));
        std::string path = dir.file(name);
        ASSERT_EQ(rom_collect_candidates(path.c_str()), 1) << name;
        EXPECT_EQ(candidate_list.is_zip, 0);
        EXPECT_EQ(candidate_list.zip.file, nullptr);
        ASSERT_EQ(candidate_list.count, 1);
        EXPECT_STREQ(candidate_list.entries[0].name, name);
        EXPECT_EQ(candidate_list.entries[0].size, 1234);
        ASSERT_NE(candidate_list.entries[0].path, nullptr);
        // The entry's name is the base name, while path keeps the full path as given.
        EXPECT_EQ(std::string(candidate_list.entries[0].path), path);
    }
}

TEST_F(PickFile, MissingFileGivesZeroAndKeepsANamedEntry)
{
    std::string path = dir.file("gone.nes");
    // A missing file returns 0 but still leaves one entry with its base name, size 0 and no path,
    // and source_path is set.
    EXPECT_EQ(rom_collect_candidates(path.c_str()), 0);
    ASSERT_EQ(candidate_list.count, 1);
    EXPECT_STREQ(candidate_list.entries[0].name, "gone.nes");
    EXPECT_EQ(candidate_list.entries[0].size, 0);
    EXPECT_EQ(candidate_list.entries[0].path, nullptr);
    EXPECT_EQ(std::string(candidate_list.source_path), path);
}

TEST_F(PickFile, SourcePathIsCutTo1023Bytes)
{
    // A 1,500-byte file name leaves source_path cut to its first 1,023 bytes and the entry name
    // cut to 259 bytes.
    std::string path = dir.file(std::string(1500, 'p'));
    EXPECT_EQ(rom_collect_candidates(path.c_str()), 0);
    EXPECT_EQ(strlen(candidate_list.source_path), 1023u);
    EXPECT_EQ(std::string(candidate_list.source_path), path.substr(0, 1023));
    ASSERT_EQ(candidate_list.count, 1);
    EXPECT_EQ(strlen(candidate_list.entries[0].name), 259u);
}

// ---- folders ----

TEST_F(PickFolder, ListsFilesDepthFirstWithRelativeNames)
{
    test_make_folders(dir.file("sub/deeper"));
    // An empty subfolder adds no entry.
    test_make_folders(dir.file("empty"));
    test_write_file(dir.file("a.nes"), Bytes(10, 1));
    test_write_file(dir.file("z.txt"), Bytes(20, 1));
    // A name starting with a dot is listed like any other.
    test_write_file(dir.file(".hidden.nes"), Bytes(30, 1));
    test_write_file(dir.file("sub/b.nes"), Bytes(40, 1));
    test_write_file(dir.file("sub/deeper/c.nes"), Bytes(50, 1));
    test_write_file(dir.file("sub/d.nes"), Bytes(60, 1));

    ASSERT_EQ(rom_collect_candidates(dir.path.c_str()), 1);
    EXPECT_EQ(candidate_list.is_zip, 0);
    EXPECT_EQ(candidate_list.zip.file, nullptr);
    std::vector<std::string> names = candidate_names();
    std::set<std::string> got(names.begin(), names.end());
    EXPECT_EQ(got, (std::set<std::string>{"a.nes", "z.txt", ".hidden.nes", "sub/b.nes",
                                          "sub/deeper/c.nes", "sub/d.nes"}));
    ASSERT_EQ(names.size(), 6u);

    // The subfolder's files stand together, where the subfolder stands.
    size_t first_sub = names.size(), last_sub = 0;
    for (size_t i = 0; i < names.size(); i++)
        if (names[i].compare(0, 4, "sub/") == 0) {
            first_sub = std::min(first_sub, i);
            last_sub = std::max(last_sub, i);
        }
    EXPECT_EQ(last_sub - first_sub, 2u);

    // Sizes from the listing; each path opens the same file.
    for (int32_t i = 0; i < candidate_list.count; i++) {
        const RomCandidate& c = candidate_list.entries[i];
        ASSERT_NE(c.path, nullptr);
        FILE* f = platform_fopen(c.path, "rb");
        ASSERT_NE(f, nullptr) << c.path;
        // Each entry's recorded size must match the length of the file its path opens.
        fseek(f, 0, SEEK_END);
        EXPECT_EQ(ftell(f), (long)c.size) << c.name;
        fclose(f);
        // For a name without "/", rfind gives npos and npos + 1 wraps to 0, so base is the whole
        // name.
        std::string base = std::string(c.name).substr(std::string(c.name).rfind('/') + 1);
        std::string path = c.path;
        EXPECT_EQ(path.substr(path.size() - base.size()), base);
    }
}

#ifndef _WIN32
// POSIX only: there the listing is sorted by name, so the order is known;
// Windows gives the file system's order.
TEST_F(PickFolder, OrderFollowsTheListing)
{
    // The POSIX listing is sorted by name, so the order there is known.
    test_make_folders(dir.file("m"));
    test_write_file(dir.file("b.nes"), Bytes(1, 0));
    test_write_file(dir.file("m/x.nes"), Bytes(1, 0));
    test_write_file(dir.file("m/a.nes"), Bytes(1, 0));
    test_write_file(dir.file("z.nes"), Bytes(1, 0));
    ASSERT_EQ(rom_collect_candidates(dir.path.c_str()), 1);
    EXPECT_EQ(candidate_names(), (std::vector<std::string>{"b.nes", "m/a.nes", "m/x.nes", "z.nes"}));
}
#endif

TEST_F(PickFolder, FolderNamedLikeAnArchiveIsScannedAsAFolder)
{
    // A folder is scanned as a folder even when its name ends in .zip.
    test_make_folders(dir.file("old.zip"));
    test_write_file(dir.file("old.zip/inside.nes"), Bytes(5, 0));
    ASSERT_EQ(rom_collect_candidates(dir.file("old.zip").c_str()), 1);
    EXPECT_EQ(candidate_list.is_zip, 0);
    EXPECT_EQ(candidate_names(), (std::vector<std::string>{"inside.nes"}));
}

TEST_F(PickFolder, EmptyFolderGivesOneAndNoCandidates)
{
    // A folder holding only an empty folder still returns 1, with no entries.
    test_make_folders(dir.file("nothing/inner"));
    ASSERT_EQ(rom_collect_candidates(dir.file("nothing").c_str()), 1);
    EXPECT_EQ(candidate_list.count, 0);
}

TEST_F(PickFolder, FoldersDownToDepthFiveAreListed)
{
    // d1 is depth 1 ... d6 is depth 6 and is not entered.
    std::string path = dir.path;
    std::string relative;
    for (int depth = 1; depth <= 6; depth++) {
        path += "/d" + std::to_string(depth);
        relative += "d" + std::to_string(depth) + "/";
        test_make_folders(path);
        test_write_file(path + "/f" + std::to_string(depth) + ".nes", Bytes(3, 0));
    }
    test_write_file(dir.file("top.nes"), Bytes(3, 0));
    ASSERT_EQ(rom_collect_candidates(dir.path.c_str()), 1);
    std::vector<std::string> names = candidate_names();
    std::set<std::string> got(names.begin(), names.end());
    std::set<std::string> expected = {"top.nes"};
    // The path is rebuilt from d1, so the expected set names depths 1 to 5 only.
    relative.clear();
    for (int depth = 1; depth <= 5; depth++) {
        relative += "d" + std::to_string(depth) + "/";
        expected.insert(relative + "f" + std::to_string(depth) + ".nes");
    }
    EXPECT_EQ(got, expected);
}

TEST_F(PickFolder, NoFolderIsEnteredOnceTheListHoldsMoreThan20000)
{
    test_write_file(dir.file("one.nes"), Bytes(3, 0));
    struct Case {
        int32_t already;
        int32_t expected_after;
    };
    // With 20,000 entries already present, the folder is still entered and one.nes makes 20,001;
    // with 20,001 present, nothing is added.
    const Case cases[] = {{20000, 20001}, {20001, 20001}};
    for (const Case& c : cases) {
        rom_free_candidates();
        for (int32_t i = 0; i < c.already; i++)
            ASSERT_NE(rom_add_candidate(), nullptr);
        // The third argument is the depth, starting at 0 for the top folder.
        rom_scan_folder(dir.path.c_str(), "", 0);
        EXPECT_EQ(candidate_list.count, c.expected_after) << c.already;
    }
    // Depth 6 returns at once; depth 5 lists.
    rom_free_candidates();
    // The same folder yields nothing at depth 6 and its one file at depth 5.
    rom_scan_folder(dir.path.c_str(), "", 6);
    EXPECT_EQ(candidate_list.count, 0);
    rom_scan_folder(dir.path.c_str(), "", 5);
    EXPECT_EQ(candidate_list.count, 1);
}

#ifndef _WIN32
// POSIX only: relative names this long exceed the Windows path limit (the
// 258-byte rule is tested through archive member names on both systems).
TEST_F(PickFolder, RelativeNamesLongerThan258BytesArePassedOver)
{
    test_make_folders(dir.file("sub"));
    const std::string fits = std::string(250, 'f') + ".nes"; // "sub/" + 254 = 258
    const std::string too_long = std::string(251, 'g') + ".nes"; // 259
    test_write_file(dir.file("sub/" + fits), Bytes(3, 0));
    test_write_file(dir.file("sub/" + too_long), Bytes(3, 0));
    ASSERT_EQ(rom_collect_candidates(dir.path.c_str()), 1);
    // Only the 258-byte relative name is listed.
    EXPECT_EQ(candidate_names(), (std::vector<std::string>{"sub/" + fits}));
}
#endif
