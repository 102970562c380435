// Sound output and pacing of the main loop: the master volume applied to each
// frame's samples, and the two ways the loop decides when the next frame is
// due (by the amount of sound still queued, or by a timer without a device).
#pragma once
#include <stdint.h>

// Master volume as a factor (volume setting / 100), initially 1.0.
extern float volume_factor;

void audio_set_volume_factor(float factor);

// Multiplies each of the n values by factor in single precision, truncating
// toward zero and clamping to -32768..32767. Factor exactly 1.0 leaves them.
void audio_scale_samples(int16_t* samples, int n, float factor);

// Queued-sound pacing, given the bytes still queued on the device.
enum AudioPace {
    AudioPaceRun = 0,  // run a frame now
    AudioPaceWait = 1, // enough queued: sleep and look again
    AudioPaceDrop = 2  // far too much queued: clear it, then sleep
};
enum {
    AUDIO_QUEUE_DROP_BYTES = 23520, // 133.3 ms of 16-bit stereo at 44,100 Hz
    AUDIO_QUEUE_WAIT_BYTES = 8819   // just under 50 ms
};
int audio_pace_by_queue(uint32_t queued_bytes);

// Timer pacing without a sound device: one NTSC frame every
// 16.639267339780496 ms of SDL's tick clock.
extern const double AUDIO_FRAME_MS;

// Given the current tick time and the next frame's deadline: 0 when the
// frame is not due yet; 1 when it is, with the deadline moved one frame on
// (or to now after falling more than 100 ms behind, so that a stall is not
// followed by a burst of frames).
int audio_pace_by_timer(double now, double* deadline);
