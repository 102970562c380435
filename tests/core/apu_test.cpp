// Sound unit: registers, channel timers, sweep, envelopes, length counters,
// the frame sequencer, the DMC reader and the status register, driven through
// direct register calls. Every test runs twice: stepping each cycle
// (apu_step) and through the batched catch-up.
#include "core_internal.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

uint8_t rom[0x8000]; // $8000-$FFFF behind the four PRG windows

class Apu : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        core_test_reset();
        for (size_t i = 0; i < sizeof rom; i++)
            rom[i] = (uint8_t)(i * 13 + (i >> 8));
        for (int w = 0; w < 4; w++)
            mmc3.prg_windows[w] = rom + 0x2000 * w;
        apu_power_on();
        apu_reference_stepping = GetParam();
    }
    void TearDown() override { apu_reference_stepping = 0; }

    // n sound cycles, the way the bus and the runner drive them
    void run(uint64_t n)
    {
        cpu.cycles = apu.apu_cycles + n;
        apu_catch_up();
    }
    void write(uint16_t address, uint8_t value) { apu_write_register(address, value); }
    uint8_t status() { return apu_read_status(); }

    // The frame sequencer's clocks on demand, without waiting for them.
    void clock_all() { write(0x4017, 0x80); }
};

INSTANTIATE_TEST_SUITE_P(Paths, Apu, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? "PerCycle" : "Batched";
                         });

TEST_P(Apu, PowerOnState)
{
    EXPECT_EQ(apu.noise.lfsr, 1);
    EXPECT_EQ(apu.dmc.rate, 428);
    EXPECT_EQ(apu.dmc.bits, 8);
    EXPECT_EQ(apu.dmc.silence, 1);
    EXPECT_EQ(apu.pulse[0].negate_adjust, 1);
    EXPECT_EQ(apu.pulse[1].negate_adjust, 0);
    EXPECT_EQ(apu_triangle_output(&apu.triangle), 15);
    EXPECT_EQ(status(), 0);
}

// Pulse muting: length, period below 8 and the sweep target, which mutes even
// with the sweep disabled.
TEST_P(Apu, PulseSweepMuteRule)
{
    struct Case {
        int pulse;
        int period;
        uint8_t sweep; // $4001/$4005
        int sounds;
    };
    const Case cases[] = {
        {0, 0x400, 0x00, 0}, // shift 0, no negate: target twice the period
        {0, 0x3FF, 0x00, 1},
        {1, 0x400, 0x00, 0},
        {1, 0x3FF, 0x00, 1},
        {0, 0x7FF, 0x08, 1}, // negated, shift 0: target -1 never mutes
        {1, 0x7FF, 0x08, 1}, // negated, shift 0: target 0
        {0, 0x555, 0x01, 1}, // target 0x7FF
        {0, 0x556, 0x01, 0}, // target 0x801
        {1, 0x600, 0x01, 0}, // sweep disabled, still muted
        {1, 0x600, 0x81, 0}, // enabled, muted
        {0, 0x007, 0x08, 0}, // period below 8
        {0, 0x008, 0x08, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        uint16_t base = (uint16_t)(0x4000 + 4 * c.pulse);
        write(0x4015, 0x03);
        write(base + 0, 0xFF); // duty 3 (high at step 0), constant volume 15
        write(base + 1, c.sweep);
        write(base + 2, (uint8_t)(c.period & 0xFF));
        write(base + 3, (uint8_t)(0x08 | (c.period >> 8)));
        EXPECT_EQ(apu_pulse_output(&apu.pulse[c.pulse]), c.sounds ? 15 : 0)
            << "pulse " << c.pulse + 1 << " period " << c.period << " sweep " << (int)c.sweep;
    }
}

TEST_P(Apu, PulseSweepMovesThePeriod)
{
    struct Case {
        int pulse;
        uint8_t sweep;
        int period_after;
    };
    const Case cases[] = {
        {0, 0x89, 0x7F},  // enabled, divider period 0, negate, shift 1: pulse 1 one lower
        {1, 0x89, 0x80},
        {0, 0x81, 0x180}, // not negated
        {1, 0x81, 0x180},
        {0, 0x09, 0x100}, // disabled: no change
        {1, 0x88, 0x100}, // shift 0: no change
    };
    for (const Case& c : cases) {
        SetUp();
        uint16_t base = (uint16_t)(0x4000 + 4 * c.pulse);
        write(base + 1, c.sweep);
        write(base + 2, 0x00);
        write(base + 3, 0x01);
        clock_all(); // a half clock with the sweep divider at 0
        EXPECT_EQ(apu.pulse[c.pulse].period, c.period_after) << "pulse " << c.pulse + 1 << " sweep " << (int)c.sweep;
    }
}

TEST_P(Apu, SweepDividerCountsHalfFrames)
{
    write(0x4001, 0xA1); // enabled, divider period 2, shift 1
    write(0x4002, 0x10);
    write(0x4003, 0x00); // period 0x010
    int periods[5];
    for (int i = 0; i < 5; i++) {
        clock_all();
        periods[i] = apu.pulse[0].period;
    }
    // the divider starts at 0: the first clock moves, then every third
    const int expected[5] = {0x18, 0x18, 0x18, 0x24, 0x24};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(periods[i], expected[i]) << "half clock " << i + 1;
}

TEST_P(Apu, LengthLoadWhileDisabled)
{
    apu.pulse[0].step = 5;
    apu.pulse[0].env_start = 0;
    write(0x4003, 0xF8);
    EXPECT_EQ(apu.pulse[0].length, 0) << "disabled: no length";
    EXPECT_EQ(apu.pulse[0].step, 0);
    EXPECT_EQ(apu.pulse[0].env_start, 1);
    write(0x4015, 0x01);
    write(0x4003, 0xF8);
    EXPECT_EQ(apu.pulse[0].length, 30);
}

TEST_P(Apu, DisablingClearsLength)
{
    struct Case {
        uint8_t enable;
        uint16_t load;
        int32_t* length;
    };
    const Case cases[] = {
        {0x01, 0x4003, &apu.pulse[0].length},
        {0x02, 0x4007, &apu.pulse[1].length},
        {0x04, 0x400B, &apu.triangle.length},
        {0x08, 0x400F, &apu.noise.length},
    };
    for (const Case& c : cases) {
        SetUp();
        write(0x4015, c.enable);
        write(c.load, 0x08); // length index 1: 254
        EXPECT_EQ(*c.length, 254);
        EXPECT_EQ(status() & 0x0F, c.enable);
        write(0x4015, 0x00);
        EXPECT_EQ(*c.length, 0);
        write(0x4015, c.enable);
        EXPECT_EQ(*c.length, 0) << "re-enabling does not restore it";
        EXPECT_EQ(status() & 0x0F, 0);
    }
}

TEST_P(Apu, LengthTableEntries)
{
    struct Case {
        uint8_t index;
        int length;
    };
    const Case cases[] = {{0, 10}, {1, 254}, {2, 20}, {3, 2}, {8, 160}, {15, 14}, {16, 12}, {23, 22}, {24, 192}, {31, 30}};
    write(0x4015, 0x01);
    for (const Case& c : cases) {
        write(0x4003, (uint8_t)(c.index << 3));
        EXPECT_EQ(apu.pulse[0].length, c.length) << "index " << (int)c.index;
    }
}

TEST_P(Apu, LengthCounterHalt)
{
    write(0x4015, 0x0F);
    write(0x4000, 0x20); // halt
    write(0x4003, 0x18); // 2
    write(0x4004, 0x00);
    write(0x4007, 0x18);
    clock_all();
    clock_all();
    EXPECT_EQ(apu.pulse[0].length, 2) << "halted";
    EXPECT_EQ(apu.pulse[1].length, 0);
    EXPECT_EQ(status() & 0x03, 0x01);
}

TEST_P(Apu, PulseStepsEveryTwoPeriodsPlusTwo)
{
    write(0x4002, 0x08);
    write(0x4003, 0x00); // period 8: a step every 18 cycles
    run(1);              // cycle 0 is even: nothing; timer stays 0
    EXPECT_EQ(apu.pulse[0].step, 0);
    run(1); // cycle 1: reload, step 7
    EXPECT_EQ(apu.pulse[0].step, 7);
    run(17);
    EXPECT_EQ(apu.pulse[0].step, 7);
    run(1);
    EXPECT_EQ(apu.pulse[0].step, 6);
    run(18 * 6);
    EXPECT_EQ(apu.pulse[0].step, 0);
}

TEST_P(Apu, TriangleFreezesAtPeriodsZeroAndOne)
{
    struct Case {
        int period;
        int steps_after_30;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 10}, {3, 8}};
    for (const Case& c : cases) {
        SetUp();
        write(0x4015, 0x04);
        write(0x4008, 0xFF); // control, linear reload 127
        write(0x400A, (uint8_t)c.period);
        write(0x400B, 0x08);
        clock_all(); // linear counter loaded
        ASSERT_EQ(apu.triangle.linear, 127);
        int start = apu.triangle.step;
        run(30);
        EXPECT_EQ((apu.triangle.step - start) & 31, c.steps_after_30) << "period " << c.period;
    }
}

TEST_P(Apu, TriangleNeedsBothCounters)
{
    write(0x4015, 0x04);
    write(0x400A, 0x02);
    write(0x400B, 0x08); // length loaded, linear still 0
    run(30);
    EXPECT_EQ(apu.triangle.step, 0) << "linear counter 0 holds the sequencer";
    EXPECT_EQ(apu_triangle_output(&apu.triangle), 15);
}

TEST_P(Apu, TriangleLinearCounter)
{
    write(0x4008, 0x03); // control clear, reload 3
    write(0x400B, 0x00); // reload flag
    clock_all();         // loads 3, clears the flag (control 0)
    EXPECT_EQ(apu.triangle.linear, 3);
    EXPECT_EQ(apu.triangle.linear_reload_flag, 0);
    clock_all();
    EXPECT_EQ(apu.triangle.linear, 2);
    write(0x4008, 0x83); // control set: the flag stays
    write(0x400B, 0x00);
    clock_all();
    clock_all();
    EXPECT_EQ(apu.triangle.linear, 3);
    EXPECT_EQ(apu.triangle.linear_reload_flag, 1);
}

TEST_P(Apu, NoiseClocksEveryTenCyclesWithEntry4)
{
    write(0x400E, 0x00); // period 4
    // let the power-on period 0 reload once
    run(2);
    int32_t last = apu.noise.lfsr;
    uint64_t last_change = 0;
    int changes = 0;
    for (int i = 0; i < 200; i++) {
        run(1);
        if (apu.noise.lfsr != last) {
            if (changes > 0) {
                EXPECT_EQ(apu.apu_cycles - last_change, 10u) << "at cycle " << apu.apu_cycles;
            }
            EXPECT_EQ(apu.apu_cycles & 1, 0u) << "clocked on an odd cycle";
            EXPECT_EQ(apu.noise.timer, 4) << "and reloaded to the table entry";
            last = apu.noise.lfsr;
            last_change = apu.apu_cycles;
            changes++;
        }
    }
    EXPECT_EQ(changes, 20);

    // after a reload to 4: 3, 2, 1 and 0 on the next four odd cycles, then
    // the reload and the clock on the fifth
    ASSERT_EQ(apu.noise.timer, 4);
    while (!(apu.apu_cycles & 1) || apu.noise.timer != 4)
        run(1); // stand just before an odd cycle, with the timer freshly reloaded
    const int32_t expected[5] = {3, 2, 1, 0, 4};
    for (int i = 0; i < 5; i++) {
        int32_t lfsr = apu.noise.lfsr;
        run(1); // odd
        EXPECT_EQ(apu.noise.timer, expected[i]) << "odd cycle " << i + 1;
        EXPECT_EQ(apu.noise.lfsr != lfsr, i == 4) << "odd cycle " << i + 1;
        run(1); // even: nothing moves
        EXPECT_EQ(apu.noise.timer, expected[i]);
    }
}

TEST_P(Apu, NoiseShiftRegister)
{
    struct Case {
        uint8_t mode_period;
        int32_t before;
        int32_t after_one;
    };
    // mode 0 feeds bit 0 ^ bit 1 into bit 14, mode 1 bit 0 ^ bit 6
    const Case cases[] = {
        {0x00, 0x0041, 0x4020},
        {0x80, 0x0041, 0x0020},
        {0x00, 0x0003, 0x0001},
        {0x80, 0x0003, 0x4001},
    };
    for (const Case& c : cases) {
        SetUp();
        write(0x400E, c.mode_period);
        apu.noise.lfsr = c.before;
        apu.noise.timer = 0;
        run(2); // cycle 1 is odd: one clock
        EXPECT_EQ(apu.noise.lfsr, c.after_one) << "mode " << (c.mode_period >> 7) << " from " << c.before;
    }
    // the sequence is the reference sequence of the register, in both modes
    for (int mode = 0; mode < 2; mode++) {
        SetUp();
        write(0x400E, (uint8_t)(mode << 7));
        int32_t s = 1;
        for (int i = 0; i < 300; i++) {
            apu.noise.timer = 0;
            run(2);
            int32_t fb = (s ^ (s >> (mode ? 6 : 1))) & 1;
            s = (s >> 1) | (fb << 14);
            ASSERT_EQ(apu.noise.lfsr, s) << "mode " << mode << " clock " << i;
        }
    }
}

TEST_P(Apu, NoiseOutput)
{
    write(0x4015, 0x08);
    write(0x400C, 0x17); // constant volume 7
    write(0x400F, 0x08);
    apu.noise.lfsr = 2;
    EXPECT_EQ(apu_noise_output(&apu.noise), 7);
    apu.noise.lfsr = 3;
    EXPECT_EQ(apu_noise_output(&apu.noise), 0);
}

TEST_P(Apu, Envelope)
{
    struct Case {
        uint8_t reg0;       // $4000: loop bit 5, volume / divider period
        int decay_after[6]; // after quarter clocks 1..6
    };
    const Case cases[] = {
        {0x01, {15, 15, 14, 14, 13, 13}}, // divider period 1: every second clock
        {0x00, {15, 14, 13, 12, 11, 10}},
    };
    for (const Case& c : cases) {
        SetUp();
        write(0x4000, c.reg0);
        write(0x4003, 0x00); // start
        for (int i = 0; i < 6; i++) {
            apu_quarter_frame();
            EXPECT_EQ(apu.pulse[0].env_decay, c.decay_after[i]) << "reg0 " << (int)c.reg0 << " clock " << i + 1;
        }
    }
    // the end: 0 stays, or loops back to 15
    struct End {
        uint8_t reg0;
        int after;
    };
    const End ends[] = {{0x00, 0}, {0x20, 15}};
    for (const End& e : ends) {
        SetUp();
        write(0x4000, e.reg0);
        write(0x4003, 0x00);
        for (int i = 0; i < 16; i++)
            apu_quarter_frame();
        EXPECT_EQ(apu.pulse[0].env_decay, 0);
        apu_quarter_frame();
        EXPECT_EQ(apu.pulse[0].env_decay, e.after) << "reg0 " << (int)e.reg0;
    }
}

TEST_P(Apu, FrameInterruptOnCycle29829Only)
{
    run(29828);
    EXPECT_EQ(status() & 0x40, 0);
    run(1);
    EXPECT_EQ(status() & 0x40, 0x40) << "set on cycle 29829";
    EXPECT_EQ(status() & 0x40, 0) << "the read cleared it";
    run(2);
    EXPECT_EQ(status() & 0x40, 0) << "not set again on the next cycles";
    EXPECT_EQ(apu.frame.cycle, 1) << "a 4-step sequence lasts 29,830 cycles";
    run(29829 - 1);
    EXPECT_EQ(status() & 0x40, 0x40);
}

TEST_P(Apu, FrameInterruptStaysUntilRead)
{
    run(29829 + 20000);
    EXPECT_EQ(apu.frame.irq_flag, 1);
    run(29830);
    EXPECT_EQ(status() & 0x40, 0x40);
}

TEST_P(Apu, FrameSequencerWrites)
{
    struct Case {
        uint8_t value;
        int clocks_at_once;     // lengths clocked by the write itself
        int irq_after_sequence; // frame flag after a whole 4-step time
        int pending_cleared;
    };
    const Case cases[] = {
        {0x00, 0, 1, 0},
        {0x40, 0, 0, 1},
        {0x80, 1, 0, 0},
        {0xC0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        write(0x4015, 0x01);
        write(0x4003, 0x08); // 254
        run(29829);          // a pending frame interrupt
        ASSERT_EQ(apu.frame.irq_flag, 1);
        int length = apu.pulse[0].length;
        write(0x4017, c.value);
        EXPECT_EQ(length - apu.pulse[0].length, c.clocks_at_once) << "value " << (int)c.value;
        EXPECT_EQ(apu.frame.irq_flag, c.pending_cleared ? 0 : 1) << "value " << (int)c.value;
        EXPECT_EQ(apu.frame.cycle, 0);
        apu.frame.irq_flag = 0;
        run(40000);
        EXPECT_EQ(apu.frame.irq_flag, c.irq_after_sequence) << "value " << (int)c.value;
    }
}

TEST_P(Apu, QuarterClocksAfterA4017Write)
{
    struct Case {
        uint8_t mode;
        uint64_t quarter[4]; // cycles after the write of the clocks
        int half[4];         // which of them are half clocks
    };
    const Case cases[] = {
        {0x00, {7457, 14913, 22371, 29829}, {0, 1, 0, 1}},
        {0x80, {7457, 14913, 22371, 37281}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SetUp();
        run(1234);
        write(0x4017, c.mode);
        write(0x4008, 0x80 | 100); // linear counts quarter clocks (control keeps reloading)
        write(0x4000, 0x00);       // envelope divider period 0
        write(0x4003, 0x00);
        write(0x4015, 0x01);
        write(0x4003, 0x08); // length 254
        int length = apu.pulse[0].length;
        apu_quarter_frame(); // restart the envelope: decay 15
        uint64_t at = 0;
        int decay = apu.pulse[0].env_decay;
        for (int i = 0; i < 4; i++) {
            run(c.quarter[i] - at - 1);
            EXPECT_EQ(apu.pulse[0].env_decay, decay) << "too early, clock " << i;
            run(1);
            decay -= 1;
            EXPECT_EQ(apu.pulse[0].env_decay, decay) << "mode " << (int)c.mode << " clock " << i;
            length -= c.half[i];
            EXPECT_EQ(apu.pulse[0].length, length) << "clock " << i;
            at = c.quarter[i];
        }
        EXPECT_EQ(apu.frame.irq_flag, c.mode ? 0 : 1);
    }
}

TEST_P(Apu, DmcAddressWrapsToStartOfPrg)
{
    write(0x4012, 0xFF); // $FFC0
    write(0x4013, 0x04); // 65 bytes: $FFC0-$FFFF, then $8000
    write(0x4015, 0x10);
    EXPECT_EQ(apu.dmc.buffer, rom[0x7FC0]);
    while (apu.dmc.address != 0x8000 && apu.dmc.remaining > 0) {
        apu.dmc.buffer_full = 0;
        apu_dmc_fetch();
    }
    EXPECT_EQ(apu.dmc.buffer, rom[0x7FFF]) << "the byte at $FFFF";
    EXPECT_EQ(apu.dmc.remaining, 1);
    apu.dmc.buffer_full = 0;
    apu_dmc_fetch();
    EXPECT_EQ(apu.dmc.buffer, rom[0x0000]) << "continues at $8000";
    EXPECT_EQ(apu.dmc.address, 0x8001);
}

TEST_P(Apu, DmcOneByteSample)
{
    write(0x4010, 0x80); // interrupt on, no loop
    write(0x4013, 0x00); // one byte
    write(0x4015, 0x10);
    EXPECT_EQ(apu.dmc.irq_flag, 1) << "the fetch at the start took the only byte";
    EXPECT_EQ(apu.dmc.buffer_full, 1) << "and it still plays";
    uint8_t s = status();
    EXPECT_EQ(s & 0x10, 0);
    EXPECT_EQ(s & 0x80, 0x80);
    EXPECT_EQ(status() & 0x80, 0x80) << "reading does not clear it";
}

TEST_P(Apu, DmcInterruptClears)
{
    struct Case {
        uint16_t address;
        uint8_t value;
        int cleared;
    };
    const Case cases[] = {
        {0x4010, 0x00, 1}, // bit 7 clear
        {0x4010, 0x80, 0},
        {0x4015, 0x00, 1}, // any status write
        {0x4015, 0x1F, 1},
        {0x4017, 0x40, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        write(0x4010, 0x80);
        write(0x4013, 0x00);
        write(0x4015, 0x10);
        ASSERT_EQ(apu.dmc.irq_flag, 1);
        write(c.address, c.value);
        EXPECT_EQ(apu.dmc.irq_flag, c.cleared ? 0 : 1) << std::hex << c.address << " " << (int)c.value;
    }
}

TEST_P(Apu, DmcLoopingSampleNeverInterrupts)
{
    write(0x4010, 0xCF); // interrupt on, loop, fastest rate
    write(0x4013, 0x00);
    write(0x4015, 0x10);
    for (int i = 0; i < 50; i++) {
        run(997);
        uint8_t s = status();
        ASSERT_EQ(s & 0x10, 0x10) << "check " << i;
        ASSERT_EQ(s & 0x80, 0) << "check " << i;
    }
    write(0x4015, 0x00);
    EXPECT_EQ(status() & 0x10, 0) << "$4015 bit 4 clear stops it";
}

TEST_P(Apu, DmcSampleEndsAndRestarts)
{
    write(0x4010, 0x0F); // rate 54
    write(0x4013, 0x01); // 17 bytes
    write(0x4015, 0x10);
    EXPECT_EQ(apu.dmc.remaining, 16);
    write(0x4013, 0x02);
    write(0x4015, 0x10);
    EXPECT_EQ(apu.dmc.remaining, 16) << "a playing sample is not restarted";
    run(54 * 8 * 20);
    EXPECT_EQ(status() & 0x10, 0) << "17 bytes at 432 cycles each are over";
    EXPECT_EQ(apu.dmc.irq_flag, 0) << "interrupt disabled";
    write(0x4015, 0x10);
    EXPECT_EQ(apu.dmc.remaining, 32) << "restarts with the new length";
}

TEST_P(Apu, DmcOutputLevel)
{
    struct Case {
        uint8_t level;
        uint8_t byte;
        int after_8_clocks;
    };
    const Case cases[] = {
        {64, 0xFF, 80},
        {64, 0x00, 48},
        {120, 0xFF, 126}, // up to 125 and then one more step, no further
        {4, 0x00, 0},
        {5, 0x00, 1},
        {64, 0xAA, 64},
    };
    for (const Case& c : cases) {
        SetUp();
        rom[0x4000] = c.byte; // $C000
        write(0x4010, 0x0F);  // rate 54
        write(0x4011, c.level);
        write(0x4012, 0x00);
        write(0x4013, 0x00);
        write(0x4015, 0x10);
        run(1 + 7 * 54); // the silent 8-bit cycle from power-on ends, the byte starts
        EXPECT_EQ(apu.dmc.silence, 0);
        EXPECT_EQ(apu.dmc.level, c.level);
        run(54 * 8);
        EXPECT_EQ(apu.dmc.level, c.after_8_clocks) << "level " << (int)c.level << " byte " << (int)c.byte;
        rom[0x4000] = (uint8_t)(0x4000 * 13 + 0x40);
    }
}

TEST_P(Apu, StatusRead)
{
    write(0x4015, 0x0F);
    write(0x4003, 0x08);
    write(0x400F, 0x08);
    write(0x4013, 0x10);
    write(0x4015, 0x1F);
    EXPECT_EQ(status(), 0x19);
    apu.frame.irq_flag = 1;
    apu.dmc.irq_flag = 1;
    EXPECT_EQ(status(), 0xD9);
    EXPECT_EQ(status(), 0x99) << "the frame flag is cleared by the read, the DMC flag is not";
}

TEST_P(Apu, RegistersWithoutEffect)
{
    ApuState before = apu;
    write(0x4009, 0xFF);
    write(0x400D, 0xFF);
    EXPECT_EQ(memcmp(&before, &apu, sizeof apu), 0);
}

TEST_P(Apu, TimerRegistersLeaveTheRunningTimer)
{
    apu.pulse[0].timer = 5;
    apu.triangle.timer = 6;
    apu.noise.timer = 7;
    write(0x4002, 0xFF);
    write(0x4003, 0x07);
    write(0x400A, 0xFF);
    write(0x400B, 0x07);
    write(0x400E, 0x0F);
    EXPECT_EQ(apu.pulse[0].timer, 5);
    EXPECT_EQ(apu.triangle.timer, 6);
    EXPECT_EQ(apu.noise.timer, 7);
    EXPECT_EQ(apu.pulse[0].period, 0x7FF);
    EXPECT_EQ(apu.triangle.period, 0x7FF);
    EXPECT_EQ(apu.noise.period, 4068);
}

} // namespace
