#include "program_image.h"

#include "ines_image.h"

// The start-up routine's register writes, in order: LDA #value, STA address.
struct StartWrite {
    uint16_t address;
    uint8_t value;
};

static const StartWrite program_start_writes[] = {
    {0x2000, 0x80}, // NMI at vertical blank
    {0x2001, 0x1E}, // background and sprites, left column too
    {0x4000, 0xBF}, // pulse 1: duty 2, halt, constant volume 15
    {0x4001, 0x89}, // sweep on, shift 1
    {0x4002, 0x40},
    {0x4003, 0x08}, // length loaded
    {0x4004, 0x7F}, // pulse 2: duty 1, halt, constant volume 15
    {0x4006, 0xC0},
    {0x4007, 0x09},
    {0x4008, 0xFF}, // triangle: linear counter held
    {0x400A, 0x60},
    {0x400B, 0x08},
    {0x400C, 0x3F}, // noise: halt, constant volume 15
    {0x400E, 0x05},
    {0x400F, 0x08},
    {0x4010, 0x8F}, // DMC: interrupt on, fastest rate
    {0x4012, 0x00}, // sample at $C000
    {0x4013, 0x03}, // 49 bytes
    {0x4015, 0x1F}, // every channel, the sample started
    {0x4017, 0x00}, // 4-step sequence, frame interrupt on
    {0xC000, 0x07}, // MMC3 counter latch
    {0xC001, 0x00}, // reload
    {0xE001, 0x00}, // MMC3 interrupt on
};

std::vector<uint8_t> program_image_build(const uint8_t* data, size_t size)
{
    if (size < 2)
        return std::vector<uint8_t>();
    const uint8_t options = data[0];
    const uint8_t* code = data + 1;
    const size_t code_size = size - 1;
    const int chr_units = (options & PROGRAM_OPTION_CHR_RAM) ? 0 : 1;
    const size_t prg_size = PROGRAM_PRG_UNITS * 16384;
    std::vector<uint8_t> image = ines_image(PROGRAM_PRG_UNITS, chr_units); // mapper 4
    for (size_t i = 16; i < image.size(); i++)
        image[i] = code[(i - 16) % code_size];

    // The start-up routine and the vectors, in the last bank ($E000-$FFFF).
    uint8_t* top = image.data() + 16 + prg_size - 8192;
    size_t at = PROGRAM_START & 0x1FFF;
    top[at++] = 0xA2; // LDX #$FF
    top[at++] = 0xFF;
    top[at++] = 0x9A; // TXS
    for (const StartWrite& w : program_start_writes) {
        top[at++] = 0xA9; // LDA #value
        top[at++] = w.value;
        top[at++] = 0x8D; // STA address
        top[at++] = (uint8_t)w.address;
        top[at++] = (uint8_t)(w.address >> 8);
    }
    top[at++] = 0x58; // CLI
    top[at++] = 0x4C; // JMP main
    top[at++] = (uint8_t)PROGRAM_MAIN;
    top[at++] = (uint8_t)(PROGRAM_MAIN >> 8);
    const uint16_t vectors[3] = {PROGRAM_NMI, PROGRAM_START, PROGRAM_IRQ};
    for (int v = 0; v < 3; v++) {
        top[0x1FFA + 2 * v] = (uint8_t)vectors[v];
        top[0x1FFB + 2 * v] = (uint8_t)(vectors[v] >> 8);
    }
    return image;
}
