// The setup program's music: the tune's parser, the synthesiser's voices and
// levels, the audio callback and the rendering to a file.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files.h"
#include "hash.h"
#include "music.h"
#include "setup.h"

namespace fs = std::filesystem;

namespace {

// Every test starts from the program-start state with the built-in tune
// parsed and the music switched on, and leaves it so.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore()
    {
        music_on = 1;
        music_parse_song();
        music_reset_synth();
    }
};

// Renders frames in chunks; the last frame's output, when asked for, lands
// in *last.
void render_frames(int64_t frames, float* last = nullptr)
{
    std::vector<float> buffer(2 * 4096);
    while (frames > 0) {
        int n = frames < 4096 ? (int)frames : 4096;
        music_render(buffer.data(), n);
        frames -= n;
        if (frames == 0 && last)
            *last = buffer[2 * (n - 1)];
    }
}

float render_one()
{
    float frame[2];
    music_render(frame, 1);
    return frame[0];
}

double note_hz(int note)
{
    return 440.0 * pow(2.0, (note - 69) / 12.0);
}

// A song for the parser and the voice tests: the given chords, bar 1's
// melody line and drum pattern 0 for every bar named in the map.
SongData small_song(const char* chords, const char* line, const char* pattern,
                    const char* map)
{
    SongData song = {};
    song.title = "test";
    song.tempo = 150;
    song.bars = 16;
    song.chords = chords;
    song.melody_lines[0] = line;
    song.drum_patterns[0] = pattern;
    song.drum_patterns[1] = "s s s s s s s s s s s s s s s s";
    song.bar_patterns = map;
    return song;
}

} // namespace

// ---- parsing ----

TEST_F(MusicTest, ParsesBuiltinSongConstantsChordsAndDrums)
{
    EXPECT_EQ(song_steps.samples_per_step, 4410);
    EXPECT_EQ(song_steps.step_count, 256);
    EXPECT_EQ(song_steps.samples_per_step, 44100 * 60 / (builtin_song.tempo * 4));
    EXPECT_EQ(song_steps.step_count, builtin_song.bars * 16);
    EXPECT_STREQ(builtin_song.title, "Sunny Steps");
    EXPECT_STREQ(builtin_song.chords, "C Am F G C Am F C F G Em Am Dm G C G");

    // C Am F G C Am F C F G Em Am Dm G C G
    const int32_t roots[16] = {0, 9, 5, 7, 0, 9, 5, 0, 5, 7, 4, 9, 2, 7, 0, 7};
    const int32_t minors[16] = {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0};
    for (int b = 0; b < 16; b++) {
        EXPECT_EQ(song_steps.chord_root[b], roots[b]) << "bar " << b + 1;
        EXPECT_EQ(song_steps.chord_minor[b], minors[b]) << "bar " << b + 1;
    }

    const char groove[] = "k.h.s.h.k.hks.h.";
    const char fill[] = "k.h.s.h.k.s.ssss";
    for (int b = 0; b < 16; b++) {
        const char* expected = (b == 7 || b == 15) ? fill : groove;
        EXPECT_EQ(std::string(song_steps.drums + 16 * b, 16), expected) << "bar " << b + 1;
    }
    EXPECT_STREQ(builtin_song.drum_patterns[2], "k . . . k . . . k . . . k . . .");
    EXPECT_STREQ(builtin_song.drum_patterns[3], "");
}

TEST_F(MusicTest, BuiltinMelodyLinesFollowTheNotationAndRange)
{
    for (int b = 0; b < 32; b++) {
        const char* line = builtin_song.melody_lines[b];
        if (b >= 16) {
            EXPECT_EQ(line, nullptr) << "slot " << b;
            continue;
        }
        ASSERT_NE(line, nullptr) << "bar " << b + 1;
        // Sixteen tokens of at most seven characters, single spaces.
        int tokens = 0, length = 0;
        for (const char* p = line;; p++) {
            if (*p == ' ' || *p == '\0') {
                EXPECT_GT(length, 0) << "bar " << b + 1;
                EXPECT_LE(length, 7) << "bar " << b + 1;
                tokens++;
                length = 0;
                if (*p == '\0')
                    break;
            } else {
                length++;
            }
        }
        EXPECT_EQ(tokens, 16) << "bar " << b + 1;
        EXPECT_GE(song_steps.melody[16 * b], 0) << "bar " << b + 1 << " starts with a note";
        for (int i = 0; i < 16; i++) {
            int32_t n = song_steps.melody[16 * b + i];
            EXPECT_TRUE(n == -1 || n == -2 || (n >= 72 && n <= 89))
                << "bar " << b + 1 << " step " << i << ": " << n;
        }
    }
    EXPECT_EQ(song_steps.melody[0], 76); // E5
}

TEST_F(MusicTest, ParsesMelodyTokens)
{
    struct Case {
        const char* line;
        int32_t expected[16];
    };
    const Case cases[] = {
        // note numbers, accidentals
        {"C4 A4 C#4 Db4 B#3 Cb4 E10 G9 C-1 F6 C5 - . - . C0",
         {60, 69, 61, 61, 60, 59, 136, 127, 0, 89, 72, -2, -1, -2, -1, 12}},
        // a short line is padded with rests; extra spaces separate nothing
        {"  C5   -  D5", {72, -2, 74, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        // a run longer than seven characters goes on as the next token
        {"C5D5E5F5 G5 Gb4xxxxxA4",
         {72, -1, 79, 66, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        // tokens beyond the sixteenth are ignored
        {"C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 D5 E5",
         {72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 74}},
        // not a note: rests; a note below number 0 is a rest, not a code
        {"x5 H4 c4 Cb-1 C#-2 -- 5", {-1, -1, -1, -1, -1, -2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        // an empty line is all rests
        {"", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SongData song = small_song("C", c.line, "", "");
        SongSteps steps;
        memset(&steps, 0x55, sizeof steps);
        music_parse_song_data(&song, &steps);
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(steps.melody[i], c.expected[i]) << "\"" << c.line << "\" token " << i;
        // the other bars have no line: rests
        for (int i = 16; i < 256; i++)
            ASSERT_EQ(steps.melody[i], -1) << "step " << i;
    }
}

TEST_F(MusicTest, ParsesChordTokens)
{
    SongData song = small_song("C#m  Bb Cb E# Em Fm Ab G#m Dbm B A D xm C", nullptr, "", "");
    SongSteps steps;
    music_parse_song_data(&song, &steps);
    const int32_t roots[16] = {1, 10, 11, 5, 4, 5, 8, 8, 1, 11, 9, 2, 0, 0, 0, 0};
    const int32_t minors[16] = {1, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int b = 0; b < 16; b++) {
        EXPECT_EQ(steps.chord_root[b], roots[b]) << "bar " << b + 1;
        EXPECT_EQ(steps.chord_minor[b], minors[b]) << "bar " << b + 1;
    }
}

TEST_F(MusicTest, ParsesDrumPatternsAndTheBarMap)
{
    struct Case {
        const char* pattern; // pattern 0
        const char* map;
        const char* bar1;    // expected drums of bars 1 and 2
        const char* bar2;
    };
    const Case cases[] = {
        {"k s", "00", "ks..............", "ks.............."},
        {"khskhskhskhskhskhs", "0", "khskhskhskhskhsk", "................"},
        {"k . h .", "10", "ssssssssssssssss", "k.h............."},
        {"k", "9", "................", "................"},  // no such pattern
        {"k", "2", "................", "................"},  // slot without text
        {"k", "", "................", "................"},   // no map
    };
    for (const Case& c : cases) {
        SongData song = small_song("C", nullptr, c.pattern, c.map);
        SongSteps steps;
        memset(&steps, 0x55, sizeof steps);
        music_parse_song_data(&song, &steps);
        EXPECT_EQ(std::string(steps.drums, 16), c.bar1) << c.pattern << " / " << c.map;
        EXPECT_EQ(std::string(steps.drums + 16, 16), c.bar2) << c.pattern << " / " << c.map;
        EXPECT_EQ(std::string(steps.drums + 32, 224), std::string(224, '.'));
    }
}

// ---- rendering ----

TEST_F(MusicTest, FirstFrameStartsEveryVoiceQuietly)
{
    float o = render_one();
    EXPECT_EQ(synth_state.sample_counter, 1);
    EXPECT_EQ(synth_state.melody_note, song_steps.melody[0]);
    EXPECT_FLOAT_EQ(synth_state.melody_env, 0.99993f);
    EXPECT_EQ(synth_state.arp_index, 0);
    EXPECT_EQ(synth_state.bass_note, 36);
    EXPECT_EQ(synth_state.kick_time, 2.2675737e-05f);   // struck, then one frame on
    EXPECT_EQ(synth_state.snare_time, 9.0f + 2.2675737e-05f);
    EXPECT_EQ(synth_state.noise_state, 0x12345u);       // no noise drum sounded
    EXPECT_FLOAT_EQ(synth_state.master_level, 0.2f * 3e-5f);
    EXPECT_NE(o, 0.0f);
    EXPECT_LT(fabsf(o), 1e-5f);
}

TEST_F(MusicTest, CallbackRendersLenOverEightFrames)
{
    struct Case {
        int len;
        int frames;
    };
    const Case cases[] = {{16384, 2048}, {12, 1}, {8, 1}, {7, 0}, {0, 0}, {-16, 0}};
    std::vector<Uint8> stream(16384 + 64);
    for (const Case& c : cases) {
        music_reset_synth();
        memset(stream.data(), 0xA5, stream.size());
        music_audio_callback(nullptr, stream.data(), c.len);
        EXPECT_EQ(synth_state.sample_counter, c.frames) << "len " << c.len;
        // bytes past the rendered frames stay untouched
        for (size_t i = (size_t)c.frames * 8; i < stream.size(); i++)
            ASSERT_EQ(stream[i], 0xA5) << "len " << c.len << " byte " << i;
        if (c.frames > 0) {
            float first[2];
            memcpy(first, stream.data(), sizeof first);
            EXPECT_NE(first[0], 0.0f) << "len " << c.len;
            EXPECT_EQ(first[0], first[1]) << "len " << c.len;
        }
    }
}

TEST_F(MusicTest, RenderOfNoFramesChangesNothing)
{
    render_frames(1000);
    SynthState before = synth_state;
    float out[2] = {7.0f, 7.0f};
    music_render(out, 0);
    music_render(out, -3);
    EXPECT_EQ(memcmp(&before, &synth_state, sizeof before), 0);
    EXPECT_EQ(out[0], 7.0f);
}

TEST_F(MusicTest, SwitchedOffFadesOutWhileTheTuneAdvances)
{
    render_frames(44100);
    float level = synth_state.master_level;
    EXPECT_GT(level, 0.14f); // about 0.2 x (1 - e^-1.32)
    EXPECT_LT(level, 0.16f);

    music_on = 0;
    for (int i = 0; i < 1000; i++) {
        int32_t counter = synth_state.sample_counter;
        render_one();
        EXPECT_EQ(synth_state.sample_counter, counter + 1);
        ASSERT_NEAR(synth_state.master_level, level * (1.0f - 3e-5f), level * 1e-6f) << "frame " << i;
        level = synth_state.master_level;
    }

    // The step position goes on: at every step start the melody and bass
    // follow the tune while nothing is heard.
    float peak = 0.0f;
    std::vector<float> buffer(2 * 4410);
    for (int step = 0; step < 256; step++) {
        int32_t into = synth_state.sample_counter % 4410;
        music_render(buffer.data(), 4410 - into); // to the next step's start
        int32_t pos = synth_state.sample_counter / 4410;
        render_one();
        int32_t n = song_steps.melody[pos];
        if (n >= -1) {
            EXPECT_EQ(synth_state.melody_note, n) << "step " << pos;
        }
        if (pos % 4 == 0) {
            int32_t offset = (pos / 4) % 2 ? 7 : 0;
            EXPECT_EQ(synth_state.bass_note, 36 + song_steps.chord_root[pos / 16] + offset) << "step " << pos;
        }
        if (step >= 128) {
            for (float v : buffer)
                peak = fmaxf(peak, fabsf(v));
        }
    }
    EXPECT_LT(synth_state.master_level, 1e-6f);
    EXPECT_LT(peak, 1e-5f);

    // Switched on again, it fades in where the tune has got to.
    music_on = 1;
    int32_t counter = synth_state.sample_counter;
    render_frames(44100);
    EXPECT_EQ(synth_state.sample_counter, (counter + 44100) % MUSIC_PASS_FRAMES);
    EXPECT_GT(synth_state.master_level, 0.14f);
}

TEST_F(MusicTest, ArpeggioPlaysRootThirdFifthThird)
{
    SongData song = small_song("Em C", nullptr, "", "");
    music_parse_song_data(&song, &song_steps);
    struct Case {
        int step;
        int note;
    };
    const Case cases[] = {
        {0, 64}, {1, 64}, {2, 67}, {4, 71}, {6, 67}, {8, 64}, {10, 67}, {12, 71}, {14, 67},
        {16, 60}, {18, 64}, {20, 67}, {22, 64}, {24, 60}, {26, 64}, {28, 67}, {30, 64},
    };
    for (const Case& c : cases) {
        int64_t start = (int64_t)c.step * 4410 + 1; // the frame after the step began
        render_frames(start - synth_state.sample_counter);
        double before = synth_state.arp_phase;
        render_one();
        double hz = (synth_state.arp_phase - before) * 44100.0;
        EXPECT_NEAR(hz, note_hz(c.note), note_hz(c.note) * 1e-5) << "step " << c.step;
        EXPECT_EQ(synth_state.arp_index, (c.step % 16) / 2) << "step " << c.step;
    }
}

TEST_F(MusicTest, BassFollowsTheChordRoot)
{
    // Bars 1 and 2 of the built-in tune: C, then Am.
    const int32_t expected[32] = {
        36, 36, 48, 48, 43, 43, 48, 48, 36, 36, 48, 48, 43, 43, 48, 48,
        45, 45, 57, 57, 52, 52, 57, 57, 45, 45, 57, 57, 52, 52, 57, 57,
    };
    for (int step = 0; step < 32; step++) {
        render_frames((int64_t)step * 4410 + 1 - synth_state.sample_counter);
        EXPECT_EQ(synth_state.bass_note, expected[step]) << "step " << step;
        if (step % 2 == 0) {
            EXPECT_FLOAT_EQ(synth_state.bass_env, 0.99995f) << "step " << step;
        }
    }
}

TEST_F(MusicTest, MelodyHoldsAndRests)
{
    SongData song = small_song("C", "C5 - . - D5 - - . E5", "", "");
    music_parse_song_data(&song, &song_steps);
    struct Case {
        int step;
        int32_t note;
        int fresh; // envelope restarted at this step
    };
    const Case cases[] = {
        {0, 72, 1}, {1, 72, 0}, {2, -1, 0}, {3, -1, 0}, {4, 74, 1},
        {5, 74, 0}, {6, 74, 0}, {7, -1, 0}, {8, 76, 1}, {9, -1, 0},
    };
    for (const Case& c : cases) {
        render_frames((int64_t)c.step * 4410 - synth_state.sample_counter);
        float env = synth_state.melody_env;
        double phase = synth_state.melody_phase;
        render_one();
        EXPECT_EQ(synth_state.melody_note, c.note) << "step " << c.step;
        if (c.note < 0) {
            EXPECT_EQ(synth_state.melody_env, env) << "step " << c.step;     // silent: no decay
            EXPECT_EQ(synth_state.melody_phase, phase) << "step " << c.step; // nor phase
        } else if (c.fresh) {
            EXPECT_EQ(synth_state.melody_env, 0.99993f) << "step " << c.step;
        } else {
            EXPECT_EQ(synth_state.melody_env, env * 0.99993f) << "step " << c.step;
            EXPECT_LT(synth_state.melody_env, 0.75f) << "step " << c.step; // decayed over the hold
        }
    }
}

TEST_F(MusicTest, FullPassIsEqualInBothChannelsAndNeverClamps)
{
    synth_state.master_level = 0.2f;
    std::vector<float> buffer(2 * 4096);
    float peak = 0.0f;
    double energy = 0.0;
    int64_t frames = 0;
    while (frames < MUSIC_PASS_FRAMES) {
        int n = (int)std::min<int64_t>(4096, MUSIC_PASS_FRAMES - frames);
        music_render(buffer.data(), n);
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(buffer[2 * i], buffer[2 * i + 1]) << "frame " << frames + i;
            ASSERT_TRUE(std::isfinite(buffer[2 * i])) << "frame " << frames + i;
            peak = fmaxf(peak, fabsf(buffer[2 * i]));
            energy += (double)buffer[2 * i] * buffer[2 * i];
        }
        frames += n;
    }
    EXPECT_LT(peak, 0.45f);
    EXPECT_GT(peak, 0.2f);
    double rms = sqrt(energy / MUSIC_PASS_FRAMES);
    EXPECT_GT(rms, 0.03);
    EXPECT_EQ(synth_state.sample_counter, 0); // wrapped after one pass
    render_one();
    EXPECT_EQ(synth_state.sample_counter, 1);
    EXPECT_EQ(synth_state.melody_note, song_steps.melody[0]);
}

// The first pass from program start, bit for bit: any change in the
// arithmetic (order, precision, library functions) shows here.
TEST_F(MusicTest, FirstPassMatchesGoldenHash)
{
    std::vector<float> buffer(2 * 4410);
    uint64_t hash = TEST_FNV1A64_START;
    for (int step = 0; step < 256; step++) {
        music_render(buffer.data(), 4410);
        hash = test_fnv1a64(buffer.data(), buffer.size() * sizeof(float), hash);
    }
    EXPECT_EQ(hash, 0x5e57a6a2ca62b9ddull) << std::hex << "0x" << hash;
}

// ---- the music file ----

TEST_F(MusicTest, FileHoldsOneMinuteAtFullLevel)
{
    ScratchDir dir; // of this run alone
    const fs::path file = fs::u8path(dir.file("tune.raw"));
    music_render_to_file(file.u8string().c_str());
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 21168128u);

    // The same frames as rendering from the start at level 0.2.
    music_reset_synth();
    synth_state.master_level = 0.2f;
    std::ifstream in(file, std::ios::binary);
    std::vector<float> expected(2 * 4096), got(2 * 4096);
    for (int chunk = 0; chunk < 646; chunk++) {
        music_render(expected.data(), 4096);
        in.read((char*)got.data(), (std::streamsize)(got.size() * sizeof(float)));
        ASSERT_TRUE(in.good()) << "chunk " << chunk;
        ASSERT_EQ(memcmp(expected.data(), got.data(), got.size() * sizeof(float)), 0) << "chunk " << chunk;
        if (chunk == 0) {
            // Not faded in: the first kick is heard at once.
            float first = 0.0f;
            for (int i = 0; i < 64; i++)
                first = fmaxf(first, fabsf(got[2 * i]));
            EXPECT_GT(first, 0.05f);
        }
    }
}

TEST_F(MusicTest, FileThatCannotBeCreatedWritesNothing)
{
    ScratchDir dir;
    const fs::path missing = fs::u8path(dir.file("no-such-folder"));
    const fs::path file = missing / "tune.raw";
    music_render_to_file(file.u8string().c_str());
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(fs::exists(file));
    music_render_to_file("");
    EXPECT_EQ(synth_state.sample_counter, 0);
}
