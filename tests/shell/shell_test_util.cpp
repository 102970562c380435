/*
 * Builds an in-memory cartridge image, filled with one byte, for the shell tests.
 */
#include "shell_test_util.h"

std::string make_mmc3_image(uint8_t fill)
{
    // 16-byte header plus one 16384-byte PRG and one 8192-byte CHR unit: 24592 bytes.
    std::string image(16 + 16384 + 8192, (char)fill);
    // iNES header: one PRG unit, one CHR unit, and flags 0x40, whose high nibble gives mapper 4.
    const char header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    image.replace(0, 16, header, 16);
    return image;
}
