// Power-on and the frame runner: power-on state, the horizon walk, the
// interrupt polling order, instruction counting and where a frame ends.
#include "core_fixture.h"

#include <string>

namespace {

class Runner : public CoreFixture {
protected:
    // Main program: an endless JMP $8000.
    void idle_loop() { poke(TEST_RESET, {0x4C, 0x00, 0x80}); }
};

TEST_F(Runner, PowerOnState)
{
    EXPECT_EQ(cpu.a, 0);
    EXPECT_EQ(cpu.x, 0);
    EXPECT_EQ(cpu.y, 0);
    EXPECT_EQ(cpu.s, 0xFD);
    EXPECT_EQ(cpu.p, 0x24);
    EXPECT_EQ(cpu.pc, TEST_RESET);
    EXPECT_EQ(cpu.cycles, 7u);
    EXPECT_EQ(ppu.dot_count, 21u);
    EXPECT_EQ(ppu.line, 0);
    EXPECT_EQ(ppu.dot, 0);
    EXPECT_EQ(sync_horizon, 0u);
    EXPECT_EQ(apu.apu_cycles, 0u);
    EXPECT_EQ(apu.noise.lfsr, 1);
    EXPECT_EQ(apu.dmc.rate, 428);
    EXPECT_EQ(apu.dmc.bits, 8);
    EXPECT_EQ(apu.dmc.silence, 1);
    EXPECT_EQ(mmc3.bank_regs[7], 1);
    EXPECT_EQ(interp_count, 0u);
    EXPECT_EQ(native_count, 0u);
}

TEST_F(Runner, PowerOnClearsWorkRam)
{
    core_test_reset();
    image = core_test_image(2, 1);
    ASSERT_EQ(cart_load(image.data(), (int32_t)image.size()), 1);
    cpu_ram[0] = cpu_ram[0x7FF] = 0xAA;
    core_power_on();
    EXPECT_EQ(cpu_ram[0], 0);
    EXPECT_EQ(cpu_ram[0x7FF], 0);
}

TEST_F(Runner, RejectedImageLeavesTheRunningCartridgeAlone)
{
    const uint8_t* prg = cart.prg;
    const uint8_t* window = mmc3.prg_windows[0];
    std::vector<uint8_t> other = core_test_image(2, 1);
    other[7] = 0x10; // mapper 20
    EXPECT_EQ(cart_load(other.data(), (int32_t)other.size()), 0);
    std::vector<uint8_t> empty = core_test_image(0, 1);
    EXPECT_EQ(cart_load(empty.data(), (int32_t)empty.size()), 0);
    EXPECT_EQ(cart.prg, prg);
    EXPECT_EQ(cart.prg_banks, 4);
    EXPECT_EQ(mmc3.prg_windows[0], window);
}

TEST_F(Runner, NoNativeCodeAnywhere)
{
    for (uint32_t pc = 0; pc <= 0xFFFF; pc++)
        ASSERT_EQ(cpu_native_lookup((uint16_t)pc), nullptr) << pc;
}

TEST_F(Runner, HorizonWalk)
{
    struct Case {
        const char* name;
        int line, dot;
        uint64_t dot_count;
        uint8_t mask;
        uint64_t horizon;
    };
    const Case cases[] = {
        {"power-on: vertical blank at 241:1", 0, 0, 21, 0x00, 27402},
        {"241:2, rendering off: frame end, S = 7,159", 241, 2, 300000, 0x00, (7159 + 300000 + 2) / 3 + 1},
        {"241:2, rendering on: 261:260, S = 7,078", 241, 2, 300000, 0x18, (7078 + 300000 + 2) / 3 + 1},
        {"event on the next dot: distance 0", 241, 1, 3 * 5000, 0x00, 5000 + 1},
        {"MMC3 clock on the next dot", 100, 260, 3 * 5000, 0x08, 5000 + 1},
        {"rendering on: dot 260 of this line", 100, 0, 3 * 5000, 0x10, (260 + 15000 + 2) / 3 + 1},
        {"rendering on, past 260: next line's 260", 100, 261, 3 * 5000, 0x18, (80 + 260 + 15000 + 2) / 3 + 1},
        {"rendering off ignores dot 260", 100, 0, 3 * 5000, 0x00, (141 * 341 + 1 + 15000 + 2) / 3 + 1},
        {"line 239 past 260 with rendering: vertical blank", 239, 300, 3000, 0x18, (41 + 341 + 1 + 3000 + 2) / 3 + 1},
        {"line 240 with rendering: vertical blank next", 240, 0, 3000, 0x18, (341 + 1 + 3000 + 2) / 3 + 1},
        {"line 261 past 260: frame end", 261, 300, 3000, 0x18, (41 + 3000 + 2) / 3 + 1},
        {"line 261 dot 340: one dot left", 261, 340, 3000, 0x00, (1 + 3000 + 2) / 3 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ppu.line = c.line;
        ppu.dot = c.dot;
        ppu.dot_count = c.dot_count;
        ppu.mask = c.mask;
        EXPECT_EQ(core_horizon_walk(), c.horizon);
    }
}

TEST_F(Runner, FirstCatchUpStepsSoundSevenTimesAndPictureNotAtAll)
{
    ppu_catch_up();
    apu_catch_up();
    EXPECT_EQ(apu.apu_cycles, 7u);
    EXPECT_EQ(ppu.dot_count, 21u);
    EXPECT_EQ(ppu.line, 0);
    EXPECT_EQ(ppu.dot, 0);
    EXPECT_EQ(core_horizon_walk(), 27402u);
}

TEST_F(Runner, FirstVerticalBlankIsSeenAtTheFirstHorizon)
{
    // A NOP slide from $8000 (2 cycles each, instruction starts at odd
    // cycles 7, 9, ...): the NMI of the first vertical blank, raised by the
    // catch-up at the horizon 27,402, pre-empts the NOP at cycle 27,403,
    // the 13,698th, at $B582.
    for (uint32_t a = 0x8000; a < 0xFFF0; a++)
        poke((uint16_t)a, {0xEA});
    poke(0xFFFA, {0x00, 0x03}); // NMI vector: $0300
    poke(0x0300, {0x4C, 0x00, 0x03});
    bus_write(0x2000, 0x80);
    core_run_frame();
    EXPECT_EQ(cpu_ram[0x1FD], 0xB5);
    EXPECT_EQ(cpu_ram[0x1FC], 0x82);
    EXPECT_EQ(cpu.s, 0xFA);
}

TEST_F(Runner, InterruptPolling)
{
    struct Case {
        const char* name;
        int nmi_pending, irq_line;
        uint8_t p;
        uint8_t nmi_runs, irq_runs, main_runs; // handler counters at $10, $11, $12
        uint8_t pushed_p;                      // status byte of the first entry
    };
    const Case cases[] = {
        {"NMI before IRQ; IRQ held off by I", 1, 1, 0x20, 1, 0, 0, 0x20},
        {"IRQ taken once with I clear", 0, 1, 0x20, 0, 1, 0, 0x20},
        {"IRQ ignored with I set", 0, 1, 0x24, 0, 0, 1, 0},
        {"NMI ignores I", 1, 0, 0x24, 1, 0, 0, 0x24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(2, 1);
        poke(TEST_NMI, {0xE6, 0x10, 0x4C, 0x02, 0x91});  // INC $10; JMP *
        poke(TEST_IRQ, {0xE6, 0x11, 0x4C, 0x02, 0x90});  // INC $11; JMP *
        poke(TEST_RESET, {0xA5, 0x12, 0xD0, 0x02, 0xE6, 0x12, 0x4C, 0x00, 0x80});
        // main: LDA $12; BNE +2; INC $12; JMP $8000 (counts to 1 once)
        ppu.nmi_pending = c.nmi_pending;
        mmc3.irq_line = c.irq_line;
        cpu.p = c.p;
        core_run_frame();
        EXPECT_EQ(cpu_ram[0x10], c.nmi_runs);
        EXPECT_EQ(cpu_ram[0x11], c.irq_runs);
        EXPECT_EQ(cpu_ram[0x12], c.main_runs);
        if (c.nmi_runs + c.irq_runs > 0) {
            EXPECT_EQ(cpu_ram[0x1FD], 0x80); // the pre-empted instruction: the first one
            EXPECT_EQ(cpu_ram[0x1FC], 0x00);
            EXPECT_EQ(cpu_ram[0x1FB], c.pushed_p);
        }
    }
}

TEST_F(Runner, CountsStepsIncludingUnimplementedOpcodesButNotInterrupts)
{
    // NMI entry (7), then opcode 02 at $9100 (2), then JMP $9101 (3) forever.
    poke(TEST_NMI, {0x02, 0x4C, 0x01, 0x91});
    ppu.nmi_pending = 1;
    testing::internal::CaptureStderr();
    uint64_t cycles = core_run_frame();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "JAM opcode 02 at 9100\n");
    ASSERT_EQ((cycles - 16) % 3, 0u);
    EXPECT_EQ(interp_count, 1 + (cycles - 16) / 3);
    EXPECT_EQ(native_count, 0u);
}

TEST_F(Runner, UnitsStandAtTheCpuCountAfterEveryFrame)
{
    idle_loop();
    bus_write(0x2001, 0x18); // rendering on: odd frames are a dot shorter
    uint64_t last = 0;
    for (int frame = 0; frame < 4; frame++) {
        SCOPED_TRACE(frame);
        uint64_t cycles = core_run_frame();
        EXPECT_EQ(cycles, cpu.cycles);
        EXPECT_EQ(ppu.dot_count, 3 * cycles);
        EXPECT_EQ(apu.apu_cycles, cycles);
        EXPECT_EQ(ppu.frame_done, 1);
        EXPECT_GT(cycles, last + 29000);
        last = cycles;
    }
    EXPECT_EQ(native_count, 0u);
}

TEST_F(Runner, RegisterReadPastTheFrameEndEndsTheFrameAfterThatInstruction)
{
    // Ten dots before the frame end the horizon is cycle 12; LDA $2002
    // starting at cycle 7 reads at 11, which catches the picture unit past
    // the frame end; the frame must end right after it.
    poke(TEST_RESET, {0xAD, 0x02, 0x20, 0x4C, 0x03, 0x80}); // LDA $2002; JMP *
    ppu.line = 261;
    ppu.dot = 330;
    uint64_t cycles = core_run_frame();
    EXPECT_EQ(cycles, 11u);
    EXPECT_EQ(interp_count, 1u);
    EXPECT_EQ(ppu.frame_done, 1);
    EXPECT_EQ(ppu.line, 0);
}

} // namespace
