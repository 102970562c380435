// A cartridge image for the shell tests. Scratch folders, files and the
// environment come from tests/support.
#pragma once
#include <stdint.h>

#include <string>

#include "files.h"
#include "system.h"

// An image that cart_load accepts: iNES header, mapper 4, one 16 KB PRG unit
// and one 8 KB CHR unit (filled with fill).
std::string make_mmc3_image(uint8_t fill = 0);
