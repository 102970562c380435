// Sound channels and frame sequencer (placeholder).
#include "core_internal.h"

ApuState apu;

void apu_power_on()
{
    apu.noise.lfsr = 1;
    apu.dmc.rate = 428;
    apu.dmc.bits = 8;
    apu.dmc.silence = 1;
}

void apu_step() { apu.apu_cycles++; }

void apu_catch_up()
{
    while (apu.apu_cycles < cpu.cycles)
        apu_step();
}

uint8_t apu_read_status() { return 0; }
void apu_write_register(uint16_t address, uint8_t value) { (void)address; (void)value; }
