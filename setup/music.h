// The setup program's music synthesiser (music.cpp): the four functions the
// program uses, then the records behind them, for the tests.
#pragma once
#include <stdint.h>

#include <SDL.h>

// Parses the built-in tune into song_steps; once, before any rendering.
void music_parse_song();
// Renders frames stereo frames (left, right, 32-bit float) into out.
void music_render(float* out, int frames);
// SDL's audio callback: fills the device's buffer through music_render.
void SDLCALL music_audio_callback(void* userdata, Uint8* stream, int len);
// Writes the first minute of the music to path (SETUP_WAV) as raw stereo
// frames of 32-bit float, without a device. path may name a pipe or a
// device too; a failed open or write is told on the error stream.
void music_render_to_file(const char* path);

enum {
    MUSIC_RATE = 44100,             // frames per second
    MUSIC_SAMPLES_PER_STEP = 4410,  // 44,100 x 60 / (150 beats x 4 steps)
    MUSIC_BARS = 16,
    MUSIC_STEPS_PER_BAR = 16,
    MUSIC_STEP_COUNT = 256,         // one pass of the tune
    MUSIC_PASS_FRAMES = 1128960,    // 256 steps of 4,410 frames, 25.6 seconds
    MUSIC_MELODY_SLOTS = 32,
    MUSIC_DRUM_PATTERNS = 4
};

// A tune as text.
struct SongData {
    const char* title;
    int32_t tempo;                                  // beats per minute, four steps a beat
    int32_t bars;                                   // bars of 16 steps
    const char* chords;                             // one chord token per bar
    const char* melody_lines[MUSIC_MELODY_SLOTS];   // one line of 16 tokens per bar; null = none
    const char* drum_patterns[MUSIC_DRUM_PATTERNS]; // 16 drum characters each
    const char* bar_patterns;                       // the drum pattern of each bar, a digit
};

// A tune parsed into per-step tables.
struct SongSteps {
    int32_t samples_per_step;               // frames per sixteenth note
    int32_t step_count;                     // steps in one pass
    int32_t melody[MUSIC_STEP_COUNT];       // note number, -1 rest, -2 hold
    char drums[MUSIC_STEP_COUNT];           // 'k', 's', 'h' or '.'
    int32_t chord_root[MUSIC_BARS];         // semitone 0-11, C = 0
    int32_t chord_minor[MUSIC_BARS];        // 1 for a minor chord
};

// The synthesiser's running state; only music_render touches it.
struct SynthState {
    int32_t sample_counter;   // frames rendered, modulo MUSIC_PASS_FRAMES
    double vibrato_phase;     // cycles of the 5.5 Hz vibrato
    int32_t melody_note;      // note number, -1 none
    float melody_env;         // 1 at a new note, decaying
    double melody_phase;      // cycles
    int32_t arp_index;        // 0-7 in the arpeggio pattern, -1 none
    float arp_env;
    double arp_phase;
    int32_t bass_note;        // note number, -1 none
    float bass_env;
    double bass_phase;
    float kick_time;          // seconds since the last kick
    float snare_time;         // seconds since the last snare
    float hat_time;           // seconds since the last hi-hat
    double kick_phase;        // cycles
    uint32_t noise_state;     // xorshift32
    float master_level;       // moves towards 0.2 x music_on
};

extern const SongData builtin_song;
extern SongSteps song_steps;
extern SynthState synth_state;

// Parses song into steps (music_parse_song does this for builtin_song).
void music_parse_song_data(const SongData* song, SongSteps* steps);

// For tests: puts synth_state back to its values at program start.
void music_reset_synth();
