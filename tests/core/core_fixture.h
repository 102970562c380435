// A tiny synthetic MMC3 cartridge built in memory (by tests/support's iNES
// image builder), and a fixture that powers the core on with it. Shared by
// the CPU, bus, MMC3 and runner tests.
//
// Default image: 2 PRG units (four 8 KB banks), 1 CHR unit. At power-on the
// PRG windows hold banks 0, 1, 2, 3, so CPU address a >= $8000 is PRG byte
// a - $8000. Vectors: reset $8000, NMI $9100, IRQ/BRK $9000. Every PRG bank
// carries its own number in its last but 16 byte (offset $1FEF), so tests can
// tell banks apart by reading through the windows.
#pragma once
#include "core_internal.h"
#include "ines_image.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

enum {
    TEST_RESET = 0x8000,
    TEST_IRQ = 0x9000,
    TEST_NMI = 0x9100,
    TEST_BANK_TAG = 0x1FEF // offset of the bank-number byte in every 8 KB PRG bank
};

inline Bytes core_test_image(int prg_units, int chr_units)
{
    Bytes image = ines_image(prg_units, chr_units); // mapper 4
    uint8_t* prg = image.data() + ines_prg_offset(image);
    int banks = prg_units * 2;
    for (int b = 0; b < banks; b++)
        prg[b * 8192 + TEST_BANK_TAG] = (uint8_t)b;
    // Vectors in the last bank, which is fixed at $E000.
    if (banks > 0) {
        uint8_t* top = prg + (banks - 1) * 8192;
        top[0x1FFA] = TEST_NMI & 0xFF;
        top[0x1FFB] = TEST_NMI >> 8;
        top[0x1FFC] = TEST_RESET & 0xFF;
        top[0x1FFD] = TEST_RESET >> 8;
        top[0x1FFE] = TEST_IRQ & 0xFF;
        top[0x1FFF] = TEST_IRQ >> 8;
    }
    // CHR bytes tell 1 KB banks apart: the first byte of each is its number.
    uint8_t* chr = prg + prg_units * 16384;
    for (int k = 0; k < chr_units * 8; k++)
        chr[k * 1024] = (uint8_t)k;
    return image;
}

class CoreFixture : public ::testing::Test {
protected:
    std::vector<uint8_t> image;

    void SetUp() override { power_on(2, 1); }

    void power_on(int prg_units, int chr_units)
    {
        core_test_reset();
        image = core_test_image(prg_units, chr_units);
        ASSERT_EQ(cart_load(image.data(), (int32_t)image.size()), 1);
        core_power_on();
    }

    // Writable view of the PRG byte that CPU address a ($8000-$FFFF) shows now.
    uint8_t* prg_at(uint16_t a)
    {
        const uint8_t* p = mmc3.prg_windows[(a >> 13) & 3] + (a & 0x1FFF);
        return image.data() + (p - image.data());
    }

    // Places bytes at a CPU address: work RAM, PRG RAM or the PRG image.
    void poke(uint16_t a, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes) {
            if (a <= 0x1FFF)
                cpu_ram[a & 0x7FF] = b;
            else if (a >= 0x6000 && a <= 0x7FFF)
                prg_ram[a & 0x1FFF] = b;
            else if (a >= 0x8000)
                *prg_at(a) = b;
            else
                ADD_FAILURE() << "cannot place a byte at " << std::hex << a;
            a = (uint16_t)(a + 1);
        }
    }

    uint8_t peek(uint16_t a)
    {
        if (a <= 0x1FFF)
            return cpu_ram[a & 0x7FF];
        if (a >= 0x6000 && a <= 0x7FFF)
            return prg_ram[a & 0x1FFF];
        return *prg_at(a);
    }
};
