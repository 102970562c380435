// The cartridge image that fuzz_program runs, made from fuzz input.
//
// Byte 0 of the input holds options, the rest is 6502 code. The code is
// tiled over all four 8 KB PRG banks (and over the CHR ROM), and the last
// bank carries a start-up routine at $FF00 that turns on the NMI, rendering,
// every sound channel with the DMC interrupt and the frame interrupt, and
// the MMC3 interrupt, clears I and jumps to $8000. The NMI enters the code
// at $A000, IRQ and BRK at $C000. The seed generator builds its program
// seeds and some of fuzz_cart's with the same routine.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

enum {
    PROGRAM_PRG_UNITS = 2,         // four 8 KB banks
    PROGRAM_OPTION_CHR_RAM = 0x01, // option bit: 8 KB CHR RAM instead of 8 KB CHR ROM
    PROGRAM_START = 0xFF00,        // the start-up routine (reset vector)
    PROGRAM_MAIN = 0x8000,         // where it jumps
    PROGRAM_NMI = 0xA000,
    PROGRAM_IRQ = 0xC000
};

// The whole image (header, PRG, CHR ROM unless CHR RAM is chosen); empty when
// the input holds no code byte.
std::vector<uint8_t> program_image_build(const uint8_t* data, size_t size);
