// 6502 interpreter (placeholder until the interpreter lands).
#include "core_internal.h"

CpuState cpu;

void cpu_step() { cpu_jam(0x02); }
void cpu_interrupt(uint16_t vector) { (void)vector; cpu.cycles += 7; }
void cpu_jam(uint8_t opcode) { (void)opcode; cpu.pc++; cpu.cycles += 2; }
