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
#include "core_internal.h"

#include <stdio.h>

CpuState cpu; // registers and the cycle counter; set by core_power_on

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
