// Cartridge verification of candidates whose bytes stop short once reading
// has begun.
//
// A file can shrink, fail to read or (a cloud placeholder) never arrive
// after its header was read. The check then has no image: it must not
// judge the bytes it never got. The hook truncates the file between the
// header and the rest, as another program would.
#include "verify_util.h"

#include <filesystem>
#include <string>

#include "pick.h"
#include "zip_build.h"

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
