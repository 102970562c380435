// Cartridge image check: the iNES header arithmetic shared by both programs,
// the CRC-32 the setup program identifies images by, and cart_load, which
// binds the core to an MMC3 image without copying it.
#include "core_internal.h"

Cartridge cart;

enum {
    INES_MAGIC = 0x1A53454E, // "NES" 0x1A, read little-endian
    INES_HEADER_SIZE = 16,
    INES_TRAINER_SIZE = 512,
    PRG_UNIT = 16384,
    CHR_UNIT = 8192
};

int cart_parse_header(const uint8_t* image, int32_t size, InesInfo* out)
{
    if (size < INES_HEADER_SIZE)
        return 0;
    uint32_t magic = (uint32_t)image[0] | ((uint32_t)image[1] << 8) | ((uint32_t)image[2] << 16) |
                     ((uint32_t)image[3] << 24);
    if (magic != INES_MAGIC)
        return 0;
    uint8_t flags6 = image[6];
    uint8_t flags7 = image[7];
    out->mapper = (uint8_t)((flags7 & 0xF0) | (flags6 >> 4));
    out->has_trainer = (flags6 & 0x04) != 0;
    out->data_offset = INES_HEADER_SIZE + (out->has_trainer ? INES_TRAINER_SIZE : 0);
    out->prg_size = image[4] * PRG_UNIT; // at most 4,177,920
    out->chr_size = image[5] * CHR_UNIT; // at most 2,088,960
    return out->data_offset + out->prg_size + out->chr_size <= size;
}

// One table row per byte value, built at compile time.
struct Crc32Table {
    uint32_t entry[256];
};

static constexpr Crc32Table crc32_make_table()
{
    Crc32Table table = {};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table.entry[n] = c;
    }
    return table;
}

static constexpr Crc32Table crc32_table = crc32_make_table();

uint32_t cart_crc32(const uint8_t* data, int32_t length)
{
    uint32_t c = 0xFFFFFFFFu;
    for (int32_t i = 0; i < length; i++)
        c = crc32_table.entry[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

int cart_load(const uint8_t* image, int32_t size)
{
    InesInfo info;
    if (image == nullptr || !cart_parse_header(image, size, &info))
        return 0;
    if (info.mapper != 4)
        return 0;
    // An image without PRG ROM gives the mapper no bank to map (its fixed
    // windows are the last two banks): the core never runs such an image.
    if (info.prg_size == 0)
        return 0;
    cart.prg = image + info.data_offset;
    cart.prg_banks = info.prg_size / 8192;
    cart.chr = image + info.data_offset + info.prg_size;
    cart.chr_size = info.chr_size;
    return 1;
}
