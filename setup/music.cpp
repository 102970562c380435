// The setup program's background music: a short tune synthesised sample by
// sample.
//
// The tune is kept as text (a chord per bar, one line of note names per bar,
// drum patterns and a bar-to-pattern map). music_parse_song turns it once
// into per-step tables; music_render then plays the steps at 150 beats per
// minute, four steps a beat, with six voices: a 25 % pulse melody with
// vibrato, a square-wave arpeggio over the bar's chord, a triangle bass, and
// kick, snare and hi-hat drums. Output is 32-bit float stereo at 44,100
// frames per second, left equal to right, scaled by a master level that
// glides towards 0.2 while music_on is 1 and towards 0 while it is 0.
//
// Driven by SDL's audio thread through music_audio_callback (or by the main
// thread in music_render_to_file, where no device exists). The state is
// never reset: the tune loops every 256 steps with every voice carried over,
// and keeps running silently while the music is switched off.
//
// Precision: envelopes, levels, drum times and the frame sum are floats;
// oscillator phases are doubles. A note's frequency is worked out as
// 440 x 2^((k - 69) / 12) with the exponent in float, the power in double
// rounded to float, and the product in float. The melody's phase step
// (vibrato included) is done in double; the arpeggio's, bass's and kick's
// steps in float, then added to their double phases. Wave values taken from
// a phase's fraction are worked out in double and rounded to float. Every
// exponential is computed in double from a float argument and rounded to
// float.
#include "music.h"

#include <math.h>

#include "platform.h"
#include "setup.h"

// ---- the tune ----

const SongData builtin_song = {
    "Sunny Steps",
    150,
    16,
    "C Am F G C Am F C F G Em Am Dm G C G",
    {
        // bars 1-4: C Am F G, the tune climbs and asks
        "E5 - - G5 C6 - B5 - C6 - - - G5 - - -",
        "A5 - - C6 E6 - D6 - C6 - - - A5 - - -",
        "F5 - - A5 C6 - A5 - F6 - - - E6 - D6 -",
        "D6 - - - B5 - G5 - A5 - B5 - D6 - . .",
        // bars 5-8: C Am F C, and answers, coming home to C
        "E5 - - G5 C6 - B5 - C6 - - - E6 - - -",
        "E6 - - D6 C6 - B5 - A5 - - - C6 - - -",
        "F6 - - E6 D6 - C6 - A5 - C6 - F5 - A5 -",
        "G5 - - - E5 - - - C5 - - - . . . .",
        // bars 9-12: F G Em Am, a skipping middle part
        "A5 - C6 - F6 - - - E6 - C6 - A5 - - -",
        "B5 - D6 - G5 - - - B5 - D6 - F6 - - -",
        "E6 - - - B5 - G5 - E5 - G5 - B5 - - -",
        "C6 - - - A5 - E5 - A5 - B5 - C6 - - -",
        // bars 13-16: Dm G C G, the close and the turn back to the start
        "D6 - - F6 E6 - D6 - A5 - - - F5 - - -",
        "G5 - - B5 D6 - B5 - G5 - A5 - B5 - - -",
        "C6 - - E6 D6 - C6 - G5 - E5 - C5 - - -",
        "G5 - - - B5 - D6 - B5 - A5 - G5 - D5 -",
    },
    {
        "k . h . s . h . k . h k s . h .",  // 0: the groove
        "k . h . s . h . k . s . s s s s",  // 1: a fill at the end of a phrase
        "k . . . k . . . k . . . k . . .",  // 2: kick on every beat (unused)
        "",                                 // 3: silence (unused)
    },
    "0000000100000001",
};

SongSteps song_steps;

// The synthesiser's state at program start.
static constexpr SynthState synth_power_on = {
    0,         // sample_counter
    0.0,       // vibrato_phase
    -1,        // melody_note
    0.0f,      // melody_env
    0.0,       // melody_phase
    -1,        // arp_index
    0.0f,      // arp_env
    0.0,       // arp_phase
    -1,        // bass_note
    0.0f,      // bass_env
    0.0,       // bass_phase
    9.0f,      // kick_time
    9.0f,      // snare_time
    9.0f,      // hat_time
    0.0,       // kick_phase
    0x12345u,  // noise_state
    0.0f,      // master_level
};

SynthState synth_state = synth_power_on;

// ---- constant tables ----

// Semitone of the letters A to G above C.
static const int32_t music_letter_semitone[7] = {9, 11, 0, 2, 4, 5, 7};

// Arpeggio degrees for the eight eighth notes of a bar: 0 root, 1 third,
// 2 fifth.
static const int32_t music_arp_pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};

// Bass note above the chord root for each step of a bar; -1: no new note.
static const int32_t music_bass_offsets[16] = {
    0, -1, 12, -1, 7, -1, 12, -1,  // steps 0-7
    0, -1, 12, -1, 7, -1, 12, -1,  // steps 8-15
};

enum { MUSIC_TOKEN_MAX = 7 };

// ---- parsing ----

// The semitone (0-11 above C) of a note letter, or -1 for any other
// character.
static int32_t music_letter(char c)
{
    if (c < 'A' || c > 'G')
        return -1;
    return music_letter_semitone[c - 'A'];
}

// Copies the next token of *text (at most seven characters; a longer run of
// characters continues as the following token) into token and moves *text
// past it. Returns 0 at the end of the text.
static int music_next_token(const char** text, char token[MUSIC_TOKEN_MAX + 1])
{
    const char* p = *text;
    if (!p)
        return 0;
    while (*p == ' ')
        p++;
    int n = 0;
    while (*p && *p != ' ' && n < MUSIC_TOKEN_MAX)
        token[n++] = *p++;
    token[n] = '\0';
    *text = p;
    return n > 0;
}

// The letter at token[*i] and an optional '#' (one up) or 'b' (one down)
// after it, as a semitone (-1 for Cb ... 12 for B#); *i moves past them.
// Below -1 when there is no note letter.
static int32_t music_pitch(const char* token, int* i)
{
    int32_t semitone = music_letter(token[*i]);
    if (semitone < 0)
        return -100;
    (*i)++;
    if (token[*i] == '#') {
        semitone += 1;
        (*i)++;
    } else if (token[*i] == 'b') {
        semitone -= 1;
        (*i)++;
    }
    return semitone;
}

// A melody token's value: a note number, -2 for a hold, -1 for a rest.
// A note token is a letter, an optional '#' or 'b' and a decimal octave;
// anything else is a rest, and so is a note below note number 0 (those
// numbers are the hold and rest codes).
static int32_t music_melody_value(const char* token)
{
    if (token[0] == '-')
        return -2;
    int i = 0;
    int32_t semitone = music_pitch(token, &i);
    if (semitone < -1)
        return -1;
    int32_t sign = 1;
    if (token[i] == '-') {
        sign = -1;
        i++;
    }
    int32_t octave = 0;
    while (token[i] >= '0' && token[i] <= '9')
        octave = octave * 10 + (token[i++] - '0'); // at most six digits
    int32_t note = semitone + 12 * (sign * octave + 1);
    return note >= 0 ? note : -1;
}

void music_parse_song_data(const SongData* song, SongSteps* steps)
{
    steps->samples_per_step = MUSIC_SAMPLES_PER_STEP;
    steps->step_count = MUSIC_STEP_COUNT;
    const char* chords = song->chords;
    const char* map = song->bar_patterns;
    for (int b = 0; b < MUSIC_BARS; b++) {
        // The chord: letter, optional '#' or 'b', optional 'm'.
        char token[MUSIC_TOKEN_MAX + 1];
        int32_t root = 0, minor = 0;
        if (music_next_token(&chords, token)) {
            int i = 0;
            int32_t semitone = music_pitch(token, &i);
            if (semitone < -1) { // no letter: C, with the 'm' test after it
                semitone = 0;
                i = 1;
            }
            minor = token[i] == 'm';
            root = (semitone + 12) % 12;
        }
        steps->chord_root[b] = root;
        steps->chord_minor[b] = minor;

        // The melody: 16 tokens, missing ones are rests.
        const char* line = song->melody_lines[b];
        for (int i = 0; i < MUSIC_STEPS_PER_BAR; i++) {
            int32_t value = -1;
            if (music_next_token(&line, token))
                value = music_melody_value(token);
            steps->melody[b * MUSIC_STEPS_PER_BAR + i] = value;
        }

        // The drums: the bar's pattern, padded with '.'; a missing or
        // unknown pattern number plays no drums.
        const char* pattern = nullptr;
        if (map && *map) {
            int digit = *map++ - '0';
            if (digit >= 0 && digit < MUSIC_DRUM_PATTERNS)
                pattern = song->drum_patterns[digit];
        }
        int n = 0;
        for (const char* p = pattern; p && *p && n < MUSIC_STEPS_PER_BAR; p++)
            if (*p != ' ')
                steps->drums[b * MUSIC_STEPS_PER_BAR + n++] = *p;
        while (n < MUSIC_STEPS_PER_BAR)
            steps->drums[b * MUSIC_STEPS_PER_BAR + n++] = '.';
    }
}

void music_parse_song()
{
    music_parse_song_data(&builtin_song, &song_steps);
}

void music_reset_synth()
{
    synth_state = synth_power_on;
}

// ---- synthesis ----

// 440 x 2^((k - 69) / 12): the exponent in float, the power in double
// rounded to float, the product in float.
static float music_frequency(int32_t note)
{
    float exponent = (float)(note - 69) / 12.0f;
    float power = (float)pow(2.0, (double)exponent);
    return 440.0f * power;
}

static double music_frac(double phase)
{
    return phase - floor(phase);
}

// Triangle from -1 up to 1 and back over one cycle.
static float music_triangle(double phase)
{
    double frac = music_frac(phase);
    return (float)(frac < 0.5 ? 4.0 * frac - 1.0 : 3.0 - 4.0 * frac);
}

// e^x of a float argument, in double, rounded to float.
static float music_exp(float x)
{
    return (float)exp((double)x);
}

// Marsaglia's xorshift32.
static void music_noise_advance(SynthState* st)
{
    uint32_t x = st->noise_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    st->noise_state = x;
}

// Starts what a new step at pos plays.
static void music_begin_step(SynthState* st, int32_t pos)
{
    int32_t n = song_steps.melody[pos];
    if (n >= 0) {
        st->melody_note = n;
        st->melody_env = 1.0f;
    } else if (n == -1) {
        st->melody_note = -1;
    }

    switch (song_steps.drums[pos]) {
    case 'k': st->kick_time = 0.0f; break;
    case 's': st->snare_time = 0.0f; break;
    case 'h': st->hat_time = 0.0f; break;
    default: break;
    }

    int32_t in_bar = pos % MUSIC_STEPS_PER_BAR;
    if (in_bar % 2 == 0) {
        st->arp_env = 1.0f;
        st->arp_index = in_bar / 2;
    }
    int32_t offset = music_bass_offsets[in_bar];
    if (offset >= 0) {
        st->bass_env = 1.0f;
        st->bass_note = offset + song_steps.chord_root[pos / MUSIC_STEPS_PER_BAR] + 36;
    }
}

void music_render(float* out, int frames)
{
    if (frames <= 0)
        return;
    const float m = (float)music_on.load();
    SynthState* st = &synth_state;
    for (int f = 0; f < frames; f++) {
        int32_t pos = (st->sample_counter / MUSIC_SAMPLES_PER_STEP) % MUSIC_STEP_COUNT;
        int32_t bar = pos / MUSIC_STEPS_PER_BAR;
        if (st->sample_counter % MUSIC_SAMPLES_PER_STEP == 0)
            music_begin_step(st, pos);

        st->vibrato_phase += 0.00012471655328798187; // 5.5 Hz
        float s = 0.0f;

        // Melody: 25 % pulse with vibrato.
        if (st->melody_note >= 0) {
            double vibrato = 1.0 + 0.004 * sin(6.283 * st->vibrato_phase);
            st->melody_phase += vibrato * (double)music_frequency(st->melody_note) / 44100.0;
            st->melody_env *= 0.99993f;
            float a = (st->melody_env * 0.65f + 0.35f) * 0.16f;
            if (music_frac(st->melody_phase) < 0.25)
                s += a;
            else
                s -= a;
        }

        // Arpeggio: square wave over root, third and fifth of the bar's chord.
        if (st->arp_index >= 0) {
            int32_t degree = music_arp_pattern[st->arp_index & 7];
            int32_t semitones = 0;
            if (degree == 1)
                semitones = song_steps.chord_minor[bar] ? 3 : 4;
            else if (degree == 2)
                semitones = 7;
            float freq = music_frequency(60 + song_steps.chord_root[bar] + semitones);
            st->arp_phase += (double)(freq / 44100.0f);
            st->arp_env *= 0.99985f;
            float a = st->arp_env * 0.06f;
            if (music_frac(st->arp_phase) < 0.5)
                s += a;
            else
                s -= a;
        }

        // Bass: triangle.
        if (st->bass_note >= 0) {
            st->bass_phase += (double)(music_frequency(st->bass_note) / 44100.0f);
            st->bass_env *= 0.99995f;
            float a = (st->bass_env * 0.5f + 0.5f) * 0.22f;
            s += a * music_triangle(st->bass_phase);
        }

        // Kick: a triangle whose pitch falls from 120 Hz.
        if (st->kick_time < 0.12f) {
            float t = st->kick_time;
            st->kick_phase += (double)(music_exp(-40.0f * t) * 120.0f / 44100.0f);
            float a = 0.3f * music_exp(-30.0f * t);
            s += a * music_triangle(st->kick_phase);
        }

        // Snare: white noise.
        if (st->snare_time < 0.15f) {
            float a = music_exp(-28.0f * st->snare_time) * 0.14f;
            music_noise_advance(st);
            int32_t v = (int32_t)st->noise_state;
            s += (float)v * 4.656612873077393e-10f * a; // 2^-31
        }

        // Hi-hat: noise of random sign.
        if (st->hat_time < 0.04f) {
            float a = music_exp(-90.0f * st->hat_time) * 0.05f;
            float signed_a = (st->noise_state & 1u) ? a : -a;
            music_noise_advance(st);
            if ((int32_t)st->noise_state <= 0)
                signed_a = -signed_a;
            s += signed_a;
        }

        st->kick_time += 2.2675737e-05f;
        st->snare_time += 2.2675737e-05f;
        st->hat_time += 2.2675737e-05f;

        st->master_level += (0.2f * m - st->master_level) * 3e-5f;

        float o = s * st->master_level * 2.2f;
        if (o > 1.0f)
            o = 1.0f;
        else if (o < -1.0f)
            o = -1.0f;
        out[2 * f] = o;
        out[2 * f + 1] = o;

        st->sample_counter++;
        if (st->sample_counter >= MUSIC_PASS_FRAMES)
            st->sample_counter = 0;
    }
}

void SDLCALL music_audio_callback(void* userdata, Uint8* stream, int len)
{
    (void)userdata;
    music_render((float*)(void*)stream, len / 8);
}

void music_render_to_file(const char* path)
{
    enum { CHUNK_FRAMES = 4096, CHUNKS = 646 };
    music_parse_song();
    // The file may be a pipe or a device (SETUP_WAV=/dev/stdout); a failed
    // open or write is told on the error stream.
    FILE* file = path ? platform_fopen_output(path, "wb") : nullptr;
    if (!file)
        return;
    synth_state.master_level = 0.2f;
    float buffer[CHUNK_FRAMES * 2];
    for (int i = 0; i < CHUNKS; i++) {
        music_render(buffer, CHUNK_FRAMES);
        fwrite(buffer, sizeof(float), CHUNK_FRAMES * 2, file);
    }
    platform_close_output(file, path);
}
