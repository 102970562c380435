// Sound mixer, resampler and sample queue.
//
// Every sound cycle the five channel outputs are mixed through two lookup
// tables (the usual approximation of the 2A03's non-linear mixer, in single
// precision); the mix values of the cycles that make up one 44,100 Hz output
// sample are averaged, passed through a one-pole high-pass and a one-pole
// low-pass filter, scaled, clamped and appended twice (left, right) to
// sample_queue, which the shell empties with apu_read_samples after every
// frame.
//
// Batched mixing: every mix value is a float in [0, 1) whose last bit is worth
// 2^-31 or more (the smallest non-zero table entry, tnd_table[1], lies in
// [2^-8, 2^-7)), and an output sample sums at most 41 of them. Such sums need
// at most 37 significant bits, so every partial sum in double precision is
// exact: adding v n times gives exactly mix_sum + v * n. resample_phase only
// ever holds whole numbers below 2^22, so its steps are exact too.
#include "core_internal.h"

#include <string.h>

SampleQueue sample_queue;

enum { SAMPLE_QUEUE_SIZE = 16384 };

static const double CPU_RATE = 1789773.0;  // sound cycles per second
static const double OUTPUT_RATE = 44100.0; // output samples per second

void apu_mixer_build()
{
    MixerTables* m = &apu.mixer;
    m->pulse_table[0] = 0.0f;
    for (int n = 1; n < 31; n++)
        m->pulse_table[n] = 95.52f / (8128.0f / (float)n + 100.0f);
    m->tnd_table[0] = 0.0f;
    for (int n = 1; n < 203; n++)
        m->tnd_table[n] = 163.67f / (24329.0f / (float)n + 100.0f);
    m->built = 1;
}

float apu_mix_value()
{
    int p = apu_pulse_output(&apu.pulse[0]) + apu_pulse_output(&apu.pulse[1]);
    int t = 3 * apu_triangle_output(&apu.triangle) + 2 * apu_noise_output(&apu.noise) + apu.dmc.level;
    return apu.mixer.tnd_table[t] + apu.mixer.pulse_table[p];
}

// During silence the filters decay into subnormal doubles, where every
// operation is very slow on common processors, and then settle on a fixed
// point: a state that the next output step with the same input leaves
// exactly as it is. The last step that did so is remembered (a cache,
// checked bit for bit against the live state and input), and while it
// applies its result is reused instead of worked out again: the same state,
// the same sample.
struct FilterRepeat {
    int32_t valid;         // the step below left the filters unchanged
    uint64_t x, prev_in, high, low; // its input and the filter state, as bits
    int16_t sample;        // the value it gave
};
static FilterRepeat apu_filter_repeat;

static inline uint64_t apu_double_bits(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    return bits;
}

static void apu_mix_queue(int32_t s)
{
    if (sample_queue.count > SAMPLE_QUEUE_SIZE - 3)
        return; // full: the newest pair is dropped, the filters have moved on
    sample_queue.values[sample_queue.count] = (int16_t)s;
    sample_queue.values[sample_queue.count + 1] = (int16_t)s;
    sample_queue.count += 2;
}

void apu_mix_output(double x)
{
    FilterRepeat* r = &apu_filter_repeat;
    const uint64_t x_bits = apu_double_bits(x);
    const uint64_t prev_bits = apu_double_bits(apu.highpass_prev_in);
    const uint64_t high_bits = apu_double_bits(apu.highpass_out);
    const uint64_t low_bits = apu_double_bits(apu.lowpass_out);
    if (r->valid && x_bits == r->x && prev_bits == r->prev_in && high_bits == r->high && low_bits == r->low) {
        apu_mix_queue(r->sample);
        return;
    }

    double h = x - apu.highpass_prev_in + 0.996 * apu.highpass_out;
    apu.highpass_prev_in = x;
    apu.highpass_out = h;
    apu.lowpass_out = apu.lowpass_out + (h - apu.lowpass_out) * 0.75;

    double scaled = apu.lowpass_out * 32000.0 * 1.8;
    int32_t s = (int32_t)scaled; // toward zero; |scaled| <= 57,600
    if (s > 32767)
        s = 32767;
    if (s < -32768)
        s = -32768;
    apu_mix_queue(s);

    r->valid = x_bits == prev_bits && apu_double_bits(apu.highpass_out) == high_bits &&
               apu_double_bits(apu.lowpass_out) == low_bits;
    if (r->valid) { // a fixed point: the state before is the state after
        r->x = x_bits;
        r->prev_in = prev_bits;
        r->high = high_bits;
        r->low = low_bits;
        r->sample = (int16_t)s;
    }
}

static void apu_mix_emit()
{
    apu.resample_phase -= CPU_RATE;
    double x = apu.mix_sum / apu.mix_cycles;
    apu.mix_sum = 0.0;
    apu.mix_cycles = 0;
    apu_mix_output(x);
}

void apu_mix_cycle()
{
    if (!apu.mixer.built)
        apu_mixer_build();
    float v = apu_mix_value();
    apu.mix_sum += v;
    apu.mix_cycles += 1;
    apu.resample_phase += OUTPUT_RATE;
    if (apu.resample_phase < CPU_RATE)
        return;
    apu_mix_emit();
}

// The resampler's three values are kept in locals while the run lasts, so
// that one sample's arithmetic need not wait for the last one's stores;
// resample_phase only ever holds whole numbers (below 1,789,773), so it is
// counted exactly as an integer here.
void apu_mix_run(float v, uint64_t n)
{
    const int64_t cpu_rate = (int64_t)CPU_RATE;
    const int64_t output_rate = (int64_t)OUTPUT_RATE;
    int64_t phase = (int64_t)apu.resample_phase;
    double sum = apu.mix_sum;
    int32_t cycles = apu.mix_cycles;
    while (n > 0) {
        int64_t room = cpu_rate - phase; // 1 .. 1,789,773
        if (n < (uint64_t)cpu_rate && (int64_t)n * output_rate < room) { // no sample completes
            sum += (double)v * (double)n; // n <= 40
            cycles += (int32_t)n;
            phase += output_rate * (int64_t)n;
            break;
        }
        // cycles up to and including the one that completes the sample
        uint64_t due = (uint64_t)((room + output_rate - 1) / output_rate);
        sum += (double)v * (double)due; // due <= 41
        cycles += (int32_t)due;
        phase += output_rate * (int64_t)due - cpu_rate;
        double x = sum / cycles;
        sum = 0.0;
        cycles = 0;
        apu_mix_output(x);
        n -= due;
    }
    apu.resample_phase = (double)phase;
    apu.mix_sum = sum;
    apu.mix_cycles = cycles;
}

int apu_read_samples(int16_t* dst, int max)
{
    int n = max < sample_queue.count ? max : sample_queue.count;
    if (n <= 0)
        return 0;
    memcpy(dst, sample_queue.values, (size_t)n * sizeof(int16_t));
    memmove(sample_queue.values, sample_queue.values + n, (size_t)(sample_queue.count - n) * sizeof(int16_t));
    sample_queue.count -= n;
    return n;
}
