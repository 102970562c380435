#include "core_internal.h"
#include "ines_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Cart : public ::testing::Test {
protected:
    void SetUp() override { core_test_reset(); }
};

struct LoadCase {
    const char* name;
    int prg_units, chr_units;
    uint8_t flags6, flags7;
    int size_delta; // bytes added to (or taken from) the exact length
    int accepted;
};

TEST_F(Cart, LoadAcceptsAndRejects)
{
    const LoadCase cases[] = {
        {"exact length", 2, 1, 0x40, 0x00, 0, 1},
        {"one byte short", 2, 1, 0x40, 0x00, -1, 0},
        {"trailing bytes", 2, 1, 0x40, 0x00, 1000, 1},
        {"mapper 20", 2, 1, 0x40, 0x10, 0, 0},
        {"flags7 low nibble ignored", 2, 1, 0x40, 0x08, 0, 1},
        {"mapper 0", 2, 1, 0x00, 0x00, 0, 0},
        {"mirroring, battery, four-screen bits ignored", 2, 1, 0x4B, 0x00, 0, 1},
        {"trainer present", 2, 1, 0x44, 0x00, 0, 1},
        {"trainer missing its bytes", 2, 1, 0x44, 0x00, -512, 0},
        {"CHR RAM", 2, 0, 0x40, 0x00, 0, 1},
        {"no PRG is never run", 0, 1, 0x40, 0x00, 0, 0},
        {"no PRG no CHR", 0, 0, 0x40, 0x00, 0, 0},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        core_test_reset();
        Bytes image = ines_image_with_flags(c.prg_units, c.chr_units, c.flags6, c.flags7,
                                            c.size_delta > 0 ? (size_t)c.size_delta : 0);
        int32_t size = (int32_t)image.size() + (c.size_delta < 0 ? c.size_delta : 0);
        EXPECT_EQ(cart_load(image.data(), size), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(cart.prg, nullptr); // a rejection leaves nothing behind
        }
    }
}

TEST_F(Cart, BindingPointsIntoTheCallersBuffer)
{
    Bytes image = ines_image_with_flags(4, 2, 0x44, 0x00);
    ASSERT_EQ(cart_load(image.data(), (int32_t)image.size()), 1);
    EXPECT_EQ(cart.prg, image.data() + 528);
    EXPECT_EQ(cart.prg_banks, 8);
    EXPECT_EQ(cart.chr, image.data() + 528 + 4 * 16384);
    EXPECT_EQ(cart.chr_size, 2 * 8192);

    Bytes chr_ram = ines_image_with_flags(2, 0, 0x40, 0x00);
    ASSERT_EQ(cart_load(chr_ram.data(), (int32_t)chr_ram.size()), 1);
    EXPECT_EQ(cart.chr, chr_ram.data() + 16 + 2 * 16384); // just past PRG
    EXPECT_EQ(cart.chr_size, 0);
}

TEST_F(Cart, ShortImagesAreRejectedBeforeTheHeaderIsRead)
{
    // Fifteen bytes with a valid-looking header start: size alone rejects it.
    Bytes image = ines_image_with_flags(0, 0, 0x40, 0x00);
    EXPECT_EQ(cart_load(image.data(), 15), 0);
    InesInfo info;
    EXPECT_EQ(cart_parse_header(image.data(), 15, &info), 0);
    // Sixteen bytes, mapper 4, no PRG and no CHR: the header check passes ...
    ASSERT_EQ(cart_parse_header(image.data(), 16, &info), 1);
    EXPECT_EQ(info.mapper, 4);
    // ... but the core will not bind an image that has no PRG bank to map.
    EXPECT_EQ(cart_load(image.data(), 16), 0);
}

TEST_F(Cart, ParseHeaderDerivesFields)
{
    Bytes image = ines_image_with_flags(16, 16, 0x44, 0x50);
    image[1] = 'E';
    InesInfo info;
    ASSERT_EQ(cart_parse_header(image.data(), (int32_t)image.size(), &info), 1);
    EXPECT_EQ(info.mapper, 0x54);
    EXPECT_TRUE(info.has_trainer);
    EXPECT_EQ(info.data_offset, 528);
    EXPECT_EQ(info.prg_size, 16 * 16384);
    EXPECT_EQ(info.chr_size, 16 * 8192);
    image[3] = 0x1B;
    EXPECT_EQ(cart_parse_header(image.data(), (int32_t)image.size(), &info), 0);
}

TEST_F(Cart, LargestHeaderSizesFitInt32)
{
    // 255 PRG units and 255 CHR units with a trainer: the length test must not
    // overflow, and an image shorter than that is refused.
    uint8_t header[16] = {'N', 'E', 'S', 0x1A, 255, 255, 0x44, 0};
    InesInfo info;
    EXPECT_EQ(cart_parse_header(header, 16, &info), 0);
    EXPECT_EQ(info.prg_size, 4177920);
    EXPECT_EQ(info.chr_size, 2088960);
}

TEST(CartCrc32, KnownValues)
{
    EXPECT_EQ(cart_crc32(nullptr, 0), 0u);
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(cart_crc32(check, 9), 0xCBF43926u); // the standard check value
    const uint8_t zeros[32] = {};
    EXPECT_EQ(cart_crc32(zeros, 32), 0x190A55ADu);
}

} // namespace
