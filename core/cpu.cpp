// 6502 interpreter: one instruction per cpu_step, the NMI/IRQ entry and the
// report for opcodes this core does not implement.
//
// What it models: the NMOS 6502 of the console with binary arithmetic only
// (D is stored, never read), all 151 official opcodes with their published
// cycle counts, the 27 unofficial NOPs and EB (a second SBC #imm). The other
// 77 opcodes are reported on the error stream and skipped as 1-byte, 2-cycle
// no-ops; the CPU never halts.
//
// What it deliberately does not: no per-cycle bus activity. Every instruction
// reads three bytes at pc (whatever its length), adds its whole cycle count
// once, and only then touches its operand, once; there are no dummy reads.
// Read-modify-write instructions on addresses above $1FFF write twice (the
// value read, then the result), as the chip does. Because the cycles are
// added before the first operand access, every register access sees the
// lazily caught-up picture and sound units as of the end of the instruction.
//
// How it is driven: core_run_frame polls the interrupt sources and then calls
// cpu_interrupt, or cpu_run, which interprets instruction after instruction
// for as long as the runner's checks between them could not come out
// differently (until the horizon or an instruction that touched the bus or
// cleared I); cpu_step is one such instruction. Nothing here polls interrupts
// or steps another unit. Work RAM, the stack, zero page and the PRG windows
// are reached inline; only $2000-$7FFF reads and writes above $1FFF go
// through the bus.
//
// The fuzz targets build the core with CORE_NO_JAM_LINE: random code meets
// an unimplemented opcode thousands of times a frame, and the line would
// cost more than the emulation. Every other build reports each one.
//
// The instructions' pieces (memory access, addressing modes, ALU, control
// flow) are in cpu_ops.h; this file holds the entry points and the dispatch.
#include "core_internal.h"
#include "cpu_ops.h"

#include <stdio.h>

CpuState cpu; // registers and the cycle counter; set by core_power_on

// ------------------------------------------------------------- entry points

void cpu_jam(uint8_t opcode)
{
#ifndef CORE_NO_JAM_LINE
    fprintf(stderr, "JAM opcode %02X at %04X\n", opcode, cpu.pc);
#else
    (void)opcode;
#endif
    cpu.pc = (uint16_t)(cpu.pc + 1);
    cpu.cycles += 2;
}

void cpu_interrupt(uint16_t vector)
{
    cpu_push((uint8_t)(cpu.pc >> 8));
    cpu_push((uint8_t)cpu.pc);
    cpu_push((uint8_t)((cpu.p & 0xCF) | FLAG_U));
    cpu.p |= FLAG_I;
    cpu.pc = cpu_vector(vector);
    cpu.cycles += 7;
}

// Runs instructions as the frame runner would, one after another, for as
// long as the runner's checks between them could not come out differently:
// until the cycle counter reaches `until` (the runner passes sync_horizon)
// or an instruction calls cpu_stop. Always runs at least one instruction.
// Returns the number of instructions interpreted.
uint64_t cpu_run(uint64_t until)
{
    // pc and the cycle count live in locals while instructions run (so in
    // machine registers); the bus sees cpu.cycles, handed over around every
    // call.
    CpuCounters r = {cpu.pc, cpu.cycles};
    uint64_t count = 0;
    cpu_until = until;
    // The PRG window that code was last fetched from: pc - window_start below
    // window_size means all three prefetch bytes lie in it. Windows change
    // only through mapper writes, which stop the run.
    uint16_t window_start = 0;
    uint16_t window_size = 0;
    const uint8_t* window_code = nullptr;
    do {
        NativeEntry entry = cpu_native_lookup(r.pc);
        if (entry) {
            cpu.pc = r.pc;
            cpu.cycles = r.cycles;
            entry(r.pc);
            r.pc = cpu.pc;
            r.cycles = cpu.cycles;
            break; // native code may have done anything: poll again
        }
#ifdef CORE_TRACE
        if (core_trace_hook) {
            cpu.pc = r.pc;
            cpu.cycles = r.cycles;
            core_trace_hook();
        }
#endif
        // Prefetch: three bytes at pc, before the cycle count moves. Inside one
        // PRG window the three bytes are one pointer away; elsewhere each goes
        // through cpu_read in order (for $2000-$7FFF that is the bus).
        const uint16_t pc = r.pc;
        const uint8_t* code;
        uint8_t bytes[3];
        uint16_t offset = (uint16_t)(pc - window_start);
        if (offset < window_size) {
            code = window_code + offset;
        } else if (pc >= 0x8000 && (pc & 0x1FFF) <= 0x1FFD) {
            window_start = (uint16_t)(pc & 0xE000);
            window_size = 0x1FFE;
            window_code = mmc3.prg_windows[(pc >> 13) & 3];
            code = window_code + (pc & 0x1FFF);
        } else {
            bytes[0] = cpu_read(r, pc);
            bytes[1] = cpu_read(r, (uint16_t)(pc + 1));
            bytes[2] = cpu_read(r, (uint16_t)(pc + 2));
            code = bytes;
        }
        const uint8_t op = code[0];
        const uint8_t b1 = code[1];
        const uint16_t ab = (uint16_t)(code[1] | (code[2] << 8));

        switch (op) {
        /* 0x */
        case 0x00: op_brk(r); break;
        case 0x01: op_ora(rd_izx(r, b1)); break;
        case 0x02: op_jam(r, op); break;
        case 0x03: op_jam(r, op); break;
        case 0x04: op_skip(r, 2, 3); break;                         // NOP zp (no access)
        case 0x05: op_ora(rd_zp(r, b1, 3)); break;
        case 0x06: rmw_zp<op_asl>(r, b1, 5); break;
        case 0x07: op_jam(r, op); break;
        case 0x08: op_php(r); break;
        case 0x09: op_ora(rd_imm(r, b1)); break;
        case 0x0A: rmw_acc<op_asl>(r); break;
        case 0x0B: op_jam(r, op); break;
        case 0x0C: op_nop_abs(r, ab); break;
        case 0x0D: op_ora(rd_abs(r, ab, 4)); break;
        case 0x0E: rmw_abs<op_asl>(r, ab, 6); break;
        case 0x0F: op_jam(r, op); break;
        /* 1x */
        case 0x10: op_branch(r, !(cpu.p & FLAG_N), b1); break;      // BPL
        case 0x11: op_ora(rd_izy(r, b1)); break;
        case 0x12: op_jam(r, op); break;
        case 0x13: op_jam(r, op); break;
        case 0x14: op_skip(r, 2, 4); break;                         // NOP zp,X
        case 0x15: op_ora(rd_zp(r, zpx(b1), 4)); break;
        case 0x16: rmw_zp<op_asl>(r, zpx(b1), 6); break;
        case 0x17: op_jam(r, op); break;
        case 0x18: op_clear(r, FLAG_C); break;                      // CLC
        case 0x19: op_ora(rd_abi(r, ab, cpu.y, 4)); break;
        case 0x1A: op_nop(r); break;
        case 0x1B: op_jam(r, op); break;
        case 0x1C: op_nop_abx(r, ab); break;
        case 0x1D: op_ora(rd_abi(r, ab, cpu.x, 4)); break;
        case 0x1E: rmw_abs<op_asl>(r, (uint16_t)(ab + cpu.x), 7); break;
        case 0x1F: op_jam(r, op); break;
        /* 2x */
        case 0x20: op_jsr(r, ab); break;
        case 0x21: op_and(rd_izx(r, b1)); break;
        case 0x22: op_jam(r, op); break;
        case 0x23: op_jam(r, op); break;
        case 0x24: op_bit(rd_zp(r, b1, 3)); break;
        case 0x25: op_and(rd_zp(r, b1, 3)); break;
        case 0x26: rmw_zp<op_rol>(r, b1, 5); break;
        case 0x27: op_jam(r, op); break;
        case 0x28: op_plp(r); break;
        case 0x29: op_and(rd_imm(r, b1)); break;
        case 0x2A: rmw_acc<op_rol>(r); break;
        case 0x2B: op_jam(r, op); break;
        case 0x2C: op_bit(rd_abs(r, ab, 4)); break;
        case 0x2D: op_and(rd_abs(r, ab, 4)); break;
        case 0x2E: rmw_abs<op_rol>(r, ab, 6); break;
        case 0x2F: op_jam(r, op); break;
        /* 3x */
        case 0x30: op_branch(r, (cpu.p & FLAG_N) != 0, b1); break;  // BMI
        case 0x31: op_and(rd_izy(r, b1)); break;
        case 0x32: op_jam(r, op); break;
        case 0x33: op_jam(r, op); break;
        case 0x34: op_skip(r, 2, 4); break;                         // NOP zp,X
        case 0x35: op_and(rd_zp(r, zpx(b1), 4)); break;
        case 0x36: rmw_zp<op_rol>(r, zpx(b1), 6); break;
        case 0x37: op_jam(r, op); break;
        case 0x38: op_set(r, FLAG_C); break;                        // SEC
        case 0x39: op_and(rd_abi(r, ab, cpu.y, 4)); break;
        case 0x3A: op_nop(r); break;
        case 0x3B: op_jam(r, op); break;
        case 0x3C: op_nop_abx(r, ab); break;
        case 0x3D: op_and(rd_abi(r, ab, cpu.x, 4)); break;
        case 0x3E: rmw_abs<op_rol>(r, (uint16_t)(ab + cpu.x), 7); break;
        case 0x3F: op_jam(r, op); break;
        /* 4x */
        case 0x40: op_rti(r); break;
        case 0x41: op_eor(rd_izx(r, b1)); break;
        case 0x42: op_jam(r, op); break;
        case 0x43: op_jam(r, op); break;
        case 0x44: op_skip(r, 2, 3); break;                         // NOP zp (no access)
        case 0x45: op_eor(rd_zp(r, b1, 3)); break;
        case 0x46: rmw_zp<op_lsr>(r, b1, 5); break;
        case 0x47: op_jam(r, op); break;
        case 0x48: op_pha(r); break;
        case 0x49: op_eor(rd_imm(r, b1)); break;
        case 0x4A: rmw_acc<op_lsr>(r); break;
        case 0x4B: op_jam(r, op); break;
        case 0x4C: op_jmp_abs(r, ab); break;
        case 0x4D: op_eor(rd_abs(r, ab, 4)); break;
        case 0x4E: rmw_abs<op_lsr>(r, ab, 6); break;
        case 0x4F: op_jam(r, op); break;
        /* 5x */
        case 0x50: op_branch(r, !(cpu.p & FLAG_V), b1); break;      // BVC
        case 0x51: op_eor(rd_izy(r, b1)); break;
        case 0x52: op_jam(r, op); break;
        case 0x53: op_jam(r, op); break;
        case 0x54: op_skip(r, 2, 4); break;                         // NOP zp,X
        case 0x55: op_eor(rd_zp(r, zpx(b1), 4)); break;
        case 0x56: rmw_zp<op_lsr>(r, zpx(b1), 6); break;
        case 0x57: op_jam(r, op); break;
        case 0x58: op_cli(r); break;
        case 0x59: op_eor(rd_abi(r, ab, cpu.y, 4)); break;
        case 0x5A: op_nop(r); break;
        case 0x5B: op_jam(r, op); break;
        case 0x5C: op_nop_abx(r, ab); break;
        case 0x5D: op_eor(rd_abi(r, ab, cpu.x, 4)); break;
        case 0x5E: rmw_abs<op_lsr>(r, (uint16_t)(ab + cpu.x), 7); break;
        case 0x5F: op_jam(r, op); break;
        /* 6x */
        case 0x60: op_rts(r); break;
        case 0x61: op_adc(rd_izx(r, b1)); break;
        case 0x62: op_jam(r, op); break;
        case 0x63: op_jam(r, op); break;
        case 0x64: op_skip(r, 2, 3); break;                         // NOP zp (no access)
        case 0x65: op_adc(rd_zp(r, b1, 3)); break;
        case 0x66: rmw_zp<op_ror>(r, b1, 5); break;
        case 0x67: op_jam(r, op); break;
        case 0x68: op_pla(r); break;
        case 0x69: op_adc(rd_imm(r, b1)); break;
        case 0x6A: rmw_acc<op_ror>(r); break;
        case 0x6B: op_jam(r, op); break;
        case 0x6C: op_jmp_ind(r, ab); break;
        case 0x6D: op_adc(rd_abs(r, ab, 4)); break;
        case 0x6E: rmw_abs<op_ror>(r, ab, 6); break;
        case 0x6F: op_jam(r, op); break;
        /* 7x */
        case 0x70: op_branch(r, (cpu.p & FLAG_V) != 0, b1); break;  // BVS
        case 0x71: op_adc(rd_izy(r, b1)); break;
        case 0x72: op_jam(r, op); break;
        case 0x73: op_jam(r, op); break;
        case 0x74: op_skip(r, 2, 4); break;                         // NOP zp,X
        case 0x75: op_adc(rd_zp(r, zpx(b1), 4)); break;
        case 0x76: rmw_zp<op_ror>(r, zpx(b1), 6); break;
        case 0x77: op_jam(r, op); break;
        case 0x78: op_set(r, FLAG_I); break;                        // SEI
        case 0x79: op_adc(rd_abi(r, ab, cpu.y, 4)); break;
        case 0x7A: op_nop(r); break;
        case 0x7B: op_jam(r, op); break;
        case 0x7C: op_nop_abx(r, ab); break;
        case 0x7D: op_adc(rd_abi(r, ab, cpu.x, 4)); break;
        case 0x7E: rmw_abs<op_ror>(r, (uint16_t)(ab + cpu.x), 7); break;
        case 0x7F: op_jam(r, op); break;
        /* 8x */
        case 0x80: op_skip(r, 2, 2); break;                         // NOP #imm
        case 0x81: st_izx(r, b1, cpu.a); break;                     // STA
        case 0x82: op_skip(r, 2, 2); break;                         // NOP #imm
        case 0x83: op_jam(r, op); break;
        case 0x84: st_zp(r, b1, cpu.y, 3); break;                   // STY
        case 0x85: st_zp(r, b1, cpu.a, 3); break;                   // STA
        case 0x86: st_zp(r, b1, cpu.x, 3); break;                   // STX
        case 0x87: op_jam(r, op); break;
        case 0x88: op_dey(r); break;
        case 0x89: op_skip(r, 2, 2); break;                         // NOP #imm
        case 0x8A: op_txa(r); break;
        case 0x8B: op_jam(r, op); break;
        case 0x8C: st_abs(r, ab, cpu.y, 4); break;                  // STY
        case 0x8D: st_abs(r, ab, cpu.a, 4); break;                  // STA
        case 0x8E: st_abs(r, ab, cpu.x, 4); break;                  // STX
        case 0x8F: op_jam(r, op); break;
        /* 9x */
        case 0x90: op_branch(r, !(cpu.p & FLAG_C), b1); break;      // BCC
        case 0x91: st_izy(r, b1, cpu.a); break;                     // STA
        case 0x92: op_jam(r, op); break;
        case 0x93: op_jam(r, op); break;
        case 0x94: st_zp(r, zpx(b1), cpu.y, 4); break;                   // STY
        case 0x95: st_zp(r, zpx(b1), cpu.a, 4); break;                   // STA
        case 0x96: st_zp(r, zpy(b1), cpu.x, 4); break;                   // STX zp,Y
        case 0x97: op_jam(r, op); break;
        case 0x98: op_tya(r); break;
        case 0x99: st_abs(r, (uint16_t)(ab + cpu.y), cpu.a, 5); break; // STA
        case 0x9A: op_txs(r); break;
        case 0x9B: op_jam(r, op); break;
        case 0x9C: op_jam(r, op); break;
        case 0x9D: st_abs(r, (uint16_t)(ab + cpu.x), cpu.a, 5); break; // STA
        case 0x9E: op_jam(r, op); break;
        case 0x9F: op_jam(r, op); break;
        /* Ax */
        case 0xA0: op_ldy(rd_imm(r, b1)); break;
        case 0xA1: op_lda(rd_izx(r, b1)); break;
        case 0xA2: op_ldx(rd_imm(r, b1)); break;
        case 0xA3: op_jam(r, op); break;
        case 0xA4: op_ldy(rd_zp(r, b1, 3)); break;
        case 0xA5: op_lda(rd_zp(r, b1, 3)); break;
        case 0xA6: op_ldx(rd_zp(r, b1, 3)); break;
        case 0xA7: op_jam(r, op); break;
        case 0xA8: op_tay(r); break;
        case 0xA9: op_lda(rd_imm(r, b1)); break;
        case 0xAA: op_tax(r); break;
        case 0xAB: op_jam(r, op); break;
        case 0xAC: op_ldy(rd_abs(r, ab, 4)); break;
        case 0xAD: op_lda(rd_abs(r, ab, 4)); break;
        case 0xAE: op_ldx(rd_abs(r, ab, 4)); break;
        case 0xAF: op_jam(r, op); break;
        /* Bx */
        case 0xB0: op_branch(r, (cpu.p & FLAG_C) != 0, b1); break;  // BCS
        case 0xB1: op_lda(rd_izy(r, b1)); break;
        case 0xB2: op_jam(r, op); break;
        case 0xB3: op_jam(r, op); break;
        case 0xB4: op_ldy(rd_zp(r, zpx(b1), 4)); break;
        case 0xB5: op_lda(rd_zp(r, zpx(b1), 4)); break;
        case 0xB6: op_ldx(rd_zp(r, zpy(b1), 4)); break;                  // LDX zp,Y
        case 0xB7: op_jam(r, op); break;
        case 0xB8: op_clear(r, FLAG_V); break;                      // CLV
        case 0xB9: op_lda(rd_abi(r, ab, cpu.y, 4)); break;
        case 0xBA: op_tsx(r); break;
        case 0xBB: op_jam(r, op); break;
        case 0xBC: op_ldy(rd_abi(r, ab, cpu.x, 4)); break;
        case 0xBD: op_lda(rd_abi(r, ab, cpu.x, 4)); break;
        case 0xBE: op_ldx(rd_abi(r, ab, cpu.y, 4)); break;          // LDX abs,Y
        case 0xBF: op_jam(r, op); break;
        /* Cx */
        case 0xC0: op_compare(cpu.y, rd_imm(r, b1)); break;         // CPY
        case 0xC1: op_compare(cpu.a, rd_izx(r, b1)); break;         // CMP
        case 0xC2: op_skip(r, 2, 2); break;                         // NOP #imm
        case 0xC3: op_jam(r, op); break;
        case 0xC4: op_compare(cpu.y, rd_zp(r, b1, 3)); break;       // CPY
        case 0xC5: op_compare(cpu.a, rd_zp(r, b1, 3)); break;       // CMP
        case 0xC6: rmw_zp<op_dec>(r, b1, 5); break;
        case 0xC7: op_jam(r, op); break;
        case 0xC8: op_iny(r); break;
        case 0xC9: op_compare(cpu.a, rd_imm(r, b1)); break;         // CMP
        case 0xCA: op_dex(r); break;
        case 0xCB: op_jam(r, op); break;
        case 0xCC: op_compare(cpu.y, rd_abs(r, ab, 4)); break;      // CPY
        case 0xCD: op_compare(cpu.a, rd_abs(r, ab, 4)); break;      // CMP
        case 0xCE: rmw_abs<op_dec>(r, ab, 6); break;
        case 0xCF: op_jam(r, op); break;
        /* Dx */
        case 0xD0: op_branch(r, !(cpu.p & FLAG_Z), b1); break;      // BNE
        case 0xD1: op_compare(cpu.a, rd_izy(r, b1)); break;         // CMP
        case 0xD2: op_jam(r, op); break;
        case 0xD3: op_jam(r, op); break;
        case 0xD4: op_skip(r, 2, 4); break;                         // NOP zp,X
        case 0xD5: op_compare(cpu.a, rd_zp(r, zpx(b1), 4)); break;       // CMP
        case 0xD6: rmw_zp<op_dec>(r, zpx(b1), 6); break;
        case 0xD7: op_jam(r, op); break;
        case 0xD8: op_clear(r, FLAG_D); break;                      // CLD
        case 0xD9: op_compare(cpu.a, rd_abi(r, ab, cpu.y, 4)); break; // CMP
        case 0xDA: op_nop(r); break;
        case 0xDB: op_jam(r, op); break;
        case 0xDC: op_nop_abx(r, ab); break;
        case 0xDD: op_compare(cpu.a, rd_abi(r, ab, cpu.x, 4)); break; // CMP
        case 0xDE: rmw_abs<op_dec>(r, (uint16_t)(ab + cpu.x), 7); break;
        case 0xDF: op_jam(r, op); break;
        /* Ex */
        case 0xE0: op_compare(cpu.x, rd_imm(r, b1)); break;         // CPX
        case 0xE1: op_sbc(rd_izx(r, b1)); break;
        case 0xE2: op_skip(r, 2, 2); break;                         // NOP #imm
        case 0xE3: op_jam(r, op); break;
        case 0xE4: op_compare(cpu.x, rd_zp(r, b1, 3)); break;       // CPX
        case 0xE5: op_sbc(rd_zp(r, b1, 3)); break;
        case 0xE6: rmw_zp<op_inc>(r, b1, 5); break;
        case 0xE7: op_jam(r, op); break;
        case 0xE8: op_inx(r); break;
        case 0xE9: op_sbc(rd_imm(r, b1)); break;
        case 0xEA: op_nop(r); break;
        case 0xEB: op_sbc(rd_imm(r, b1)); break;                    // unofficial SBC #imm
        case 0xEC: op_compare(cpu.x, rd_abs(r, ab, 4)); break;      // CPX
        case 0xED: op_sbc(rd_abs(r, ab, 4)); break;
        case 0xEE: rmw_abs<op_inc>(r, ab, 6); break;
        case 0xEF: op_jam(r, op); break;
        /* Fx */
        case 0xF0: op_branch(r, (cpu.p & FLAG_Z) != 0, b1); break;  // BEQ
        case 0xF1: op_sbc(rd_izy(r, b1)); break;
        case 0xF2: op_jam(r, op); break;
        case 0xF3: op_jam(r, op); break;
        case 0xF4: op_skip(r, 2, 4); break;                         // NOP zp,X
        case 0xF5: op_sbc(rd_zp(r, zpx(b1), 4)); break;
        case 0xF6: rmw_zp<op_inc>(r, zpx(b1), 6); break;
        case 0xF7: op_jam(r, op); break;
        case 0xF8: op_set(r, FLAG_D); break;                        // SED
        case 0xF9: op_sbc(rd_abi(r, ab, cpu.y, 4)); break;
        case 0xFA: op_nop(r); break;
        case 0xFB: op_jam(r, op); break;
        case 0xFC: op_nop_abx(r, ab); break;
        case 0xFD: op_sbc(rd_abi(r, ab, cpu.x, 4)); break;
        case 0xFE: rmw_abs<op_inc>(r, (uint16_t)(ab + cpu.x), 7); break;
        case 0xFF: op_jam(r, op); break;
        }
        count++;
    } while (r.cycles < cpu_until);
    cpu.pc = r.pc;
    cpu.cycles = r.cycles;
    return count;
}

// One instruction: the run with its horizon already reached.
void cpu_step()
{
    (void)cpu_run(0);
}
