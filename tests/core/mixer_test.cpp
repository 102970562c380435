// Sound mixer, resampler and sample queue: the mix tables, the first output
// samples after power-on, the filters and clamp, and the queue limits.
#include "core_internal.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

namespace {

// Every test starts from a reset core with the sound unit powered on and the batched mixing path
// selected. TearDown clears apu_reference_stepping again, so a test that switches to per-cycle
// stepping cannot leave it set for the next test.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        core_test_reset();
        apu_power_on();
        // 0 selects the batched path. FirstSamplesAfterPowerOn sets this flag per case to run both
        // paths.
        apu_reference_stepping = 0;
    }
    void TearDown() override { apu_reference_stepping = 0; }

    // Left values of the queue (each pair's left equals its right).
    void expect_pairs_equal()
    {
        // i + 1 < count keeps the check inside the queue when count is odd; a trailing unpaired
        // value is not checked.
        for (int i = 0; i + 1 < sample_queue.count; i += 2)
            ASSERT_EQ(sample_queue.values[i], sample_queue.values[i + 1]) << "pair at " << i;
    }
};

TEST_F(Mixer, TableEntries)
{
    // Builds the tables directly instead of through apu_step. Indices 30 and 202 are the last
    // entries the other tests use (p 0..30, t 0..202).
    apu_mixer_build();
    struct Case {
        const float* table;
        int index;
        float value;
    };
    const Case cases[] = {
        {apu.mixer.pulse_table, 0, 0.0f},
        {apu.mixer.pulse_table, 1, 0.011609139f},
        {apu.mixer.pulse_table, 30, 0.25751257f},
        {apu.mixer.tnd_table, 0, 0.0f},
        {apu.mixer.tnd_table, 45, 0.2554771f},
        {apu.mixer.tnd_table, 202, 0.74246758f},
    };
    // EXPECT_EQ on floats is exact equality, so even a rounding change in how the tables are
    // computed makes this fail.
    for (const Case& c : cases)
        EXPECT_EQ(c.table[c.index], c.value) << "index " << c.index;
    EXPECT_EQ(apu.mixer.built, 1);
}

TEST_F(Mixer, TablesAreBuiltOnTheFirstCycle)
{
    // Power-on leaves the tables unbuilt. A single apu_step must build them before it mixes the
    // first cycle.
    EXPECT_EQ(apu.mixer.built, 0);
    apu_step();
    EXPECT_EQ(apu.mixer.built, 1);
    EXPECT_EQ(apu.mixer.tnd_table[45], 0.2554771f);
}

// Batched mixing relies on every mix value being a multiple of 2^-31 below 1,
// so that sums of up to 41 of them are exact in double precision.
TEST_F(Mixer, EveryMixValueIsAMultipleOfTwoToTheMinus31)
{
    apu_mixer_build();
    for (int p = 0; p <= 30; p++) {
        for (int t = 0; t <= 202; t++) {
            float v = apu.mixer.tnd_table[t] + apu.mixer.pulse_table[p];
            // ldexp by 31 multiplies by 2^31 exactly, so an integral result means v is a multiple
            // of 2^-31.
            double scaled = ldexp((double)v, 31);
            ASSERT_EQ(scaled, floor(scaled)) << "p " << p << " t " << t;
            ASSERT_GE(v, 0.0f);
            ASSERT_LT(v, 1.0f);
            double sum = 0.0;
            // Since v < 1, v * 2^31 is below 2^31 and 41 such terms stay below 2^37. That is far
            // inside a double's 53-bit mantissa, so every partial sum must equal v * n exactly.
            for (int n = 1; n <= 41; n++) {
                sum += v;
                ASSERT_EQ(sum, (double)v * n) << "p " << p << " t " << t << " n " << n;
            }
        }
    }
}

// With no sound register written the triangle rests at 15: t = 45.
TEST_F(Mixer, FirstSamplesAfterPowerOn)
{
    struct Case {
        const char* path;
        int reference;
    };
    // reference 1 is the per-cycle path and 0 the batched path. Both must produce the same
    // samples, checked against the same fixed values.
    const Case cases[] = {{"per cycle", 1}, {"batched", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // SetUp ran only once for the whole test, so each path resets and powers on again by
        // itself.
        core_test_reset();
        apu_power_on();
        apu_reference_stepping = c.reference;
        cpu.cycles = 40;
        apu_catch_up();
        // Each output sample is pushed as a left/right pair, so the first sample makes count 2.
        EXPECT_EQ(sample_queue.count, 0) << "no sample before the 41st cycle";
        cpu.cycles = 41;
        apu_catch_up();
        ASSERT_EQ(sample_queue.count, 2) << "the first sample comes after 41 cycles";
        // 100 * 1789773 / 44100 is 4058 in integer arithmetic, so cycles reaches 4140. At about
        // 40.58 cycles per sample that gives at least 101 samples, which is 202 values.
        cpu.cycles = 41 + 100 * 1789773 / 44100 + 41;
        apu_catch_up();
        ASSERT_GE(sample_queue.count, 202);
        expect_pairs_equal();
        // The first four samples rise and every later one is at or below the one before, as the
        // loop below checks.
        EXPECT_EQ(sample_queue.values[0], 11036);
        EXPECT_EQ(sample_queue.values[2], 13751);
        EXPECT_EQ(sample_queue.values[4], 14386);
        EXPECT_EQ(sample_queue.values[6], 14501);
        EXPECT_EQ(sample_queue.values[200], 9869);
        for (int i = 8; i <= 200; i += 2)
            EXPECT_LE(sample_queue.values[i], sample_queue.values[i - 2]) << "falls after the fourth, at " << i;
    }
}

TEST_F(Mixer, SamplesComeAfter41Or40Cycles)
{
    int last = 0;
    int gaps[2] = {0, 0};
    // Exactly 1,789,773 single steps. Emptying the queue after each sample keeps it from filling,
    // so no pair is ever dropped.
    for (int cycle = 1; cycle <= 1789773; cycle++) {
        int before = sample_queue.count;
        apu_step();
        if (sample_queue.count != before) {
            int gap = cycle - last;
            ASSERT_TRUE(gap == 40 || gap == 41) << "gap " << gap << " at cycle " << cycle;
            // Index 0 counts gaps of 40 and index 1 gaps of 41. Because 1789773 / 44100 is about
            // 40.58, both gap lengths must occur.
            gaps[gap - 40]++;
            last = cycle;
            sample_queue.count = 0;
        }
    }
    EXPECT_EQ(gaps[0] + gaps[1], 44100) << "44,100 samples per 1,789,773 cycles";
}

// A constant input: the high-pass output decays by 0.996 per sample.
TEST_F(Mixer, ConstantInputDecays)
{
    // The first call sees the input step from the reset state. After that the input equals the
    // previous input each time, and the loop below requires the high-pass output to be exactly
    // 0.996 times its previous value.
    for (int i = 0; i < 50; i++)
        apu_mix_output(0.25);
    for (int i = 0; i < 20; i++) {
        double before = apu.highpass_out;
        apu_mix_output(0.25);
        EXPECT_EQ(apu.highpass_out, 0.996 * before);
    }
    // The output decays toward zero but does not cross it.
    EXPECT_GT(apu.highpass_out, 0.0);
}

TEST_F(Mixer, FilterScaleAndClamp)
{
    // averaged value in, scaled value before the clamp, stored value
    struct Case {
        double x;
        double scaled;
        int stored;
    };
    // Scaled value is lowpass_out * 32000 * 1.8 = lowpass_out * 57600. Example: the first jump has
    // h 1 and a low-pass of 0.75, giving 43200, which is above 32767 and so clamps.
    const Case rise[] = {
        {0.0, 0.0, 0},
        {1.0, 43200.0, 32767},   // h 1, low-pass 0.75
        {1.0, 53827.2, 32767},   // h 0.996, low-pass 0.9345
        {1.0, 56311.9, 32767},   // h 0.992016
        {0.0, 13561.6, 13561},   // h -0.01196..., the low-pass follows down
    };
    for (size_t i = 0; i < sizeof rise / sizeof rise[0]; i++) {
        apu_mix_output(rise[i].x);
        // The table lists the scaled values rounded to 0.1, hence the tolerance.
        EXPECT_NEAR(apu.lowpass_out * 32000.0 * 1.8, rise[i].scaled, 0.1) << "sample " << i;
        EXPECT_EQ(sample_queue.values[2 * i], rise[i].stored) << "sample " << i;
        EXPECT_EQ(sample_queue.values[2 * i + 1], rise[i].stored) << "sample " << i;
    }

    // The first sample of the jump, exactly
    core_test_reset();
    // From a fresh reset, an input of 1.0 gives exactly 0.75 * 57600 = 43200.
    apu_mix_output(1.0);
    EXPECT_EQ(apu.lowpass_out * 32000.0 * 1.8, 43200.0);
    EXPECT_EQ(sample_queue.values[0], 32767);
    EXPECT_EQ(sample_queue.values[1], 32767);

    // And a fall from 1 to 0 clamps at the bottom
    core_test_reset();
    // A previous input of 1 makes input 0 a step of -1. The low-pass then gives 0.75 * -1, scaled
    // to -43200, which clamps to -32768.
    apu.highpass_prev_in = 1.0;
    apu_mix_output(0.0);
    EXPECT_EQ(apu.lowpass_out * 32000.0 * 1.8, -43200.0);
    EXPECT_EQ(sample_queue.values[0], -32768);
}

TEST_F(Mixer, TruncatesTowardZero)
{
    struct Case {
        double lowpass_target; // scaled value wanted
        int stored;
    };
    // A stored value of 100 for 100.9 and -100 for -100.9 shows truncation toward zero; rounding
    // would give 101 and -101, and flooring would give -101.
    const Case cases[] = {{100.9, 100}, {-100.9, -100}, {0.5, 0}, {-0.5, 0}};
    for (const Case& c : cases) {
        core_test_reset();
        // x chosen so that the first sample's scaled value is the target
        double x = c.lowpass_target / (0.75 * 57600.0);
        apu_mix_output(x);
        EXPECT_EQ(sample_queue.values[0], c.stored) << c.lowpass_target;
    }
}

TEST_F(Mixer, FullQueue)
{
    struct Case {
        int held;
        int after; // count after one more sample
    };
    // A pair is stored only while count + 2 stays at or below 16383. So 16382 + 2 = 16384 is
    // dropped, while 16381 + 2 = 16383 still fits.
    const Case cases[] = {
        {16380, 16382},
        {16381, 16383}, // after an odd read one more pair still fits
        {16382, 16382}, // dropped
        {16383, 16383}, // dropped
    };
    for (const Case& c : cases) {
        core_test_reset();
        sample_queue.count = c.held;
        apu_mix_output(0.5);
        EXPECT_EQ(sample_queue.count, c.after) << "held " << c.held;
        // The filters advance even when the pair is dropped, so a full queue does not change the
        // values of later samples.
        EXPECT_EQ(apu.highpass_prev_in, 0.5) << "the filters move on also when the pair is dropped";
    }
}

TEST_F(Mixer, QueueStopsGrowingWhenNobodyReads)
{
    // 357,372 cycles at about 40.58 cycles per sample would give roughly 17,600 values. That is
    // more than fits, so the count stops at 16382, the largest even count at or below 16383.
    cpu.cycles = 29781 * 12; // about twelve frames of samples
    apu_catch_up();
    EXPECT_EQ(sample_queue.count, 16382);
    static int16_t out[16384];
    EXPECT_EQ(apu_read_samples(out, 16384), 16382);
    EXPECT_EQ(sample_queue.count, 0);
}

TEST_F(Mixer, ReadSamples)
{
    for (int i = 0; i < 10; i++)
        sample_queue.values[i] = (int16_t)(100 + i);
    sample_queue.count = 10;
    int16_t out[16] = {0};
    EXPECT_EQ(apu_read_samples(out, 4), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(out[i], 100 + i);
    ASSERT_EQ(sample_queue.count, 6);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(sample_queue.values[i], 104 + i) << "the rest moves to the front in order";

    EXPECT_EQ(apu_read_samples(out, 16), 6) << "max above count returns count";
    EXPECT_EQ(out[5], 109);
    EXPECT_EQ(sample_queue.count, 0);
    out[0] = 77;
    EXPECT_EQ(apu_read_samples(out, 16), 0) << "empty queue";
    EXPECT_EQ(out[0], 77) << "nothing copied";
    sample_queue.count = 3;
    // Asking for 0 values copies nothing and leaves the count alone.
    EXPECT_EQ(apu_read_samples(out, 0), 0) << "max 0";
    EXPECT_EQ(sample_queue.count, 3);
}

// n cycles of one mix value at once leave the resampler exactly where n
// single cycles do.
TEST_F(Mixer, RunOfCyclesEqualsSingleCycles)
{
    apu_mixer_build();
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; round++) {
        // A fixed seed gives the same 2000 rounds on every run. (seed >> 8) and (seed >> 16) fit
        // in an int, so the remainders are never negative: p is 0..30, t is 0..202 and n is
        // 1..200.
        seed = seed * 1664525u + 1013904223u;
        int p = (int)(seed >> 8) % 31;
        int t = (int)(seed >> 16) % 203;
        int n = 1 + (int)((seed >> 3) % 200);
        float v = apu.mixer.tnd_table[t] + apu.mixer.pulse_table[p];
        // single and single_queue model n separate cycles, starting from the same state the
        // batched run starts from.
        ApuState single = apu;
        SampleQueue single_queue = sample_queue;
        // single cycles, through the same steps as apu_mix_cycle
        for (int i = 0; i < n; i++) {
            single.mix_sum += v;
            single.mix_cycles += 1;
            // The phase gains 44100 per cycle, and a sample falls due each time it reaches
            // 1789773. This is where the 40- and 41-cycle gaps come from.
            single.resample_phase += 44100.0;
            if (single.resample_phase >= 1789773.0) {
                single.resample_phase -= 1789773.0;
                // apu_mix_output works on the global apu and sample_queue. The model is swapped
                // into the globals for the call, and the batched run's starting state is restored
                // afterwards.
                ApuState keep = apu;
                SampleQueue keep_queue = sample_queue;
                apu = single;
                sample_queue = single_queue;
                // The sample is the mean of the mix values summed since the previous sample.
                double x = apu.mix_sum / apu.mix_cycles;
                apu.mix_sum = 0.0;
                apu.mix_cycles = 0;
                apu_mix_output(x);
                single = apu;
                single_queue = sample_queue;
                apu = keep;
                sample_queue = keep_queue;
            }
        }
        // The batched run must match every field and every queued byte exactly; no tolerance is
        // allowed.
        apu_mix_run(v, (uint64_t)n);
        ASSERT_EQ(apu.mix_sum, single.mix_sum) << "round " << round;
        ASSERT_EQ(apu.mix_cycles, single.mix_cycles);
        ASSERT_EQ(apu.resample_phase, single.resample_phase);
        ASSERT_EQ(apu.highpass_out, single.highpass_out);
        ASSERT_EQ(apu.lowpass_out, single.lowpass_out);
        ASSERT_EQ(sample_queue.count, single_queue.count);
        ASSERT_EQ(memcmp(sample_queue.values, single_queue.values, sizeof sample_queue.values), 0);
        // Both copies start each round from sample_queue, so emptying it keeps the queue below its
        // limit and later rounds still store samples to compare.
        if (sample_queue.count > 16000)
            sample_queue.count = 0;
    }
}

} // namespace
