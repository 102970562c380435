// Volume scaling and frame pacing for the main loop. The device itself is
// opened by the main function; SDL plays the queued sound on its own thread
// and calls nothing of ours.
#include "audio.h"

float volume_factor = 1.0f;
const double AUDIO_FRAME_MS = 16.639267339780496;

void audio_set_volume_factor(float factor)
{
    volume_factor = factor;
}

void audio_scale_samples(int16_t* samples, int n, float factor)
{
    if (factor == 1.0f)
        return;
    for (int i = 0; i < n; i++) {
        float scaled = (float)samples[i] * factor;
        int32_t v;
        if (scaled >= 32767.0f)
            v = 32767;
        else if (scaled <= -32768.0f)
            v = -32768;
        else
            v = (int32_t)scaled; // truncates toward zero
        samples[i] = (int16_t)v;
    }
}

int audio_pace_by_queue(uint32_t queued_bytes)
{
    if (queued_bytes > AUDIO_QUEUE_DROP_BYTES)
        return AudioPaceDrop;
    if (queued_bytes > AUDIO_QUEUE_WAIT_BYTES)
        return AudioPaceWait;
    return AudioPaceRun;
}

int audio_pace_by_timer(double now, double* deadline)
{
    if (now < *deadline)
        return 0;
    *deadline += AUDIO_FRAME_MS;
    if (now - *deadline > 100.0)
        *deadline = now;
    return 1;
}
