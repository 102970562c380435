// The 64-colour palette that turns the core's colour numbers into pixels.
#pragma once
#include <stdint.h>

// Colour number (0-63) to 0x00RRGGBB.
extern const uint32_t nes_palette[64];
