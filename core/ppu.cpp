// Picture unit timing and registers (placeholder: dot advance and frame end).
#include "core_internal.h"

PpuState ppu;

void ppu_step()
{
    if (ppu.line < 240 && ppu.dot == 256)
        ppu_render_scanline(ppu.line);
    int last = (ppu.line == 261 && ((ppu.dot == 339 && ppu.odd_frame && (ppu.mask & 0x18)) || ppu.dot == 340));
    ppu.dot_count++;
    if (last) {
        ppu.odd_frame ^= 1;
        ppu.line = 0;
        ppu.dot = 0;
        ppu.frame_done = 1;
        return;
    }
    if (++ppu.dot == 341) {
        ppu.dot = 0;
        ppu.line++;
    }
}

void ppu_catch_up()
{
    uint64_t target = 3 * cpu.cycles;
    while (ppu.dot_count < target)
        ppu_step();
}

uint8_t ppu_read_vram(uint16_t address) { (void)address; return 0; }
uint8_t ppu_read_register(uint16_t address) { (void)address; return ppu.io_latch; }
void ppu_write_register(uint16_t address, uint8_t value) { (void)address; ppu.io_latch = value; }
