// Scanline renderer (placeholder: backdrop rows).
#include "core_internal.h"

#include <string.h>

uint8_t frame_buffer[FRAME_HEIGHT * FRAME_WIDTH];

void ppu_render_scanline(int line)
{
    memset(frame_buffer + line * FRAME_WIDTH, ppu.palette_ram[0], FRAME_WIDTH);
}
