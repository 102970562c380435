// The frame runner's shortcuts against the plain schedule they replace: the
// reference loop, a record of everything observable after a frame, and the
// comparison of two such records. Shared by the core's tests and the fuzz
// targets, so that both hold the batched paths to the same reference.
//
// The reference is the runner written out step by step: both units caught up
// at every horizon with a fresh walk after it, one poll before every single
// instruction, and (with sameness_set_reference) the sound unit stepped
// every cycle and the picture unit every dot.
#pragma once
#include "core_internal.h"

#include <stdint.h>
#include <string>
#include <vector>

// Everything observable after a frame.
struct CoreFrame {
    uint64_t returned;             // what the frame call returned
    CpuState cpu_state;
    uint64_t interp;               // interp_count
    std::vector<uint8_t> work_ram; // cpu_ram
    std::vector<uint8_t> cart_ram; // prg_ram
    uint32_t picture;              // romrun_frame_hash of frame_buffer
    PpuState ppu_state;
    uint8_t mapper_regs[16];       // bank select, R0-R7, mirroring, the interrupt registers
    int32_t irq_line;
    ApuState apu_state;
    std::vector<int16_t> samples;  // what apu_read_samples gave after the frame
};

// 1: the reference stepping inside the units (ppu_reference_stepping,
// apu_reference_stepping); 0: the batched paths.
void sameness_set_reference(int on);

// One frame by the plain loop; returns the CPU cycle count as core_run_frame
// does.
uint64_t sameness_reference_run_frame();

// The state after a frame; takes the queued samples.
CoreFrame sameness_capture(uint64_t returned);

// The first field in which two frames differ, with both values; "" when
// they agree in everything.
std::string sameness_frame_difference(const CoreFrame& a, const CoreFrame& b);

// Every field of the sound unit's record: the first that differs, or "".
std::string apu_state_difference(const ApuState& a, const ApuState& b);

// Every field of the picture unit's record: the first that differs (with both
// values), or "".
std::string ppu_state_difference(const PpuState& a, const PpuState& b);
