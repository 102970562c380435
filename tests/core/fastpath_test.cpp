// The frame runner's shortcuts against the plain schedule they replace.
//
// core_run_frame runs instructions in stretches between the polls that could
// come out differently (cpu_run), leaves the sound unit's catch-up at a
// horizon for later when no step the CPU could notice is due, and reuses the
// last horizon walk while its event still lies ahead. The reference here is
// the runner written out step by step: catch both units up at every horizon,
// walk afresh every time, poll before every single instruction, with the
// sound unit stepped every cycle and the picture unit every dot. Both must
// leave every observable result the same after every frame: CPU registers and
// cycle count, work RAM, PRG RAM, the picture, the picture-unit, mapper and
// sound state, every sample value and the instruction count.
//
// The shortcuts inside the units get tests of their own: the sound unit's
// distance to its next event the CPU could notice, the noise shift
// register's jumps over many clocks at once, the filters' reuse of a step at
// their fixed point, and the background rows drawn eight pixels at a time.
#include "core_fixture.h"
#include "romrun.h"
#include "sameness.h"
#include "testroms.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace {

// Compares frame by frame; stops at the first difference.
void expect_same_frames(const std::vector<CoreFrame>& ref, const std::vector<CoreFrame>& fast)
{
    ASSERT_EQ(ref.size(), fast.size());
    for (size_t f = 0; f < ref.size(); f++)
        ASSERT_EQ(sameness_frame_difference(ref[f], fast[f]), "") << "frame " << f;
}

// Runs `frames` frames from power-on, by the reference loop or by the core.
// start() binds the cartridge and powers the core on.
template <typename Start>
std::vector<CoreFrame> run_frames(Start start, int frames, bool reference)
{
    core_test_reset();
    sameness_set_reference(reference ? 1 : 0);
    std::vector<CoreFrame> out;
    if (start()) {
        for (int f = 0; f < frames; f++)
            out.push_back(sameness_capture(reference ? sameness_reference_run_frame() : core_run_frame()));
    }
    sameness_set_reference(0);
    return out;
}

// ------------------------------------------------------------ cartridges

class FastPathCartridge : public ::testing::TestWithParam<const char*> {};

TEST_P(FastPathCartridge, RunnerShortcutsChangeNothing)
{
    SKIP_WITHOUT_TESTROM(GetParam());
    char err[256];
    RomImage image;
    ASSERT_TRUE(romrun_load_file(testroms_path(GetParam()).c_str(), &image, err, sizeof err)) << err;
    auto start = [&image]() { return romrun_start(&image, -1) == 1; };
    std::vector<CoreFrame> ref = run_frames(start, 240, true);
    std::vector<CoreFrame> fast = run_frames(start, 240, false);
    romrun_free(&image);
    ASSERT_EQ(ref.size(), 240u);
    expect_same_frames(ref, fast);
}

INSTANTIATE_TEST_SUITE_P(Testroms, FastPathCartridge,
                         ::testing::Values("demos/high-hopes.nes", "demos/smwstomp.nes",
                                           "apu/3-irq_flag.nes", "apu/7-dmc_basics.nes",
                                           "mmc3/1-clocking.nes", "mmc3/4-scanline_timing.nes"));

TEST(FastPath, OwnTestCartridge)
{
    const char* path = testcart_path();
    char err[256];
    RomImage image;
    if (!path[0] || !romrun_load_file(path, &image, err, sizeof err))
        GTEST_SKIP() << "our test cartridge is not built: " << path;
    auto start = [&image]() { return romrun_start(&image, -1) == 1; };
    std::vector<CoreFrame> ref = run_frames(start, 300, true);
    std::vector<CoreFrame> fast = run_frames(start, 300, false);
    romrun_free(&image);
    ASSERT_EQ(ref.size(), 300u);
    expect_same_frames(ref, fast);
}

// ------------------------------------------------------------ sound events

// apu_event_distance must name exactly the first step that raises the frame
// interrupt flag or ends a DMC 8-bit cycle while a sample is playing (the
// clock that fetches): stepping one cycle fewer must show neither.
uint8_t event_rom[0x8000];

struct EventCase {
    uint8_t dmc_control; // $4010
    uint8_t dmc_length;  // $4013
    uint8_t enables;     // $4015
    uint8_t sequencer;   // $4017
    uint32_t lead_in;    // cycles stepped before the writes
    int events;          // events expected in the 60 rounds
};

// Steps one sound cycle and says whether it was a step the CPU could notice.
bool step_shows_event()
{
    int32_t flag = apu.frame.irq_flag;
    int32_t playing = apu.dmc.remaining != 0;
    int32_t bits = apu.dmc.bits;
    apu_step();
    bool frame_irq = !flag && apu.frame.irq_flag;
    bool dmc_byte = playing && bits == 1 && apu.dmc.bits == 8;
    return frame_irq || dmc_byte;
}

TEST(FastPath, SoundEventDistanceIsExact)
{
    const EventCase cases[] = {
        {0x8F, 0x01, 0x1F, 0x00, 0, 60},    // fastest DMC with interrupt, frame interrupt on
        {0x4A, 0x02, 0x10, 0x40, 1234, 60}, // looping sample, frame interrupt inhibited
        {0x05, 0x10, 0x10, 0xC0, 31, 60},   // slow sample, no frame interrupt
        {0x00, 0x00, 0x00, 0x00, 5000, 60}, // no sample: the frame interrupt only
        {0x80, 0x00, 0x10, 0x80, 77, 0},    // a one-byte sample is fetched at its start; 5-step
        {0x00, 0x00, 0x00, 0x40, 3, 0},     // nothing can happen
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case $4010=" << (int)c.dmc_control << " $4017=" << (int)c.sequencer);
        core_test_reset();
        for (int w = 0; w < 4; w++)
            mmc3.prg_windows[w] = event_rom + 0x2000 * w;
        apu_power_on();
        for (uint32_t i = 0; i < c.lead_in; i++)
            apu_step();
        apu_write_register(0x4017, c.sequencer);
        apu_write_register(0x4010, c.dmc_control);
        apu_write_register(0x4013, c.dmc_length);
        apu_write_register(0x4015, c.enables);
        int events = 0;
        for (int round = 0; round < 60; round++) {
            apu.frame.irq_flag = 0; // so that every raise shows
            uint64_t d = apu_event_distance();
            if (d > 100000) { // nothing due: a long stretch shows nothing
                for (int i = 0; i < 100000; i++)
                    ASSERT_FALSE(step_shows_event()) << "round " << round << " step " << i;
                continue;
            }
            ASSERT_GT(d, 0u);
            for (uint64_t i = 1; i < d; i++)
                ASSERT_FALSE(step_shows_event()) << "round " << round << " step " << i << " of " << d;
            ASSERT_TRUE(step_shows_event()) << "round " << round << " distance " << d;
            events++;
            if (c.dmc_control & 0x80)
                apu_write_register(0x4015, c.enables); // acknowledge, restart an ended sample
        }
        EXPECT_EQ(events, c.events);
    }
}

// ------------------------------------------------------------ noise jumps

// The noise shift register clocked k times at once (in jumps of 64 << p
// clocks and blocks of a few bits) against k single clocks, in both modes.
TEST(FastPath, NoiseShiftRegisterJumpsMatchSingleClocks)
{
    const uint64_t lengths[] = {0, 1, 13, 14, 15, 63, 64, 65, 127, 128, 1000, 4095, 8192, 8255, 16384, 40000, 70001};
    for (int mode = 0; mode < 2; mode++) {
        for (int32_t start : {1, 0x4000, 0x2AAA, 0x7FFF}) {
            int32_t s = start;
            uint64_t done = 0;
            for (uint64_t k : lengths) {
                for (; done < k; done++) { // single clocks, as apu_step makes them
                    int32_t feedback = (s ^ (s >> (mode ? 6 : 1))) & 1;
                    s = (s >> 1) | (feedback << 14);
                }
                EXPECT_EQ(apu_lfsr_run(start, mode, k), s)
                    << "mode " << mode << " from " << start << ", " << k << " clocks";
            }
        }
    }
}

// ------------------------------------------------------------ filter repeats

// Through a long silence the filters decay into subnormal values and settle
// on a fixed point, where apu_mix_output reuses its last step. Every sample
// and every filter value must still be those of the formulas, step by step,
// through the decay, the fixed point and the changes of input after it.
TEST(FastPath, FilterFixedPointRepeatsExactly)
{
    core_test_reset();
    struct Phase {
        double x;
        int samples;
    };
    const Phase phases[] = {
        {0.5, 10}, {0.25, 250000}, {0.3, 100}, {0.25, 200000}, {0.0, 100}, {0.0, 5}, {0.25, 3},
    };
    double prev_in = 0.0, high = 0.0, low = 0.0;
    int16_t got[4];
    int step = 0;
    int subnormal = 0, unchanged = 0; // steps that had them
    for (const Phase& ph : phases) {
        for (int i = 0; i < ph.samples; i++, step++) {
            double h = ph.x - prev_in + 0.996 * high;
            unchanged += ph.x == prev_in && h == high && low + (h - low) * 0.75 == low;
            subnormal += high != 0.0 && (high < 0 ? -high : high) < 2.3e-308;
            prev_in = ph.x;
            high = h;
            low = low + (h - low) * 0.75;
            double scaled = low * 32000.0 * 1.8;
            int32_t want = (int32_t)scaled;
            want = want > 32767 ? 32767 : (want < -32768 ? -32768 : want);

            apu_mix_output(ph.x);
            ASSERT_EQ(apu_read_samples(got, 4), 2) << "step " << step;
            ASSERT_EQ(got[0], want) << "step " << step;
            ASSERT_EQ(got[1], want) << "step " << step;
            ASSERT_EQ(memcmp(&apu.highpass_prev_in, &prev_in, sizeof prev_in), 0) << "step " << step;
            ASSERT_EQ(memcmp(&apu.highpass_out, &high, sizeof high), 0) << "step " << step;
            ASSERT_EQ(memcmp(&apu.lowpass_out, &low, sizeof low), 0) << "step " << step;
        }
    }
    // both silences went through the subnormal range to a fixed point
    EXPECT_GT(subnormal, 1000);
    EXPECT_GT(unchanged, 50000);
}

// ------------------------------------------------------------ background rows

// The renderer's background (eight pixels at a time, palettes as byte lanes
// cached from line to line, the 33rd tile left out without fine X, rows
// written in place) against the per-pixel rule, over random picture-unit
// states, palettes and pattern banks.
uint8_t random_chr[8][1024];

uint8_t plain_nametable(uint16_t a)
{
    uint16_t m = mmc3.mirroring ? (uint16_t)(((a >> 1) & 0x400) | (a & 0x3FF)) : (uint16_t)(a & 0x7FF);
    return ppu.nametable_ram[m];
}

void plain_background_row(uint8_t* row)
{
    uint8_t index[FRAME_WIDTH] = {};
    uint16_t copy = ppu.v;
    int base = (ppu.ctrl & 0x10) ? 0x1000 : 0x0000;
    int fine_y = (ppu.v >> 12) & 7;
    for (int k = 0; k < 33; k++) {
        int tile = plain_nametable((uint16_t)(0x2000 | (copy & 0x0FFF)));
        int attribute = plain_nametable(
            (uint16_t)(0x23C0 | (copy & 0x0C00) | ((copy >> 4) & 0x38) | ((copy >> 2) & 0x07)));
        int group = (attribute >> (((copy >> 4) & 4) | (copy & 2))) & 3;
        int p = base + tile * 16 + fine_y;
        int low = mmc3.chr_windows[(p >> 10) & 7][p & 0x3FF];
        int high = mmc3.chr_windows[((p + 8) >> 10) & 7][(p + 8) & 0x3FF];
        for (int c = 0; c < 8; c++) {
            int x = 8 * k - ppu.fine_x + c;
            if (x < 0 || x > 255)
                continue;
            int pixel = (((high >> (7 - c)) & 1) << 1) | ((low >> (7 - c)) & 1);
            index[x] = (uint8_t)(pixel ? group * 4 + pixel : 0);
        }
        if ((copy & 31) == 31)
            copy = (uint16_t)((copy & ~31) ^ 0x400);
        else
            copy++;
    }
    if (!(ppu.mask & 0x02))
        memset(index, 0, 8);
    for (int x = 0; x < FRAME_WIDTH; x++) {
        row[x] = index[x] ? ppu.palette_ram[index[x]] : ppu.palette_ram[0];
        if (ppu.mask & 0x01)
            row[x] &= 0x30;
    }
}

TEST(FastPath, BackgroundRowsMatchThePerPixelRule)
{
    core_test_reset();
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int b = 0; b < 8; b++)
        for (int i = 0; i < 1024; i++)
            random_chr[b][i] = (uint8_t)next();
    for (size_t i = 0; i < sizeof ppu.nametable_ram; i++)
        ppu.nametable_ram[i] = (uint8_t)next();
    uint8_t want[FRAME_WIDTH];
    for (int round = 0; round < 3000; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        if (round % 50 == 0) // a new palette now and then
            for (int i = 0; i < 32; i++)
                ppu.palette_ram[i] = (uint8_t)(next() & 0x3F);
        else if (round % 3 == 0) // or a single entry changed, kept for a few lines
            ppu.palette_ram[next() & 15] = (uint8_t)(next() & 0x3F);
        for (int w = 0; w < 8; w++)
            mmc3.chr_windows[w] = random_chr[(w + round / 5) & 7];
        ppu.v = (uint16_t)(next() & 0x7FFF);
        ppu.fine_x = (uint8_t)((round & 3) ? next() & 7 : 0);
        ppu.ctrl = (uint8_t)(next() & 0x10);
        ppu.mask = (uint8_t)(0x08 | (next() & 0x03)); // background on, sprites off
        mmc3.mirroring = (uint8_t)(next() & 1);
        int line = (int)(next() % FRAME_HEIGHT);
        plain_background_row(want);
        ppu_render_scanline(line);
        ASSERT_EQ(memcmp(frame_buffer + line * FRAME_WIDTH, want, FRAME_WIDTH), 0)
            << "v " << ppu.v << " fine_x " << (int)ppu.fine_x << " mask " << (int)ppu.mask;
    }
}

// ------------------------------------------------------------ a busy program
//
// Everything the shortcuts must not move, at once: a DMC sample playing at
// the fastest rate from $C000 while the main loop keeps switching the bank
// behind $C000 (bank mode and R6), so every sample fetch shows when the sound
// unit was caught up; DMC, frame and MMC3 interrupts, acknowledged in a
// handler that logs $4015; NMIs; and PHP/SEI/PLP around a counter, so that I
// is cleared by PLP, RTI and CLI while requests are pending.

const uint16_t BUSY_CODE = 0xE000;
const uint8_t busy_main[] = {
    0x78,             // E000 SEI
    0xD8,             // E001 CLD
    0xA2, 0x00,       // E002 LDX #$00
    0xA9, 0x80,       // E004 LDA #$80
    0x8D, 0x00, 0x20, // E006 STA $2000    NMI on
    0xA9, 0x1E,       // E009 LDA #$1E
    0x8D, 0x01, 0x20, // E00B STA $2001    rendering on
    0xA9, 0x8F,       // E00E LDA #$8F
    0x8D, 0x10, 0x40, // E010 STA $4010    DMC interrupt on, fastest rate
    0xA9, 0x00,       // E013 LDA #$00
    0x8D, 0x12, 0x40, // E015 STA $4012    sample at $C000
    0xA9, 0x03,       // E018 LDA #$03
    0x8D, 0x13, 0x40, // E01A STA $4013    49 bytes
    0xA9, 0x1F,       // E01D LDA #$1F
    0x8D, 0x15, 0x40, // E01F STA $4015    all channels, DMC started
    0xA9, 0x00,       // E022 LDA #$00
    0x8D, 0x17, 0x40, // E024 STA $4017    4-step, frame interrupt on
    0xA9, 0x05,       // E027 LDA #$05
    0x8D, 0x00, 0xC0, // E029 STA $C000    MMC3 latch 5
    0x8D, 0x01, 0xC0, // E02C STA $C001
    0x8D, 0x01, 0xE0, // E02F STA $E001    MMC3 interrupt on
    0x58,             // E032 CLI
    0xE6, 0x00,       // E033 loop: INC $00
    0xA5, 0x00,       // E035 LDA $00
    0x29, 0x07,       // E037 AND #$07
    0xD0, 0x13,       // E039 BNE $E04E    every eighth pass:
    0xA5, 0x01,       // E03B LDA $01
    0x49, 0x40,       // E03D EOR #$40
    0x85, 0x01,       // E03F STA $01
    0x09, 0x06,       // E041 ORA #$06
    0x8D, 0x00, 0x80, // E043 STA $8000    flip the PRG mode, select R6
    0xA5, 0x00,       // E046 LDA $00
    0x4A,             // E048 LSR A
    0x4A,             // E049 LSR A
    0x4A,             // E04A LSR A
    0x8D, 0x01, 0x80, // E04B STA $8001    R6 = pass / 8
    0x08,             // E04E PHP
    0x78,             // E04F SEI
    0xE6, 0x02,       // E050 INC $02
    0x28,             // E052 PLP
    0x4C, 0x33, 0xE0, // E053 JMP loop
};
const uint16_t BUSY_IRQ = 0xE080;
const uint8_t busy_irq[] = {
    0x48,             // E080 PHA
    0xAD, 0x15, 0x40, // E081 LDA $4015    clears the frame interrupt
    0x9D, 0x00, 0x03, // E084 STA $0300,X  log it
    0xE8,             // E087 INX
    0x8D, 0x00, 0xE0, // E088 STA $E000    MMC3 acknowledge
    0x8D, 0x01, 0xE0, // E08B STA $E001    and on again
    0x29, 0x80,       // E08E AND #$80
    0xF0, 0x05,       // E090 BEQ $E097
    0xA9, 0x1F,       // E092 LDA #$1F
    0x8D, 0x15, 0x40, // E094 STA $4015    DMC interrupt: restart the sample
    0x68,             // E097 PLA
    0x40,             // E098 RTI
};
const uint16_t BUSY_NMI = 0xE0A0;
const uint8_t busy_nmi[] = {
    0xE6, 0x10, // E0A0 INC $10
    0x40,       // E0A2 RTI
};

std::vector<uint8_t> make_busy_image()
{
    std::vector<uint8_t> image = core_test_image(4, 1); // eight 8 KB PRG banks
    uint8_t* prg = image.data() + 16;
    uint32_t seed = 7;
    for (int i = 0; i < 7 * 8192; i++) { // sample bytes differ from bank to bank
        seed = seed * 1664525u + 1013904223u;
        prg[i] = (uint8_t)(seed >> 24);
    }
    uint8_t* top = prg + 7 * 8192; // the last bank, fixed at $E000
    memcpy(top + (BUSY_CODE & 0x1FFF), busy_main, sizeof busy_main);
    memcpy(top + (BUSY_IRQ & 0x1FFF), busy_irq, sizeof busy_irq);
    memcpy(top + (BUSY_NMI & 0x1FFF), busy_nmi, sizeof busy_nmi);
    const uint16_t vectors[3] = {BUSY_NMI, BUSY_CODE, BUSY_IRQ};
    for (int v = 0; v < 3; v++) {
        top[0x1FFA + 2 * v] = (uint8_t)vectors[v];
        top[0x1FFB + 2 * v] = (uint8_t)(vectors[v] >> 8);
    }
    return image;
}

TEST(FastPath, BankSwitchingUnderASampleWithEveryInterrupt)
{
    std::vector<uint8_t> image = make_busy_image();
    auto start = [&image]() {
        if (cart_load(image.data(), (int32_t)image.size()) != 1)
            return false;
        core_power_on();
        return true;
    };
    std::vector<CoreFrame> ref = run_frames(start, 200, true);
    std::vector<CoreFrame> fast = run_frames(start, 200, false);
    ASSERT_EQ(ref.size(), 200u);
    expect_same_frames(ref, fast);

    // The program did what it is for: all three kinds of interrupt were
    // taken many times (the handler logs each one), NMIs ran, the bank
    // behind the sample kept changing and the sample kept playing.
    const CoreFrame& last = ref.back();
    int dmc = 0, frame = 0, other = 0;
    for (int i = 0; i < 256; i++) {
        uint8_t status = last.work_ram[0x300 + i];
        dmc += (status & 0x80) != 0;
        frame += (status & 0x40) != 0;
        other += (status & 0xC0) == 0 && (status & 0x1F) != 0;
    }
    EXPECT_GT(dmc, 2);
    EXPECT_GT(frame, 2);
    EXPECT_GT(other, 100); // MMC3 interrupts
    EXPECT_GT(last.work_ram[0x10], 0);          // NMI counter
    EXPECT_GT(last.work_ram[0x02], 100);        // main-loop passes (mod 256)
    EXPECT_GT(last.apu_state.dmc.remaining + last.apu_state.dmc.buffer_full, 0);
}

} // namespace
