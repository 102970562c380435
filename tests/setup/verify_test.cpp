// Cartridge verification: the verdict, its text lines and the kept image for
// files, folders and archives. The checks that must not freeze the window,
// whole collections and candidates that shrink while they are read have
// files of their own (verify_bounds_test.cpp, verify_collection_test.cpp,
// verify_shrink_test.cpp); what they share is in verify_util.h.
#include "verify_util.h"

#include <string>

#include "core.h"
#include "pick.h"
#include "zip_build.h"

namespace {

// The supported shape's whole file: a 16-byte header, 16 PRG units of 16384 bytes (262144) and 16
// CHR units of 8192 bytes (131072), 393,232 bytes in all, which is the size the verified lines
// show.
const int32_t SUPPORTED_SIZE = 16 + 262144 + 131072;

} // namespace

// The check's CRC-32 (zlib's) is the core's cart_crc32: the same value for
// no bytes, one byte, odd lengths that end between zlib's words, starts off
// a word's boundary and a whole image's worth of random bytes.
TEST(RomCrc32, TheCheckTakesTheCoresCrc32)
{
    // 393,280 bytes, enough for the largest case below, which starts at 3 and runs 393,217 bytes
    // to end at 393,220.
    Bytes bytes(384 * 1024 + 64);
    // A linear congruential generator fills the buffer, so every run compares the two CRCs over
    // the same bytes; each byte takes bits 16 to 23 of the state.
    uint32_t x = 20240613u;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = (uint8_t)(x >> 16);
    }
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // CRC-32 of the nine ASCII digits is the well-known check value, asserted for both functions
    // before they are compared with each other.
    EXPECT_EQ(rom_crc32(check, 9), 0xCBF43926u) << "the standard check value";
    EXPECT_EQ(cart_crc32(check, 9), 0xCBF43926u) << "the standard check value";
    // Starts of 1, 2, 3, 5 and 7 begin off a word boundary, and the odd lengths end part-way
    // through a word, so any word-at-a-time path must handle its head and tail bytes.
    const struct {
        size_t start;
        int32_t length;
    } cases[] = {
        {0, 0},    {0, 1},    {5, 1},     {0, 3},     {1, 7},      {0, 9},
        {3, 15},   {0, 17},   {7, 31},    {0, 33},    {1, 63},     {0, 255},
        {2, 1023}, {0, 4097}, {5, 65537}, {0, 393216}, {3, 393217},
    };
    for (const auto& c : cases) {
        const uint8_t* data = bytes.data() + c.start;
        EXPECT_EQ(rom_crc32(data, c.length), cart_crc32(data, c.length))
            << c.length << " bytes from " << c.start;
    }
    // No bytes give 0, because the initial all-ones register is inverted back at the end.
    EXPECT_EQ(rom_crc32(bytes.data(), 0), 0u);
}

// The same image reached four ways: as a file, inside a folder, and as a stored (method 0) or
// deflated (method 8) archive member.
TEST_F(RomVerify, SupportedImageIsVerifiedFromEverySource)
{
    const Bytes image = supported_image();
    ASSERT_EQ(image.size(), (size_t)SUPPORTED_SIZE);
    // expected_cart_crc covers only the PRG and CHR bytes, not the header, and this image must
    // match it exactly.
    ASSERT_EQ(ines_data_crc(image), expected_cart_crc);

    test_make_folders(dir.file("folder/roms"));
    test_write_file(dir.file("folder/roms/Quill.nes"), image);
    struct Source {
        const char* what;
        std::string path;
        const char* shown_name;
    };
    // The shown name drops every folder part, whether the member uses '/' or '\\' between its
    // parts.
    const Source sources[] = {
        {"single file", write("game.nes", image), "game.nes"},
        {"folder", dir.file("folder"), "Quill.nes"},
        {"stored member", write("s.zip", zip_build({zip_member("roms/Quill.nes", image, 0)})), "Quill.nes"},
        {"deflated member", write("d.zip", zip_build({zip_member("roms\\Quill.nes", image, 8)})), "Quill.nes"},
    };
    for (const Source& s : sources) {
        // Each verify replaces the previous verdict, so every source is checked from a fresh
        // result.
        verify(s.path);
        EXPECT_EQ(rom_verdict.verdict, VerdictVerified) << s.what;
        EXPECT_EQ(verdict_lines(), verified_lines(s.shown_name, "393,232")) << s.what;
        expect_image(image);
    }
}

TEST_F(RomVerify, VerifiedSizeIsGroupedByThousands)
{
    struct Case {
        bool trainer;
        size_t extra;
        const char* size_text;
    };
    // The size shown is the whole file's. A trainer adds 512 bytes (393,232 + 512 = 393,744), and
    // extra bytes after the CHR count too, such as padding up to exactly 1,000,000 or a single
    // added byte for 393,233; these are still verified.
    const Case cases[] = {
        {true, 0, "393,744"},
        {false, 1000000 - SUPPORTED_SIZE, "1,000,000"},
        {false, 8388608 - SUPPORTED_SIZE, "8,388,608"},
        {false, 1, "393,233"},
    };
    for (const Case& c : cases) {
        const Bytes image = supported_image(c.trainer, c.extra);
        verify(write("g.nes", image));
        EXPECT_EQ(rom_verdict.verdict, VerdictVerified) << c.size_text;
        EXPECT_EQ(verdict_lines(), verified_lines("g.nes", c.size_text));
        expect_image(image);
    }
}

TEST_F(RomVerify, OtherRevisionIsRecognisedWithBothCrcs)
{
    const Bytes image = other_revision();
    const uint32_t crc = ines_data_crc(image);
    // The other revision must differ from the supported CRC; otherwise this would be a verified
    // case, not a recognised one.
    ASSERT_NE(crc, expected_cart_crc);
    verify(write("Quillbrook (Europe).nes", image));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    EXPECT_EQ(verdict_lines(), recognised_lines("Quillbrook (Europe).nes", crc));
    expect_image(image);
}

TEST_F(RomVerify, OtherUsableImagesAreRejectedWithTheirFigures)
{
    struct Case {
        const char* what;
        Bytes image;
        const char* figures; // "mapper M, P KB PRG + C KB CHR"
    };
    // An image with zero PRG and zero CHR units, so it has no data bytes to hash.
    Bytes no_data = ines_random_image(0, 0, 4, 1);
    // The figures follow from the unit counts: for example, 8 PRG units of 16 KB give 128 KB, and
    // 16 CHR units of 8 KB give 128 KB. CHR RAM images (0 CHR units) show 0 KB.
    const Case cases[] = {
        {"mapper 1", ines_random_image(8, 16, 1, 9), "mapper 1, 128 KB PRG + 128 KB CHR"},
        {"mapper 4, other sizes", ines_random_image(32, 32, 4, 9), "mapper 4, 512 KB PRG + 256 KB CHR"},
        {"mapper 4, CHR RAM", ines_random_image(16, 0, 4, 9), "mapper 4, 256 KB PRG + 0 KB CHR"},
        {"mapper 20 with a trainer", ines_random_image(16, 16, 20, 9, true), "mapper 20, 256 KB PRG + 128 KB CHR"},
        {"mapper 255", ines_random_image(1, 1, 255, 9, false, 77), "mapper 255, 16 KB PRG + 8 KB CHR"},
        // Both sizes 0: CRC 0, never compared with the expected one.
        {"both sizes 0", no_data, "mapper 4, 0 KB PRG + 0 KB CHR"},
    };
    for (const Case& c : cases) {
        verify(write("other.nes", c.image));
        // Bytes 4 and 5 of the iNES header are the PRG and CHR unit counts. When both are zero,
        // the expected line shows CRC 0 rather than a hash.
        const uint32_t crc = (c.image[4] | c.image[5]) ? ines_data_crc(c.image) : 0;
        EXPECT_EQ(rom_verdict.verdict, VerdictRejected) << c.what;
        EXPECT_EQ(verdict_lines(),
                  (Lines{"This isn't Quillbrook", "other.nes",
                         std::string("NES ROM, ") + c.figures + ", CRC-32 " + hex8(crc),
                         "QLBK is mapper 4 with 256 KB PRG and 128 KB CHR.", "", "", ""}))
            << c.what;
        // A rejected image is never kept, whatever its mapper.
        EXPECT_EQ(rom_verdict.image, nullptr) << c.what;
    }
    // After the loop rom_verdict holds the last case, so this pins the exact text for the
    // both-sizes-zero image, zero-padded to eight hex digits.
    EXPECT_EQ(std::string(rom_verdict.lines[2]), "NES ROM, mapper 4, 0 KB PRG + 0 KB CHR, CRC-32 00000000");
}

TEST_F(RomVerify, TheSupportedRevisionIsUsaRev1)
{
    // The CRC-32 of USA Rev 1's PRG and CHR bytes is what this build calls
    // verified, and what other revisions' notes name.
    EXPECT_EQ(expected_cart_crc, 0x2E6301EDu);
    // Any other revision is recognised, and its third line names the supported CRC and revision it
    // was built from.
    const Bytes image = other_revision();
    verify(write("other.nes", image));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    EXPECT_NE(std::string(rom_verdict.lines[2]).find("built from 2E6301ED, USA Rev 1"),
              std::string::npos)
        << rom_verdict.lines[2];
}

// This guards against a CRC collision being taken as the game. The mapper and both unit counts
// must also match; a trainer does not change the verdict.
TEST_F(RomVerify, TheSupportedCrcCountsOnlyInTheSupportedShape)
{
    // Every image here has its PRG and CHR CRC-32 forced to the supported
    // revision's; only mapper 4 with 16 PRG and 16 CHR units is the game.
    struct Case {
        const char* what;
        int prg_units, chr_units, mapper;
        bool trainer;
        int32_t verdict;
    };
    const Case cases[] = {
        {"the supported shape", 16, 16, 4, false, VerdictVerified},
        {"the supported shape with a trainer", 16, 16, 4, true, VerdictVerified},
        {"16 KB mapper 0", 1, 0, 0, false, VerdictRejected},
        {"mapper 1, same sizes", 16, 16, 1, false, VerdictRejected},
        {"mapper 4, 8 CHR units", 16, 8, 4, false, VerdictRejected},
        {"mapper 4, 32 PRG units", 32, 16, 4, false, VerdictRejected},
        {"mapper 4, CHR RAM", 16, 0, 4, false, VerdictRejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = ines_random_image(c.prg_units, c.chr_units, c.mapper, 31, c.trainer);
        // ines_forge_crc makes the image's data CRC equal the supported one; the assertion below
        // confirms the forging worked before verify is judged.
        ines_forge_crc(image, expected_cart_crc);
        // The data starts after the 16-byte header, or after header plus 512-byte trainer (528)
        // when a trainer is present.
        size_t start = c.trainer ? 528 : 16;
        // Length of PRG plus CHR, e.g. 16 × 16384 + 16 × 8192 = 393,216 for the supported shape,
        // or 16384 for the 16 KB mapper 0 case.
        ASSERT_EQ(ines_crc32(image.data() + start,
                             (size_t)c.prg_units * 16384 + (size_t)c.chr_units * 8192),
                  expected_cart_crc);
        verify(write("forged.nes", image));
        EXPECT_EQ(rom_verdict.verdict, c.verdict);
        if (c.verdict == VerdictVerified) {
            EXPECT_EQ(std::string(rom_verdict.lines[3]),
                      "CRC-32 " + hex8(expected_cart_crc) + "  -  exact match");
            expect_image(image);
        } else {
            EXPECT_EQ(std::string(rom_verdict.lines[0]), "This isn't Quillbrook");
            EXPECT_EQ(rom_verdict.image, nullptr) << "no install can use it";
        }
    }
}

TEST_F(RomVerify, EarlyEndsWordTheirProblem)
{
    test_make_folders(dir.file("empty"));
    test_make_folders(dir.file("docs"));
    test_write_file(dir.file("docs/readme.txt"), Bytes(10, 'r'));
    // The header still promises 16 PRG and 16 CHR units, but the file is one byte short, so the
    // image cannot be read in full.
    Bytes one_short = ines_random_image(16, 16, 4);
    one_short.pop_back();
    struct Case {
        const char* what;
        std::string path;
        Lines lines;
    };
    // Three kinds of early end are told apart. A path that cannot be opened, and an archive with
    // no end record, get their own text; a source with no candidate (no entries, no .nes name, or
    // a suffix after .nes) gets the pick text; a candidate whose bytes are not a whole iNES image
    // gets the unreadable text.
    const Case cases[] = {
        {"missing file", dir.file("missing.nes"),
         {"Couldn't open that", "Check the file still exists and isn't in use.", "", "", "", "", ""}},
        {"missing archive", dir.file("missing.zip"),
         {"Couldn't open that", "Check the file still exists and isn't in use.", "", "", "", "", ""}},
        {"archive without end record", write("part.zip", Bytes(10, 'P')),
         {"That .zip is incomplete or damaged",
          "It may still be downloading. Let the download finish and try again.", "", "", "", "", ""}},
        {"empty folder", dir.file("empty"), no_rom_lines(PICK_TEXT)},
        {"empty archive", write("empty.zip", zip_build({})), no_rom_lines(PICK_TEXT)},
        {"no .nes name", dir.file("docs"), no_rom_lines(PICK_TEXT)},
        {"game.nes.bak", write("game.nes.bak", other_revision()), no_rom_lines(PICK_TEXT)},
        {"not a ROM", write("fake.nes", Bytes(4000, 'x')), no_rom_lines(UNREADABLE_TEXT)},
        {"header promises more", write("short.nes", one_short), no_rom_lines(UNREADABLE_TEXT)},
    };
    for (const Case& c : cases) {
        verify(c.path);
        EXPECT_EQ(rom_verdict.verdict, VerdictRejected) << c.what;
        EXPECT_EQ(verdict_lines(), c.lines) << c.what;
        EXPECT_EQ(rom_verdict.image, nullptr) << c.what;
    }
}

TEST_F(RomVerify, NesSuffixIgnoresCase)
{
    const Bytes image = other_revision();
    // The suffix test ignores case, and the shown name keeps the file's own spelling.
    verify(write("GAME.NES", image));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    EXPECT_STREQ(rom_verdict.lines[1], "GAME.NES");
    verify(write("x.NeS", image));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
}

TEST_F(RomVerify, EightMiBIsTriedOneByteMoreIsNot)
{
    // Exactly 8 MiB (8,388,608 bytes) in the supported shape with random data: it is still read,
    // and because only the CRC differs it is recognised.
    const Bytes exact = ines_random_image(16, 16, 4, 5, false, 8388608 - SUPPORTED_SIZE);
    ASSERT_EQ(exact.size(), 8388608u);
    verify(write("exact.nes", exact));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    expect_image(exact);

    Bytes over = exact;
    // One byte over the limit is not even a candidate, so the verdict is the pick text rather than
    // unreadable.
    over.push_back(0);
    verify(write("over.nes", over));
    EXPECT_EQ(verdict_lines(), no_rom_lines(PICK_TEXT));

    // The same limits for archive members.
    verify(write("exact.zip", zip_build({zip_member("exact.nes", exact, 8)})));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    verify(write("over.zip", zip_build({zip_member("over.nes", over, 8)})));
    EXPECT_EQ(verdict_lines(), no_rom_lines(PICK_TEXT));
}

// Each verify must drop all state from the one before: the kept image, its size, the lines and any
// open archive.
TEST_F(RomVerify, RepickingReplacesEverything)
{
    verify(write("good.nes", supported_image()));
    ASSERT_EQ(rom_verdict.verdict, VerdictVerified);
    ASSERT_NE(rom_verdict.image, nullptr);

    verify(dir.file("nowhere.nes"));
    EXPECT_EQ(rom_verdict.verdict, VerdictRejected);
    EXPECT_EQ(verdict_lines(), (Lines{"Couldn't open that", "Check the file still exists and isn't in use.",
                                      "", "", "", "", ""}));
    EXPECT_EQ(rom_verdict.image, nullptr);
    // A failed open leaves no image and a zero size, even right after a verified pick.
    EXPECT_EQ(rom_verdict.image_size, 0);

    const Bytes other = other_revision(11);
    verify(write("other.nes", other));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    EXPECT_EQ(verdict_lines(), recognised_lines("other.nes", ines_data_crc(other)));
    expect_image(other);

    verify(write("m1.nes", ines_random_image(2, 2, 1)));
    EXPECT_EQ(rom_verdict.verdict, VerdictRejected);
    EXPECT_EQ(rom_verdict.image, nullptr);
    EXPECT_EQ(std::string(rom_verdict.lines[0]), "This isn't Quillbrook");
    EXPECT_EQ(std::string(rom_verdict.lines[4]), "");

    // The previous archive is closed and the list rebuilt.
    verify(write("a.zip", zip_build({zip_member("a.nes", other)})));
    // is_zip is 1 while an archive's members are the candidates.
    EXPECT_EQ(candidate_list.is_zip, 1);
    verify(write("b.nes", other));
    // Verifying a plain file afterwards clears the archive flag, leaves no open archive file and
    // lists just that one file.
    EXPECT_EQ(candidate_list.is_zip, 0);
    EXPECT_EQ(candidate_list.zip.file, nullptr);
    EXPECT_EQ(candidate_list.count, 1);
}

TEST_F(VerifyZip, BestScoreWinsAndEqualScoresKeepTheFirst)
{
    const Bytes good = supported_image();
    const Bytes first = other_revision(21);
    const Bytes second = other_revision(22);
    const Bytes mapper1 = ines_random_image(16, 16, 1, 3);
    const Bytes junk(2000, 'j');
    struct Case {
        const char* what;
        std::vector<ZipMember> members;
        int32_t verdict;
        const char* name;
        const Bytes* image; // null: none kept
    };
    // The ranking these cases imply: verified beats recognised, recognised beats rejected, and any
    // readable image beats unreadable junk. A tie keeps the earlier member, whether stored or
    // deflated.
    const Case cases[] = {
        {"unusable first, supported later",
         {zip_member("junk.nes", junk), zip_member("a/good.nes", good, 8)}, VerdictVerified, "good.nes", &good},
        {"two of equal score", {zip_member("first.nes", first, 8), zip_member("second.nes", second)},
         VerdictRecognised, "first.nes", &first},
        {"rejected first, recognised later", {zip_member("m1.nes", mapper1), zip_member("r.nes", first)},
         VerdictRecognised, "r.nes", &first},
        {"supported first, recognised later", {zip_member("g.nes", good), zip_member("r.nes", first, 8)},
         VerdictVerified, "g.nes", &good},
        {"two rejected", {zip_member("m1.nes", mapper1), zip_member("j.nes", ines_random_image(1, 1, 2))},
         VerdictRejected, "m1.nes", nullptr},
    };
    for (const Case& c : cases) {
        verify(write("set.zip", zip_build(c.members)));
        EXPECT_EQ(rom_verdict.verdict, c.verdict) << c.what;
        EXPECT_STREQ(rom_verdict.lines[1], c.name) << c.what;
        if (c.image != nullptr)
            expect_image(*c.image);
        else
            EXPECT_EQ(rom_verdict.image, nullptr) << c.what;
    }
    // The rejected verdict names the first of equal score.
    verify(write("set.zip", zip_build(cases[4].members)));
    EXPECT_EQ(std::string(rom_verdict.lines[2]),
              "NES ROM, mapper 1, 256 KB PRG + 128 KB CHR, CRC-32 " + hex8(ines_data_crc(mapper1)));
}

TEST_F(VerifyZip, StoredAndDeflatedGiveTheSameVerdict)
{
    const Bytes images[] = {supported_image(), other_revision(), ines_random_image(4, 2, 3, 8)};
    for (const Bytes& image : images) {
        verify(write("stored.zip", zip_build({zip_member("g.nes", image, 0)})));
        const Lines stored_lines = verdict_lines();
        const int32_t stored_verdict = rom_verdict.verdict;
        // Only whether an image was kept is compared here; its bytes are checked against the
        // source image below.
        const bool stored_image = rom_verdict.image != nullptr;
        verify(write("deflated.zip", zip_build({zip_member("g.nes", image, 8)})));
        EXPECT_EQ(rom_verdict.verdict, stored_verdict);
        EXPECT_EQ(verdict_lines(), stored_lines);
        EXPECT_EQ(rom_verdict.image != nullptr, stored_image);
        if (stored_image)
            expect_image(image);
    }
}

TEST_F(VerifyZip, MembersThatCannotBeLoadedAreTriedAndSkipped)
{
    const Bytes image = other_revision();
    const Bytes shorter(image.begin(), image.end() - 100);
    struct Case {
        const char* what;
        ZipMember m;
    };
    // Each case breaks one member in a way the reader must catch: a deflate stream that ends early
    // or runs too long for its recorded size, an unsupported method, sizes or offsets at or past 2
    // GiB or beyond the file's end, a missing local signature, or an offset pointing into a
    // header.
    std::vector<Case> cases;
    {
        ZipMember m = zip_member("g.nes", image, 8);
        // 50 bytes are dropped from the member's stored data, so inflation runs out of input.
        m.drop_data = 50; // the stream stops before its final block
        cases.push_back({"truncated deflate stream", m});
    }
    {
        ZipMember m = zip_member("g.nes", shorter, 8);
        // The data really holds 100 fewer bytes than the central directory records.
        m.central_size = (int64_t)image.size(); // ends after fewer bytes than recorded
        cases.push_back({"stream shorter than its size", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 8);
        // The data inflates to one byte more than the recorded size, so it overflows the room it
        // was given.
        m.central_size = (int64_t)image.size() - 1; // more output than room
        cases.push_back({"stream longer than its size", m});
    }
    // Only methods 0 and 8 load in the shown cases; 12 and 9 are tried and fail like damaged
    // members.
    cases.push_back({"method 12", zip_member("g.nes", image, 12)});
    cases.push_back({"method 9", zip_member("g.nes", image, 9)});
    {
        ZipMember m = zip_member("g.nes", image, 0);
        // For a stored member, an uncompressed size larger than the stored bytes cannot be
        // satisfied.
        m.central_size = (int64_t)image.size() + 1; // more than stored
        cases.push_back({"stored size above compressed size", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 0);
        // Sizes from 2 GiB upward must be refused before any buffer is sized from them.
        m.central_size = 0x80000000ll;
        cases.push_back({"size of 2 GiB", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 0);
        m.central_size = 0xFFFFFFFFll;
        cases.push_back({"size of 4 GiB - 1", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 8);
        m.central_compressed = 0x80000001ll;
        cases.push_back({"compressed size of 2 GiB", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 8);
        m.central_compressed = 0x7FFFFFF0ll;
        cases.push_back({"compressed size past the end", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 0);
        m.central_offset = 0x80000000ll;
        cases.push_back({"local header offset of 2 GiB", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 0);
        m.central_offset = 0x7FFFFF00ll;
        cases.push_back({"local header offset past the end", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 0);
        m.broken_local = true;
        cases.push_back({"local header without signature", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 0);
        m.central_offset = 1; // inside the first local header
        cases.push_back({"offset off by one", m});
    }
    // On its own, each broken member leaves nothing usable, so the verdict is unreadable, not the
    // pick text.
    for (const Case& c : cases) {
        verify(write("bad.zip", zip_build({c.m})));
        EXPECT_EQ(rom_verdict.verdict, VerdictRejected) << c.what;
        EXPECT_EQ(verdict_lines(), no_rom_lines(UNREADABLE_TEXT)) << c.what;
        EXPECT_EQ(rom_verdict.image, nullptr) << c.what;
    }
    // The same members before a good one do not stop it.
    for (const Case& c : cases) {
        // Members whose offset was set (zero or more) are skipped here: with a second member
        // added, their offsets would no longer describe the same fault.
        if (c.m.central_offset >= 0)
            continue; // the offsets point into the archive's start
        // A broken member placed first must not stop the good one after it from being read and
        // chosen.
        verify(write("bad.zip", zip_build({c.m, zip_member("ok.nes", image, 8)})));
        EXPECT_EQ(rom_verdict.verdict, VerdictRecognised) << c.what;
        EXPECT_STREQ(rom_verdict.lines[1], "ok.nes") << c.what;
    }
}

TEST_F(VerifyZip, LocalHeaderLengthsPlaceTheData)
{
    const Bytes image = other_revision();
    ZipMember m = zip_member("dir/game.nes", image, 8);
    // The local header carries 300 bytes of extra field. The data's start must therefore come from
    // the local header's own name and extra lengths, and the readme before it keeps the member
    // from starting at offset 0.
    m.local_extra = 300;
    verify(write("x.zip", zip_build({zip_member("readme.txt", Bytes(50, 'r')), m})));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    EXPECT_STREQ(rom_verdict.lines[1], "game.nes");
    expect_image(image);
}

TEST_F(VerifyFolder, SiblingProgramIsNamedWhenNothingIsUsable)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> files;
        Lines lines;
    };
    // The sibling program is matched by exact name in any case, at any depth. It is named only
    // when no image is usable; a usable image still wins, and a longer name such as GRN.EXE.old
    // does not match.
    const Case cases[] = {
        {"GRN.EXE alone", {{"GRN.EXE", Bytes(100, 'g')}}, no_rom_lines(SIBLING_TEXT)},
        {"grn.exe below, an unreadable .nes tried",
         {{"bin/grn.exe", Bytes(100, 'g')}, {"x.nes", Bytes(100, 'x')}}, no_rom_lines(SIBLING_TEXT)},
        {"Grn.Exe with a usable image", {{"Grn.Exe", Bytes(100, 'g')}, {"r.nes", other_revision()}},
         recognised_lines("r.nes", ines_data_crc(other_revision()))},
        {"GRN.EXE.old is not it", {{"GRN.EXE.old", Bytes(100, 'g')}}, no_rom_lines(PICK_TEXT)},
    };
    // Each case gets its own folder, so files from earlier cases never mix into later ones.
    int n = 0;
    for (const Case& c : cases) {
        std::string folder = dir.file("case" + std::to_string(n++));
        for (const auto& f : c.files) {
            std::string path = folder + "/" + f.first;
            // The parent folders of nested names such as bin/grn.exe are created by cutting the
            // path at its last '/'.
            test_make_folders(path.substr(0, path.rfind('/')));
            test_write_file(path, f.second);
        }
        verify(folder);
        EXPECT_EQ(verdict_lines(), c.lines) << c.what;
    }
    // Inside an archive too, under any folder.
    verify(write("g.zip", zip_build({zip_member("Grendor\\GRN.EXE", Bytes(10, 'g')),
                                     zip_member("bad.nes", Bytes(10, 'b'))})));
    EXPECT_EQ(verdict_lines(), no_rom_lines(SIBLING_TEXT));
}

TEST_F(VerifyFolder, BestImageOfAFolderIsKept)
{
    test_make_folders(dir.file("set/sub"));
    const Bytes good = supported_image();
    // A rejected image at the top level, a non-ROM file and the verified image one folder down:
    // the folder search reaches subfolders and keeps the best.
    test_write_file(dir.file("set/a.nes"), ines_random_image(2, 2, 1));
    test_write_file(dir.file("set/notes.txt"), Bytes(40, 'n'));
    test_write_file(dir.file("set/sub/Quillbrook.nes"), good);
    verify(dir.file("set"));
    EXPECT_EQ(rom_verdict.verdict, VerdictVerified);
    EXPECT_EQ(verdict_lines(), verified_lines("Quillbrook.nes", "393,232"));
    expect_image(good);
}

TEST_F(VerifyFolder, Utf8NamesReachTheFiles)
{
    // Both the folder and the file name hold multi-byte UTF-8 sequences, so paths must reach the
    // file system without being re-encoded.
    const std::string folder = dir.file("Sp\xC3\xA4\xC3\x9F" "e \xE2\x80\x93 NES");
    const std::string name = "Quill \xC3\xBC.nes";
    const Bytes image = other_revision(31);
    test_make_folders(folder);
    test_write_file(folder + "/" + name, image);
    // The folder and the file path given directly must both find the file, and both show its name
    // byte for byte.
    const std::string paths[] = {folder, folder + "/" + name};
    for (const std::string& path : paths) {
        verify(path);
        EXPECT_EQ(rom_verdict.verdict, VerdictRecognised) << path;
        EXPECT_EQ(std::string(rom_verdict.lines[1]), name);
        expect_image(image);
    }
}
