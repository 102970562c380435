// Picture unit timing and registers.
//
// Models a dot clock of 341 dots x 262 lines with a handful of events on fixed
// dots (line render at dot 256, scroll increments and copies, the MMC3 counter
// clock at dot 260 of rendered lines, vertical blank at line 241 dot 1, the
// frame end with the odd-frame skip), the eight CPU-visible registers and the
// 16 KB picture address space. There is no per-dot fetch pipeline: each
// visible line is drawn in one go at its dot 256 (render.cpp).
//
// The unit never runs on its own. ppu_catch_up brings dot_count up to three
// times the CPU cycle counter, when the frame runner reaches sync_horizon and
// before every bus access that can observe or change the picture unit. Dots
// without an event change nothing but the position, so the catch-up jumps
// from one event dot to the next instead of stepping through the quiet dots
// in between; ppu_reference_stepping switches back to stepping every dot, the
// reference that tests compare the jumps against.
#include "core_internal.h"

PpuState ppu;
int32_t ppu_reference_stepping;

enum {
    DOTS_PER_LINE = 341,
    LAST_VISIBLE_LINE = 239,
    VBLANK_LINE = 241,
    PRERENDER_LINE = 261,
    RENDER_DOT = 256,     // whole-line render, then the vertical increment
    COPY_X_DOT = 257,     // horizontal copy t -> v
    MAPPER_DOT = 260,     // MMC3 scanline counter clock
    COPY_Y_DOT = 304,     // vertical copy t -> v (pre-render line)
    NO_EVENT = DOTS_PER_LINE
};

static int ppu_rendering() { return (ppu.mask & 0x18) != 0; }

// Offset into the 2 KB of name-table RAM for picture address a ($2000-$3EFF
// and mirrors), as the cartridge's mirroring arranges it.
static uint16_t ppu_nametable_offset(uint16_t a)
{
    if (mmc3.mirroring) // horizontal: $2000/$2400 share, $2800/$2C00 share
        return (uint16_t)(((a >> 1) & 0x400) | (a & 0x3FF));
    return (uint16_t)(a & 0x7FF); // vertical: $2000/$2800 share, $2400/$2C00 share
}

// $3F10/$3F14/$3F18/$3F1C are the same entries as $3F00/$3F04/$3F08/$3F0C.
static int ppu_palette_index(uint16_t a)
{
    return (a & 0x13) == 0x10 ? (a & 0x0F) : (a & 0x1F);
}

uint8_t ppu_read_vram(uint16_t address)
{
    if (!(address & 0x2000)) // $0000-$1FFF pattern tables, through the CHR windows
        return mmc3.chr_windows[(address >> 10) & 7][address & 0x3FF];
    if ((address & 0x3FFF) < 0x3F00) // $2000-$3EFF name tables
        return ppu.nametable_ram[ppu_nametable_offset(address)];
    return ppu.palette_ram[ppu_palette_index(address)]; // $3F00-$3FFF palette
}

static void ppu_write_vram(uint16_t address, uint8_t value)
{
    if (!(address & 0x2000)) {
        // Pattern tables: CHR RAM is written linearly, whatever the CHR
        // banks say; a write to CHR ROM is dropped.
        if (cart.chr_size == 0)
            mmc3.chr_ram[address & 0x1FFF] = value;
    } else if ((address & 0x3FFF) < 0x3F00) {
        ppu.nametable_ram[ppu_nametable_offset(address)] = value;
    } else {
        ppu.palette_ram[ppu_palette_index(address)] = (uint8_t)(value & 0x3F);
    }
}

static void ppu_advance_address()
{
    ppu.v = (uint16_t)(ppu.v + ((ppu.ctrl & 0x04) ? 32 : 1));
}

uint8_t ppu_read_register(uint16_t address)
{
    uint8_t value;
    switch (address & 7) {
    case 2: // $2002 STATUS: flags over the latch's low bits; clears vblank and w
        value = (uint8_t)((ppu.status & 0xE0) | (ppu.io_latch & 0x1F));
        ppu.status &= 0x7F;
        ppu.w = 0;
        ppu.io_latch = value;
        return value;
    case 4: // $2004 OAM data; oam_addr stays
        value = ppu.oam[ppu.oam_addr];
        ppu.io_latch = value;
        return value;
    case 7: { // $2007 data: buffered below the palette, direct from it
        uint8_t x = ppu_read_vram(ppu.v);
        if ((ppu.v & 0x3FFF) < 0x3F00) {
            value = ppu.read_buffer;
            ppu.read_buffer = x;
        } else {
            value = x;
            ppu.read_buffer = ppu_read_vram((uint16_t)(ppu.v - 0x1000)); // name table under the palette
        }
        ppu.io_latch = value;
        ppu_advance_address();
        return value;
    }
    default: // $2000, $2001, $2003, $2005, $2006 are write-only
        return ppu.io_latch;
    }
}

void ppu_write_register(uint16_t address, uint8_t value)
{
    ppu.io_latch = value;
    switch (address & 7) {
    case 0: { // $2000 CTRL
        uint8_t old = ppu.ctrl;
        ppu.ctrl = value;
        ppu.t = (uint16_t)((ppu.t & ~0x0C00) | ((value & 3) << 10));
        if (!(old & 0x80) && (value & 0x80) && (ppu.status & 0x80))
            ppu.nmi_pending = 1; // NMI turned on during vertical blank
        break;
    }
    case 1: // $2001 MASK
        ppu.mask = value;
        break;
    case 2: // $2002 is read-only: only the latch takes the value
        break;
    case 3: // $2003 OAM address
        ppu.oam_addr = value;
        break;
    case 4: // $2004 OAM data
        ppu.oam[ppu.oam_addr] = value;
        ppu.oam_addr = (uint8_t)(ppu.oam_addr + 1);
        break;
    case 5: // $2005 scroll: X then Y
        if (ppu.w == 0) {
            ppu.fine_x = value & 7;
            ppu.t = (uint16_t)((ppu.t & ~0x1F) | (value >> 3));
            ppu.w = 1;
        } else {
            ppu.t = (uint16_t)((ppu.t & 0x8C1F) | ((value & 7) << 12) | ((value >> 3) << 5));
            ppu.w = 0;
        }
        break;
    case 6: // $2006 address: high 6 bits, then low byte (which loads v)
        if (ppu.w == 0) {
            ppu.t = (uint16_t)((ppu.t & 0x00FF) | ((value & 0x3F) << 8));
            ppu.w = 1;
        } else {
            ppu.t = (uint16_t)((ppu.t & 0xFF00) | value);
            ppu.v = ppu.t;
            ppu.w = 0;
        }
        break;
    default: // $2007 data
        ppu_write_vram(ppu.v, value);
        ppu_advance_address();
        break;
    }
}

// Moves v down one pixel row: fine Y, then coarse Y with its two wraps.
static void ppu_increment_y()
{
    if ((ppu.v & 0x7000) != 0x7000) {
        ppu.v = (uint16_t)(ppu.v + 0x1000);
        return;
    }
    ppu.v &= 0x8FFF;
    int y = (ppu.v >> 5) & 31;
    if (y == 29) {
        y = 0;
        ppu.v ^= 0x0800; // next vertical name table
    } else if (y == 31) {
        y = 0; // attribute rows wrap without switching tables
    } else {
        y++;
    }
    ppu.v = (uint16_t)((ppu.v & ~0x03E0) | (y << 5));
}

static void ppu_copy_x() { ppu.v = (uint16_t)((ppu.v & 0xFBE0) | (ppu.t & 0x041F)); }
static void ppu_copy_y() { ppu.v = (uint16_t)((ppu.v & 0x841F) | (ppu.t & 0x7BE0)); }

// The first dot at or after `dot` on `line` that has an event, or NO_EVENT.
// Must name every dot on which ppu_step does more than advance; naming a
// quiet dot as well would only cost time.
static int ppu_next_event(int line, int dot, int rendering)
{
    if (line <= LAST_VISIBLE_LINE) {
        if (dot <= RENDER_DOT)
            return RENDER_DOT;
        if (rendering) {
            if (dot <= COPY_X_DOT)
                return COPY_X_DOT;
            if (dot <= MAPPER_DOT)
                return MAPPER_DOT;
        }
        return NO_EVENT;
    }
    if (line == VBLANK_LINE)
        return dot <= 1 ? 1 : NO_EVENT;
    if (line == PRERENDER_LINE) {
        if (dot <= 1)
            return 1;
        if (rendering) {
            if (dot <= COPY_X_DOT)
                return COPY_X_DOT;
            if (dot <= MAPPER_DOT)
                return MAPPER_DOT;
            if (dot <= COPY_Y_DOT)
                return COPY_Y_DOT;
            if (dot <= 339 && ppu.odd_frame)
                return 339;
        }
        return 340; // the frame end is always an event
    }
    return NO_EVENT; // line 240 and 242-260
}

void ppu_step()
{
    int line = ppu.line;
    int dot = ppu.dot;
    int frame_end = 0;
    if (line <= LAST_VISIBLE_LINE) {
        if (dot == RENDER_DOT) {
            ppu_render_scanline(line); // a backdrop row when rendering is off
            if (ppu_rendering())
                ppu_increment_y();
        } else if (dot == COPY_X_DOT) {
            if (ppu_rendering())
                ppu_copy_x();
        } else if (dot == MAPPER_DOT) {
            if (ppu_rendering())
                mapper_clock_irq_counter();
        }
    } else if (line == VBLANK_LINE) {
        if (dot == 1) {
            ppu.status |= 0x80;
            if (ppu.ctrl & 0x80) {
                ppu.nmi_pending = 1;
                sync_horizon = 0;
            }
        }
    } else if (line == PRERENDER_LINE) {
        switch (dot) {
        case 1: // vertical blank, sprite-0 hit and overflow end
            ppu.status &= 0x1F;
            break;
        case COPY_X_DOT:
            if (ppu_rendering())
                ppu_copy_x();
            break;
        case MAPPER_DOT:
            if (ppu_rendering())
                mapper_clock_irq_counter();
            break;
        case COPY_Y_DOT:
            if (ppu_rendering())
                ppu_copy_y();
            break;
        case 339: // odd rendered frames skip the last dot
            frame_end = ppu_rendering() && ppu.odd_frame;
            break;
        case 340:
            frame_end = 1;
            break;
        default:
            break;
        }
    }
    ppu.dot_count++;
    if (frame_end) {
        ppu.odd_frame ^= 1;
        ppu.line = 0;
        ppu.dot = 0;
        ppu.frame_done = 1;
        return;
    }
    if (++ppu.dot == DOTS_PER_LINE) {
        ppu.dot = 0;
        ppu.line++;
    }
}

void ppu_catch_up()
{
    uint64_t target = 3 * cpu.cycles;
    if (ppu_reference_stepping) {
        while (ppu.dot_count < target)
            ppu_step();
        return;
    }
    // Nothing inside a catch-up writes MASK, so rendering holds throughout.
    int rendering = ppu_rendering();
    while (ppu.dot_count < target) {
        int next = ppu_next_event(ppu.line, ppu.dot, rendering);
        uint64_t quiet = (uint64_t)(next - ppu.dot); // dots before the event
        uint64_t left = target - ppu.dot_count;
        if (quiet >= left) { // the target comes first: stop short of the event
            ppu.dot += (int)left;
            ppu.dot_count = target;
            if (ppu.dot == DOTS_PER_LINE) { // never on line 261, whose dot 340 is an event
                ppu.dot = 0;
                ppu.line++;
            }
            return;
        }
        ppu.dot_count += quiet;
        if (next == NO_EVENT) {
            ppu.dot = 0;
            ppu.line++;
            continue;
        }
        ppu.dot = next;
        ppu_step();
    }
}
