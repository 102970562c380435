// State records and routines shared between the units of the console core.
// Nothing outside core/ (bar the core's own tests and development tools)
// includes this header.
//
// Timing model: only the CPU runs eagerly. The picture unit (dot_count, three
// dots per CPU cycle) and the sound unit (apu_cycles, one per CPU cycle) are
// caught up lazily to the CPU's cycle counter: by the frame runner when the
// CPU reaches sync_horizon, and by the bus before any access to their
// registers.
#pragma once
#include "core.h"
#include <stdint.h>

// ---------------------------------------------------------------- cartridge

// The core's binding into the shell's image buffer (filled by cart_load).
struct Cartridge {
    const uint8_t* prg;  // image + data_offset
    int32_t prg_banks;   // PRG size in 8 KB banks (2 per 16 KB unit)
    const uint8_t* chr;  // image + data_offset + prg_size (set even without CHR ROM)
    int32_t chr_size;    // CHR ROM bytes; 0 selects the mapper's 8 KB CHR RAM
};
extern Cartridge cart;

// ------------------------------------------------------------- frame runner

extern uint64_t sync_horizon; // CPU cycle of the next forced catch-up; 0 = before next instruction

typedef void (*NativeEntry)(uint16_t pc);

// Never finds anything in this build: there is no recompiled code, so every
// instruction is interpreted. Inline, so that asking costs nothing.
inline NativeEntry cpu_native_lookup(uint16_t pc)
{
    (void)pc;
    return nullptr;
}

void ppu_catch_up(); // steps the picture unit until dot_count reaches 3 x cycles
void apu_catch_up(); // steps the sound unit until apu_cycles reaches cycles

// Horizon walk: the CPU cycle by which the picture unit must next be caught
// up (next MMC3 clock, vertical-blank start or frame end).
uint64_t core_horizon_walk();

// ---------------------------------------------------------------------- CPU

struct CpuState {
    uint8_t a;       // accumulator
    uint8_t x;       // index X
    uint8_t y;       // index Y
    uint8_t s;       // stack pointer into page 1
    uint8_t p;       // status NV-BDIZC; bit 4 always 0, bit 5 always 1
    uint16_t pc;     // program counter
    uint64_t cycles; // CPU cycles since power-on (7 right after it)
};
extern CpuState cpu;

enum {
    FLAG_C = 0x01,
    FLAG_Z = 0x02,
    FLAG_I = 0x04,
    FLAG_D = 0x08,
    FLAG_B = 0x10,
    FLAG_U = 0x20,
    FLAG_V = 0x40,
    FLAG_N = 0x80
};

void cpu_step();
uint64_t cpu_run(uint64_t until); // instructions until cycles >= until or a poll is due; returns the count
void cpu_interrupt(uint16_t vector); // $FFFA NMI, $FFFE IRQ
void cpu_jam(uint8_t opcode);

// ---------------------------------------------------------------------- bus

extern uint8_t cpu_ram[2048]; // work RAM $0000-$07FF, mirrored to $1FFF
extern uint8_t prg_ram[8192]; // cartridge PRG RAM at $6000-$7FFF
extern uint8_t pad_strobe;    // bit 0 of the last $4016 write
extern uint8_t pad_shift[2];  // controller shift registers

uint8_t bus_read(uint16_t address);
void bus_write(uint16_t address, uint8_t value);

// ------------------------------------------------------------- picture unit

struct PpuState {
    uint8_t ctrl;        // $2000
    uint8_t mask;        // $2001; rendering on when mask & 0x18
    uint8_t status;      // $2002 bits 5-7: overflow, sprite-0 hit, vblank
    uint8_t oam_addr;    // $2003
    uint8_t io_latch;    // last value written to / read from the registers
    uint8_t read_buffer; // $2007 read buffer
    uint8_t w;           // $2005/$2006 write toggle
    uint8_t fine_x;      // fine horizontal scroll 0-7
    uint16_t t;          // temporary address (scroll latch)
    uint16_t v;          // current address
    int32_t line;        // line of the next dot to process, 0-261
    int32_t dot;         // dot of the next dot to process, 0-340
    uint64_t dot_count;  // dots processed since power-on, plus 21
    int32_t odd_frame;   // flips at every frame end
    int32_t frame_done;  // set at the frame end
    int32_t nmi_pending; // NMI request for the frame runner
    uint8_t palette_ram[32];
    uint8_t nametable_ram[2048];
    uint8_t oam[256];
};
extern PpuState ppu;

void ppu_step();
uint8_t ppu_read_vram(uint16_t address);
uint8_t ppu_read_register(uint16_t address);              // after ppu_catch_up
void ppu_write_register(uint16_t address, uint8_t value); // after ppu_catch_up
void ppu_render_scanline(int line);

// 0 (the default): ppu_catch_up jumps from one event dot to the next. 1: it
// calls ppu_step once per dot (the reference), which the jumps must match
// exactly: the same state, interrupt lines and picture. Read once per
// catch-up.
extern int32_t ppu_reference_stepping;

// --------------------------------------------------------------------- MMC3

struct Mmc3State {
    uint8_t bank_select;  // $8000: bits 0-2 target register, bit 6 PRG mode, bit 7 CHR inversion
    uint8_t bank_regs[8]; // R0-R7
    uint8_t mirroring;    // 0 vertical, 1 horizontal
    uint8_t irq_latch;    // $C000
    uint8_t irq_counter;  // scanline counter
    uint8_t irq_reload;   // set by $C001
    uint8_t irq_enabled;  // $E001 sets, $E000 clears
    int32_t irq_line;     // interrupt request, level
    const uint8_t* prg_windows[4]; // 8 KB banks at $8000, $A000, $C000, $E000
    const uint8_t* chr_windows[8]; // 1 KB banks at $0000 ... $1C00
    uint8_t chr_ram[8192];         // used when the image has no CHR ROM
};
extern Mmc3State mmc3;

void mapper_update_banks();
void mapper_clock_irq_counter();
void mapper_write(uint16_t address, uint8_t value); // $8000-$FFFF, decoded by a & 0xE001

// --------------------------------------------------------------- sound unit

// Channel and sequencer fields are 32-bit; all sound state is zero at
// program start, and apu_power_on sets the few fields that are not. Flags
// hold 0 or 1. "Timer clocks" are sound cycles for the triangle and the DMC,
// and every second sound cycle for the pulses and the noise.

// Pulse registers are named for pulse 1; pulse 2's are four higher.
struct PulseChannel {            // pulse 1 at $4000-$4003, pulse 2 at $4004-$4007
    int32_t enabled;             // $4015 bit 0 / 1; while 0 a length load is ignored
    int32_t duty;                // $4000 bits 6-7: duty_table row 0-3
    int32_t step;                // position 0-7 in the duty row, counting down
    int32_t timer;               // timer clocks left until the next step
    int32_t period;              // $4002 + $4003 bits 0-2: 11-bit timer reload
    int32_t length;              // length counter, half frames; silent at 0 ($4003 bits 3-7 via length_table)
    int32_t halt;                // $4000 bit 5: length halt, also the envelope's loop
    int32_t constant_volume;     // $4000 bit 4: 1 plays volume, 0 the envelope
    int32_t volume;              // $4000 bits 0-3: constant level, or envelope divider period
    int32_t env_start;           // envelope restart request, set by a $4003 write
    int32_t env_divider;         // envelope divider, quarter frames left
    int32_t env_decay;           // envelope level 15-0
    int32_t sweep_enabled;       // $4001 bit 7
    int32_t sweep_period;        // $4001 bits 4-6: sweep divider reload, half frames
    int32_t sweep_negate;        // $4001 bit 3: 1 lowers the period
    int32_t sweep_shift;         // $4001 bits 0-2: period shift per sweep
    int32_t sweep_reload;        // sweep divider reload request, set by a $4001 write
    int32_t sweep_divider;       // sweep divider, half frames left
    int32_t negate_adjust;       // fixed: 1 for pulse 1 (ones' complement), 0 for pulse 2
};

struct TriangleChannel {         // $4008-$400B
    int32_t enabled;             // $4015 bit 2; while 0 a length load is ignored
    int32_t timer;               // timer clocks left until the next step
    int32_t period;              // $400A + $400B bits 0-2: 11-bit timer reload
    int32_t step;                // position 0-31 in triangle_sequence
    int32_t length;              // length counter, half frames ($400B bits 3-7 via length_table)
    int32_t control;             // $4008 bit 7: length halt and linear-counter control
    int32_t linear;              // linear counter, quarter frames
    int32_t linear_reload;       // $4008 bits 0-6: the linear counter's reload value
    int32_t linear_reload_flag;  // reload request, set by a $400B write
};

struct NoiseChannel {            // $400C-$400F
    int32_t enabled;             // $4015 bit 3; while 0 a length load is ignored
    int32_t timer;               // timer clocks left until the next shift
    int32_t period;              // $400E bits 0-3 via noise_periods
    int32_t mode;                // $400E bit 7: 1 feeds back from bit 6 (short loop), 0 from bit 1
    int32_t lfsr;                // 15-bit shift register, 1 at power-on; silent while bit 0 is set
    int32_t length;              // length counter, half frames ($400F bits 3-7 via length_table)
    int32_t halt;                // $400C bit 5: length halt, also the envelope's loop
    int32_t constant_volume;     // $400C bit 4: 1 plays volume, 0 the envelope
    int32_t volume;              // $400C bits 0-3: constant level, or envelope divider period
    int32_t env_start;           // envelope restart request, set by a $400F write
    int32_t env_divider;         // envelope divider, quarter frames left
    int32_t env_decay;           // envelope level 15-0
};

struct DmcChannel {              // $4010-$4013
    int32_t irq_enabled;         // $4010 bit 7
    int32_t loop;                // $4010 bit 6: restart the sample at its end
    int32_t rate;                // $4010 bits 0-3 via dmc_rates: output clock period, sound cycles (428 at power-on)
    int32_t timer;               // sound cycles left until the next output clock
    int32_t sample_address;      // $4012: $C000 + 64 x value
    int32_t sample_length;       // $4013: 16 x value + 1 bytes
    int32_t address;             // next byte to fetch, $8000-$FFFF once a sample has started
    int32_t remaining;           // bytes still to fetch; 0 = inactive ($4015 bit 4 reads it)
    int32_t buffer;              // the fetched sample byte
    int32_t buffer_full;         // buffer holds a byte the output unit has not taken
    int32_t shift;               // output shift register, bit 0 next
    int32_t bits;                // bits left in shift (8 at power-on)
    int32_t level;               // $4011 bits 0-6: 7-bit output level 0-127, moved 2 per bit
    int32_t silence;             // no byte for this 8-bit cycle: level holds (1 at power-on)
    int32_t irq_flag;            // DMC interrupt request, $4015 bit 7
};

struct FrameSequencer {          // $4017
    int32_t cycle;               // sound cycles since the sequence started (FRAME_* values act)
    int32_t irq_flag;            // frame interrupt request, $4015 bit 6; a $4015 read clears it
    int32_t irq_inhibit;         // $4017 bit 6
    int32_t five_step;           // $4017 bit 7: 1 five-step sequence, 0 four-step
};

struct MixerTables {
    float tnd_table[203];        // triangle, noise and DMC mix, indexed 3 x triangle + 2 x noise + DMC
    float pulse_table[31];       // both pulses' mix, indexed pulse 1 + pulse 2
    int32_t built;               // the tables have been filled
};

struct ApuState {
    uint64_t apu_cycles;         // sound cycles stepped since power-on, one per CPU cycle
    PulseChannel pulse[2];
    TriangleChannel triangle;
    NoiseChannel noise;
    DmcChannel dmc;
    FrameSequencer frame;
    MixerTables mixer;
    double resample_phase;       // grows 44,100 a sound cycle; a sample is due at 1,789,773
    double mix_sum;              // sum of the mix values since the last sample
    int32_t mix_cycles;          // sound cycles in mix_sum
    double highpass_prev_in;     // the previous averaged value, the high-pass input
    double highpass_out;         // the previous high-pass output
    double lowpass_out;          // the low-pass output, scaled into the queue
};
extern ApuState apu;

struct SampleQueue {
    int32_t count;         // values held, at most 16,383
    int16_t values[16384]; // left, right, left, right ...
};
extern SampleQueue sample_queue;

void apu_power_on(); // the sound unit's non-zero power-on values
void apu_step();
uint8_t apu_read_status();                      // $4015 read, after apu_catch_up
void apu_write_register(uint16_t address, uint8_t value); // $4000-$4013, $4015, $4017, after apu_catch_up

// 0 (the default): apu_catch_up advances the sound unit in stretches between
// output changes. 1: it calls apu_step once per cycle (the reference), which
// the stretches must match exactly: the same state, interrupt flags and
// samples. Read once per catch-up.
extern int32_t apu_reference_stepping;

// Frame sequencer: the cycle values (after the increment) that clock.
enum {
    FRAME_QUARTER_1 = 7457,
    FRAME_HALF_1 = 14913,
    FRAME_QUARTER_3 = 22371,
    FRAME_LAST_4STEP = 29829, // quarter, half and the frame interrupt
    FRAME_LAST_5STEP = 37281, // quarter and half, no interrupt
};

// Sound cycles from apu_cycles until the first one whose step the CPU could
// notice before the sound unit is next caught up for a register access: the
// step that raises the frame interrupt flag, or the DMC output clock that ends
// an 8-bit cycle while a sample is playing (its fetch reads a PRG window,
// which a mapper write may change, and may raise the DMC interrupt flag).
// Every other step changes only state that a register access or the end of
// the frame catches up first, so a catch-up of fewer cycles than this may be
// left for later with the same results; all ones when neither can come.
// Inline: the frame runner asks at every horizon.
inline uint64_t apu_event_distance()
{
    uint64_t distance = ~(uint64_t)0;
    const FrameSequencer* f = &apu.frame;
    if (!f->five_step && !f->irq_inhibit) {
        // the k-th step from now leaves cycle + k (after the wrap: 0, 1, ...)
        distance = f->cycle < FRAME_LAST_4STEP ? (uint64_t)(FRAME_LAST_4STEP - f->cycle)
                                               : (uint64_t)FRAME_LAST_4STEP + 1;
    }
    const DmcChannel* d = &apu.dmc;
    if (d->remaining != 0) {
        // output clocks come on step timer + 1 and then every rate steps; the
        // clock that takes bits to 0 starts the next byte and fetches
        uint64_t bits = d->bits > 1 ? (uint64_t)(d->bits - 1) : 0;
        uint64_t fetch = (uint64_t)d->timer + 1 + bits * (uint64_t)d->rate;
        if (fetch < distance)
            distance = fetch;
    }
    return distance;
}

extern const uint8_t length_table[32];
extern const uint8_t duty_table[4][8];
extern const uint8_t triangle_sequence[32];
extern const uint16_t noise_periods[16];
extern const uint16_t dmc_rates[16];

void apu_pulse_write(PulseChannel* p, int reg, uint8_t v); // reg 0-3
int apu_pulse_output(const PulseChannel* p);    // 0-15
int apu_triangle_output(const TriangleChannel* t);
int apu_noise_output(const NoiseChannel* n);
void apu_quarter_frame();
void apu_half_frame();
void apu_dmc_fetch();
int32_t apu_lfsr_run(int32_t s, int32_t mode, uint64_t k); // noise shift register clocked k times

// Mixer, resampler and sample queue.
void apu_mixer_build();          // fills the mix tables (once)
float apu_mix_value();           // the present mix of the five channel outputs
void apu_mix_cycle();            // one sound cycle's mix into the resampler
void apu_mix_run(float v, uint64_t n); // n sound cycles of the same mix value v
void apu_mix_output(double x);   // one averaged value through the filters into the queue

// ---------------------------------------------------------------- test aid

// Puts every record of the core back to its program-start (all-zero) state.
// For tests and development tools only; the game program never calls it.
void core_test_reset();

#ifdef CORE_TRACE
// Development builds only: called before every interpreted instruction.
extern void (*core_trace_hook)();
#endif
