// Sound unit: the 2A03's two pulse channels, triangle, noise and delta
// modulation channel (DMC), the frame sequencer that clocks their envelopes,
// linear counter, length counters and sweeps, and the sound registers
// $4000-$4013, $4015 and $4017 (NTSC timing).
//
// Driven lazily: apu_catch_up brings apu_cycles (one per CPU cycle) up to the
// CPU's cycle counter, from the frame runner and from the bus before every
// sound register access. Two ways of doing that give identical results:
//
//  - the reference path calls apu_step once per cycle;
//  - the batched path (the default) advances all counters arithmetically over
//    stretches of cycles during which no channel output changes, and hands
//    the mixer the constant mix value once per stretch.
//
// apu_reference_stepping selects the reference path (tests, benchmarks).
//
// Not modelled: the CPU stall of DMC fetches, the few cycles of delay of a
// $4017 write, and open-bus bits of the status read.
#include "core_internal.h"

ApuState apu;
int32_t apu_reference_stepping;

// ---------------------------------------------------------------- tables

// Length-counter loads, indexed by bits 3-7 of $4003/$4007/$400B/$400F.
const uint8_t length_table[32] = {
    10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14, // 0x00-0x0F
    12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30, // 0x10-0x1F
};

// Pulse waveforms, [duty][step]; step counts downwards.
const uint8_t duty_table[4][8] = {
    {0, 1, 0, 0, 0, 0, 0, 0}, // 12.5 %
    {0, 1, 1, 0, 0, 0, 0, 0}, // 25 %
    {0, 1, 1, 1, 1, 0, 0, 0}, // 50 %
    {1, 0, 0, 1, 1, 1, 1, 1}, // 25 % negated
};

// Timer reloads until a pulse's waveform next changes level, [duty][step]
// (derived from duty_table, step counting downwards).
static const uint8_t duty_run[4][8] = {
    {7, 1, 1, 2, 3, 4, 5, 6},
    {6, 1, 2, 1, 2, 3, 4, 5},
    {4, 1, 2, 3, 4, 1, 2, 3},
    {6, 1, 2, 1, 2, 3, 4, 5},
};

const uint8_t triangle_sequence[32] = {
    15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0,
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
};

// Noise timer periods, $400E bits 0-3.
const uint16_t noise_periods[16] = {
    4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068,
};

// DMC output-unit periods in CPU cycles, $4010 bits 0-3.
const uint16_t dmc_rates[16] = {
    428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54,
};

static const uint64_t APU_NEVER = ~(uint64_t)0;

// ---------------------------------------------------------------- power-on

void apu_power_on()
{
    apu.pulse[0].negate_adjust = 1; // pulse 1's negated sweep lowers one further
    apu.pulse[1].negate_adjust = 0;
    apu.noise.lfsr = 1;
    apu.dmc.rate = 428;
    apu.dmc.bits = 8;
    apu.dmc.silence = 1;
}

// ---------------------------------------------------------------- outputs

static int32_t apu_sweep_target(const PulseChannel* p)
{
    int32_t change = p->period >> p->sweep_shift;
    return p->sweep_negate ? p->period - change - p->negate_adjust : p->period + change;
}

// The pulse's level when its duty step is high, or 0 while it is gated off
// (length 0, period below 8, or a sweep target beyond 11 bits).
static int32_t apu_pulse_gain(const PulseChannel* p)
{
    if (p->length == 0 || p->period <= 7 || apu_sweep_target(p) > 0x7FF)
        return 0;
    return p->constant_volume ? p->volume : p->env_decay;
}

int apu_pulse_output(const PulseChannel* p)
{
    if (!duty_table[p->duty][p->step])
        return 0;
    return apu_pulse_gain(p);
}

static int32_t apu_noise_gain(const NoiseChannel* n)
{
    if (n->length == 0)
        return 0;
    return n->constant_volume ? n->volume : n->env_decay;
}

int apu_noise_output(const NoiseChannel* n)
{
    if (n->lfsr & 1)
        return 0;
    return apu_noise_gain(n);
}

int apu_triangle_output(const TriangleChannel* t)
{
    return triangle_sequence[t->step];
}

// ---------------------------------------------------------------- sequencer clocks

static void apu_envelope_clock(int32_t* start, int32_t* divider, int32_t* decay, int32_t volume, int32_t loop)
{
    if (*start) {
        *start = 0;
        *decay = 15;
        *divider = volume;
    } else if (*divider != 0) {
        *divider -= 1;
    } else {
        *divider = volume;
        if (*decay != 0)
            *decay -= 1;
        else if (loop)
            *decay = 15;
    }
}

void apu_quarter_frame()
{
    for (int i = 0; i < 2; i++) {
        PulseChannel* p = &apu.pulse[i];
        apu_envelope_clock(&p->env_start, &p->env_divider, &p->env_decay, p->volume, p->halt);
    }
    NoiseChannel* n = &apu.noise;
    apu_envelope_clock(&n->env_start, &n->env_divider, &n->env_decay, n->volume, n->halt);

    TriangleChannel* t = &apu.triangle;
    if (t->linear_reload_flag)
        t->linear = t->linear_reload;
    else if (t->linear != 0)
        t->linear -= 1;
    if (t->control == 0)
        t->linear_reload_flag = 0;
}

static void apu_length_clock(int32_t* length, int32_t halt)
{
    if (halt == 0 && *length != 0)
        *length -= 1;
}

static void apu_sweep_clock(PulseChannel* p)
{
    int32_t target = apu_sweep_target(p); // from the period before this clock
    if (p->sweep_divider == 0) {
        if (p->sweep_enabled && p->sweep_shift != 0 && p->period > 7 && target <= 0x7FF)
            p->period = target;
        p->sweep_divider = p->sweep_period;
        p->sweep_reload = 0;
    } else if (p->sweep_reload) {
        p->sweep_divider = p->sweep_period;
        p->sweep_reload = 0;
    } else {
        p->sweep_divider -= 1;
    }
}

void apu_half_frame()
{
    apu_length_clock(&apu.pulse[0].length, apu.pulse[0].halt);
    apu_sweep_clock(&apu.pulse[0]);
    apu_length_clock(&apu.pulse[1].length, apu.pulse[1].halt);
    apu_sweep_clock(&apu.pulse[1]);
    apu_length_clock(&apu.triangle.length, apu.triangle.control);
    apu_length_clock(&apu.noise.length, apu.noise.halt);
}

// Acts on the sequencer's cycle value just reached.
static void apu_frame_event()
{
    FrameSequencer* f = &apu.frame;
    int32_t last = f->five_step ? FRAME_LAST_5STEP : FRAME_LAST_4STEP;
    if (f->cycle == FRAME_QUARTER_1 || f->cycle == FRAME_QUARTER_3) {
        apu_quarter_frame();
    } else if (f->cycle == FRAME_HALF_1 || f->cycle == last) {
        apu_quarter_frame();
        apu_half_frame();
        if (f->cycle == FRAME_LAST_4STEP && !f->five_step && !f->irq_inhibit)
            f->irq_flag = 1;
    } else if (f->cycle > last) {
        f->cycle = 0;
    }
}

// The next cycle value above the current one at which apu_frame_event acts
// (the last entry is the wrap back to 0).
static int32_t apu_frame_next_event()
{
    const FrameSequencer* f = &apu.frame;
    int32_t last = f->five_step ? FRAME_LAST_5STEP : FRAME_LAST_4STEP;
    if (f->cycle < FRAME_QUARTER_1)
        return FRAME_QUARTER_1;
    if (f->cycle < FRAME_HALF_1)
        return FRAME_HALF_1;
    if (f->cycle < FRAME_QUARTER_3)
        return FRAME_QUARTER_3;
    if (f->cycle < last)
        return last;
    return f->cycle + 1; // above the last event: the wrap
}

// ---------------------------------------------------------------- DMC

void apu_dmc_fetch()
{
    DmcChannel* d = &apu.dmc;
    if (d->buffer_full || d->remaining == 0)
        return;
    // The sample address is always in $8000-$FFFF: a plain PRG window read.
    d->buffer = mmc3.prg_windows[(d->address >> 13) & 3][d->address & 0x1FFF];
    d->buffer_full = 1;
    d->address = d->address == 0xFFFF ? 0x8000 : d->address + 1;
    d->remaining -= 1;
    if (d->remaining == 0) {
        if (d->loop) {
            d->address = d->sample_address;
            d->remaining = d->sample_length;
        } else if (d->irq_enabled) {
            d->irq_flag = 1;
        }
    }
}

// One output-unit clock (the timer has just run out and been reloaded).
static void apu_dmc_clock()
{
    DmcChannel* d = &apu.dmc;
    if (d->silence == 0) {
        if (d->shift & 1) {
            if (d->level <= 125)
                d->level += 2;
        } else if (d->level >= 2) {
            d->level -= 2;
        }
    }
    d->shift >>= 1;
    d->bits -= 1;
    if (d->bits <= 0) {
        d->bits = 8;
        if (d->buffer_full) {
            d->silence = 0;
            d->shift = d->buffer;
            d->buffer_full = 0;
            apu_dmc_fetch();
        } else {
            d->silence = 1;
        }
    }
}

// ---------------------------------------------------------------- reference path

static void apu_noise_shift(NoiseChannel* n)
{
    int32_t feedback = (n->lfsr ^ (n->lfsr >> (n->mode ? 6 : 1))) & 1;
    n->lfsr = (n->lfsr >> 1) | (feedback << 14);
}

void apu_step()
{
    TriangleChannel* t = &apu.triangle;
    if (t->timer != 0) {
        t->timer -= 1;
    } else {
        t->timer = t->period;
        if (t->length != 0 && t->linear != 0 && t->period > 1)
            t->step = (t->step + 1) & 31;
    }

    if (apu.apu_cycles & 1) {
        for (int i = 0; i < 2; i++) {
            PulseChannel* p = &apu.pulse[i];
            if (p->timer != 0) {
                p->timer -= 1;
            } else {
                p->timer = p->period;
                p->step = (p->step + 7) & 7;
            }
        }
        NoiseChannel* n = &apu.noise;
        if (n->timer != 0) {
            n->timer -= 1;
        } else {
            n->timer = n->period;
            apu_noise_shift(n);
        }
    }

    DmcChannel* d = &apu.dmc;
    if (d->timer != 0) {
        d->timer -= 1;
    } else {
        d->timer = d->rate - 1;
        apu_dmc_clock();
    }

    apu.frame.cycle += 1;
    apu_frame_event();

    apu_mix_cycle();

    apu.apu_cycles += 1;
}

// ---------------------------------------------------------------- batched path
//
// Each channel timer advanced over many cycles at once: a timer that starts at
// T reloads on its (T + 1)-th clock and then every (period + 1) clocks.

// Number of reloads in `clocks` clocks; leaves the timer where the clocks do.
static uint64_t apu_timer_run(int32_t* timer, int32_t period, uint64_t clocks)
{
    if (clocks <= (uint64_t)(int64_t)*timer) {
        *timer -= (int32_t)clocks;
        return 0;
    }
    clocks -= (uint64_t)*timer + 1;
    if (period == 0) { // reloads on every clock (a channel never given a period)
        *timer = 0;
        return 1 + clocks;
    }
    uint64_t span = (uint64_t)period + 1;
    if (clocks < span) {
        *timer = period - (int32_t)clocks;
        return 1;
    }
    *timer = period - (int32_t)(clocks % span);
    return 1 + clocks / span;
}

// The noise shift register clocked k times, a few bits at a time. Each
// feedback bit of the next 14 (mode 0) or 9 (mode 1) clocks depends on the
// present bits only, so they come in blocks.
static int32_t apu_lfsr_steps(int32_t s, int32_t mode, uint64_t k)
{
    int tap = mode ? 6 : 1;
    uint64_t block = mode ? 9 : 14;
    while (k > 0) {
        int j = (int)(k < block ? k : block);
        int32_t feedback = (s ^ (s >> tap)) & ((1 << j) - 1);
        s = (s >> j) | (feedback << (15 - j));
        k -= (uint64_t)j;
    }
    return s;
}

// The shift register is linear over its 15 bits (each new bit is the XOR of
// two old ones), so 64 << p clocks are one fixed linear map, kept as the
// images of the low 8 and the high 7 bits. Filled on first use.
enum {
    LFSR_JUMP_SHIFT = 6,  // the smallest jump: 64 clocks
    LFSR_JUMP_POWERS = 8, // jumps of 64, 128, ... 8192 clocks
};

struct LfsrJumps {
    int32_t built;
    uint16_t low[2][LFSR_JUMP_POWERS][256];  // [mode][p]: image of bits 0-7
    uint16_t high[2][LFSR_JUMP_POWERS][128]; // [mode][p]: image of bits 8-14
};
static LfsrJumps apu_lfsr_jumps;

static int32_t apu_lfsr_jump(int32_t s, int mode, int p)
{
    const LfsrJumps* j = &apu_lfsr_jumps;
    return j->low[mode][p][s & 0xFF] ^ j->high[mode][p][(s >> 8) & 0x7F];
}

static void apu_lfsr_build_jumps()
{
    LfsrJumps* j = &apu_lfsr_jumps;
    for (int mode = 0; mode < 2; mode++) {
        int32_t image[15]; // where each single bit goes under the present jump
        for (int b = 0; b < 15; b++)
            image[b] = apu_lfsr_steps(1 << b, mode, (uint64_t)1 << LFSR_JUMP_SHIFT);
        for (int p = 0; p < LFSR_JUMP_POWERS; p++) {
            for (int v = 0; v < 256; v++) {
                int32_t low = 0, high = 0;
                for (int b = 0; b < 8; b++) {
                    if ((v >> b) & 1) {
                        low ^= image[b];
                        if (b < 7)
                            high ^= image[8 + b];
                    }
                }
                j->low[mode][p][v] = (uint16_t)low;
                if (v < 128)
                    j->high[mode][p][v] = (uint16_t)high;
            }
            for (int b = 0; b < 15; b++) // twice the jump: the jump applied twice
                image[b] = apu_lfsr_jump(image[b], mode, p);
        }
    }
    j->built = 1;
}

// The shift register clocked k times: the long part in jumps, the rest a
// few bits at a time.
int32_t apu_lfsr_run(int32_t s, int32_t mode, uint64_t k)
{
    uint64_t jumps = k >> LFSR_JUMP_SHIFT;
    if (jumps) {
        if (!apu_lfsr_jumps.built)
            apu_lfsr_build_jumps();
        int m = mode ? 1 : 0;
        for (int p = 0; jumps; p++, jumps >>= 1) {
            if (p == LFSR_JUMP_POWERS - 1) { // the largest jump, as often as it takes
                for (; jumps; jumps--)
                    s = apu_lfsr_jump(s, m, p);
                break;
            }
            if (jumps & 1)
                s = apu_lfsr_jump(s, m, p);
        }
        k &= ((uint64_t)1 << LFSR_JUMP_SHIFT) - 1;
    }
    return apu_lfsr_steps(s, mode, k);
}

// Channels over n cycles that hold no frame-sequencer event before the last.
static void apu_channels_run(uint64_t n)
{
    TriangleChannel* t = &apu.triangle;
    uint64_t reloads = apu_timer_run(&t->timer, t->period, n);
    if (reloads && t->length != 0 && t->linear != 0 && t->period > 1)
        t->step = (int32_t)((t->step + reloads) & 31);

    uint64_t clocks = (n + (apu.apu_cycles & 1)) >> 1; // odd cycles among them
    if (clocks) {
        for (int i = 0; i < 2; i++) {
            PulseChannel* p = &apu.pulse[i];
            reloads = apu_timer_run(&p->timer, p->period, clocks);
            p->step = (int32_t)((p->step - (int32_t)(reloads & 7)) & 7);
        }
        NoiseChannel* z = &apu.noise;
        reloads = apu_timer_run(&z->timer, z->period, clocks);
        if (reloads)
            z->lfsr = apu_lfsr_run(z->lfsr, z->mode, reloads);
    }

    DmcChannel* d = &apu.dmc;
    while (n > (uint64_t)(int64_t)d->timer) {
        n -= (uint64_t)d->timer + 1;
        d->timer = d->rate - 1;
        apu_dmc_clock();
    }
    d->timer -= (int32_t)n;
}

// Channels and sequencer over n cycles, exactly as n apu_step calls would
// leave them (without the mixing).
static void apu_run(uint64_t n)
{
    while (n > 0) {
        uint64_t to_event = (uint64_t)(apu_frame_next_event() - apu.frame.cycle);
        uint64_t k = n < to_event ? n : to_event;
        apu_channels_run(k);
        apu.apu_cycles += k;
        apu.frame.cycle += (int32_t)k;
        if (k == to_event)
            apu_frame_event();
        n -= k;
    }
}

// Offset (from the next cycle) of the odd cycle that makes the j-th clock.
static uint64_t apu_odd_clock_offset(uint64_t j)
{
    return 2 * (j - 1) + ((apu.apu_cycles & 1) ? 0 : 1);
}

// How many of the coming cycles leave every channel output as it is now,
// at most up to the next frame-sequencer event; *mix is the present mix.
static uint64_t apu_quiet_cycles(float* mix)
{
    uint64_t quiet = (uint64_t)(apu_frame_next_event() - apu.frame.cycle - 1);

    int pulse_sum = 0;
    for (int i = 0; i < 2; i++) {
        const PulseChannel* p = &apu.pulse[i];
        int32_t gain = apu_pulse_gain(p);
        if (gain == 0)
            continue;
        if (duty_table[p->duty][p->step])
            pulse_sum += gain;
        uint64_t r = duty_run[p->duty][p->step];
        uint64_t j = (uint64_t)p->timer + 1 + (r - 1) * ((uint64_t)p->period + 1);
        uint64_t q = apu_odd_clock_offset(j);
        if (q < quiet)
            quiet = q;
    }

    const TriangleChannel* t = &apu.triangle;
    if (t->length != 0 && t->linear != 0 && t->period > 1 && (uint64_t)t->timer < quiet)
        quiet = (uint64_t)t->timer;

    const NoiseChannel* z = &apu.noise;
    int32_t noise_gain = apu_noise_gain(z);
    int noise_out = 0;
    if (noise_gain != 0) {
        int bit = z->lfsr & 1;
        noise_out = bit ? 0 : noise_gain;
        uint64_t r = 1; // after r clocks bit 0 is the present bit r (r <= 14)
        while (r < 14 && ((z->lfsr >> r) & 1) == bit)
            r++;
        uint64_t j = (uint64_t)z->timer + 1 + (r - 1) * ((uint64_t)z->period + 1);
        uint64_t q = apu_odd_clock_offset(j);
        if (q < quiet)
            quiet = q;
    }

    const DmcChannel* d = &apu.dmc;
    uint64_t q = APU_NEVER;
    if (d->silence == 0)
        q = (uint64_t)d->timer; // the next clock moves the level
    else if (d->buffer_full)    // a new sample byte starts playing after this 8-bit cycle
        q = (uint64_t)d->timer + (d->bits > 1 ? (uint64_t)(d->bits - 1) * (uint64_t)d->rate : 0);
    if (q < quiet)
        quiet = q;

    int tnd = 3 * triangle_sequence[t->step] + 2 * noise_out + d->level;
    *mix = apu.mixer.tnd_table[tnd] + apu.mixer.pulse_table[pulse_sum];
    return quiet;
}

static void apu_catch_up_batched(uint64_t target)
{
    if (!apu.mixer.built)
        apu_mixer_build();
    while (apu.apu_cycles < target) {
        float v;
        uint64_t quiet = apu_quiet_cycles(&v);
        if (quiet == 0) {
            // an output changes on the very next cycle (or the sequencer acts)
            apu_run(1);
            apu_mix_run(apu_mix_value(), 1);
            continue;
        }
        uint64_t left = target - apu.apu_cycles;
        uint64_t k = quiet < left ? quiet : left;
        // no sequencer event among these k cycles
        apu_channels_run(k);
        apu.apu_cycles += k;
        apu.frame.cycle += (int32_t)k;
        apu_mix_run(v, k);
    }
}

void apu_catch_up()
{
    uint64_t target = cpu.cycles;
    if (apu.apu_cycles >= target)
        return;
    if (apu_reference_stepping) {
        while (apu.apu_cycles < target)
            apu_step();
        return;
    }
    apu_catch_up_batched(target);
}

// ---------------------------------------------------------------- registers

void apu_pulse_write(PulseChannel* p, int reg, uint8_t v)
{
    switch (reg) {
    case 0: // $4000 / $4004: duty, halt, constant volume, volume
        p->duty = v >> 6;
        p->halt = (v >> 5) & 1;
        p->constant_volume = (v >> 4) & 1;
        p->volume = v & 15;
        break;
    case 1: // $4001 / $4005: sweep
        p->sweep_enabled = v >> 7;
        p->sweep_period = (v >> 4) & 7;
        p->sweep_negate = (v >> 3) & 1;
        p->sweep_shift = v & 7;
        p->sweep_reload = 1;
        break;
    case 2: // $4002 / $4006: period low
        p->period = (p->period & 0x700) | v;
        break;
    default: // $4003 / $4007: period high, length load
        p->period = (p->period & 0xFF) | ((v & 7) << 8);
        if (p->enabled)
            p->length = length_table[v >> 3];
        p->step = 0;
        p->env_start = 1;
        break;
    }
}

static void apu_write_status(uint8_t v)
{
    int32_t* lengths[4] = {&apu.pulse[0].length, &apu.pulse[1].length, &apu.triangle.length, &apu.noise.length};
    int32_t* enables[4] = {&apu.pulse[0].enabled, &apu.pulse[1].enabled, &apu.triangle.enabled, &apu.noise.enabled};
    for (int i = 0; i < 4; i++) {
        *enables[i] = (v >> i) & 1;
        if (!*enables[i])
            *lengths[i] = 0;
    }
    DmcChannel* d = &apu.dmc;
    d->irq_flag = 0;
    if (!(v & 0x10)) {
        d->remaining = 0; // the buffered byte and the shift register play out
    } else if (d->remaining == 0) {
        d->address = d->sample_address;
        d->remaining = d->sample_length;
        apu_dmc_fetch();
    }
}

static void apu_write_frame_counter(uint8_t v)
{
    FrameSequencer* f = &apu.frame;
    f->five_step = v >> 7;
    f->irq_inhibit = (v >> 6) & 1;
    if (f->irq_inhibit)
        f->irq_flag = 0;
    f->cycle = 0;
    if (f->five_step) {
        apu_quarter_frame();
        apu_half_frame();
    }
}

void apu_write_register(uint16_t address, uint8_t value)
{
    switch (address) {
    case 0x4000: case 0x4001: case 0x4002: case 0x4003: // pulse 1
        apu_pulse_write(&apu.pulse[0], address & 3, value);
        break;
    case 0x4004: case 0x4005: case 0x4006: case 0x4007: // pulse 2
        apu_pulse_write(&apu.pulse[1], address & 3, value);
        break;
    case 0x4008: // triangle linear counter
        apu.triangle.control = value >> 7;
        apu.triangle.linear_reload = value & 0x7F;
        break;
    case 0x400A: // triangle period low
        apu.triangle.period = (apu.triangle.period & 0x700) | value;
        break;
    case 0x400B: // triangle period high, length load
        apu.triangle.period = (apu.triangle.period & 0xFF) | ((value & 7) << 8);
        if (apu.triangle.enabled)
            apu.triangle.length = length_table[value >> 3];
        apu.triangle.linear_reload_flag = 1;
        break;
    case 0x400C: // noise envelope
        apu.noise.halt = (value >> 5) & 1;
        apu.noise.constant_volume = (value >> 4) & 1;
        apu.noise.volume = value & 15;
        break;
    case 0x400E: // noise mode and period
        apu.noise.mode = value >> 7;
        apu.noise.period = noise_periods[value & 15];
        break;
    case 0x400F: // noise length load
        if (apu.noise.enabled)
            apu.noise.length = length_table[value >> 3];
        apu.noise.env_start = 1;
        break;
    case 0x4010: // DMC interrupt, loop, rate
        apu.dmc.irq_enabled = value >> 7;
        apu.dmc.loop = (value >> 6) & 1;
        apu.dmc.rate = dmc_rates[value & 15];
        if (!apu.dmc.irq_enabled)
            apu.dmc.irq_flag = 0;
        break;
    case 0x4011: // DMC direct load
        apu.dmc.level = value & 0x7F;
        break;
    case 0x4012: // DMC sample address
        apu.dmc.sample_address = 0xC000 + value * 64;
        break;
    case 0x4013: // DMC sample length
        apu.dmc.sample_length = value * 16 + 1;
        break;
    case 0x4015: // channel enables, DMC start/stop
        apu_write_status(value);
        break;
    case 0x4017: // frame sequencer mode
        apu_write_frame_counter(value);
        break;
    default: // $4009, $400D: no register
        break;
    }
}

uint8_t apu_read_status()
{
    uint8_t r = 0;
    if (apu.pulse[0].length != 0)
        r |= 0x01;
    if (apu.pulse[1].length != 0)
        r |= 0x02;
    if (apu.triangle.length != 0)
        r |= 0x04;
    if (apu.noise.length != 0)
        r |= 0x08;
    if (apu.dmc.remaining != 0)
        r |= 0x10;
    if (apu.frame.irq_flag)
        r |= 0x40;
    if (apu.dmc.irq_flag)
        r |= 0x80;
    apu.frame.irq_flag = 0;
    return r;
}
