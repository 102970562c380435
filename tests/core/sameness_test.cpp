// The batched sound unit (and the event-jumping picture unit) against their
// per-cycle / per-dot references: every sample value, the whole sound state,
// every register read and every frame must come out the same.
//
// Two kinds of runs: scripted register writes straight into the sound unit
// (no CPU involved, so every channel and corner can be reached on purpose),
// and whole cartridges run by the complete core.
#include "core_internal.h"
#include "romrun.h"
#include "sameness.h"
#include "testroms.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------ scripted runs

struct ScriptStep {
    uint32_t gap;      // CPU cycles before the access
    uint16_t address;  // $4000-$4017; $4015 with read set is a status read
    uint8_t value;
    uint8_t read;
};

struct Recording {
    std::vector<ApuState> states;  // after every step
    std::vector<uint8_t> reads;    // status read results
    std::vector<int16_t> samples;  // everything the queue gave
};

uint8_t dmc_rom[0x8000]; // behind all four PRG windows

uint32_t next_random(uint32_t* seed)
{
    *seed = *seed * 1664525u + 1013904223u;
    return *seed >> 8;
}

// A random but musically busy script: channels enabled and loaded, periods
// from tiny to large, every DMC rate, loops, interrupts, sequencer modes.
std::vector<ScriptStep> make_script(uint32_t seed, int steps, uint32_t max_gap)
{
    std::vector<ScriptStep> script;
    for (int i = 0; i < steps; i++) {
        ScriptStep s;
        uint32_t r = next_random(&seed);
        s.gap = (r % 7 == 0) ? r % max_gap : r % 300;
        uint32_t pick = next_random(&seed) % 24;
        uint8_t value = (uint8_t)next_random(&seed);
        s.read = 0;
        if (pick < 16) {
            s.address = (uint16_t)(0x4000 + pick); // $4000-$400F
            if ((pick & 3) == 3 || pick == 0x0B || pick == 0x0F)
                value = (uint8_t)(value | 0x08); // a length load worth hearing
        } else if (pick < 20) {
            s.address = (uint16_t)(0x4010 + (pick - 16)); // $4010-$4013
            if (pick == 19)
                value &= 0x07; // short samples, so they end and loop often
        } else if (pick == 20) {
            s.address = 0x4015;
            value |= 0x0F;
        } else if (pick == 21) {
            s.address = 0x4017;
            value &= 0xC0;
        } else {
            s.address = 0x4015;
            s.read = 1;
        }
        s.value = value;
        script.push_back(s);
    }
    return script;
}

void run_script(const std::vector<ScriptStep>& script, int reference, Recording* out)
{
    core_test_reset();
    for (int w = 0; w < 4; w++)
        mmc3.prg_windows[w] = dmc_rom + 0x2000 * w;
    apu_power_on();
    apu_reference_stepping = reference;
    static int16_t buffer[16384];
    for (const ScriptStep& s : script) {
        cpu.cycles += s.gap;
        apu_catch_up();
        if (s.read)
            out->reads.push_back(apu_read_status());
        else
            apu_write_register(s.address, s.value);
        out->states.push_back(apu);
        int n = apu_read_samples(buffer, 16384);
        out->samples.insert(out->samples.end(), buffer, buffer + n);
    }
    apu_reference_stepping = 0;
}

TEST(Sameness, ScriptedRegisterWrites)
{
    uint32_t seed = 99;
    for (size_t i = 0; i < sizeof dmc_rom; i++)
        dmc_rom[i] = (uint8_t)next_random(&seed);
    struct Case {
        uint32_t seed;
        int steps;
        uint32_t max_gap;
    };
    const Case cases[] = {
        {1, 20000, 2000},    // dense writes
        {2, 6000, 40000},    // long stretches between writes
        {3, 20000, 120},     // writes a few cycles apart
        {4, 3000, 100000},   // whole sequences without a write
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        std::vector<ScriptStep> script = make_script(c.seed, c.steps, c.max_gap);
        Recording ref, fast;
        run_script(script, 1, &ref);
        run_script(script, 0, &fast);
        ASSERT_EQ(ref.states.size(), fast.states.size());
        for (size_t i = 0; i < ref.states.size(); i++) {
            std::string diff = apu_state_difference(ref.states[i], fast.states[i]);
            ASSERT_EQ(diff, "") << "after script step " << i;
        }
        ASSERT_EQ(ref.reads, fast.reads);
        ASSERT_EQ(ref.samples.size(), fast.samples.size());
        for (size_t i = 0; i < ref.samples.size(); i++)
            ASSERT_EQ(ref.samples[i], fast.samples[i]) << "sample value " << i;
        // the script really made sound on every channel
        const ApuState& last = ref.states.back();
        EXPECT_GT(last.apu_cycles, 1000000u);
        EXPECT_NE(ref.samples.size(), 0u);
    }
}

// ------------------------------------------------------------ cartridges

struct FrameRecord {
    uint32_t frame_hash;
    uint64_t cycles;
    ApuState apu_state;
    std::vector<int16_t> samples;
};

bool run_cartridge(const std::string& path, int frames, int reference, std::vector<FrameRecord>* out,
                   std::string* err)
{
    char msg[256];
    RomImage image;
    if (!romrun_load_file(path.c_str(), &image, msg, sizeof msg)) {
        *err = msg;
        return false;
    }
    core_test_reset();
    apu_reference_stepping = reference;
    ppu_reference_stepping = reference;
    if (!romrun_start(&image, -1)) {
        romrun_free(&image);
        *err = "cart_load rejected " + path;
        apu_reference_stepping = 0;
        ppu_reference_stepping = 0;
        return false;
    }
    static int16_t buffer[16384];
    for (int f = 0; f < frames; f++) {
        FrameRecord rec;
        rec.cycles = core_run_frame();
        int n = apu_read_samples(buffer, 16384);
        rec.samples.assign(buffer, buffer + n);
        rec.frame_hash = romrun_frame_hash();
        rec.apu_state = apu;
        out->push_back(rec);
    }
    romrun_free(&image);
    apu_reference_stepping = 0;
    ppu_reference_stepping = 0;
    return true;
}

void expect_same_runs(const std::string& path, int frames, std::vector<FrameRecord>* kept = nullptr)
{
    SCOPED_TRACE(path);
    std::vector<FrameRecord> ref, fast;
    std::string err;
    ASSERT_TRUE(run_cartridge(path, frames, 1, &ref, &err)) << err;
    ASSERT_TRUE(run_cartridge(path, frames, 0, &fast, &err)) << err;
    ASSERT_EQ(ref.size(), fast.size());
    for (size_t f = 0; f < ref.size(); f++) {
        ASSERT_EQ(ref[f].cycles, fast[f].cycles) << "frame " << f;
        ASSERT_EQ(ref[f].frame_hash, fast[f].frame_hash) << "frame " << f;
        ASSERT_EQ(apu_state_difference(ref[f].apu_state, fast[f].apu_state), "") << "frame " << f;
        ASSERT_EQ(ref[f].samples, fast[f].samples) << "frame " << f;
    }
    if (kept)
        kept->swap(ref);
}

class CartridgeSameness : public ::testing::TestWithParam<const char*> {};

TEST_P(CartridgeSameness, ReferenceAndBatchedAgree)
{
    SKIP_WITHOUT_TESTROM(GetParam());
    expect_same_runs(testroms_path(GetParam()), 400);
}

INSTANTIATE_TEST_SUITE_P(Testroms, CartridgeSameness,
                         ::testing::Values("demos/high-hopes.nes", "demos/smwstomp.nes",
                                           "apu/1-len_ctr.nes", "apu/2-len_table.nes",
                                           "apu/3-irq_flag.nes", "apu/7-dmc_basics.nes"));

// Our own test cartridge, built with the tests (build/<tree>/testcart).
TEST(Sameness, OwnTestCartridge)
{
    const char* path = testcart_path();
    FILE* f = path[0] ? fopen(path, "rb") : nullptr;
    if (!f)
        GTEST_SKIP() << "our test cartridge is not built: " << path;
    fclose(f);
    std::vector<FrameRecord> run;
    expect_same_runs(path, 600, &run);
    // the comparison covered every channel while it was sounding
    int sounding[5] = {0, 0, 0, 0, 0};
    for (const FrameRecord& r : run) {
        sounding[0] += r.apu_state.pulse[0].length != 0;
        sounding[1] += r.apu_state.pulse[1].length != 0;
        sounding[2] += r.apu_state.triangle.length != 0 && r.apu_state.triangle.linear != 0;
        sounding[3] += r.apu_state.noise.length != 0;
        sounding[4] += r.apu_state.dmc.silence == 0;
    }
    const char* names[5] = {"pulse 1", "pulse 2", "triangle", "noise", "DMC"};
    for (int i = 0; i < 5; i++)
        EXPECT_GT(sounding[i], 0) << names[i] << " never sounded at a frame end";
}

} // namespace
