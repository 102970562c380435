// The images and verdict lines of the cartridge-check tests (verify_util.h).
#include "verify_util.h"

#include <stdio.h>
#include <string.h>

// Seven entries are copied because every builder below pads its list to seven lines, so whole
// vectors compare.
Lines verdict_lines()
{
    Lines lines;
    for (int i = 0; i < 7; i++)
        lines.push_back(rom_verdict.lines[i]);
    return lines;
}

// Always eight uppercase hex digits, zero-padded: 0x1A2B gives "00001A2B".
std::string hex8(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", (unsigned)v);
    return text;
}

Bytes supported_image(bool trainer, size_t extra)
{
    Bytes image = ines_random_image(16, 16, 4, 77, trainer, extra);
    ines_forge_crc(image, expected_cart_crc);
    return image;
}

Bytes other_revision(uint32_t seed)
{
    Bytes image = ines_random_image(16, 16, 4, seed);
    // If the seed happens to hit the expected CRC, one flipped bit changes the CRC, so the result
    // never matches.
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

Lines other_image_lines(const std::string& name, const Bytes& image)
{
    // The mapper's low nibble is byte 6's high nibble and its high nibble is byte 7's: 0x40 and
    // 0x00 give mapper 4.
    const int mapper = (image[6] >> 4) | (image[7] & 0xF0);
    // A header declaring no PRG and no CHR reports CRC 0 instead of being hashed.
    const uint32_t crc = (image[4] | image[5]) ? ines_data_crc(image) : 0;
    char details[200];
    // Byte 4 counts 16 KB units and byte 5 counts 8 KB units, so 16 and 16 print 256 KB and 128
    // KB.
    snprintf(details, sizeof details, "NES ROM, mapper %d, %d KB PRG + %d KB CHR, CRC-32 %08X", mapper,
             image[4] * 16, image[5] * 8, (unsigned)crc);
    return {"This isn't Quillbrook", name, details, "QLBK is mapper 4 with 256 KB PRG and 128 KB CHR.",
            "", "", ""};
}

void expect_image(const Bytes& expected)
{
    // These asserts stop the test on a null image or a size mismatch, so memcmp never reads past
    // either buffer.
    ASSERT_NE(rom_verdict.image, nullptr);
    ASSERT_EQ(rom_verdict.image_size, (int32_t)expected.size());
    EXPECT_EQ(memcmp(rom_verdict.image, expected.data(), expected.size()), 0);
}
