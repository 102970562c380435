// The MMC3 mapper: PRG and CHR windows, register decoding, mirroring and the
// scanline counter with its interrupt line.
#include "core_fixture.h"

#include <string.h>

namespace {

// The helpers read each mapping both through the bus and through the mapper's window pointers, so
// every bank check also requires the two to agree.
class Mmc3 : public CoreFixture {
protected:
    // The PRG bank behind a CPU window, by its tag byte and by its pointer.
    int prg_bank_at(uint16_t a)
    {
        // a & 0xE000 keeps the 8 KB window base, and the byte at TEST_BANK_TAG in that window
        // holds the bank's number.
        int tagged = bus_read((uint16_t)((a & 0xE000) | TEST_BANK_TAG));
        // (a >> 13) & 3 maps $8000, $A000, $C000 and $E000 to windows 0 to 3.
        EXPECT_EQ(mmc3.prg_windows[(a >> 13) & 3], cart.prg + tagged * 8192);
        return tagged;
    }
    // The 1 KB CHR bank behind a picture-unit window.
    int chr_bank_at(int window)
    {
        // The pointer offset from the start of CHR divided by 1024 gives the 1 KB bank index.
        int n = (int)(mmc3.chr_windows[window] - cart.chr) / 1024;
        EXPECT_EQ(mmc3.chr_windows[window][0], n); // first byte of each 1 KB bank is its number
        return n;
    }
    void set_reg(int r, uint8_t v)
    {
        // Keeps bits 3 to 7 of bank_select and puts r in the low three bits, so choosing a
        // register does not change the PRG or CHR mode bits.
        bus_write(0x8000, (uint8_t)((mmc3.bank_select & 0xF8) | r));
        bus_write(0x8001, v);
    }
};

TEST_F(Mmc3, PowerOnLayout)
{
    power_on(16, 16); // 32 PRG banks, 128 CHR banks
    EXPECT_EQ(prg_bank_at(0x8000), 0);
    EXPECT_EQ(prg_bank_at(0xA000), 1);
    EXPECT_EQ(prg_bank_at(0xC000), 30);
    EXPECT_EQ(prg_bank_at(0xE000), 31);
    // All bank registers are 0 at power-on. Windows 0 to 3 are two 2 KB pairs, each showing banks
    // 0 and 1, and windows 4 to 7 show bank 0.
    const int chr[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    for (int w = 0; w < 8; w++)
        EXPECT_EQ(chr_bank_at(w), chr[w]) << "window " << w;
    EXPECT_EQ(mmc3.mirroring, 0);
    EXPECT_EQ(mmc3.irq_enabled, 0);
    EXPECT_EQ(mmc3.irq_line, 0);
}

TEST_F(Mmc3, BankNumbersWrap)
{
    power_on(16, 16);
    // 0x25 is 37, which wraps to 5 of 32 banks. 0xFF wraps to 31, and 0x85 is 133, which wraps to
    // 5 of 128 CHR banks.
    set_reg(6, 0x25);
    EXPECT_EQ(prg_bank_at(0x8000), 5);
    set_reg(7, 0xFF);
    EXPECT_EQ(prg_bank_at(0xA000), 31);
    set_reg(2, 0x85);
    EXPECT_EQ(chr_bank_at(4), 5);

    // A small cartridge: 4 PRG banks, 8 CHR banks.
    power_on(2, 1);
    // With 4 PRG banks, 6 wraps to 2; with 8 CHR banks, 0x0B (11) wraps to 3.
    set_reg(6, 0x06);
    EXPECT_EQ(prg_bank_at(0x8000), 2);
    set_reg(5, 0x0B);
    EXPECT_EQ(chr_bank_at(7), 3);
}

TEST_F(Mmc3, TwoKilobyteBanksAndChrInversion)
{
    power_on(16, 16);
    struct Case {
        uint8_t select_bit7;
        int low_window;
    };
    // Bit 7 of bank_select moves the two 2 KB pairs from windows 0 to 3 over to 4 to 7, and R2 to
    // the other half.
    const Case cases[] = {{0x00, 0}, {0x80, 4}};
    for (const Case& c : cases) {
        bus_write(0x8000, c.select_bit7);
        set_reg(0, 0x13);
        set_reg(1, 0x20);
        set_reg(2, 0x40);
        // R0 is 0x13, but a 2 KB pair ignores bit 0, so the windows show 0x12 and 0x13. R1 is
        // 0x20, giving 0x20 and 0x21.
        EXPECT_EQ(chr_bank_at(c.low_window + 0), 0x12);
        EXPECT_EQ(chr_bank_at(c.low_window + 1), 0x13);
        EXPECT_EQ(chr_bank_at(c.low_window + 2), 0x20);
        EXPECT_EQ(chr_bank_at(c.low_window + 3), 0x21);
        EXPECT_EQ(chr_bank_at(c.low_window ^ 4), 0x40); // R2 in the other half
    }
}

TEST_F(Mmc3, PrgModeSwapsR6AndTheSecondLastBank)
{
    power_on(16, 16);
    set_reg(6, 3);
    set_reg(7, 4);
    EXPECT_EQ(prg_bank_at(0x8000), 3);
    EXPECT_EQ(prg_bank_at(0xC000), 30);
    // PRG mode bit 6 swaps R6 with the second-last bank (30). $A000 keeps R7 and $E000 keeps the
    // last bank in both modes.
    bus_write(0x8000, 0x40);
    EXPECT_EQ(prg_bank_at(0x8000), 30);
    EXPECT_EQ(prg_bank_at(0xA000), 4);
    EXPECT_EQ(prg_bank_at(0xC000), 3);
    EXPECT_EQ(prg_bank_at(0xE000), 31);
}

TEST_F(Mmc3, RegistersAnswerThroughoutTheirRange)
{
    struct Case {
        uint16_t address;
        uint8_t value;
        const uint8_t* field;
        uint8_t expected;
    };
    // bank_select is 6 for the $8001 rows (set below).
    const Case cases[] = {
        {0x9FFF, 0x07, &mmc3.bank_regs[6], 0x07},  // as $8001
        {0x8FFE, 0x46, &mmc3.bank_select, 0x46},   // as $8000
        {0xBFFE, 0x01, &mmc3.mirroring, 0x01},     // as $A000
        {0xA000, 0xFE, &mmc3.mirroring, 0x00},     // only bit 0
        {0xDFFE, 0x21, &mmc3.irq_latch, 0x21},     // as $C000
        {0xFFFF, 0x00, &mmc3.irq_enabled, 0x01},   // as $E001
        {0xE002, 0x00, &mmc3.irq_enabled, 0x00},   // as $E000
    };
    // Selects register 6 with no mode bits set, for the $9FFF row.
    bus_write(0x8000, 0x06);
    for (const Case& c : cases) {
        bus_write(c.address, c.value);
        EXPECT_EQ(*c.field, c.expected) << std::hex << c.address;
    }
}

TEST_F(Mmc3, BankDataUsesOnlyThreeBitsOfSelect)
{
    // 0x46 selects register 6 and sets the PRG mode bit. The mode bit is not part of the register
    // number, so $8001 still writes R6, and in this mode R6 shows at $C000.
    bus_write(0x8000, 0x46);
    bus_write(0x8001, 0x01);
    EXPECT_EQ(mmc3.bank_regs[6], 0x01);
    EXPECT_EQ(prg_bank_at(0xC000), 1); // PRG mode bit 6: R6 at $C000
}

TEST_F(Mmc3, CounterSequences)
{
    struct Case {
        const char* name;
        uint8_t latch;
        bool reload_first; // a $C001 write before the clocks
        std::vector<int> counters;
        std::vector<int> lines;
    };
    // From counter 0 a clock reloads from the latch and later clocks decrement. With interrupts
    // enabled, the line rises when the counter reaches 0 and stays up. A $C001 write clears the
    // counter and sets irq_reload, so the next clock reloads: latch 5 gives 5 and then 4.
    const Case cases[] = {
        {"latch 3 from 0", 3, false, {3, 2, 1, 0, 3, 2}, {0, 0, 0, 1, 1, 1}},
        {"latch 0 raises on every clock", 0, false, {0, 0, 0}, {1, 1, 1}},
        {"$C001 then latch 0 raises at once", 0, true, {0}, {1}},
        {"$C001 reloads instead of decrementing", 5, true, {5, 4}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(2, 1);
        bus_write(0xC000, c.latch);
        bus_write(0xE001, 0);
        if (c.reload_first) {
            // A nonzero counter lets the test see $C001 clear it to 0.
            mmc3.irq_counter = 9;
            bus_write(0xC001, 0);
            EXPECT_EQ(mmc3.irq_counter, 0);
            EXPECT_EQ(mmc3.irq_reload, 1);
        }
        for (size_t i = 0; i < c.counters.size(); i++) {
            // The horizon is set high before every clock. Whenever the counter reaches 0 here, the
            // line is raised and the horizon must then be 0.
            sync_horizon = 99999;
            mapper_clock_irq_counter();
            EXPECT_EQ(mmc3.irq_counter, c.counters[i]) << "clock " << i;
            EXPECT_EQ(mmc3.irq_line, c.lines[i]) << "clock " << i;
            if (mmc3.irq_counter == 0) {
                EXPECT_EQ(sync_horizon, 0u) << "raising the line resets the horizon";
            }
        }
    }
}

TEST_F(Mmc3, CounterRunsWithInterruptsDisabled)
{
    // Interrupts disabled: the counter still counts down 2, 1, 0 and reloads to 2, but the line
    // never rises.
    bus_write(0xC000, 2);
    bus_write(0xE000, 0);
    const int expected[] = {2, 1, 0, 2};
    for (int v : expected) {
        mapper_clock_irq_counter();
        EXPECT_EQ(mmc3.irq_counter, v);
        EXPECT_EQ(mmc3.irq_line, 0);
    }
}

TEST_F(Mmc3, OnlyE000LowersTheLine)
{
    bus_write(0xC000, 0);
    bus_write(0xE001, 0);
    mapper_clock_irq_counter();
    ASSERT_EQ(mmc3.irq_line, 1);
    // Writing $E001 again, $C001 or $C000 leaves a raised line up.
    bus_write(0xE001, 0);
    EXPECT_EQ(mmc3.irq_line, 1);
    bus_write(0xC001, 0);
    bus_write(0xC000, 5);
    EXPECT_EQ(mmc3.irq_line, 1);
    // Only $E000 both lowers the line and disables interrupts.
    bus_write(0xE000, 0);
    EXPECT_EQ(mmc3.irq_line, 0);
    EXPECT_EQ(mmc3.irq_enabled, 0);
    // $C001 cleared the counter above, so this clock reloads it from the latch, which is 5.
    mapper_clock_irq_counter(); // reload to 5
    for (int i = 0; i < 5; i++)
        mapper_clock_irq_counter(); // ... down to 0, disabled
    EXPECT_EQ(mmc3.irq_counter, 0);
    EXPECT_EQ(mmc3.irq_line, 0);
}

TEST_F(Mmc3, ProtectRegisterOnlyCatchesUpAndResetsTheHorizon)
{
    // The $A001 write leaves the mapper state byte for byte unchanged. It brings the picture unit
    // up to 3 dots per cycle (500 cycles, 1500 dots) and zeroes the horizon.
    cpu.cycles = 500;
    sync_horizon = 99999;
    Mmc3State before;
    memcpy(&before, &mmc3, sizeof mmc3);
    bus_write(0xA001, 0xFF);
    EXPECT_EQ(memcmp(&before, &mmc3, sizeof mmc3), 0);
    EXPECT_EQ(ppu.dot_count, 1500u);
    EXPECT_EQ(sync_horizon, 0u);
}

TEST_F(Mmc3, ChrRamIsBankedInEightKilobytes)
{
    // With no CHR ROM the windows point into the 8 KB chr_ram. At power-on windows 0 to 3 sit at
    // 0, 1, 0 and 1 KB, and windows 4 to 7 at 0.
    power_on(2, 0);
    for (int w = 0; w < 8; w++)
        EXPECT_EQ(mmc3.chr_windows[w], mmc3.chr_ram + (w < 4 ? (w & 1) : 0) * 1024) << w;
    set_reg(2, 0x0D); // 13 mod 8 = 5
    EXPECT_EQ(mmc3.chr_windows[4], mmc3.chr_ram + 5 * 1024);
}

TEST_F(Mmc3, CounterIsClockedOnlyOnRenderedFrames)
{
    struct Case {
        uint8_t mask;
        bool moves;
    };
    const Case cases[] = {{0x00, false}, {0x08, true}, {0x10, true}};
    for (const Case& c : cases) {
        power_on(2, 1);
        // Puts a JMP $8000 at TEST_RESET so the CPU has an instruction to execute while
        // core_run_frame runs the frame.
        poke(TEST_RESET, {0x4C, 0x00, 0x80}); // JMP $8000
        bus_write(0x2001, c.mask);
        // Latch and counter are far from zero, so any clock moves the counter away from 100 and no
        // interrupt is raised.
        bus_write(0xC000, 200);
        mmc3.irq_counter = 100;
        core_run_frame();
        // Mask 0 leaves the counter untouched. Background (0x08) or sprites (0x10) alone is enough
        // for it to be clocked.
        EXPECT_EQ(mmc3.irq_counter != 100, c.moves) << int(c.mask);
    }
}

} // namespace
