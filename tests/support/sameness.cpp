// The reference frame loop and the frame records compared against it.
#include "sameness.h"

#include "romrun.h"

#include <stdio.h>
#include <string.h>

// Runs a frame by the plain reference loop, records what is observable afterwards, and names the
// first field in which two records differ. sameness_set_reference switches the stepping inside
// both units through shared flags. The cycle count from a frame is passed to sameness_capture,
// which also drains the queued samples, so a frame is captured once, right after it runs.
// sameness_frame_difference walks the fields in a fixed order and keeps only the first difference,
// leaving the unit records to apu_state_difference and ppu_state_difference.
void sameness_set_reference(int on)
{
    ppu_reference_stepping = on ? 1 : 0;
    apu_reference_stepping = on ? 1 : 0;
}

uint64_t sameness_reference_run_frame()
{
    // Cleared first so the loop ends at the end of this frame and not on a flag left from the last
    // one.
    ppu.frame_done = 0;
    for (;;) {
        // Both units catch up only when the CPU reaches the horizon, and the frame check comes
        // before the next walk.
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
            cpu_step();
            // Only executed instructions are counted, not interrupt entries.
            interp_count++;
        }
        if (ppu.frame_done)
            break;
    }
    // A final catch-up brings both units up to the CPU's cycle count before the state is captured.
    ppu_catch_up();
    apu_catch_up();
    return cpu.cycles;
}

CoreFrame sameness_capture(uint64_t returned)
{
    // Static, so the 32 KB buffer stays off the stack.
    static int16_t sample_buffer[16384]; // what apu_read_samples gives after a frame
    CoreFrame s;
    s.returned = returned;
    s.cpu_state = cpu;
    s.interp = interp_count;
    s.work_ram.assign(cpu_ram, cpu_ram + sizeof cpu_ram);
    s.cart_ram.assign(prg_ram, prg_ram + sizeof prg_ram);
    s.picture = romrun_frame_hash();
    s.ppu_state = ppu;
    // The last two slots stay zero; the comparison checks only the first 14, in the order of
    // mapper_names.
    const uint8_t regs[16] = {mmc3.bank_select, mmc3.bank_regs[0], mmc3.bank_regs[1], mmc3.bank_regs[2],
                              mmc3.bank_regs[3], mmc3.bank_regs[4], mmc3.bank_regs[5], mmc3.bank_regs[6],
                              mmc3.bank_regs[7], mmc3.mirroring, mmc3.irq_latch, mmc3.irq_counter,
                              mmc3.irq_reload, mmc3.irq_enabled, 0, 0};
    memcpy(s.mapper_regs, regs, sizeof regs);
    s.irq_line = mmc3.irq_line;
    s.apu_state = apu;
    int n = apu_read_samples(sample_buffer, 16384);
    // Only the n samples read are kept, so older buffer contents never enter the record.
    s.samples.assign(sample_buffer, sample_buffer + n);
    return s;
}

// The first difference of a field-by-field comparison is kept in *text.
static void diff_field(std::string* text, const char* name, uint64_t x, uint64_t y)
{
    // Once text holds a difference, later calls leave it unchanged.
    if (x != y && text->empty()) {
        char buf[128];
        snprintf(buf, sizeof buf, "%s %llu vs %llu", name, (unsigned long long)x, (unsigned long long)y);
        *text = buf;
    }
}

// A block compared as a whole: names its first differing element.
template <typename T>
static void diff_block(std::string* text, const char* name, const std::vector<T>& x, const std::vector<T>& y)
{
    // For x = {1, 2} and y = {1, 2, 3} the loop stops at 2 and the text reads "name: 2 vs 3
    // values".
    if (!text->empty() || x == y)
        return;
    size_t i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i])
        i++;
    char buf[160];
    if (i < x.size() && i < y.size())
        snprintf(buf, sizeof buf, "%s[%zu] %lld vs %lld", name, i, (long long)x[i], (long long)y[i]);
    else
        snprintf(buf, sizeof buf, "%s: %zu vs %zu values", name, x.size(), y.size());
    *text = buf;
}

static void diff_part(std::string* text, const char* name, const std::string& what)
{
    if (text->empty() && !what.empty())
        *text = std::string(name) + ": " + what;
}

std::string sameness_frame_difference(const CoreFrame& a, const CoreFrame& b)
{
    std::string d;
    diff_field(&d, "returned", a.returned, b.returned);
    diff_field(&d, "cpu.cycles", a.cpu_state.cycles, b.cpu_state.cycles);
    diff_field(&d, "cpu.pc", a.cpu_state.pc, b.cpu_state.pc);
    diff_field(&d, "cpu.a", a.cpu_state.a, b.cpu_state.a);
    diff_field(&d, "cpu.x", a.cpu_state.x, b.cpu_state.x);
    diff_field(&d, "cpu.y", a.cpu_state.y, b.cpu_state.y);
    diff_field(&d, "cpu.s", a.cpu_state.s, b.cpu_state.s);
    diff_field(&d, "cpu.p", a.cpu_state.p, b.cpu_state.p);
    diff_field(&d, "interp_count", a.interp, b.interp);
    diff_block(&d, "cpu_ram", a.work_ram, b.work_ram);
    diff_block(&d, "prg_ram", a.cart_ram, b.cart_ram);
    diff_field(&d, "picture hash", a.picture, b.picture);
    // An empty result means the records agree, and diff_part then leaves d unchanged.
    diff_part(&d, "picture unit", ppu_state_difference(a.ppu_state, b.ppu_state));
    const char* mapper_names[14] = {"bank_select", "R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7",
                                    "mirroring", "irq_latch", "irq_counter", "irq_reload", "irq_enabled"};
    for (int i = 0; i < 14; i++)
        diff_field(&d, mapper_names[i], a.mapper_regs[i], b.mapper_regs[i]);
    diff_field(&d, "irq_line", (uint64_t)a.irq_line, (uint64_t)b.irq_line);
    diff_part(&d, "sound unit", apu_state_difference(a.apu_state, b.apu_state));
    diff_block(&d, "samples", a.samples, b.samples);
    return d;
}

std::string apu_state_difference(const ApuState& a, const ApuState& b)
{
    if (a.apu_cycles != b.apu_cycles)
        return "apu_cycles";
    // Each channel, the sequencer and the mixer are compared byte for byte with memcmp and
    // reported by name only, without values.
    const char* names[2] = {"pulse 1", "pulse 2"};
    for (int i = 0; i < 2; i++)
        if (memcmp(&a.pulse[i], &b.pulse[i], sizeof a.pulse[i]) != 0)
            return names[i];
    if (memcmp(&a.triangle, &b.triangle, sizeof a.triangle) != 0)
        return "triangle";
    if (memcmp(&a.noise, &b.noise, sizeof a.noise) != 0)
        return "noise";
    if (memcmp(&a.dmc, &b.dmc, sizeof a.dmc) != 0)
        return "dmc";
    if (memcmp(&a.frame, &b.frame, sizeof a.frame) != 0)
        return "frame sequencer";
    if (memcmp(&a.mixer, &b.mixer, sizeof a.mixer) != 0)
        return "mixer tables";
    if (a.resample_phase != b.resample_phase)
        return "resample_phase";
    if (a.mix_sum != b.mix_sum)
        return "mix_sum";
    if (a.mix_cycles != b.mix_cycles)
        return "mix_cycles";
    if (a.highpass_prev_in != b.highpass_prev_in)
        return "highpass_prev_in";
    if (a.highpass_out != b.highpass_out)
        return "highpass_out";
    if (a.lowpass_out != b.lowpass_out)
        return "lowpass_out";
    return "";
}

std::string ppu_state_difference(const PpuState& a, const PpuState& b)
{
    std::string d;
    diff_field(&d, "ctrl", a.ctrl, b.ctrl);
    diff_field(&d, "mask", a.mask, b.mask);
    diff_field(&d, "status", a.status, b.status);
    diff_field(&d, "oam_addr", a.oam_addr, b.oam_addr);
    diff_field(&d, "io_latch", a.io_latch, b.io_latch);
    diff_field(&d, "read_buffer", a.read_buffer, b.read_buffer);
    diff_field(&d, "w", a.w, b.w);
    diff_field(&d, "fine_x", a.fine_x, b.fine_x);
    diff_field(&d, "t", a.t, b.t);
    diff_field(&d, "v", a.v, b.v);
    diff_field(&d, "line", (uint64_t)a.line, (uint64_t)b.line);
    diff_field(&d, "dot", (uint64_t)a.dot, (uint64_t)b.dot);
    diff_field(&d, "dot_count", a.dot_count, b.dot_count);
    diff_field(&d, "odd_frame", (uint64_t)a.odd_frame, (uint64_t)b.odd_frame);
    diff_field(&d, "frame_done", (uint64_t)a.frame_done, (uint64_t)b.frame_done);
    diff_field(&d, "nmi_pending", (uint64_t)a.nmi_pending, (uint64_t)b.nmi_pending);
    // The arrays are reported only as changed or not: the memcmp test becomes 1 vs 0, without a
    // position.
    diff_field(&d, "palette_ram", memcmp(a.palette_ram, b.palette_ram, sizeof a.palette_ram) != 0, 0);
    diff_field(&d, "nametable_ram", memcmp(a.nametable_ram, b.nametable_ram, sizeof a.nametable_ram) != 0, 0);
    diff_field(&d, "oam", memcmp(a.oam, b.oam, sizeof a.oam) != 0, 0);
    return d;
}
