// Cartridge verification: the verdict, its text lines and the kept image for
// files, folders and archives.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h> // mkfifo, for the FIFO case
#endif

#include "core.h"
#include "files.h"
#include "pick.h"
#include "verify.h"
#include "zip_build.h"

namespace {

const int32_t SUPPORTED_SIZE = 16 + 262144 + 131072;

const char* const PICK_TEXT = "Pick a .nes file, or a .zip with the .nes inside.";
const char* const UNREADABLE_TEXT = "The .nes file couldn't be read (damaged or not a real ROM).";
const char* const SIBLING_TEXT = "This is Grendor for DOS. Use the Grendor setup instead.";

typedef std::vector<std::string> Lines;

Lines verdict_lines()
{
    Lines lines;
    for (int i = 0; i < 7; i++)
        lines.push_back(rom_verdict.lines[i]);
    return lines;
}

std::string hex8(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", (unsigned)v);
    return text;
}

// The supported revision: 16 PRG and 16 CHR units, mapper 4, its CRC forged
// to the one the check expects.
Bytes supported_image(bool trainer = false, size_t extra = 0)
{
    Bytes image = ines_random_image(16, 16, 4, 77, trainer, extra);
    ines_forge_crc(image, expected_cart_crc);
    return image;
}

// Same layout, another CRC.
Bytes other_revision(uint32_t seed = 5)
{
    Bytes image = ines_random_image(16, 16, 4, seed);
    if (ines_data_crc(image) == expected_cart_crc)
        image[100] ^= 1;
    return image;
}

Lines verified_lines(const std::string& name, const std::string& size_text)
{
    return {"Quillbrook  -  NES  -  USA  -  Rev 1",
            name,
            size_text + " bytes  -  mapper 4 (MMC3)  -  256 KB PRG + 128 KB CHR",
            "CRC-32 " + hex8(expected_cart_crc) + "  -  exact match",
            "Ready to install the native PC edition.",
            "",
            ""};
}

Lines recognised_lines(const std::string& name, uint32_t crc)
{
    return {"Quillbrook  -  other revision or region",
            name,
            "CRC-32 " + hex8(crc) + " (the recompiled code was built from " + hex8(expected_cart_crc) +
                ", USA Rev 1)",
            "This build runs the game through its built-in 6502 interpreter, so other",
            "revisions play exactly the same way.",
            "",
            ""};
}

Lines no_rom_lines(const char* why)
{
    return {"No NES ROM found", why, "", "", "", "", ""};
}

// The verdict on a usable image of another shape, its figures read from its
// own header.
Lines other_image_lines(const std::string& name, const Bytes& image)
{
    const int mapper = (image[6] >> 4) | (image[7] & 0xF0);
    const uint32_t crc = (image[4] | image[5]) ? ines_data_crc(image) : 0;
    char details[200];
    snprintf(details, sizeof details, "NES ROM, mapper %d, %d KB PRG + %d KB CHR, CRC-32 %08X", mapper,
             image[4] * 16, image[5] * 8, (unsigned)crc);
    return {"This isn't Quillbrook", name, details, "QLBK is mapper 4 with 256 KB PRG and 128 KB CHR.",
            "", "", ""};
}

void expect_image(const Bytes& expected)
{
    ASSERT_NE(rom_verdict.image, nullptr);
    ASSERT_EQ(rom_verdict.image_size, (int32_t)expected.size());
    EXPECT_EQ(memcmp(rom_verdict.image, expected.data(), expected.size()), 0);
}

struct VerifyTest : ::testing::Test {
    ScratchDir dir;
    // The check keeps its list, archive and image until the next check: a
    // check of a path that does not exist releases them.
    void TearDown() override { rom_verify(dir.file("released").c_str()); }

    std::string write(const std::string& name, const Bytes& bytes)
    {
        test_write_file(dir.file(name), bytes);
        return dir.file(name);
    }
    void verify(const std::string& path) { rom_verify(path.c_str()); }
};

typedef VerifyTest RomVerify;
typedef VerifyTest VerifyZip;
typedef VerifyTest VerifyFolder;

} // namespace

// The check's CRC-32 (zlib's) is the core's cart_crc32: the same value for
// no bytes, one byte, odd lengths that end between zlib's words, starts off
// a word's boundary and a whole image's worth of random bytes.
TEST(RomCrc32, TheCheckTakesTheCoresCrc32)
{
    Bytes bytes(384 * 1024 + 64);
    uint32_t x = 20240613u;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = (uint8_t)(x >> 16);
    }
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(rom_crc32(check, 9), 0xCBF43926u) << "the standard check value";
    EXPECT_EQ(cart_crc32(check, 9), 0xCBF43926u) << "the standard check value";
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
    EXPECT_EQ(rom_crc32(bytes.data(), 0), 0u);
}

TEST_F(RomVerify, SupportedImageIsVerifiedFromEverySource)
{
    const Bytes image = supported_image();
    ASSERT_EQ(image.size(), (size_t)SUPPORTED_SIZE);
    ASSERT_EQ(ines_data_crc(image), expected_cart_crc);

    test_make_folders(dir.file("folder/roms"));
    test_write_file(dir.file("folder/roms/Quill.nes"), image);
    struct Source {
        const char* what;
        std::string path;
        const char* shown_name;
    };
    const Source sources[] = {
        {"single file", write("game.nes", image), "game.nes"},
        {"folder", dir.file("folder"), "Quill.nes"},
        {"stored member", write("s.zip", zip_build({zip_member("roms/Quill.nes", image, 0)})), "Quill.nes"},
        {"deflated member", write("d.zip", zip_build({zip_member("roms\\Quill.nes", image, 8)})), "Quill.nes"},
    };
    for (const Source& s : sources) {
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
    Bytes no_data = ines_random_image(0, 0, 4, 1);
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
        const uint32_t crc = (c.image[4] | c.image[5]) ? ines_data_crc(c.image) : 0;
        EXPECT_EQ(rom_verdict.verdict, VerdictRejected) << c.what;
        EXPECT_EQ(verdict_lines(),
                  (Lines{"This isn't Quillbrook", "other.nes",
                         std::string("NES ROM, ") + c.figures + ", CRC-32 " + hex8(crc),
                         "QLBK is mapper 4 with 256 KB PRG and 128 KB CHR.", "", "", ""}))
            << c.what;
        EXPECT_EQ(rom_verdict.image, nullptr) << c.what;
    }
    EXPECT_EQ(std::string(rom_verdict.lines[2]), "NES ROM, mapper 4, 0 KB PRG + 0 KB CHR, CRC-32 00000000");
}

TEST_F(RomVerify, TheSupportedRevisionIsUsaRev1)
{
    // The CRC-32 of USA Rev 1's PRG and CHR bytes is what this build calls
    // verified, and what other revisions' notes name.
    EXPECT_EQ(expected_cart_crc, 0x2E6301EDu);
    const Bytes image = other_revision();
    verify(write("other.nes", image));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    EXPECT_NE(std::string(rom_verdict.lines[2]).find("built from 2E6301ED, USA Rev 1"),
              std::string::npos)
        << rom_verdict.lines[2];
}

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
        ines_forge_crc(image, expected_cart_crc);
        size_t start = c.trainer ? 528 : 16;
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
    Bytes one_short = ines_random_image(16, 16, 4);
    one_short.pop_back();
    struct Case {
        const char* what;
        std::string path;
        Lines lines;
    };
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
    verify(write("GAME.NES", image));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    EXPECT_STREQ(rom_verdict.lines[1], "GAME.NES");
    verify(write("x.NeS", image));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
}

TEST_F(RomVerify, EightMiBIsTriedOneByteMoreIsNot)
{
    const Bytes exact = ines_random_image(16, 16, 4, 5, false, 8388608 - SUPPORTED_SIZE);
    ASSERT_EQ(exact.size(), 8388608u);
    verify(write("exact.nes", exact));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    expect_image(exact);

    Bytes over = exact;
    over.push_back(0);
    verify(write("over.nes", over));
    EXPECT_EQ(verdict_lines(), no_rom_lines(PICK_TEXT));

    // The same limits for archive members.
    verify(write("exact.zip", zip_build({zip_member("exact.nes", exact, 8)})));
    EXPECT_EQ(rom_verdict.verdict, VerdictRecognised);
    verify(write("over.zip", zip_build({zip_member("over.nes", over, 8)})));
    EXPECT_EQ(verdict_lines(), no_rom_lines(PICK_TEXT));
}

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
    EXPECT_EQ(candidate_list.is_zip, 1);
    verify(write("b.nes", other));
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
    std::vector<Case> cases;
    {
        ZipMember m = zip_member("g.nes", image, 8);
        m.drop_data = 50; // the stream stops before its final block
        cases.push_back({"truncated deflate stream", m});
    }
    {
        ZipMember m = zip_member("g.nes", shorter, 8);
        m.central_size = (int64_t)image.size(); // ends after fewer bytes than recorded
        cases.push_back({"stream shorter than its size", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 8);
        m.central_size = (int64_t)image.size() - 1; // more output than room
        cases.push_back({"stream longer than its size", m});
    }
    cases.push_back({"method 12", zip_member("g.nes", image, 12)});
    cases.push_back({"method 9", zip_member("g.nes", image, 9)});
    {
        ZipMember m = zip_member("g.nes", image, 0);
        m.central_size = (int64_t)image.size() + 1; // more than stored
        cases.push_back({"stored size above compressed size", m});
    }
    {
        ZipMember m = zip_member("g.nes", image, 0);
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
    for (const Case& c : cases) {
        verify(write("bad.zip", zip_build({c.m})));
        EXPECT_EQ(rom_verdict.verdict, VerdictRejected) << c.what;
        EXPECT_EQ(verdict_lines(), no_rom_lines(UNREADABLE_TEXT)) << c.what;
        EXPECT_EQ(rom_verdict.image, nullptr) << c.what;
    }
    // The same members before a good one do not stop it.
    for (const Case& c : cases) {
        if (c.m.central_offset >= 0)
            continue; // the offsets point into the archive's start
        verify(write("bad.zip", zip_build({c.m, zip_member("ok.nes", image, 8)})));
        EXPECT_EQ(rom_verdict.verdict, VerdictRecognised) << c.what;
        EXPECT_STREQ(rom_verdict.lines[1], "ok.nes") << c.what;
    }
}

TEST_F(VerifyZip, LocalHeaderLengthsPlaceTheData)
{
    const Bytes image = other_revision();
    ZipMember m = zip_member("dir/game.nes", image, 8);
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
    const Case cases[] = {
        {"GRN.EXE alone", {{"GRN.EXE", Bytes(100, 'g')}}, no_rom_lines(SIBLING_TEXT)},
        {"grn.exe below, an unreadable .nes tried",
         {{"bin/grn.exe", Bytes(100, 'g')}, {"x.nes", Bytes(100, 'x')}}, no_rom_lines(SIBLING_TEXT)},
        {"Grn.Exe with a usable image", {{"Grn.Exe", Bytes(100, 'g')}, {"r.nes", other_revision()}},
         recognised_lines("r.nes", ines_data_crc(other_revision()))},
        {"GRN.EXE.old is not it", {{"GRN.EXE.old", Bytes(100, 'g')}}, no_rom_lines(PICK_TEXT)},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string folder = dir.file("case" + std::to_string(n++));
        for (const auto& f : c.files) {
            std::string path = folder + "/" + f.first;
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
    const std::string folder = dir.file("Sp\xC3\xA4\xC3\x9F" "e \xE2\x80\x93 NES");
    const std::string name = "Quill \xC3\xBC.nes";
    const Bytes image = other_revision(31);
    test_make_folders(folder);
    test_write_file(folder + "/" + name, image);
    const std::string paths[] = {folder, folder + "/" + name};
    for (const std::string& path : paths) {
        verify(path);
        EXPECT_EQ(rom_verdict.verdict, VerdictRecognised) << path;
        EXPECT_EQ(std::string(rom_verdict.lines[1]), name);
        expect_image(image);
    }
}

// ---- checks that must not freeze the window ----
//
// The check runs on the setup's interface thread, so a check that runs long
// freezes the whole program. Each case below must reach its verdict at
// once; the bound is generous (a loaded machine, sanitizers, wine), and a
// check still running then ends the test program, since it cannot be
// stopped. The measured time is printed.

namespace {

const double CHECK_TIME_LIMIT = 10.0; // seconds; about 0.1 expected

double timed_verify(const std::string& path, const char* what)
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    const auto start = std::chrono::steady_clock::now();
    std::thread check([&] {
        rom_verify(path.c_str());
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        finished.notify_all();
    });
    {
        std::unique_lock<std::mutex> wait(lock);
        if (!finished.wait_for(wait, std::chrono::duration<double>(CHECK_TIME_LIMIT),
                               [&] { return done; })) {
            fprintf(stderr, "FAILED: the check of %s still runs after %.0f s (the window would be frozen)\n",
                    what, CHECK_TIME_LIMIT);
            fflush(stderr);
            _Exit(1);
        }
    }
    check.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("the check of %s took %.3f s\n", what, seconds);
    return seconds;
}

// The supported image followed by zeros up to 8 MiB, the most a candidate
// may hold: 8 MiB to decode, from a small deflated member.
Bytes eight_mib_image()
{
    Bytes image = supported_image();
    image.resize(8388608, 0);
    return image;
}

} // namespace

TEST_F(VerifyZip, RecordsSharingOneMemberReadItOnce)
{
    const Bytes image = eight_mib_image();
    const int counts[] = {1000, 65535};
    for (int records : counts) {
        SCOPED_TRACE(testing::Message() << records << " records");
        const Bytes archive = zip_build(zip_records_for_one_member(image, records));
        const std::string path = write("shared.zip", archive);
        char what[96];
        snprintf(what, sizeof what, "a %zu KB archive of %d records for one 8 MiB member",
                 archive.size() / 1024, records);
        EXPECT_LT(timed_verify(path, what), CHECK_TIME_LIMIT);
        ASSERT_EQ(candidate_list.count, records);
        EXPECT_EQ(rom_verdict.verdict, VerdictVerified);
        EXPECT_EQ(std::string(rom_verdict.lines[1]), "a.nes");
        expect_image(image);
    }
}

TEST_F(VerifyZip, RecordsSharingOneMemberLeaveTheBudgetForTheMembersAfterThem)
{
    // The member a.nes of 8 MiB (another revision), 64 more records naming
    // its local header with its method and sizes, then the supported image.
    // Read once, a.nes leaves the check's bound on decoded bytes (64 MiB and
    // eight times the archive's length) to game.nes; read again for every
    // record, it would spend the bound, game.nes would never be reached and
    // the verdict would not name it.
    Bytes other = other_revision();
    other.resize(8388608, 0);
    const Bytes image = supported_image();
    std::vector<ZipMember> members = zip_records_for_one_member(other, 65);
    members.push_back(zip_member("game.nes", image, 8));
    verify(write("shared.zip", zip_build(members)));
    ASSERT_EQ(candidate_list.count, 66);
    EXPECT_EQ(rom_verdict.verdict, VerdictVerified);
    EXPECT_EQ(std::string(rom_verdict.lines[1]), "game.nes");
    expect_image(image);
}

TEST_F(VerifyZip, ABoundOnDecodingStopsTheCheckAndSaysSo)
{
    // Distinct deflated members of 8 MiB (zeros after a usable header) whose
    // streams end a few bytes short: each could be kept, so each is decoded
    // whole before it fails. The bytes decoded grow a thousand times faster
    // than the archive, past the check's bound (64 MiB and eight times the
    // archive's length) after eight of them, and the check stops there:
    // without claiming that the game is not in the archive. Seven leave the
    // game within reach.
    const Bytes image = supported_image();
    const Bytes usable = ines_random_image(2, 2, 2, 3);
    struct Case {
        const char* what;
        const Bytes* first; // a loadable image before them, or null
        int mapper;         // of the broken members: 1 (could beat nothing) or 4 (the supported shape)
        int broken;
        int32_t verdict;
    };
    const Case cases[] = {
        {"seven broken members", nullptr, 1, 7, VerdictVerified},
        {"nine broken members", nullptr, 1, 9, VerdictRejected},
        {"a usable image, then nine broken ones of the supported shape", &usable, 4, 9, VerdictRejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes zeros = ines_image(c.mapper == 4 ? 16 : 2, c.mapper == 4 ? 16 : 2, c.mapper);
        zeros.resize(8388608, 0);
        std::vector<ZipMember> members;
        if (c.first != nullptr)
            members.push_back(zip_member("first.nes", *c.first, 8));
        for (int i = 0; i < c.broken; i++) {
            members.push_back(zip_member("zero" + std::to_string(i) + ".nes", zeros, 8));
            members.back().drop_data = 4;
        }
        members.push_back(zip_member("game.nes", image, 8));
        verify(write("bound.zip", zip_build(members)));
        EXPECT_EQ(rom_verdict.verdict, c.verdict);
        if (c.verdict == VerdictRejected)
            EXPECT_EQ(verdict_lines(), (Lines{"Couldn't check all of that", "Pick the game's .nes file itself.",
                                              "", "", "", "", ""}));
        else
            EXPECT_EQ(verdict_lines(), verified_lines("game.nes", "393,232"));
    }
}

TEST_F(VerifyFolder, AFolderHoldingLinksToItselfIsListedOnce)
{
    const Bytes image = supported_image();
    test_write_file(dir.file("a.nes"), image);
    std::vector<std::string> links;
    for (int i = 0; i < 20; i++) {
        const std::string link = dir.file("loop" + std::to_string(i));
        if (!test_make_folder_link(dir.path, link)) {
            for (const std::string& made : links)
                test_remove_link(made);
            GTEST_SKIP() << "no folder links here";
        }
        links.push_back(link);
    }
    EXPECT_LT(timed_verify(dir.path, "a folder holding 20 links to itself"), CHECK_TIME_LIMIT);
    EXPECT_EQ(candidate_list.count, 1);
    EXPECT_EQ(rom_verdict.verdict, VerdictVerified);
    expect_image(image);
    for (const std::string& link : links)
        test_remove_link(link);
}

TEST(RomScan, FoldersCountAgainstTheLimit)
{
    // Three nested folders under the picked one, one file in the deepest:
    // no folder is entered once the files listed and the folders entered
    // together pass 20,000. Entering f2 makes four folders.
    ScratchDir dir;
    test_make_folders(dir.file("f0/f1/f2"));
    test_write_file(dir.file("f0/f1/f2/x.nes"), Bytes(1, 0));
    struct Case {
        int32_t already;
        int32_t listed;
    };
    const Case cases[] = {{19997, 1}, {19998, 0}};
    for (const Case& c : cases) {
        rom_free_candidates();
        for (int32_t i = 0; i < c.already; i++)
            ASSERT_NE(rom_add_candidate(), nullptr);
        rom_scan_folder(dir.path.c_str(), "", 0);
        EXPECT_EQ(candidate_list.count - c.already, c.listed) << c.already;
    }
    rom_free_candidates();
}

#ifndef _WIN32
// POSIX: a FIFO blocks whoever opens it for reading until a writer comes.
TEST_F(VerifyFolder, AFifoIsNeverOpened)
{
    const Bytes image = supported_image();
    test_make_folders(dir.file("folder"));
    test_write_file(dir.file("folder/b.nes"), image);
    ASSERT_EQ(mkfifo(dir.file("folder/a.nes").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.file("picked.nes").c_str(), 0600), 0);

    EXPECT_LT(timed_verify(dir.file("folder"), "a folder holding a FIFO named a.nes"),
              CHECK_TIME_LIMIT);
    EXPECT_EQ(candidate_list.count, 2);
    EXPECT_EQ(rom_verdict.verdict, VerdictVerified);
    EXPECT_EQ(std::string(rom_verdict.lines[1]), "b.nes");

    EXPECT_LT(timed_verify(dir.file("picked.nes"), "a FIFO picked directly"), CHECK_TIME_LIMIT);
    EXPECT_EQ(verdict_lines(), (Lines{"Couldn't open that", "Check the file still exists and isn't in use.",
                                      "", "", "", "", ""}));

    ASSERT_EQ(mkfifo(dir.file("picked.zip").c_str(), 0600), 0);
    EXPECT_LT(timed_verify(dir.file("picked.zip"), "a FIFO named like an archive"), CHECK_TIME_LIMIT);
    EXPECT_EQ(std::string(rom_verdict.lines[0]), "Couldn't open that");
}
#endif

// ---- collections: every image is checked, and only what can change the
// verdict is read ----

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

// ---- candidates whose bytes stop short once reading has begun ----
//
// A file can shrink, fail to read or (a cloud placeholder) never arrive
// after its header was read. The check then has no image: it must not
// judge the bytes it never got. The hook truncates the file between the
// header and the rest, as another program would.

namespace {

struct Shrink {
    std::string candidate; // the candidate's name whose reading shrinks the file
    std::string file;      // the file on disk that shrinks
    uint64_t length;       // to this many bytes
    int shrunk;            // times the hook truncated
};

Shrink shrink;

void shrink_file(const RomCandidate* entry)
{
    if (shrink.candidate != entry->name)
        return;
    std::filesystem::resize_file(std::filesystem::u8path(shrink.file), shrink.length);
    shrink.shrunk++;
}

struct VerifyShrinking : VerifyTest {
    void SetUp() override { rom_header_read_hook = shrink_file; }
    void TearDown() override
    {
        rom_header_read_hook = nullptr;
        VerifyTest::TearDown();
    }
};

} // namespace

TEST_F(VerifyShrinking, ACandidateCutShortAfterItsHeaderIsNotLoaded)
{
    // The game's own image (it would be verified), another revision and an
    // image of another shape, each cut to a part of its PRG once its header
    // was read; then each beside an honest image, which is still found.
    const Bytes honest = other_revision(9);
    const uint32_t honest_crc = ines_data_crc(honest);
    struct Case {
        const char* what;
        Bytes image;
    };
    const Case cases[] = {
        {"the supported revision", supported_image()},
        {"another revision", other_revision()},
        {"another shape", ines_random_image(8, 16, 1, 3)},
    };
    const uint64_t cut = INES_HEADER_SIZE + 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A single file, a folder holding only it, and the folder with the
        // honest image beside it (listed before or after it: either way the
        // cut image could still beat it, so it is read).
        const std::string file = write("cut.nes", c.image);
        shrink = {"cut.nes", file, cut, 0};
        verify(file);
        EXPECT_EQ(shrink.shrunk, 1);
        EXPECT_EQ(verdict_lines(), no_rom_lines(UNREADABLE_TEXT)) << "single file";
        EXPECT_EQ(rom_verdict.verdict, VerdictRejected);
        EXPECT_EQ(rom_verdict.image, nullptr);

        const std::string folder = dir.folder("shelf");
        const std::string in_folder = test_join(folder, "cut.nes");
        test_write_file(in_folder, c.image);
        shrink = {"cut.nes", in_folder, cut, 0};
        verify(folder);
        EXPECT_EQ(shrink.shrunk, 1);
        EXPECT_EQ(verdict_lines(), no_rom_lines(UNREADABLE_TEXT)) << "folder";

        test_write_file(in_folder, c.image);
        test_write_file(test_join(folder, "honest.nes"), honest);
        shrink = {"cut.nes", in_folder, cut, 0};
        verify(folder);
        // A cut image of another shape cannot beat the honest one once that
        // was judged; otherwise it is read and cut.
        EXPECT_LE(shrink.shrunk, 1);
        EXPECT_EQ(verdict_lines(), recognised_lines("honest.nes", honest_crc)) << "folder with honest";
        expect_image(honest);
        std::filesystem::remove_all(std::filesystem::u8path(folder));
    }
}

TEST_F(VerifyShrinking, AnArchiveCutShortAfterAMembersHeaderDoesNotLoadIt)
{
    // The cut member is the archive's last, so the cut leaves the members
    // before it whole; the directory was read before the cut.
    const Bytes honest = other_revision(9);
    const Bytes game = supported_image();
    for (int method : {0, 8}) {
        SCOPED_TRACE(method == 0 ? "stored" : "deflated");
        for (bool beside : {false, true}) {
            std::vector<ZipMember> members;
            if (beside)
                members.push_back(zip_member("honest.nes", honest, method));
            members.push_back(zip_member("cut.nes", game, method));
            ZipLayout layout;
            const std::string archive = write("cut.zip", zip_build(members, ZipEnd(), &layout));
            shrink = {"cut.nes", archive, layout.dir_offset - 100000u, 0};
            verify(archive);
            EXPECT_EQ(shrink.shrunk, 1);
            if (beside) {
                EXPECT_EQ(verdict_lines(), recognised_lines("honest.nes", ines_data_crc(honest)));
                expect_image(honest);
            } else {
                EXPECT_EQ(verdict_lines(), no_rom_lines(UNREADABLE_TEXT));
                EXPECT_EQ(rom_verdict.image, nullptr);
            }
        }
    }
}
