// The 6502 interpreter: instruction lengths and cycle counts for all 256
// opcodes, semantics and edge cases as tiny hand-assembled programs, the
// order of cycle accounting against bus accesses, and the interrupt entry.
#include "core_fixture.h"
#include "unimplemented_opcodes.h"

#include <stdio.h>

#include <string>

namespace {

// ------------------------------------------------------------- opcode table

// Datasheet layout: 16 opcodes a row. Cycles without page crossing and with
// branches not taken; unimplemented opcodes take 2.
const uint8_t base_cycles[256] = {
    /*        0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F */
    /* 0x */  7, 6, 2, 2, 3, 3, 5, 2, 3, 2, 2, 2, 4, 4, 6, 2,
    /* 1x */  2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2,
    /* 2x */  6, 6, 2, 2, 3, 3, 5, 2, 4, 2, 2, 2, 4, 4, 6, 2,
    /* 3x */  2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2,
    /* 4x */  6, 6, 2, 2, 3, 3, 5, 2, 3, 2, 2, 2, 3, 4, 6, 2,
    /* 5x */  2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2,
    /* 6x */  6, 6, 2, 2, 3, 3, 5, 2, 4, 2, 2, 2, 5, 4, 6, 2,
    /* 7x */  2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2,
    /* 8x */  2, 6, 2, 2, 3, 3, 3, 2, 2, 2, 2, 2, 4, 4, 4, 2,
    /* 9x */  2, 6, 2, 2, 4, 4, 4, 2, 2, 5, 2, 2, 2, 5, 2, 2,
    /* Ax */  2, 6, 2, 2, 3, 3, 3, 2, 2, 2, 2, 2, 4, 4, 4, 2,
    /* Bx */  2, 5, 2, 2, 4, 4, 4, 2, 2, 4, 2, 2, 4, 4, 4, 2,
    /* Cx */  2, 6, 2, 2, 3, 3, 5, 2, 2, 2, 2, 2, 4, 4, 6, 2,
    /* Dx */  2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2,
    /* Ex */  2, 6, 2, 2, 3, 3, 5, 2, 2, 2, 2, 2, 4, 4, 6, 2,
    /* Fx */  2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2,
};

// Instruction length; 0 for the jumps, calls and returns (checked elsewhere).
const uint8_t lengths[256] = {
    /*        0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F */
    /* 0x */  0, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
    /* 1x */  2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 3, 3, 3, 1,
    /* 2x */  0, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
    /* 3x */  2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 3, 3, 3, 1,
    /* 4x */  0, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 0, 3, 3, 1,
    /* 5x */  2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 3, 3, 3, 1,
    /* 6x */  0, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 0, 3, 3, 1,
    /* 7x */  2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 3, 3, 3, 1,
    /* 8x */  2, 2, 2, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
    /* 9x */  2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 1, 3, 1, 1,
    /* Ax */  2, 2, 2, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
    /* Bx */  2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 3, 3, 3, 1,
    /* Cx */  2, 2, 2, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
    /* Dx */  2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 3, 3, 3, 1,
    /* Ex */  2, 2, 2, 1, 2, 2, 2, 1, 1, 2, 1, 2, 3, 3, 3, 1,
    /* Fx */  2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 3, 3, 3, 1,
};


// True for exactly the eight conditional branches $10, $30, $50, $70, $90, $B0, $D0 and $F0, whose
// low five bits are $10.
bool is_branch(int op) { return (op & 0x1F) == 0x10; }

// Adds step_at, which runs one cpu_step at a chosen pc and measures how far cpu.cycles moved.
class Cpu : public CoreFixture {
protected:
    // Runs one instruction at pc and returns the cycles it took.
    uint64_t step_at(uint16_t pc)
    {
        cpu.pc = pc;
        // Cycles are measured as a difference, so the test does not depend on the counter's value
        // at power-on.
        uint64_t before = cpu.cycles;
        cpu_step();
        return cpu.cycles - before;
    }
};

TEST_F(Cpu, EveryOpcodeHasItsLengthAndCycles)
{
    // Each opcode runs alone, once, and its reported cycles and length are checked against the two
    // tables above. Every opcode in the unimplemented set must print exactly one JAM line, and all
    // the others must print nothing.
    int jams = 0;
    for (int op = 0; op < 256; op++) {
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << op);
        // A fresh power-on for each opcode rebuilds the image and the core state, so stores, stack
        // pushes or bank switches by earlier opcodes do not carry over.
        power_on(2, 1);
        // Operand $0210 (RAM, no page crossed with X = Y = 0); the pointer
        // at $10 is $0000.
        poke(0x8000, {(uint8_t)op, 0x10, 0x02});
        // Branches not taken: flags set for BPL/BVC/BCC/BNE, clear otherwise.
        cpu.p = (is_branch(op) && !(op & 0x20)) ? 0xE7 : 0x24;
        // stderr is captured around the step, because an unimplemented opcode reports itself
        // there.
        testing::internal::CaptureStderr();
        uint64_t taken = step_at(0x8000);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(taken, base_cycles[op]);
        // A length of 0 marks JMP, JSR, RTS, RTI and BRK, whose next pc comes from the operand,
        // the stack or a vector rather than from the instruction's size.
        if (lengths[op] != 0) {
            EXPECT_EQ(cpu.pc, 0x8000 + lengths[op]);
        }
        char expected[64];
        // The message prints the opcode as two hex digits and the pc as four. Here the pc is
        // always $8000.
        snprintf(expected, sizeof expected, "JAM opcode %02X at 8000\n", op);
        if (is_unimplemented(op)) {
            jams++;
            EXPECT_EQ(err, expected);
        } else {
            EXPECT_EQ(err, "");
        }
    }
    // 77 of the 256 opcodes fall in the unimplemented set.
    EXPECT_EQ(jams, 77);
}

// ------------------------------------------------------ instruction programs

struct Regs {
    // The five registers loaded before a step and compared after it.
    uint8_t a, x, y, s, p;
};

// One byte placed at, or expected from, a CPU address through poke or peek.
struct Poke {
    uint16_t addr;
    uint8_t value;
};

// One case: the code is placed at pc, the before bytes and the in registers are set, then exactly
// one instruction runs. Registers, pc, cycles and the after bytes are compared afterwards.
struct StepCase {
    const char* name;
    uint16_t pc;
    std::vector<uint8_t> code;
    Regs in;
    std::vector<Poke> before; // memory set up before the step
    Regs out;
    uint16_t pc_after;
    unsigned cycles;
    std::vector<Poke> after; // memory expected after the step
};

// Baseline registers: A, X and Y are 0, S is $FD, and P is $24 (bit 5 and I).
const Regs R0 = {0x00, 0x00, 0x00, 0xFD, 0x24};

// Copies r and overrides each field whose argument is 0 or more. For example, with(R0, _, 1, _, _,
// _) sets only X to 1.
Regs with(Regs r, int a, int x, int y, int s, int p)
{
    if (a >= 0) r.a = (uint8_t)a;
    if (x >= 0) r.x = (uint8_t)x;
    if (y >= 0) r.y = (uint8_t)y;
    if (s >= 0) r.s = (uint8_t)s;
    if (p >= 0) r.p = (uint8_t)p;
    return r;
}

// Passed to with, -1 keeps that register from the input.
const int _ = -1; // register left as it is

TEST_F(Cpu, InstructionPrograms)
{
    // Flag key for the cases: $24 is the baseline, $A4 adds N, $26 adds Z, $25 adds C and $27 adds
    // Z and C. Indexed loads pay one cycle more when base plus index leaves the page ($80FF + 1 =
    // $8100, so 5 instead of 4), while stores and read-modify-writes take their fixed count either
    // way.
    const StepCase cases[] = {
        // page crossings
        {"LDA $80FF,X crossing", 0x8400, {0xBD, 0xFF, 0x80}, with(R0, _, 1, _, _, _), {{0x8100, 0x99}},
         with(R0, 0x99, 1, _, _, 0xA4), 0x8403, 5, {}},
        {"LDA $8000,X no crossing", 0x8400, {0xBD, 0x00, 0x80}, with(R0, _, 1, _, _, _), {{0x8001, 0x01}},
         with(R0, 0x01, 1, _, _, 0x24), 0x8403, 4, {}},
        {"LDA $02F0,Y crossing", 0x8400, {0xB9, 0xF0, 0x02},
         with(R0, _, _, 0x20, _, _), {{0x0310, 0x00}}, with(R0, 0x00, _, 0x20, _, 0x26), 0x8403, 5, {}},
        {"STA $0300,X fixed 5", 0x8400, {0x9D, 0x00, 0x03}, with(R0, 0x42, 1, _, _, _), {},
         with(R0, 0x42, 1, _, _, _), 0x8403, 5, {{0x0301, 0x42}}},
        {"STA $80FF,X (a mapper write) 5", 0x8400, {0x9D, 0xFF, 0x80}, with(R0, 0x00, 1, _, _, _), {},
         with(R0, 0x00, 1, _, _, _), 0x8403, 5, {}},
        {"STA $8000,X with X=1 5", 0x8400, {0x9D, 0x00, 0x80}, with(R0, 0x00, 1, _, _, _), {},
         with(R0, 0x00, 1, _, _, _), 0x8403, 5, {}},
        {"INC $80FF,X 7", 0x8400, {0xFE, 0xFF, 0x80}, with(R0, _, 1, _, _, _), {},
         with(R0, _, 1, _, _, _), 0x8403, 7, {}},
        {"STA $02FF,X crossing still 5", 0x8400, {0x9D, 0xFF, 0x02}, with(R0, 0x42, 1, _, _, _), {},
         with(R0, 0x42, 1, _, _, _), 0x8403, 5, {{0x0300, 0x42}}},
        {"STA ($10),Y fixed 6", 0x8400, {0x91, 0x10}, with(R0, 0x77, _, 0x10, _, _), {{0x10, 0xF8}, {0x11, 0x02}},
         with(R0, 0x77, _, 0x10, _, _), 0x8402, 6, {{0x0308, 0x77}}},
        {"INC $02FF,X crossing still 7", 0x8400, {0xFE, 0xFF, 0x02}, with(R0, _, 1, _, _, _), {{0x0300, 0x7F}},
         with(R0, _, 1, _, _, 0xA4), 0x8403, 7, {{0x0300, 0x80}}},
        {"LDA ($10),Y crossing", 0x8400, {0xB1, 0x10}, with(R0, _, _, 0x10, _, _), {{0x10, 0xF8}, {0x11, 0x02}, {0x0308, 5}},
         with(R0, 5, _, 0x10, _, 0x24), 0x8402, 6, {}},
        {"LDX $02F0,Y crossing", 0x8400, {0xBE, 0xF0, 0x02}, with(R0, _, _, 0x20, _, _), {{0x0310, 0x80}},
         with(R0, _, 0x80, 0x20, _, 0xA4), 0x8403, 5, {}},
        {"LDY $02F0,X crossing", 0x8400, {0xBC, 0xF0, 0x02}, with(R0, _, 0x20, _, _, _), {{0x0310, 0x01}},
         with(R0, _, 0x20, 0x01, _, 0x24), 0x8403, 5, {}},
        {"NOP $02F0,X crossing (1C)", 0x8400, {0x1C, 0xF0, 0x02}, with(R0, _, 0x20, _, _, _), {},
         with(R0, _, 0x20, _, _, _), 0x8403, 5, {}},
        // zero page wrapping
        {"LDA ($FF),Y pointer from $FF and $00", 0x8400, {0xB1, 0xFF}, with(R0, _, _, 0x01, _, _),
         {{0x00FF, 0x33}, {0x0000, 0x03}, {0x0100, 0x12}, {0x0334, 0x5A}}, with(R0, 0x5A, _, 0x01, _, 0x24), 0x8402, 5, {}},
        {"LDA ($FE,X) with X=1 pointer from $FF and $00", 0x8400, {0xA1, 0xFE}, with(R0, _, 1, _, _, _),
         {{0x00FF, 0x34}, {0x0000, 0x03}, {0x0100, 0x12}, {0x0334, 0xA5}}, with(R0, 0xA5, 1, _, _, 0xA4), 0x8402, 6, {}},
        {"LDA $FF,X with X=2 reads $01", 0x8400, {0xB5, 0xFF}, with(R0, _, 2, _, _, _), {{0x0001, 0x11}, {0x0101, 0x22}},
         with(R0, 0x11, 2, _, _, 0x24), 0x8402, 4, {}},
        {"LDX $FF,Y with Y=2 reads $01", 0x8400, {0xB6, 0xFF}, with(R0, _, _, 2, _, _), {{0x0001, 0x11}},
         with(R0, _, 0x11, 2, _, 0x24), 0x8402, 4, {}},
        {"STA $F0,X wraps to $10", 0x8400, {0x95, 0xF0}, with(R0, 0x66, 0x20, _, _, _), {},
         with(R0, 0x66, 0x20, _, _, _), 0x8402, 4, {{0x0010, 0x66}, {0x0110, 0x00}}},
        // indirect JMP page wrap, in RAM, PRG RAM and PRG
        {"JMP ($02FF) high byte from $0200", 0x8400, {0x6C, 0xFF, 0x02}, R0, {{0x02FF, 0x34}, {0x0200, 0x12}, {0x0300, 0x99}},
         R0, 0x1234, 5, {}},
        {"JMP ($60FF) high byte from $6000", 0x8400, {0x6C, 0xFF, 0x60}, R0, {{0x60FF, 0x78}, {0x6000, 0x56}, {0x6100, 0x99}},
         R0, 0x5678, 5, {}},
        {"JMP ($80FF) high byte from $8000", 0x8400, {0x6C, 0xFF, 0x80}, R0, {{0x80FF, 0xBC}, {0x8000, 0x9A}, {0x8100, 0x11}},
         R0, 0x9ABC, 5, {}},
        {"JMP abs", 0x8400, {0x4C, 0x34, 0x92}, R0, {}, R0, 0x9234, 3, {}},
        // branches
        {"BNE taken, same page", 0x80FC, {0xD0, 0x01}, R0, {}, R0, 0x80FF, 3, {}},
        {"BNE taken, next page", 0x80FD, {0xD0, 0x01}, R0, {}, R0, 0x8100, 4, {}},
        {"BNE taken backwards across a page", 0x8100, {0xD0, 0xFC}, R0, {}, R0, 0x80FE, 4, {}},
        {"BNE not taken", 0x80FD, {0xD0, 0x01}, with(R0, _, _, _, _, 0x26), {}, with(R0, _, _, _, _, 0x26), 0x80FF, 2, {}},
        {"BEQ taken", 0x8400, {0xF0, 0x10}, with(R0, _, _, _, _, 0x26), {}, with(R0, _, _, _, _, 0x26), 0x8412, 3, {}},
        {"BMI taken", 0x8400, {0x30, 0x80}, with(R0, _, _, _, _, 0xA4), {}, with(R0, _, _, _, _, 0xA4), 0x8382, 4, {}},
        {"BVS taken", 0x8400, {0x70, 0x02}, with(R0, _, _, _, _, 0x64), {}, with(R0, _, _, _, _, 0x64), 0x8404, 3, {}},
        {"BCS taken", 0x8400, {0xB0, 0x02}, with(R0, _, _, _, _, 0x25), {}, with(R0, _, _, _, _, 0x25), 0x8404, 3, {}},
        {"BPL/BVC/BCC taken when clear", 0x8400, {0x10, 0x02}, R0, {}, R0, 0x8404, 3, {}},
        // stack
        {"PHA with S=0 writes $0100", 0x8400, {0x48}, with(R0, 0x5C, _, _, 0x00, _), {},
         with(R0, 0x5C, _, _, 0xFF, _), 0x8401, 3, {{0x0100, 0x5C}}},
        {"PLA with S=FF reads $0100", 0x8400, {0x68}, with(R0, _, _, _, 0xFF, _), {{0x0100, 0x80}},
         with(R0, 0x80, _, _, 0x00, 0xA4), 0x8401, 4, {}},
        {"PLP of FF", 0x8400, {0x28}, with(R0, _, _, _, 0xF0, _), {{0x01F1, 0xFF}}, with(R0, _, _, _, 0xF1, 0xEF), 0x8401, 4, {}},
        {"PLP of 00 keeps bit 5", 0x8400, {0x28}, with(R0, _, _, _, 0xF0, 0xFF), {{0x01F1, 0x00}}, with(R0, _, _, _, 0xF1, 0x20), 0x8401, 4, {}},
        {"PHP pushes B and bit 5", 0x8400, {0x08}, R0, {}, with(R0, _, _, _, 0xFC, _), 0x8401, 3, {{0x01FD, 0x34}}},
        {"JSR pushes its last byte's address", 0x8400, {0x20, 0x00, 0x95}, R0, {}, with(R0, _, _, _, 0xFB, _), 0x9500, 6,
         {{0x01FD, 0x84}, {0x01FC, 0x02}}},
        {"RTS adds one", 0x8400, {0x60}, with(R0, _, _, _, 0xFB, _), {{0x01FC, 0xFF}, {0x01FD, 0x92}},
         with(R0, _, _, _, 0xFD, _), 0x9300, 6, {}},
        {"RTS wraps the stack", 0x8400, {0x60}, with(R0, _, _, _, 0xFF, _), {{0x0100, 0x10}, {0x0101, 0x93}},
         with(R0, _, _, _, 0x01, _), 0x9311, 6, {}},
        {"RTI pulls status then pc, no +1", 0x8400, {0x40}, with(R0, _, _, _, 0xFA, 0x24),
         {{0x01FB, 0xDB}, {0x01FC, 0x34}, {0x01FD, 0x92}}, with(R0, _, _, _, 0xFD, 0xEB), 0x9234, 6, {}},
        {"BRK pushes pc+2 and p|30, sets I", 0x8400, {0x00, 0xEE}, with(R0, _, _, _, _, 0x28), {},
         with(R0, _, _, _, 0xFA, 0x2C), TEST_IRQ, 7, {{0x01FD, 0x84}, {0x01FC, 0x02}, {0x01FB, 0x38}}},
        {"BRK with p=24 pushes 34", 0x8400, {0x00}, R0, {},
         with(R0, _, _, _, 0xFA, 0x24), TEST_IRQ, 7, {{0x01FB, 0x34}}},
        {"TXS changes no flag", 0x8400, {0x9A}, with(R0, _, 0x00, _, _, 0x24), {}, with(R0, _, 0x00, _, 0x00, 0x24), 0x8401, 2, {}},
        {"TSX sets N", 0x8400, {0xBA}, with(R0, _, _, _, 0x80, 0x26), {}, with(R0, _, 0x80, _, 0x80, 0xA4), 0x8401, 2, {}},
        // arithmetic
        {"ADC binary even with D set", 0x8400, {0x69, 0x01}, with(R0, 0x09, _, _, _, 0x2C), {},
         with(R0, 0x0A, _, _, _, 0x2C), 0x8402, 2, {}},
        {"ADC 7F+01 overflows", 0x8400, {0x69, 0x01}, with(R0, 0x7F, _, _, _, 0x24), {},
         with(R0, 0x80, _, _, _, 0xE4), 0x8402, 2, {}},
        {"ADC 80+80 carries and overflows to zero", 0x8400, {0x69, 0x80}, with(R0, 0x80, _, _, _, 0x24), {},
         with(R0, 0x00, _, _, _, 0x67), 0x8402, 2, {}},
        {"ADC FF+00+C carries", 0x8400, {0x69, 0x00}, with(R0, 0xFF, _, _, _, 0x25), {},
         with(R0, 0x00, _, _, _, 0x27), 0x8402, 2, {}},
        {"SBC 00-01 with carry set borrows", 0x8400, {0xE9, 0x01}, with(R0, 0x00, _, _, _, 0x25), {},
         with(R0, 0xFF, _, _, _, 0xA4), 0x8402, 2, {}},
        {"SBC 80-01 overflows", 0x8400, {0xE9, 0x01}, with(R0, 0x80, _, _, _, 0x25), {},
         with(R0, 0x7F, _, _, _, 0x65), 0x8402, 2, {}},
        {"SBC carry clear subtracts one more", 0x8400, {0xE9, 0x01}, with(R0, 0x05, _, _, _, 0x24), {},
         with(R0, 0x03, _, _, _, 0x25), 0x8402, 2, {}},
        {"EB acts as SBC #imm", 0x8400, {0xEB, 0x01}, with(R0, 0x00, _, _, _, 0x25), {},
         with(R0, 0xFF, _, _, _, 0xA4), 0x8402, 2, {}},
        {"CMP equal", 0x8400, {0xC9, 0x40}, with(R0, 0x40, _, _, _, 0xA4), {}, with(R0, 0x40, _, _, _, 0x27), 0x8402, 2, {}},
        {"CMP less sets N, clears C", 0x8400, {0xC9, 0x41}, with(R0, 0x40, _, _, _, 0x25), {}, with(R0, 0x40, _, _, _, 0xA4), 0x8402, 2, {}},
        {"CPX unsigned greater", 0x8400, {0xE0, 0x01}, with(R0, _, 0x80, _, _, 0x24), {}, with(R0, _, 0x80, _, _, 0x25), 0x8402, 2, {}},
        {"CPY zero page", 0x8400, {0xC4, 0x20}, with(R0, _, _, 0x10, _, 0x24), {{0x20, 0x10}}, with(R0, _, _, 0x10, _, 0x27), 0x8402, 3, {}},
        {"BIT takes N and V from memory", 0x8400, {0x24, 0x20}, with(R0, 0x01, _, _, _, 0x24), {{0x20, 0xC0}},
         with(R0, 0x01, _, _, _, 0xE6), 0x8402, 3, {}},
        {"BIT clears N V, Z clear", 0x8400, {0x2C, 0x00, 0x03}, with(R0, 0x01, _, _, _, 0xE6), {{0x0300, 0x01}},
         with(R0, 0x01, _, _, _, 0x24), 0x8403, 4, {}},
        {"AND/ORA/EOR", 0x8400, {0x29, 0x0F}, with(R0, 0xF0, _, _, _, 0x24), {}, with(R0, 0x00, _, _, _, 0x26), 0x8402, 2, {}},
        {"ORA sets N", 0x8400, {0x09, 0x80}, with(R0, 0x01, _, _, _, 0x24), {}, with(R0, 0x81, _, _, _, 0xA4), 0x8402, 2, {}},
        {"EOR to zero", 0x8400, {0x49, 0x5A}, with(R0, 0x5A, _, _, _, 0xA4), {}, with(R0, 0x00, _, _, _, 0x26), 0x8402, 2, {}},
        // shifts and increments
        {"ASL A carries out bit 7", 0x8400, {0x0A}, with(R0, 0x81, _, _, _, 0x24), {}, with(R0, 0x02, _, _, _, 0x25), 0x8401, 2, {}},
        {"LSR A carries out bit 0", 0x8400, {0x4A}, with(R0, 0x01, _, _, _, 0xA4), {}, with(R0, 0x00, _, _, _, 0x27), 0x8401, 2, {}},
        {"ROL A shifts in carry", 0x8400, {0x2A}, with(R0, 0x40, _, _, _, 0x25), {}, with(R0, 0x81, _, _, _, 0xA4), 0x8401, 2, {}},
        {"ROR A shifts in carry", 0x8400, {0x6A}, with(R0, 0x02, _, _, _, 0x25), {}, with(R0, 0x81, _, _, _, 0xA4), 0x8401, 2, {}},
        {"ROR zp", 0x8400, {0x66, 0x20}, with(R0, _, _, _, _, 0x24), {{0x20, 0x01}}, with(R0, _, _, _, _, 0x27), 0x8402, 5, {{0x20, 0x00}}},
        {"ASL zp,X", 0x8400, {0x16, 0x1F}, with(R0, _, 1, _, _, 0x24), {{0x20, 0x40}}, with(R0, _, 1, _, _, 0xA4), 0x8402, 6, {{0x20, 0x80}}},
        {"INC wraps, leaves C and V", 0x8400, {0xE6, 0x20}, with(R0, _, _, _, _, 0x65), {{0x20, 0xFF}},
         with(R0, _, _, _, _, 0x67), 0x8402, 5, {{0x20, 0x00}}},
        {"DEC wraps", 0x8400, {0xCE, 0x00, 0x03}, with(R0, _, _, _, _, 0x24), {{0x0300, 0x00}}, with(R0, _, _, _, _, 0xA4), 0x8403, 6, {{0x0300, 0xFF}}},
        {"DEC $0806 is RAM byte 6", 0x8400, {0xCE, 0x06, 0x08}, with(R0, _, _, _, _, 0x24), {{0x0006, 0x05}}, with(R0, _, _, _, _, 0x24), 0x8403, 6, {{0x0006, 0x04}}},
        {"INX wraps", 0x8400, {0xE8}, with(R0, _, 0xFF, _, _, 0x25), {}, with(R0, _, 0x00, _, _, 0x27), 0x8401, 2, {}},
        {"DEY to negative", 0x8400, {0x88}, with(R0, _, _, 0x00, _, 0x24), {}, with(R0, _, _, 0xFF, _, 0xA4), 0x8401, 2, {}},
        {"TAX TAY TXA TYA flags", 0x8400, {0xAA}, with(R0, 0x00, 0x05, _, _, 0x24), {}, with(R0, 0x00, 0x00, _, _, 0x26), 0x8401, 2, {}},
        // flags
        {"SED CLD leave the rest", 0x8400, {0xF8}, R0, {}, with(R0, _, _, _, _, 0x2C), 0x8401, 2, {}},
        {"CLV", 0x8400, {0xB8}, with(R0, _, _, _, _, 0x64), {}, R0, 0x8401, 2, {}},
        {"CLI", 0x8400, {0x58}, R0, {}, with(R0, _, _, _, _, 0x20), 0x8401, 2, {}},
        // wrapping pc
        {"LDA #imm at $FFFF takes its operand from $0000", 0xFFFF, {0xA9}, R0, {{0x0000, 0x42}, {0x0001, 0x99}},
         with(R0, 0x42, _, _, _, 0x24), 0x0001, 2, {}},
        {"LDA abs at $FFFF takes ab from $0000-$0001", 0xFFFF, {0xAD}, R0, {{0x0000, 0x34}, {0x0001, 0x02}, {0x0234, 0x07}},
         with(R0, 0x07, _, _, _, 0x24), 0x0002, 4, {}},
        {"1-byte instruction at $FFFF leaves pc $0000", 0xFFFF, {0xEA}, R0, {}, R0, 0x0000, 2, {}},
        {"code at $7FFE takes its third byte from $8000", 0x7FFE, {0xAD, 0x34}, R0, {{0x8000, 0x02}, {0x0234, 0x08}},
         with(R0, 0x08, _, _, _, 0x24), 0x8001, 4, {}},
        {"code runs from PRG RAM", 0x6000, {0xA9, 0x42}, R0, {}, with(R0, 0x42, _, _, _, 0x24), 0x6002, 2, {}},
        {"code runs from RAM mirrors", 0x0800, {0xA2, 0x80}, R0, {}, with(R0, _, 0x80, _, _, 0xA4), 0x0802, 2, {}},
        // unofficial NOPs: no access, only pc and cycles
        {"NOP #imm 80", 0x8400, {0x80, 0xFF}, R0, {}, R0, 0x8402, 2, {}},
        {"NOP zp 04", 0x8400, {0x04, 0x20}, R0, {}, R0, 0x8402, 3, {}},
        {"NOP zp,X 14", 0x8400, {0x14, 0x20}, with(R0, _, 0xF0, _, _, _), {}, with(R0, _, 0xF0, _, _, _), 0x8402, 4, {}},
        {"NOP abs 0C of $8000", 0x8400, {0x0C, 0x00, 0x80}, R0, {}, R0, 0x8403, 4, {}},
        {"NOP abs 0C of $0000", 0x8400, {0x0C, 0x00, 0x00}, R0, {}, R0, 0x8403, 4, {}},
        {"NOP 1A", 0x8400, {0x1A}, R0, {}, R0, 0x8401, 2, {}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // power_on rebuilds the image, so bytes poked into PRG by earlier cases are gone.
        power_on(2, 1);
        // The before bytes go in first and the code second, so where the two overlap the code
        // wins.
        for (const Poke& m : c.before)
            poke(m.addr, {m.value});
        uint16_t at = c.pc;
        // poke picks RAM, PRG RAM or the PRG image by address, so code at $7FFE lands in PRG RAM
        // while its operand comes from $8000. The 16-bit wrap of at matters for code that starts
        // at $FFFF.
        for (uint8_t b : c.code) {
            poke(at, {b});
            at = (uint16_t)(at + 1);
        }
        cpu.a = c.in.a;
        cpu.x = c.in.x;
        cpu.y = c.in.y;
        cpu.s = c.in.s;
        cpu.p = c.in.p;
        uint64_t taken = step_at(c.pc);
        EXPECT_EQ(taken, c.cycles);
        EXPECT_EQ(cpu.pc, c.pc_after);
        EXPECT_EQ(cpu.a, c.out.a);
        EXPECT_EQ(cpu.x, c.out.x);
        EXPECT_EQ(cpu.y, c.out.y);
        EXPECT_EQ(cpu.s, c.out.s);
        EXPECT_EQ(cpu.p, c.out.p);
        // peek reads RAM, PRG RAM or the PRG image directly, without going through the bus, so the
        // check itself triggers no catch-up.
        for (const Poke& m : c.after)
            EXPECT_EQ(peek(m.addr), m.value) << "at " << std::hex << m.addr;
    }
}

// ---------------------------------------------- the unimplemented opcodes

TEST_F(Cpu, UnimplementedOpcodeIsReportedAndSkipped)
{
    // $02 is an unimplemented opcode. It is followed by A9 55, LDA #$55, which shows where
    // execution resumes.
    poke(0x8123, {0x02, 0xA9, 0x55});
    cpu.a = 0x11;
    cpu.x = 0x22;
    cpu.y = 0x33;
    cpu.s = 0x44;
    // Unusual register values, with P = $E5, make any change by the unimplemented opcode visible.
    cpu.p = 0xE5;
    testing::internal::CaptureStderr();
    uint64_t taken = step_at(0x8123);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "JAM opcode 02 at 8123\n");
    // The unimplemented opcode advances pc by one byte only and costs 2 cycles, leaving every
    // register as it was.
    EXPECT_EQ(cpu.pc, 0x8124);
    EXPECT_EQ(taken, 2u);
    EXPECT_EQ(cpu.a, 0x11);
    EXPECT_EQ(cpu.x, 0x22);
    EXPECT_EQ(cpu.y, 0x33);
    EXPECT_EQ(cpu.s, 0x44);
    EXPECT_EQ(cpu.p, 0xE5);
    // Execution goes on with the next byte as an opcode: LDA #$55.
    step_at(cpu.pc);
    EXPECT_EQ(cpu.a, 0x55);

    // Every execution reports again.
    testing::internal::CaptureStderr();
    // Stepping the same address twice prints two lines: nothing suppresses a report after its
    // first time.
    step_at(0x8123);
    step_at(0x8123);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "JAM opcode 02 at 8123\nJAM opcode 02 at 8123\n");
}

// ------------------------------------------------------------ interrupt entry

TEST_F(Cpu, InterruptEntryPushesPcAndStatusWithoutB)
{
    // vector is the address the entry reads, and target is what the fixture image stores there.
    // pushed is the status byte expected on the stack.
    struct Case {
        uint16_t vector;
        uint16_t target;
        uint8_t p_in, pushed, p_out;
    };
    // In each case the pushed byte equals p_in, so B is not added, and p_out is p_in with I ($04)
    // set: $E3 becomes $E7, $20 becomes $24, and $2C already has I.
    const Case cases[] = {
        {0xFFFA, TEST_NMI, 0xE3, 0xE3, 0xE7},
        {0xFFFE, TEST_IRQ, 0x20, 0x20, 0x24},
        {0xFFFA, TEST_NMI, 0x2C, 0x2C, 0x2C}, // D stays
    };
    for (const Case& c : cases) {
        power_on(2, 1);
        cpu.pc = 0x8456;
        cpu.p = c.p_in;
        // With S = 1, pc high goes to $0101, pc low to $0100, and the status byte wraps to $01FF,
        // leaving S at $FE.
        cpu.s = 0x01; // the pushes wrap within page 1
        uint64_t before = cpu.cycles;
        uint64_t dots = ppu.dot_count;
        cpu_interrupt(c.vector);
        EXPECT_EQ(cpu.pc, c.target);
        EXPECT_EQ(cpu.s, 0xFE);
        EXPECT_EQ(cpu_ram[0x101], 0x84);
        EXPECT_EQ(cpu_ram[0x100], 0x56);
        EXPECT_EQ(cpu_ram[0x1FF], c.pushed);
        EXPECT_EQ(cpu.p, c.p_out);
        EXPECT_EQ(cpu.cycles, before + 7);
        EXPECT_EQ(ppu.dot_count, dots); // no bus access, nothing caught up
    }
}

// ----------------------------------------------- cycles against bus access

TEST_F(Cpu, OperandAccessSeesTheCyclesOfTheWholeInstruction)
{
    // The bus catches the picture unit up to 3 x cycles before a register
    // access: the dot count after the step shows when the access was made.
    struct Case {
        const char* name;
        uint16_t pc;
        std::vector<uint8_t> code;
        // Equals 3 × the cycles counted before the access reached the bus.
        uint64_t dots_after_from_start; // expected dot_count - 3 x start cycles
        unsigned cycles;
    };
    // The first four cases access a register only after the instruction's full count, so the extra
    // dots are 3 × cycles: 12, 15 or 18. In the last three, reading the instruction's bytes past
    // $1FFF reaches $2000 or $2001 before any cycle is counted, giving 0 extra dots.
    const Case cases[] = {
        {"LDA $2002 reads at c+4", 0x8400, {0xAD, 0x02, 0x20}, 12, 4},
        {"LDA $20F0,X crossing reads at c+5", 0x8400, {0xBD, 0xF0, 0x20}, 15, 5}, // X = $20: $2110
        {"STA $2003 writes at c+4", 0x8400, {0x8D, 0x03, 0x20}, 12, 4},
        {"STA ($10),Y writes at c+6", 0x8400, {0x91, 0x10}, 18, 6},
        {"prefetch at $1FFE reads $2000 at c", 0x1FFE, {0xEA, 0xEA}, 0, 2},
        {"prefetch at $1FFF reads $2000/$2001 at c", 0x1FFF, {0xEA}, 0, 2},
        {"prefetch of BIT $2002 at $1FFF", 0x1FFF, {0x24}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(2, 1);
        // The pointer at $10 is $2003, and Y is not set by the test.
        cpu_ram[0x10] = 0x03; // ($10) = $2003
        cpu_ram[0x11] = 0x20;
        uint16_t at = c.pc;
        for (uint8_t b : c.code) {
            poke(at, {b});
            at = (uint16_t)(at + 1);
        }
        // With X = $20, $20F0,X is $2110, which crosses a page; $2110 & 7 = 0 reads $2000.
        cpu.x = 0x20;
        cpu.cycles = 1000; // picture unit far behind (21 dots)
        uint64_t start = cpu.cycles;
        cpu.pc = c.pc;
        cpu_step();
        EXPECT_EQ(cpu.cycles - start, c.cycles);
        // The picture unit is caught up to 3 × the CPU cycle at the access. Its dot count
        // therefore records when the access happened.
        EXPECT_EQ(ppu.dot_count, 3 * start + c.dots_after_from_start);
    }
}

TEST_F(Cpu, ReadModifyWriteWritesTwiceThroughTheBus)
{
    // INC $4014: the DMA register reads 0, so the first write copies page 0
    // and the second page 1, each with its own cycle adjustment.
    for (int i = 0; i < 256; i++) {
        // Page 0 is filled with $AA and page 1 with its own offsets. OAM ending with page 1's
        // bytes shows that the second DMA, the one from the incremented value, came last.
        cpu_ram[i] = 0xAA;
        cpu_ram[0x100 + i] = (uint8_t)i;
    }
    poke(0x8400, {0xEE, 0x14, 0x40});
    cpu.cycles = 1000;
    cpu.pc = 0x8400;
    cpu_step();
    // c = 1006 (even) -> 1519; then odd -> 1520 + 513
    EXPECT_EQ(cpu.cycles, 2033u);
    // oam[$80] = $80 comes from page 1. Page 0's $AA would show if only the first write had
    // copied.
    EXPECT_EQ(ppu.oam[0], 0x00);
    EXPECT_EQ(ppu.oam[0x80], 0x80);

    // RAM is changed once, in place.
    power_on(2, 1);
    // $0806 is a mirror of RAM byte 6. Incrementing $41 to $42 exactly once shows the write lands
    // in RAM without a double count.
    cpu_ram[0x006] = 0x41;
    poke(0x8400, {0xEE, 0x06, 0x08});
    uint64_t dots = ppu.dot_count;
    cpu.pc = 0x8400;
    cpu_step();
    EXPECT_EQ(cpu_ram[0x006], 0x42);
    // RAM accesses do not catch the picture unit up, so dot_count stays where it was.
    EXPECT_EQ(ppu.dot_count, dots);
}

// The test drives an ASL on PRG with bank_select already 6, so the write at the odd address $8001
// goes into bank register 6.
TEST_F(Cpu, ReadModifyWriteOnPrgReadsRomAndWritesTheMapper)
{
    // ASL $8001 with bank_select 6: the PRG byte 0x81 is read through the
    // window, the mapper's bank register ends with the result 0x02 (bank 2 at
    // $8000 of 4 banks) and the ROM byte is untouched.
    poke(0x8001, {0x81});
    // bank_select 6 routes the write at the odd address $8001 into bank_regs[6].
    mmc3.bank_select = 6;
    poke(0x8400, {0x0E, 0x01, 0x80});
    cpu.pc = 0x8400;
    cpu_step();
    // $81 << 1 = $02 with carry out 1, so the register holds 2 and the C flag is set.
    EXPECT_EQ(mmc3.bank_regs[6], 0x02);
    EXPECT_EQ(cpu.p & FLAG_C, FLAG_C);
    EXPECT_EQ(mmc3.prg_windows[0], cart.prg + 2 * 8192);
    // The image has a 16-byte header and no trainer, so image[16 + 1] is PRG byte 1, the one shown
    // at $8001.
    EXPECT_EQ(image[16 + 1], 0x81);
}

TEST_F(Cpu, IncOfPictureAddressRegisterMakesReadWriteWrite)
{
    // $2006 reads the latch (m); the two writes set v from (m, m + 1).
    ppu.io_latch = 0x21;
    poke(0x8400, {0xEE, 0x06, 0x20});
    cpu.pc = 0x8400;
    cpu_step();
    // The two writes toggle w twice, so it ends back at 0.
    EXPECT_EQ(ppu.w, 0);
    // The read returns the latch $21, the first write sets v's high byte to $21, and the second
    // write sets the low byte to $22.
    EXPECT_EQ(ppu.v, 0x2122);
}

TEST_F(Cpu, IndirectJumpThroughPictureRegisters)
{
    // JMP ($20FF): the low byte is a $2007 read (the old read buffer, which
    // also lands in the latch and moves v by one), the high byte a read of
    // $2000 in the same page, which returns the latch.
    ppu.read_buffer = 0x34;
    ppu.v = 0x2400;
    poke(0x8400, {0x6C, 0xFF, 0x20});
    cpu.cycles = 1000;
    cpu.pc = 0x8400;
    cpu_step();
    // Both bytes of the pointer are $34: the low one from the read buffer, the high one from the
    // latch the first read just filled.
    EXPECT_EQ(cpu.pc, 0x3434);
    EXPECT_EQ(ppu.v, 0x2401);
    // An indirect JMP takes 5 cycles: 1000 + 5 = 1005.
    EXPECT_EQ(cpu.cycles, 1005u);
    // The picture unit stands at 3 × 1005, the CPU cycle count after the whole instruction, at the
    // time of the reads.
    EXPECT_EQ(ppu.dot_count, 3 * 1005u);
}

TEST_F(Cpu, ControllerReadsByUnofficialNops)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint8_t x;
        int shifts; // reads of port 1
        unsigned cycles;
    };
    // 1C $4010,X with X = 6 and 1C $3FFF,X with X = $17 both reach $4016. The page-crossing one
    // costs 5 cycles but still shifts only once. LDA $4017,X with X = $FF ends at $4116, an
    // unmapped address. 04 $16 is a zero-page NOP, so it never reaches the controller.
    const Case cases[] = {
        {"0C $4016 reads port 1 once", {0x0C, 0x16, 0x40}, 0, 1, 4},
        {"0C $8000 reads nothing", {0x0C, 0x00, 0x80}, 0, 0, 4},
        {"0C $0000 reads nothing", {0x0C, 0x00, 0x00}, 0, 0, 4},
        {"1C $4010,X reads port 1 once", {0x1C, 0x10, 0x40}, 6, 1, 4},
        {"1C $3FFF,X crosses, reads port 1 once", {0x1C, 0xFF, 0x3F}, 0x17, 1, 5},
        {"LDA $4017,X reads only $4116: no dummy read", {0xBD, 0x17, 0x40}, 0xFF, 0, 5},
        {"04 $16 touches nothing", {0x04, 0x16}, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(2, 1);
        // Both ports load $81. Only port 1 is ever addressed, so port 2 must still hold $81
        // afterwards.
        pad_state[0] = 0x81;
        pad_state[1] = 0x81;
        // Strobe 1 then 0 loads the shift registers before the instruction runs.
        bus_write(0x4016, 1);
        bus_write(0x4016, 0);
        uint16_t at = 0x8400;
        for (uint8_t b : c.code) {
            poke(at, {b});
            at = (uint16_t)(at + 1);
        }
        cpu.x = c.x;
        uint64_t taken = step_at(0x8400);
        EXPECT_EQ(taken, c.cycles);
        uint8_t expected = 0x81;
        // Each port-1 read shifts right and fills bit 7 with 1. One read turns $81 into $C0.
        for (int i = 0; i < c.shifts; i++)
            expected = (uint8_t)((expected >> 1) | 0x80);
        EXPECT_EQ(pad_shift[0], expected);
        EXPECT_EQ(pad_shift[1], 0x81);
    }
}

TEST_F(Cpu, OamDmaCyclesComeOnTopOfTheStore)
{
    struct Case {
        uint64_t start;
        uint64_t end;
    };
    // STA $4014 adds 4 first: 1000 -> 1004 (even) + 513; 1001 -> 1005 (odd) + 514.
    const Case cases[] = {{1000, 1517}, {1001, 1519}};
    for (const Case& c : cases) {
        power_on(2, 1);
        poke(0x8400, {0x8D, 0x14, 0x40});
        cpu.cycles = c.start;
        // A nonzero horizon makes its reset by the DMA visible.
        sync_horizon = 12345;
        cpu.pc = 0x8400;
        cpu_step();
        EXPECT_EQ(cpu.cycles, c.end);
        EXPECT_EQ(sync_horizon, 0u);
    }
}

TEST_F(Cpu, CodeInUnmappedSpaceReadsZeroAndBreaks)
{
    // $5000 is unmapped and reads 0, so the byte fetched there is BRK.
    cpu.pc = 0x5000;
    cpu.p = 0x20;
    uint64_t before = cpu.cycles;
    cpu_step();
    EXPECT_EQ(cpu.pc, TEST_IRQ); // $00 = BRK
    EXPECT_EQ(cpu.cycles, before + 7);
    // BRK pushes pc + 2 = $5002, high byte first, so $50 ends up at $01FD and $02 at $01FC.
    EXPECT_EQ(cpu_ram[0x1FD], 0x50);
    EXPECT_EQ(cpu_ram[0x1FC], 0x02);
    // The pushed status is $20 with B ($10) added.
    EXPECT_EQ(cpu_ram[0x1FB], 0x30);
}

} // namespace
