// iNES cartridge images (ines_image.h).
#include "ines_image.h"

#include <algorithm>

// Builds iNES images in memory, locates their PRG and CHR data, fills them, and computes and
// forges the CRC-32 of that data. The builders size the vector from the arguments and leave every
// byte after the header zero, while the offset helpers read header bytes 4, 5 and 6 back, so they
// rely on header and layout agreeing. The CRC computes each table entry on the fly, and forging
// reverses the last four update steps to choose the final four data bytes.
Bytes ines_image_with_flags(int prg_units, int chr_units, uint8_t flags6, uint8_t flags7,
                            size_t extra)
{
    // Example: 2 PRG units, 1 CHR unit, the trainer bit and no extra give 16 + 512 + 32768 + 8192
    // = 41488 bytes.
    const size_t trainer = (flags6 & 0x04) ? INES_TRAINER_SIZE : 0;
    Bytes image(INES_HEADER_SIZE + trainer + (size_t)prg_units * INES_PRG_UNIT +
                    (size_t)chr_units * INES_CHR_UNIT + extra,
                0);
    image[0] = 'N';
    image[1] = 'E';
    image[2] = 'S';
    image[3] = 0x1A;
    // Counts above 255 are stored truncated while the vector keeps the full size.
    image[4] = (uint8_t)prg_units;
    image[5] = (uint8_t)chr_units;
    image[6] = flags6;
    image[7] = flags7;
    return image;
}

Bytes ines_image(int prg_units, int chr_units, int mapper, bool trainer, size_t extra)
{
    // Mapper 4 gives flags6 0x40 and flags7 0x00; mapper bits above 0xFF are dropped.
    return ines_image_with_flags(prg_units, chr_units,
                                 (uint8_t)(((mapper & 0x0F) << 4) | (trainer ? 0x04 : 0)),
                                 (uint8_t)(mapper & 0xF0), extra);
}

size_t ines_prg_offset(const Bytes& image)
{
    return INES_HEADER_SIZE + ((image[6] & 0x04) ? INES_TRAINER_SIZE : 0);
}

size_t ines_chr_offset(const Bytes& image)
{
    return ines_prg_offset(image) + (size_t)image[4] * INES_PRG_UNIT;
}

size_t ines_data_size(const Bytes& image)
{
    return (size_t)image[4] * INES_PRG_UNIT + (size_t)image[5] * INES_CHR_UNIT;
}

void ines_fill(Bytes& image, uint8_t value)
{
    std::fill(image.begin() + INES_HEADER_SIZE, image.end(), value);
}

void ines_fill_random(Bytes& image, uint32_t seed)
{
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = INES_HEADER_SIZE; i < image.size(); i++) {
        x = x * 1103515245u + 12345u;
        // Each byte takes bits 16 to 23 of the next state.
        image[i] = (uint8_t)(x >> 16);
    }
}

void ines_fill_pattern(uint8_t* bytes, size_t count, uint8_t salt)
{
    for (size_t i = 0; i < count; i++)
        bytes[i] = (uint8_t)((i * 7 + (i >> 10)) ^ salt);
}

Bytes ines_random_image(int prg_units, int chr_units, int mapper, uint32_t seed, bool trainer,
                        size_t extra)
{
    Bytes image = ines_image(prg_units, chr_units, mapper, trainer, extra);
    ines_fill_random(image, seed);
    return image;
}

static uint32_t crc_table_entry(uint32_t n)
{
    for (int k = 0; k < 8; k++)
        n = (n & 1) ? (n >> 1) ^ 0xEDB88320u : n >> 1;
    return n;
}

uint32_t ines_crc32(const uint8_t* data, size_t length)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++)
        c = crc_table_entry((c ^ data[i]) & 0xFF) ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t ines_data_crc(const Bytes& image)
{
    return ines_crc32(image.data() + ines_prg_offset(image), ines_data_size(image));
}

void ines_forge_crc(Bytes& image, uint32_t target)
{
    const size_t start = ines_prg_offset(image);
    const size_t last = start + ines_data_size(image) - 4;
    // Register before the last four bytes.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = start; i < last; i++)
        c = crc_table_entry((c ^ image[i]) & 0xFF) ^ (c >> 8);
    // Four steps back from the wanted register: each step's table index is
    // the one whose entry has the register's top byte (the top bytes of the
    // 256 entries are all different).
    uint32_t want = target ^ 0xFFFFFFFFu;
    for (int step = 0; step < 4; step++) {
        uint32_t index = 0;
        while ((crc_table_entry(index) >> 24) != (want >> 24))
            index++;
        // The entry is XORed out and the register shifted back up; the index fills the low byte,
        // as register byte XOR data byte, so XOR with c below recovers the data bytes.
        want = ((want ^ crc_table_entry(index)) << 8) | index;
    }
    const uint32_t bytes = want ^ c;
    for (int i = 0; i < 4; i++)
        image[last + (size_t)i] = (uint8_t)(bytes >> (8 * i));
}
