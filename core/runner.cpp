// Power-on and the frame runner: the core's schedule.
//
// Only the CPU runs eagerly. Per instruction the runner compares the cycle
// counter with sync_horizon and polls the interrupt sources; the picture and
// sound units are caught up in batches at the horizon (the next picture-unit
// event the CPU must see: an MMC3 clock, the start of vertical blank or the
// frame end), before every access to their registers, and when the frame is
// over.
#include "core_internal.h"

#include <string.h>

uint64_t sync_horizon;
uint64_t interp_count;
uint64_t native_count;

#ifdef CORE_TRACE
void (*core_trace_hook)();
#endif

NativeEntry cpu_native_lookup(uint16_t pc)
{
    (void)pc; // no recompiled code exists in this build: everything is interpreted
    return nullptr;
}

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
}

// Counts the dots the picture unit will process before its next event that
// the CPU must see, and turns that into the CPU cycle at which to catch up.
uint64_t core_horizon_walk()
{
    int rendering = (ppu.mask & 0x18) != 0;
    int line = ppu.line;
    int dot = ppu.dot;
    uint64_t dots = 0;
    for (;;) {
        if (rendering && (line <= 239 || line == 261) && dot <= 260) {
            dots += (uint64_t)(260 - dot); // MMC3 counter clock
            break;
        }
        if (line == 241 && dot <= 1) {
            dots += (uint64_t)(1 - dot); // vertical blank starts
            break;
        }
        dots += (uint64_t)(341 - dot);
        dot = 0;
        if (++line == 262)
            break; // frame end (line 261 counted whole even when a dot is skipped)
    }
    return (dots + ppu.dot_count + 2) / 3 + 1;
}

uint64_t core_run_frame()
{
    ppu.frame_done = 0;
    for (;;) {
        if (cpu.cycles >= sync_horizon) {
            ppu_catch_up();
            apu_catch_up();
            if (ppu.frame_done)
                break;
            sync_horizon = core_horizon_walk();
        }
        if (ppu.nmi_pending) {
            ppu.nmi_pending = 0;
            cpu_interrupt(0xFFFA);
        } else if ((mmc3.irq_line | apu.frame.irq_flag | apu.dmc.irq_flag) && !(cpu.p & FLAG_I)) {
            cpu_interrupt(0xFFFE);
        } else {
            NativeEntry entry = cpu_native_lookup(cpu.pc);
            if (entry) {
                entry(cpu.pc);
            } else {
#ifdef CORE_TRACE
                if (core_trace_hook)
                    core_trace_hook();
#endif
                cpu_step();
                interp_count++;
            }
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
    interp_count = 0;
    native_count = 0;
    ppu_step_each_dot = 0;
    apu_reference_stepping = 0;
}
