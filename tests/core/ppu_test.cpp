// Picture unit: registers, the picture address space, dot events and frame
// timing, driven through direct register calls and ppu_step; and the
// event-jumping catch-up compared against stepping every dot.
#include "core_internal.h"
#include "ines_image.h"
#include "sameness.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// A mapper-4 image with two 16 KB PRG units whose reset vector points at
// $8000, and chr_units 8 KB CHR ROM units (0: CHR RAM).
Bytes make_image(int chr_units)
{
    // Two 16 KB units give 32 KB of PRG; chr_units 0 gives none.
    Bytes image = ines_image(2, chr_units);
    // 16 skips the iNES header. 0x7FFD is the offset of $FFFD in the 32 KB PRG, the high byte of
    // the reset vector.
    image[16 + 0x7FFD] = 0x80; // reset vector $8000
    // Fills the CHR area, if any, with ines_fill_pattern.
    ines_fill_pattern(image.data() + ines_chr_offset(image), (size_t)chr_units * INES_CHR_UNIT);
    return image;
}

// Every test starts from a powered-on core with CHR RAM. Registers are reached through
// ppu_write_register and ppu_read_register directly, not through the CPU bus.
class Ppu : public ::testing::Test {
protected:
    // Kept as a member so a test can compare it afterwards; PatternWritesReachChrRamOnly checks
    // that its bytes never change.
    std::vector<uint8_t> image;

    void SetUp() override { power_on(0); }
    void TearDown() override { ppu_reference_stepping = 0; }

    void power_on(int chr_units)
    {
        core_test_reset();
        // Cleared before loading so each power_on starts on the jumping catch-up path.
        ppu_reference_stepping = 0;
        image = make_image(chr_units);
        ASSERT_EQ(cart_load(image.data(), (int32_t)image.size()), 1);
        core_power_on();
    }

    static void write(uint16_t address, uint8_t value) { ppu_write_register(address, value); }
    static uint8_t read(uint16_t address) { return ppu_read_register(address); }
    static void set_address(uint16_t address)
    {
        // $2006 takes the high byte first, then the low byte.
        write(0x2006, (uint8_t)(address >> 8));
        write(0x2006, (uint8_t)address);
    }
    static void step_to(int line, int dot)
    {
        // ppu.line and ppu.dot name the next dot to run, so the loop stops just before that dot.
        // The guard of 2 * 89342 dots, two whole frames with rendering off, turns an unreachable
        // position into an assertion failure instead of an endless loop.
        for (int guard = 0; guard < 2 * 89342 && (ppu.line != line || ppu.dot != dot); guard++)
            ppu_step();
        ASSERT_EQ(ppu.line, line);
        ASSERT_EQ(ppu.dot, dot);
    }
    // Steps one whole frame and returns the number of dots it took.
    static int run_frame()
    {
        ppu.frame_done = 0;
        int dots = 0;
        // The 100000 cap is above any frame length in FrameLengths, so a frame_done that never
        // comes still ends the loop.
        while (!ppu.frame_done && dots < 100000) {
            ppu_step();
            dots++;
        }
        return dots;
    }
};

// ---------------------------------------------------------------- registers

struct RegOp {
    int is_read;
    uint16_t address;
    // Used as the written byte for writes and the expected result for reads.
    uint8_t value; // written, or expected from the read
};

struct ScrollCase {
    const char* name;
    std::vector<RegOp> ops;
    uint16_t t, v;
    uint8_t fine_x, w;
};

TEST_F(Ppu, ScrollAndAddressWrites)
{
    // Worked case "$2005 $7D then $5E": the first write puts 0x7D >> 3 = 15 into coarse X and 5
    // into fine_x. The second puts 0x5E & 7 = 6 into bits 12 to 14 and 0x5E >> 3 = 11 into bits 5
    // to 9, giving 0x6000 + 0x160 + 0xF = 0x616F.
    const ScrollCase cases[] = {
        {"$2000 puts its name-table bits into t", {{0, 0x2000, 0x03}}, 0x0C00, 0x0000, 0, 0},
        {"$2000 leaves the other bits of t",
         {{0, 0x2006, 0x3F}, {0, 0x2006, 0xFF}, {0, 0x2000, 0x00}},
         0x33FF, 0x3FFF, 0, 0},
        {"$2005 X only", {{0, 0x2005, 0x7D}}, 0x000F, 0x0000, 5, 1},
        {"$2005 $7D then $5E", {{0, 0x2005, 0x7D}, {0, 0x2005, 0x5E}}, 0x616F, 0x0000, 5, 0},
        {"$2005 Y keeps name table and coarse X",
         {{0, 0x2000, 0x03}, {0, 0x2005, 0xF8}, {0, 0x2005, 0xFF}},
         0x7FFF, 0x0000, 0, 0},
        {"$2006 first write only", {{0, 0x2006, 0x21}}, 0x2100, 0x0000, 0, 1},
        {"$2006 $21 $08", {{0, 0x2006, 0x21}, {0, 0x2006, 0x08}}, 0x2108, 0x2108, 0, 0},
        {"$2006 $FF $00 keeps 6 bits", {{0, 0x2006, 0xFF}, {0, 0x2006, 0x00}}, 0x3F00, 0x3F00, 0, 0},
        {"$2006 first write clears bit 14",
         {{0, 0x2005, 0x00}, {0, 0x2005, 0xFF}, {0, 0x2006, 0xFF}},
         0x3FE0, 0x0000, 0, 1},
        {"$2005 and $2006 share the toggle", {{0, 0x2005, 0x7D}, {0, 0x2006, 0x08}}, 0x0008, 0x0008, 5, 0},
        {"$2002 read resets the toggle",
         {{0, 0x2006, 0x21}, {1, 0x2002, 0x01}, {0, 0x2006, 0x23}, {0, 0x2006, 0x45}},
         0x2345, 0x2345, 0, 0},
        {"mirror $3FFD acts as $2005", {{0, 0x3FFD, 0x7D}}, 0x000F, 0x0000, 5, 1},
    };
    // Each case powers on again so t, v and the toggle w never carry over from the case before.
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(0);
        for (const RegOp& op : c.ops) {
            if (op.is_read)
                EXPECT_EQ(read(op.address), op.value);
            else
                write(op.address, op.value);
        }
        EXPECT_EQ(ppu.t, c.t);
        EXPECT_EQ(ppu.v, c.v);
        EXPECT_EQ(ppu.fine_x, c.fine_x);
        EXPECT_EQ(ppu.w, c.w);
    }
}

struct ReadCase {
    const char* name;
    uint8_t status;        // preset
    std::vector<RegOp> ops; // the last one is the read under test
    uint8_t status_after, latch_after;
};

TEST_F(Ppu, RegisterReads)
{
    // $2002 returns the status flags over the latch's low five bits and clears bit 7. For example,
    // status 0x60 with latch 0xA5 reads 0x60 | 0x05 = 0x65, and the read value becomes the new
    // latch.
    const ReadCase cases[] = {
        {"$2002 flags over the latch's low bits", 0xE0, {{0, 0x2001, 0x1F}, {1, 0x2002, 0xFF}}, 0x60, 0xFF},
        {"$2002 keeps hit and overflow", 0x60, {{0, 0x2003, 0xA5}, {1, 0x2002, 0x65}}, 0x60, 0x65},
        {"$2002 latch from a $2002 write", 0x80, {{0, 0x2002, 0x3C}, {1, 0x2002, 0x9C}}, 0x00, 0x9C},
        {"$2002 latch from a $2007 read",
         0x00,
         {{0, 0x2006, 0x3F}, {0, 0x2006, 0x00}, {0, 0x2007, 0x0B}, {0, 0x2006, 0x3F}, {0, 0x2006, 0x00},
          {1, 0x2007, 0x0B}, {1, 0x2002, 0x0B}},
         0x00, 0x0B},
        {"$2000 returns the latch", 0x80, {{0, 0x2007, 0x5A}, {1, 0x2000, 0x5A}}, 0x80, 0x5A},
        {"$2001 returns the latch", 0x80, {{0, 0x2005, 0x11}, {1, 0x2001, 0x11}}, 0x80, 0x11},
        {"$2003 returns the latch", 0x00, {{0, 0x2004, 0x22}, {1, 0x2003, 0x22}}, 0x00, 0x22},
        {"$2005 returns the latch", 0x00, {{0, 0x2001, 0x00}, {1, 0x2005, 0x00}}, 0x00, 0x00},
        {"$2006 returns the latch after a $2002 read", 0xC0, {{0, 0x2000, 0x01}, {1, 0x2002, 0xC1}, {1, 0x2006, 0xC1}},
         0x40, 0xC1},
        {"$2004 reads OAM without moving oam_addr",
         0x00,
         {{0, 0x2003, 0x10}, {0, 0x2004, 0x99}, {0, 0x2003, 0x10}, {1, 0x2004, 0x99}, {1, 0x2004, 0x99}},
         0x00, 0x99},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(0);
        // The status is preset after power_on so the case controls the flag bits the reads see.
        ppu.status = c.status;
        for (const RegOp& op : c.ops) {
            if (op.is_read)
                EXPECT_EQ(read(op.address), op.value);
            else
                write(op.address, op.value);
        }
        EXPECT_EQ(ppu.status, c.status_after);
        EXPECT_EQ(ppu.io_latch, c.latch_after);
    }
}

TEST_F(Ppu, ReadOfWriteOnlyRegistersHasNoSideEffects)
{
    // Leaves w at 1 and the latch at 0x40, so any read that touched w or the latch would show up
    // in the state comparison.
    write(0x2006, 0x21); // w stays 1
    write(0x2000, 0x00);
    write(0x2003, 0x40);
    PpuState before = ppu;
    // $3FF8 and $2009 are mirrors of $2000 and $2001 (the address & 7). Every read returns the
    // latch and leaves the whole state as it was.
    for (uint16_t a : {0x2000, 0x2001, 0x2003, 0x2005, 0x2006, 0x3FF8, 0x2009}) {
        SCOPED_TRACE(a);
        EXPECT_EQ(read(a), 0x40);
        EXPECT_EQ(ppu_state_difference(before, ppu), "");
    }
}

TEST_F(Ppu, Oam2004WriteAdvancesAndWraps)
{
    // Starting at 0xFF shows the wrap: the two bytes land at 0xFF and 0x00, and oam_addr ends at
    // 0x01.
    write(0x2003, 0xFF);
    write(0x2004, 0x12);
    write(0x2004, 0x34);
    EXPECT_EQ(ppu.oam[0xFF], 0x12);
    EXPECT_EQ(ppu.oam[0x00], 0x34);
    EXPECT_EQ(ppu.oam_addr, 0x01);
}

TEST_F(Ppu, EveryWriteSetsTheLatch)
{
    // Covers all eight registers, $2002 included, so a write to it also updates the latch.
    for (uint16_t reg = 0; reg < 8; reg++) {
        SCOPED_TRACE(reg);
        uint8_t value = (uint8_t)(0xA0 + reg);
        write((uint16_t)(0x2000 + reg), value);
        EXPECT_EQ(ppu.io_latch, value);
    }
}

// ------------------------------------------------------------ address space

TEST_F(Ppu, DataReadsAreBufferedBelowThePalette)
{
    ppu.nametable_ram[0x108] = 0x77; // $2108 (vertical mirroring)
    ppu.nametable_ram[0x109] = 0x88;
    ppu.read_buffer = 0x33;
    set_address(0x2108);
    // The first read returns the old buffer and each read adds 1 to v, so three reads leave v at
    // 0x210B.
    EXPECT_EQ(read(0x2007), 0x33); // stale
    EXPECT_EQ(read(0x2007), 0x77);
    EXPECT_EQ(read(0x2007), 0x88);
    EXPECT_EQ(ppu.v, 0x210B);
}

TEST_F(Ppu, PaletteReadsAreDirectAndLoadTheNameTableBelow)
{
    ppu.palette_ram[0] = 0x0F;
    ppu.palette_ram[1] = 0x16;
    ppu.nametable_ram[0x700] = 0x66; // $2F00
    ppu.nametable_ram[0x701] = 0x67; // $2F01
    // A palette read returns the entry at once while the buffer loads from 0x1000 lower. $3F00
    // buffers $2F00, which is nametable_ram 0x700 under vertical mirroring.
    set_address(0x3F00);
    EXPECT_EQ(read(0x2007), 0x0F);
    EXPECT_EQ(ppu.read_buffer, 0x66);
    EXPECT_EQ(read(0x2007), 0x16);
    EXPECT_EQ(ppu.read_buffer, 0x67);
    EXPECT_EQ(ppu.io_latch, 0x16);
}

struct PaletteCase {
    uint16_t write_address;
    uint8_t value;
    uint16_t read_address;
    uint8_t expected;
    int entry; // palette_ram index that holds it
};

TEST_F(Ppu, PaletteMirrors)
{
    // $3F10, $3F14, $3F18 and $3F1C share the entries of $3F00, $3F04, $3F08 and $3F0C, while
    // other $3F1x addresses keep their own. Addresses repeat every 32 and entries hold 6 bits, so
    // 0xFF stores 0x3F and 0xC1 stores 0x01; bit 14 is ignored, so $7F05 is entry 5.
    const PaletteCase cases[] = {
        {0x3F10, 0xFF, 0x3F00, 0x3F, 0x00}, {0x3F10, 0xFF, 0x3F10, 0x3F, 0x00},
        {0x3F14, 0x12, 0x3F04, 0x12, 0x04}, {0x3F18, 0x13, 0x3F08, 0x13, 0x08},
        {0x3F1C, 0x14, 0x3F0C, 0x14, 0x0C}, {0x3F00, 0x21, 0x3F10, 0x21, 0x00},
        {0x3F11, 0x05, 0x3F11, 0x05, 0x11}, {0x3F21, 0x07, 0x3F01, 0x07, 0x01},
        {0x3F30, 0x2A, 0x3F00, 0x2A, 0x00}, {0x7F05, 0x0B, 0x3F05, 0x0B, 0x05},
        {0x3FFF, 0xC1, 0x3F1F, 0x01, 0x1F},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(c.write_address);
        power_on(0);
        set_address(c.write_address);
        ppu.v = c.write_address; // also reaches bit 14, which $2006 cannot set
        write(0x2007, c.value);
        EXPECT_EQ(ppu.palette_ram[c.entry], c.expected);
        set_address(c.read_address);
        EXPECT_EQ(read(0x2007), c.expected);
        // Exactly one nonzero entry shows that a write reaches only one palette entry.
        int written = 0;
        for (int i = 0; i < 32; i++)
            written += ppu.palette_ram[i] != 0;
        EXPECT_EQ(written, 1);
    }
    // The entry behind $3F01 is not the one behind $3F11.
    power_on(0);
    set_address(0x3F11);
    write(0x2007, 0x05);
    set_address(0x3F01);
    EXPECT_EQ(read(0x2007), 0x00);
}

struct MirrorCase {
    uint8_t mirroring;
    uint16_t address;
    int offset;
};

TEST_F(Ppu, NameTableMirroring)
{
    // Mirroring 0 pairs $2000 with $2800 and $2400 with $2C00; mirroring 1 pairs $2000 with $2400
    // and $2800 with $2C00. $3000 to $3EFF repeat $2000 to $2EFF, so $3EFF lands at 0x400 + 0x2FF
    // = 0x6FF under mirroring 0.
    const MirrorCase cases[] = {
        {0, 0x2000, 0x000}, {0, 0x2400, 0x400}, {0, 0x2800, 0x000}, {0, 0x2C00, 0x400},
        {0, 0x2BFF, 0x3FF}, {0, 0x3000, 0x000}, {0, 0x3EFF, 0x6FF}, {1, 0x2000, 0x000},
        {1, 0x2400, 0x000}, {1, 0x2800, 0x400}, {1, 0x2C00, 0x400}, {1, 0x2FFF, 0x7FF},
        {1, 0x3400, 0x000}, {1, 0x27C5, 0x3C5},
    };
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mirroring " << (int)c.mirroring << " address " << std::hex
                                        << c.address);
        power_on(0);
        // Set on the mapper after power_on, since the name-table mapping follows mmc3.mirroring.
        mmc3.mirroring = c.mirroring;
        set_address(c.address);
        write(0x2007, 0x5C);
        EXPECT_EQ(ppu.nametable_ram[c.offset], 0x5C);
        // ppu_read_vram reads the same byte back without the $2007 buffer.
        EXPECT_EQ(ppu_read_vram(c.address), 0x5C);
        int written = 0;
        for (int i = 0; i < 2048; i++)
            written += ppu.nametable_ram[i] != 0;
        EXPECT_EQ(written, 1);
    }
}

TEST_F(Ppu, IncrementOf32)
{
    // $2000 bit 2 makes both reads and writes of $2007 step v by 32. Clearing it returns the step
    // to 1.
    write(0x2000, 0x04);
    set_address(0x2000);
    read(0x2007);
    EXPECT_EQ(ppu.v, 0x2020);
    write(0x2007, 0x01);
    EXPECT_EQ(ppu.v, 0x2040);
    EXPECT_EQ(ppu.nametable_ram[0x020], 0x01);
    write(0x2000, 0x00);
    write(0x2007, 0x02);
    EXPECT_EQ(ppu.v, 0x2041);
}

TEST_F(Ppu, PatternWritesReachChrRamOnly)
{
    struct ChrCase {
        const char* name;
        int chr_units;
        uint8_t bank_select;
        int bank_at_1400; // the 1 KB bank that reads of $1400-$17FF see
    };
    const ChrCase cases[] = {
        {"CHR RAM, power-on banks", 0, 0x00, 0},
        {"CHR RAM, inverted banks", 0, 0x80, 1},
        {"CHR ROM", 1, 0x00, 0},
    };
    for (const ChrCase& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(c.chr_units);
        std::vector<uint8_t> before = image;
        // R2 is 7, and mapper_update_banks rebuilds the windows from the new registers before the
        // writes.
        mmc3.bank_select = c.bank_select;
        mmc3.bank_regs[2] = 7;
        mapper_update_banks();
        // Pattern writes go to chr_ram at the address's linear offset ($1403), not through the
        // windows.
        set_address(0x1403);
        write(0x2007, 0xA7);
        ppu.v = 0x4005; // bit 14 set, bits 13 clear: still the pattern tables
        write(0x2007, 0xB8);
        EXPECT_EQ(image, before); // the image is never written
        if (c.chr_units == 0) {
            EXPECT_EQ(mmc3.chr_ram[0x1403], 0xA7);
            EXPECT_EQ(mmc3.chr_ram[0x0005], 0xB8);
            // Reads go through the windows: $1400 shows the bank of R3 (or of
            // R0 when inverted), not the linear offset the write went to.
            EXPECT_EQ(ppu_read_vram(0x1403), mmc3.chr_ram[c.bank_at_1400 * 1024 + 3]);
            EXPECT_NE(ppu_read_vram(0x1403), 0xA7);
        } else {
            // With CHR ROM, neither write reaches chr_ram.
            for (int i = 0; i < 8192; i++)
                ASSERT_EQ(mmc3.chr_ram[i], 0);
        }
    }
}

TEST_F(Ppu, ChrRamWriteReadsBackThroughTheWindows)
{
    // Identity banks: $0000-$1FFF shows CHR RAM linearly.
    const uint8_t regs[6] = {0, 2, 4, 5, 6, 7};
    for (int i = 0; i < 6; i++)
        mmc3.bank_regs[i] = regs[i];
    mapper_update_banks();
    set_address(0x1C10);
    write(0x2007, 0x3E);
    set_address(0x1C10);
    // The first read returns the stale buffer and loads the written byte, which the second read
    // returns.
    read(0x2007);
    EXPECT_EQ(read(0x2007), 0x3E);
}

// --------------------------------------------------------------------- NMI

struct NmiCase {
    const char* name;
    uint8_t status, old_ctrl, pending;
    std::vector<RegOp> ops;
    int nmi_pending;
};

TEST_F(Ppu, NmiRequests)
{
    // An NMI is requested only when $2000 bit 7 goes from 0 to 1 while status bit 7 is set.
    // Nothing listed here cancels a pending request, and once a $2002 read has cleared the flag,
    // enabling NMI requests nothing.
    const NmiCase cases[] = {
        {"enable during vertical blank", 0x80, 0x00, 0, {{0, 0x2000, 0x80}}, 1},
        {"enable again while enabled", 0x80, 0x80, 0, {{0, 0x2000, 0x80}}, 0},
        {"enable outside vertical blank", 0x00, 0x00, 0, {{0, 0x2000, 0x80}}, 0},
        {"write without bit 7 in vertical blank", 0x80, 0x00, 0, {{0, 0x2000, 0x7F}}, 0},
        {"off then on again requests again", 0x80, 0x80, 0, {{0, 0x2000, 0x00}, {0, 0x2000, 0x80}}, 1},
        {"$2002 read does not cancel", 0x80, 0x80, 1, {{1, 0x2002, 0x80}}, 1},
        {"$2000 bit 7 clear does not cancel", 0x80, 0x80, 1, {{0, 0x2000, 0x00}}, 1},
        {"after $2002 cleared the flag", 0x80, 0x00, 0, {{1, 0x2002, 0x80}, {0, 0x2000, 0x80}}, 0},
    };
    for (const NmiCase& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(0);
        ppu.status = c.status;
        ppu.ctrl = c.old_ctrl;
        ppu.nmi_pending = c.pending;
        for (const RegOp& op : c.ops) {
            if (op.is_read)
                EXPECT_EQ(read(op.address), op.value);
            else
                write(op.address, op.value);
        }
        EXPECT_EQ(ppu.nmi_pending, c.nmi_pending);
    }
}

TEST_F(Ppu, VerticalBlankStartsAtLine241Dot1)
{
    for (uint8_t ctrl : {0x00, 0x80}) {
        SCOPED_TRACE(ctrl);
        power_on(0);
        ppu.ctrl = ctrl;
        step_to(241, 1);
        EXPECT_EQ(ppu.status & 0x80, 0);
        // The horizon drops to 0 only when an NMI is requested; otherwise it keeps 1234.
        sync_horizon = 1234;
        ppu_step();
        EXPECT_EQ(ppu.status & 0x80, 0x80);
        EXPECT_EQ(ppu.nmi_pending, ctrl ? 1 : 0);
        EXPECT_EQ(sync_horizon, ctrl ? 0u : 1234u);
        ppu.status |= 0x60;
        step_to(261, 1);
        EXPECT_EQ(ppu.status, 0xE0);
        ppu_step();
        EXPECT_EQ(ppu.status, 0x00);
    }
}

// ------------------------------------------------------------ frame timing

TEST_F(Ppu, FrameLengths)
{
    struct FrameCase {
        const char* name;
        uint8_t mask;
        int dots[4];
    };
    // With background or sprites on, every other frame is one dot shorter (89341). Mask 0x07 sets
    // neither bit 3 nor bit 4, so it counts as rendering off.
    const FrameCase cases[] = {
        {"rendering off", 0x00, {89342, 89342, 89342, 89342}},
        {"background on", 0x08, {89342, 89341, 89342, 89341}},
        {"sprites on", 0x10, {89342, 89341, 89342, 89341}},
        {"greyscale only is not rendering", 0x07, {89342, 89342, 89342, 89342}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(0);
        ppu.mask = c.mask;
        // A nonzero v shows that rendering off leaves v alone. Latch 0xFF makes the counter value
        // after one frame reveal how many clocks it got.
        ppu.v = 0x1234;
        ppu.t = 0x0000;
        mmc3.irq_latch = 0xFF;
        uint64_t start = ppu.dot_count;
        int total = 0;
        for (int f = 0; f < 4; f++) {
            // odd_frame alternates 0, 1, 0, 1, and the short frames are the odd ones.
            EXPECT_EQ(ppu.odd_frame, f & 1);
            int dots = run_frame();
            total += dots;
            EXPECT_EQ(dots, c.dots[f]) << "frame " << f;
            EXPECT_EQ(ppu.line, 0);
            EXPECT_EQ(ppu.dot, 0);
            // dot_count grows by exactly the dots stepped.
            EXPECT_EQ(ppu.dot_count, start + (uint64_t)total);
            if (f == 0) {
                if (c.mask & 0x18) {
                    // 241 clocks from 0: reload to 255, then 240 decrements.
                    EXPECT_EQ(mmc3.irq_counter, 15);
                } else {
                    EXPECT_EQ(ppu.v, 0x1234); // v never moves on its own
                    EXPECT_EQ(mmc3.irq_counter, 0);
                }
            }
        }
    }
}

TEST_F(Ppu, SkippedDotOnlyWithRenderingAtDot339)
{
    // Rendering turned on only for the end of an odd frame still skips;
    // turned off just before dot 339 it does not.
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        power_on(0);
        ppu.odd_frame = 1;
        // Stops before dot 339 of the pre-render line, so the mask written next is the one that
        // dot sees.
        step_to(261, 339);
        ppu.mask = on ? 0x18 : 0x00;
        ppu_step();
        // With rendering on, one step ends the odd frame by skipping the last dot and clears
        // odd_frame. With rendering off, the frame needs a second step.
        EXPECT_EQ(ppu.frame_done, on);
        EXPECT_EQ(ppu.odd_frame, on ? 0 : 1);
        if (!on) {
            ppu_step();
            EXPECT_EQ(ppu.frame_done, 1);
        }
        EXPECT_EQ(ppu.line, 0);
        EXPECT_EQ(ppu.dot, 0);
    }
}

// ------------------------------------------------------- scroll increments

struct IncrementCase {
    uint16_t before, after;
};

TEST_F(Ppu, VerticalIncrementAtDot256)
{
    const IncrementCase cases[] = {
        {0x0000, 0x1000}, // fine Y 0 -> 1
        {0x6000, 0x7000}, // fine Y 6 -> 7
        {0x70A0, 0x00C0}, // coarse Y 5 -> 6
        {0x73A0, 0x0800}, // coarse Y 29 -> 0, vertical table flips
        {0x7BA0, 0x0000}, // ... and back
        {0x73C0, 0x03E0}, // coarse Y 30 -> 31
        {0x73E0, 0x0000}, // coarse Y 31 -> 0 without the flip
        {0x7FFF, 0x0C1F}, // coarse X and horizontal table untouched
        {0xF3A0, 0x8800}, // bit 15 rides along
    };
    for (const IncrementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.before);
        power_on(0);
        ppu.mask = 0x08;
        // Any visible line with rendering on increments at dot 256. v is set after stepping there
        // so the next step works on the case's value.
        step_to(17, 256);
        ppu.v = c.before;
        ppu_step();
        EXPECT_EQ(ppu.v, c.after);
    }
}

struct CopyCase {
    const char* name;
    int line, dot;
    uint8_t mask;
    uint16_t v, t, after;
};

TEST_F(Ppu, ScrollCopies)
{
    const CopyCase cases[] = {
        {"horizontal copy, visible line", 100, 257, 0x08, 0x7FFF, 0x0000, 0x7BE0},
        {"horizontal copy takes t's bits", 0, 257, 0x10, 0x0000, 0x7FFF, 0x041F},
        {"horizontal copy, pre-render line", 261, 257, 0x18, 0x7FFF, 0x0000, 0x7BE0},
        {"no horizontal copy without rendering", 100, 257, 0x01, 0x7FFF, 0x0000, 0x7FFF},
        {"vertical copy", 261, 304, 0x08, 0x0000, 0x7FFF, 0x7BE0},
        {"vertical copy keeps coarse X, table X", 261, 304, 0x08, 0x7FFF, 0x0000, 0x041F},
        {"no vertical copy without rendering", 261, 304, 0x00, 0x0000, 0x7FFF, 0x0000},
        {"no vertical copy on a visible line", 100, 304, 0x08, 0x0000, 0x7FFF, 0x0000},
        {"no increment on the pre-render line", 261, 256, 0x08, 0x0000, 0x7FFF, 0x0000},
        {"no increment without rendering", 10, 256, 0x01, 0x0000, 0x7FFF, 0x0000},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(0);
        ppu.mask = c.mask;
        step_to(c.line, c.dot);
        ppu.v = c.v;
        ppu.t = c.t;
        ppu_step();
        EXPECT_EQ(ppu.v, c.after);
    }
}

TEST_F(Ppu, MapperClockAtDot260OfRenderedLines)
{
    struct ClockCase {
        int line;
        uint8_t mask;
        int clocked;
    };
    const ClockCase cases[] = {
        {0, 0x08, 1}, {239, 0x10, 1}, {261, 0x18, 1}, {240, 0x18, 0},
        {241, 0x18, 0}, {260, 0x18, 0}, {100, 0x00, 0}, {100, 0x06, 0},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.line);
        power_on(0);
        step_to(c.line, 259);
        // The mask is set only once dot 259 is reached, so only its value at dot 260 decides the
        // clock.
        ppu.mask = c.mask;
        // From counter 0 a clock reloads the latch, so 5 afterwards marks a clock and 0 marks
        // none.
        mmc3.irq_latch = 5;
        ppu_step(); // dot 259: nothing
        EXPECT_EQ(mmc3.irq_counter, 0);
        ppu_step(); // dot 260
        EXPECT_EQ(mmc3.irq_counter, c.clocked ? 5 : 0);
        ppu_step();
        EXPECT_EQ(mmc3.irq_counter, c.clocked ? 5 : 0);
    }
}

TEST_F(Ppu, LineIsDrawnAtDot256)
{
    ppu.palette_ram[0] = 0x21;
    step_to(30, 256);
    EXPECT_EQ(frame_buffer[30 * 256], 0x00);
    ppu_step();
    EXPECT_EQ(frame_buffer[30 * 256], 0x21);
    EXPECT_EQ(frame_buffer[30 * 256 + 255], 0x21);
    EXPECT_EQ(frame_buffer[31 * 256], 0x00);
}

// ---------------------------------------------------------------- catch-up

TEST_F(Ppu, CatchUpReachesExactlyThreeDotsPerCycle)
{
    // From power-on (21 dots at line 0 dot 0): the worked frame lengths.
    struct Target {
        uint64_t cycles;
        int line, dot;
    };
    const Target targets[] = {
        {7, 0, 0},
        {8, 0, 3},
        {120, 0, 339},                          // (360 - 21) dots
        {(21 + 241 * 341 + 1) / 3, 241, 1},     // just before vertical blank
        {29788, 0, 1},                          // one dot into the second frame
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.cycles);
        cpu.cycles = t.cycles;
        ppu_catch_up();
        EXPECT_EQ(ppu.dot_count, 3 * t.cycles);
        EXPECT_EQ(ppu.line, t.line);
        EXPECT_EQ(ppu.dot, t.dot);
    }
    // The last target crossed a frame end and the pre-render line, which cleared the vertical
    // blank flag.
    EXPECT_EQ(ppu.frame_done, 1);
    EXPECT_EQ(ppu.status & 0x80, 0);
}

// A fixed pseudo-random schedule of catch-ups and register accesses, run once
// stepping every dot and once jumping between events; every observable
// result must agree after every operation.
struct Snapshot {
    PpuState ppu;
    // Mapper interrupt state and the horizon are compared too, since dot events change them.
    uint8_t irq_counter, irq_reload;
    int32_t irq_line;
    uint64_t horizon;
    uint8_t read_value;
    uint32_t frame_hash;
};

// FNV-1a over every byte of frame_buffer, so any drawn pixel difference changes the snapshot.
uint32_t frame_hash()
{
    uint32_t h = 2166136261u;
    for (uint8_t b : frame_buffer)
        h = (h ^ b) * 16777619u;
    return h;
}

// reference 1 steps every dot and 0 jumps between events. The next() calls depend only on earlier
// draws, never on results, so both runs get the same schedule.
std::vector<Snapshot> run_schedule(int reference, int operations)
{
    ppu_reference_stepping = reference;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    // Pictures to draw: name tables, patterns, palette, sprites.
    for (int i = 0; i < 2048; i++)
        ppu.nametable_ram[i] = (uint8_t)next(256);
    for (int i = 0; i < 8192; i++)
        mmc3.chr_ram[i] = (uint8_t)next(256);
    for (int i = 0; i < 32; i++)
        ppu.palette_ram[i] = (uint8_t)next(64);
    for (int i = 0; i < 256; i++)
        ppu.oam[i] = (uint8_t)next(256);
    // A small latch with interrupts enabled makes the counter reach zero often, so line changes
    // and horizon resets are compared.
    mmc3.irq_latch = 20;
    mmc3.irq_enabled = 1;

    // A mix of masks with rendering on and off, including 0x06, where neither background nor
    // sprites are on.
    const uint8_t masks[] = {0x00, 0x08, 0x10, 0x18, 0x1E, 0x1F, 0x06};
    std::vector<Snapshot> out;
    for (int op = 0; op < operations; op++) {
        uint32_t kind = next(16);
        uint32_t reach = next(4);
        // Advances of 1 to 3, under 120, under 4000 and under 40000 cycles make catch-ups stop
        // both near and far from events.
        uint32_t advance = reach == 0 ? 1 + next(3) : reach == 1 ? next(120) : reach == 2 ? next(4000) : next(40000);
        cpu.cycles += advance;
        // A high horizon before each operation lets the snapshot show whether that operation reset
        // it.
        sync_horizon = 0xFFFF;
        uint8_t value = 0;
        switch (kind) {
        case 0:
            ppu_catch_up();
            ppu_write_register(0x2001, masks[next(sizeof masks)]);
            break;
        case 1:
            ppu_catch_up();
            ppu_write_register(0x2000, (uint8_t)next(256));
            break;
        case 2:
            ppu_catch_up();
            value = ppu_read_register(0x2002);
            break;
        case 3:
            ppu_catch_up();
            ppu_write_register(0x2005, (uint8_t)next(256));
            break;
        case 4:
            ppu_catch_up();
            ppu_write_register(0x2006, (uint8_t)next(256));
            break;
        case 5:
            ppu_catch_up();
            value = ppu_read_register(0x2007);
            break;
        case 6:
            ppu_catch_up();
            mapper_write((uint16_t)(0xC000 + next(2)), (uint8_t)next(40));
            break;
        case 7:
            ppu_catch_up();
            mapper_write(0xE000, 0);
            mapper_write((uint16_t)(0xE000 + next(2)), 0);
            break;
        case 8:
            // Clearing these lets later frames set them again, so the two runs must agree on when
            // they do.
            ppu.frame_done = 0;
            ppu.nmi_pending = 0;
            ppu_catch_up();
            break;
        default:
            ppu_catch_up();
            break;
        }
        Snapshot s;
        s.ppu = ppu;
        s.irq_counter = mmc3.irq_counter;
        s.irq_reload = mmc3.irq_reload;
        s.irq_line = mmc3.irq_line;
        s.horizon = sync_horizon;
        s.read_value = value;
        s.frame_hash = frame_hash();
        out.push_back(s);
    }
    // Restored so later power_on calls and other tests start on the jumping path.
    ppu_reference_stepping = 0;
    return out;
}

TEST_F(Ppu, JumpingCatchUpMatchesSteppingEveryDot)
{
    const int operations = 3000;
    std::vector<Snapshot> reference = run_schedule(1, operations);
    uint64_t reference_dots = ppu.dot_count;
    // A second power_on gives the jumping run the same starting state as the reference run.
    power_on(0);
    std::vector<Snapshot> jumping = run_schedule(0, operations);
    ASSERT_EQ(reference.size(), jumping.size());
    // 20 frames of 89342 dots; the schedule must span many frame ends and interrupt clocks to be a
    // useful comparison.
    EXPECT_GT(reference_dots, 20u * 89342u); // the schedule covers many frames
    for (size_t i = 0; i < reference.size(); i++) {
        SCOPED_TRACE(i);
        const Snapshot& a = reference[i];
        const Snapshot& b = jumping[i];
        // ppu_state_difference returns an empty string when the two states are equal.
        ASSERT_EQ(ppu_state_difference(a.ppu, b.ppu), "");
        ASSERT_EQ(a.irq_counter, b.irq_counter);
        ASSERT_EQ(a.irq_reload, b.irq_reload);
        ASSERT_EQ(a.irq_line, b.irq_line);
        ASSERT_EQ(a.horizon, b.horizon);
        ASSERT_EQ(a.read_value, b.read_value);
        ASSERT_EQ(a.frame_hash, b.frame_hash);
    }
}

} // namespace
