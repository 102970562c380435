// The 6502's instructions in pieces for cpu_run's dispatch (cpu.cpp): memory
// access, operand fetches and stores by addressing mode, the ALU and shift
// units, read-modify-write, control flow and the implied operations. Each
// piece adds its instruction's whole cycle count and moves pc before it
// touches the operand, as cpu.cpp's opening comment describes.
//
// Everything here is static inline and cpu_until is file-local: cpu.cpp is the
// one file that includes this header, so the dispatch inlines every piece and
// the compiler sees every write to cpu_until.
#pragma once
#include "core_internal.h"

// The cycle count at which cpu_run hands back to the frame runner. Set to 0
// (stop after this instruction) by every instruction after which the runner
// must poll the interrupt sources again before the next one: any bus access
// (it may catch a unit up, raise or lower a request, end the frame or reset
// the horizon) and every clearing of I (CLI, PLP, RTI).
static uint64_t cpu_until;

static inline void cpu_stop() { cpu_until = 0; }

// The two counters that every instruction moves. cpu_run keeps them in
// locals and hands them to the helpers below; cpu holds them between runs.
struct CpuCounters {
    uint16_t pc;
    uint64_t cycles;
};

// ------------------------------------------------------------ memory access

static inline uint8_t cpu_read(CpuCounters& r, uint16_t address)
{
    if (address <= 0x1FFF)
        return cpu_ram[address & 0x7FF];
    if (address >= 0x8000)
        return mmc3.prg_windows[(address >> 13) & 3][address & 0x1FFF];
    // $2000-$7FFF: registers and PRG RAM, through the bus, which sees the
    // cycle count of the instruction's end
    cpu_stop();
    cpu.cycles = r.cycles;
    return bus_read(address);
}

// A bus write with the cycle count handed over and back: OAM DMA adds to it.
static inline void cpu_bus_write(CpuCounters& r, uint16_t address, uint8_t value)
{
    cpu_stop();
    cpu.cycles = r.cycles;
    bus_write(address, value);
    r.cycles = cpu.cycles;
}

static inline void cpu_write(CpuCounters& r, uint16_t address, uint8_t value)
{
    if (address <= 0x1FFF) {
        cpu_ram[address & 0x7FF] = value;
        return;
    }
    cpu_bus_write(r, address, value);
}

static inline void cpu_push(uint8_t value)
{
    cpu_ram[0x100 + cpu.s] = value;
    cpu.s = (uint8_t)(cpu.s - 1);
}

static inline uint8_t cpu_pull()
{
    cpu.s = (uint8_t)(cpu.s + 1);
    return cpu_ram[0x100 + cpu.s];
}

// Little-endian word from the $E000-$FFFF window (reset, NMI, IRQ/BRK vectors).
static inline uint16_t cpu_vector(uint16_t vector)
{
    const uint8_t* top = mmc3.prg_windows[3];
    return (uint16_t)(top[vector & 0x1FFF] | (top[(vector + 1) & 0x1FFF] << 8));
}

// Zero-page pointer: both bytes in page 0, the high one wrapping to $00.
static inline uint16_t cpu_zp_word(uint8_t at)
{
    return (uint16_t)(cpu_ram[at] | (cpu_ram[(uint8_t)(at + 1)] << 8));
}

// zero page,X and zero page,Y: the index wraps within page 0
static inline uint8_t zpx(uint8_t b1) { return (uint8_t)(b1 + cpu.x); }
static inline uint8_t zpy(uint8_t b1) { return (uint8_t)(b1 + cpu.y); }

static inline unsigned page_crossed(uint16_t from, uint16_t to)
{
    return ((from ^ to) & 0xFF00) != 0;
}

// ------------------------------------------------------------------- flags

static inline void set_nz(uint8_t v)
{
    cpu.p = (uint8_t)((cpu.p & ~(FLAG_N | FLAG_Z)) | (v & FLAG_N) | (v ? 0 : FLAG_Z));
}

static inline void set_flag(uint8_t flag, bool on)
{
    cpu.p = (uint8_t)(on ? (cpu.p | flag) : (cpu.p & ~flag));
}

// --------------------------------------------------------- operand fetches
//
// Each fetch adds the instruction's cycles (with the page-crossing cycle where
// it applies), moves pc past the instruction and only then reads the operand.
// Zero-page pointers are work RAM, which no other unit sees, so (zp),Y may
// fetch its pointer first to learn whether the index crosses a page.

static inline uint8_t rd_imm(CpuCounters& r, uint8_t b1)
{
    r.cycles += 2;
    r.pc = (uint16_t)(r.pc + 2);
    return b1;
}

static inline uint8_t rd_zp(CpuCounters& r, uint8_t at, unsigned cycles)
{
    r.cycles += cycles;
    r.pc = (uint16_t)(r.pc + 2);
    return cpu_ram[at];
}

static inline uint8_t rd_abs(CpuCounters& r, uint16_t ab, unsigned cycles)
{
    r.cycles += cycles;
    r.pc = (uint16_t)(r.pc + 3);
    return cpu_read(r, ab);
}

// absolute,X and absolute,Y: +1 cycle when the index crosses a page
static inline uint8_t rd_abi(CpuCounters& r, uint16_t ab, uint8_t index, unsigned cycles)
{
    uint16_t ea = (uint16_t)(ab + index);
    r.cycles += cycles + page_crossed(ab, ea);
    r.pc = (uint16_t)(r.pc + 3);
    return cpu_read(r, ea);
}

static inline uint8_t rd_izx(CpuCounters& r, uint8_t b1)
{
    r.cycles += 6;
    uint16_t ea = cpu_zp_word((uint8_t)(b1 + cpu.x));
    r.pc = (uint16_t)(r.pc + 2);
    return cpu_read(r, ea);
}

// (zero page),Y: 5 cycles, +1 when the index crosses a page
static inline uint8_t rd_izy(CpuCounters& r, uint8_t b1)
{
    uint16_t base = cpu_zp_word(b1);
    uint16_t ea = (uint16_t)(base + cpu.y);
    r.cycles += 5 + page_crossed(base, ea);
    r.pc = (uint16_t)(r.pc + 2);
    return cpu_read(r, ea);
}

// ------------------------------------------------------------------ stores

static inline void st_zp(CpuCounters& r, uint8_t at, uint8_t value, unsigned cycles)
{
    r.cycles += cycles;
    r.pc = (uint16_t)(r.pc + 2);
    cpu_ram[at] = value;
}

static inline void st_abs(CpuCounters& r, uint16_t ea, uint8_t value, unsigned cycles)
{
    r.cycles += cycles;
    r.pc = (uint16_t)(r.pc + 3);
    cpu_write(r, ea, value);
}

static inline void st_izx(CpuCounters& r, uint8_t b1, uint8_t value)
{
    r.cycles += 6;
    uint16_t ea = cpu_zp_word((uint8_t)(b1 + cpu.x));
    r.pc = (uint16_t)(r.pc + 2);
    cpu_write(r, ea, value);
}

static inline void st_izy(CpuCounters& r, uint8_t b1, uint8_t value)
{
    r.cycles += 6;
    uint16_t ea = (uint16_t)(cpu_zp_word(b1) + cpu.y);
    r.pc = (uint16_t)(r.pc + 2);
    cpu_write(r, ea, value);
}

// ------------------------------------------------------ ALU and shift units

static inline void op_ora(uint8_t m) { cpu.a |= m; set_nz(cpu.a); }
static inline void op_and(uint8_t m) { cpu.a &= m; set_nz(cpu.a); }
static inline void op_eor(uint8_t m) { cpu.a ^= m; set_nz(cpu.a); }
static inline void op_lda(uint8_t m) { cpu.a = m; set_nz(m); }
static inline void op_ldx(uint8_t m) { cpu.x = m; set_nz(m); }
static inline void op_ldy(uint8_t m) { cpu.y = m; set_nz(m); }

// Binary only: D is never consulted.
static inline void op_adc(uint8_t m)
{
    unsigned sum = (unsigned)cpu.a + m + (cpu.p & FLAG_C);
    uint8_t result = (uint8_t)sum;
    uint8_t p = (uint8_t)(cpu.p & ~(FLAG_C | FLAG_V | FLAG_N | FLAG_Z));
    p |= (uint8_t)(sum > 0xFF ? FLAG_C : 0);
    p |= (uint8_t)((~(cpu.a ^ m) & (cpu.a ^ result) & 0x80) ? FLAG_V : 0);
    p |= (uint8_t)((result & FLAG_N) | (result ? 0 : FLAG_Z));
    cpu.p = p;
    cpu.a = result;
}

static inline void op_sbc(uint8_t m) { op_adc((uint8_t)(m ^ 0xFF)); }

static inline void op_compare(uint8_t reg, uint8_t m)
{
    set_flag(FLAG_C, reg >= m);
    set_nz((uint8_t)(reg - m));
}

static inline void op_bit(uint8_t m)
{
    cpu.p = (uint8_t)((cpu.p & ~(FLAG_N | FLAG_V | FLAG_Z)) | (m & (FLAG_N | FLAG_V)) |
                      ((cpu.a & m) ? 0 : FLAG_Z));
}

static inline uint8_t op_asl(uint8_t v)
{
    set_flag(FLAG_C, (v & 0x80) != 0);
    v = (uint8_t)(v << 1);
    set_nz(v);
    return v;
}

static inline uint8_t op_lsr(uint8_t v)
{
    set_flag(FLAG_C, (v & 0x01) != 0);
    v = (uint8_t)(v >> 1);
    set_nz(v);
    return v;
}

static inline uint8_t op_rol(uint8_t v)
{
    uint8_t result = (uint8_t)((v << 1) | (cpu.p & FLAG_C));
    set_flag(FLAG_C, (v & 0x80) != 0);
    set_nz(result);
    return result;
}

static inline uint8_t op_ror(uint8_t v)
{
    uint8_t result = (uint8_t)((v >> 1) | ((cpu.p & FLAG_C) << 7));
    set_flag(FLAG_C, (v & 0x01) != 0);
    set_nz(result);
    return result;
}

static inline uint8_t op_inc(uint8_t v) { v = (uint8_t)(v + 1); set_nz(v); return v; }
static inline uint8_t op_dec(uint8_t v) { v = (uint8_t)(v - 1); set_nz(v); return v; }

// ----------------------------------------------------- read-modify-write

typedef uint8_t (*ModifyFn)(uint8_t);

// Accumulator form: 1 byte, 2 cycles.
template <ModifyFn F> static inline void rmw_acc(CpuCounters& r)
{
    r.cycles += 2;
    r.pc = (uint16_t)(r.pc + 1);
    cpu.a = F(cpu.a);
}

template <ModifyFn F> static inline void rmw_zp(CpuCounters& r, uint8_t at, unsigned cycles)
{
    r.cycles += cycles;
    r.pc = (uint16_t)(r.pc + 2);
    cpu_ram[at] = F(cpu_ram[at]);
}

// absolute and absolute,X: RAM is changed once in place; anything else is
// read, then written twice through the bus: the value read, then the result.
template <ModifyFn F> static inline void rmw_abs(CpuCounters& r, uint16_t ea, unsigned cycles)
{
    r.cycles += cycles;
    r.pc = (uint16_t)(r.pc + 3);
    if (ea <= 0x1FFF) {
        uint8_t* m = &cpu_ram[ea & 0x7FF];
        *m = F(*m);
        return;
    }
    uint8_t v = cpu_read(r, ea);
    cpu_bus_write(r, ea, v);
    cpu_bus_write(r, ea, F(v));
}

// ------------------------------------------------------------ control flow

static inline void op_branch(CpuCounters& r, bool taken, uint8_t b1)
{
    uint16_t next = (uint16_t)(r.pc + 2);
    if (!taken) {
        r.cycles += 2;
        r.pc = next;
        return;
    }
    uint16_t target = (uint16_t)(next + (int8_t)b1);
    r.cycles += 3 + page_crossed(next, target);
    r.pc = target;
}

static inline void op_jmp_abs(CpuCounters& r, uint16_t ab)
{
    r.cycles += 3;
    r.pc = ab;
}

// The pointer's high byte comes from the same page: JMP ($xxFF) reads $xx00.
static inline void op_jmp_ind(CpuCounters& r, uint16_t ab)
{
    r.cycles += 5;
    uint8_t lo = cpu_read(r, ab);
    uint8_t hi = cpu_read(r, (uint16_t)((ab & 0xFF00) | ((ab + 1) & 0x00FF)));
    r.pc = (uint16_t)(lo | (hi << 8));
}

static inline void op_jsr(CpuCounters& r, uint16_t ab)
{
    uint16_t ret = (uint16_t)(r.pc + 2); // address of JSR's own last byte
    r.cycles += 6;
    cpu_push((uint8_t)(ret >> 8));
    cpu_push((uint8_t)ret);
    r.pc = ab;
}

static inline void op_rts(CpuCounters& r)
{
    r.cycles += 6;
    uint8_t lo = cpu_pull();
    uint8_t hi = cpu_pull();
    r.pc = (uint16_t)((lo | (hi << 8)) + 1);
}

static inline void op_rti(CpuCounters& r)
{
    cpu_stop(); // I may have been cleared
    r.cycles += 6;
    cpu.p = (uint8_t)((cpu_pull() & 0xCF) | FLAG_U);
    uint8_t lo = cpu_pull();
    uint8_t hi = cpu_pull();
    r.pc = (uint16_t)(lo | (hi << 8));
}

static inline void op_brk(CpuCounters& r)
{
    uint16_t ret = (uint16_t)(r.pc + 2);
    r.cycles += 7;
    cpu_push((uint8_t)(ret >> 8));
    cpu_push((uint8_t)ret);
    cpu_push((uint8_t)(cpu.p | FLAG_B | FLAG_U));
    cpu.p |= FLAG_I;
    r.pc = cpu_vector(0xFFFE);
}

// ------------------------------------------------------ implied operations

static inline void op_implied(CpuCounters& r, unsigned cycles)
{
    r.cycles += cycles;
    r.pc = (uint16_t)(r.pc + 1);
}

static inline void op_set(CpuCounters& r, uint8_t flag) { op_implied(r, 2); cpu.p |= flag; }
static inline void op_clear(CpuCounters& r, uint8_t flag) { op_implied(r, 2); cpu.p = (uint8_t)(cpu.p & ~flag); }
static inline void op_nop(CpuCounters& r) { op_implied(r, 2); }

static inline void op_tax(CpuCounters& r) { op_implied(r, 2); cpu.x = cpu.a; set_nz(cpu.x); }
static inline void op_tay(CpuCounters& r) { op_implied(r, 2); cpu.y = cpu.a; set_nz(cpu.y); }
static inline void op_tsx(CpuCounters& r) { op_implied(r, 2); cpu.x = cpu.s; set_nz(cpu.x); }
static inline void op_txa(CpuCounters& r) { op_implied(r, 2); cpu.a = cpu.x; set_nz(cpu.a); }
static inline void op_tya(CpuCounters& r) { op_implied(r, 2); cpu.a = cpu.y; set_nz(cpu.a); }
static inline void op_txs(CpuCounters& r) { op_implied(r, 2); cpu.s = cpu.x; }
static inline void op_inx(CpuCounters& r) { op_implied(r, 2); cpu.x = op_inc(cpu.x); }
static inline void op_iny(CpuCounters& r) { op_implied(r, 2); cpu.y = op_inc(cpu.y); }
static inline void op_dex(CpuCounters& r) { op_implied(r, 2); cpu.x = op_dec(cpu.x); }
static inline void op_dey(CpuCounters& r) { op_implied(r, 2); cpu.y = op_dec(cpu.y); }

static inline void op_pha(CpuCounters& r) { op_implied(r, 3); cpu_push(cpu.a); }
static inline void op_php(CpuCounters& r) { op_implied(r, 3); cpu_push((uint8_t)(cpu.p | FLAG_B | FLAG_U)); }
static inline void op_pla(CpuCounters& r) { op_implied(r, 4); cpu.a = cpu_pull(); set_nz(cpu.a); }
static inline void op_plp(CpuCounters& r)
{
    op_implied(r, 4);
    cpu.p = (uint8_t)((cpu_pull() & 0xCF) | FLAG_U);
    cpu_stop(); // I may have been cleared
}

static inline void op_cli(CpuCounters& r)
{
    op_clear(r, FLAG_I);
    cpu_stop(); // a pending IRQ is taken before the next instruction
}

// Unofficial NOPs with an operand: the zero-page and immediate forms touch
// nothing; the absolute forms make their one read and drop the value (only
// $2000-$7FFF can notice it).
static inline void op_nop_abs(CpuCounters& r, uint16_t ab) { (void)rd_abs(r, ab, 4); }
static inline void op_nop_abx(CpuCounters& r, uint16_t ab) { (void)rd_abi(r, ab, cpu.x, 4); }

static inline void op_skip(CpuCounters& r, unsigned length, unsigned cycles)
{
    r.cycles += cycles;
    r.pc = (uint16_t)(r.pc + length);
}

// An opcode this core does not implement, reported by cpu_jam.
static inline void op_jam(CpuCounters& r, uint8_t op)
{
    cpu.pc = r.pc;
    cpu.cycles = r.cycles;
    cpu_jam(op);
    r.pc = cpu.pc;
    r.cycles = cpu.cycles;
}
