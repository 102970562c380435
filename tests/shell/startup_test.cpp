// Start-up of the game program: the whole-file loader on bad input, the
// cartridge directory rule, the cartridge search and the picture conversion.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "contract.h"
#include "core.h"
#include "files.h"
#include "ines_image.h"
#include "palette.h"
#include "shell.h"
#include "system.h"

namespace {

// An image that cart_load accepts: mapper 4, one 16 KB PRG unit and one 8 KB
// CHR unit, every byte after the header fill.
Bytes filled_image(uint8_t fill = 0)
{
    Bytes image = ines_image(1, 1);
    ines_fill(image, fill);
    return image;
}

TEST(LoadFile, ReadsWholeFiles)
{
    ScratchDir dir;
    const std::string contents[] = {std::string("x"), std::string(100000, '\x5a'),
                                    std::string("a\0b\r\n\x1a", 6)};
    for (const std::string& c : contents) {
        test_write_file(dir.file("f.bin"), c);
        int size = -1;
        uint8_t* buffer = shell_load_file(dir.file("f.bin").c_str(), &size);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(size, (int)c.size());
        EXPECT_EQ(memcmp(buffer, c.data(), c.size()), 0);
        free(buffer);
    }
}

TEST(LoadFile, NonAsciiPath)
{
    ScratchDir dir;
    std::string path = dir.folder(test_non_ascii_folder) + "/" + test_non_ascii_name + ".nes";
    test_write_file(path, "abc");
    int size = -1;
    uint8_t* buffer = shell_load_file(path.c_str(), &size);
    ASSERT_NE(buffer, nullptr) << path;
    EXPECT_EQ(size, 3);
    EXPECT_EQ(memcmp(buffer, "abc", 3), 0);
    free(buffer);
}

TEST(LoadFile, EmptyFileLoadsWithSizeZero)
{
    ScratchDir dir;
    test_write_file(dir.file("empty.nes"), "");
    int size = -1;
    uint8_t* buffer = shell_load_file(dir.file("empty.nes").c_str(), &size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 0);
    free(buffer);
}

TEST(LoadFile, RefusesWhatCannotBeOpenedOrRead)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("folder.nes"));
    const std::string paths[] = {dir.file("missing.nes"), dir.file("folder.nes"), dir.path,
                                 std::string("")};
    for (const std::string& p : paths) {
        int size = -1;
        uint8_t* buffer = shell_load_file(p.c_str(), &size);
        EXPECT_EQ(buffer, nullptr) << "'" << p << "'";
        free(buffer);
    }
}

class CartridgeSearch : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string prefix() const { return dir.path + "/"; }
    // Which file was accepted: each test image carries its own fill byte,
    // which is the first PRG byte.
    int search_fill()
    {
        int size = 0;
        uint8_t* image = shell_search_cartridge(prefix().c_str(), &size);
        if (!image)
            return -1;
        EXPECT_EQ(size, (int)filled_image().size());
        int fill = image[16];
        free(image);
        return fill;
    }
};

TEST_F(CartridgeSearch, CandidatesComeFirstInTheirOrder)
{
    test_write_file(dir.file("aaa.nes"), filled_image(1));
    test_write_file(dir.file("qlbk.nes"), filled_image(2));
    EXPECT_EQ(search_fill(), 2);
    test_write_file(dir.file("Quillbrook (USA) (Rev 1).nes"), filled_image(3));
    EXPECT_EQ(search_fill(), 3);
    test_write_file(dir.file("Quillbrook (USA).nes"), filled_image(4));
    EXPECT_EQ(search_fill(), 4);
    test_write_file(dir.file(QLBK_CART_FILE), filled_image(5));
    EXPECT_EQ(search_fill(), 5);
}

TEST_F(CartridgeSearch, RejectedCandidateFallsBackToTheListing)
{
    Bytes bad = filled_image(6);
    bad[6] = 0x10; // mapper 1: rejected by cart_load
    test_write_file(dir.file(QLBK_CART_FILE), bad);
    test_write_file(dir.file("mine.nes"), filled_image(7));
    EXPECT_EQ(search_fill(), 7);
}

TEST_F(CartridgeSearch, ListingIsInNameOrderAndIgnoresCase)
{
    test_write_file(dir.file("b.NES"), filled_image(8));
    test_write_file(dir.file("c.nes"), filled_image(9));
    test_write_file(dir.file("a.txt"), filled_image(10));
    test_write_file(dir.file("a.nes.bak"), filled_image(11));
    EXPECT_EQ(search_fill(), 8);
}

TEST_F(CartridgeSearch, BadFilesAreSkipped)
{
    test_write_file(dir.file(QLBK_CART_FILE), "");                      // empty
    test_write_file(dir.file("qlbk.nes"), std::string("NES\x1a\x01", 5)); // shorter than a header
    Bytes truncated = filled_image(12);
    truncated.resize(truncated.size() - 1); // one byte short of its PRG and CHR
    test_write_file(dir.file("a.nes"), truncated);
    std::filesystem::create_directory(dir.file("b.nes")); // a folder
    test_write_file(dir.file("c.nes"), "garbage garbage garbage garbage");
    test_write_file(dir.file("d.nes"), filled_image(13));
    EXPECT_EQ(search_fill(), 13);
}

// A folder such as a Windows profile of "Zo\u00eb": the candidate names and
// the listing, with a file name of its own outside ASCII too.
TEST_F(CartridgeSearch, NonAsciiFolderAndFileNames)
{
    std::string folder = dir.folder(std::string(test_non_ascii_folder) + "/Quillbrook") + "/";
    test_write_file(folder + QLBK_CART_FILE, filled_image(21));
    int size = 0;
    uint8_t* image = shell_search_cartridge(folder.c_str(), &size);
    ASSERT_NE(image, nullptr) << "candidate in " << folder;
    EXPECT_EQ(image[16], 21);
    free(image);

    std::string other = dir.folder(std::string(test_non_ascii_folder) + "/" +
                                   test_non_ascii_name) + "/";
    test_write_file(other + test_non_ascii_name + ".nes", filled_image(22));
    image = shell_search_cartridge(other.c_str(), &size);
    ASSERT_NE(image, nullptr) << "listed in " << other;
    EXPECT_EQ(image[16], 22);
    free(image);
}

// Candidates that are no images, beside ones that are: a folder named like
// an image, a file shorter than its header says, and an image followed by a
// tail far longer than any image (sparse, so it costs no disk). Images may
// carry trailing bytes of any length: the long one has a candidate name, so
// it is tried before the others on every system, and it is the one taken
// (it used to be skipped for its length).
TEST_F(CartridgeSearch, ImagesWithLongTailsAreTakenAndNonImagesSkipped)
{
    std::filesystem::create_directory(dir.file("x.nes"));
    Bytes truncated = filled_image(32);
    truncated.resize(16 + 1000);
    test_write_file(dir.file(QLBK_CART_FILE), truncated);
    test_write_file(dir.file("z.nes"), filled_image(33));
    EXPECT_EQ(search_fill(), 33);

    std::string large = dir.file("Quillbrook (USA) (Rev 1).nes");
    test_write_file(large, filled_image(31));
    std::filesystem::resize_file(std::filesystem::u8path(large), 1536ull << 20);
    EXPECT_EQ(search_fill(), 31);
}

// What the candidate loader refuses without reading past the header, and
// what it reads of an image: its own bytes, never the tail after them.
TEST(LoadCandidate, RefusedUnreadOrReadToTheImagesEnd)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("folder.nes"));
    Bytes short_data = filled_image(2);
    short_data.resize(short_data.size() - 1);
    test_write_file(dir.file("short.nes"), short_data);
    Bytes header_only = filled_image(3);
    header_only.resize(INES_HEADER_SIZE);
    test_write_file(dir.file("header-only.nes"), header_only);
    test_write_file(dir.file("no-header.nes"), std::string(40000, 'N'));
    test_write_file(dir.file("tiny.nes"), "NES\x1a");
    test_write_file(dir.file("exact.nes"), filled_image(4));
    Bytes tail = filled_image(4);
    tail.resize(tail.size() + 70000, '\x55');
    test_write_file(dir.file("tail.nes"), tail);
    test_write_file(dir.file("large.nes"), filled_image(4));
    std::filesystem::resize_file(std::filesystem::u8path(dir.file("large.nes")), 1536ull << 20);
    // The largest image a header can describe, with a trainer and a tail.
    Bytes largest = ines_image(255, 255, 4, true);
    ines_fill(largest, 4);
    largest.resize(largest.size() + 3, '\x55');
    test_write_file(dir.file("largest.nes"), largest);

    const int image_size = (int)filled_image().size();
    const int largest_size = 16 + 512 + 255 * 16384 + 255 * 8192;
    const struct {
        const char* name;
        int size; // expected; 0: refused
    } cases[] = {
        {"folder.nes", 0},          {"short.nes", 0},         {"header-only.nes", 0},
        {"no-header.nes", 0},       {"tiny.nes", 0},          {"missing.nes", 0},
        {"exact.nes", image_size},  {"tail.nes", image_size}, {"large.nes", image_size},
        {"largest.nes", largest_size},
    };
    for (const auto& c : cases) {
        int size = -1;
        uint8_t* image = shell_load_candidate(dir.file(c.name).c_str(), &size);
        if (c.size == 0) {
            EXPECT_EQ(image, nullptr) << c.name;
            EXPECT_EQ(size, 0) << c.name;
        } else {
            ASSERT_NE(image, nullptr) << c.name;
            EXPECT_EQ(size, c.size) << c.name;
            EXPECT_EQ(image[c.size - 1], 4) << c.name; // the image's last byte, no tail
            EXPECT_EQ(cart_load(image, size), 1) << c.name;
        }
        free(image);
    }
    int size = 0;
    uint8_t* image = shell_load_candidate(dir.file("short.nes").c_str(), &size);
    EXPECT_EQ(image, nullptr);
    test_write_file(dir.file("short.nes"), filled_image(5)); // complete now
    image = shell_load_candidate(dir.file("short.nes").c_str(), &size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(size, image_size);
    EXPECT_EQ(memcmp(image, filled_image(5).data(), (size_t)size), 0);
    free(image);
}

// A candidate that shrinks (or whose reads fail) after its header passed:
// the loader refuses it as it refuses a file that was short from the start,
// and the search goes on to the next image. The hook truncates the file
// between the header and the rest, as another program would.
namespace {

// The file whose reading shrinks it, by its name (the search joins folder
// and name with "/", also on Windows).
std::string shrinking_name;
int shrink_count;

void shrink_to_a_header_and_a_bit(const char* path)
{
    const std::filesystem::path file = std::filesystem::u8path(path);
    if (file.filename().u8string() != shrinking_name)
        return;
    std::filesystem::resize_file(file, INES_HEADER_SIZE + 5000);
    shrink_count++;
}

} // namespace

TEST_F(CartridgeSearch, ACandidateCutShortAfterItsHeaderIsSkipped)
{
    shell_header_read_hook = shrink_to_a_header_and_a_bit;
    const Bytes image = filled_image(41);
    const std::string cut = dir.file(QLBK_CART_FILE);
    struct Case {
        const char* what;
        size_t tail; // bytes after the image, never read
    };
    const Case cases[] = {{"an image alone", 0}, {"an image with a tail", 70000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = image;
        bytes.resize(bytes.size() + c.tail, 0x55);
        test_write_file(cut, bytes);
        shrinking_name = QLBK_CART_FILE;
        shrink_count = 0;
        int size = -1;
        uint8_t* loaded = shell_load_candidate(cut.c_str(), &size);
        EXPECT_EQ(shrink_count, 1);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(size, 0);
        free(loaded);

        // The search takes the honest image listed after it.
        test_write_file(cut, bytes);
        test_write_file(dir.file("mine.nes"), filled_image(42));
        shrink_count = 0;
        EXPECT_EQ(search_fill(), 42);
        EXPECT_EQ(shrink_count, 1);
    }
    shell_header_read_hook = nullptr;
}

TEST_F(CartridgeSearch, NothingUsableGivesNull)
{
    EXPECT_EQ(search_fill(), -1); // empty folder: the listing cannot start
    Bytes bad = filled_image(6);
    bad[7] = 0x10; // mapper 20
    test_write_file(dir.file(QLBK_CART_FILE), bad);
    test_write_file(dir.file("other.nes"), "");
    EXPECT_EQ(search_fill(), -1);
    int size = 0;
    EXPECT_EQ(shell_search_cartridge((dir.path + "/no-such-folder/").c_str(), &size), nullptr);
}

// The automation variables are read once, and an empty value is told from a
// missing one on both systems (on Windows the empty values are set through
// the Windows API, as a parent process or a shortcut would).
TEST(Environment, EmptyValuesAreToldFromMissingOnes)
{
    const char* const names[] = {"QLBK_DIR", "QLBK_QUIT", "QLBK_KEYS", "QLBK_STATS",
                                 "QLBK_WINSHOT"};
    char* ShellEnvironment::*const fields[] = {&ShellEnvironment::dir, &ShellEnvironment::quit,
                                               &ShellEnvironment::keys, &ShellEnvironment::stats,
                                               &ShellEnvironment::winshot};
    const char* const values[] = {nullptr, "", "1", "10:40:1,14:40:0",
                                  "C:\\Users\\Zo\xc3\xab \xc3\x98rsted \xce\x95\xce\xbb\xce\xbb\xce\xb7 "
                                  "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"};
    for (const char* value : values) {
        for (const char* name : names)
            test_set_env(name, value);
        shell_read_environment();
        for (int i = 0; i < 5; i++) {
            const char* got = shell_env.*fields[i];
            if (!value) {
                EXPECT_EQ(got, nullptr) << names[i];
            } else {
                ASSERT_NE(got, nullptr) << names[i] << " = '" << value << "'";
                EXPECT_STREQ(got, value) << names[i];
            }
        }
    }
    // What was read stays read: the environment is not looked at again.
    test_set_env("QLBK_STATS", "");
    shell_read_environment();
    test_set_env("QLBK_STATS", nullptr);
    EXPECT_STREQ(shell_env.stats, "");
    for (const char* name : names)
        test_set_env(name, nullptr);
    shell_free_environment();
    EXPECT_EQ(shell_env.stats, nullptr);
}

TEST(CartridgeDir, FromQlbkDirOrBasePath)
{
    test_set_env("QLBK_DIR", "/some/games");
    shell_read_environment();
    shell_choose_cartridge_dir();
    EXPECT_STREQ(cartridge_dir, "/some/games/");
    test_set_env("QLBK_DIR", ""); // set but empty: the root
    shell_read_environment();
    shell_choose_cartridge_dir();
    EXPECT_STREQ(cartridge_dir, "/");
    std::string very_long(3000, 'd');
    test_set_env("QLBK_DIR", very_long.c_str());
    shell_read_environment();
    shell_choose_cartridge_dir();
    EXPECT_EQ(strlen(cartridge_dir), sizeof cartridge_dir - 1); // cut, not overflowed
    test_set_env("QLBK_DIR", nullptr);
    shell_read_environment();
    shell_choose_cartridge_dir();
    char* base = SDL_GetBasePath();
    if (base)
        EXPECT_STREQ(cartridge_dir, base);
    else
        EXPECT_STREQ(cartridge_dir, "");
    SDL_free(base);
    shell_free_environment();
}

TEST(Picture, RowsEightTo231ThroughThePalette)
{
    std::vector<uint8_t> frame(256 * 240);
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = (uint8_t)(i * 7 + i / 256); // every colour number, high bits too
    std::vector<uint32_t> argb(256 * 224, 0);
    shell_convert_frame(frame.data(), argb.data());
    for (int r = 0; r < 224; r++)
        for (int c = 0; c < 256; c++) {
            uint32_t want = nes_palette[frame[(size_t)(r + 8) * 256 + c] & 0x3F] | 0xFF000000u;
            ASSERT_EQ(argb[(size_t)r * 256 + c], want) << "row " << r << " column " << c;
        }
    EXPECT_EQ(nes_palette[0x00], 0x545454u);
    EXPECT_EQ(nes_palette[0x21], 0x4C9AECu);
    EXPECT_EQ(nes_palette[0x3D], 0xA0A2A0u);
}

} // namespace
