// Our own test cartridge (testcart/qlbktest.s) run in-process on the whole
// core: its start-up bank checks, the scanline-IRQ split, sprite-0 hit and
// overflow, the controller, and the sound on all five channels. Each test
// checks what the cartridge records in RAM or what the frame shows, and a
// manifest of frame and sound hashes guards against unintended changes.
//
// Re-recording after an intended change: QLBK_RECORD=1 prints the new
// manifest lines (run `QLBK_RECORD=1 build/<tree>/tests/core_tests
// --gtest_filter='TestCart*'` and paste them into the tables below).
#include "core_internal.h"
#include "hash.h"
#include "romrun.h"
#include "testroms.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

// RAM the cartridge writes (documented at the top of testcart/qlbktest.s).
enum CartRam {
    RAM_RES_PRG = 0x300,
    RAM_RES_CHR = 0x301,
    RAM_RES_MIRROR = 0x302,
    RAM_INIT_DONE = 0x303,
    RAM_FRAME_LO = 0x304,
    RAM_FRAME_HI = 0x305,
    RAM_IRQ_COUNT_LAST = 0x306,
    RAM_SCROLL_X = 0x308,
    RAM_SPLIT_X = 0x30A,
    RAM_HIT_COUNT = 0x310,
    RAM_OVF_COUNT = 0x311,
    RAM_HIT_PHASE = 0x312,
    RAM_OVF_PHASE = 0x313,
    RAM_HIT_LAST = 0x314,
    RAM_OVF_LAST = 0x315,
    RAM_PAD = 0x320,
    RAM_QUILL_X = 0x321,
    RAM_QUILL_Y = 0x322,
    RAM_SND_ENABLED = 0x330,
    RAM_MUSIC_ROW = 0x331,
    RAM_CNT_PULSE1 = 0x332,
    RAM_CNT_PULSE2 = 0x333,
    RAM_CNT_TRI = 0x334,
    RAM_CNT_NOISE = 0x335,
    RAM_CNT_DMC = 0x336,
    RAM_CNT_SLIDE = 0x337
};

// Colours and places on the screen.
enum {
    COLOUR_SKY = 0x21,
    COLOUR_PANEL = 0x0C,
    COLOUR_TEXT = 0x30,
    COLOUR_NOTE = 0x28,
    PLAYFIELD_TOP = 48, // first scrolled line
    PANEL_TOP = 168,    // first line of the bottom panel
    NOTE_TOP = 176,     // the nine notes cover lines 176-183
    BOX_LINE = 195,     // inside the button boxes (name-table row 24)
    QUILL_START_X = 120,
    QUILL_START_Y = 100
};

bool recording()
{
    const char* r = getenv("QLBK_RECORD");
    return r && *r == '1';
}

class TestCart : public ::testing::Test {
protected:
    RomImage image = {};
    std::vector<int16_t> samples;

    void SetUp() override { ASSERT_TRUE(boot()); }
    void TearDown() override { romrun_free(&image); }

    bool boot()
    {
        romrun_free(&image);
        core_test_reset();
        samples.clear();
        char err[256];
        if (!romrun_load_file(testcart_path(), &image, err, sizeof err)) {
            ADD_FAILURE() << err << " (the testcart target builds it)";
            return false;
        }
        return romrun_start(&image, -1) == 1;
    }

    // Runs frames with player 1's pad held as given; keeps the sound as the
    // shell does, by reading the queue after every frame.
    void run(int frames, uint8_t pad = 0)
    {
        int16_t chunk[16384];
        for (int i = 0; i < frames; i++) {
            pad_state[0] = pad;
            core_run_frame();
            int n = apu_read_samples(chunk, 16384);
            samples.insert(samples.end(), chunk, chunk + n);
        }
        pad_state[0] = 0;
    }

    static uint8_t ram(int address) { return cpu_ram[address & 0x7FF]; }
    static uint8_t pixel(int x, int y) { return frame_buffer[y * FRAME_WIDTH + x]; }
    static int frame_count() { return ram(RAM_FRAME_LO) | (ram(RAM_FRAME_HI) << 8); }
};

using Frame = std::vector<uint8_t>;

Frame copy_frame() { return Frame(frame_buffer, frame_buffer + sizeof frame_buffer); }

bool line_uniform(const Frame& f, int y)
{
    for (int x = 1; x < FRAME_WIDTH; x++)
        if (f[y * FRAME_WIDTH + x] != f[y * FRAME_WIDTH])
            return false;
    return true;
}

bool lines_equal(const Frame& a, const Frame& b, int y)
{
    return memcmp(&a[y * FRAME_WIDTH], &b[y * FRAME_WIDTH], FRAME_WIDTH) == 0;
}

// b's line y is a's line y moved left by one pixel (the last pixel is new).
bool line_scrolled_by_one(const Frame& a, const Frame& b, int y)
{
    return memcmp(&b[y * FRAME_WIDTH], &a[y * FRAME_WIDTH + 1], FRAME_WIDTH - 1) == 0;
}

// ------------------------------------------------------------ start-up checks

TEST_F(TestCart, StartupBankChecksPass)
{
    run(10);
    struct Result {
        const char* what;
        int address;
        uint8_t expected;
    };
    const Result results[] = {
        {"checks done", RAM_INIT_DONE, 0xA5},
        {"PRG: both arrangements, wrap, code in every window", RAM_RES_PRG, 0xFF},
        {"CHR: normal and inverted arrangement", RAM_RES_CHR, 0x03},
        {"mirroring: horizontal and vertical", RAM_RES_MIRROR, 0x03},
    };
    for (const Result& r : results)
        EXPECT_EQ(ram(r.address), r.expected) << r.what;

    // The verdicts also stand in the status bar: "OK" at columns 7, 15, 27
    // of name-table row 3 (vertical mirroring: $2000 is nametable_ram 0).
    for (int column : {7, 15, 27}) {
        EXPECT_EQ(ppu.nametable_ram[3 * 32 + column], 'O') << "column " << column;
        EXPECT_EQ(ppu.nametable_ram[3 * 32 + column + 1], 'K') << "column " << column;
    }
    // Running state after the checks: PRG arrangement 0 with the fixed
    // banks, the playfield's vertical mirroring.
    EXPECT_EQ(mmc3.mirroring, 0);
    EXPECT_EQ(mmc3.prg_windows[2], image.data + 16 + 14 * 8192);
    EXPECT_EQ(mmc3.prg_windows[3], image.data + 16 + 15 * 8192);
}

// ------------------------------------------------------------ scanline IRQ split

TEST_F(TestCart, IrqSplitHoldsStatusBarAndPanelStill)
{
    run(100);
    Frame a = copy_frame();
    int scroll_a = ram(RAM_SCROLL_X) | (ram(RAM_SCROLL_X + 1) << 8);
    run(1);
    Frame b = copy_frame();
    int scroll_b = ram(RAM_SCROLL_X) | (ram(RAM_SCROLL_X + 1) << 8);

    EXPECT_EQ(ram(RAM_IRQ_COUNT_LAST), 2) << "two scanline IRQs per frame";
    EXPECT_EQ(scroll_b, (scroll_a + 1) & 0x1FF);
    // The picture used the scroll that the first split wrote; the NMI at
    // the frame's vertical blank has already advanced it for the next one.
    int split_b = ram(RAM_SPLIT_X) | (ram(RAM_SPLIT_X + 1) << 8);
    EXPECT_EQ((split_b + 1) & 0x1FF, scroll_b);

    // The lines next to both splits have detail, so an off-by-one split shows.
    for (int y : {PLAYFIELD_TOP - 1, (int)PLAYFIELD_TOP, PANEL_TOP - 1, (int)PANEL_TOP})
        EXPECT_FALSE(line_uniform(b, y)) << "line " << y;

    // Status bar: lines 8-47 do not move.
    for (int y = 8; y < PLAYFIELD_TOP; y++)
        EXPECT_TRUE(lines_equal(a, b, y)) << "status bar line " << y;

    // Playfield: every line 48-167 moved one pixel left, apart from the
    // lines the quill covers (sprites do not scroll).
    int quill_top = ram(RAM_QUILL_Y) + 1;
    for (int y = PLAYFIELD_TOP; y < PANEL_TOP; y++) {
        if (y >= quill_top && y < quill_top + 16)
            continue;
        EXPECT_TRUE(line_scrolled_by_one(a, b, y)) << "playfield line " << y;
    }

    // Panel: its frame line and its labels do not move.
    for (int y = PANEL_TOP; y < NOTE_TOP; y++)
        EXPECT_TRUE(lines_equal(a, b, y)) << "panel line " << y;
    for (int y = NOTE_TOP + 8; y < BOX_LINE - 3; y++)
        EXPECT_TRUE(lines_equal(a, b, y)) << "panel line " << y;
}

TEST_F(TestCart, PanelIsDrawnThroughInvertedChr)
{
    // The panel's background comes from $1000 and its 8x8 sprites from
    // $0000 with bank_select bit 7 set: the labels are white text on the
    // panel colour, never the backdrop that empty pattern data would show.
    run(30);
    int text = 0;
    for (int y = NOTE_TOP + 8; y < NOTE_TOP + 16; y++)
        for (int x = 8; x < 248; x++) {
            ASSERT_NE(pixel(x, y), COLOUR_SKY) << "x " << x << " line " << y;
            text += pixel(x, y) == COLOUR_TEXT;
        }
    EXPECT_GT(text, 100);
}

// ------------------------------------------------------------ sprites

TEST_F(TestCart, Sprite0HitAndOverflowSeenEveryFrame)
{
    run(20);
    int hits = ram(RAM_HIT_COUNT), overflows = ram(RAM_OVF_COUNT), frames = frame_count();
    run(40);
    int polled = frame_count() - frames;
    EXPECT_EQ(polled, 40);
    EXPECT_EQ((ram(RAM_HIT_COUNT) - hits) & 0xFF, polled);
    EXPECT_EQ((ram(RAM_OVF_COUNT) - overflows) & 0xFF, polled);
    EXPECT_EQ(ram(RAM_HIT_LAST), 1);
    EXPECT_EQ(ram(RAM_OVF_LAST), 1);
    EXPECT_EQ(ram(RAM_HIT_PHASE), 0) << "the hit (line 16) comes before the first split";
    EXPECT_EQ(ram(RAM_OVF_PHASE), 2) << "the overflow (line 176) comes after the second split";
}

TEST_F(TestCart, NineNotesOnALineShowEight)
{
    // Two note shapes of 22 and 29 pixels: eight notes give 176 or 232
    // note-coloured pixels on lines 176-183, nine would give 198 or 261.
    for (int frames : {30, 16}) {
        run(frames);
        int lit = 0;
        for (int y = NOTE_TOP; y < NOTE_TOP + 8; y++)
            for (int x = 0; x < FRAME_WIDTH; x++)
                lit += pixel(x, y) == COLOUR_NOTE;
        EXPECT_TRUE(lit == 8 * 22 || lit == 8 * 29) << lit << " note pixels";
    }
}

// ------------------------------------------------------------ controller

TEST_F(TestCart, PadMovesTheQuill)
{
    struct Case {
        const char* name;
        uint8_t pad;
        int frames;
        int dx, dy;
    };
    const Case cases[] = {
        {"right", 1 << PadRight, 40, 40, 0},
        {"left", 1 << PadLeft, 30, -30, 0},
        {"down", 1 << PadDown, 20, 0, 20},
        {"up", 1 << PadUp, 25, 0, -25},
        {"right and down", (1 << PadRight) | (1 << PadDown), 10, 10, 10},
        {"buttons only", (1 << PadA) | (1 << PadB) | (1 << PadSelect) | (1 << PadStart), 10, 0, 0},
        {"up stops at the playfield's top", 1 << PadUp, 80, 0, 47 - QUILL_START_Y},
        {"right stops at 232", 1 << PadRight, 150, 232 - QUILL_START_X, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(boot());
        run(10);
        ASSERT_EQ(ram(RAM_QUILL_X), QUILL_START_X);
        ASSERT_EQ(ram(RAM_QUILL_Y), QUILL_START_Y);
        run(c.frames, c.pad);
        run(3);
        EXPECT_EQ(ram(RAM_QUILL_X) - QUILL_START_X, c.dx);
        EXPECT_EQ(ram(RAM_QUILL_Y) - QUILL_START_Y, c.dy);
        // The quill's sprites stand where the cartridge says.
        EXPECT_EQ(ppu.oam[4], ram(RAM_QUILL_Y));
        EXPECT_EQ(ppu.oam[7], ram(RAM_QUILL_X));
    }
}

TEST_F(TestCart, EachButtonLightsItsBox)
{
    // Box i (button bit i) spans columns 4 + 3i and 5 + 3i of row 24.
    run(10);
    for (int held = -1; held < 8; held++) {
        uint8_t pad = held < 0 ? 0xFF : (uint8_t)(1 << held);
        SCOPED_TRACE(held < 0 ? std::string("all buttons") : "button bit " + std::to_string(held));
        run(4, pad);
        EXPECT_EQ(ram(RAM_PAD), pad);
        // The panel shows the pad read two frames earlier, so keep holding.
        run(2, pad);
        for (int i = 0; i < 8; i++) {
            int x = (4 + 3 * i) * 8 + 8;
            bool lit = (pad >> i) & 1;
            EXPECT_EQ(pixel(x, BOX_LINE), lit ? COLOUR_TEXT : COLOUR_PANEL) << "box " << i;
        }
        run(3);
    }
    // Released: every box is dark again.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(pixel((4 + 3 * i) * 8 + 8, BOX_LINE), COLOUR_PANEL) << "box " << i;
}

// ------------------------------------------------------------ sound

TEST_F(TestCart, TunePlaysOnAllFiveChannels)
{
    // From a frame on which row 0 has just played, watch 448 frames: one
    // whole pass of 64 rows of 7 frames.
    run(10);
    while (ram(RAM_MUSIC_ROW) != 1)
        run(1);
    const int counters[] = {RAM_CNT_PULSE1, RAM_CNT_PULSE2, RAM_CNT_TRI, RAM_CNT_NOISE,
                            RAM_CNT_DMC, RAM_CNT_SLIDE};
    uint8_t before[6];
    for (int i = 0; i < 6; i++)
        before[i] = ram(counters[i]);

    bool audible[5] = {};
    int pulse1_swept = 0, pulse2_swept = 0;
    int previous_period[2] = {apu.pulse[0].period, apu.pulse[1].period};
    uint8_t previous_count[2] = {ram(RAM_CNT_PULSE1), ram(RAM_CNT_PULSE2)};
    int triangle_step = apu.triangle.step, dmc_level = apu.dmc.level;
    size_t start = samples.size();
    for (int frame = 0; frame < 64 * 7; frame++) {
        run(1);
        audible[0] |= apu_pulse_output(&apu.pulse[0]) != 0;
        audible[1] |= apu_pulse_output(&apu.pulse[1]) != 0;
        audible[2] |= apu.triangle.step != triangle_step;
        audible[3] |= apu_noise_output(&apu.noise) != 0;
        audible[4] |= apu.dmc.level != dmc_level;
        triangle_step = apu.triangle.step;
        dmc_level = apu.dmc.level;
        // A period that changes while no new note was written is the sweep.
        for (int p = 0; p < 2; p++) {
            uint8_t count = ram(p == 0 ? RAM_CNT_PULSE1 : RAM_CNT_PULSE2);
            if (count == previous_count[p] && apu.pulse[p].period != previous_period[p]) {
                if (p == 0) {
                    EXPECT_LT(apu.pulse[0].period, previous_period[0]) << "pulse 1 slides upwards";
                    pulse1_swept++;
                } else {
                    EXPECT_GT(apu.pulse[1].period, previous_period[1]) << "pulse 2 droops";
                    pulse2_swept++;
                }
            }
            previous_count[p] = count;
            previous_period[p] = apu.pulse[p].period;
        }
    }
    EXPECT_EQ(ram(RAM_MUSIC_ROW), 1) << "one whole pass";
    EXPECT_EQ(ram(RAM_SND_ENABLED), 0x1F) << "all five channels enabled";

    // Notes started in one pass: 36 melody notes (one of them swept), an
    // arpeggio note on every row, 40 bass notes, a drum on every row, 16 kicks.
    const int expected[6] = {36, 64, 40, 64, 16, 1};
    const char* names[6] = {"pulse 1", "pulse 2", "triangle", "noise", "DMC", "pulse 1 slides"};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ((ram(counters[i]) - before[i]) & 0xFF, expected[i]) << names[i];
    const char* channel[5] = {"pulse 1", "pulse 2", "triangle", "noise", "DMC"};
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(audible[i]) << channel[i] << " never sounded";
    EXPECT_GT(pulse1_swept, 0);
    EXPECT_GT(pulse2_swept, 10);

    // The stream itself: 448 frames of 29,780.5 cycles on average, at
    // 44,100 stereo pairs per 1,789,773 cycles, equal left and right, with
    // real energy in it.
    size_t values = samples.size() - start;
    EXPECT_NEAR((double)values, 448 * 29780.5 * 44100.0 / 1789773.0 * 2, 4.0);
    double energy = 0;
    int unequal = 0;
    for (size_t i = start; i + 1 < samples.size(); i += 2) {
        unequal += samples[i] != samples[i + 1];
        energy += (double)samples[i] * samples[i];
    }
    EXPECT_EQ(unequal, 0);
    double rms = sqrt(energy / (double)(values / 2));
    EXPECT_GT(rms, 2000.0);
    EXPECT_LT(rms, 20000.0);
}

// ------------------------------------------------------------ manifest

struct HashCase {
    const char* name;
    int frames;          // frames run in all
    int pad_from, pad_to; // pad held for frames [from, to)
    uint8_t pad;
    uint32_t frame_hash; // FNV-1a of frame_buffer after the last frame
    uint32_t sound_hash; // FNV-1a of every sample value read
};

const HashCase hash_cases[] = {
    {"idle 120 frames", 120, 0, 0, 0x00, 0x94250855u, 0xA95FA675u},
    {"right held 30-70", 90, 30, 70, 0x80, 0x89518067u, 0xBDB3E0FDu},
    {"every button from frame 20", 64, 20, 64, 0xFF, 0x4823EE1Du, 0xA61D8B51u},
    {"one pass of the tune", 470, 0, 0, 0x00, 0xF14BC0A7u, 0xB170A52Du},
};

TEST_F(TestCart, FrameAndSoundHashes)
{
    for (const HashCase& c : hash_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(boot());
        for (int f = 0; f < c.frames; f++)
            run(1, f >= c.pad_from && f < c.pad_to ? c.pad : 0);
        uint32_t frame_hash = romrun_frame_hash();
        uint32_t sound_hash = test_fnv1a32(samples.data(), samples.size() * sizeof samples[0]);
        if (recording()) {
            printf("    {\"%s\", %d, %d, %d, 0x%02X, 0x%08Xu, 0x%08Xu},\n", c.name, c.frames,
                   c.pad_from, c.pad_to, c.pad, frame_hash, sound_hash);
            continue;
        }
        EXPECT_EQ(frame_hash, c.frame_hash);
        EXPECT_EQ(sound_hash, c.sound_hash);
    }
}

} // namespace
