// The CPU bus: memory map and mirrors, unmapped addresses, controller ports,
// OAM DMA, PRG RAM, which accesses catch which unit up, and which reset the
// frame runner's horizon.
#include "core_fixture.h"

#include <string.h>

namespace {

// Every test here starts from CoreFixture's SetUp, so the default cartridge is already loaded and
// the core is powered on.
class Bus : public CoreFixture {};

// Each case writes through one alias and reads through another. The RAM index is the address
// masked to 11 bits, for example $1923 & $7FF = $123, so the same 2 KB answers at $0000, $0800,
// $1000 and $1800.
TEST_F(Bus, WorkRamIsMirroredFourTimes)
{
    struct Case {
        uint16_t write, read;
        int index;
    };
    const Case cases[] = {
        {0x0000, 0x0800, 0x000}, {0x0800, 0x1000, 0x000}, {0x1800, 0x0000, 0x000},
        {0x1FFF, 0x07FF, 0x7FF}, {0x0123, 0x1923, 0x123},
    };
    uint8_t value = 0x10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.write << " -> " << c.read);
        // The value changes on every case, so a byte left by an earlier case can never satisfy a
        // later check.
        value++;
        bus_write(c.write, value);
        EXPECT_EQ(cpu_ram[c.index], value);
        EXPECT_EQ(bus_read(c.read), value);
    }
}

// Only the low three bits pick the register: $2008 & 7 = 0, $3FFE & 7 = 6 and $3FFF & 7 = 7. The
// two $2006 writes ($20, then $00) leave v at $2000, so the $2007 write lands in nametable RAM
// byte 0.
TEST_F(Bus, PictureRegistersRepeatEveryEightBytes)
{
    bus_write(0x2008, 0x80); // acts as $2000
    EXPECT_EQ(ppu.ctrl, 0x80);
    bus_write(0x3FFE, 0x20); // acts as $2006, twice
    bus_write(0x3FFE, 0x00);
    EXPECT_EQ(ppu.v, 0x2000);
    bus_write(0x3FFF, 0x55); // acts as $2007
    EXPECT_EQ(ppu.nametable_ram[0], 0x55);
}

TEST_F(Bus, UnmappedAddressesReadZeroAndIgnoreWrites)
{
    // $4000, $4013 and $4014 are write-only sound and DMA registers. Like the space up to $5FFF,
    // they read back as 0 here.
    const uint16_t reads[] = {0x4000, 0x4013, 0x4014, 0x4018, 0x4FFF, 0x5000, 0x5FFF};
    for (uint16_t a : reads)
        EXPECT_EQ(bus_read(a), 0) << std::hex << a;

    // Writes to $4018-$5FFF change no state anywhere, and read back 0.
    std::vector<uint8_t> ram_before(cpu_ram, cpu_ram + sizeof cpu_ram);
    std::vector<uint8_t> prg_ram_before(prg_ram, prg_ram + sizeof prg_ram);
    // The whole state structs are copied byte for byte, so the memcmp checks below catch a change
    // to any field of the picture unit, mapper or CPU.
    PpuState ppu_before;
    Mmc3State mmc3_before;
    CpuState cpu_before;
    memcpy(&ppu_before, &ppu, sizeof ppu);
    memcpy(&mmc3_before, &mmc3, sizeof mmc3);
    memcpy(&cpu_before, &cpu, sizeof cpu);
    // Only the sound unit's cycle counter is compared. A stray catch-up would show up there.
    uint64_t apu_before = apu.apu_cycles;
    // These addresses cover $4018-$5FFF. The mapper decodes none of them, so every write must be
    // dropped.
    const uint16_t writes[] = {0x4018, 0x401F, 0x4020, 0x4800, 0x5000, 0x5FFF};
    for (uint16_t a : writes) {
        bus_write(a, 0xA5);
        EXPECT_EQ(bus_read(a), 0) << std::hex << a;
    }
    EXPECT_EQ(memcmp(ram_before.data(), cpu_ram, sizeof cpu_ram), 0);
    EXPECT_EQ(memcmp(prg_ram_before.data(), prg_ram, sizeof prg_ram), 0);
    EXPECT_EQ(memcmp(&ppu_before, &ppu, sizeof ppu), 0);
    EXPECT_EQ(memcmp(&mmc3_before, &mmc3, sizeof mmc3), 0);
    EXPECT_EQ(memcmp(&cpu_before, &cpu, sizeof cpu), 0);
    EXPECT_EQ(apu.apu_cycles, apu_before);
}

TEST_F(Bus, ControllerSequenceWithAAndRight)
{
    // The reads below show the shift order. A comes out first, B second and Right eighth.
    pad_state[0] = (1 << PadA) | (1 << PadRight);
    pad_state[1] = 1 << PadB;
    // Writing 1 then 0 copies pad_state into the shift registers and releases the strobe, so each
    // later read shifts one bit out.
    bus_write(0x4016, 1);
    bus_write(0x4016, 0);
    // Bit 6 ($40) is set on every read, and bit 0 carries the button. After the eight buttons, the
    // ninth read and later ones return 1.
    const uint8_t port1[] = {0x41, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x41, 0x41, 0x41, 0x41};
    const uint8_t port2[] = {0x40, 0x41, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x41, 0x41, 0x41};
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(bus_read(0x4016), port1[i]) << "read " << i;
        EXPECT_EQ(bus_read(0x4017), port2[i]) << "read " << i;
    }
}

// Every write to $4016 reloads both shift registers, even 2 and $FE, whose bit 0 is clear. Only
// bit 0 of the value ends up in pad_strobe.
TEST_F(Bus, StrobeWritesOfZeroOrOneBothReload)
{
    for (uint8_t v : {0, 1, 2, 0xFE}) {
        pad_state[0] = 0x5A;
        pad_state[1] = 0xA5;
        // The shift registers are cleared first, so the reload by the write is visible.
        pad_shift[0] = pad_shift[1] = 0;
        bus_write(0x4016, v);
        EXPECT_EQ(pad_shift[0], 0x5A) << int(v);
        EXPECT_EQ(pad_shift[1], 0xA5) << int(v);
        EXPECT_EQ(pad_strobe, v & 1);
    }
}

TEST_F(Bus, HeldStrobeReportsTheLiveAButton)
{
    pad_state[0] = 1 << PadA;
    bus_write(0x4016, 1);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(bus_read(0x4016), 0x41);
    // While the strobe stays at 1, each read reports bit A straight from pad_state. Changing
    // pad_state to B alone therefore drops bit 0 to 0.
    pad_state[0] = 1 << PadB; // no new strobe write: the port follows A live
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(bus_read(0x4016), 0x40);
    EXPECT_EQ(pad_shift[0], 1 << PadA); // the shift register did not move
}

// Page $02 is copied into OAM starting at oam_addr $10. Source byte 0 lands at OAM $10, byte $F0
// wraps to OAM $00 and byte $FF to $0F. After 256 increments oam_addr is back at $10.
TEST_F(Bus, OamDmaWrapsFromOamAddrAndKeepsIt)
{
    for (int i = 0; i < 256; i++)
        cpu_ram[0x200 + i] = (uint8_t)(i ^ 0x5A);
    ppu.oam_addr = 0x10;
    bus_write(0x4014, 0x02);
    EXPECT_EQ(ppu.oam[0x10], 0x00 ^ 0x5A);
    EXPECT_EQ(ppu.oam[0x00], 0xF0 ^ 0x5A);
    EXPECT_EQ(ppu.oam[0x0F], 0xFF ^ 0x5A);
    EXPECT_EQ(ppu.oam_addr, 0x10);
}

// Page $61 starts at $6100, which is prg_ram offset $100. Page $C0 is read through the PRG window
// at $C000, so its byte $FF comes from $C0FF.
TEST_F(Bus, OamDmaFromPrgRamAndPrgRom)
{
    prg_ram[0x0100] = 0x77;
    *prg_at(0xC0FF) = 0x66;
    bus_write(0x4014, 0x61);
    EXPECT_EQ(ppu.oam[0], 0x77);
    bus_write(0x4014, 0xC0);
    EXPECT_EQ(ppu.oam[0xFF], 0x66);
}

TEST_F(Bus, OamDmaCycles)
{
    struct Case {
        uint64_t at, after;
    };
    // The DMA adds 513 cycles when it starts on an even cycle and 514 on an odd one: 1000 + 513 =
    // 1513, 1001 + 514 = 1515, 7 + 514 = 521.
    const Case cases[] = {{1000, 1513}, {1001, 1515}, {7, 521}};
    for (const Case& c : cases) {
        cpu.cycles = c.at;
        // A nonzero horizon makes the DMA's reset to 0 visible.
        sync_horizon = 99999;
        bus_write(0x4014, 0x00);
        EXPECT_EQ(cpu.cycles, c.after) << c.at;
        EXPECT_EQ(sync_horizon, 0u);
    }
}

TEST_F(Bus, PrgRamIsAlwaysWritable)
{
    // $A001 takes all four combinations of its top two bits. Both ends of $6000-$7FFF stay
    // writable throughout, with $7FFF landing at prg_ram[$1FFF].
    for (uint8_t protect : {0x00, 0x40, 0x80, 0xC0}) {
        bus_write(0xA001, protect);
        bus_write(0x6000, (uint8_t)(protect + 1));
        EXPECT_EQ(bus_read(0x6000), protect + 1);
        bus_write(0x7FFF, (uint8_t)(protect + 2));
        EXPECT_EQ(prg_ram[0x1FFF], protect + 2);
    }
}

TEST_F(Bus, PrgReadsComeThroughTheWindowsAndRomIsNeverWritten)
{
    *prg_at(0x8000) = 0x12;
    *prg_at(0xFFEE) = 0x34;
    EXPECT_EQ(bus_read(0x8000), 0x12);
    EXPECT_EQ(bus_read(0xFFEE), 0x34);
    // A write to ROM space goes to the mapper register chosen by the address. The image byte under
    // $C000, which prg_at exposes, stays 0.
    bus_write(0xC000, 0x99); // IRQ latch, not the ROM
    EXPECT_EQ(mmc3.irq_latch, 0x99);
    EXPECT_EQ(*prg_at(0xC000), 0x00);
}

// Which unit an access catches up, and whether it resets the horizon.
TEST_F(Bus, CatchUpAndHorizonPerAccess)
{
    enum { READ, WRITE };
    struct Case {
        const char* name;
        int kind;
        uint16_t address;
        uint8_t value;
        bool picture, sound, horizon_reset;
    };
    // From this table: picture reads catch the picture unit up without resetting the horizon.
    // Picture writes, $4014 and mapper writes both catch up and reset it. Sound registers catch up
    // only the sound unit. Controller ports, PRG RAM, ROM reads, RAM and unmapped space touch
    // neither unit.
    const Case cases[] = {
        {"read $2002", READ, 0x2002, 0, true, false, false},
        {"read $2007", READ, 0x2007, 0, true, false, false},
        {"write $2000", WRITE, 0x2000, 0x00, true, false, true},
        {"write $2002", WRITE, 0x2002, 0x00, true, false, true},
        {"write $3FFF", WRITE, 0x3FFF, 0x00, true, false, true},
        {"read $4015", READ, 0x4015, 0, false, true, false},
        {"write $4000", WRITE, 0x4000, 0x30, false, true, false},
        {"write $4013", WRITE, 0x4013, 0x00, false, true, false},
        {"write $4015", WRITE, 0x4015, 0x00, false, true, false},
        {"write $4017", WRITE, 0x4017, 0x40, false, true, false},
        {"write $4014", WRITE, 0x4014, 0x00, true, false, true},
        {"write $4016", WRITE, 0x4016, 0x00, false, false, false},
        {"read $4016", READ, 0x4016, 0, false, false, false},
        {"read $4017", READ, 0x4017, 0, false, false, false},
        {"write $8000", WRITE, 0x8000, 0x00, true, false, true},
        {"write $A001", WRITE, 0xA001, 0x00, true, false, true},
        {"write $E000", WRITE, 0xE000, 0x00, true, false, true},
        {"read $8000", READ, 0x8000, 0, false, false, false},
        {"write $6000", WRITE, 0x6000, 0x12, false, false, false},
        {"read $6000", READ, 0x6000, 0, false, false, false},
        {"write $0000", WRITE, 0x0000, 0x12, false, false, false},
        {"write $4018", WRITE, 0x4018, 0x12, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Powering on again for each case resets dot_count, apu_cycles and the mapper, so one
        // case's catch-up cannot hide another's.
        power_on(2, 1);
        // With the CPU at cycle 3000, a caught-up picture unit stands at 3 × 3000 = 9000 dots and
        // a caught-up sound unit at 3000 cycles.
        cpu.cycles = 3000;
        sync_horizon = 99999;
        uint64_t dots = ppu.dot_count;
        if (c.kind == READ)
            bus_read(c.address);
        else
            bus_write(c.address, c.value);
        EXPECT_EQ(ppu.dot_count, c.picture ? 3 * 3000u : dots);
        EXPECT_EQ(apu.apu_cycles, c.sound ? 3000u : 0u);
        EXPECT_EQ(sync_horizon, c.horizon_reset ? 0u : 99999u);
    }
}

} // namespace
