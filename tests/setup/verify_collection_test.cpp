// Cartridge verification of collections: every image is checked, and only
// what can change the verdict is read.
#include "verify_util.h"

#include <stdio.h>

#include <string>

#include "pick.h"
#include "zip_build.h"

namespace {

// An image of another shape as a file of length bytes: its header (mapper 1,
// the units given), then zeros that the file system need not store.
bool write_other_image(const std::string& path, int prg_units, int chr_units, int64_t length)
{
    Bytes header = ines_image(prg_units, chr_units, 1);
    header.resize(INES_HEADER_SIZE);
    return zip_write_sparse(path, header, length);
}

// Writes image into folder under stem + ".nes", or under stem + " (k).nes"
// where the folder's listing (in an order of the system's own) gives that
// one too early: the name that is listed after at least before other files,
// or "" when none was.
std::string write_listed_late(const std::string& folder, const std::string& stem, const Bytes& image,
                              int32_t before)
{
    for (int k = 0; k < 200; k++) {
        const std::string name = k == 0 ? stem + ".nes" : stem + " (" + std::to_string(k) + ").nes";
        const std::string path = folder + "/" + name;
        test_write_file(path, image);
        rom_collect_candidates(folder.c_str());
        for (int32_t i = before; i < candidate_list.count; i++)
            if (name == candidate_list.entries[i].name)
                return name;
        remove(path.c_str());
    }
    return "";
}

} // namespace

TEST_F(VerifyFolder, AWholeCollectionIsCheckedWhateverItsSize)
{
    // The game's image listed after more than 64 MiB of other images: each
    // of them is tried, and the game is still found.
    struct Case {
        const char* what;
        int others;
        int prg_units, chr_units; // of the other images
        int64_t other_size;
        bool verified;            // the game's image verified, else another revision
    };
    const Case cases[] = {
        {"300 images of 256 KB, then another revision", 300, 8, 16, 262160, false},
        {"70 images of 1 MiB, then the supported revision", 70, 32, 64, 1048592, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.folder("set" + std::to_string(n++));
        for (int i = 0; i < c.others; i++)
            ASSERT_TRUE(write_other_image(folder + "/Other " + std::to_string(i) + ".nes", c.prg_units,
                                          c.chr_units, c.other_size));
        const Bytes game = c.verified ? supported_image() : other_revision();
        const std::string name =
            write_listed_late(folder, "Quillbrook (USA) (Rev 1)", game, c.others * 9 / 10);
        ASSERT_NE(name, "") << "the listing never put the game late";
        verify(folder);
        ASSERT_EQ(candidate_list.count, c.others + 1);
        if (c.verified)
            EXPECT_EQ(verdict_lines(), verified_lines(name, "393,232"));
        else
            EXPECT_EQ(verdict_lines(), recognised_lines(name, ines_data_crc(game)));
        expect_image(game);
    }
}

TEST_F(VerifyZip, AWholeCollectionIsCheckedWhateverItsSize)
{
    // Archives whose members before the game's hold more than 64 MiB: stored
    // images, and deflated ones whose zeros decode to much more than the
    // archive holds (but well within what the archive's length allows).
    const Bytes game = supported_image();
    struct Case {
        const char* what;
        int others;
        int prg_units, chr_units;
        size_t other_size;
        int method;
    };
    const Case cases[] = {
        {"130 stored images of 256 KB", 130, 8, 16, 262160, 0},
        {"9 deflated images of 8 MiB", 9, 32, 64, 8388608, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZipMember> members;
        Bytes other = ines_image(c.prg_units, c.chr_units, 1);
        other.resize(c.other_size, 0);
        for (int i = 0; i < c.others; i++) {
            other[100] = (uint8_t)i; // each image its own
            members.push_back(zip_member("roms/Other " + std::to_string(i) + ".nes", other, c.method));
        }
        members.push_back(zip_member("roms/Quillbrook (USA) (Rev 1).nes", game, c.method));
        verify(write("set.zip", zip_build(members)));
        EXPECT_EQ(verdict_lines(), verified_lines("Quillbrook (USA) (Rev 1).nes", "393,232"));
        expect_image(game);
    }
}

TEST_F(VerifyZip, JudgingByTheHeaderFirstGivesTheVerdictOfWholeReads)
{
    // Members that fail late (a stream cut short, one byte too long) next to
    // members that load: whether a member is read whole, only up to its CRC
    // or only its header, the verdict and its lines are those of reading
    // every tried member whole, and a member that fails still counts as
    // tried.
    const Bytes mapper1 = ines_random_image(8, 16, 1, 41);
    const Bytes mapper2 = ines_random_image(2, 2, 2, 42);
    const Bytes revision = other_revision(43);
    const Bytes revision2 = other_revision(44);
    const Bytes supported = supported_image();
    Bytes supported_longer = supported;
    supported_longer.push_back(7);

    auto cut = [](const std::string& name, const Bytes& image, size_t dropped) {
        ZipMember m = zip_member(name, image, 8);
        m.drop_data = dropped;
        return m;
    };
    // Decodes to one byte more than its record's size: not loaded, though
    // its header and its CRC are the supported revision's.
    ZipMember one_more = zip_member("long.nes", supported_longer, 8);
    one_more.central_size = (int64_t)supported.size();

    struct Case {
        const char* what;
        std::vector<ZipMember> members;
        Lines lines;
    };
    const Case cases[] = {
        {"a usable image cut short, then another", {cut("m1.nes", mapper1, 8), zip_member("m2.nes", mapper2, 8)},
         other_image_lines("m2.nes", mapper2)},
        {"a usable image cut in its header's data, then another",
         {cut("m1.nes", mapper1, 30000), zip_member("m2.nes", mapper2, 8)}, other_image_lines("m2.nes", mapper2)},
        {"another revision cut short, then one that loads",
         {cut("r1.nes", revision, 8), zip_member("r2.nes", revision2, 8)},
         recognised_lines("r2.nes", ines_data_crc(revision2))},
        {"another revision, then the supported one cut short",
         {zip_member("r.nes", revision, 8), cut("s.nes", supported, 8)},
         recognised_lines("r.nes", ines_data_crc(revision))},
        {"another revision, then the supported one a byte too long",
         {zip_member("r.nes", revision, 8), one_more}, recognised_lines("r.nes", ines_data_crc(revision))},
        {"the supported one a byte too long alone", {one_more}, no_rom_lines(UNREADABLE_TEXT)},
        {"the supported one cut short alone", {cut("s.nes", supported, 8)}, no_rom_lines(UNREADABLE_TEXT)},
        {"an image of another shape after another revision, cut in its data",
         {zip_member("r.nes", revision, 8), cut("m1.nes", mapper1, 30000)},
         recognised_lines("r.nes", ines_data_crc(revision))},
        {"an image of another shape, then another revision cut short",
         {zip_member("m2.nes", mapper2, 0), cut("r.nes", revision, 8)}, other_image_lines("m2.nes", mapper2)},
        {"Grendor beside a broken image of the supported shape",
         {zip_member("GRN.EXE", Bytes(40, 'g')), cut("s.nes", supported, 8)}, no_rom_lines(SIBLING_TEXT)},
        {"two of another shape, the first kept", {zip_member("m2.nes", mapper2, 0), zip_member("m1.nes", mapper1, 8)},
         other_image_lines("m2.nes", mapper2)},
    };
    for (const Case& c : cases) {
        verify(write("mixed.zip", zip_build(c.members)));
        EXPECT_EQ(verdict_lines(), c.lines) << c.what;
    }
}

TEST_F(VerifyZip, ARecordIsPassedOverOnlyWhenItRepeatsAnEarlierOneExactly)
{
    // Two records naming one local header: the second is read on its own
    // unless it states the same method and sizes as the first, since then it
    // would read exactly what the first read.
    const Bytes image = other_revision(51);
    const Bytes packed = zip_deflate_raw(image);
    auto record = [&](const char* name, int method) {
        ZipMember m;
        m.name = name;
        m.central_only = true;
        m.method = method;
        m.central_offset = 0;
        m.central_size = (int64_t)image.size();
        m.central_compressed = (int64_t)(method == 8 ? packed.size() : image.size());
        return m;
    };
    ZipMember stored_as_99 = zip_member("a.nes", image, 99);
    ZipMember stored = zip_member("a.nes", image, 0);
    ZipMember deflated = zip_member("a.nes", image, 8);
    ZipMember stored_too_long = stored;
    stored_too_long.central_size = (int64_t)image.size() + 1;
    ZipMember deflated_too_long = deflated;
    deflated_too_long.central_size = (int64_t)image.size() + 1;
    const Lines second = recognised_lines("b.nes", ines_data_crc(image));
    const Lines first = recognised_lines("a.nes", ines_data_crc(image));
    struct Case {
        const char* what;
        std::vector<ZipMember> members;
        Lines lines;
    };
    const Case cases[] = {
        {"method 99, then a stored record", {stored_as_99, record("b.nes", 0)}, second},
        {"stored with a size above the bytes stored, then the right size", {stored_too_long, record("b.nes", 0)},
         second},
        {"deflated with a size above the stream's, then the right size", {deflated_too_long, record("b.nes", 8)},
         second},
        {"method 99 twice", {stored_as_99, record("b.nes", 99)}, no_rom_lines(UNREADABLE_TEXT)},
        {"a stored record twice", {stored, record("b.nes", 0)}, first},
        {"a deflated record twice", {deflated, record("b.nes", 8)}, first},
    };
    for (const Case& c : cases) {
        verify(write("shared.zip", zip_build(c.members)));
        EXPECT_EQ(candidate_list.count, 2) << c.what;
        EXPECT_EQ(verdict_lines(), c.lines) << c.what;
    }
}

TEST_F(VerifyFolder, AFolderReachedDeepThroughALinkFirstKeepsItsSubfolders)
{
    // far/b/c/d/link leads to near, which holds y/game.nes: through the link,
    // near is at depth 5 and y beyond the depth limit; near itself, at depth
    // 1, lists y. Both ways round, so that whichever of the two the listing
    // gives first, one case reaches near through the link first.
    const Bytes image = other_revision(61);
    const char* const pairs[][2] = {{"a", "x"}, {"x", "a"}};
    int n = 0;
    for (const auto& pair : pairs) {
        const std::string root = dir.folder("links" + std::to_string(n++));
        const std::string far = root + "/" + pair[0];
        const std::string near = root + "/" + pair[1];
        test_make_folders(far + "/b/c/d");
        test_make_folders(near + "/y");
        test_write_file(near + "/y/game.nes", image);
        if (!test_make_folder_link(near, far + "/b/c/d/link"))
            GTEST_SKIP() << "no folder links here";
        verify(root);
        EXPECT_EQ(verdict_lines(), recognised_lines("game.nes", ines_data_crc(image))) << pair[0];
        expect_image(image);
        test_remove_link(far + "/b/c/d/link");
    }
}

TEST_F(VerifyZip, AHugeClaimedDirectoryIsReadOnlyAsFarAsItsWalkGoes)
{
    // A 1.9 GB file, all but its first and last bytes a hole, whose end
    // record claims a directory reaching to the end: the walk ends at the
    // record count or at the first bytes without a record's signature, and
    // only that much is read.
    const int64_t length = 1900000000;
    const Bytes image = other_revision(71);
    ZipLayout layout;
    const Bytes archive = zip_build({zip_member("game.nes", image, 8)}, ZipEnd(), &layout);
    const Bytes member_and_record(archive.begin(), archive.begin() + layout.dir_offset + layout.dir_size);
    struct Case {
        const char* what;
        Bytes head;
        uint32_t records;
        uint32_t dir_offset;
        Lines lines;
    };
    const Lines found = recognised_lines("game.nes", ines_data_crc(image));
    const Case cases[] = {
        {"one record counted", member_and_record, 1, layout.dir_offset, found},
        {"65,535 records counted", member_and_record, 65535, layout.dir_offset, found},
        {"no record at all", Bytes(), 65535, 0, no_rom_lines(PICK_TEXT)},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("huge.zip");
        const Bytes end = zip_end_record(c.records, (uint32_t)(length - 22 - c.dir_offset), c.dir_offset);
        ASSERT_TRUE(zip_write_sparse(path, c.head, length, end)) << c.what;
        verify(path);
        EXPECT_EQ(verdict_lines(), c.lines) << c.what;
    }
}
