// Power-on and the frame runner: the core's schedule.
//
// Only the CPU runs eagerly. Per instruction the runner compares the cycle
// counter with sync_horizon and polls the interrupt sources; the picture and
// sound units are caught up in batches at the horizon (the next picture-unit
// event the CPU must see: an MMC3 clock, the start of vertical blank or the
// frame end), before every access to their registers, and when the frame is
// over.
//
// Three shortcuts keep that cheap without changing any result: cpu_run
// interprets a stretch of instructions between two polls that could come out
// differently; the sound unit is left behind at a horizon unless a step the
// CPU could notice (a frame interrupt, a DMC sample fetch) is due; and a
// horizon reset by a register write reuses the last walk while its event
// still lies ahead. The reference settings (ppu_reference_stepping,
// apu_reference_stepping) switch the last two off.
#include "core_internal.h"

#include <string.h>

uint64_t sync_horizon;
uint64_t interp_count;
uint64_t native_count;

// The last walk of the frame runner. Most walks follow a register write that
// reset the horizon while the picture unit still stands before the event
// that the previous walk found; as long as rendering is as it was then, a
// walk from there finds that same event and gives the same horizon.
struct HorizonMemo {
    int32_t valid;
    int32_t rendering;   // rendering on at the walk
    int32_t odd_frame;   // the frame it was made in (flips at every frame end)
    uint64_t dot_count;  // dot_count at the walk
    uint64_t dots;       // the dots it counted to the event
    uint64_t horizon;    // its result
};
static HorizonMemo horizon_memo;

#ifdef CORE_TRACE
void (*core_trace_hook)();
#endif

void core_power_on()
{
    mmc3.bank_select = 0;
    memset(cpu_ram, 0, sizeof cpu_ram);
    for (int i = 0; i < 7; i++)
        mmc3.bank_regs[i] = 0;
    mmc3.bank_regs[7] = 1;
    mapper_update_banks();
    apu_power_on();
    cpu.a = cpu.x = cpu.y = 0;
    cpu.s = 0xFD;
    cpu.p = FLAG_I | FLAG_U;
    const uint8_t* top = mmc3.prg_windows[3];
    cpu.pc = (uint16_t)(top[0x1FFC] | (top[0x1FFD] << 8));
    cpu.cycles = 7;
    ppu.dot_count = 21;
    sync_horizon = 0;
    memset(&horizon_memo, 0, sizeof horizon_memo);
}

// Counts the dots the picture unit will process from (line, dot) before its
// next event that the CPU must see.
static uint64_t core_walk_dots(int rendering, int line, int dot)
{
    uint64_t dots = 0;
    for (;;) {
        if (rendering && (line <= 239 || line == 261) && dot <= 260)
            return dots + (uint64_t)(260 - dot); // MMC3 counter clock
        if (line == 241 && dot <= 1)
            return dots + (uint64_t)(1 - dot); // vertical blank starts
        dots += (uint64_t)(341 - dot);
        dot = 0;
        if (++line == 262)
            return dots; // frame end (line 261 counted whole even when a dot is skipped)
    }
}

// The horizon walk: the CPU cycle at which to catch up so that the next
// event is processed before the CPU goes on.
uint64_t core_horizon_walk()
{
    uint64_t dots = core_walk_dots((ppu.mask & 0x18) != 0, ppu.line, ppu.dot);
    return (dots + ppu.dot_count + 2) / 3 + 1;
}

// The runner's horizon: the last walk's while it still holds, else a new
// walk. Stepping every dot (the reference) always walks afresh.
static uint64_t core_next_horizon()
{
    HorizonMemo* m = &horizon_memo;
    int rendering = (ppu.mask & 0x18) != 0;
    // still in the same frame, at or after the walk's start (dot_count only
    // grows) and not past its event
    if (m->valid && rendering == m->rendering && ppu.odd_frame == m->odd_frame &&
        ppu.dot_count - m->dot_count <= m->dots && !ppu_reference_stepping)
        return m->horizon;
    m->dots = core_walk_dots(rendering, ppu.line, ppu.dot);
    m->valid = 1;
    m->rendering = rendering;
    m->odd_frame = ppu.odd_frame;
    m->dot_count = ppu.dot_count;
    m->horizon = (m->dots + ppu.dot_count + 2) / 3 + 1;
    return m->horizon;
}

uint64_t core_run_frame()
{
    ppu.frame_done = 0;
    for (;;) {
        if (cpu.cycles >= sync_horizon) {
            if (ppu.dot_count < 3 * cpu.cycles) // often caught up already by a register write
                ppu_catch_up();
            // The sound unit is only brought along when a step the CPU could
            // notice is due; otherwise its catch-up waits for a longer
            // stretch (a register access or the frame end), with the same
            // results.
            if (apu_reference_stepping || cpu.cycles - apu.apu_cycles >= apu_event_distance())
                apu_catch_up();
            if (ppu.frame_done)
                break;
            sync_horizon = core_next_horizon();
        }
        if (ppu.nmi_pending) {
            ppu.nmi_pending = 0;
            cpu_interrupt(0xFFFA);
        } else if ((mmc3.irq_line | apu.frame.irq_flag | apu.dmc.irq_flag) && !(cpu.p & FLAG_I)) {
            cpu_interrupt(0xFFFE);
        } else {
            // Native-code lookup, cpu_step and the count, instruction after
            // instruction, for as long as none of the checks above could
            // come out differently (cpu_run says when).
            interp_count += cpu_run(sync_horizon);
        }
        if (ppu.frame_done)
            break;
    }
    ppu_catch_up();
    apu_catch_up();
    return cpu.cycles;
}

void core_test_reset()
{
    memset(&cart, 0, sizeof cart);
    memset(&cpu, 0, sizeof cpu);
    memset(&ppu, 0, sizeof ppu);
    memset(&mmc3, 0, sizeof mmc3);
    memset(&apu, 0, sizeof apu);
    memset(&sample_queue, 0, sizeof sample_queue);
    memset(cpu_ram, 0, sizeof cpu_ram);
    memset(prg_ram, 0, sizeof prg_ram);
    memset(frame_buffer, 0, sizeof frame_buffer);
    pad_state[0] = pad_state[1] = 0;
    pad_strobe = 0;
    pad_shift[0] = pad_shift[1] = 0;
    sync_horizon = 0;
    memset(&horizon_memo, 0, sizeof horizon_memo);
    interp_count = 0;
    native_count = 0;
    ppu_reference_stepping = 0;
    apu_reference_stepping = 0;
}
