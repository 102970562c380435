// CPU bus: the 6502's address space, OAM DMA and the two controller ports.
//
// The interpreter reaches work RAM and the PRG windows directly; everything
// else comes through here. Before any access to a unit's registers the bus
// catches that unit up to the CPU's cycle counter, so every register access
// sees the unit as of the end of the accessing instruction. Addresses with
// nothing behind them read 0 (no open bus).
#include "core_internal.h"

uint8_t cpu_ram[2048];
uint8_t prg_ram[8192];
uint8_t pad_state[2];
uint8_t pad_strobe;
uint8_t pad_shift[2];

static uint8_t bus_read_pad(int n)
{
    if (pad_strobe & 1)
        return (uint8_t)((pad_state[n] & 1) | 0x40); // live A button
    uint8_t b = pad_shift[n];
    pad_shift[n] = (uint8_t)((b >> 1) | 0x80);
    return (uint8_t)((b & 1) | 0x40);
}

uint8_t bus_read(uint16_t address)
{
    switch (address >> 13) {
    case 0x0000 >> 13: // $0000-$1FFF work RAM, mirrored four times
        return cpu_ram[address & 0x07FF];
    case 0x2000 >> 13: // $2000-$3FFF picture unit, mirrored every 8 bytes
        ppu_catch_up();
        return ppu_read_register(address);
    case 0x4000 >> 13: // $4000-$5FFF sound status, controller ports
        if (address == 0x4015) {
            apu_catch_up();
            return apu_read_status();
        }
        if (address == 0x4016)
            return bus_read_pad(0);
        if (address == 0x4017)
            return bus_read_pad(1);
        return 0;
    case 0x6000 >> 13: // $6000-$7FFF PRG RAM
        return prg_ram[address & 0x1FFF];
    default: // $8000-$FFFF PRG ROM windows
        return mmc3.prg_windows[(address >> 13) & 3][address & 0x1FFF];
    }
}

static void bus_oam_dma(uint8_t page)
{
    ppu_catch_up();
    uint16_t base = (uint16_t)(page << 8);
    for (int i = 0; i < 256; i++)
        ppu.oam[(ppu.oam_addr + i) & 0xFF] = bus_read((uint16_t)(base | i));
    cpu.cycles = ((cpu.cycles + 1) & ~(uint64_t)1) + 513;
    sync_horizon = 0;
}

void bus_write(uint16_t address, uint8_t value)
{
    switch (address >> 13) {
    case 0x0000 >> 13: // $0000-$1FFF work RAM
        cpu_ram[address & 0x07FF] = value;
        return;
    case 0x2000 >> 13: // $2000-$3FFF picture unit registers
        ppu_catch_up();
        ppu_write_register(address, value);
        sync_horizon = 0;
        return;
    case 0x4000 >> 13: // $4000-$5FFF sound registers, OAM DMA, strobe
        if (address <= 0x4013 || address == 0x4015 || address == 0x4017) {
            apu_catch_up();
            apu_write_register(address, value);
        } else if (address == 0x4014) {
            bus_oam_dma(value);
        } else if (address == 0x4016) {
            pad_strobe = value & 1;
            pad_shift[0] = pad_state[0];
            pad_shift[1] = pad_state[1];
        }
        return; // $4018-$5FFF: nothing there
    case 0x6000 >> 13: // $6000-$7FFF PRG RAM, always writable
        prg_ram[address & 0x1FFF] = value;
        return;
    default: // $8000-$FFFF MMC3 registers
        ppu_catch_up();
        mapper_write(address, value);
        sync_horizon = 0;
        return;
    }
}
