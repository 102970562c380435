// MMC3 (iNES mapper 4): PRG and CHR banking through precomputed window
// pointers, the name-table arrangement bit and the scanline counter.
//
// The counter is clocked by the picture unit at dot 260 of every rendered
// line (0-239 and 261) while rendering is on; this model does not watch the
// picture address line A12, so sprite height and pattern-table choice do
// not change when it is clocked. The windows are recomputed only on $8000 and
// $8001 writes, so every CPU and pattern fetch is a single indexed load.
#include "core_internal.h"

Mmc3State mmc3;

void mapper_update_banks()
{
    int32_t n = cart.prg_banks;
    int32_t r6 = mmc3.bank_regs[6] % n;
    int32_t r7 = mmc3.bank_regs[7] % n;
    int32_t prg_bank[4];
    if (mmc3.bank_select & 0x40) {
        prg_bank[0] = n - 2;
        prg_bank[1] = r7;
        prg_bank[2] = r6;
        prg_bank[3] = n - 1;
    } else {
        prg_bank[0] = r6;
        prg_bank[1] = r7;
        prg_bank[2] = n - 2;
        prg_bank[3] = n - 1;
    }
    for (int k = 0; k < 4; k++)
        mmc3.prg_windows[k] = cart.prg + prg_bank[k] * 8192;

    const uint8_t* base = cart.chr;
    int32_t count = cart.chr_size / 1024;
    if (cart.chr_size == 0) {
        base = mmc3.chr_ram;
        count = 8;
    }
    const uint8_t* r = mmc3.bank_regs;
    const int32_t number[8] = {r[0] & 0xFE, r[0] | 1, r[1] & 0xFE, r[1] | 1, r[2], r[3], r[4], r[5]};
    int invert = (mmc3.bank_select & 0x80) ? 4 : 0;
    for (int i = 0; i < 8; i++)
        mmc3.chr_windows[i ^ invert] = base + (number[i] % count) * 1024;
}

void mapper_clock_irq_counter()
{
    if (mmc3.irq_counter == 0 || mmc3.irq_reload) {
        mmc3.irq_reload = 0;
        mmc3.irq_counter = mmc3.irq_latch;
    } else {
        mmc3.irq_counter--;
    }
    if (mmc3.irq_counter == 0 && mmc3.irq_enabled) {
        mmc3.irq_line = 1;
        sync_horizon = 0;
    }
}

void mapper_write(uint16_t address, uint8_t value)
{
    switch (address & 0xE001) {
    case 0x8000: // bank select
        mmc3.bank_select = value;
        mapper_update_banks();
        break;
    case 0x8001: // bank data
        mmc3.bank_regs[mmc3.bank_select & 7] = value;
        mapper_update_banks();
        break;
    case 0xA000: // mirroring
        mmc3.mirroring = value & 1;
        break;
    case 0xA001: // PRG RAM protect: PRG RAM stays enabled and writable
        break;
    case 0xC000: // IRQ latch
        mmc3.irq_latch = value;
        break;
    case 0xC001: // IRQ reload
        mmc3.irq_counter = 0;
        mmc3.irq_reload = 1;
        break;
    case 0xE000: // IRQ disable, acknowledge
        mmc3.irq_enabled = 0;
        mmc3.irq_line = 0;
        break;
    case 0xE001: // IRQ enable; a raised line stays raised
        mmc3.irq_enabled = 1;
        break;
    }
}
